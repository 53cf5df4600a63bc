// 8u flat morphology vector kernel for arbitrary masks (the generic kernel),
// compiled per target and chosen at run time.  Same bytes as the plain
// kernel; loads only the listed taps' bytes, stores exactly rowBytes bytes of
// each destination row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_mask_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

// Offsets table path: up to this many selected elements.
constexpr int kMaxTableTaps = 127;

template <bool kMax>
void MaskGeneric(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels) {
  const uint8_t* lists = maskColumnLists(mask, maskW, maskH);
  const int64_t c = channels;
  const uint8_t identity = kMax ? 0 : 255;

  // Collect the byte offsets r x srcStep + col x c, in list order.
  int64_t offsets[kMaxTableTaps];
  int64_t taps = 0;
  bool table = true;
  for (int64_t r = 0; r < maskH && table; ++r) {
    const int64_t block = r * (maskW + 1);
    const int64_t n = loadU16(lists, block);
    for (int64_t j = 0; j < n; ++j) {
      if (taps == kMaxTableTaps) {
        table = false;
        break;
      }
      offsets[taps++] = r * srcStep + int64_t{loadU16(lists, block + 1 + j)} * c;
    }
  }

  if (table && taps == 0) {
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* o = dst + y * dstStep;
      ForEachUnit(rowBytes, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        hn::StoreU(hn::Set(d, identity), d, o + x);
      });
    }
    return;
  }

  // Folds the taps of `group` destination rows (srcStep apart) at byte x.
  // Table path: the offsets; list path: the lists walked afresh.
  auto foldTaps = [&](auto d, const uint8_t* s, int64_t x, auto group, auto& acc)
                      OXV_MORPH_LAMBDA_INLINE {
    constexpr int G = decltype(group)::value;
    if (table) {
      for (int64_t t = 0; t < taps; ++t) {
        const uint8_t* q = s + x + offsets[t];
        for (int g = 0; g < G; ++g) acc[g] = Fold<kMax>(acc[g], hn::LoadU(d, q + g * srcStep));
      }
      return;
    }
    for (int64_t r = 0; r < maskH; ++r) {
      const int64_t block = r * (maskW + 1);
      const int64_t n = loadU16(lists, block);
      const uint8_t* row = s + r * srcStep + x;
      for (int64_t j = 0; j < n; ++j) {
        const uint8_t* q = row + int64_t{loadU16(lists, block + 1 + j)} * c;
        for (int g = 0; g < G; ++g) acc[g] = Fold<kMax>(acc[g], hn::LoadU(d, q + g * srcStep));
      }
    }
  };

  int64_t y = 0;
  for (; y + 4 <= rows; y += 4) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnit(rowBytes, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::Vec<decltype(d)> acc[4];
      for (int g = 0; g < 4; ++g) acc[g] = hn::Set(d, identity);
      foldTaps(d, s, x, Four{}, acc);
      for (int g = 0; g < 4; ++g) hn::StoreU(acc[g], d, o + g * dstStep + x);
    });
  }
  for (; y < rows; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnit(rowBytes, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::Vec<decltype(d)> acc[1] = {hn::Set(d, identity)};
      foldTaps(d, s, x, One{}, acc);
      hn::StoreU(acc[0], d, o + x);
    });
  }
}

void MaskGenericMax(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                    int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                    const uint8_t* mask, int32_t channels) {
  MaskGeneric<true>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void MaskGenericMin(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                    int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                    const uint8_t* mask, int32_t channels) {
  MaskGeneric<false>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}

#else  // not a vector target: never dispatched to

void MaskGenericMax(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t,
                    int64_t, const uint8_t*, int32_t) {}
void MaskGenericMin(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t,
                    int64_t, const uint8_t*, int32_t) {}

#endif

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(MaskGenericMax);
HWY_EXPORT(MaskGenericMin);

namespace vec {
void maskGeneric(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst,
                 int64_t dstStep, int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels) {
  if (op == MorphOpDilate)
    return HWY_DYNAMIC_DISPATCH(MaskGenericMax)(src, srcStep, dst, dstStep, rowBytes, rows,
                                                maskW, maskH, mask, channels);
  HWY_DYNAMIC_DISPATCH(MaskGenericMin)(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,
                                       mask, channels);
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
