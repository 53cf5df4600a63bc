// One vector of elements as float lanes: loadAsFloat(p) reads Lanes(DF())
// elements of T (float, int32_t, or an integer type narrower than 32 bits)
// at p; narrower integers are widened to int32 first, so they convert
// exactly.  Included inside a per-target namespace where `hn` names
// hwy::HWY_NAMESPACE, DF is a float tag, VF its vector and DI its signed
// twin, after <type_traits>; no include guard: each target defines its own.
template <typename T>
HWY_INLINE VF loadAsFloat(const T* p) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::LoadU(df, p);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return hn::ConvertTo(df, hn::LoadU(DI(), p));
  } else {
    const hn::Rebind<T, DF> dt;
    return hn::ConvertTo(df, hn::PromoteTo(DI(), hn::LoadU(dt, p)));
  }
}
