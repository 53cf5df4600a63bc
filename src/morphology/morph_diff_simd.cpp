// Vector kernels of the composite differences and clamps, compiled per
// target and chosen at run time; the bits of the plain kernels of
// morph_diff.cpp.  Units never overlap (ForEachUnitExact), so a destination
// equal to a source is read before it is written, element by element.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_diff_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_diff.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

// The differences of the composites are their last pass: inside a
// MorphStreamScope (morph_stream.h) their full vectors are streamed
// (ForEachUnitExactTo).

// b - a, saturating (16s, 16u, 8u).
template <typename T>
void SubSat(const T* a, const T* b, T* dst, int64_t len) {
  const bool stream = morphStreamsPlane();
  ForEachUnitExactTo<T>(len, dst, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    Put(hn::SaturatedSub(hn::LoadU(d, b + x), hn::LoadU(d, a + x)), d, dst + x, stream);
  });
  if (stream) hwy::FlushStream();
}

void SubSat16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len) { SubSat(a, b, d, len); }
void SubSat16u(const uint16_t* a, const uint16_t* b, uint16_t* d, int64_t len) { SubSat(a, b, d, len); }
void SubSat8u(const uint8_t* a, const uint8_t* b, uint8_t* d, int64_t len) { SubSat(a, b, d, len); }

void Sub32f(const float* a, const float* b, float* dst, int64_t len) {
  const bool stream = morphStreamsPlane();
  ForEachUnitExactTo<float>(len, dst, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    Put(hn::Sub(hn::LoadU(d, b + x), hn::LoadU(d, a + x)), d, dst + x, stream);
  });
  if (stream) hwy::FlushStream();
}

// r = b - a; 0 > r ? 0 : r.
void SubClamp32f(const float* a, const float* b, float* dst, int64_t len) {
  const bool stream = morphStreamsPlane();
  ForEachUnitExactTo<float>(len, dst, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    const auto r = hn::Sub(hn::LoadU(d, b + x), hn::LoadU(d, a + x));
    const auto zero = hn::Zero(d);
    Put(hn::IfThenElse(hn::Gt(zero, r), zero, r), d, dst + x, stream);
  });
  if (stream) hwy::FlushStream();
}

// keepNaN: t > s ? t : s; else s > t ? s : t.
void Threshold32f(const float* s, float* dst, int64_t len, float t, bool keepNaN) {
  if (keepNaN) {
    ForEachUnitExact<float>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const auto v = hn::LoadU(d, s + x), tv = hn::Set(d, t);
      hn::StoreU(hn::IfThenElse(hn::Gt(tv, v), tv, v), d, dst + x);
    });
  } else {
    ForEachUnitExact<float>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const auto v = hn::LoadU(d, s + x), tv = hn::Set(d, t);
      hn::StoreU(hn::IfThenElse(hn::Gt(v, tv), v, tv), d, dst + x);
    });
  }
}

void Threshold16s(const int16_t* s, int16_t* dst, int64_t len, int16_t t) {
  ForEachUnitExact<int16_t>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    hn::StoreU(hn::Max(hn::LoadU(d, s + x), hn::Set(d, t)), d, dst + x);
  });
}

#else  // not a vector target: never dispatched to

void SubSat16s(const int16_t*, const int16_t*, int16_t*, int64_t) {}
void SubSat16u(const uint16_t*, const uint16_t*, uint16_t*, int64_t) {}
void SubSat8u(const uint8_t*, const uint8_t*, uint8_t*, int64_t) {}
void Sub32f(const float*, const float*, float*, int64_t) {}
void SubClamp32f(const float*, const float*, float*, int64_t) {}
void Threshold32f(const float*, float*, int64_t, float, bool) {}
void Threshold16s(const int16_t*, int16_t*, int64_t, int16_t) {}

#endif

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(SubSat16s);
HWY_EXPORT(SubSat16u);
HWY_EXPORT(SubSat8u);
HWY_EXPORT(Sub32f);
HWY_EXPORT(SubClamp32f);
HWY_EXPORT(Threshold32f);
HWY_EXPORT(Threshold16s);

namespace vec {
bool subtractSat_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(SubSat16s)(a, b, d, len);
  return true;
}
bool subtractSat_16u(const uint16_t* a, const uint16_t* b, uint16_t* d, int64_t len) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(SubSat16u)(a, b, d, len);
  return true;
}
bool subtract_32f(const float* a, const float* b, float* d, int64_t len) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(Sub32f)(a, b, d, len);
  return true;
}
bool subtractClamp_32f(const float* a, const float* b, float* d, int64_t len) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(SubClamp32f)(a, b, d, len);
  return true;
}
bool thresholdLess_32f(const float* s, float* d, int64_t len, float t, bool keepNaN) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(Threshold32f)(s, d, len, t, keepNaN);
  return true;
}
bool thresholdLess_16s(const int16_t* s, int16_t* d, int64_t len, int16_t t) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(Threshold16s)(s, d, len, t);
  return true;
}
bool subtractSat_8u(const uint8_t* a, const uint8_t* b, uint8_t* d, int64_t len) {
  if (!simd::enabled()) return false;
  HWY_DYNAMIC_DISPATCH(SubSat8u)(a, b, d, len);
  return true;
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
