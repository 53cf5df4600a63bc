// Byte-level kernels of the border family: periodic pattern fills (fills,
// constant borders, long replicated runs), reversed pixel runs (mirrored
// borders) and the keep-channel-3 copies.  Each has a plain kernel here (the
// reference, and what runs below AVX2) and a vector kernel in
// border_kernels_simd.cpp; the dispatching entries pick one and give the
// same bytes.  No kernel reads or writes a byte outside its run.
#pragma once
#include <cstdint>
#include <cstring>

namespace oxv::borderk {

// A pixel of up to 16 bytes repeated from phase 0 over kBytes bytes.  Every
// multiple of kPeriod bytes starts a pixel again (kPeriod is a multiple of
// every pixel size 1, 2, 3, 4, 6, 8, 12, 16), and any read of a vector of up
// to 64 bytes at an offset below 3 x 64 stays inside the buffer.
struct Pattern {
  static constexpr int64_t kPeriod = 192;
  static constexpr int64_t kBytes = 256;
  alignas(64) uint8_t bytes[kBytes];
  bool uniform;  // every byte equal: bytes[0]
};

inline void makePattern(Pattern& pat, const void* pixel, int pixelBytes) {
  std::memcpy(pat.bytes, pixel, static_cast<size_t>(pixelBytes));
  int64_t have = pixelBytes;
  while (have < Pattern::kBytes) {
    const int64_t n = have < Pattern::kBytes - have ? have : Pattern::kBytes - have;
    std::memcpy(pat.bytes + have, pat.bytes, static_cast<size_t>(n));
    have += n;
  }
  pat.uniform = true;
  for (int i = 1; i < pixelBytes; ++i)
    if (pat.bytes[i] != pat.bytes[0]) pat.uniform = false;
}

// Up to 64 bytes between distinct ranges with two overlapping moves of a
// fixed size (no call for the short runs of border rows).
// `tail` is n - kPiece, at least 0.
template <size_t kPiece>
inline void movePair(uint8_t* d, const uint8_t* s, size_t tail) {
  std::memcpy(d, s, kPiece);
  std::memcpy(d + tail, s + tail, kPiece);
}

inline void copySmall(uint8_t* d, const uint8_t* s, int64_t n) {
  if (n <= 1) {
    if (n == 1) d[0] = s[0];
    return;
  }
  const size_t u = static_cast<size_t>(n);
  if (u >= 32) return movePair<32>(d, s, u - 32);
  if (u >= 16) return movePair<16>(d, s, u - 16);
  if (u >= 8) return movePair<8>(d, s, u - 8);
  if (u >= 4) return movePair<4>(d, s, u - 4);
  movePair<2>(d, s, u - 2);
}

// Any length, ordinary stores.
inline void copyBytes(uint8_t* d, const uint8_t* s, int64_t n) {
  if (n <= 64)
    copySmall(d, s, n);
  else
    std::memcpy(d, s, static_cast<size_t>(n));
}

// n bytes of one value, ordinary stores.
inline void setBytes(uint8_t* d, uint8_t v, int64_t n) {
  if (n > 64) {
    std::memset(d, v, static_cast<size_t>(n));
    return;
  }
  uint8_t run[64];
  std::memset(run, v, sizeof(run));
  copySmall(d, run, n);
}

namespace plain {

// `bytes` bytes of the pattern from phase 0, ordinary stores.
inline void fillPattern(uint8_t* dst, int64_t bytes, const Pattern& pat) {
  if (pat.uniform) return setBytes(dst, pat.bytes[0], bytes);
  while (bytes >= Pattern::kPeriod) {
    std::memcpy(dst, pat.bytes, Pattern::kPeriod);
    dst += Pattern::kPeriod;
    bytes -= Pattern::kPeriod;
  }
  copyBytes(dst, pat.bytes, bytes);
}

// dst pixel k = src pixel (last - k) for k = 0 .. count-1, where srcLast
// points at pixel `last`.
template <int P>
inline void copyReversedPixels(uint8_t* dst, const uint8_t* srcLast, int64_t count) {
  for (int64_t k = 0; k < count; ++k) std::memcpy(dst + k * P, srcLast - k * P, P);
}

inline void copyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes) {
  switch (pixelBytes) {
    case 1: return copyReversedPixels<1>(dst, srcLast, count);
    case 2: return copyReversedPixels<2>(dst, srcLast, count);
    case 3: return copyReversedPixels<3>(dst, srcLast, count);
    case 4: return copyReversedPixels<4>(dst, srcLast, count);
    case 6: return copyReversedPixels<6>(dst, srcLast, count);
    case 8: return copyReversedPixels<8>(dst, srcLast, count);
    case 12: return copyReversedPixels<12>(dst, srcLast, count);
    case 16: return copyReversedPixels<16>(dst, srcLast, count);
    default:
      for (int64_t k = 0; k < count; ++k)
        std::memcpy(dst + k * pixelBytes, srcLast - k * pixelBytes, static_cast<size_t>(pixelBytes));
  }
}

// Channels 0..2 of count/4 four-element pixels; channel 3 of dst untouched.
inline void copyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count) {
  for (int64_t i = 0; i < count; i += 4) {
    dst[i] = src[i];
    dst[i + 1] = src[i + 1];
    dst[i + 2] = src[i + 2];
  }
}
inline void copyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count) {
  for (int64_t i = 0; i < count; i += 4) {
    dst[i] = src[i];
    dst[i + 1] = src[i + 1];
    dst[i + 2] = src[i + 2];
  }
}

}  // namespace plain

