// Layer-up tests: one adapter over the seven members' size queries, Inits and
// runs, specs laid in exactly the reported bytes behind a guard page, readers
// of the laid record, and small plain models the tests compare with.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "pyramid/pyramid_up.h"
#include "pyramid_test_util.h"

namespace uptest {

// The members as the layer-down tests name them; the record ends 48 bytes in
// (56 for the _L member).
using UpForm = pyrtest::Form;
inline constexpr UpForm u8C1 = pyrtest::k8uC1, u8C3 = pyrtest::k8uC3, u16C1 = pyrtest::k16uC1,
                        u16C3 = pyrtest::k16uC3, f32C1 = pyrtest::k32fC1, f32C3 = pyrtest::k32fC3,
                        f32C1L = pyrtest::k32fC1L;
inline constexpr const auto& kAllUpForms = pyrtest::kAllForms;
using pyrtest::info;
using pyrtest::integerTaps;
using pyrtest::loadAt;
// The last field, channels, is an int32_t at byte 44, so the record ends at 44 + 4 = 48. The _L
// record holds two 64-bit sides in place of 32-bit ones, which moves channels to byte 52 and the
// end to 56. readRecord below relies on the same offsets.
inline int32_t recordBytes(UpForm f) { return info(f).sizesL ? 56 : 48; }
// The element size is widened before the product, so arithmetic with 64-bit widths stays in 64
// bits.
inline int64_t pixelBytes(UpForm f) { return int64_t{info(f).elementBytes} * info(f).channels; }

// ---- the exports ----------------------------------------------------------------------------
// The size query; *size keeps its value where nothing is written.
inline StatusCode upQuery(UpForm f, int64_t W, int64_t H, float rate, int32_t k, int64_t* size,
                          bool nullSize = false) {
  // The _L member takes its sides by pointer and writes a 64-bit size straight into *size, so it
  // leaves before the 32-bit detour below.
  if (f == f32C1L) {
    const ImageSizeL roi{W, H};
    return oxviPyramidLayerUpGetSize_32f_C1R_L(&roi, rate, k, nullSize ? nullptr : size);
  }
  // The other members write an int32_t, so the result passes through a local that starts with the
  // caller's value. A call that writes nothing then hands the same number back, for example a
  // marker of -7, as long as the marker fits in 32 bits.
  int32_t s = static_cast<int32_t>(*size);
  int32_t* ps = nullSize ? nullptr : &s;
  // Sides are cut to 32 bits here, so sides beyond INT32_MAX reach only f32C1L unchanged.
  const ImageSize roi{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  StatusCode st = StatusNoError;
  switch (f) {
    case u8C1: st = oxviPyramidLayerUpGetSize_8u_C1R(roi, rate, k, ps); break;
    case u8C3: st = oxviPyramidLayerUpGetSize_8u_C3R(roi, rate, k, ps); break;
    case u16C1: st = oxviPyramidLayerUpGetSize_16u_C1R(roi, rate, k, ps); break;
    case u16C3: st = oxviPyramidLayerUpGetSize_16u_C3R(roi, rate, k, ps); break;
    case f32C1: st = oxviPyramidLayerUpGetSize_32f_C1R(roi, rate, k, ps); break;
    case f32C3: st = oxviPyramidLayerUpGetSize_32f_C3R(roi, rate, k, ps); break;
    default: break;
  }
  *size = s;
  return st;
}

// Each flag swaps one pointer argument of Init for null while the others stay valid, so a test can
// aim at a single null check.
struct InitNulls {
  bool specOut = false, kernel = false, memory = false;
};

// Init with taps given as doubles (converted to int16_t or float).  *spec
// receives what Init stores (left as it was on failure).
inline StatusCode upInit(UpForm f, uint8_t* mem, int64_t W, int64_t H, float rate,
                         const std::vector<double>& taps, int32_t k, int32_t mode, void** spec,
                         InitNulls nulls = {}) {
  // The extra element keeps data() non-null for an empty tap list, so a kernel size of 0 is not
  // mistaken for a null kernel. Both arrays are filled whatever the form is. Taps must therefore
  // fit int16_t even for the float members, and a fraction such as 0.5 becomes 0 in the integer
  // copy.
  std::vector<int16_t> t16(taps.size() + 1);
  std::vector<float> t32(taps.size() + 1);
  for (size_t i = 0; i < taps.size(); ++i) {
    t16[i] = static_cast<int16_t>(taps[i]);
    t32[i] = static_cast<float>(taps[i]);
  }
  uint8_t* m = nulls.memory ? nullptr : mem;
  if (f == f32C1L) {
    const ImageSizeL roi{W, H};
    // The local starts from *spec so that a failing Init, which leaves it alone, also leaves the
    // caller's pointer as it was. The spec argument itself must not be null; nulls.specOut hides
    // only the pointer that the export sees.
    PyramidLayerUpSpecL* out = static_cast<PyramidLayerUpSpecL*>(*spec);
    const StatusCode st = oxviPyramidLayerUpInit_32f_C1R_L(nulls.specOut ? nullptr : &out, &roi,
                                                           rate, nulls.kernel ? nullptr : t32.data(),
                                                           k, mode, m);
    *spec = out;
    return st;
  }
  const ImageSize roi{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  PyramidLayerUpSpec* out = static_cast<PyramidLayerUpSpec*>(*spec);
  PyramidLayerUpSpec** pp = nulls.specOut ? nullptr : &out;
  // Only one of the two kernel pointers is used, depending on the element type of the form. k is
  // passed on separately from taps.size(), so a test can hand Init a kernel size that its range
  // check has to judge.
  const int16_t* k16 = nulls.kernel ? nullptr : t16.data();
  const float* k32 = nulls.kernel ? nullptr : t32.data();
  StatusCode st = StatusNoError;
  switch (f) {
    case u8C1: st = oxviPyramidLayerUpInit_8u_C1R(pp, roi, rate, k16, k, mode, m); break;
    case u8C3: st = oxviPyramidLayerUpInit_8u_C3R(pp, roi, rate, k16, k, mode, m); break;
    case u16C1: st = oxviPyramidLayerUpInit_16u_C1R(pp, roi, rate, k16, k, mode, m); break;
    case u16C3: st = oxviPyramidLayerUpInit_16u_C3R(pp, roi, rate, k16, k, mode, m); break;
    case f32C1: st = oxviPyramidLayerUpInit_32f_C1R(pp, roi, rate, k32, k, mode, m); break;
    case f32C3: st = oxviPyramidLayerUpInit_32f_C3R(pp, roi, rate, k32, k, mode, m); break;
    default: break;
  }
  *spec = out;
  return st;
}

// Runs the member that belongs to f and returns its status unchanged. Steps are in bytes and sides
// in pixels. The buffers must hold the element type of f, since the casts from void* check
// nothing.
inline StatusCode upRun(UpForm f, const void* src, int64_t srcStep, int64_t sw, int64_t sh,
                        void* dst, int64_t dstStep, int64_t dw, int64_t dh, void* spec) {
  if (f == f32C1L) {
    const ImageSizeL s{sw, sh}, d{dw, dh};
    return oxviPyramidLayerUp_32f_C1R_L(static_cast<const float*>(src), srcStep, &s,
                                        static_cast<float*>(dst), dstStep, &d,
                                        static_cast<PyramidLayerUpSpecL*>(spec));
  }
  const ImageSize s{static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
  const ImageSize d{static_cast<int32_t>(dw), static_cast<int32_t>(dh)};
  // Like the sides, steps lose their upper bits for the 32-bit members, so a step beyond INT32_MAX
  // can be tried with f32C1L only.
  const int32_t ss = static_cast<int32_t>(srcStep), ds = static_cast<int32_t>(dstStep);
  PyramidLayerUpSpec* p = static_cast<PyramidLayerUpSpec*>(spec);
  switch (f) {
    case u8C1:
      return oxviPyramidLayerUp_8u_C1R(static_cast<const uint8_t*>(src), ss, s,
                                       static_cast<uint8_t*>(dst), ds, d, p);
    case u8C3:
      return oxviPyramidLayerUp_8u_C3R(static_cast<const uint8_t*>(src), ss, s,
                                       static_cast<uint8_t*>(dst), ds, d, p);
    case u16C1:
      return oxviPyramidLayerUp_16u_C1R(static_cast<const uint16_t*>(src), ss, s,
                                        static_cast<uint16_t*>(dst), ds, d, p);
    case u16C3:
      return oxviPyramidLayerUp_16u_C3R(static_cast<const uint16_t*>(src), ss, s,
                                        static_cast<uint16_t*>(dst), ds, d, p);
    case f32C1:
      return oxviPyramidLayerUp_32f_C1R(static_cast<const float*>(src), ss, s,
                                        static_cast<float*>(dst), ds, d, p);
    case f32C3:
      return oxviPyramidLayerUp_32f_C3R(static_cast<const float*>(src), ss, s,
                                        static_cast<float*>(dst), ds, d, p);
    default: return StatusNoError;
  }
}

// ---- specs in guarded memory ---------------------------------------------------------------
// The reported bytes followed by `slack` canary bytes, ending at a guard page
// (slack 0: this spec's last byte touches the guard).  Varying the slack moves
// this spec's address modulo 32.
struct GuardedSpec {
  // The record is laid in this memory, so spec may be used only while mem is alive.
  oxvtest::GuardedBuffer mem;
  int64_t size = 0;
  int64_t slack = 0;
  void* spec = nullptr;
  StatusCode status = StatusNoError;  // of the query, then of Init

  uint8_t* bytes() { return mem.data(); }
  // Checks the canaries between the reported size and the guard page. With slack 0 the loop does
  // not run and the guard page alone catches an overrun. Call it only when the size query
  // succeeded, because otherwise mem was never given a buffer.
  bool slackIntact() const {
    for (int64_t i = 0; i < slack; ++i)
      if (mem.data()[size + i] != 0xA5) return false;
    return true;
  }
};

// Queries the size, allocates that many bytes plus the slack, and runs Init with mode 2 and the
// tap count as kernel size. Callers must look at status before using spec.
inline GuardedSpec makeSpec(UpForm f, int64_t W, int64_t H, float rate,
                            const std::vector<double>& taps, int64_t slack = 0) {
  GuardedSpec g;
  g.slack = slack;
  int64_t size = 0;
  g.status = upQuery(f, W, H, rate, static_cast<int32_t>(taps.size()), &size);
  // After a failed query size is still 0 and spec is still null, and Init is not called.
  if (g.status != StatusNoError) return g;
  g.size = size;
  // The buffer has to be in its final place before Init runs, because the record keeps addresses
  // and the layer runs refuse one that was copied elsewhere. With size 100 and slack 12, the
  // record takes bytes 0 to 99 and the canaries bytes 100 to 111.
  g.mem = oxvtest::GuardedBuffer(static_cast<size_t>(size + slack));
  g.status = upInit(f, g.mem.data(), W, H, rate, taps, static_cast<int32_t>(taps.size()), 2,
                    &g.spec);
  return g;
}

// The record's fields, read from possibly unaligned memory.
struct UpRecord {
  // Addresses are kept as integers, so tests can do arithmetic on them and compare them without
  // following them.
  uintptr_t pTaps, pWorkArea;
  int32_t kernelSize, dataType;
  // Sides are 64 bits wide here for both layouts, so the comparing code needs no case for _L.
  int64_t srcWidth, srcHeight;
  int32_t mode;
  float rate;
  uint8_t binomialRate2;
  int32_t channels;
};
inline UpRecord readRecord(UpForm f, const void* spec) {
  UpRecord r;
  r.pTaps = loadAt<uintptr_t>(spec, 0);
  r.pWorkArea = loadAt<uintptr_t>(spec, 8);
  r.kernelSize = loadAt<int32_t>(spec, 16);
  r.dataType = loadAt<int32_t>(spec, 20);
  // Up to byte 24 both layouts agree. From there the 64-bit sides take 16 bytes instead of 8, so
  // each later field lies 8 bytes further on: mode moves from 32 to 40, rate from 36 to 44.
  if (info(f).sizesL) {
    r.srcWidth = loadAt<int64_t>(spec, 24);
    r.srcHeight = loadAt<int64_t>(spec, 32);
    r.mode = loadAt<int32_t>(spec, 40);
    r.rate = loadAt<float>(spec, 44);
    // The flag is a single byte and channels follows at 52. Bytes 49 to 51 are padding, so a wider
    // load would mix undefined content into the flag.
    r.binomialRate2 = loadAt<uint8_t>(spec, 48);
    r.channels = loadAt<int32_t>(spec, 52);
  } else {
    r.srcWidth = loadAt<int32_t>(spec, 24);
    r.srcHeight = loadAt<int32_t>(spec, 28);
    r.mode = loadAt<int32_t>(spec, 32);
    r.rate = loadAt<float>(spec, 36);
    r.binomialRate2 = loadAt<uint8_t>(spec, 40);
    r.channels = loadAt<int32_t>(spec, 44);
  }
  return r;
}
// The stored taps as doubles.
inline std::vector<double> storedTaps(UpForm f, const void* spec) {
  // The tap address and the count both come from the record, so this needs a spec that Init has
  // laid and whose memory still exists.
  const UpRecord r = readRecord(f, spec);
  return pyrtest::storedTapsAt(f, r.pTaps, r.kernelSize);
}

// ---- models ---------------------------------------------------------------------------------
// Reflection about the edge pixels without repeating them, periodic
// (numpy.pad's "reflect"): the source index of index t of a side of n.
inline int64_t reflectIndex(int64_t t, int64_t n) {
  // For n = 1 the period below would be 0 and the remainder undefined. n must be at least 1.
  if (n == 1) return 0;
  // Example with n = 4, so p = 6: t = 4 gives m = 4 and index 2, t = -1 gives m = 5 and index 1,
  // and t = 6 gives index 0 again.
  const int64_t p = 2 * (n - 1);
  int64_t m = t % p;
  // The % operator keeps the sign of t, so a negative remainder is moved up into 0 to p - 1.
  if (m < 0) m += p;
  return m < n ? m : p - m;
}

// Images: interleaved channels, rows `width * channels` values apart.
template <typename T>
struct Image {
  int64_t width = 0, height = 0, channels = 1;
  std::vector<T> v;
  Image() = default;
  // The values start at zero. The product is formed in 64 bits before the cast, and no side may be
  // negative.
  Image(int64_t w, int64_t h, int64_t c) : width(w), height(h), channels(c), v(size_t(w * h * c)) {}
  // Indices are not checked. With width 4 and 3 channels, at(2, 1, 1) is value (1 * 4 + 2) * 3 + 1
  // = 19.
  T& at(int64_t x, int64_t y, int64_t j = 0) { return v[size_t((y * width + x) * channels + j)]; }
  const T& at(int64_t x, int64_t y, int64_t j = 0) const {
    return v[size_t((y * width + x) * channels + j)];
  }
};

// The same seed gives the same image with a given standard library. The generator is fixed by the
// standard, but the distribution's algorithm is not.
template <typename T>
Image<T> randomImage(int64_t w, int64_t h, int64_t c, uint32_t seed, double lo, double hi) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  Image<T> img(w, h, c);
  for (T& x : img.v) {
    const double r = u(rng);
    // Draws lie in [lo, hi), and integers are rounded down, so hi itself does not occur: lo = 0
    // and hi = 256 cover 0 to 255 for uint8_t. Both bounds must suit T.
    if constexpr (std::is_floating_point_v<T>) x = static_cast<T>(r);
    else x = static_cast<T>(std::floor(r));
  }
  return img;
}

// A guarded plane holding an image (rows at `step` bytes, canaries between).
template <typename T>
oxvtest::GuardedPlane<T> planeOf(const Image<T>& img, int64_t extraStep = 0) {
  // The step is the packed row plus extraStep. For a uint16_t image of 5 pixels with 3 channels
  // and an extraStep of 4, that is 5 * 3 * 2 + 4 = 34 bytes. Rows are copied singly because the
  // plane's rows need not touch.
  oxvtest::GuardedPlane<T> p(img.width, img.height, static_cast<int>(img.channels),
                             img.width * img.channels * int64_t(sizeof(T)) + extraStep);
  for (int64_t y = 0; y < img.height; ++y)
    std::memcpy(p.row(y), &img.v[size_t(y * img.width * img.channels)],
                size_t(img.width * img.channels) * sizeof(T));
  return p;
}
// The way back from planeOf: it packs the rows and drops the bytes between them, so those canaries
// have to be checked on the plane itself.
template <typename T>
Image<T> imageOf(const oxvtest::GuardedPlane<T>& p) {
  Image<T> img(p.width(), p.height(), p.channels());
  for (int64_t y = 0; y < p.height(); ++y)
    std::memcpy(&img.v[size_t(y * img.width * img.channels)], p.row(y),
                size_t(img.width * img.channels) * sizeof(T));
  return img;
}

}  // namespace uptest
