// oxviCopySubpixIntersect: checks in order (nothing written, pMin and pMax
// untouched), the placement table of worked points, every window against a
// per-pixel reference of the edge-extended source (vector and plain kernels,
// the 8u32f inner-width threshold), windows beyond corners and larger than
// the source, one-pixel sources, NaN and infinite points, scale factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame/simd.h"
#include "subpix_reference.h"

namespace {

using subtest::Source;
using subtest::Window;

// ---- checks ---------------------------------------------------------------------------------
struct CheckCase {
  const char* what;
  bool nullSrc = false, nullDst = false, nullMin = false, nullMax = false;
  // The defaults put the 5 x 5 window wholly inside the 10 x 10 source, so a row fails only for
  // the rule it breaks.
  ImageSize src{10, 10}, dst{5, 5};
  int srcExtra = 0, dstExtra = 0;
  float px = 4.3f, py = 4.3f;
  bool inPlace = false;
  // Same order as byForm in the test below, which is indexed by the value of subtest::Form.
  StatusCode e8u, e16u, e32f, e8u32f, e16u32f, e8u16u;
};

template <typename S, typename D>
void runChecks(const CheckCase& c, StatusCode expect, const char* form) {
  // The exact row is the source width itself, with no extra neighbour column: the source is a
  // complete image whose edges are extended, not a region inside a larger one.
  const int64_t ss = int64_t(c.src.width) * sizeof(S) + c.srcExtra;
  const int64_t ds = int64_t(c.dst.width) * sizeof(D) + c.dstExtra;
  std::vector<uint8_t> src(8192, 9), dst(8192, 0xAB);
  const S* ps = c.nullSrc ? nullptr : reinterpret_cast<const S*>(src.data());
  D* pd = c.nullDst ? nullptr : reinterpret_cast<D*>(dst.data());
  if (c.inPlace) pd = reinterpret_cast<D*>(src.data());
  // Odd, distinct start values show whether a refused call has written either corner, even if it
  // wrote zeros or mixed the two up.
  ImagePoint mn{-77, -77}, mx{-88, -88};
  const std::vector<uint8_t> before = c.inPlace ? src : dst;
  const StatusCode st = subtest::copyIntersect<S, D>(
      ps, int32_t(ss), c.src, pd, int32_t(ds), c.dst, ImagePointF{c.px, c.py},
      c.nullMin ? nullptr : &mn, c.nullMax ? nullptr : &mx, -7);
  EXPECT_EQ(st, expect) << c.what << " " << form;
  // On failure the pixels and both output points must be unchanged, so a caller can keep earlier
  // values. On success only the status is checked here.
  if (st != StatusNoError) {
    EXPECT_EQ(c.inPlace ? src : dst, before) << c.what << " " << form;
    EXPECT_EQ(mn.x, -77);
    EXPECT_EQ(mn.y, -77);
    EXPECT_EQ(mx.x, -88);
    EXPECT_EQ(mx.y, -88);
  }
}

// The two output pointers belong to the null check, which comes before the sizes: a null max with
// a 0 x 0 source still reports the null pointer. A NaN coordinate is refused in each form, float
// destinations included, because no window position follows from it. A window wholly outside the
// source is no error.
TEST(CopySubpixIntersectChecks, OrderAndNothingWritten) {
  constexpr StatusCode N = StatusNullPointer, Z = StatusSizeError, T = StatusStepError,
                       A = StatusStepAlignmentError, B = StatusBadArgument,
                       P = StatusInPlaceNotSupported, O = StatusNoError;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ImageSize s{10, 10}, d{5, 5};
  const CheckCase cases[] = {
      //                                                                     8u 16u 32f 8u32f 16u32f 8u16u
      {"null src", true, false, false, false, s, d, 0, 0, 4.3f, 4.3f, false, N, N, N, N, N, N},
      {"null dst", false, true, false, false, s, d, 0, 0, 4.3f, 4.3f, false, N, N, N, N, N, N},
      {"null min", false, false, true, false, s, d, 0, 0, 4.3f, 4.3f, false, N, N, N, N, N, N},
      {"null max", false, false, false, true, s, d, 0, 0, 4.3f, 4.3f, false, N, N, N, N, N, N},
      {"null max, bad size", false, false, false, true, {0, 0}, d, 0, 0, 4.3f, 4.3f, false, N, N, N, N, N, N},
      {"src height 0", false, false, false, false, {10, 0}, d, 0, 0, 4.3f, 4.3f, false, Z, Z, Z, Z, Z, Z},
      {"src width 0", false, false, false, false, {0, 10}, d, 0, 0, 4.3f, 4.3f, false, Z, Z, Z, Z, Z, Z},
      {"dst width -1", false, false, false, false, s, {-1, 5}, 0, 0, 4.3f, 4.3f, false, Z, Z, Z, Z, Z, Z},
      {"dst size before src step", false, false, false, false, s, {5, 0}, -1, 0, 4.3f, 4.3f, false, Z, Z, Z, Z, Z, Z},
      {"src step short", false, false, false, false, s, d, -1, 0, 4.3f, 4.3f, false, T, T, T, T, T, T},
      {"dst step short", false, false, false, false, s, d, 0, -1, 4.3f, 4.3f, false, T, T, T, T, T, T},
      {"src short before dst odd", false, false, false, false, s, d, -1, 1, 4.3f, 4.3f, false, T, T, T, T, T, T},
      {"src step odd", false, false, false, false, s, d, 1, 0, 4.3f, 4.3f, false, O, A, A, O, A, O},
      {"src step 2 mod 4", false, false, false, false, s, d, 2, 0, 4.3f, 4.3f, false, O, O, A, O, O, O},
      {"dst step odd", false, false, false, false, s, d, 0, 1, 4.3f, 4.3f, false, O, A, A, A, A, A},
      {"dst step 2 mod 4", false, false, false, false, s, d, 0, 2, 4.3f, 4.3f, false, O, O, A, A, A, O},
      {"NaN x", false, false, false, false, s, d, 0, 0, nan, 4.3f, false, B, B, B, B, B, B},
      {"NaN y", false, false, false, false, s, d, 0, 0, 4.3f, nan, false, B, B, B, B, B, B},
      {"alignment before NaN", false, false, false, false, s, d, 0, 1, nan, 4.3f, false, B, A, A, A, A, A},
      {"NaN before in place", false, false, false, false, s, d, 0, 0, nan, nan, true, B, B, B, B, B, B},
      {"in place", false, false, false, false, s, d, 0, 0, 4.3f, 4.3f, true, P, P, P, P, P, P},
      {"wholly outside", false, false, false, false, s, d, 0, 0, -100.0f, 300.0f, false, O, O, O, O, O, O},
  };
  for (const CheckCase& c : cases) {
    const StatusCode byForm[] = {c.e8u, c.e16u, c.e32f, c.e8u32f, c.e16u32f, c.e8u16u};
    subtest::forEachForm([&]<class S, class D>(subtest::Form f, const char* name) {
      runChecks<S, D>(c, byForm[static_cast<int>(f)], name);
    });
  }
}

// ---- one window against the reference ---------------------------------------------------------
using subtest::formOf;

// Outcome of one window: an empty error means that status, row gaps, inner rectangle and pixels
// all matched. The corners are the ones the library returned, so a test can also compare them with
// values worked by hand.
struct Result {
  std::string error;
  ImagePoint lo, hi;
};

// Makes one call and checks it in stages. A bad status returns at once, as there are no pixels to
// judge; after that the pixel loop runs only while no error is set, so a wrong rectangle is
// reported as such and not as the pixel differences it would cause.
template <typename S, typename D>
Result window(const char* name, int srcW, int srcH, int dw, int dh, ImagePointF p, int scale,
              uint32_t seed, bool tight = true) {
  Result r{};
  // In the tight form the source rows touch, so a read past the right edge would pick up the next
  // row's first pixel and show as a wrong value. The loose form adds two elements per source row
  // and three per destination row.
  const int64_t step = int64_t(srcW) * sizeof(S) + (tight ? 0 : 2 * sizeof(S));
  Source<S> src(srcW, srcH, step);
  src.randomize(seed);
  oxvtest::GuardedPlane<D> dst(dw, dh, 1, int64_t(dw) * sizeof(D) + (tight ? 0 : 3 * sizeof(D)));
  const StatusCode st = subtest::copyIntersect<S, D>(src.data(), int32_t(step), ImageSize{srcW, srcH},
                                                     dst.data(), dst.step32(), ImageSize{dw, dh}, p,
                                                     &r.lo, &r.hi, scale);
  if (st != StatusNoError) {
    r.error = "status " + std::to_string(st);
    return r;
  }
  if (!dst.canariesIntact()) r.error = "wrote between rows";
  const subtest::Placement pl = subtest::place(p, dw, dh, srcW, srcH);
  if (pl.lo.x != r.lo.x || pl.lo.y != r.lo.y || pl.hi.x != r.hi.x || pl.hi.y != r.hi.y)
    r.error = "inner rectangle";
  const std::vector<D> ref =
      subtest::referenceWindow<S, D>(formOf(name), src, srcW, srcH, dw, dh, p, scale);
  for (int y = 0; y < dh && r.error.empty(); ++y)
    for (int x = 0; x < dw; ++x)
      if (!subtest::sameBits(dst.at(x, y), ref[size_t(y) * dw + x])) {
        r.error = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") " +
                  std::to_string(double(dst.at(x, y))) + " expected " +
                  std::to_string(double(ref[size_t(y) * dw + x]));
        break;
      }
  return r;
}

// Four runs per form: vector and plain kernels, each with tight and padded rows, from one seed.
template <typename S, typename D>
void expectAll(const char* name, int srcW, int srcH, int dw, int dh, ImagePointF p, uint32_t seed) {
  for (bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (bool tight : {true, false}) {
      const Result r = window<S, D>(name, srcW, srcH, dw, dh, p, -7, seed, tight);
      EXPECT_EQ(r.error, "") << name << " src " << srcW << "x" << srcH << " win " << dw << "x" << dh
                             << " point (" << p.x << "," << p.y << ") vector " << vector;
    }
  }
}

// Covers the six forms, so one call here stands for 24 windows.
void expectEveryForm(int srcW, int srcH, int dw, int dh, ImagePointF p, uint32_t seed) {
  subtest::forEachForm([&]<class S, class D>(subtest::Form, const char* name) {
    expectAll<S, D>(name, srcW, srcH, dw, dh, p, seed);
  });
}

// The worked points on a 10 x 10 source with a 5 x 5 window.
TEST(CopySubpixIntersect, PointTable) {
  // The window starts at floor(p - (size - 1) / 2): 8.7 - 2 = 6.7 gives ix 6. The inner rectangle
  // holds the pixels whose two source columns both exist, so x runs to 8 - 6 = 2. For 0.5 the
  // start is -2 and the first inner column is 2. A window wholly to the left gives lo 5 and hi 4,
  // one wholly to the right lo 0 and hi -1; lo above hi means empty.
  struct Case {
    float px, py;
    int64_t ix;
    ImagePoint lo, hi;
  } const cases[] = {
      {4.3f, 4.3f, 2, {0, 0}, {4, 4}},   {8.7f, 4.3f, 6, {0, 0}, {2, 4}},
      {0.5f, 4.3f, -2, {2, 0}, {4, 4}},  {9.0f, 4.0f, 7, {0, 0}, {1, 4}},
      {-5.0f, 4.3f, -7, {5, 0}, {4, 4}}, {13.0f, 4.3f, 11, {0, 0}, {-1, 4}},
      {-40.0f, -40.0f, -42, {5, 5}, {4, 4}},  // beyond the top-left corner
      {40.0f, 40.0f, 38, {0, 0}, {-1, -1}},   // beyond the bottom-right corner
  };
  for (const Case& c : cases) {
    const subtest::Placement pl = subtest::place(ImagePointF{c.px, c.py}, 5, 5, 10, 10);
    EXPECT_EQ(pl.ix, c.ix);
    Result r = window<float, float>("32f", 10, 10, 5, 5, ImagePointF{c.px, c.py}, 0, 3);
    EXPECT_EQ(r.error, "") << c.px;
    EXPECT_EQ(r.lo.x, c.lo.x) << c.px;
    EXPECT_EQ(r.lo.y, c.lo.y) << c.px;
    EXPECT_EQ(r.hi.x, c.hi.x) << c.px;
    EXPECT_EQ(r.hi.y, c.hi.y) << c.px;
    expectEveryForm(10, 10, 5, 5, ImagePointF{c.px, c.py}, 17);
  }
  // Fraction of (4.3, 4.3): 0.3 to single precision.
  const subtest::Placement pl = subtest::place(ImagePointF{4.3f, 4.3f}, 5, 5, 10, 10);
  // Written as a subtraction because 4.3f - 4.0f is not the same float as 0.3f: the rounding error
  // of 4.3f stays in the result.
  EXPECT_EQ(pl.fx, 4.3f - 4.0f);
}

// Hand-worked values of edge fills.
TEST(CopySubpixIntersect, EdgeValues) {
  // Pixel (x, y) holds x + 10 * y, so column and row can be read off an output value.
  Source<float> src(10, 10, 40);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.at(x, y) = float(x + 10 * y);
  std::vector<float> d(25);
  ImagePoint lo{}, hi{};
  // (-5, 4.5): every column is column 0 interpolated half way: rows 2.5 .. 6.5.
  ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(src.data(), 40, {10, 10}, d.data(), 20, {5, 5},
                                            {-5.0f, 4.5f}, &lo, &hi), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d[y * 5 + x], 25.0f + 10.0f * y);
  // (13, 40): beyond the bottom-right corner: the corner pixel everywhere.
  ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(src.data(), 40, {10, 10}, d.data(), 20, {5, 5},
                                            {13.0f, 40.0f}, &lo, &hi), 0);
  for (float v : d) EXPECT_EQ(v, 99.0f);
  // 8u at an integral point reproduces the source; 8u16u at scale -7 gives 128x.
  Source<uint8_t> s8(10, 10, 10);
  s8.randomize(4);
  std::vector<uint8_t> d8(25);
  std::vector<uint16_t> d16(25);
  // The window starts at (4 - 2, 5 - 2) = (2, 3), which is the shift in the comparison below.
  ASSERT_EQ(oxviCopySubpixIntersect_8u_C1R(s8.data(), 10, {10, 10}, d8.data(), 5, {5, 5},
                                           {4.0f, 5.0f}, &lo, &hi), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d8[y * 5 + x], s8.at(x + 2, y + 3));
  Source<uint8_t> flat(10, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) flat.at(x, y) = 200;
  // This point clips the window at the right and at the top, so filled and interpolated pixels are
  // both checked: 200 * 16384 shifted right by 7 is 25600 in either case.
  ASSERT_EQ(oxviCopySubpixIntersect_8u16u_C1R_Sfs(flat.data(), 10, {10, 10}, d16.data(), 10, {5, 5},
                                                  {8.7f, -1.3f}, &lo, &hi, -7), 0);
  for (uint16_t v : d16) EXPECT_EQ(v, 25600);
  // A zero pixel whose other three neighbours are 255 at an integral point: 6.
  Source<uint8_t> z(2, 2, 2);
  z.at(0, 0) = 0;
  z.at(1, 0) = z.at(0, 1) = z.at(1, 1) = 255;
  uint16_t one = 0;
  // The zero pixel carries weight 16381 and the others 1 each, so the sum is 3 * 255 = 765, and
  // (765 + 64) >> 7 = 6. Copying the pixel directly at whole points would give 0.
  ASSERT_EQ(oxviCopySubpixIntersect_8u16u_C1R_Sfs(z.data(), 2, {2, 2}, &one, 2, {1, 1}, {0.0f, 0.0f},
                                                  &lo, &hi, -7), 0);
  EXPECT_EQ(one, 6);
  EXPECT_EQ(lo.x, 0);
  EXPECT_EQ(hi.x, 0);
}