// ---- whole border images in one pass ----
// The rows of a border copy whose destination rows hold at most 32767 bytes
// and whose source rows at least 32: each destination row is built from its
// source row (the row the border kind maps it to) in one pass: the border
// pixels of both sides as a few vectors gathered by per-image byte indices
// (or the border value), then the source bytes.  Every store is ordinary and
// lies inside the row.
struct BorderRowsJob {
  const uint8_t* src;  // the source region's first pixel
  int64_t srcStep;
  uint8_t* dst;  // the destination image's top-left pixel
  int64_t dstStep;
  int64_t srcW, srcH, dstW, dstH, top, left;  // pixels; right and bottom follow
  int32_t pixelBytes;                          // 1 .. 16
  int32_t kind;                                // kBorderRows* below
  const Pattern* pattern;                      // the border value (constant kind)
  bool bands;  // constant kind: also the rows above and below the region
};
inline constexpr int32_t kBorderRowsReplicate = 0;
inline constexpr int32_t kBorderRowsMirror = 1;
inline constexpr int32_t kBorderRowsConstant = 2;
inline constexpr int64_t kBorderRowsMaxRowBytes = 32767;
inline constexpr int64_t kBorderRowsMinSrcBytes = 32;

// Runs the job and returns true, or returns false having written nothing
// (vector kernels off, or a shape the one-pass kernel does not take: rows
// outside the byte limits above, or borders needing too many vectors).
bool borderRows(const BorderRowsJob& job);

namespace simd {
// Vector kernels (one per target, chosen at run time).  Call only when
// oxv::simd::enabled().  fillPattern with stream = true writes the whole
// 64-byte lines of the run with non-temporal stores (no fence: the caller
// issues it).
void fillPattern(uint8_t* dst, int64_t bytes, const Pattern& pat, bool stream);
// pixelBytes 1, 2, 4 or 8.
void copyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes);
void copyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count);
void copyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count);
}  // namespace simd

// ---- dispatching entries ----
// stream = true asks for non-temporal stores where the vector kernel runs;
// the plain kernel keeps ordinary stores.  The caller issues the fence.
void fillPatternDispatch(uint8_t* dst, int64_t bytes, const Pattern& pat, bool stream);
void copyReversedDispatch(uint8_t* dst, const uint8_t* srcLast, int64_t count, int pixelBytes);

// Short ordinary runs go to the plain kernel at once: as fast, no dispatch.
inline void fillPattern(uint8_t* dst, int64_t bytes, const Pattern& pat, bool stream) {
  if (bytes <= 0) return;
  if (!stream && (pat.uniform || bytes < 64)) return plain::fillPattern(dst, bytes, pat);
  fillPatternDispatch(dst, bytes, pat, stream);
}

template <int P>
inline void copyReversed(uint8_t* dst, const uint8_t* srcLast, int64_t count) {
  if (count * P < 32 || (P != 1 && P != 2 && P != 4 && P != 8))
    return plain::copyReversedPixels<P>(dst, srcLast, count);
  copyReversedDispatch(dst, srcLast, count, P);
}
void copyAC4_8u(const uint8_t* src, uint8_t* dst, int64_t count);
void copyAC4_16u(const uint16_t* src, uint16_t* dst, int64_t count);
// Orders the non-temporal stores issued so far before later stores.
void storeFence();

}  // namespace oxv::borderk
