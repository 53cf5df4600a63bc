// Shared plumbing of the 16u / 32f Gaussian tests: the variants, a source
// image with readable memory around the region, and one call through any of
// the three exported forms.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filter/gaussian/gaussian_driver.h"
#include "gaussian_float_model.h"
#include "guarded.h"
#include "oxvcv.h"

namespace gftest {

// Runs one Gaussian call on a laid-out source plane and hands the result back in a form that can
// be compared bit for bit with the model. A test fills a Source, then passes it to runFilter for
// an exported form or to runPlainDriver for the driver itself; both build a HandSpec from the same
// half kernel and return the destination as a vector. modelFor describes the same plane to
// gfmodel::Model, whose run() yields a vector of the same layout, and firstDifference compares two
// of these. Variant maps an element type and channel count to the matching library entry points.
enum class Form { k32, kL, kBorder };

// Left undefined here, so a type and channel pair without a GF_VARIANT line fails to compile.
template <typename T, int CH>
struct Variant;

// The Border forms take one value by value (C1) or a pointer to three (C3).
template <typename T>
StatusCode callBorder(StatusCode (*fn)(const T*, int32_t, T*, int32_t, ImageSize, T,
                                       const FilterGaussianSpec*, uint8_t*),
                      const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, const T* bv,
                      FilterGaussianSpec* spec, uint8_t* buf) {
  // A null bv becomes a zero border value, since this signature has no pointer to pass on.
  return fn(s, ss, d, ds, roi, bv ? *bv : T{}, spec, buf);
}
// Overload resolution picks between the two by the sixth parameter of the function passed in, so
// runBorder is written once for both channel counts. Here bv goes through unchanged, null
// included.
template <typename T>
StatusCode callBorder(StatusCode (*fn)(const T*, int32_t, T*, int32_t, ImageSize, const T*,
                                       const FilterGaussianSpec*, uint8_t*),
                      const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, const T* bv,
                      FilterGaussianSpec* spec, uint8_t* buf) {
  return fn(s, ss, d, ds, roi, bv, spec, buf);
}

// SUFFIX is pasted onto a name prefix, never used alone, because a token such as 16u_C1R starts
// with a digit and is not an identifier by itself.
#define GF_VARIANT(T, CH, SUFFIX)                                                            \
  template <>                                                                               \
  struct Variant<T, CH> {                                                                   \
    static constexpr int ch = CH;                                                           \
    static constexpr bool is32f = std::is_same_v<T, float>;                                 \
    static constexpr DataType type = is32f ? DataType32f : DataType16u;                     \
    static constexpr const char* name = #SUFFIX;                                            \
    static StatusCode run32(const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,         \
                            BorderType b, const T* bv, FilterGaussianSpec* spec,            \
                            uint8_t* buf) {                                                 \
      return oxviFilterGaussian_##SUFFIX(s, ss, d, ds, roi, b, bv, spec, buf);              \
    }                                                                                       \
    static StatusCode runL(const T* s, int64_t ss, T* d, int64_t ds, ImageSizeL roi,         \
                           BorderType b, const T* bv, FilterGaussianSpecL* spec,            \
                           uint8_t* buf) {                                                  \
      return oxviFilterGaussian_##SUFFIX##_L(s, ss, d, ds, roi, b, bv, spec, buf);          \
    }                                                                                       \
    static StatusCode runBorder(const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,     \
                                const T* bv, FilterGaussianSpec* spec, uint8_t* buf) {      \
      return callBorder(&oxviFilterGaussianBorder_##SUFFIX, s, ss, d, ds, roi, bv, spec, buf); \
    }                                                                                       \
  };

GF_VARIANT(uint16_t, 1, 16u_C1R)
GF_VARIANT(uint16_t, 3, 16u_C3R)
GF_VARIANT(float, 1, 32f_C1R)
GF_VARIANT(float, 3, 32f_C3R)
#undef GF_VARIANT

inline uint32_t normalise(uint32_t b) { return (b & 0xF0) == 0xF0 ? 0xF0 : b; }

// A source plane with `margin` readable pixels and rows on every side of the
// region.  With margin 0 the plane is guarded: its last row ends at a guard page.
template <typename T>
struct Source {
  int64_t W, H;
  int ch, margin;
  int64_t step;  // bytes
  std::vector<T> mem;
  oxvtest::GuardedPlane<T> guarded;
  // Points into mem when there is a margin, otherwise into guarded. A copied Source would keep the
  // pointer to the first object's mem, so pass it by reference.
  T* origin = nullptr;

