// The lanes of a mask as the low bits of a word (lane i: bit i), for the
// vector kernels of the labelling, the speckle marking, the segment
// boundaries and the Hough edge scan.  Included inside a per-target namespace where `hn` names
// hwy::HWY_NAMESPACE; no include guard: each target defines its own copy.
template <class D>
HWY_INLINE uint64_t LaneBits(D d, hn::Mask<D> m) {
#if HWY_TARGET == HWY_AVX2
  // The movemask in a register; StoreMaskBits would go through memory.
  (void)d;
  return hn::detail::BitsFromMask(m);
#else
  uint64_t bits = 0;
  hn::StoreMaskBits(d, m, reinterpret_cast<uint8_t*>(&bits));
  return bits;
#endif
}
