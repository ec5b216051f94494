// Bitmap resources decoded, and blitted into frames.
#include "host/bitmap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "modfile/little_endian.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace host {

using modfile::le16;
using modfile::le32;

bool decode_bitmap(const uint8_t* data, size_t size, Bitmap& out, std::string& reason) {
  if (size < 40 || le32(data) < 40 || le32(data) > size) {
    reason = "not a bitmap (header too short)";
    return false;
  }
  uint32_t header_size = le32(data);
  // Sizes as wide numbers: a height of -2^31 has no 32-bit negation.
  int64_t width = int32_t(le32(data + 4));
  int64_t height = int32_t(le32(data + 8));
  uint16_t bits = le16(data + 14);
  uint32_t compression = le32(data + 16);
  uint32_t colours = le32(data + 32);
  if (bits != 8) {
    reason = std::to_string(bits) + " bits a pixel; the host needs 8";
    return false;
  }
  if (compression != 0) {
    reason = "compressed; the host needs uncompressed pixels";
    return false;
  }
  if (colours == 0) colours = 256;
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (colours > 256) {
    reason = "its header says " + std::to_string(colours) + " palette colours; an 8-bit bitmap has at most 256";
    return false;
  }
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    reason = "implausible size " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  size_t stride = (size_t(width) + 3) & ~size_t(3);
  size_t pixels = header_size + 4 * size_t(colours);
  if (pixels + stride * size_t(height) > size) {
    reason = "truncated pixel data";
    return false;
  }
  out.width = width;
  out.height = height;
  out.palette.fill(0);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* q = data + header_size + 4 * i;
    out.palette[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
  }
  out.indices.resize(size_t(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    int32_t src = top_down ? row : height - 1 - row;
    std::memcpy(&out.indices[size_t(row) * width], data + pixels + stride * size_t(src), size_t(width));
  }
  std::array<uint32_t, 256> words;
  for (int i = 0; i < 256; ++i) words[i] = rgba_word(out.palette[i]);
  out.rgba.resize(out.indices.size());
  for (size_t i = 0; i < out.indices.size(); ++i) out.rgba[i] = words[out.indices[i]];
  const uint32_t key = rgba_word(0);
  out.runs.clear();
  out.row_runs.assign(1, 0);
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* p = &out.rgba[size_t(row) * width];
    for (int32_t x = 0; x < width;) {
      if (p[x] == key) {
        ++x;
        continue;
      }
      int32_t start = x;
      while (x < width && p[x] != key) ++x;
      out.runs.push_back({uint16_t(row), uint16_t(start), uint16_t(x - start)});
    }
    out.row_runs.push_back(uint32_t(out.runs.size()));
  }
  out.solid = std::find(out.rgba.begin(), out.rgba.end(), key) == out.rgba.end();
  return true;
}

static inline void copy_pixels(uint32_t* to, const uint32_t* from, size_t n) {
  if (n < 64) {  // a call to memcpy costs more than a short copy
#pragma GCC unroll 4
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else
    std::memcpy(to, from, n * sizeof *from);
}

namespace {

// The runs of a keyed blit of whole bitmap rows, from `run` to `end`, each
// to its place in the frame, whose column 0 is the bitmap's column 0.
struct Runs {
  const Bitmap::Run* run;
  const Bitmap::Run* end;
  uint32_t* frame;
  size_t frame_width;
  const uint32_t* pixels;
  size_t width;
  int64_t y;
};

void copy_runs(const Runs& r) {
  for (const Bitmap::Run* run = r.run; run != r.end; ++run)
    copy_pixels(r.frame + size_t(r.y + run->row) * r.frame_width + run->start, r.pixels + run->row * r.width + run->start,
                run->length);
}

#if defined(__i386__) || defined(__x86_64__)
// Four pixels a store where the processor has SSE2: a lever's or a lamp's
// runs are a few pixels each, and their stores are what the blit costs.
__attribute__((target("sse2"))) void copy_runs_sse2(const Runs& r) {
  for (const Bitmap::Run* run = r.run; run != r.end; ++run) {
    uint32_t* to = r.frame + size_t(r.y + run->row) * r.frame_width + run->start;
    const uint32_t* from = r.pixels + run->row * r.width + run->start;
    const size_t n = run->length;
    if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else if (n < 64) {
      size_t i = 0;
      for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
      // The last four again, over what is done: nothing outside the run.
      if (i < n)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 4)));
    } else {
      std::memcpy(to, from, n * sizeof *from);
    }
  }
}

const bool HAS_SSE2 = [] {
  __builtin_cpu_init();  // this may run before the library's own constructor
  return __builtin_cpu_supports("sse2") != 0;
}();
#endif

}  // namespace

void blit(Frame& f, const Bitmap& b, int x, int y, bool opaque) {
  // The part of the bitmap inside the frame; 64-bit, so that no position
  // a module gives can wrap.
  int64_t col0 = std::max<int64_t>(0, -int64_t(x)), col1 = std::min<int64_t>(b.width, int64_t(f.width) - x);
  int64_t row0 = std::max<int64_t>(0, -int64_t(y)), row1 = std::min<int64_t>(b.height, int64_t(f.height) - y);
  if (col0 >= col1 || row0 >= row1) return;
  size_t n = size_t(col1 - col0);
  const int32_t first = int32_t(col0), last = int32_t(col1);
  if (b.solid) opaque = true;
  if (opaque && n == size_t(b.width) && n == size_t(f.width)) {
    // Whole rows on both sides: one block.
    std::memcpy(&f.rgba[size_t(y + row0) * f.width], &b.rgba[size_t(row0) * b.width],
                size_t(row1 - row0) * n * sizeof(uint32_t));
    return;
  }
  if (!opaque && col0 == 0 && col1 == b.width) {
    // Whole rows of the bitmap: its runs in those rows, and nothing of the
    // rows between them.
    // x >= 0 here: no column is clipped.
    const Runs r{b.runs.data() + b.row_runs[size_t(row0)], b.runs.data() + b.row_runs[size_t(row1)], f.rgba.data() + x,
                 size_t(f.width), b.rgba.data(), size_t(b.width), y};
#if defined(__i386__) || defined(__x86_64__)
    if (HAS_SSE2) return copy_runs_sse2(r);
#endif
    return copy_runs(r);
  }
  for (int64_t row = row0; row < row1; ++row) {
    const uint32_t* src = &b.rgba[size_t(row) * b.width + size_t(col0)];
    uint32_t* dst = &f.rgba[size_t(y + row) * f.width + size_t(x + col0)];
    if (opaque) {
      std::memcpy(dst, src, n * sizeof *src);
      continue;
    }
    // Only the runs between key pixels; most are whole rows or a few pixels.
    // The clipped columns lie within the bitmap's width: 32 bits hold them.
    for (uint32_t k = b.row_runs[size_t(row)]; k < b.row_runs[size_t(row) + 1]; ++k) {
      const int32_t from = std::max<int32_t>(b.runs[k].start, first);
      const int32_t to = std::min<int32_t>(b.runs[k].start + b.runs[k].length, last);
      if (from < to) copy_pixels(dst + (from - first), src + (from - first), size_t(to - from));
    }
  }
}

void fill_black(Frame& f) {
  // A few pixels by hand, then what is done copied onto what is not, in
  // ever larger blocks.
  uint32_t* p = f.rgba.data();
  size_t total = f.rgba.size(), done = std::min<size_t>(total, 64);
  std::fill(p, p + done, rgba_word(0));
  while (done < total) {
    size_t n = std::min(done, total - done);
    std::memcpy(p + done, p, n * sizeof *p);
    done += n;
  }
}

}  // namespace host
