// The 16u / 32f separable filter through its exports: every type, channel
// count and border against the bit-exact composition of the row and column
// orders and against a double-precision sum on a real-looking image; the
// 32-bit and _L forms; guard pages; NaN, infinities, the 16u clamp and the
// caller's rounding mode; the argument checks of the float variants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "filter/separable/separable_driver_float.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"
#include "separable_float_reference.h"
#include "separable_float_support.h"

namespace sepftest {
namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

template <class T, int C>
struct FloatVariant;
#define SEPF_VARIANT(T, C, types, ch)                                       \
  template <>                                                               \
  struct FloatVariant<T, C> {                                               \
    static constexpr auto run = &oxviFilterSeparable_##types##_##ch##R;     \
    static constexpr auto runL = &oxviFilterSeparable_##types##_##ch##R_L;  \
  };
SEPF_VARIANT(uint16_t, 1, 16u, C1)
SEPF_VARIANT(uint16_t, 3, 16u, C3)
SEPF_VARIANT(uint16_t, 4, 16u, C4)
SEPF_VARIANT(float, 1, 32f, C1)
SEPF_VARIANT(float, 3, 32f, C3)
SEPF_VARIANT(float, 4, 32f, C4)
#undef SEPF_VARIANT

template <class T>
constexpr DataType dataTypeOf() {
  return std::is_same_v<T, float> ? DataType32f : DataType16u;
}

// A spec at an odd address, in memory of exactly the queried size.
struct Spec {
  GuardedBuffer mem;
  FilterSeparableSpec* p = nullptr;
  Spec(const Coefs& row, const Coefs& col, DataType type, int C) {
    const ImageSize k{int32_t(row.size()), int32_t(col.size())};
    int32_t size = 0;
    EXPECT_EQ(oxviFilterSeparableGetSpecSize(k, DataType32f, C, &size), StatusNoError);
    mem = GuardedBuffer(size_t(size) + 1);
    p = reinterpret_cast<FilterSeparableSpec*>(mem.data() + 1);
    EXPECT_EQ(oxviFilterSeparableInit_32f(row.data(), col.data(), k, type, C, p), StatusNoError);
  }
};

inline GuardedBuffer workBuffer(int64_t W, int64_t H, int kw, int kh, DataType type, int C) {
  int32_t size = 0;
  EXPECT_EQ(oxviFilterSeparableGetBufferSize({int32_t(W), int32_t(H)}, {kw, kh}, type,
                                             DataType32f, C, &size),
            StatusNoError);
  return GuardedBuffer(size_t(size));
}

// Source: the region inside a plane with kw columns and kh rows of memory
// around it, steps wider than the rows (canaries in the gaps).
template <class T>
struct Image {
  int C;
  int64_t W, H, mx, my;
  GuardedPlane<T> plane;
  Image(int channels, int64_t w, int64_t h, int kw, int kh)
      : C(channels), W(w), H(h), mx(kw), my(kh),
        plane(w + 2 * kw, h + 2 * kh, channels, (w + 2 * kw) * channels * int64_t(sizeof(T)) + 12) {}
  const T* region() { return &plane.at(mx, my); }
  float at(int64_t x, int64_t y, int ch) { return float(plane.at(mx + x, my + y, ch)); }
};

// A smooth gradient with a ripple and noise.
template <class T>
void paint(Image<T>& im, std::mt19937& g) {
  std::normal_distribution<double> noise(0.0, 1.0);
  im.plane.fill([&](int64_t x, int64_t y, int c) {
    const double s = std::sin(0.31 * double(x) + 0.17 * double(y) + c);
    if constexpr (std::is_same_v<T, float>) {
      return float(0.5 + 0.01 * double(x) - 0.02 * double(y) + 0.3 * s + 0.05 * noise(g));
    } else {
      const double v = 20000 + 150.0 * double(x) + 90.0 * double(y) + 3000 * s + 400 * noise(g);
      return double(std::clamp(std::lround(v), 0L, 65535L));
    }
  });
}

// Row n of the image as the driver's ring holds it (exact orders), or the
// constant row; cached per image row.
template <class T>
struct Composer {
  Image<T>& im;
  Coefs row, col;
  int32_t border;
  std::vector<float> bv;
  std::map<int64_t, std::vector<float>> cache;

