// f32 lanes to i32 rounded under the caller's MXCSR (cvtps2dq), for lanes
// known to lie in range: no fix-up of overflowing lanes, which the library's
// Highway conversion adds.  Included inside a per-target namespace where `hn`
// names hwy::HWY_NAMESPACE; no include guard: each target defines its own.
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
template <size_t N>
HWY_INLINE hn::Vec128<int32_t, N> RoundCurrent(hn::Vec128<float, N> v) {
  return hn::Vec128<int32_t, N>{_mm_cvtps_epi32(v.raw)};
}
HWY_INLINE hn::Vec256<int32_t> RoundCurrent(hn::Vec256<float> v) {
  return hn::Vec256<int32_t>{_mm256_cvtps_epi32(v.raw)};
}
#if HWY_TARGET != HWY_AVX2
HWY_INLINE hn::Vec512<int32_t> RoundCurrent(hn::Vec512<float> v) {
  return hn::Vec512<int32_t>{_mm512_cvtps_epi32(v.raw)};
}
#endif
#else
template <class V>
HWY_INLINE auto RoundCurrent(V v) {
  return hn::NearestInt(v);
}
#endif
