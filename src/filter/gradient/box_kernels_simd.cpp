// The 32f box filter's kernels across many pixels at once, compiled once per
// target.  Each element takes the same f32 operations in the same order as
// the plain kernels (the row sum left to right, then the product; the
// running sum's subtraction before its addition), so the bits agree.  Row
// sums of the usual odd widths 3 .. 15 are unrolled.  Rows shorter than a
// vector, and the last elements of a running row, are computed one at a
// time; other row ends take one vector placed over the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gradient/box_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "filter/gradient/box_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gradient {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

inline float rowSumScalar(const float* s, int64_t mW, float scale) {
  float acc = s[0];
  for (int64_t i = 1; i < mW; ++i) acc += s[i];
  return acc * scale;
}

template <int MW>
HWY_INLINE VF rowSumFixed(const float* s, VF scale) {
  const DF df;
  VF acc = hn::LoadU(df, s);
  for (int i = 1; i < MW; ++i) acc = hn::Add(acc, hn::LoadU(df, s + i));
  return hn::Mul(acc, scale);
}

HWY_INLINE VF rowSumAny(const float* s, int64_t mW, VF scale) {
  const DF df;
  VF acc = hn::LoadU(df, s);
  for (int64_t i = 1; i < mW; ++i) acc = hn::Add(acc, hn::LoadU(df, s + i));
  return hn::Mul(acc, scale);
}

// Calls body(rowSum) with the row-sum vector function for mW.
template <class Body>
HWY_INLINE void withRowSum(int64_t mW, const Body& body) {
  switch (mW) {
    case 3: return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<3>(s, k); });
    case 5: return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<5>(s, k); });
    case 7: return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<7>(s, k); });
    case 9: return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<9>(s, k); });
    case 11:
      return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<11>(s, k); });
    case 13:
      return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<13>(s, k); });
    case 15:
      return body([](const float* s, int64_t, VF k) HWY_ATTR { return rowSumFixed<15>(s, k); });
    default:
      return body([](const float* s, int64_t m, VF k) HWY_ATTR { return rowSumAny(s, m, k); });
  }
}

void rowSums(const float* src, float* dst, int64_t len, int64_t mW, float scale) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) dst[x] = rowSumScalar(src + x, mW, scale);
    return;
  }
  const VF k = hn::Set(df, scale);
  withRowSum(mW, [&](auto sum) HWY_ATTR {
    int64_t x = 0;
    for (; x + N <= len; x += N) hn::StoreU(sum(src + x, mW, k), df, dst + x);
    if (x < len) hn::StoreU(sum(src + len - N, mW, k), df, dst + len - N);
  });
}

void runningRow(const float* src, float* slot, const float* prev, float* dst, int64_t len,
                int64_t mW, float scale) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF k = hn::Set(df, scale);
  int64_t x = 0;
  withRowSum(mW, [&](auto sum) HWY_ATTR {
    for (; x + N <= len; x += N) {
      const VF entering = sum(src + x, mW, k);
      const VF out = hn::Add(hn::Sub(hn::LoadU(df, prev + x), hn::LoadU(df, slot + x)), entering);
      hn::StoreU(entering, df, slot + x);
      hn::StoreU(out, df, dst + x);
    }
  });
  for (; x < len; ++x) {
    const float entering = rowSumScalar(src + x, mW, scale);
    dst[x] = (prev[x] - slot[x]) + entering;
    slot[x] = entering;
  }
}

void fullRow(const float* ring, int64_t ringStride, int64_t mH, float* dst, int64_t len) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  auto block = [&](int64_t x) HWY_ATTR {
    VF acc = hn::LoadU(df, ring + x);
    for (int64_t i = 1; i < mH; ++i) acc = hn::Add(acc, hn::LoadU(df, ring + i * ringStride + x));
    hn::StoreU(acc, df, dst + x);
  };
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) {
      float acc = ring[x];
      for (int64_t i = 1; i < mH; ++i) acc += ring[i * ringStride + x];
      dst[x] = acc;
    }
    return;
  }
  int64_t x = 0;
  for (; x + N <= len; x += N) block(x);
  if (x < len) block(len - N);
}

const BoxKernelTable kVectorTable{&rowSums, &runningRow, &fullRow};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(BoxKernelTable, VectorBoxKernels, kVectorTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gradient
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gradient {

OXV_SIMD_VECTOR_QUERY(BoxKernelTable, boxVectorKernels, VectorBoxKernels)

}  // namespace oxv::gradient
#endif