  static constexpr int64_t kConstantRow = INT64_MIN;
  int64_t sourceRow(int64_t n) const {
    const int64_t H = im.H;
    if (n >= 0 && n < H) return n;
    if (n < 0 && (border & BorderInMemTop)) return n;
    if (n >= H && (border & BorderInMemBottom)) return n;
    switch (border & 0xF) {
      case BorderReplicate: return n < 0 ? 0 : H - 1;
      case BorderConst: return kConstantRow;
      default: return periodic(n, H);
    }
  }
  const std::vector<float>& ringRow(int64_t n) {
    const int64_t src = sourceRow(n);
    auto it = cache.find(src);
    if (it != cache.end()) return it->second;
    std::vector<float> r;
    if (src == kConstantRow) {
      float S = 0.0f;
      for (float c : row) S += c;
      for (int64_t x = 0; x < im.W; ++x)
        for (int ch = 0; ch < im.C; ++ch) r.push_back(S * bv[ch]);
    } else {
      r = referenceRow(familyOf<T>(im.C), im.C, im.W, row, border, bv.data(),
                       [&](int64_t pos, int ch) { return im.at(pos, src, ch); });
    }
    return cache[src] = r;
  }
  // Destination element (x = element index within the row) of row y.
  T exact(int64_t y, int64_t e) {
    const int kh = int(col.size()), a = (kh - 1) / 2;
    Window v;
    for (int j = 0; j < kh; ++j) v.push_back(ringRow(y - a + j)[size_t(e)]);
    if constexpr (std::is_same_v<T, float>)
      return referenceColumn32f(kh, kh != 3 && kh != 5, e, im.W * im.C, int(y % kh), v, col);
    else
      return to16u(productFirst(v, col));
  }
  // The same sum in double precision, with the bound of its float error.
  double exactDouble(int64_t y, int64_t x, int ch, double* bound) {
    const int kh = int(col.size()), a = (kh - 1) / 2;
    const int kw = int(row.size()), ax = (kw - 1) / 2;
    double s = 0, mag = 0;
    for (int j = 0; j < kh; ++j) {
      const int64_t src = sourceRow(y - a + j);
      for (int k = 0; k < kw; ++k) {
        double p;
        const int64_t pos = extendedPosition(x - ax + k, im.W, kw, border);
        if (src == kConstantRow || pos == kConstant)
          p = bv[ch];
        else
          p = im.at(kw == 1 ? x : pos, src, ch);
        s += double(col[j]) * double(row[k]) * p;
        mag += std::fabs(double(col[j]) * double(row[k]) * p);
      }
    }
    *bound = mag * 4e-7 * (kw + kh) + 1e-30;
    return s;
  }
};

template <class T, int C>
StatusCode callFilter(bool longForm, const T* src, int64_t srcStep, T* dst, int64_t dstStep,
                      int64_t W, int64_t H, int32_t border, const std::vector<T>& bv,
                      const FilterSeparableSpec* spec, uint8_t* buf) {
  using V = FloatVariant<T, C>;
  if (longForm) {
    const ImageSizeL roi{W, H};
    if constexpr (C == 1)
      return V::runL(src, srcStep, dst, dstStep, &roi, border, bv[0], spec, buf);
    else
      return V::runL(src, srcStep, dst, dstStep, &roi, border, bv.data(), spec, buf);
  }
  const ImageSize roi{int32_t(W), int32_t(H)};
  if constexpr (C == 1)
    return V::run(src, int32_t(srcStep), dst, int32_t(dstStep), roi, border, bv[0], spec, buf);
  else
    return V::run(src, int32_t(srcStep), dst, int32_t(dstStep), roi, border, bv.data(), spec, buf);
}

struct KernelShape {
  int kw, kh;
};

// Filters one case with both forms and checks it against both references.
template <class T, int C>
void checkCase(int64_t W, int64_t H, KernelShape k, int32_t border, bool doubleCheck,
               std::mt19937& g) {
  SCOPED_TRACE(::testing::Message() << (std::is_same_v<T, float> ? "32f" : "16u") << " C" << C
                                    << " " << W << "x" << H << " kernel " << k.kw << "x" << k.kh
                                    << " border 0x" << std::hex << border);
  Image<T> im(C, W, H, k.kw, k.kh);
  paint(im, g);
  // A smoothing kernel with a little asymmetry, or (even sizes) one with a
  // negative tap, so that 16u results also clamp at 0.
  auto kernel = [&](int n) {
    Coefs c(static_cast<size_t>(n));
    float sum = 0;
    for (int i = 0; i < n; ++i) {
      c[i] = std::exp(-0.5f * float((i - n / 2) * (i - n / 2)) / 2.0f) * (1.0f + 0.05f * float(i));
      sum += c[i];
    }
    for (float& v : c) v /= sum;
    if (n % 2 == 0) c[0] = -c[0];
    return c;
  };
  const Coefs row = kernel(k.kw), col = kernel(k.kh);
  std::vector<T> bv;
  for (int ch = 0; ch < C; ++ch) bv.push_back(randomPixel<T>(g));
  if constexpr (std::is_same_v<T, float>)
    for (T& v : bv) v = std::fabs(v);
  Spec spec(row, col, dataTypeOf<T>(), C);
  GuardedBuffer buf = workBuffer(W, H, k.kw, k.kh, dataTypeOf<T>(), C);
  const int64_t dstStep = W * C * int64_t(sizeof(T)) + 8;
  GuardedPlane<T> out(W, H, C, dstStep), outL(W, H, C, dstStep);
  ASSERT_EQ((callFilter<T, C>(false, im.region(), im.plane.step(), out.data(), dstStep, W, H,
                              border, bv, spec.p, buf.data())),
            StatusNoError);
  ASSERT_EQ((callFilter<T, C>(true, im.region(), im.plane.step(), outL.data(), dstStep, W, H,
                              border, bv, spec.p, buf.data())),
            StatusNoError);
  EXPECT_TRUE(out.canariesIntact());
  EXPECT_TRUE(outL.canariesIntact());
  EXPECT_TRUE(im.plane.canariesIntact());

  Composer<T> comp{im, row, col, border, {}, {}};
  for (T v : bv) comp.bv.push_back(float(v));
  for (int64_t y = 0; y < H; ++y)
    for (int64_t e = 0; e < W * C; ++e) {
      const T got = out.row(y)[e];
      if constexpr (std::is_same_v<T, float>) {
        ASSERT_EQ(bitsOf(got), bitsOf(outL.row(y)[e])) << "_L form, row " << y << " element " << e;
      } else {
        ASSERT_EQ(got, outL.row(y)[e]) << "_L form, row " << y << " element " << e;
      }
      const T want = comp.exact(y, e);
      if constexpr (std::is_same_v<T, float>) {
        ASSERT_EQ(bitsOf(got), bitsOf(want)) << "row " << y << " element " << e;
      } else {
        ASSERT_EQ(got, want) << "row " << y << " element " << e;
      }
      if (!doubleCheck) continue;
      double bound;
      const double ref = comp.exactDouble(y, e / C, int(e % C), &bound);
      if constexpr (std::is_same_v<T, float>) {
        ASSERT_NEAR(double(got), ref, bound) << "row " << y << " element " << e;
      } else {
        const double clamped = std::clamp(ref, 0.0, 65535.0);
        ASSERT_NEAR(double(got), clamped, 0.5 + bound) << "row " << y << " element " << e;
      }
    }
}

constexpr int32_t kFilterBorders[] = {
    BorderReplicate, BorderMirror, BorderConst, BorderInMem,
    BorderConst | BorderInMemTop, BorderMirror | BorderInMemBottom,
    BorderReplicate | BorderInMemLeft, BorderMirror | BorderInMemRight,
    BorderConst | BorderInMemLeft | BorderInMemRight, BorderMirror | 0xF0,
};

template <class T, int C>
void allBorders(uint32_t seed) {
  std::mt19937 g(seed);
  const KernelShape shapes[] = {{3, 3}, {5, 5}, {4, 2}, {1, 7}, {7, 1}, {9, 6}, {17, 4}, {2, 9}};
  const struct { int64_t W, H; } small[] = {{1, 1}, {2, 5}, {6, 2}, {13, 1}, {1, 9}, {20, 3}};
  int pick = 0;
  for (int32_t border : kFilterBorders) {
    // A real-looking image, cross-checked in double precision too.
    checkCase<T, C>(41, 23, shapes[pick % std::size(shapes)], border, true, g);
    // Small and short regions, every kernel shape.
    for (const KernelShape& k : shapes) {
      const auto& s = small[pick++ % std::size(small)];
      checkCase<T, C>(s.W, s.H, k, border, false, g);
    }
  }
}

TEST(SeparableFloatFilter, Filter32fC1) { allBorders<float, 1>(101); }
TEST(SeparableFloatFilter, Filter32fC3) { allBorders<float, 3>(102); }
TEST(SeparableFloatFilter, Filter32fC4) { allBorders<float, 4>(103); }
TEST(SeparableFloatFilter, Filter16uC1) { allBorders<uint16_t, 1>(104); }
TEST(SeparableFloatFilter, Filter16uC3) { allBorders<uint16_t, 3>(105); }
TEST(SeparableFloatFilter, Filter16uC4) { allBorders<uint16_t, 4>(106); }

// A wide image: long rows through the vector kernels, every kernel length path.
TEST(SeparableFloatFilter, WideRowsEveryKernelLength) {
  std::mt19937 g(107);
  for (KernelShape k : {KernelShape{3, 3}, KernelShape{5, 5}, KernelShape{11, 16},
                        KernelShape{24, 9}, KernelShape{8, 17}}) {
    checkCase<float, 1>(300, 4, k, BorderReplicate, false, g);
    checkCase<float, 3>(150, 3, k, BorderMirror, false, g);
    checkCase<float, 4>(100, 3, k, BorderConst, false, g);
    checkCase<uint16_t, 1>(300, 4, k, BorderMirror, false, g);
    checkCase<uint16_t, 3>(150, 3, k, BorderConst, false, g);
    checkCase<uint16_t, 4>(100, 3, k, BorderReplicate, false, g);
  }
}

// Destination planes of 4 MiB and more are written past the cache (rows at
// every alignment: the steps are 8 bytes wider than the rows).
TEST(SeparableFloatFilter, LargePlanesWrittenPastTheCache) {
  std::mt19937 g(108);
  checkCase<float, 1>(1030, 1020, KernelShape{3, 3}, BorderMirror, false, g);
  checkCase<float, 3>(600, 590, KernelShape{5, 5}, BorderReplicate | BorderInMemTop, false, g);
}

// Which calls write past the cache: large planes that share no byte with
// the source rows and pixels the passes may read.
TEST(SeparableFloatFilter, WhichPlanesAreWrittenPastTheCache) {
  const int64_t W = 1024, H = 1024, step = W * 4;  // exactly 4 MiB of 32f C1
  const int64_t plane4M = step * H;
  // Only addresses are formed in it (and compared), nothing is read.
  std::vector<uint8_t> memory(static_cast<size_t>(2 * plane4M + 64 * step));
  auto at = [&](int64_t bytes) { return reinterpret_cast<const float*>(memory.data() + bytes); };
  const struct {
    const char* what;
    int64_t srcAt, dstAt, height;
    bool streams;
  } cases[] = {
      {"apart", 0, plane4M + 64 * step, H, true},
      {"one row short of the size", 0, plane4M + 64 * step, H - 1, false},
      {"in place", 0, 0, H, false},
      {"destination in the rows below the source", 0, plane4M + step, H, false},
      {"destination just past the rows below", 0, plane4M + 3 * step + 3 * 4, H, true},
      {"source in the rows below the destination", plane4M + 2 * step, 0, H, false},
  };
  for (const auto& c : cases) {
    const bool got = oxv::separable::streamsDestination<float, 1>(
        at(c.srcAt), step, at(c.dstAt), step, W, c.height, 3, 3);
    EXPECT_EQ(got, c.streams) << c.what;
  }
}

// The driver's own choice: the source bytes it reads are the region, and the
// rows above and below it and the pixels beside each row only where that
// border lies in memory (A = (kh - 1) / 2 rows above, kh - 1 - A below,
// a = (kw - 1) / 2 pixels before, kw - 1 - a after).  Planes right beside
// those bytes are written past the cache; planes sharing one byte are not.
TEST(SeparableFloatFilter, WhichCallsWritePastTheCache) {
  const int64_t W = 1024, H = 1024, step = W * 4;  // exactly 4 MiB of 32f C1
  const int64_t plane4M = step * H, wide = 2 * step;  // wide: rows interleaved
  const int64_t S = plane4M + 64 * step;               // the source region
  // Only addresses are formed in it (and compared), nothing is read.
  std::vector<uint8_t> memory(static_cast<size_t>(4 * plane4M + 256 * step));
  auto at = [&](int64_t bytes) { return reinterpret_cast<const float*>(memory.data() + bytes); };
  const int32_t top = BorderMirror | BorderInMemTop, bottom = BorderMirror | BorderInMemBottom;
  const int32_t left = BorderReplicate | BorderInMemLeft;
  const int32_t right = BorderReplicate | BorderInMemRight;
  const struct {
    const char* what;
    int64_t srcStep, dstAt, height;
    int32_t kw, kh, border;
    bool streams;
  } cases[] = {
      {"apart", step, S + plane4M + 64 * step, H, 3, 3, BorderMirror, true},
      {"one row short of the size", step, S + plane4M + 64 * step, H - 1, 3, 3, BorderMirror,
       false},
      {"in place", step, S, H, 3, 3, BorderConst, false},
      {"one row down", step, S + step, H, 3, 3, BorderMirror, false},
      {"right below the region", step, S + H * step, H, 5, 5, BorderMirror, true},
      {"right below, bottom rows read", step, S + H * step, H, 3, 3, bottom, false},
      {"below the one bottom row read", step, S + (H + 1) * step, H, 3, 3, bottom, true},
      {"below one of two bottom rows read", step, S + (H + 1) * step, H, 3, 4, bottom, false},
      {"below the two bottom rows read", step, S + (H + 2) * step, H, 3, 4, bottom, true},
      {"right above the region", step, S - H * step, H, 5, 5, BorderInMemBottom, true},
      {"right above, top rows read", step, S - H * step, H, 3, 3, top, false},
      {"above the one top row read", step, S - (H + 1) * step, H, 3, 4, top, true},
      {"above one of two top rows read", step, S - (H + 1) * step, H, 3, 5, top, false},
      {"a pixel into the last row", step, S - H * step + 4, H, 3, 3, BorderMirror, false},
      {"rows interleaved", wide, S + W * 4, H, 3, 3, BorderMirror, true},
      {"interleaved, the right pixel read", wide, S + W * 4, H, 3, 3, right, false},
      {"interleaved, the left pixel read", wide, S + W * 4, H, 3, 3, left, false},
      {"interleaved, no left pixel of an even kernel", wide, S + W * 4, H, 2, 3, left, true},
      {"interleaved, the right pixel of an even kernel", wide, S + W * 4, H, 2, 3, right, false},
      {"interleaved, right beside the right pixel", wide + 4, S + W * 4 + 4, H, 3, 3, right,
       true},
      {"interleaved, over the next row's first pixel", wide, S + W * 4 + 4, H, 3, 3,
       BorderMirror, false},
  };
  for (const auto& c : cases) {
    const ImageSizeL roi{W, c.height};
    const bool got = oxv::separable::floatStreamsDestination<float, 1>(
        at(S), c.srcStep, at(c.dstAt), c.srcStep, roi, c.border, c.kw, c.kh);
    EXPECT_EQ(got, c.streams) << c.what;
  }
}

// ---- NaN, infinities, the 16u clamp and rounding ----------------------------------------
// A NaN pixel reaches exactly the outputs whose window holds it; an
// infinite pixel with positive coefficients gives infinities there.
TEST(SeparableFloatFilter, NanAndInfinitySpreadOverTheirWindow) {
  const int64_t W = 20, H = 9;
  const Coefs row = {0.25f, 0.5f, 0.25f}, col = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};
  for (float special : {std::nanf(""), INFINITY, -INFINITY}) {
    GuardedPlane<float> src(W, H, 1), dst(W, H, 1);
    src.fill([](int64_t x, int64_t y, int) { return float(x + y); });
    src.at(7, 4) = special;
    Spec spec(row, col, DataType32f, 1);
    GuardedBuffer buf = workBuffer(W, H, 3, 5, DataType32f, 1);
    ASSERT_EQ(oxviFilterSeparable_32f_C1R(src.data(), src.step32(), dst.data(), dst.step32(),
                                          {int32_t(W), int32_t(H)}, BorderReplicate, 0.0f,
                                          spec.p, buf.data()),
              StatusNoError);
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x) {
        const bool inWindow = std::abs(x - 7) <= 1 && std::abs(y - 4) <= 2;
        const float v = dst.at(x, y);
        if (!inWindow)
          EXPECT_TRUE(std::isfinite(v)) << x << "," << y;
        else if (std::isnan(special))
          EXPECT_TRUE(std::isnan(v)) << x << "," << y;
        else
          EXPECT_EQ(v, special) << x << "," << y;
      }
  }
}

