// In-place and overlapping calls of the 32f derivative filters: the source
// plane itself as destination gives exactly the bytes of the call with
// separate planes, or -9998 where its rows (with the border columns the
// flags declare) overlap one another; every other overlap of the source
// pixels read with the destination written is -9998 and writes nothing;
// planes that share a buffer without sharing bytes run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gradient_test_support.h"

namespace {

using gradtest::Filter;

// One buffer holding rows -top .. h - 1 + bottom of `pitch` floats, with the
// border columns of the first and last row reaching `margin` floats beyond.
struct Shared {
  int64_t w, h, pitch, margin, top;
  std::vector<float> mem;
  Shared(int64_t w_, int64_t h_, int64_t pitch_, int r, uint32_t seed)
      : w(w_), h(h_), pitch(pitch_), margin(r), top(r) {
    mem.resize(static_cast<size_t>((h + 2 * r) * pitch + 2 * margin));
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    for (float& v : mem) v = d(g);
  }
  float* row0() { return mem.data() + margin + top * pitch; }
  int32_t step() const { return static_cast<int32_t>(pitch * 4); }
};

struct InPlaceCase {
  int64_t w, h;
  uint32_t border;
  int extra;  // the step is the region's row bytes plus this many floats
};

std::vector<InPlaceCase> inPlaceCases(const Filter& f) {
  const bool five = f.radius() == 2;
  const std::vector<std::pair<int64_t, int64_t>> sizes =
      five ? std::vector<std::pair<int64_t, int64_t>>{{5, 3}, {3, 9}, {24, 6}, {21, 5}}
           : std::vector<std::pair<int64_t, int64_t>>{{5, 3}, {3, 1}, {20, 4}, {17, 2}};
  std::vector<InPlaceCase> out;
  for (auto [w, h] : sizes)
    for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
      for (uint32_t flags : {0x00u, 0x10u, 0x20u, 0x30u, 0x40u, 0x80u, 0xC0u, 0xF0u})
        for (int extra : {0, f.radius(), 2 * f.radius() + 1})
          out.push_back({w, h, kind | flags, extra});
  return out;
}

TEST(DerivInPlace, SamePlaneGivesTheSeparateBytesOrRefusesOverlappingRows) {
  for (const Filter& f : gradtest::allFilters()) {
    for (const InPlaceCase& c : inPlaceCases(f)) {
      const int r = f.radius();
      const int64_t pitch = c.w + c.extra;
      const uint32_t seed = static_cast<uint32_t>(c.w * 131 + c.h * 7 + c.border);
      const ImageSize roi{static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)};
      // Separate destination.
      Shared a(c.w, c.h, pitch, r, seed);
      std::vector<float> separate(static_cast<size_t>(c.w * c.h), -1.0f);
      gradtest::WorkBuffer wa(f, c.w);
      ASSERT_EQ(f.entry(a.row0(), a.step(), separate.data(), static_cast<int32_t>(c.w * 4), roi,
                        f.mask, c.border, 2.5f, wa.data()),
                StatusNoError);
      // The same plane.
      Shared b(c.w, c.h, pitch, r, seed);
      const std::vector<float> before = b.mem;
      gradtest::WorkBuffer wb(f, c.w);
      const StatusCode st =
          f.entry(b.row0(), b.step(), b.row0(), b.step(), roi, f.mask, c.border, 2.5f, wb.data());
      const uint32_t flags = c.border & 0xF0;
      // Rows overlap one another once the border columns the flags declare
      // are counted.
      const int64_t held =
          c.w + ((flags & BorderInMemLeft) ? r : 0) + ((flags & BorderInMemRight) ? r : 0);
      const std::string what = "step of " + std::to_string(c.extra) + " more floats";
      if (pitch < held) {
        EXPECT_EQ(st, StatusInPlaceNotSupported) << f.name << " " << c.w << "x" << c.h << " "
                                                 << gradtest::borderName(c.border) << " " << what;
        EXPECT_TRUE(b.mem == before) << f.name << ": refused call wrote";
        continue;
      }
      ASSERT_EQ(st, StatusNoError) << f.name << " " << c.w << "x" << c.h << " "
                                   << gradtest::borderName(c.border) << " " << what;
      for (int64_t y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(b.row0() + y * pitch, separate.data() + y * c.w, size_t(c.w) * 4), 0)
            << f.name << " " << c.w << "x" << c.h << " " << gradtest::borderName(c.border) << " "
            << what << ": row " << y << " differs from the separate planes";
    }
  }
}

// Destinations that share bytes with the source pixels read are refused;
// planes interleaved in one buffer, or one right after the other, run.
TEST(DerivInPlace, OverlapsAreRefusedAndDisjointPlanesInOneBufferRun) {
  for (const Filter& f : gradtest::allFilters()) {
    const int64_t w = 24, h = 7, pitch = 60;
    const ImageSize roi{int32_t(w), int32_t(h)};
    struct Case {
      const char* what;
      uint32_t border;
      int64_t dstOffset;    // floats from the source region's first pixel
      int64_t dstPitchMul;  // destination step = pitch * this (0: the source step + 4 bytes)
      bool srcPitchDouble;  // source step = 2 * pitch
      StatusCode want;
    } cases[] = {
        {"one row down", 0x01, pitch, 1, false, -9998},
        {"one row up", 0x01, -pitch, 1, false, -9998},
        {"one column right", 0x01, 1, 1, false, -9998},
        {"same pointer, another step", 0x01, 0, 0, false, -9998},
        {"below the region, its rows declared readable", 0x21, h * pitch, 1, false, -9998},
        {"below the region, nothing declared there", 0x01, h * pitch, 1, false, 0},
        {"beside the region, its columns declared readable", 0x81, w, 1, false, -9998},
        {"beside the region, the other side declared", 0x41, w, 1, false, 0},
        {"rows interleaved in one buffer", 0xF0, pitch, 2, true, 0},
    };
    for (const Case& c : cases) {
      std::vector<float> mem(size_t((2 * h + 8) * pitch * 2), 1.0f);
      std::mt19937 g(5);
      std::uniform_real_distribution<float> d(-9.0f, 9.0f);
      for (float& v : mem) v = d(g);
      float* src = mem.data() + 4 * pitch + 8;
      const int32_t srcStep = int32_t((c.srcPitchDouble ? 2 : 1) * pitch * 4);
      float* dst = src + c.dstOffset;
      const int32_t dstStep = c.dstPitchMul == 0 ? srcStep + 4 : int32_t(c.dstPitchMul * pitch * 4);
      // The expected result, from a copy of the source.
      std::vector<float> copy = mem;
      const float* srcCopy = copy.data() + (src - mem.data());
      std::vector<float> want(size_t(w * h));
      gradtest::WorkBuffer w0(f, w), w1(f, w);
      ASSERT_EQ(f.entry(srcCopy, srcStep, want.data(), int32_t(w * 4), roi, f.mask, c.border, 1.0f,
                        w0.data()),
                StatusNoError);
      const std::vector<float> before = mem;
      const StatusCode st =
          f.entry(src, srcStep, dst, dstStep, roi, f.mask, c.border, 1.0f, w1.data());
      EXPECT_EQ(st, c.want) << f.name << ": " << c.what;
      if (st != StatusNoError) {
        EXPECT_TRUE(mem == before) << f.name << ": " << c.what << ": refused call wrote";
        continue;
      }
      for (int64_t y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(dst) + y * dstStep, want.data() + y * w,
                              size_t(w) * 4),
                  0)
            << f.name << ": " << c.what << ": row " << y;
    }
  }
}

}  // namespace
