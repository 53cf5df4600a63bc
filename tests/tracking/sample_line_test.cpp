// oxviSampleLine: checks in order, the worked segments both ways, three
// channels in their order, float bit patterns kept, the pixel set against a
// plain rounding rule (ties toward the start) for every direction, and a
// destination of exactly the pixels written behind a guard page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace {

// Picks the C function by element type and channel count, so the tests can be written once as
// templates. Any C other than 1 goes to the C3R form and any T other than the two integer types
// goes to the 32f form, so only 1 or 3 channels and those three types make sense here.
template <typename T, int C>
StatusCode sampleLine(const T* s, int32_t step, ImageSize roi, T* d, ImagePoint a, ImagePoint b) {
  // The branch must be constexpr: the untaken calls would be given pointers of the wrong element
  // type and would not compile.
  if constexpr (std::is_same_v<T, uint8_t>)
    return C == 1 ? oxviSampleLine_8u_C1R(s, step, roi, d, a, b)
                  : oxviSampleLine_8u_C3R(s, step, roi, d, a, b);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return C == 1 ? oxviSampleLine_16u_C1R(s, step, roi, d, a, b)
                  : oxviSampleLine_16u_C3R(s, step, roi, d, a, b);
  else
    return C == 1 ? oxviSampleLine_32f_C1R(s, step, roi, d, a, b)
                  : oxviSampleLine_32f_C3R(s, step, roi, d, a, b);
}

// ---- checks ---------------------------------------------------------------------------------
struct CheckCase {
  const char* what;
  // A null destination here is overridden when inPlace is set, because runCheck assigns that
  // pointer last.
  bool nullSrc, nullDst;
  ImageSize roi;
  // May be negative to make the step too short. It is added to the row size of each form, so one
  // table row serves all element types and channel counts.
  int stepExtra;  // bytes beyond the row
  ImagePoint a, b;
  bool inPlace;
  // Expected status per element type. They differ only where step alignment matters: a step of 14
  // bytes suits 16-bit pixels, while 26 does not suit floats. One and three channels share a
  // value.
  StatusCode e8u, e16u, e32f;
};

// Runs one table row for one form. The step is rebuilt from the row's width, so stepExtra means
// the same distance from a tight row everywhere: with width 6 and -1, 8u C1 gets 5 and 32f C3 gets
// 71.
template <typename T, int C>
void runCheck(const CheckCase& c, StatusCode expect, const char* form) {
  const int64_t step = int64_t(c.roi.width) * C * sizeof(T) + c.stepExtra;
  // Far larger than needed: the biggest image in the table is five rows of at most 74 bytes. The
  // two fills differ, so source bytes copied to the destination would show.
  std::vector<uint8_t> src(8192, 3), dst(8192, 0xAB);
  const T* s = c.nullSrc ? nullptr : reinterpret_cast<const T*>(src.data());
  T* d = c.nullDst ? nullptr : reinterpret_cast<T*>(dst.data());
  if (c.inPlace) d = reinterpret_cast<T*>(src.data());
  // Snapshot of whichever buffer the call could write to; in place that is the source itself.
  const std::vector<uint8_t> before = c.inPlace ? src : dst;
  const StatusCode st = sampleLine<T, C>(s, int32_t(step), c.roi, d, c.a, c.b);
  EXPECT_EQ(st, expect) << c.what << " " << form << " C" << C;
  // A refused call must leave the whole buffer as it was, not just the line's pixels. After
  // success the contents are not looked at here; the pixel tests below do that.
  if (st != StatusNoError) EXPECT_EQ(c.inPlace ? src : dst, before) << c.what;
}