  // guarded is always constructed; with a margin it is only a 1 x 1 placeholder and mem holds the
  // pixels.
  Source(int64_t w, int64_t h, int c, int m, int64_t extraStepBytes = 0)
      : W(w), H(h), ch(c), margin(m),
        guarded(m == 0 ? w : 1, m == 0 ? h : 1, c,
                m == 0 ? (w * c * int64_t(sizeof(T)) + extraStepBytes) : 0) {
    if (m == 0) {
      step = guarded.step();
      origin = guarded.data();
    } else {
      // The extra step counts in whole elements here. For W = 10, m = 2, ch = 3, uint16_t and 8
      // extra bytes, a row is 14 * 3 + 4 = 46 elements, step is 92 bytes and origin lies 2 * 46 +
      // 2 * 3 = 98 elements into mem.
      const int64_t rowElems = (W + 2 * m) * ch + extraStepBytes / int64_t(sizeof(T));
      step = rowElems * int64_t(sizeof(T));
      mem.assign(static_cast<size_t>(rowElems * (H + 2 * m)), T{});
      origin = mem.data() + m * rowElems + m * ch;
    }
  }
  // x and y may run from -margin up to W or H + margin - 1; the row offset is taken in bytes
  // because step is.
  T& at(int64_t x, int64_t y, int c) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(origin) + step * y)[x * ch + c];
  }
  // Fill the region and, where there is one, the margin.
  template <typename F>
  void fill(F f) {
    // The visiting order is fixed (rows, then pixels, then channels), so a callback drawing from a
    // seeded generator gives each element the same draw on every run.
    for (int64_t y = -margin; y < H + margin; ++y)
      for (int64_t x = -margin; x < W + margin; ++x)
        for (int c = 0; c < ch; ++c) at(x, y, c) = f(x, y, c);
  }
};

template <typename T>
T randomValue(std::mt19937& g) {
  if constexpr (std::is_same_v<T, uint16_t>) {
    return static_cast<uint16_t>(g() & 0xFFFF);
  } else {
    // Both signs occur, so pair sums can cancel and a different rounding order shows up in the
    // result.
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    return d(g);
  }
}

template <typename T>
bool sameValue(T a, T b) {
  if constexpr (std::is_same_v<T, float>) {
    // Any two NaNs match whatever their payload. Everything else is compared by bits, so +0 and -0
    // differ although == would call them equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
  } else {
    return a == b;
  }
}

inline int64_t bufferSizeL(int64_t W, int64_t H, int k, DataType t, int ch) {
  int64_t size = -1;
  const ImageSizeL roi{W, H};
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(roi, k, t, BorderReplicate, ch, &size), 0);
  return size;
}
inline int32_t bufferSize32(int32_t W, int32_t H, int k, DataType t, int ch) {
  // The spec size is queried but dropped, as HandSpec works out its own layout.
  int32_t spec = -1, size = -1;
  EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{W, H}, k, t, ch, &spec, &size), 0);
  return size;
}

