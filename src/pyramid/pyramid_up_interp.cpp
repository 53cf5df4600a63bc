// Pyramids, layer up: the seven members of the generic pass.  Each builds the
// weight table, then runs the row and the column pass: through the vector
// kernels where the processor has them (the drivers below list, for every
// output, the positions that reach it), else through the plain kernel.  A
// kernel too long for the vector kernels' stack tiles (a window beyond 128
// positions for one channel, 42 for three, or 256 contributions to one
// destination row) takes the plain pass.  The drivers and kernels keep some
// 20 KB on the stack.
#include <type_traits>

#include "frame/simd.h"
#include "pyramid/pyramid_up.h"
#include "pyramid/pyramid_up_interp.h"

namespace oxv::pyramid {
namespace {

using namespace up;

// Placements of the positions of a sliding window, each computed once while
// the window holds it (a window longer than the ring recomputes, which gives
// the same values).
class PlacementRing {
 public:
  PlacementRing(float rate, int64_t hk, int64_t sigma) : rate_(rate), hk_(hk), sigma_(sigma) {
    for (int64_t& t : tag_) t = std::numeric_limits<int64_t>::min();
  }
  struct Entry {
    Placement p;
    Reach r;
  };
  const Entry& at(int64_t s) {
    const size_t slot = static_cast<size_t>(s) & (kSlots - 1);
    if (tag_[slot] != s) {
      tag_[slot] = s;
      entry_[slot].p = place(s, rate_);
      entry_[slot].r = reachOf(entry_[slot].p, hk_, sigma_);
    }
    return entry_[slot];
  }

