// frame/vector_kernels-inl.h with 32-byte registers, compiled once per target.
// Targets below 256-bit vectors (never dispatched to: simd::enabled() is
// false there) build the kernels from two 16-byte registers.
#undef HWY_TARGET_INCLUDE
// Builds fill and copy kernels for each instruction set and forwards the public calls to the build
// chosen for the running CPU. WideOps offers 16- and 32-byte loads, stores and splats under one
// set of names, so Kernels<WideOps> compiles over real 256-bit registers or over pairs of 16-byte
// ones. The lower-case functions dispatch to the capitalised per-target ones, which pass their
// arguments straight to K.
#define HWY_TARGET_INCLUDE "frame/vector_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "frame/vector_simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::simdvec::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D16 = hn::CappedTag<uint8_t, 16>;

#if HWY_TARGET <= HWY_AVX2 && HWY_ARCH_X86
using D32 = hn::Full256<uint8_t>;
// Highway numbers better x86 targets lower, so the condition above selects AVX2 and everything
// beyond it. Member names and signatures must stay in step with the other WideOps.
struct WideOps {
  using V16 = hn::Vec<D16>;
  using V32 = hn::Vec<D32>;
  static V16 load16(const uint8_t* p) { return hn::LoadU(D16(), p); }
  static void store16(uint8_t* p, V16 v) { hn::StoreU(v, D16(), p); }
  static V32 load32(const uint8_t* p) { return hn::LoadU(D32(), p); }
  static void store32(uint8_t* p, V32 v) { hn::StoreU(v, D32(), p); }
  // Needs p on a 32-byte boundary, as stream32 does; stream16 needs a 16-byte one.
  static void store32Aligned(uint8_t* p, V32 v) { hn::Store(v, D32(), p); }
  static void stream16(uint8_t* p, V16 v) { hn::Stream(v, D16(), p); }
  static void stream32(uint8_t* p, V32 v) { hn::Stream(v, D32(), p); }
  // Repeats the word in native byte order: on x86, 0x04030201 fills the register with bytes 01 02
  // 03 04, 01 02 03 04 and so on.
  static V16 splat16(uint32_t w) {
    return hn::BitCast(D16(), hn::Set(hn::Repartition<uint32_t, D16>(), w));
  }
  static V32 splat32(uint32_t w) {
    return hn::BitCast(D32(), hn::Set(hn::Repartition<uint32_t, D32>(), w));
  }
  static V16 low16(V32 v) { return hn::LowerHalf(v); }
};
#else
struct WideOps {
  using V16 = hn::Vec<D16>;
  // a holds bytes 0 to 15 and b bytes 16 to 31, the order that load32, store32 and low16 rely on.
  struct V32 {
    V16 a, b;
  };
  static V16 load16(const uint8_t* p) { return hn::LoadU(D16(), p); }
  static void store16(uint8_t* p, V16 v) { hn::StoreU(v, D16(), p); }
  static V32 load32(const uint8_t* p) { return {load16(p), load16(p + 16)}; }
  static void store32(uint8_t* p, V32 v) {
    store16(p, v.a);
    store16(p + 16, v.b);
  }
  static void store32Aligned(uint8_t* p, V32 v) { store32(p, v); }
  // Streaming falls back to ordinary unaligned stores here: the bytes written are the same, but
  // they go through the cache.
  static void stream16(uint8_t* p, V16 v) { store16(p, v); }
  static void stream32(uint8_t* p, V32 v) { store32(p, v); }
  static V16 splat16(uint32_t w) {
    return hn::BitCast(D16(), hn::Set(hn::Repartition<uint32_t, D16>(), w));
  }
  static V32 splat32(uint32_t w) { return {splat16(w), splat16(w)}; }
  static V16 low16(V32 v) { return v.a; }
};
#endif

#include "frame/vector_kernels-inl.h"

using K = Kernels<WideOps>;

// Free functions are needed because HWY_EXPORT forms its table from a plain function name and
// cannot take a static member of a template.
void Fill(uint8_t* d, int64_t n, uint32_t word, bool mayRunBackward) {
  K::fill(d, n, word, mayRunBackward);
}
void Copy(const uint8_t* s, uint8_t* d, int64_t n) { K::copy(s, d, n); }
void CopyBlocksNonTemporal(const uint8_t* s, uint8_t* d, int64_t count) {
  K::copyBlocksNonTemporal(s, d, count);
}
void CopyBlocksBackward(const uint8_t* s, uint8_t* d, int64_t count) {
  K::copyBlocksBackward(s, d, count);
}
void StreamFill(uint8_t* d, int64_t bytes, uint32_t word) { K::streamFill(d, bytes, word); }

}  // namespace oxv::simdvec::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::simdvec {

HWY_EXPORT(Fill);
HWY_EXPORT(Copy);
HWY_EXPORT(CopyBlocksNonTemporal);
HWY_EXPORT(CopyBlocksBackward);
HWY_EXPORT(StreamFill);

void fill(uint8_t* d, int64_t n, uint32_t word, bool mayRunBackward) {
  HWY_DYNAMIC_DISPATCH(Fill)(d, n, word, mayRunBackward);
}
void copy(const uint8_t* s, uint8_t* d, int64_t n) { HWY_DYNAMIC_DISPATCH(Copy)(s, d, n); }
void copyBlocksNonTemporal(const uint8_t* s, uint8_t* d, int64_t count) {
  HWY_DYNAMIC_DISPATCH(CopyBlocksNonTemporal)(s, d, count);
}
void copyBlocksBackward(const uint8_t* s, uint8_t* d, int64_t count) {
  HWY_DYNAMIC_DISPATCH(CopyBlocksBackward)(s, d, count);
}
void streamFill(uint8_t* d, int64_t bytes, uint32_t word) {
  HWY_DYNAMIC_DISPATCH(StreamFill)(d, bytes, word);
}

}  // namespace oxv::simdvec
#endif
