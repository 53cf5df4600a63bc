// Vector kernels of the border family, compiled once per target and chosen at
// run time.  They give the bytes of the plain kernels in border_kernels.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "border/border_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "border/border_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::borderk::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// `bytes` bytes of the pattern from phase 0.  Rows of at least two aligned
// blocks: the first block unaligned, then whole aligned blocks (streamed when
// asked), then one unaligned vector ending at the row's end.  Every store
// lies inside the run; overlapping stores write the same bytes again.
void FillPattern(uint8_t* dst, int64_t bytesSigned, const Pattern& pat, bool stream) {
  const hn::ScalableTag<uint8_t> d;
  const size_t N = hn::Lanes(d);
  const size_t bytes = static_cast<size_t>(bytesSigned);
  const uint8_t* buf = pat.bytes;
  // The pattern repeats every 3 vectors (a multiple of every pixel size).
  const size_t period = 3 * N;
  const size_t align = N > 64 ? N : 64;
  if (bytes < N) {
    std::memcpy(dst, buf, bytes);
    return;
  }
  if (bytes < 2 * align) {
    size_t off = 0;
    for (; off + N <= bytes; off += N) hn::StoreU(hn::LoadU(d, buf + off % period), d, dst + off);
    if (off < bytes) hn::StoreU(hn::LoadU(d, buf + (bytes - N) % period), d, dst + bytes - N);
    return;
  }
  // Head: the first `align` bytes, unaligned.
  for (size_t off = 0; off < align; off += N) hn::StoreU(hn::LoadU(d, buf + off), d, dst + off);
  const size_t mis = reinterpret_cast<uintptr_t>(dst) & (align - 1);
  size_t off = mis == 0 ? align : align - mis;
  const auto v0 = hn::LoadU(d, buf + off % period);
  const auto v1 = hn::LoadU(d, buf + (off + N) % period);
  const auto v2 = hn::LoadU(d, buf + (off + 2 * N) % period);
  if (stream) {
    for (; off + period <= bytes; off += period) {
      hn::Stream(v0, d, dst + off);
      hn::Stream(v1, d, dst + off + N);
      hn::Stream(v2, d, dst + off + 2 * N);
    }
  } else {
    for (; off + period <= bytes; off += period) {
      hn::Store(v0, d, dst + off);
      hn::Store(v1, d, dst + off + N);
      hn::Store(v2, d, dst + off + 2 * N);
    }
  }
  if (off + N <= bytes) {
    hn::Store(v0, d, dst + off);
    off += N;
    if (off + N <= bytes) {
      hn::Store(v1, d, dst + off);
      off += N;
    }
  }
  if (off < bytes) hn::StoreU(hn::LoadU(d, buf + (bytes - N) % period), d, dst + bytes - N);
}

// Reverses the order of the lanes of one vector of bytes.
template <class D>
HWY_INLINE hn::Vec<D> ReverseBytes(D d, hn::Vec<D> v) {
  alignas(64) static constexpr uint8_t kIdx[64] = {
      15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
      9,  8,  7,  6,  5,  4,  3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
      3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  return hn::ReverseBlocks(d, hn::TableLookupBytes(v, hn::Load(d, kIdx)));
}

template <typename L>
HWY_INLINE void CopyReversedLanes(uint8_t* dst, const uint8_t* srcLast, int64_t count) {
  const hn::ScalableTag<L> d;
  const int64_t n = static_cast<int64_t>(hn::Lanes(d));
  constexpr int64_t P = sizeof(L);
  int64_t k = 0;
  // The vector at k covers destination pixels k .. k+n-1, read from source
  // pixels last-k-n+1 .. last-k.
  for (; k + n <= count; k += n) {
    const uint8_t* from = srcLast - (k + n - 1) * P;
    if constexpr (P == 1) {
      hn::StoreU(ReverseBytes(d, hn::LoadU(d, from)), d, dst + k);
    } else {
      const auto v = hn::LoadU(d, reinterpret_cast<const L*>(from));
      hn::StoreU(hn::Reverse(d, v), d, reinterpret_cast<L*>(dst + k * P));
    }
  }
  for (; k < count; ++k) std::memcpy(dst + k * P, srcLast - k * P, P);
}

void CopyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes) {
  switch (pixelBytes) {
    case 1: return CopyReversedLanes<uint8_t>(dst, srcLast, count);
    case 2: return CopyReversedLanes<uint16_t>(dst, srcLast, count);
    case 4: return CopyReversedLanes<uint32_t>(dst, srcLast, count);
    case 8: return CopyReversedLanes<uint64_t>(dst, srcLast, count);
    default: plain::copyReversed(dst, srcLast, count, pixelBytes);
  }
}

