// Worked values of the 8u-to-16s derivative filters: the extremes of a step
// edge, constant borders around zeros and around constant images, single
// pixels and single rows, the mirror reading a memory column beyond the far
// side; the gatherers' bytes and the border fetch's rules; the check order
// of the entries and the overlap rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gradient8u_test_support.h"

namespace {

using namespace oxv::gradient;
using gradtest8u::Filter;
using gradtest8u::Image;

const Filter& filterNamed(const char* name) { return gradtest::filterNamed<gradtest8u::allFilters>(name); }

struct Result {
  int64_t w, h;
  std::vector<int16_t> v;
  int at(int64_t x, int64_t y) const { return v[size_t(y * w + x)]; }
};

Result runOn(const Filter& f, int64_t w, int64_t h, uint32_t border, uint8_t value,
             const std::function<int(int64_t, int64_t)>& fn) {
  Image src(w, h, f.radius(), border, 3);
  src.fill(fn);
  oxvtest::GuardedPlane<int16_t> dst(w, h);
  EXPECT_EQ(gradtest8u::run(f, src, dst.data(), dst.step32(), border, value), StatusNoError);
  return Result{w, h, dst.pixels()};
}

// A 1x1 region without flags gives 0 for every kind and value.
TEST(DerivWorked8u, SinglePixelGivesZero) {
  for (const Filter& f : gradtest8u::allFilters())
    for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
      for (uint8_t value : {0, 255})
        for (int pixel : {0, 77, 255})
          EXPECT_EQ(runOn(f, 1, 1, kind, value, [&](int64_t, int64_t) { return pixel; }).at(0, 0),
                    0)
              << f.name << " kind " << kind << " value " << int(value) << " pixel " << pixel;
}

// Replicate, columns 0 .. c - 1 zero and c .. w - 1 at 255: the extremes.
TEST(DerivWorked8u, StepEdgeGivesTheExtremes) {
  struct Case {
    const char* filter;
    int64_t w, h, c;
    std::vector<int> around;  // outputs at columns c - k .. c + k - 1; 0 elsewhere
  };
  const Case cases[] = {
      {"SobelX3", 20, 3, 7, {1020, 1020}},       {"SobelX3", 8, 5, 2, {1020, 1020}},
      {"SobelNegX3", 20, 3, 7, {-1020, -1020}},  {"SobelX5", 30, 6, 9, {4080, 12240, 12240, 4080}},
      {"SobelX5", 8, 9, 2, {4080, 12240, 12240, 4080}},
      {"SobelNegX5", 30, 6, 9, {-4080, -12240, -12240, -4080}},
      {"ScharrX", 20, 3, 7, {4080, 4080}},
  };
  for (const Case& c : cases) {
    const Filter& f = filterNamed(c.filter);
    const int k = static_cast<int>(c.around.size() / 2);
    const Result r =
        runOn(f, c.w, c.h, BorderReplicate, 0, [&](int64_t x, int64_t) { return x < c.c ? 0 : 255; });
    for (int64_t y = 0; y < c.h; ++y)
      for (int64_t x = 0; x < c.w; ++x) {
        const int64_t i = x - (c.c - k);
        const int want = i >= 0 && i < 2 * k ? c.around[size_t(i)] : 0;
        ASSERT_EQ(r.at(x, y), want) << c.filter << " " << c.w << "x" << c.h << " at " << x << ", " << y;
      }
  }
}

// Zeros inside a constant border of 255, 3x3: the border columns and rows.
TEST(DerivWorked8u, ZerosUnderAConstantBorder) {
  for (int64_t w : {2, 5, 17, 40})
    for (int64_t h : {3, 4, 9}) {
      const Result x = runOn(filterNamed("SobelX3"), w, h, BorderConst, 255, [](int64_t, int64_t) { return 0; });
      for (int64_t y = 0; y < h; ++y) {
        const bool end = y == 0 || y == h - 1;
        EXPECT_EQ(x.at(0, y), end ? -765 : -1020) << w << "x" << h << " row " << y;
        EXPECT_EQ(x.at(w - 1, y), end ? 765 : 1020) << w << "x" << h << " row " << y;
        for (int64_t c = 1; c + 1 < w; ++c) EXPECT_EQ(x.at(c, y), 0) << w << "x" << h;
      }
    }
}

// A constant image c under a constant border v: Sobel y 4(c - v) on row 0
// (3(c - v) at its ends), its negation on the last row; Scharr x 16(c - v)
// in column 0 of the inner rows and 13(c - v) at the corners, negated in
// column w - 1; Scharr y the same with rows and columns exchanged.
TEST(DerivWorked8u, ConstantImageUnderAConstantBorder) {
  struct Case {
    int c, v;
  };
  for (Case k : {Case{200, 50}, Case{10, 250}, Case{255, 0}})
    for (int64_t w : {3, 17, 33})
      for (int64_t h : {2, 3, 7}) {
        const int d = k.c - k.v;
        auto img = [&](int64_t, int64_t) { return k.c; };
        const uint8_t v = static_cast<uint8_t>(k.v);
        const Result sy = runOn(filterNamed("SobelY3"), w, h, BorderConst, v, img);
        const Result sx = runOn(filterNamed("ScharrX"), w, h, BorderConst, v, img);
        const Result ty = runOn(filterNamed("ScharrY"), w, h, BorderConst, v, img);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) {
            const bool xEnd = x == 0 || x == w - 1, yEnd = y == 0 || y == h - 1;
            const int rowSign = y == 0 ? 1 : y == h - 1 ? -1 : 0;
            const int colSign = x == 0 ? 1 : x == w - 1 ? -1 : 0;
            ASSERT_EQ(sy.at(x, y), rowSign * (xEnd ? 3 : 4) * d) << w << "x" << h << " " << x << "," << y;
            ASSERT_EQ(sx.at(x, y), colSign * (yEnd ? 13 : 16) * d) << w << "x" << h << " " << x << "," << y;
            ASSERT_EQ(ty.at(x, y), rowSign * (xEnd ? 13 : 16) * d) << w << "x" << h << " " << x << "," << y;
          }
      }
}