 private:
  static constexpr size_t kSlots = 128;
  float rate_;
  int64_t hk_, sigma_;
  int64_t tag_[kSlots];
  Entry entry_[kSlots];
};

// The tap and weight of one contribution.
template <class P>
void contribution(const Placement& p, int64_t o, int64_t hk, const typename P::Tap* taps,
                  int32_t* tap, float* w) {
  const int64_t i = o - (p.f - hk);
  if (p.exact) {
    *w = static_cast<float>(taps[i]);
    *tap = std::is_same_v<typename P::Tap, int16_t> ? static_cast<int32_t>(taps[i]) : kFractional;
  } else {
    *w = weightAt<P>(p, o, hk, taps);
    *tap = kFractional;
  }
}

template <class P>
bool rowPassVector(const PassGeometry& g, const typename P::Pixel* bordered,
                   const typename P::Tap* taps, const float* R, typename P::Acc* inter,
                   RowChunkFn kernel) {
  using Acc = typename P::Acc;
  constexpr int32_t kMaxOutputs = 256, kMaxEntries = 512;
  const int64_t C = g.channels;
  const int64_t maxPositions = kTileValues / (C * kTileLanes);
  int32_t first[kMaxOutputs + 1];
  int32_t pos[kMaxEntries], tap[kMaxEntries];
  float w[kMaxEntries];
  PlacementRing ring(g.rate, g.half, g.sigma);

  // The margins of every intermediate row stay zero.
  const int64_t margin = g.half * C;
  for (int64_t y = 0; y < g.bh && margin > 0; ++y) {
    Acc* row = inter + y * g.interStride();
    zeroBytesUnchecked(row, margin * static_cast<int64_t>(sizeof(Acc)));
    zeroBytesUnchecked(row + margin + g.dstW * C, margin * static_cast<int64_t>(sizeof(Acc)));
  }

  const int64_t last = g.rowLast();
  int64_t sFirst = -g.c;  // the first position that reaches the current output or later
  int64_t d = 0;
  while (d < g.dstW) {
    while (sFirst <= last && ring.at(sFirst).r.hi < d) ++sFirst;
    const int64_t base = sFirst;
    int64_t top = base - 1;  // the last position the chunk reads
    int32_t outputs = 0, entries = 0;
    first[0] = 0;
    int64_t sOut = sFirst;
    while (d + outputs < g.dstW && outputs < kMaxOutputs) {
      const int64_t o = d + outputs;
      while (sOut <= last && ring.at(sOut).r.hi < o) ++sOut;
      int32_t e = entries;
      bool fits = true;
      int64_t s = sOut;
      for (; s <= last; ++s) {
        const PlacementRing::Entry& pe = ring.at(s);
        if (pe.r.lo > o) break;
        if (e == kMaxEntries || s - base >= maxPositions) {
          fits = false;
          break;
        }
        pos[e] = static_cast<int32_t>(s - base);
        contribution<P>(pe.p, o, g.half, taps, &tap[e], &w[e]);
        ++e;
      }
      if (!fits) break;
      entries = e;
      top = std::max(top, s - 1);
      first[++outputs] = entries;
    }
    if (outputs == 0) return false;  // one output's window exceeds the tiles
    RowChunk k;
    k.bordered = bordered + (base + g.half) * C;
    k.borderedStride = g.bw * C;
    k.rows = g.bh;
    k.positions = static_cast<int32_t>(std::max<int64_t>(top - base + 1, 0));
    k.outputs = outputs;
    k.first = first;
    k.pos = pos;
    k.tap = tap;
    k.w = w;
    k.R = R + d;
    k.inter = inter + margin + d * C;
    k.interStride = g.interStride();
    kernel(k);
    d += outputs;
  }
  return true;
}

template <class P>
bool columnPassVector(const PassGeometry& g, const typename P::Acc* inter,
                      const typename P::Tap* taps, const float* R, typename P::Pixel* dst,
                      int64_t dstStep, ColumnRowFn kernel) {
  constexpr int32_t kMaxEntries = 256;
  const void* rows[kMaxEntries];
  int32_t tap[kMaxEntries];
  float w[kMaxEntries];
  PlacementRing ring(g.rate, g.half, g.sigma);
  const int64_t last = g.columnLast();
  const int64_t C = g.channels;
  int64_t sFirst = -g.c;
  for (int64_t r = 0; r < g.dstH; ++r) {
    while (sFirst <= last && ring.at(sFirst).r.hi < r) ++sFirst;
    int32_t count = 0;
    for (int64_t s = sFirst; s <= last; ++s) {
      const PlacementRing::Entry& pe = ring.at(s);
      if (pe.r.lo > r) break;
      if (count == kMaxEntries) return false;
      rows[count] = inter + (s + g.half) * g.interStride() + g.half * C;
      contribution<P>(pe.p, r, g.half, taps, &tap[count], &w[count]);
      ++count;
    }
    ColumnRow k;
    k.rows = rows;
    k.tap = tap;
    k.w = w;
    k.count = count;
    k.values = g.dstW * C;
    k.R = R[r];
    k.dst = reinterpret_cast<uint8_t*>(dst) + r * dstStep;
    kernel(k);
  }
  return true;
}

template <class P>
void interpolate(const typename P::Pixel* bordered, int64_t bw, int64_t bh, int64_t half,
                 typename P::Pixel* dst, int64_t dstStep, int64_t dstW, int64_t dstH, float rate,
                 const typename P::Tap* taps, int64_t channels, void* pWork1, void* pWork2,
                 UpKernel which) {
  using Acc = typename P::Acc;
  const PassGeometry g = passGeometry(bw, bh, half, dstW, dstH, channels, rate, taps);
  float* const table = static_cast<float*>(pWork1);
  buildWeightTable<P>(g, taps, table);
  const float* const R = table + half;
  Acc* const inter = static_cast<Acc*>(pWork2);
  const RowChunkFn rowKernel = simd::enabled() ? vectorRowChunk(which) : nullptr;
  if (rowKernel == nullptr || !rowPassVector<P>(g, bordered, taps, R, inter, rowKernel))
    rowPassPlain<P>(g, bordered, taps, R, inter);
  const ColumnRowFn columnKernel = simd::enabled() ? vectorColumnRow(which) : nullptr;
  if (columnKernel == nullptr ||
      !columnPassVector<P>(g, inter, taps, R, dst, dstStep, columnKernel)) {
    // The column sums of the 8u and 16u members lie behind the table.
    Acc* const colAcc = reinterpret_cast<Acc*>(table + g.maxDst + 2 * half);
    columnPassPlain<P>(g, inter, taps, R, dst, dstStep, colAcc);
  }
}

}  // namespace

#define OXV_DEFINE_PYRAMID_UP_INTERPOLATE(tc, T, Tap, P, C, which)                             \
  void pyramidUpInterpolate_##tc(const T* pBordered, ImageSize borderedSize, int64_t half,    \
                                 T* pDst, int32_t dstStep, ImageSize dstRoiSize, float rate,   \
                                 const Tap* pKernel, int32_t /*kernelSize*/, void* pWork1,     \
                                 void* pWork2) {                                               \
    interpolate<P>(pBordered, borderedSize.width, borderedSize.height, half, pDst, dstStep,    \
                   dstRoiSize.width, dstRoiSize.height, rate, pKernel, C, pWork1, pWork2,      \
                   UpKernel::which);                                                           \
  }
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(8u_C1R, uint8_t, int16_t, Arith8u, 1, k8uC1)
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(8u_C3R, uint8_t, int16_t, Arith8u, 3, k8uC3)
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(16u_C1R, uint16_t, int16_t, Arith16u, 1, k16uC1)
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(16u_C3R, uint16_t, int16_t, Arith16u, 3, k16uC3)
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(32f_C1R, float, float, Arith32f, 1, k32fC1)
OXV_DEFINE_PYRAMID_UP_INTERPOLATE(32f_C3R, float, float, Arith32f, 3, k32fC3)
#undef OXV_DEFINE_PYRAMID_UP_INTERPOLATE

void pyramidUpInterpolate_32f_C1R_L(const float* pBordered, const ImageSizeL* pBorderedSize,
                                    int64_t half, float* pDst, int64_t dstStep,
                                    const ImageSizeL* pDstRoiSize, float rate,
                                    const float* pKernel, int32_t /*kernelSize*/, void* pWork1,
                                    void* pWork2) {
  interpolate<Arith32fFused>(pBordered, pBorderedSize->width, pBorderedSize->height, half, pDst,
                             dstStep, pDstRoiSize->width, pDstRoiSize->height, rate, pKernel, 1,
                             pWork1, pWork2, UpKernel::k32fC1Fused);
}

}  // namespace oxv::pyramid