// Blocks of whole pixels: destination channels 0..2 from the source, channel
// 3 loaded and stored back; the last pixels one by one.
template <typename T>
HWY_INLINE void CopyAC4(const T* src, T* dst, int64_t count) {
  const hn::ScalableTag<T> d;
  const int64_t n = static_cast<int64_t>(hn::Lanes(d));
  const auto lane = hn::And(hn::Iota(d, 0), hn::Set(d, T{3}));
  const auto copy = hn::Ne(lane, hn::Set(d, T{3}));
  int64_t i = 0;
  for (; i + n <= count; i += n)
    hn::StoreU(hn::IfThenElse(copy, hn::LoadU(d, src + i), hn::LoadU(d, dst + i)), d, dst + i);
  for (; i < count; i += 4) {
    dst[i] = src[i];
    dst[i + 1] = src[i + 1];
    dst[i + 2] = src[i + 2];
  }
}

void CopyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count) { CopyAC4(src, dst, count); }
void CopyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count) { CopyAC4(src, dst, count); }

}  // namespace oxv::borderk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <xmmintrin.h>

#include "frame/simd.h"

namespace oxv::borderk {

HWY_EXPORT(FillPattern);
HWY_EXPORT(CopyReversed);
HWY_EXPORT(CopyAC4_8u);
HWY_EXPORT(CopyAC4_16u);

namespace simd {
void fillPattern(uint8_t* dst, int64_t bytes, const Pattern& pat, bool stream) {
  HWY_DYNAMIC_DISPATCH(FillPattern)(dst, bytes, pat, stream);
}
void copyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes) {
  HWY_DYNAMIC_DISPATCH(CopyReversed)(dst, srcLast, count, pixelBytes);
}
void copyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count) {
  HWY_DYNAMIC_DISPATCH(CopyAC4_8u)(src, dst, count);
}
void copyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count) {
  HWY_DYNAMIC_DISPATCH(CopyAC4_16u)(src, dst, count);
}
}  // namespace simd

void fillPatternDispatch(uint8_t* dst, int64_t bytes, const Pattern& pat, bool stream) {
  if (oxv::simd::enabled()) return simd::fillPattern(dst, bytes, pat, stream);
  plain::fillPattern(dst, bytes, pat);
}

void copyReversedDispatch(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes) {
  const bool lanes = pixelBytes == 1 || pixelBytes == 2 || pixelBytes == 4 || pixelBytes == 8;
  if (lanes && oxv::simd::enabled()) return simd::copyReversed(dst, srcLast, count, pixelBytes);
  plain::copyReversed(dst, srcLast, count, pixelBytes);
}

void copyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count) {
  if (oxv::simd::enabled()) return simd::copyAC4_8u(src, dst, count);
  plain::copyAC4_8u(src, dst, count);
}

void copyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count) {
  if (oxv::simd::enabled()) return simd::copyAC4_16u(src, dst, count);
  plain::copyAC4_16u(src, dst, count);
}

void storeFence() { _mm_sfence(); }

}  // namespace oxv::borderk
#endif  // HWY_ONCE