// Runs one call through `form` with a hand-made spec holding `half`, a work
// buffer of exactly the reported size behind a guard page and a guarded
// destination with canaries; returns the destination region row by row.
template <typename T, int CH>
std::vector<T> runFilter(Form form, Source<T>& src, int k, const std::vector<float>& half,
                         uint32_t border, const T* bv, StatusCode* status,
                         int64_t dstExtraStep = 0, int bufferOffset = 0) {
  using V = Variant<T, CH>;
  const int64_t W = src.W, H = src.H;
  // half needs k / 2 + 1 values, outermost tap first and centre last, e.g. three for k = 5. The
  // border is stored in the spec as given, which is the only way it reaches the kBorder form:
  // runBorder has no border argument.
  gfmodel::HandSpec spec(k, half.data(), V::is32f, border);
  oxvtest::GuardedPlane<T> dst(W, H, CH, W * CH * int64_t(sizeof(T)) + dstExtraStep);
  const int64_t bytes = form == Form::kL ? bufferSizeL(W, H, k, V::type, CH)
                                         : bufferSize32(int32_t(W), int32_t(H), k, V::type, CH);
  // The allocation grows by the same offset the pointer is moved, so the call still gets exactly
  // the reported size: 1000 bytes at offset 3 means 1003 allocated and 1000 left from b.
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bytes + bufferOffset));
  uint8_t* b = buf.data() + bufferOffset;
  StatusCode st;
  switch (form) {
    case Form::kL:
      // The 64-bit form takes the L part directly; the other two take the start of the prefix.
      st = V::runL(src.origin, src.step, dst.data(), dst.step(), ImageSizeL{W, H}, border, bv,
                   reinterpret_cast<FilterGaussianSpecL*>(spec.specL), b);
      break;
    case Form::k32:
      st = V::run32(src.origin, int32_t(src.step), dst.data(), dst.step32(),
                    ImageSize{int32_t(W), int32_t(H)}, border, bv,
                    reinterpret_cast<FilterGaussianSpec*>(spec.spec), b);
      break;
    // Handles kBorder, and being the default it leaves st assigned on every path.
    default:
      st = V::runBorder(src.origin, int32_t(src.step), dst.data(), dst.step32(),
                        ImageSize{int32_t(W), int32_t(H)}, bv,
                        reinterpret_cast<FilterGaussianSpec*>(spec.spec), b);
      break;
  }
  *status = st;
  // Checked whatever the status, so a call that returns an error must leave the surroundings of
  // the destination untouched too.
  EXPECT_TRUE(dst.canariesIntact());
  return dst.pixels();
}

// The driver itself with the plain kernels (the processor's choice of
// kernels does not enter), on the same planes and buffers as runFilter.
template <typename T, int CH>
std::vector<T> runPlainDriver(Source<T>& src, int k, const std::vector<float>& half,
                              uint32_t border, const T* bv, int64_t dstExtraStep = 0) {
  using V = Variant<T, CH>;
  const int64_t W = src.W, H = src.H;
  gfmodel::HandSpec spec(k, half.data(), V::is32f, border);
  oxvtest::GuardedPlane<T> dst(W, H, CH, W * CH * int64_t(sizeof(T)) + dstExtraStep);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bufferSizeL(W, H, k, V::type, CH)));
  // The border is normalised here because this path bypasses the exported functions. The
  // initialisers are positional and must follow the field order of GaussianDriverArgs.
  const oxv::gaussian::GaussianDriverArgs<T> args{
      src.origin, src.step, dst.data(), dst.step(), ImageSizeL{W, H}, normalise(border), bv,
      reinterpret_cast<const FilterGaussianSpecL*>(spec.specL), buf.data()};
  oxv::gaussian::gaussianDriver<T, CH>(args, oxv::gaussian::gaussianPlainKernels());
  EXPECT_TRUE(dst.canariesIntact());
  return dst.pixels();
}

// type_identity_t keeps bv out of template deduction, so T comes from src alone and a plain
// nullptr is accepted. The model copies nothing: src, half and bv must outlive it.
template <typename T>
gfmodel::Model<T> modelFor(const Source<T>& src, int k, const std::vector<float>& half,
                           uint32_t border, const std::type_identity_t<T>* bv, int exceeds) {
  gfmodel::Model<T> m;
  m.img = gfmodel::Image{src.origin, src.step, src.W, src.H, src.ch};
  // With all four side flags set the kind bits are dropped, which the model relies on when it
  // compares the whole border word with 0xF0.
  m.border = normalise(border);
  m.bv = bv;
  m.k = k;
  m.h = half.data();
  // Matters only for float with k = 3, where a nonzero value makes columnSum round the centre
  // product first and fuse in the outer pair.
  m.exceeds = exceeds;
  return m;
}

// Index of the first element where two results differ, or -1.
template <typename T>
int64_t firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  // Results of different length report 0 without looking at any element.
  if (a.size() != b.size()) return 0;
  // The index maps back to a position through the row length W * ch: for W = 10 and ch = 3, index
  // 47 is row 1, remainder 17, hence x = 5, channel 2.
  for (size_t i = 0; i < a.size(); ++i)
    if (!sameValue(a[i], b[i])) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace gftest