TEST(SampleLineChecks, OrderAndNothingWritten) {
  constexpr StatusCode N = StatusNullPointer, Z = StatusSizeError, T = StatusStepError,
                       A = StatusStepAlignmentError, R = StatusOutOfRange,
                       P = StatusInPlaceNotSupported, O = StatusNoError;
  const ImageSize roi{6, 5};
  // Rows with two faults pin the order of the checks: null pointer, size, short step, step
  // alignment, point range, then in place. For example, "odd step before point" has an end at x =
  // 6 in a width of 6, so 8u reports the range while 16u and 32f stop earlier at the alignment.
  const CheckCase cases[] = {
      {"null src", true, false, roi, 0, {0, 0}, {1, 1}, false, N, N, N},
      {"null dst", false, true, roi, 0, {0, 0}, {1, 1}, false, N, N, N},
      {"null dst before size", false, true, {0, 0}, -5, {-1, 9}, {9, 9}, false, N, N, N},
      {"width 0", false, false, {0, 5}, 0, {0, 0}, {0, 0}, false, Z, Z, Z},
      {"height 0", false, false, {6, 0}, 0, {0, 0}, {0, 0}, false, Z, Z, Z},
      {"size before step", false, false, {6, 0}, -1, {0, 0}, {0, 0}, false, Z, Z, Z},
      {"step short", false, false, roi, -1, {0, 0}, {1, 1}, false, T, T, T},
      {"step short before point", false, false, roi, -1, {-1, 0}, {1, 1}, false, T, T, T},
      {"step odd", false, false, roi, 1, {0, 0}, {1, 1}, false, O, A, A},
      {"step 2 mod 4", false, false, roi, 2, {0, 0}, {1, 1}, false, O, O, A},
      {"odd step before point", false, false, roi, 1, {0, 0}, {6, 0}, false, R, A, A},
      {"start x negative", false, false, roi, 0, {-1, 0}, {1, 1}, false, R, R, R},
      {"start y negative", false, false, roi, 0, {0, -1}, {1, 1}, false, R, R, R},
      {"end x negative", false, false, roi, 0, {0, 0}, {-1, 1}, false, R, R, R},
      {"end y negative", false, false, roi, 0, {0, 0}, {1, -1}, false, R, R, R},
      {"start x = width", false, false, roi, 0, {6, 0}, {1, 1}, false, R, R, R},
      {"start y = height", false, false, roi, 0, {0, 5}, {1, 1}, false, R, R, R},
      {"end x = width", false, false, roi, 0, {0, 0}, {6, 1}, false, R, R, R},
      {"end y = height", false, false, roi, 0, {0, 0}, {1, 5}, false, R, R, R},
      {"last column and row", false, false, roi, 0, {5, 4}, {0, 0}, false, O, O, O},
      {"point before in place", false, false, roi, 0, {0, 0}, {1, 5}, true, R, R, R},
      {"in place", false, false, roi, 0, {5, 0}, {0, 0}, true, P, P, P},
  };
  for (const CheckCase& c : cases) {
    runCheck<uint8_t, 1>(c, c.e8u, "8u");
    runCheck<uint8_t, 3>(c, c.e8u, "8u");
    runCheck<uint16_t, 1>(c, c.e16u, "16u");
    runCheck<uint16_t, 3>(c, c.e16u, "16u");
    runCheck<float, 1>(c, c.e32f, "32f");
    runCheck<float, 3>(c, c.e32f, "32f");
  }
}

// ---- pixel sets ------------------------------------------------------------------------------
// An image whose pixel (x, y) channel c holds a code of x, y and c.
template <typename T, int C>
struct CodedImage {
  int w, h;
  int64_t step;
  oxvtest::GuardedBuffer buf;
  // The padding is counted in elements, which keeps the step a multiple of sizeof(T). The buffer
  // stops at the last pixel of the last row, with no padding after it: 6 x 5 with three 8-bit
  // channels and pad 1 has step 19 and 4 * 19 + 18 = 94 bytes.
  CodedImage(int w_, int h_, int pad)
      : w(w_), h(h_), step(int64_t(w_) * C * sizeof(T) + pad * int64_t(sizeof(T))),
        buf(size_t((h_ - 1) * step + int64_t(w_) * C * sizeof(T))) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < C; ++c) at(x, y, c) = static_cast<T>(code(x, y, c));
  }
  // At most 250 + 2, so the code fits uint8_t and is exact in float too. Pixel (4, 2) gives (4 +
  // 74) * 3 = 234, and its channels hold 234, 235 and 236.
  static int code(int x, int y, int c) { return (x + 37 * y) * 3 % 251 + c; }
  T& at(int x, int y, int c) {
    return reinterpret_cast<T*>(buf.data() + y * step)[int64_t(x) * C + c];
  }
};

