// gaugebench art as a user runs it: the BMP it writes, read back by the
// host's own bitmap reader, shows the PNG's pixels; what it cannot make it
// refuses in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "host/bitmap.h"

// Test pictures with alpha, through Debian's stb writer kept private to
// this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace {

namespace fs = std::filesystem;

struct Rgba {
  uint8_t r, g, b, a;
};

struct Picture {
  int width, height;
  std::vector<Rgba> pixels;
  Rgba& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

class Art : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "art_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string write_png(const std::string& name, const Picture& p) {
    std::string file = path(name);
    EXPECT_TRUE(stbi_write_png(file.c_str(), p.width, p.height, 4, p.pixels.data(), p.width * 4));
    return file;
  }

  // Runs the bench on `args`, no shell between (the paths may hold
  // spaces); its exit code, with stdout and stderr kept.
  int bench(std::vector<std::string> args) {
    args.insert(args.begin(), GAUGEBENCH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen(path("out").c_str(), "w", stdout) || !std::freopen(path("err").c_str(), "w", stderr)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    out_ = slurp(path("out"));
    err_ = slurp(path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The BMP file as the host takes it: the resource compiler keeps what
  // follows the 14-byte file header.
  host::Bitmap decode(const std::string& file) {
    std::string bytes = slurp(file);
    host::Bitmap b;
    std::string reason;
    EXPECT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + 10, 4);
    EXPECT_EQ(offset, 14u + 40 + 256 * 4) << "the pixels follow the header and palette";
    EXPECT_TRUE(host::decode_bitmap(reinterpret_cast<const uint8_t*>(bytes.data()) + 14, bytes.size() - 14, b, reason))
        << reason;
    return b;
  }

  fs::path dir_;
  std::string out_, err_;
};

uint32_t rgb(const Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

TEST_F(Art, FewColoursAreKeptExactlyBlackIsSeeThroughAndTooDarkIsLifted) {
  // 7 wide, so each BMP row is padded; every kind of pixel at least once.
  Picture p{7, 3, std::vector<Rgba>(21, Rgba{200, 40, 10, 255})};
  p.at(1, 0) = {0, 0, 0, 255};      // black: see-through
  p.at(2, 0) = {90, 180, 250, 0};   // transparent: see-through whatever its colour
  p.at(3, 1) = {3, 0, 7, 255};      // too dark to show: lifted
  p.at(4, 1) = {1, 1, 1, 255};      // and again
  p.at(5, 2) = {8, 0, 0, 255};      // dark but visible: kept
  p.at(6, 2) = {0, 255, 0, 255};
  p.at(0, 2) = {255, 255, 254, 255};
  std::string png = write_png("few.png", p);
  ASSERT_EQ(bench({"art", png, "-o", path("few.bmp")}), 0) << err_;
  EXPECT_NE(out_.find("7 x 3, 6 colours, moved 2 near-black pixels to (8,8,8) so they show; 2 see-through"),
            std::string::npos)
      << out_;
  host::Bitmap b = decode(path("few.bmp"));
  ASSERT_EQ(b.width, 7);
  ASSERT_EQ(b.height, 3);
  EXPECT_EQ(b.palette[0], 0u) << "black is entry 0";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      const Rgba& c = p.at(x, y);
      uint32_t want = c.a == 0 ? 0 : rgb(c);
      if (want && (c.r | c.g | c.b) < 8) want = 0x080808;
      EXPECT_EQ(b.palette[b.indices[size_t(y) * 7 + x]], want) << "pixel " << x << "," << y;
    }
}

TEST_F(Art, ManyColoursAreCutTo256TheSameEachTimeWithBoundedError) {
  // A smooth field of 4096 colours, with a black frame and a transparent
  // hole that must stay see-through, and a dark corner that must not.
  const int side = 64;
  Picture p{side, side, std::vector<Rgba>(size_t(side) * side)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      p.at(x, y) = {uint8_t(x * 4), uint8_t(y * 4), uint8_t(255 - (x + y) * 2), 255};
  for (int i = 0; i < side; ++i) p.at(i, 0) = p.at(0, i) = {0, 0, 0, 255};
  for (int y = 20; y < 24; ++y)
    for (int x = 20; x < 24; ++x) p.at(x, y).a = 0;
  for (int y = 60; y < 64; ++y)
    for (int x = 60; x < 64; ++x) p.at(x, y) = {uint8_t(x - 58), uint8_t(y - 58), 1, 255};
  std::string png = write_png("many.png", p);
  ASSERT_EQ(bench({"art", png, "-o", path("one.bmp")}), 0) << err_;
  EXPECT_NE(out_.find("256 colours (median cut from"), std::string::npos) << out_;
  ASSERT_EQ(bench({"art", png, "-o", path("two.bmp")}), 0) << err_;
  EXPECT_EQ(slurp(path("one.bmp")), slurp(path("two.bmp"))) << "two runs, two different files";

  host::Bitmap b = decode(path("one.bmp"));
  std::set<uint32_t> used;
  long long total = 0;
  int worst = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const Rgba& c = p.at(x, y);
      uint32_t got = b.palette[b.indices[size_t(y) * side + x]];
      used.insert(got);
      if (c.a == 0 || rgb(c) == 0) {
        EXPECT_EQ(got, 0u) << "see-through at " << x << "," << y;
        continue;
      }
      ASSERT_NE(got, 0u) << "a shown pixel turned see-through at " << x << "," << y;
      if ((c.r | c.g | c.b) < 8) {
        EXPECT_EQ(got, 0x080808u) << "too dark at " << x << "," << y;
        continue;
      }
      int e = std::max({std::abs(int(got >> 16) - c.r), std::abs(int(got >> 8 & 0xFF) - c.g),
                        std::abs(int(got & 0xFF) - c.b)});
      worst = std::max(worst, e);
      total += e;
    }
  EXPECT_LE(used.size(), 256u);
  // 4096 colours in 255 shades: about 16 a shade, a square of 4 x 4 steps
  // of 4, whose best colour is up to 6 off in red and green, more in blue.
  EXPECT_LE(worst, 16) << "worst channel error";
  EXPECT_LE(double(total) / (side * side), 6.0) << "mean of each pixel's worst channel error";
}

TEST_F(Art, WhatCannotBeMadeIsRefusedInWords) {
  Picture partly{5, 3, std::vector<Rgba>(15, Rgba{10, 200, 30, 255})};
  partly.at(3, 1).a = 128;
  partly.at(4, 2).a = 1;
  write_png("partly.png", partly);
  write_png("wide.png", Picture{4097, 1, std::vector<Rgba>(4097, Rgba{1, 2, 3, 255})});
  write_png("tall.png", Picture{1, 4097, std::vector<Rgba>(4097, Rgba{1, 2, 3, 255})});
  std::string one = write_png("one.png", Picture{1, 1, {{9, 9, 9, 255}}});
  // The same PNG with its header's width made 0 (stb checks no CRC).
  std::string empty = slurp(one);
  std::memset(&empty[16], 0, 4);
  std::ofstream(path("empty.png"), std::ios::binary) << empty;
  std::ofstream(path("text.png")) << "not a picture\n";
  fs::create_directory(path("folder"));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string words;
  } cases[] = {
      {"partly transparent", {path("partly.png"), "-o", path("x.bmp")}, 1,
       "partly.png': 2 pixels are partly transparent (alpha between 1 and 254), the first at 3,1 with alpha 128; "
       "the host either draws a pixel or leaves it, so flatten the picture onto black or make each pixel fully "
       "opaque or fully transparent"},
      {"too wide", {path("wide.png"), "-o", path("x.bmp")}, 1,
       "wide.png' is 4097 x 1 pixels; a frame is at most 4096 x 4096, so make the picture smaller"},
      {"too tall", {path("tall.png"), "-o", path("x.bmp")}, 1, "tall.png' is 1 x 4097 pixels"},
      {"no pixels", {path("empty.png"), "-o", path("x.bmp")}, 1, "0 pixels wide or high"},
      {"not a PNG", {path("text.png"), "-o", path("x.bmp")}, 1,
       "text.png': it is not a PNG file (it does not start with the PNG signature); save the picture as PNG"},
      {"missing file", {path("missing.png"), "-o", path("x.bmp")}, 3, "cannot open '" + path("missing.png")},
      {"output cannot be written", {one, "-o", path("folder")}, 3, "choose a path in a folder you can write"},
      {"no output", {one}, 2, "needs an IN.png and -o ID.bmp"},
      {"two inputs", {one, one, "-o", path("x.bmp")}, 2, "one IN.png only"},
      {"unknown option", {one, "--dither", "-o", path("x.bmp")}, 2, "unknown option '--dither'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "art");
    EXPECT_EQ(bench(args), c.exit) << c.name << ": " << err_;
    EXPECT_NE(err_.find(std::string("gaugebench art: ")), std::string::npos) << c.name << ": " << err_;
    EXPECT_NE(err_.find(c.words), std::string::npos) << c.name << ": " << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << c.name << ": one line, not " << err_;
    EXPECT_TRUE(out_.empty()) << c.name << ": " << out_;
  }
  EXPECT_FALSE(fs::exists(path("x.bmp"))) << "a refusal wrote a file";
}

}  // namespace