// Shapes: tiny, one-pixel-wide and one-pixel-high sources, windows larger
// than the source, 1 x 1 windows, inner rows of 24 and 25 pixels (the 8u
// and 8u32f kernels change there) inside the source and clipped by it.
TEST(CopySubpixIntersect, Shapes) {
  // A source clipped on both sides leaves srcW - 1 inner pixels per row, as each needs a right
  // neighbour. Widths 25 and 26 under a 30-pixel window therefore give 24 and 25, the same two
  // lengths that the 40-pixel source reaches without clipping. A source one pixel wide or high has
  // no inner rectangle, so the whole window is edge fill.
  struct Case {
    int srcW, srcH, dw, dh;
    float px, py;
  } const cases[] = {
      {1, 1, 3, 3, 0.0f, 0.0f},      {1, 7, 5, 4, 0.2f, 3.4f},     {7, 1, 4, 5, 3.4f, 0.2f},
      {4, 3, 9, 8, 1.6f, 1.2f},      {6, 6, 1, 1, 2.5f, 3.25f},    {6, 6, 1, 1, 4.99f, 0.01f},
      {6, 6, 1, 1, 5.0f, 5.0f},      {40, 6, 24, 3, 19.3f, 2.6f},  {40, 6, 25, 3, 19.3f, 2.6f},
      {40, 6, 26, 3, 19.3f, 2.6f},   {30, 4, 40, 3, 15.2f, 1.7f},  {25, 3, 30, 5, 12.4f, 1.1f},
      {26, 3, 30, 5, 12.4f, 1.1f},   {100, 9, 33, 4, -10.7f, 3.3f}, {100, 9, 33, 4, 95.1f, 8.8f},
      {64, 64, 21, 21, 0.4f, 63.7f}, {64, 64, 31, 31, 30.6f, 31.2f}, {3, 3, 2, 2, 1.999f, -0.001f},
  };
  uint32_t seed = 40;
  for (const Case& c : cases) expectEveryForm(c.srcW, c.srcH, c.dw, c.dh, {c.px, c.py}, seed++);
}

