// One-bit row kernel body in vectors, compiled per target and chosen at run
// time: whole destination bytes, the bits of the plain byte loop.
//
// Sixty-four destination pixels from source bit p on are one 64-bit lane:
// with q = p >> 3 and s = p & 7, the lane holding bytes q .. q + 7 shifted
// right by s, ORed with the lane holding bytes q + 1 .. q + 8 shifted left by
// 8 - s (both place every source byte at the same bits; the second brings in
// the top s bits).  For s = 0 the first lane alone is the window, and byte
// q + 8 is not read.  Elements whose flag is neutral (0x00 for dilation,
// 0xFF for erosion) change nothing and are skipped.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph1u_row_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "frame/simd.h"
#include "morphology/morph1u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph1u::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

// Window at byte `at` and bit s (0 to 7).
template <class D8>
HWY_INLINE hn::Vec<hn::Repartition<uint64_t, D8>> WindowAt(D8 d8, const uint8_t* at, int s) {
  const hn::Repartition<uint64_t, D8> d64;
  const auto lo = hn::BitCast(d64, hn::LoadU(d8, at));
  if (s == 0) return lo;
  const auto hi = hn::BitCast(d64, hn::LoadU(d8, at + 1));
  return hn::Or(hn::ShiftRightSame(lo, s), hn::ShiftLeftSame(hi, 8 - s));
}

template <class D8>
HWY_INLINE hn::Vec<hn::Repartition<uint64_t, D8>> Window(D8 d8, const uint8_t* row, int64_t p) {
  return WindowAt(d8, row + (p >> 3), static_cast<int>(p & 7));
}

// K vectors of destination bytes from source bit sp on.
template <bool kDilate, int K, class D8>
HWY_INLINE void Block(D8 d8, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
                      const uint8_t* flags, int64_t mW, int64_t mH) {
  const hn::Repartition<uint64_t, D8> d64;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d8));
  hn::Vec<decltype(d64)> acc[K];
  for (int k = 0; k < K; ++k) acc[k] = hn::Set(d64, kDilate ? uint64_t{0} : ~uint64_t{0});
  for (int64_t r = 0; r < mH; ++r) {
    const uint8_t* row = src + r * srcStep;
    const uint8_t* f = flags + r * mW;
    for (int64_t c = 0; c < mW; ++c) {
      if (f[c] != (kDilate ? 0xFF : 0x00)) continue;
      for (int k = 0; k < K; ++k) {
        const auto w = Window(d8, row, sp + c + 8 * L * k);
        acc[k] = kDilate ? hn::Or(acc[k], w) : hn::And(acc[k], w);
      }
    }
  }
  for (int k = 0; k < K; ++k) hn::StoreU(hn::BitCast(d8, acc[k]), d8, dst + L * k);
}

