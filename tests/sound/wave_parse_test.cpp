// The chunk walk on images built here, each placed right before a page
// that cannot be read, so a read past the image faults the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wave_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as RIFF lengths are stored: 1322, or 0x052A, becomes 2A 05 00 00.
void put_u32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A chunk with a body of `n` bytes (value `fill`) and pad, stating `stated`.
Bytes chunk(const char* tag, uint32_t n, uint32_t stated, uint8_t fill = 0x5A) {
  Bytes b(tag, tag + 4);
  put_u32(b, stated);
  // The pad is added to the body but not to the stated length: 13 bytes take 14 here, 22 with the
  // header.
  b.insert(b.end(), n + (n & 1), fill);
  return b;
}
Bytes chunk(const char* tag, uint32_t n) { return chunk(tag, n, n); }

// A case cannot state this value as its real RIFF length, so the tests of huge lengths use
// 0xFFFFFFFF there.
constexpr uint32_t RIFF_LENGTH_OF_BODY = 0xFFFFFFFE;  // a marker: compute it

Bytes riff(std::vector<Bytes> chunks, uint32_t length = RIFF_LENGTH_OF_BODY, const char* form = "WAVE") {
  Bytes body(form, form + 4);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  // The length counts the 4-byte form and the chunks but not the first 8 bytes: a 16-byte fmt and
  // a 100-byte data give 4 + 24 + 108 = 136 in an image of 144.
  put_u32(b, length == RIFF_LENGTH_OF_BODY ? uint32_t(body.size()) : length);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes cut(Bytes b, size_t size) {
  // Cutting leaves the stated lengths as they were, so they can reach past the end of the image.
  b.resize(size);
  return b;
}

// The image's bytes end where an unreadable page begins.
class GuardedImage {
 public:
  explicit GuardedImage(const Bytes& bytes) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    // Rounds up to whole pages and adds one for the guard: 144 bytes with pages of 4096 take two
    // pages and start at offset 3952. An empty image needs the guard alone, and image() then
    // points at it, so even one read faults.
    size_t pages = (bytes.size() + page_ - 1) / page_ + 1;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, pages * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    uint8_t* guard = base_ + (pages - 1) * page_;
    DWORD old;
    VirtualProtect(guard, page_, PAGE_NOACCESS, &old);
    image_ = guard - bytes.size();
    if (!bytes.empty()) std::memcpy(image_, bytes.data(), bytes.size());
  }
  // MEM_RELEASE takes size 0 and frees the whole reservation, guard included.
  ~GuardedImage() { VirtualFree(base_, 0, MEM_RELEASE); }
  const uint8_t* image() const { return image_; }

 private:
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* image_ = nullptr;
};

constexpr int NONE = -1;