// Points of any magnitude place the window wholly outside; the fill is the
// edge a far point implies.
TEST(CopySubpixIntersect, FarPoints) {
  const float inf = std::numeric_limits<float>::infinity();
  // Besides the infinities, 3e9 and -2.2e9 lie outside the 32-bit integer range and 1e20 outside
  // the 64-bit one, so a plain conversion of the start position would be undefined.
  const ImagePointF points[] = {{inf, 2.0f},  {-inf, 2.0f}, {2.0f, inf},    {2.0f, -inf},
                                {3e9f, 1e20f}, {-3e38f, 0.5f}, {-2.2e9f, 2.2e9f}};
  uint32_t seed = 70;
  for (const ImagePointF& p : points) expectEveryForm(8, 6, 5, 4, p, seed++);
  // The pixels are 1, 2, 3 over 4, 5, 6, all different, so the fill value tells which corner was
  // used.
  Source<float> src(3, 2, 12);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.at(x, y) = float(1 + x + 3 * y);
  float d[4];
  ImagePoint lo{}, hi{};
  ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(src.data(), 12, {3, 2}, d, 8, {2, 2}, {inf, -inf},
                                            &lo, &hi), 0);
  for (float v : d) EXPECT_EQ(v, 3.0f);  // top-right corner
  // The empty rectangle still shows the side: past the right edge x gives 0 and -1, above the top
  // edge y gives the window height 2 and then 1.
  EXPECT_EQ(lo.x, 0);
  EXPECT_EQ(hi.x, -1);
  EXPECT_EQ(lo.y, 2);
  EXPECT_EQ(hi.y, 1);
}