template <bool kDilate>
void RowBytes(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
              const uint8_t* flags, int64_t mW, int64_t mH) {
  const hn::ScalableTag<uint8_t> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  int64_t k = 0;
  if (bytes >= L) {
    for (; k + 4 * L <= bytes; k += 4 * L)
      Block<kDilate, 4>(d, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
    for (; k + L <= bytes; k += L)
      Block<kDilate, 1>(d, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
    // The last vector ends at the last byte; it rewrites bytes of the same value.
    if (k < bytes) Block<kDilate, 1>(d, src, srcStep, sp + 8 * (bytes - L), dst + bytes - L, flags, mW, mH);
    return;
  }
  const hn::CappedTag<uint8_t, 8> d8;
  for (; k + 8 <= bytes; k += 8) Block<kDilate, 1>(d8, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
  if (k < bytes && bytes >= 8)
    Block<kDilate, 1>(d8, src, srcStep, sp + 8 * (bytes - 8), dst + bytes - 8, flags, mW, mH);
  else if (k < bytes)
    for (; k < bytes; ++k) {
      uint8_t acc = kDilate ? 0x00 : 0xFF;
      for (int64_t r = 0; r < mH; ++r) {
        const uint8_t* row = src + r * srcStep;
        const uint8_t* f = flags + r * mW;
        for (int64_t c = 0; c < mW; ++c) {
          if (f[c] != (kDilate ? 0xFF : 0x00)) continue;
          const int64_t p = sp + 8 * k + c;
          const int s = static_cast<int>(p & 7);
          const uint8_t* at = row + (p >> 3);
          const uint8_t w = s == 0 ? at[0] : static_cast<uint8_t>((at[0] >> s) | (at[1] << (8 - s)));
          acc = kDilate ? static_cast<uint8_t>(acc | w) : static_cast<uint8_t>(acc & w);
        }
      }
      dst[k] = acc;
    }
}

void RowBytesDilate(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
                    const uint8_t* flags, int64_t mW, int64_t mH) {
  RowBytes<true>(src, srcStep, sp, dst, bytes, flags, mW, mH);
}
void RowBytesErode(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
                   const uint8_t* flags, int64_t mW, int64_t mH) {
  RowBytes<false>(src, srcStep, sp, dst, bytes, flags, mW, mH);
}

// ---- separable passes ----------------------------------------------------------
// Columns are taken in strips of destination bytes.  For each strip and each
// bordered source row (rows -anchorY .. height + bottomReach - 1, the border
// applied as in the bordered copies): level 0 holds the row's pixels from bit
// 0 on, level j the OR (AND) of 2^j consecutive pixels, formed from level j - 1
// by doubling; each pattern's row is the OR (AND) of the windows of its runs
// and goes into a ring of the last maskHeight rows.  A destination row is the
// OR (AND) of the pattern rows of its mask rows.  Level rows and the ring hold
// whole vectors; bits beyond the pixels a row holds are never used.
//
// Where every mask row has the one pattern and the mask is taller than four
// rows, the column pass runs over blocks of maskHeight rows instead (the van
// Herk / Gil-Werman construction): the rows of a complete block are turned into
// their suffix ORs, the rows of the block being filled are ORed into a prefix
// row, and the window of maskHeight rows starting in the first block is one
// suffix row ORed with the prefix row, whatever the mask height.

// Bytes of the stack tile holding the level rows, the ring and one output row.
constexpr int64_t kPassTileBytes = 32768;

HWY_INLINE uint8_t SourceByte(const uint8_t* row, int64_t q, int s, int64_t last) {
  const auto at = [&](int64_t i) -> uint32_t { return i >= 0 && i <= last ? row[i] : 0u; };
  if (s == 0) return static_cast<uint8_t>(at(q));
  return static_cast<uint8_t>((at(q) >> s) | (at(q + 1) << (8 - s)));
}

// Level 0 of one bordered row: byte k holds pixels u0 + 8k .. u0 + 8k + 7.
// `row` is the source row, or null for a row of the border bit.
template <class D8>
HWY_INLINE void BuildRow(D8 d8, const PassCall& c, const uint8_t* row, int64_t u0, int64_t bytes,
                         uint8_t* out) {
  const Mask1u& m = *c.mask;
  const bool replicate = (c.borderType & 0xFu) == BorderReplicate;
  if (row == nullptr) {
    std::memset(out, c.borderValue != 0 ? 0xFF : 0x00, static_cast<size_t>(bytes));
    return;
  }
  const int64_t L = static_cast<int64_t>(hn::Lanes(d8));
  const int64_t w = c.width, p0 = int64_t{c.sb} + u0;
  const int64_t q0 = p0 >> 3, last = (int64_t{c.sb} + w - 1) >> 3;
  const int s = static_cast<int>(p0 & 7);
  // Bytes whose source bytes all lie in the row: vectors, then 8 bytes.
  const int64_t kFirst = std::min(bytes, std::max<int64_t>(0, -q0));
  int64_t k = 0;
  for (; k < kFirst; ++k) out[k] = SourceByte(row, q0 + k, s, last);
  for (; k < bytes && q0 + k + L <= last; k += L)
    hn::StoreU(hn::BitCast(d8, Window(d8, row, 8 * (q0 + k) + s)), d8, out + k);
  for (; k < bytes && q0 + k + 8 <= last; k += 8) {
    uint64_t lo, hi;
    std::memcpy(&lo, row + q0 + k, 8);
    std::memcpy(&hi, row + q0 + k + 1, 8);
    const uint64_t v = s == 0 ? lo : (lo >> s) | (hi << (8 - s));
    std::memcpy(out + k, &v, 8);
  }
  for (; k < bytes; ++k) out[k] = SourceByte(row, q0 + k, s, last);
  // The pixels beside the region.
  const int64_t end = u0 + 8 * bytes;
  const int64_t l0 = std::max(-m.anchorX, u0), l1 = std::min<int64_t>(0, end);
  if (l1 > l0) {
    if (c.borderType & BorderInMemLeft)
      copyBits(row, int64_t{c.sb} + l0, out, l0 - u0, l1 - l0);
    else
      fillBits(out, l0 - u0, l1 - l0, replicate ? bitAt(row, c.sb) : c.borderValue != 0);
  }
  const int64_t r0 = std::max(w, u0), r1 = std::min(w + m.rightReach, end);
  if (r1 > r0) {
    if (c.borderType & BorderInMemRight)
      copyBits(row, int64_t{c.sb} + r0, out, r0 - u0, r1 - r0);
    else
      fillBits(out, r0 - u0, r1 - r0, replicate ? bitAt(row, c.sb + w - 1) : c.borderValue != 0);
  }
}

template <bool kDilate>
bool Passes(const PassCall& c) {
  const hn::ScalableTag<uint8_t> d8;
  const hn::Repartition<uint64_t, decltype(d8)> d64;
  using V = hn::Vec<decltype(d64)>;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d8));
  const Mask1u& m = *c.mask;
  const RowRuns& R = *c.runs;
  const int64_t mW = m.width, mH = m.height, aY = m.anchorY;
  const int64_t w = c.width, h = c.height;
  const int64_t nb = ((int64_t{c.db} + w - 1) >> 3) + 1;
  const int64_t extra = (mW + 6) >> 3;  // level-0 bytes beyond the strip's
  const auto roundL = [&](int64_t x) { return (x + L - 1) / L * L; };
  const auto levelStride = [&](int64_t B) { return roundL(B + extra + (mW >> 3) + 1) + L; };
  const bool blocks = R.patterns == 1 && R.rows == mH && mH > 4;
  const int64_t ringRows = blocks ? 2 * mH + 1 : R.patterns * mH;  // blocks: and the prefix
  const auto tileBytes = [&](int64_t B) {
    return R.levels * levelStride(B) + (ringRows + 1) * roundL(B);
  };
  int64_t B = nb;
  if (tileBytes(B) > kPassTileBytes) {
    B = kPassTileBytes / (R.levels + ringRows + 1) / L * L;
    while (B >= L && tileBytes(B) > kPassTileBytes) B -= L;
    if (B < L) return false;
  }
  const int64_t LS = levelStride(B), RB = roundL(B);
  alignas(64) uint8_t tile[kPassTileBytes];
  std::memset(tile, 0, static_cast<size_t>(tileBytes(B)));
  uint8_t* const levels = tile;
  uint8_t* const ring = tile + R.levels * LS;
  uint8_t* const outRow = ring + ringRows * RB;
  uint8_t* const prefix = ring + 2 * mH * RB;  // blocks only

  const bool constant = (c.borderType & 0xFu) == BorderConst;
  const uint32_t bt = c.borderType;
  const auto op = [](V a, V b) { return kDilate ? hn::Or(a, b) : hn::And(a, b); };
  const V ident = hn::Set(d64, kDilate ? uint64_t{0} : ~uint64_t{0});
  const auto load = [&](const uint8_t* p) { return hn::BitCast(d64, hn::LoadU(d8, p)); };
  const int headBits = static_cast<int>(c.db), tailBits = static_cast<int>((c.db + w) & 7);
  // Blocks of four vectors, then single vectors, over n bytes (a multiple of L).
  const auto forBlocks = [&](int64_t n, auto&& f) {
    int64_t t = 0;
    for (; t + 4 * L <= n; t += 4 * L) f.template operator()<4>(t);
    for (; t < n; t += L) f.template operator()<1>(t);
  };
  const uint8_t* sources[RowRuns::kMaxRows];  // the ring rows of one destination row

  for (int64_t t0 = 0; t0 < nb; t0 += B) {
    const int64_t bytes = std::min(B, nb - t0);
    const int64_t u0 = 8 * t0 - int64_t{c.db} - m.anchorX;
    const int64_t rowBytes = bytes + extra, levelBytes = roundL(rowBytes);
    const int64_t outBytes = roundL(bytes);
    for (int64_t v = -aY; v < h + m.bottomReach; ++v) {
      // The bordered row v: from memory, a replicated region row, or the border.
      const uint8_t* row;
      if (v >= 0 && v < h)
        row = c.src + v * c.srcStep;
      else if (bt & (v < 0 ? BorderInMemTop : BorderInMemBottom))
        row = c.src + v * c.srcStep;
      else if (constant)
        row = nullptr;
      else
        row = c.src + (v < 0 ? 0 : h - 1) * c.srcStep;
      BuildRow(d8, c, row, u0, rowBytes, levels);
      for (int64_t j = 1; j < R.levels; ++j) {
        const uint8_t* prev = levels + (j - 1) * LS;
        uint8_t* cur = levels + j * LS;
        const uint8_t* at = prev + (int64_t{1} << (j - 1) >> 3);
        const int sh = static_cast<int>((int64_t{1} << (j - 1)) & 7);
        forBlocks(levelBytes, [&]<int K>(int64_t t) {
          for (int k = 0; k < K; ++k)
            hn::StoreU(hn::BitCast(d8, op(load(prev + t + k * L), WindowAt(d8, at + t + k * L, sh))),
                       d8, cur + t + k * L);
        });
      }
      const int64_t n = v + aY;  // rows built so far, less one
      for (int64_t p = 0; p < R.patterns; ++p) {
        uint8_t* out = ring + (blocks ? n % (2 * mH) : p * mH + n % mH) * RB;
        const RowRuns::Run* first = R.run + R.runBegin[p];
        const RowRuns::Run* end = R.run + R.runBegin[p + 1];
        forBlocks(outBytes, [&]<int K>(int64_t t) {
          V acc[K];
          for (int k = 0; k < K; ++k) acc[k] = ident;
          for (const RowRuns::Run* r = first; r != end; ++r) {
            const uint8_t* lv = levels + r->level * LS + t;
            const uint8_t* a = lv + (r->first >> 3);
            const int sa = r->first & 7;
            for (int k = 0; k < K; ++k) acc[k] = op(acc[k], WindowAt(d8, a + k * L, sa));
            if (r->second < 0) continue;
            const uint8_t* b = lv + (r->second >> 3);
            const int sb = r->second & 7;
            for (int k = 0; k < K; ++k) acc[k] = op(acc[k], WindowAt(d8, b + k * L, sb));
          }
          for (int k = 0; k < K; ++k) hn::StoreU(hn::BitCast(d8, acc[k]), d8, out + t + k * L);
        });
      }
      const int64_t i = v - m.bottomReach;  // the destination row now complete
      if (blocks) {
        const int64_t j = n % mH;
        const uint8_t* row = ring + n % (2 * mH) * RB;
        forBlocks(outBytes, [&]<int K>(int64_t t) {
          for (int k = 0; k < K; ++k) {
            const V a = load(row + t + k * L);
            hn::StoreU(hn::BitCast(d8, j == 0 ? a : op(load(prefix + t + k * L), a)), d8,
                       prefix + t + k * L);
          }
        });
        if (j == mH - 1) {
          // The block is complete: its window is the prefix; its rows but the
          // first (whose window is this one) become suffixes.
          std::memcpy(outRow, prefix, static_cast<size_t>(outBytes));
          uint8_t* const first = ring + (n - j) % (2 * mH) * RB;
          for (int64_t k = mH - 2; k >= 1; --k)
            forBlocks(outBytes, [&]<int K>(int64_t t) {
              for (int q = 0; q < K; ++q) {
                uint8_t* at = first + k * RB + t + q * L;
                hn::StoreU(hn::BitCast(d8, op(load(at), load(at + RB))), d8, at);
              }
            });
        } else {
          if (i < 0) continue;
          const uint8_t* suffix = ring + i % (2 * mH) * RB;
          forBlocks(outBytes, [&]<int K>(int64_t t) {
            for (int k = 0; k < K; ++k)
              hn::StoreU(hn::BitCast(d8, op(load(suffix + t + k * L), load(prefix + t + k * L))),
                         d8, outRow + t + k * L);
          });
        }
        if (i < 0) continue;
      } else {
      if (i < 0) continue;
      const int64_t base = i % mH;
      for (int64_t k = 0; k < R.rows; ++k) {
        int64_t s = base + R.row[k];
        if (s >= mH) s -= mH;
        sources[k] = ring + (R.pattern[k] * mH + s) * RB;
      }
      forBlocks(outBytes, [&]<int K>(int64_t t) {
        V acc[K];
        for (int k = 0; k < K; ++k) acc[k] = load(sources[0] + t + k * L);
        for (int64_t n = 1; n < R.rows; ++n)
          for (int k = 0; k < K; ++k) acc[k] = op(acc[k], load(sources[n] + t + k * L));
        for (int k = 0; k < K; ++k) hn::StoreU(hn::BitCast(d8, acc[k]), d8, outRow + t + k * L);
      });
      }
      // The first and last bytes of the row keep their bits outside the region.
      uint8_t* d = c.dst + i * c.dstStep + t0;
      if (t0 == 0 && headBits != 0) {
        const uint8_t keep = static_cast<uint8_t>((1u << headBits) - 1);
        outRow[0] = static_cast<uint8_t>((d[0] & keep) | (outRow[0] & ~keep));
      }
      if (t0 + bytes == nb && tailBits != 0) {
        const uint8_t keep = static_cast<uint8_t>(0xFFu << tailBits);
        outRow[bytes - 1] = static_cast<uint8_t>((d[bytes - 1] & keep) | (outRow[bytes - 1] & ~keep));
      }
      std::memcpy(d, outRow, static_cast<size_t>(bytes));
    }
  }
  return true;
}

bool PassesDilate(const PassCall& c) { return Passes<true>(c); }
bool PassesErode(const PassCall& c) { return Passes<false>(c); }

#else  // not a vector target: never dispatched to

bool PassesDilate(const PassCall&) { return false; }
bool PassesErode(const PassCall&) { return false; }

void RowBytesDilate(const uint8_t*, int64_t, int64_t, uint8_t*, int64_t, const uint8_t*, int64_t,
                    int64_t) {}
void RowBytesErode(const uint8_t*, int64_t, int64_t, uint8_t*, int64_t, const uint8_t*, int64_t,
                   int64_t) {}

#endif

}  // namespace oxv::morph1u::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph1u {

HWY_EXPORT(RowBytesDilate);
HWY_EXPORT(RowBytesErode);
HWY_EXPORT(PassesDilate);
HWY_EXPORT(PassesErode);

namespace vec {
void rowBytes(bool dilate, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
              int64_t bytes, const uint8_t* flags, int64_t mW, int64_t mH) {
  (dilate ? HWY_DYNAMIC_DISPATCH(RowBytesDilate) : HWY_DYNAMIC_DISPATCH(RowBytesErode))(
      src, srcStep, sp, dst, bytes, flags, mW, mH);
}

bool passes(bool dilate, const PassCall& call) {
  return dilate ? HWY_DYNAMIC_DISPATCH(PassesDilate)(call) : HWY_DYNAMIC_DISPATCH(PassesErode)(call);
}
}  // namespace vec

}  // namespace oxv::morph1u
#endif  // HWY_ONCE
