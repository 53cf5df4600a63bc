// Vector reconstruction row kernels, compiled per target: the element-wise
// extremum of two rows and the 3-wide row extremum.  Float selections keep
// their operand order (a > b ? a : b), so signed zeros and NaN come out as
// in the plain kernels; tails run element by element inside the row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/reconstruct_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/reconstruct_body.h"
#include "morphology/reconstruct_simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::reconstruct {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class Op, class D, class V>
HWY_INLINE V Up(D, V a, V b) {
  if constexpr (hwy::IsFloat<hn::TFromD<D>>()) {
    if constexpr (Op::kErode)
      return hn::IfThenElse(hn::Lt(a, b), a, b);
    else
      return hn::IfThenElse(hn::Gt(a, b), a, b);
  } else {
    if constexpr (Op::kErode)
      return hn::Min(a, b);
    else
      return hn::Max(a, b);
  }
}

template <class Op, class T>
void Extremum(const T* pA, const T* pB, T* pDst, uint64_t len) {
  const hn::ScalableTag<T> d;
  const uint64_t n = hn::Lanes(d);
  uint64_t i = 0;
  for (; i + 2 * n <= len; i += 2 * n) {
    const auto a0 = hn::LoadU(d, pA + i), b0 = hn::LoadU(d, pB + i);
    const auto a1 = hn::LoadU(d, pA + i + n), b1 = hn::LoadU(d, pB + i + n);
    hn::StoreU(Up<Op>(d, a0, b0), d, pDst + i);
    hn::StoreU(Up<Op>(d, a1, b1), d, pDst + i + n);
  }
  for (; i + n <= len; i += n)
    hn::StoreU(Up<Op>(d, hn::LoadU(d, pA + i), hn::LoadU(d, pB + i)), d, pDst + i);
  plain::extremum<Op>(pA + i, pB + i, pDst + i, len - i);
}

// 3-wide extremum of a row of 4 or more pixels: the ends as in the plain
// kernel, the middle pairs a vector at a time from an even output on.  Even
// and odd outputs keep their own fold orders.
template <class Op, class T>
void Row3(const T* s, T* d, int32_t width) {
  const hn::ScalableTag<T> dt;
  const int64_t n = static_cast<int64_t>(hn::Lanes(dt));
  const int64_t end = plain::middleEnd(width);
  int64_t x = 2;
  for (; x + n <= end; x += n) {
    const auto l = hn::LoadU(dt, s + x - 1);
    const auto c = hn::LoadU(dt, s + x);
    const auto r = hn::LoadU(dt, s + x + 1);
    hn::Vec<decltype(dt)> out;
    if constexpr (!Elem<T>::kFloat) {
      out = Up<Op>(dt, Up<Op>(dt, l, c), r);
    } else if constexpr (Elem<T>::kRightFirst) {
      const auto even = Up<Op>(dt, Up<Op>(dt, r, c), l);
      const auto odd = Up<Op>(dt, Up<Op>(dt, c, l), r);
      out = hn::OddEven(odd, even);
    } else {
      const auto even = Up<Op>(dt, l, Up<Op>(dt, c, r));
      const auto odd = Up<Op>(dt, Up<Op>(dt, l, c), r);
      out = hn::OddEven(odd, even);
    }
    hn::StoreU(out, dt, d + x);
  }
  plain::rowMiddlePairs<Op>(s, d, x, end);
  plain::rowEnds3<Op>(s, d, width);
}

template <class T>
const VectorRows<T>* Table() {
  static const VectorRows<T> kRows{{&Extremum<DilateOp, T>, &Extremum<ErodeOp, T>},
                                   {&Row3<DilateOp, T>, &Row3<ErodeOp, T>}};
  return &kRows;
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

#if OXV_SIMD_FMA_TARGET
#define OXV_RECONSTRUCT_TABLE(T) return Table<T>()
#else
#define OXV_RECONSTRUCT_TABLE(T) return nullptr
#endif
const VectorRows<uint8_t>* Rows8u() { OXV_RECONSTRUCT_TABLE(uint8_t); }
const VectorRows<uint16_t>* Rows16u() { OXV_RECONSTRUCT_TABLE(uint16_t); }
const VectorRows<float>* Rows32f() { OXV_RECONSTRUCT_TABLE(float); }
const VectorRows<double>* Rows64f() { OXV_RECONSTRUCT_TABLE(double); }
#undef OXV_RECONSTRUCT_TABLE

}  // namespace HWY_NAMESPACE
}  // namespace oxv::reconstruct
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::reconstruct {

HWY_EXPORT(Rows8u);
HWY_EXPORT(Rows16u);
HWY_EXPORT(Rows32f);
HWY_EXPORT(Rows64f);

const VectorRows<uint8_t>* vectorRows(const uint8_t*) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Rows8u)() : nullptr;
}
const VectorRows<uint16_t>* vectorRows(const uint16_t*) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Rows16u)() : nullptr;
}
const VectorRows<float>* vectorRows(const float*) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Rows32f)() : nullptr;
}
const VectorRows<double>* vectorRows(const double*) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Rows64f)() : nullptr;
}

}  // namespace oxv::reconstruct
#endif  // HWY_ONCE