// 16u: +inf clamps to 65535, -inf and NaN give 0.
TEST(SeparableFloatFilter, SixteenBitClampsInfinitiesAndNan) {
  const int64_t W = 19, H = 3;
  struct Case {
    float c;
    uint16_t want;
  } cases[] = {{INFINITY, 65535}, {-INFINITY, 0}, {std::nanf(""), 0}, {1e30f, 65535}, {-2.0f, 0}};
  for (const Case& cs : cases)
    for (int C : {1, 3, 4}) {
      GuardedPlane<uint16_t> src(W, H, C), dst(W, H, C);
      src.fill([](int64_t x, int64_t y, int c) { return 100 + x + y + c; });
      Spec spec({cs.c}, {1.0f}, DataType16u, C);
      GuardedBuffer buf = workBuffer(W, H, 1, 1, DataType16u, C);
      const uint16_t bv[4] = {};
      const ImageSize roi{int32_t(W), int32_t(H)};
      StatusCode st;
      if (C == 1)
        st = oxviFilterSeparable_16u_C1R(src.data(), src.step32(), dst.data(), dst.step32(), roi,
                                         BorderReplicate, 0, spec.p, buf.data());
      else if (C == 3)
        st = oxviFilterSeparable_16u_C3R(src.data(), src.step32(), dst.data(), dst.step32(), roi,
                                         BorderReplicate, bv, spec.p, buf.data());
      else
        st = oxviFilterSeparable_16u_C4R(src.data(), src.step32(), dst.data(), dst.step32(), roi,
                                         BorderReplicate, bv, spec.p, buf.data());
      ASSERT_EQ(st, StatusNoError);
      for (uint16_t v : dst.pixels()) ASSERT_EQ(v, cs.want) << "coefficient " << cs.c << " C" << C;
    }
}