// The pixels of the line as the rounding rule gives them: k steps along the
// major axis, round(m * k / n) along the minor one, halves toward the start.
std::vector<ImagePoint> expectedPixels(ImagePoint a, ImagePoint b) {
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  // Equal lengths count as y major, which changes nothing: on a diagonal the minor offset equals
  // k.
  const bool xMajor = adx > ady;
  const int64_t n = xMajor ? adx : ady, m = xMajor ? ady : adx;
  std::vector<ImagePoint> out;
  for (int64_t k = 0; k <= n; ++k) {
    int64_t minor = 0;
    // A segment of one point has n = 0; the loop still runs once and the division is skipped.
    if (n > 0) {
      // floor(m*k/n + 1/2), but an exact half goes down (toward the start).
      const int64_t num = 2 * m * k, den = 2 * n;
      minor = (num + n) / den;
      // A zero remainder marks an exact half, which the division rounded up. For (0, 0) to (4, 2)
      // at k = 1, num is 4 and den is 8, so (4 + 4) / 8 = 1 is lowered to 0 and the pixel is (1,
      // 0).
      if ((num + n) % den == 0 && num % den != 0) minor -= 1;
    }
    // The offset is rounded as a magnitude and the sign applied afterwards, so a half leans toward
    // the start whichever way the line runs.
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int64_t x = xMajor ? a.x + sx * k : a.x + sx * minor;
    const int64_t y = xMajor ? a.y + sy * minor : a.y + sy * k;
    out.push_back({int32_t(x), int32_t(y)});
  }
  return out;
}

// Returns an empty string on a match, otherwise the status or the first differing pixel, so that
// callers can compare with "" and get a readable failure. The order of pts matters: entry k must
// be the k-th pixel written.
template <typename T, int C>
std::string lineMatches(CodedImage<T, C>& img, ImagePoint a, ImagePoint b,
                        const std::vector<ImagePoint>& pts) {
  const size_t count = pts.size() * C;
  oxvtest::GuardedBuffer out(count * sizeof(T));
  const StatusCode st = sampleLine<T, C>(reinterpret_cast<const T*>(img.buf.data()), int32_t(img.step),
                                         ImageSize{img.w, img.h}, reinterpret_cast<T*>(out.data()), a, b);
  if (st != StatusNoError) return "status " + std::to_string(st);
  const T* d = reinterpret_cast<const T*>(out.data());
  for (size_t k = 0; k < pts.size(); ++k)
    for (int c = 0; c < C; ++c)
      if (d[k * C + c] != img.at(pts[k].x, pts[k].y, c))
        return "pixel " + std::to_string(k) + " channel " + std::to_string(c);
  return "";
}