// One row without row flags: the y derivatives are 0; the Scharr x is
// 16 (P(x + 1) - P(x - 1)) under replicate and mirror, 10 (...) under the
// constant border, whose rows above and below are the value.
TEST(DerivWorked8u, SingleRow) {
  auto img = [](int64_t x, int64_t) { return static_cast<int>((x * 37 + 11) % 256); };
  for (int64_t w : {5, 16, 17, 60})
    for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst}) {
      for (const char* name : {"SobelY3", "SobelY5", "ScharrY"}) {
        const Result r = runOn(filterNamed(name), w, 1, kind, 99, img);
        for (int64_t x = 0; x < w; ++x) ASSERT_EQ(r.at(x, 0), 0) << name << " kind " << kind;
      }
      const Result r = runOn(filterNamed("ScharrX"), w, 1, kind, 99, img);
      const int scale = kind == BorderConst ? 10 : 16;
      for (int64_t x = 1; x + 1 < w; ++x)
        ASSERT_EQ(r.at(x, 0), scale * (img(x + 1, 0) - img(x - 1, 0))) << "w " << w << " kind " << kind;
    }
}

// Mirror, w = 1, right side in memory: column -1 reflects onto column 1, the
// memory column right of the region, so the 3x3 x derivative is 0 although
// columns 0 and 1 differ.  Mirror without side flags gives 0 in columns 0
// and w - 1 of the x derivatives.
TEST(DerivWorked8u, MirrorColumns) {
  for (uint32_t border : {0x83u, 0xB3u}) {
    const Result r = runOn(filterNamed("SobelX3"), 1, 6, border, 0,
                           [](int64_t x, int64_t y) { return x == 1 ? 200 : 10 + int(y); });
    for (int64_t y = 0; y < 6; ++y) EXPECT_EQ(r.at(0, y), 0) << gradtest::borderName(border);
  }
  for (const char* name : {"SobelX3", "SobelX5", "SobelNegX3", "SobelNegX5", "ScharrX"})
    for (int64_t w : {2, 5, 21, 50}) {
      const Result r = runOn(filterNamed(name), w, 7, BorderMirror | BorderInMemTop, 0,
                             [](int64_t x, int64_t y) { return int((x * 91 + y * 13) % 256); });
      for (int64_t y = 0; y < 7; ++y) {
        EXPECT_EQ(r.at(0, y), 0) << name << " w " << w;
        EXPECT_EQ(r.at(w - 1, y), 0) << name << " w " << w;
      }
    }
}