// The caller's rounding mode decides ties and fractions; the call leaves it.
TEST(SeparableFloatFilter, SixteenBitRoundsUnderTheCallersMode) {
  const int64_t W = 40, H = 2;
  GuardedPlane<uint16_t> src(W, H, 1), dst(W, H, 1);
  src.fill([](int64_t x, int64_t y, int) { return 2 * x + y; });  // x * 0.5 and (x + y/2)...
  // Row coefficient 0.25 and column 1: outputs are pixel / 4 exactly.
  Spec spec({0.25f}, {1.0f}, DataType16u, 1);
  GuardedBuffer buf = workBuffer(W, H, 1, 1, DataType16u, 1);
  for (auto mode : oxvtest::kAllRoundingModes) {
    uint32_t before;
    {
      auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
      before = oxvtest::currentMxcsr();
      ASSERT_EQ(oxviFilterSeparable_16u_C1R(src.data(), src.step32(), dst.data(), dst.step32(),
                                            {int32_t(W), int32_t(H)}, BorderReplicate, 0, spec.p,
                                            buf.data()),
                StatusNoError);
      EXPECT_EQ(oxvtest::currentMxcsr() & 0xFFC0u, before & 0xFFC0u);
    }
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x) {
        const double q = double(src.at(x, y)) / 4.0;
        double want;
        switch (mode) {
          case oxvtest::kRoundDown: want = std::floor(q); break;
          case oxvtest::kRoundUp: want = std::ceil(q); break;
          case oxvtest::kRoundTowardZero: want = std::trunc(q); break;
          default: want = std::nearbyint(q); break;  // ties to even
        }
        EXPECT_EQ(dst.at(x, y), uint16_t(want)) << "mode 0x" << std::hex << mode << " x " << x;
      }
  }
}