TEST(SampleLine, WorkedSegments) {
  struct Case {
    ImagePoint a, b;
    std::vector<ImagePoint> pixels;
  } const cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      {{0, 0}, {2, 1}, {{0, 0}, {1, 0}, {2, 1}}},
      {{2, 1}, {0, 0}, {{2, 1}, {1, 1}, {0, 0}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{0, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {{5, 0}, {0, 0}, {{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {{3, 4}, {3, 4}, {{3, 4}}},
      {{5, 4}, {5, 0}, {{5, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}}},
  };
  CodedImage<uint8_t, 1> g8(6, 5, 0);
  CodedImage<uint8_t, 3> c8(6, 5, 1);
  CodedImage<uint16_t, 1> g16(6, 5, 2);
  CodedImage<uint16_t, 3> c16(6, 5, 0);
  CodedImage<float, 1> g32(6, 5, 0);
  CodedImage<float, 3> c32(6, 5, 3);
  for (const Case& c : cases) {
    EXPECT_EQ(lineMatches(g8, c.a, c.b, c.pixels), "");
    EXPECT_EQ(lineMatches(c8, c.a, c.b, c.pixels), "");
    EXPECT_EQ(lineMatches(g16, c.a, c.b, c.pixels), "");
    EXPECT_EQ(lineMatches(c16, c.a, c.b, c.pixels), "");
    EXPECT_EQ(lineMatches(g32, c.a, c.b, c.pixels), "");
    EXPECT_EQ(lineMatches(c32, c.a, c.b, c.pixels), "");
    // The rule of the reference gives the worked pixels too.
    const std::vector<ImagePoint> r = expectedPixels(c.a, c.b);
    // Must be an ASSERT, since the loop below indexes both lists by the same k.
    ASSERT_EQ(r.size(), c.pixels.size());
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_EQ(r[k].x, c.pixels[k].x);
      EXPECT_EQ(r[k].y, c.pixels[k].y);
    }
  }
}

// Every segment between the points of a small grid, in both directions.
TEST(SampleLine, AllDirections) {
  CodedImage<uint8_t, 3> img(13, 11, 2);
  CodedImage<float, 1> imgF(13, 11, 0);
  const ImagePoint pts[] = {{0, 0}, {12, 10}, {6, 5}, {12, 0}, {0, 10}, {3, 9}, {11, 2}, {7, 7},
                            {1, 6}, {9, 10}};
  // All ordered pairs, including a point with itself. Direction matters at halves: (0, 0) to (12,
  // 10) passes (9, 7), while the way back passes (9, 8).
  for (const ImagePoint& a : pts)
    for (const ImagePoint& b : pts) {
      const std::vector<ImagePoint> e = expectedPixels(a, b);
      EXPECT_EQ(lineMatches(img, a, b, e), "") << a.x << "," << a.y << " -> " << b.x << "," << b.y;
      EXPECT_EQ(lineMatches(imgF, a, b, e), "") << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

// Float values are copied as bit patterns, NaN payloads and signed zeros
// included.
TEST(SampleLine, FloatBitsKept) {
  const uint32_t patterns[] = {0x7FC00001u, 0xFFC12345u, 0x7F800001u, 0x80000000u, 0x00000001u,
                               0xFF800000u};
  std::vector<float> img(6 * 3);
  // memcpy moves the bits without any float operation that might alter a NaN. Shifting the pattern
  // by the channel makes neighbouring channels differ, so a swapped order would show.
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) std::memcpy(&img[i * 3 + c], &patterns[(i + c) % 6], 4);
  std::vector<float> gray(6);
  for (int i = 0; i < 6; ++i) std::memcpy(&gray[i], &patterns[i], 4);
  float d1[6], d3[18];
  ASSERT_EQ(oxviSampleLine_32f_C1R(gray.data(), 24, {6, 1}, d1, {5, 0}, {0, 0}), 0);
  ASSERT_EQ(oxviSampleLine_32f_C3R(img.data(), 72, {6, 1}, d3, {0, 0}, {5, 0}), 0);
  for (int k = 0; k < 6; ++k) {
    uint32_t v;
    std::memcpy(&v, &d1[k], 4);
    // Compared as integers, because a NaN is unequal to itself and -0 equals +0 as floats.
    EXPECT_EQ(v, patterns[5 - k]);
    for (int c = 0; c < 3; ++c) {
      std::memcpy(&v, &d3[k * 3 + c], 4);
      EXPECT_EQ(v, patterns[(k + c) % 6]);
    }
  }
}

// Long lines on a one-row and a one-column image: every pixel once.
TEST(SampleLine, LongLines) {
  const int n = 5000;
  std::vector<uint16_t> row(n), out(n);
  for (int i = 0; i < n; ++i) row[i] = uint16_t(i * 7);
  ASSERT_EQ(oxviSampleLine_16u_C1R(row.data(), n * 2, {n, 1}, out.data(), {n - 1, 0}, {0, 0}), 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], uint16_t((n - 1 - i) * 7));
  // The same memory is now read as a column, with a step of one 16-bit pixel. out still holds the
  // reversed row, and as n is even no entry is already right.
  ASSERT_EQ(oxviSampleLine_16u_C1R(row.data(), 2, {1, n}, out.data(), {0, 0}, {0, n - 1}), 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], uint16_t(i * 7));
}

}  // namespace

namespace {

// The pixels written may lie in the image, outside the rectangle the line
// reads; inside it the call is refused.
TEST(SampleLineChecks, SharedBuffers) {
  std::vector<uint8_t> img(10 * 6);
  for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 7);
  const std::vector<uint8_t> before = img;
  // Line (1, 1) -> (4, 3) reads columns 1..4 of rows 1..3.
  EXPECT_EQ(oxviSampleLine_8u_C1R(img.data(), 10, {10, 6}, img.data() + 2 * 10 + 3, {1, 1}, {4, 3}),
            StatusInPlaceNotSupported);
  // Offset 31 is (1, 3), in the last row of the rectangle. The end points are swapped, so the
  // rectangle has to hold for either direction.
  EXPECT_EQ(oxviSampleLine_8u_C1R(img.data(), 10, {10, 6}, img.data() + 3 * 10 + 1, {4, 3}, {1, 1}),
            StatusInPlaceNotSupported);
  EXPECT_EQ(img, before);
  // Row 5, and row 1 right of the rectangle: written as elsewhere.
  ASSERT_EQ(oxviSampleLine_8u_C1R(img.data(), 10, {10, 6}, img.data() + 5 * 10, {1, 1}, {4, 3}), 0);
  // (1, 1), (2, 2), (3, 2), (4, 3)
  const uint8_t expect[4] = {before[11], before[22], before[23], before[34]};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(img[50 + k], expect[k]);
  // Offset 15 is (5, 1), just right of column 4. These bytes, 15 to 18, lie between the
  // rectangle's first and last bytes, 11 and 34, but in none of its rows, so a plain address range
  // test would wrongly refuse the call.
  ASSERT_EQ(oxviSampleLine_8u_C1R(img.data(), 10, {10, 6}, img.data() + 15, {1, 1}, {4, 3}), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(img[15 + k], expect[k]);
}

}  // namespace
