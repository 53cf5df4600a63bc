// Gaussian filter: the driver in vertical strips (one ring per strip of
// columns), for regions whose rows do not fit the ring the cache holds.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/gaussian/gaussian_rows.h"
#include "frame/request_ahead.h"
#include "frame/stream_destination.h"

namespace oxv::gaussian {

// ---- vertical strips ---------------------------------------------------------------------------
// A wide region whose ring would not stay in the second-level cache is
// filtered in vertical strips, each with a ring of its own width: every
// strip makes exactly the ring values of its pixels that the whole-row
// scheme makes (the same kernel calls, or for position-dependent kernels the
// same outputs of the same calls), so the results are the same bits.  Only
// for integer sources with the vector kernels, any-size kernels up to 31 taps
// (below 9 taps the ring traffic is small and strips only cost), and planes
// that do not overlap (a strip re-reads source columns its neighbour has
// already filtered).  A strip's ring takes about a quarter of the
// second-level cache: strips narrow enough for the first level walk the
// source and destination a few cache lines per row, which the prefetchers do
// not follow on planes larger than the last-level cache.
// Three-channel strips of kernels of 17 taps and more take half the
// second-level cache where the region holds two such strips, else the
// quarter: a quarter gives them strips of 640 pixels or fewer, whose short
// source and destination runs per row cost more than the larger ring
// (measured 5-13 % faster for 21 taps at 3840 pixels, neutral at 7680; no
// gain for 11 taps).  8u strips, which step four rows, take half the
// second-level cache at every width, in strips of at most half the region
// (measured 15 % faster for 21 taps at 1920 pixels: two strips of 960
// pixels rather than four of 512 or fewer).
inline constexpr int64_t kStripRingBytes = 128 * 1024;
inline constexpr int64_t kStripRingBytesC3 = 256 * 1024;

template <typename T, int Ch>
struct GaussianStrip {
  using Traits = GaussianPixelTraits<T, Ch>;
  const GaussianDriverArgs<T>& a;
  RowKernel rowKernel;
  RowRangeKernel range;  // null: the row kernel's outputs do not depend on position
  const float* h;
  int32_t k;
  int64_t r, W, H;
  int64_t p0, p1;  // the strip's pixels
  T* pad;
  float* endRow;         // r * Ch floats
  RowKernel wideKernel;  // non-null: rows are widened into `wide` first
  float* wide;           // (p1 - p0 + 2r) * Ch floats