// ---- exact buffer, unaligned steps of the caller, a one-row mirrored image -----------------
TEST(SeparableFloatFilter, OneRowMirroredImageRepeatsItsRow) {
  std::mt19937 g(9);
  for (int kh : {2, 3, 4, 7}) {
    checkCase<float, 1>(9, 1, {3, kh}, BorderMirror, true, g);
    checkCase<uint16_t, 3>(1, 1, {5, kh}, BorderMirror, true, g);
  }
}

// ---- argument checks of the float variants ---------------------------------------------------
TEST(SeparableFloatFilter, ArgumentChecksInOrder) {
  const int64_t W = 10, H = 4;
  GuardedPlane<float> src(W, H, 3), dst(W, H, 3);
  GuardedPlane<uint16_t> src16(W + 1, H, 1, 22), dst16(W, H, 1);
  Spec spec({0.5f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, DataType32f, 3);
  GuardedBuffer buf = workBuffer(W, H, 3, 3, DataType32f, 3);
  const float bv[4] = {};
  const int16_t k16[3] = {1, 2, 1};
  int32_t specSize16 = 0;
  ASSERT_EQ(oxviFilterSeparableGetSpecSize({3, 3}, DataType16s, 1, &specSize16), StatusNoError);
  GuardedBuffer spec16mem(static_cast<size_t>(specSize16));
  auto* spec16 = reinterpret_cast<FilterSeparableSpec*>(spec16mem.data());
  ASSERT_EQ(oxviFilterSeparableInit_16s(k16, k16, {3, 3}, 4, 0, DataType16s, 1, spec16),
            StatusNoError);
  const ImageSize roi{int32_t(W), int32_t(H)};
  const int32_t s = int32_t(W * 3 * 4);
  struct Case {
    const char* what;
    StatusCode want;
    StatusCode got;
  } cases[] = {
      {"null source", StatusNullPointer,
       oxviFilterSeparable_32f_C3R(nullptr, s, dst.data(), s, roi, BorderReplicate, bv, spec.p,
                                   buf.data())},
      {"null buffer before width", StatusNullPointer,
       oxviFilterSeparable_32f_C3R(src.data(), s, dst.data(), s, {0, 4}, BorderReplicate, bv,
                                   spec.p, nullptr)},
      {"width 0 before null border value", StatusSizeError,
       oxviFilterSeparable_32f_C3R(src.data(), s, dst.data(), s, {0, 4}, BorderReplicate, nullptr,
                                   spec.p, buf.data())},
      {"null border value with replicate", StatusNullPointer,
       oxviFilterSeparable_32f_C3R(src.data(), s, dst.data(), s, roi, BorderReplicate, nullptr,
                                   spec.p, buf.data())},
      {"short step", StatusStepError,
       oxviFilterSeparable_32f_C3R(src.data(), s - 4, dst.data(), s, roi, BorderReplicate, bv,
                                   spec.p, buf.data())},
      {"step 122 not a multiple of 4", StatusStepAlignmentError,
       oxviFilterSeparable_32f_C3R(src.data(), s + 2, dst.data(), s, roi, BorderReplicate, bv,
                                   spec.p, buf.data())},
      {"16u odd step", StatusStepAlignmentError,
       oxviFilterSeparable_16u_C1R(src16.data(), 23, dst16.data(), 20, roi, BorderReplicate, 0,
                                   spec.p, buf.data())},
      {"integer spec", StatusNullPointer,
       oxviFilterSeparable_32f_C3R(src.data(), s, dst.data(), s, roi, BorderReplicate, bv, spec16,
                                   buf.data())},
      {"border 0x05", StatusBorderError,
       oxviFilterSeparable_32f_C3R(src.data(), s, dst.data(), s, roi, 0x05, bv, spec.p,
                                   buf.data())},
      {"border 0x100", StatusBorderError,
       oxviFilterSeparable_16u_C1R(src16.data(), 22, dst16.data(), 20, roi, 0x100, 0, spec.p,
                                   buf.data())},
      {"border 0x83 accepted", StatusNoError,
       oxviFilterSeparable_16u_C1R(src16.data(), 22, dst16.data(), 20, roi, 0x83, 0, spec.p,
                                   buf.data())},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  const ImageSizeL roiL{W, H};
  EXPECT_EQ(oxviFilterSeparable_32f_C1R_L(src.data(), s, dst.data(), s, nullptr, BorderReplicate,
                                          0.0f, spec.p, buf.data()),
            StatusNullPointer);
  EXPECT_EQ(oxviFilterSeparable_32f_C4R_L(src.data(), -4, dst.data(), s, &roiL, BorderReplicate,
                                          bv, spec.p, buf.data()),
            StatusStepError);
}

}  // namespace
}  // namespace sepftest