// ---- gatherers and the border fetch ------------------------------------------------------------
// Rows of 12 bytes, the region at column 4 of rows 1 .. 3, width 5: byte
// (x, y) = 10 * y + x + 20 for x = -4 .. 7, y = -1 .. 3.
struct Rows {
  uint8_t mem[5][12];
  Rows() {
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 12; ++x) mem[y][x] = static_cast<uint8_t>(10 * (y - 1) + (x - 4) + 20);
  }
  const uint8_t* at(int x, int y) const { return &mem[y + 1][x + 4]; }
  int px(int x, int y) const { return *at(x, y); }
};

TEST(DerivGatherers8u, WriteTheBorderBytesOfEachRow) {
  const Rows m;
  struct Case {
    const char* what;
    BorderColumnGatherer g;
    int k;
    int32_t flags;
    // expected bytes of row y: left (k), right (k), by a rule on (row)
    std::function<std::vector<int>(int)> left, right;
  };
  const int w = 5;
  const Case cases[] = {
      {"replicate", borderColumnReplicate_8u, 1, 0, [&](int y) { return std::vector<int>{m.px(0, y)}; },
       [&](int y) { return std::vector<int>{m.px(w - 1, y)}; }},
      {"mirror", borderColumnMirror_8u, 1, 0, [&](int y) { return std::vector<int>{m.px(1, y)}; },
       [&](int y) { return std::vector<int>{m.px(w - 2, y)}; }},
      {"constant", borderColumnConstSobelX3x3_8u, 1, 0, [](int) { return std::vector<int>{7}; },
       [](int) { return std::vector<int>{7}; }},
      {"constant, left in memory", borderColumnConstScharrY_8u, 1, 0x40,
       [&](int y) { return std::vector<int>{m.px(-1, y)}; }, [](int) { return std::vector<int>{7}; }},
      {"mirror, right in memory", borderColumnMirror_8u, 1, 0x80,
       [&](int y) { return std::vector<int>{m.px(1, y)}; }, [&](int y) { return std::vector<int>{m.px(w, y)}; }},
      {"replicate 5x5", borderColumnReplicate5x5_8u, 2, 0,
       [&](int y) { return std::vector<int>{m.px(0, y), m.px(0, y)}; },
       [&](int y) { return std::vector<int>{m.px(w - 1, y), m.px(w - 1, y)}; }},
      {"mirror 5x5", borderColumnMirror5x5_8u, 2, 0,
       [&](int y) { return std::vector<int>{m.px(2, y), m.px(1, y)}; },
       [&](int y) { return std::vector<int>{m.px(w - 2, y), m.px(w - 3, y)}; }},
      {"constant 5x5, both in memory", borderColumnConstSobelNegX5x5_8u, 2, 0xC0,
       [&](int y) { return std::vector<int>{m.px(-2, y), m.px(-1, y)}; },
       [&](int y) { return std::vector<int>{m.px(w, y), m.px(w + 1, y)}; }},
      {"mirror 5x5, flags other than 0x40 and 0x80 ignored", borderColumnMirror5x5_8u, 2, 0x36,
       [&](int y) { return std::vector<int>{m.px(2, y), m.px(1, y)}; },
       [&](int y) { return std::vector<int>{m.px(w - 2, y), m.px(w - 3, y)}; }},
  };
  for (const Case& c : cases) {
    uint8_t left[8], right[8];
    std::memset(left, 0xEE, sizeof left);
    std::memset(right, 0xEE, sizeof right);
    c.g(m.at(0, 0), 12, w, left, right, 7, c.flags, 3);
    for (int y = 0; y < 3; ++y)
      for (int j = 0; j < c.k; ++j) {
        EXPECT_EQ(left[y * c.k + j], c.left(y)[size_t(j)]) << c.what << " row " << y;
        EXPECT_EQ(right[y * c.k + j], c.right(y)[size_t(j)]) << c.what << " row " << y;
      }
    EXPECT_EQ(left[3 * c.k], 0xEE) << c.what << ": wrote past rowCount rows";
    EXPECT_EQ(right[3 * c.k], 0xEE) << c.what;
  }
  // The tables hold the gatherers in the kind's slot.
  EXPECT_EQ(borderColumnTableSobelX3x3[BorderReplicate], &borderColumnReplicate_8u);
  EXPECT_EQ(borderColumnTableScharrX[BorderMirror], &borderColumnMirror_8u);
  EXPECT_EQ(borderColumnTableSobelY5x5[BorderConst], borderColumnConstSobelY5x5_8u);
  EXPECT_EQ(borderColumnTableSobelNegX5x5[BorderMirror], &borderColumnMirror5x5_8u);
}