  // The part in this strip of one call whose output 0 is pixel o, L pixels;
  // `ahead`, when set, is a row read later (its strip part is requested).
  void callPart(const T* row, int64_t o, int64_t L, float* dst, const T* ahead = nullptr) const {
    const int64_t q0 = o > p0 ? o : p0;
    const int64_t q1 = o + L < p1 ? o + L : p1;
    if (q0 >= q1) return;
    if (range != nullptr) {
      range(row + o * Ch, dst + (o - p0) * Ch, L * Ch, (q0 - o) * Ch, (q1 - o) * Ch, h, k,
            ahead != nullptr ? ahead + o * Ch : nullptr);
    } else {
      gaussianRowCall<T, Ch>(rowKernel, wideKernel, wide, row + q0 * Ch, dst + (q0 - p0) * Ch,
                             q1 - q0, h, k, ahead != nullptr ? ahead + q0 * Ch : nullptr);
    }
  }
  void endPart(const GaussianRowPixels<T, Ch>& px, bool left, float* dst) const {
    const int64_t e0 = left ? 0 : W - r;
    if (e0 + r <= p0 || e0 >= p1) return;
    gaussianRowEnd<T, Ch>(px, left, endRow, rowKernel, h, k, pad);
    const int64_t q0 = e0 > p0 ? e0 : p0;
    const int64_t q1 = e0 + r < p1 ? e0 + r : p1;
    std::memcpy(dst + (q0 - p0) * Ch, endRow + (q0 - e0) * Ch,
                static_cast<size_t>((q1 - q0) * Ch) * sizeof(float));
  }
  // gaussianPaddedRow for a wide row, this strip's part.
  void paddedRow(int64_t y, float* dst, const T* ahead = nullptr) const {
    const T* row = srcRow(a.pSrc, a.srcStep, y);
    if ((a.borderType & BorderInMem) == BorderInMem) {
      callPart(row, 0, W, dst, ahead);
      return;
    }
    const GaussianRowPixels<T, Ch> px(row, W, a.borderType, a.pBorderValue);
    int64_t start = 0;
    if (!px.inMemLeft) {
      endPart(px, true, dst);
      start = r;
    }
    if (px.inMemRight) {
      callPart(row, start, W - start, dst, ahead);
      return;
    }
    if (W - start > r) callPart(row, start, W - start - r, dst, ahead);
    endPart(px, false, dst);
  }
  void constantRow(float* dst) const { gaussianConstantRow<T, Ch>(dst, p1 - p0, a.pBorderValue); }
  // gaussianSourceRow, this strip's part.
  void sourceRow(int64_t y, float* dst) const {
    if ((a.borderType & BorderInMem) == BorderInMem) {
      callPart(srcRow(a.pSrc, a.srcStep, y), 0, W, dst);
      return;
    }
    int64_t chosen = 0;
    if (!sourceRowFor(y, H, a.borderType, &chosen)) {
      constantRow(dst);
      return;
    }
    paddedRow(chosen, dst);
  }
};

// Whether any byte the driver may read from the source lies in the
// destination rows: the region, and r rows above (below) it where the top
// (bottom) border is in memory, r pixels left (right) of it where that side
// is (a.borderType is normalised).
template <typename T, int Ch>
bool gaussianPlanesMayOverlap(const GaussianDriverArgs<T>& a, int64_t r) {
  const int64_t px = int64_t{sizeof(T)} * Ch;
  const int64_t W = a.roiSize.width, H = a.roiSize.height;
  const uint32_t bt = a.borderType;
  const int64_t top = (bt & BorderInMemTop) != 0 ? r : 0;
  const int64_t bottom = (bt & BorderInMemBottom) != 0 ? r : 0;
  const int64_t left = (bt & BorderInMemLeft) != 0 ? r : 0;
  const int64_t right = (bt & BorderInMemRight) != 0 ? r : 0;
  const RowSpan source{a.pSrc, a.srcStep, -top, H + top + bottom, -left * px, (W + right) * px};
  const RowSpan destination{a.pDst, a.dstStep, 0, H, 0, W * px};
  return rowSpansOverlap(source, destination);
}

// Runs the whole region in strips and returns true, or returns false when
// strips do not apply.
template <typename T, int Ch>
bool gaussianDriverStrips(const GaussianDriverArgs<T>& a, const GaussianKernelTable& kernels) {
  using Traits = GaussianPixelTraits<T, Ch>;
  if constexpr (!std::is_integral_v<T>) {
    return false;
  } else {
    if (&kernels != gaussianVectorKernels()) return false;
    const int32_t k = specKernelSize(a.pSpec);
    const int64_t r = k >> 1;
    const int32_t t = gaussianTapClass(k);
    const int64_t W = a.roiSize.width;
    const int64_t H = a.roiSize.height;
    const int64_t ringBytes = int64_t{k} * W * Ch * 4;
    // 8u rows, whose strips step four destination rows at a time (below),
    // take strips from a quarter of the ring size on, at most half the
    // region wide: the four-row steps load about 4.25 ring rows per output
    // vector in place of k, which pays for the strips once the whole-row
    // ring is no longer near the first-level cache (rings of 84 KiB, 11
    // taps at 1920 pixels one-channel and 640 three-channel: 12-20 %
    // faster; a 28 KiB ring, 11 taps at 640 pixels one-channel: 14 % slower
    // in strips).
    constexpr bool kFourRowStrips = std::is_same_v<T, uint8_t>;
    if (t != 3 || r > 15 || 2 * ringBytes < (kFourRowStrips ? 1 : 4) * kStripRingBytes) return false;
    // Strip width: a multiple of 16 pixels, at least 4r and 64.
    auto stripWidth = [&](int64_t bytes, bool halfRegion) {
      int64_t pixels = bytes / (int64_t{k} * Ch * 4) / 16 * 16;
      if (halfRegion && pixels > W / 32 * 16) pixels = W / 32 * 16;
      if (pixels < 64) pixels = 64;
      if (pixels < 4 * r) pixels = (4 * r + 15) / 16 * 16;
      return pixels;
    };
    int64_t ws = stripWidth(kStripRingBytes, kFourRowStrips);
    if (Ch == 3 && r >= 8 && (kFourRowStrips || W >= 2 * stripWidth(kStripRingBytesC3, false)))
      ws = stripWidth(kStripRingBytesC3, kFourRowStrips);
    if (W < 2 * ws) return false;
    RowRangeKernel range = nullptr;
    if (Ch == 1 && t == 3) {
      range = gaussianVectorRowRangeC1(Traits::kTypeIndex, k);
      if (range == nullptr) return false;
    }
    if (gaussianPlanesMayOverlap<T, Ch>(a, r)) return false;

    ColumnKernel column = kernels.column[4 * Traits::kColumnGroup + t];
    if (t == 3) {
      if (const ColumnKernel fast = gaussianVectorColumnNoScratch(Traits::kColumnGroup, k))
        column = fast;
    }
    const RowKernel rowKernel = kernels.row[4 * Traits::kRowGroup + t];
    const float* h = halfKernelOf(a.pSpec);
    const int32_t exceeds =
        gaussianExceedsCache(gaussianCacheMeasure(W, H, Ch * Traits::kCacheBytesPerElement));
    uint8_t* base = alignUp(a.pBuffer, 64);
    const int64_t stripStep = (ws * Ch * 4 + 63) / 64 * 64;
    // 8u strips: four destination rows per column pass where the buffer
    // holds a ring of k + 3 strip rows with the pad (and the widened row)
    // behind it (it does whenever strips apply, W >= 2 ws).
    ColumnFourRowsKernel fourRows = nullptr;
    const int64_t fourRowBytes = (k + 4 + (kWidensRows<T, Ch> ? 1 : 0)) * stripStep +
                                 (kWidensRows<T, Ch> ? 2 * r * Ch * 4 : 0) + 64;
    if (std::is_same_v<T, uint8_t> && fourRowBytes <= lBufferSize(W, k, Ch) &&
        gaussianVectorColumnTwoRows(Traits::kColumnGroup, k) != nullptr)
      fourRows = gaussianVectorColumnFourRows8u(k);
    const int32_t slots = fourRows != nullptr ? k + 3 : k + 1;
    T* pad = reinterpret_cast<T*>(base + slots * stripStep);
    // The widened row one strip step behind the pad (3r pixels): slots + 2
    // strip steps and 2r pixels in all, inside the whole-row buffer since
    // W >= 2 ws.
    RowKernel wideKernel = nullptr;
    float* wide = reinterpret_cast<float*>(base + (slots + 1) * stripStep);
    if (kWidensRows<T, Ch> &&
        (slots + 2) * stripStep + 2 * r * Ch * 4 + 64 <= lBufferSize(W, k, Ch))
      wideKernel = kernels.row[4 * kRowGroup32fC3 + t];
    float endRow[16 * 3];
    const uint32_t bt = a.borderType;
    const bool sidesInMem =
        (bt & (BorderInMemLeft | BorderInMemRight)) == (BorderInMemLeft | BorderInMemRight);
    const uint32_t kind = bt & 0x0F;
    // One-channel strips: two destination rows per column pass where the
    // vector kernel exists (half the ring loads; measured no gain for three
    // channels, which step two rows only after their four-row steps).  The
    // strip ring then holds k + 1 rows (the strip step left free by the
    // column kernels that write no scratch), row s in slot (s + r) mod
    // (k + 1).
    const ColumnTwoRowsKernel twoRows = Ch == 1 || fourRows != nullptr
                                            ? gaussianVectorColumnTwoRows(Traits::kColumnGroup, k)
                                            : nullptr;

    for (int64_t p0 = 0; p0 < W; p0 += ws) {
      const int64_t p1 = p0 + ws < W ? p0 + ws : W;
      const int64_t n = (p1 - p0) * Ch;
      const GaussianStrip<T, Ch> st{a, rowKernel, range, h, k, r, W, H, p0, p1, pad, endRow,
                                    wideKernel, wide};
      auto ring = [&](int64_t i) { return reinterpret_cast<float*>(base + i * stripStep); };
      auto columnPass = [&](int32_t centre, int64_t y) {
        column(base, stripStep, centre, rowAt(a.pDst, a.dstStep, y) + p0 * Ch, n, h, k, exceeds);
      };
      int32_t w = k - 1;
      int32_t c = static_cast<int32_t>(r);
      auto advance = [&] {
        if (++w == k) w = 0;
        if (++c == k) c = 0;
      };
      auto slotOf = [&](int64_t s) { return static_cast<int32_t>((s + r) % slots); };
      // Source row s (r <= s < H + r) into its slot, then destination rows
      // y and y + 1 from the window.
      auto fill = [&](int64_t s) {
        float* dst = ring(slotOf(s));
        // The strip's part of the source row two rows ahead is requested
        // while this one is read (rows of a strip are a few cache lines
        // each, which the prefetchers do not follow far enough): along the
        // widening where rows are widened and by the one-channel range
        // kernels (a burst of requests would wait for free miss buffers),
        // else before the row.
        const T* ahead = nullptr;
        if (s + 2 >= 0 && s + 2 < H) {
          ahead = srcRow(a.pSrc, a.srcStep, s + 2);
          if (wideKernel == nullptr && range == nullptr) {
            requestAhead(ahead + p0 * Ch, (p1 - p0) * Ch * int64_t{sizeof(T)});
            ahead = nullptr;
          }
        }
        if (bt == BorderInMem || (s < H && sidesInMem)) {
          st.callPart(srcRow(a.pSrc, a.srcStep, s), 0, W, dst, ahead);
        } else if (s < H) {
          st.paddedRow(s, dst, ahead);
        } else {
          st.sourceRow(s, dst);
        }
      };
      auto twoRowSteps = [&] {
        int64_t y0 = 0;
        if (fourRows != nullptr) {
          for (; y0 + 4 <= H; y0 += 4) {
            for (int64_t i = 0; i < 4; ++i) fill(y0 + r + i);
            fourRows(base, stripStep, slotOf(y0), slots,
                     reinterpret_cast<uint8_t*>(rowAt(a.pDst, a.dstStep, y0) + p0 * Ch), a.dstStep,
                     n, h);
          }
        }
        for (int64_t y = y0; y < H; y += 2) {
          const bool both = y + 1 < H;
          fill(y + r);
          if (both) fill(y + r + 1);
          twoRows(base, stripStep, slotOf(y), slots, rowAt(a.pDst, a.dstStep, y) + p0 * Ch,
                  both ? rowAt(a.pDst, a.dstStep, y + 1) + p0 * Ch : nullptr, n, h);
        }
      };
      if (bt == BorderInMem) {
        for (int64_t i = 0; i + 1 < k; ++i) st.callPart(srcRow(a.pSrc, a.srcStep, i - r), 0, W, ring(i));
        if (twoRows != nullptr) {
          twoRowSteps();
          continue;
        }
        for (int64_t y = 0; y < H; ++y) {
          st.callPart(srcRow(a.pSrc, a.srcStep, y + r), 0, W, ring(w));
          columnPass(c, y);
          advance();
        }
        continue;
      }
      for (int64_t s = 0; s < r; ++s) st.sourceRow(s, ring(r + s));
      const size_t rowFloats = static_cast<size_t>(n) * sizeof(float);
      if ((bt & BorderInMemTop) != 0) {
        for (int64_t s = -r; s < 0; ++s) st.paddedRow(s, ring(s + r));
      } else if (kind == BorderConst) {
        for (int64_t i = 0; i < r; ++i) st.constantRow(ring(i));
      } else if (kind == BorderMirror) {
        st.sourceRow(r, ring(0));
        for (int64_t i = 1; i < r; ++i) std::memcpy(ring(i), ring(2 * r - i), rowFloats);
      } else {  // BorderReplicate
        for (int64_t i = 0; i < r; ++i) std::memcpy(ring(i), ring(r), rowFloats);
      }
      if (twoRows != nullptr) {
        twoRowSteps();
        continue;
      }
      int64_t y = 0;
      for (; y < H - r; ++y) {
        if (sidesInMem) {
          st.callPart(srcRow(a.pSrc, a.srcStep, y + r), 0, W, ring(w));
        } else {
          st.paddedRow(y + r, ring(w));
        }
        columnPass(c, y);
        advance();
      }
      for (; y < H; ++y) {
        st.sourceRow(y + r, ring(w));
        columnPass(c, y);
        advance();
      }
    }
    return true;
  }
}

}  // namespace oxv::gaussian