TEST(CopySubpixIntersect, ScaleFactors) {
  // The window starts at (-3, 3) on a 12 x 9 source, so it is clipped at the left and at the
  // bottom, and the scale is tested on edge fill as well as on inner pixels.
  for (int scale : {-40, -20, -14, -9, -8, -7, 0, 5, 17, 18, 40}) {
    for (bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const Result r =
          window<uint8_t, uint16_t>("8u16u", 12, 9, 11, 7, ImagePointF{2.2f, 6.6f}, scale, 5);
      EXPECT_EQ(r.error, "") << scale;
    }
  }
}

}  // namespace

namespace {

// A window inside the source plane is refused; one beside it, in the same
// buffer, is written as it would be elsewhere.
TEST(CopySubpixIntersectChecks, SharedBuffers) {
  // The step counts floats: 12 columns of source and a gap of 8 in each row of 20, wide enough for
  // the 5-float window rows.
  const int sw = 12, sh = 9, step = 20, dw = 5, dh = 4;
  std::vector<float> buf(size_t(step / 1) * sh + 64, 0.0f);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = float(i % 97);
  ImagePoint lo{}, hi{};
  const int32_t sStep = step * 4;
  const ImageSize src{sw, sh}, win{dw, dh};
  // Inside the region, and in the gap of row 0 overlapping its last pixel.
  for (int64_t at : {int64_t(3 * step + 2), int64_t(sw - 1)}) {
    // The second position shares only column 11, while this window reads columns 3 to 8. It is
    // refused all the same, so overlap is judged against the whole source plane and not just the
    // pixels used.
    std::vector<float> before = buf;
    EXPECT_EQ(oxviCopySubpixIntersect_32f_C1R(buf.data(), sStep, src, buf.data() + at, sStep, win,
                                              {5.5f, 4.5f}, &lo, &hi),
              StatusInPlaceNotSupported);
    EXPECT_EQ(buf, before);
  }
  // In the gaps right of the region: rows of 5 floats at columns 12 .. 16.
  std::vector<float> ref(size_t(dw) * dh);
  // The expected window comes from a separate copy of the buffer and goes to memory of its own, so
  // nothing in that run can overlap.
  std::vector<float> copy = buf;
  ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(copy.data(), sStep, src, ref.data(), dw * 4, win,
                                            {5.5f, 4.5f}, &lo, &hi), 0);
  ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(buf.data(), sStep, src, buf.data() + sw, sStep, win,
                                            {5.5f, 4.5f}, &lo, &hi), 0);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) EXPECT_EQ(buf[size_t(y) * step + sw + x], ref[size_t(y) * dw + x]);
}

}  // namespace