TEST(DerivGatherers8u, PixelWithBorderFollowsRowsThenColumns) {
  const Rows m;
  const ImageSize roi{5, 3};
  struct Case {
    const char* what;
    int x, y, mode, flags;
    int want;
  };
  const Case cases[] = {
      {"inside", 2, 1, BorderConst, 0, m.px(2, 1)},
      {"mode 240 reads memory anywhere", -3, -1, 240, 0, m.px(-3, -1)},
      {"constant row", 2, -1, BorderConst, 0, 99},
      {"constant corner with only the top in memory", -1, -1, BorderConst, 0x10, 99},
      {"constant corner with top and left in memory", -1, -1, BorderConst, 0x50, m.px(-1, -1)},
      {"replicate corner", -2, 5, BorderReplicate, 0, m.px(0, 2)},
      {"replicate column within a memory row", 7, -1, BorderReplicate, 0x10, m.px(4, -1)},
      {"mirror", -2, 4, BorderMirror, 0, m.px(2, 0)},
      {"mirror folds", 9, 0, BorderMirror, 0, m.px(1, 0)},
      {"mirror stands on the far memory side", -1, 0, BorderMirror, 0x80, m.px(1, 0)},
      {"mirror beyond the far memory side", 0, -3, BorderMirror, 0x20, m.px(0, 3 - 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixelWithBorder_8u(m.at(0, 0), 12, roi, c.x, c.y, c.mode, c.flags, 99), c.want)
        << c.what;
  // A run of one pixel reflects onto itself.
  EXPECT_EQ(pixelWithBorder_8u(m.at(0, 0), 12, ImageSize{1, 1}, -1, 1, BorderMirror, 0, 99),
            m.px(0, 0));
}

// ---- checks ----------------------------------------------------------------------------------
struct EntryCase {
  const char* what;
  bool nullSrc, nullDst, nullBuffer;
  int32_t width, height, srcStep, dstStep, mask;
  uint32_t border;
  StatusCode sobel, scharr;
};

const EntryCase kEntryCases[] = {
    {"valid 3x3", false, false, false, 10, 6, 64, 64, 33, 0x01, 0, 0},
    {"valid 5x5", false, false, false, 10, 6, 64, 64, 55, 0x03, 0, -33},
    {"null source", true, false, false, 10, 6, 64, 64, 33, 0x01, -8, -8},
    {"null destination", false, true, false, 10, 6, 64, 64, 33, 0x01, -8, -8},
    {"null buffer, never read", false, false, true, 10, 6, 64, 64, 33, 0x01, -8, -8},
    {"null destination before width 0", false, true, false, 0, 6, 64, 64, 33, 0x01, -8, -8},
    {"width 0", false, false, false, 0, 6, 64, 64, 33, 0x01, -6, -6},
    {"height 0 before odd step", false, false, false, 10, 0, 64, 63, 33, 0x01, -6, -6},
    {"odd source step runs", false, false, false, 10, 6, 63, 64, 33, 0x01, 0, 0},
    {"odd destination step", false, false, false, 10, 6, 64, 63, 33, 0x01, -108, -108},
    {"odd destination step before mask 44", false, false, false, 10, 6, 64, -3, 44, 0x01, -108,
     -108},
    {"mask 44 before border 0x102", false, false, false, 10, 6, 64, 64, 44, 0x102, -33, -33},
    {"Scharr mask 55 before border 0x15", false, false, false, 10, 6, 64, 64, 55, 0x15, -225,
     -33},
    {"border 0x10", false, false, false, 10, 6, 64, 64, 33, 0x10, -225, -225},
    {"border 0x05", false, false, false, 10, 6, 64, 64, 33, 0x05, -225, -225},
    {"border 0x101", false, false, false, 10, 6, 64, 64, 33, 0x101, -225, -225},
    {"border -1", false, false, false, 10, 6, 64, 64, 33, 0xFFFFFFFFu, -225, -225},
    {"border 0xF6", false, false, false, 10, 6, 64, 64, 33, 0xF6, 0, 0},
    {"border 0x83", false, false, false, 10, 6, 64, 64, 33, 0x83, 0, 0},
    {"steps 0 and negative pass", false, false, false, 10, 6, 0, -64, 33, 0x01, 0, 0},
};

TEST(DerivChecks8u, EntriesTestInOrder) {
  std::vector<uint8_t> src(64 * 40, 9);
  std::vector<int16_t> dst(32 * 40 + 64);
  std::vector<uint8_t> buffer(32);
  for (const EntryCase& c : kEntryCases)
    for (const Filter& f : gradtest8u::allFilters()) {
      if (f.mask == MaskSize5x5) continue;  // the case's mask decides
      // Destination rows inside its own buffer whatever the step's sign.
      int16_t* d = dst.data() + 32 * 20;
      const StatusCode got =
          f.entry(c.nullSrc ? nullptr : src.data() + 64 * 8 + 8, c.srcStep,
                  c.nullDst ? nullptr : d,
                  c.dstStep, ImageSize{c.width, c.height}, c.mask, c.border, 0,
                  c.nullBuffer ? nullptr : buffer.data());
      EXPECT_EQ(got, f.scharr() ? c.scharr : c.sobel) << f.name << ": " << c.what;
    }
}

// Any overlap of the destination with the source pixels read is -9998; two
// planes interleaved row by row in one buffer do not overlap.
TEST(DerivChecks8u, OverlapIsRefused) {
  std::vector<uint8_t> mem(8192, 5);
  uint8_t* base = mem.data() + 1024;
  const ImageSize roi{20, 8};
  uint8_t buffer[32];
  struct Case {
    const char* what;
    int64_t dstOffset;
    int32_t srcStep, dstStep;
    uint32_t border;
    StatusCode want;
  };
  const Case cases[] = {
      {"destination on the source", 0, 64, 64, 0x01, -9998},
      {"destination inside the last source row", 7 * 64 + 10, 64, 64, 0x01, -9998},
      {"destination on the memory row below", 8 * 64, 64, 64, 0x21, -9998},
      {"destination after the last source row", 8 * 64, 64, 64, 0x01, 0},
      {"destination in the gaps between rows", 20, 64, 64, 0x01, 0},
      {"destination in the gaps, right column read", 20, 64, 64, 0x81, -9998},
      {"destination rows interleaved", 64, 128, 128, 0x01, 0},
      {"destination before the source", -1000, 64, 64, 0x01, 0},
  };
  for (const Case& c : cases) {
    auto* d = reinterpret_cast<int16_t*>(base + c.dstOffset);
    EXPECT_EQ(sobelXBorder_8u16s_C1R(base, c.srcStep, d, c.dstStep, roi, 33, c.border, 0, buffer),
              c.want)
        << c.what;
  }
}

}  // namespace