// Offsets are checked on failure too: an image without data gives result 0 but keeps the format it
// found. In the first row, fmt at 12 has its body at 20 and ends at 38, fact runs to 50, and so
// data has its body at 58.
struct ParseCase {
  const char* name;
  Bytes image;
  int result;
  int format_at;  // offsets into the image, or NONE
  int data_at;
  uint32_t length;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Offsets: RIFF header 12, chunk header 8, so the first body is at 20.
const ParseCase parse_cases[] = {
    {"click_layout_steps_over_fact",
     riff({chunk("fmt ", 18), chunk("fact", 4), chunk("data", 1322)}), 1, 20, 58, 1322},
    {"odd_chunk_has_one_pad_byte",
     riff({chunk("fmt ", 16), chunk("note", 3), chunk("data", 100)}), 1, 20, 56, 100},
    {"fmt_of_13_bytes_fails", riff({chunk("fmt ", 13), chunk("data", 100)}), 0, NONE, NONE, 0},
    {"fmt_of_14_bytes_is_accepted", riff({chunk("fmt ", 14), chunk("data", 100)}), 1, 20, 42, 100},
    {"data_before_fmt", riff({chunk("data", 100), chunk("fmt ", 16)}), 1, 128, 20, 100},
    {"later_fmt_is_stepped_over",
     riff({chunk("fmt ", 16), chunk("fmt ", 13), chunk("data", 100)}), 1, 20, 66, 100},
    {"not_riff", [] { Bytes b = riff({chunk("fmt ", 16), chunk("data", 100)}); b[3] = 'X'; return b; }(), 0, NONE,
     NONE, 0},
    {"not_wave", riff({chunk("fmt ", 16), chunk("data", 100)}, RIFF_LENGTH_OF_BODY, "AVI "), 0, NONE, NONE, 0},
    {"no_data", riff({chunk("fmt ", 16), chunk("fact", 4)}), 0, 20, NONE, 0},
    {"zero_length_data_after_fmt", riff({chunk("fmt ", 16), chunk("data", 0)}), 1, 20, 44, 0},
    {"zero_length_data_before_fmt_is_replaced",
     riff({chunk("data", 0), chunk("fmt ", 16), chunk("data", 100)}), 1, 28, 52, 100},

    // Damaged images: nothing outside the image or the RIFF length is read.
    {"riff_length_ends_inside_a_chunk_header",
     riff({chunk("fmt ", 16), chunk("data", 100)}, 4 + 24 + 4), 0, 20, NONE, 0},
    {"data_runs_past_riff_length", riff({chunk("fmt ", 16), chunk("data", 100)}, 4 + 24 + 8 + 99), 0, 20, NONE, 0},
    {"data_runs_past_image", riff({chunk("fmt ", 16), chunk("data", 100, 1000)}, 4 + 24 + 8 + 1000), 0, 20, NONE, 0},
    {"image_ends_inside_a_chunk_header", cut(riff({chunk("fmt ", 16), chunk("data", 100)}), 40), 0, 20, NONE, 0},
    {"fmt_runs_past_image", cut(riff({chunk("fmt ", 16), chunk("data", 100)}), 30), 0, NONE, NONE, 0},
    {"riff_length_past_image_with_chunks_inside",
     riff({chunk("fmt ", 16), chunk("data", 100)}, 0xFFFFFFFF), 1, 20, 44, 100},
    {"riff_length_below_form", riff({chunk("fmt ", 16), chunk("data", 100)}, 3), 0, NONE, NONE, 0},
    {"riff_header_only", cut(riff({}), 12), 0, NONE, NONE, 0},
    {"shorter_than_riff_header", cut(riff({}), 8), 0, NONE, NONE, 0},
    {"empty", {}, 0, NONE, NONE, 0},
};

class WaveParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WaveParse, FindsWhatTheLayoutHolds) {
  const ParseCase& c = GetParam();
  GuardedImage g(c.image);
  // Non-null and non-zero starting values show that the parse clears the outputs itself, even when
  // it fails.
  const void* format = reinterpret_cast<const void*>(1);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  uint32_t length = 7;
  EXPECT_EQ(wave_parse(g.image(), uint32_t(c.image.size()), &format, &data, &length), c.result);
  EXPECT_EQ(format, c.format_at == NONE ? nullptr : g.image() + c.format_at);
  EXPECT_EQ(data, c.data_at == NONE ? nullptr : g.image() + c.data_at);
  EXPECT_EQ(length, c.length);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaveParse, ::testing::ValuesIn(parse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A length near 2^32 must neither wrap the walk back nor past the image.
class HugeLength : public ::testing::TestWithParam<uint32_t> {};

// The junk chunk's body is at 44. Adding 0xFFFFFFF8 in 32 bits wraps to 36, the same chunk's
// header, and such a walk would never end; 0xFFFFFFF0 would land at 28, inside the fmt body.
TEST_P(HugeLength, EndsTheChunks) {
  Bytes image = riff({chunk("fmt ", 16), chunk("junk", 4, GetParam()), chunk("data", 100)});
  GuardedImage g(image);
  const void* format;
  const uint8_t* data;
  uint32_t length;
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), &format, &data, &length), 0);
  EXPECT_EQ(format, g.image() + 20);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
}

// Odd values matter because the pad can carry them over: 0xFFFFFFFF plus 1 wraps to 0, and
// 0x7FFFFFFF plus 1 is 0x80000000, negative as a signed number.
INSTANTIATE_TEST_SUITE_P(NearTop, HugeLength,
                         ::testing::Values(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF8u, 0xFFFFFFF7u, 0xFFFFFFF0u,
                                           0x80000000u, 0x7FFFFFFFu));

TEST(HugeLength, InTheRiffHeaderIsBoundedByTheImage) {
  // The RIFF length is no bound here, so only the image size can stop the junk chunk. An end
  // worked out in 32 bits as 8 + 0xFFFFFFFF would wrap to 7, before the first chunk, and lose the
  // format.
  Bytes image = riff({chunk("fmt ", 16), chunk("junk", 4, 0xFFFFFFF8), chunk("data", 100)}, 0xFFFFFFFF);
  GuardedImage g(image);
  const void* format;
  const uint8_t* data;
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), &format, &data, nullptr), 0);
  EXPECT_EQ(format, g.image() + 20);
  EXPECT_EQ(data, nullptr);
}

// Outputs not wanted are not written, and the walk stops as soon as the
// wanted ones are found.
TEST(WaveParseWanted, StopsAtTheFirstChunkThatCompletesTheWanted) {
  // A 13-byte "fmt " after "data" only fails the parse if the format is wanted.
  Bytes image = riff({chunk("data", 100), chunk("fmt ", 13)});
  GuardedImage g(image);
  const uint8_t* data;
  uint32_t length;
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), nullptr, &data, &length), 1);
  EXPECT_EQ(data, g.image() + 20);
  EXPECT_EQ(length, 100u);
  // Asking for the length alone counts as wanting data.
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), nullptr, nullptr, &length), 1);
  const void* format;
  // With the format wanted the walk goes on to offset 120, where the 13-byte fmt fails it; the
  // data found earlier stays set.
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), &format, &data, nullptr), 0);
  EXPECT_EQ(data, g.image() + 20);
  EXPECT_EQ(format, nullptr);
}

// An image without data succeeds when only the format is wanted; the no_data row, which wants
// both, fails.
TEST(WaveParseWanted, FormatAloneIgnoresData) {
  Bytes image = riff({chunk("fmt ", 16)});
  GuardedImage g(image);
  const void* format;
  EXPECT_EQ(wave_parse(g.image(), uint32_t(image.size()), &format, nullptr, nullptr), 1);
  EXPECT_EQ(format, g.image() + 20);
}

}  // namespace
