// Pyramids, layer up: this spec's size, its layout and its builder (the kernel
// made symmetric and normalised).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "frame/check.h"
#include "frame/check_word.h"
#include "frame/convert.h"
#include "pyramid/pyramid_sizes.h"
#include "pyramid/pyramid_up.h"

namespace oxv::pyramid {
namespace {

// Where Init lays the taps of a record at `base`: the first 32-byte boundary
// behind the record's fixed fields.
uintptr_t tapsAddress(const LayerUpMember& m, uintptr_t base) {
  return (base + static_cast<uintptr_t>(m.recordBytes()) + 31) & ~static_cast<uintptr_t>(31);
}

// The three padding bytes behind binomialRate2 hold a check of the fields
// Init stores, so that a record changed since (a kernel size that keeps the
// work area's place, a larger source size) is told from one Init laid.
template <typename Spec>
constexpr int64_t kCheckOffset = static_cast<int64_t>(offsetof(Spec, binomialRate2)) + 1;
static_assert(offsetof(PyramidLayerUpSpec, channels) == kCheckOffset<PyramidLayerUpSpec> + 3 &&
              offsetof(PyramidLayerUpSpecL, channels) == kCheckOffset<PyramidLayerUpSpecL> + 3);

template <typename Spec>
uint32_t checkWordOf(const Spec& s) {
  uint32_t rateBits;
  std::memcpy(&rateBits, &s.rate, 4);
  return recordCheckWord({static_cast<uint64_t>(static_cast<uint32_t>(s.kernelSize)),
                     static_cast<uint64_t>(static_cast<uint32_t>(s.dataType)), static_cast<uint64_t>(s.srcWidth),
                     static_cast<uint64_t>(s.srcHeight), static_cast<uint64_t>(static_cast<uint32_t>(s.mode)),
                     uint64_t{rateBits}, uint64_t{s.binomialRate2},
                     static_cast<uint64_t>(static_cast<uint32_t>(s.channels))}) &
         0xFFFFFFu;
}

template <typename Spec>
void storeCheckWord(uint8_t* record, const Spec& s) {
  const uint32_t w = checkWordOf(s);
  const uint8_t b[3] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16)};
  std::memcpy(record + kCheckOffset<Spec>, b, 3);
}

template <typename Spec>
bool checkWordHolds(const void* record, const Spec& s) {
  uint8_t b[3];
  std::memcpy(b, static_cast<const uint8_t*>(record) + kCheckOffset<Spec>, 3);
  return (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16) == checkWordOf(s);
}

using i128 = __int128;

constexpr LayerUpMember kMembers[] = {
    {LayerUpForm::k8uC1, DataType8u, 1, false},   {LayerUpForm::k8uC3, DataType8u, 3, false},
    {LayerUpForm::k16uC1, DataType16u, 1, false}, {LayerUpForm::k16uC3, DataType16u, 3, false},
    {LayerUpForm::k32fC1, DataType32f, 1, false}, {LayerUpForm::k32fC3, DataType32f, 3, false},
    {LayerUpForm::k32fC1L, DataType32f, 1, true},
};

// A side beyond 2^58 makes every spec exceed 2^63 - 1 bytes (the formula
// holds 12 (W + 2)(H + 2) >= 36 * 2^58); below it every term fits 128 bits.
constexpr int64_t kSideBeyondAnySpec = int64_t{1} << 58;

i128 alignUp128(i128 v, i128 a) { return (v + a - 1) / a * a; }
i128 max128(i128 a, i128 b) { return a > b ? a : b; }

// ---- the kernel copy ----------------------------------------------------------------
// Only the centre t[h] and the first half t[0 .. h-1] are used; the copy is
// t'[0 .. h-1], t'[h], t'[h-1], ..., t'[0].
bool symmetricTaps(const int16_t* t, int32_t h) {
  for (int32_t i = 0; i < h; ++i)
    if (t[h - 1 - i] != t[h + 1 + i]) return false;
  return true;
}
bool symmetricTaps(const float* t, int32_t h) {
  for (int32_t i = 0; i < h; ++i)
    if (std::fabs(t[h - 1 - i] - t[h + 1 + i]) > FLT_MIN) return false;
  return true;
}

// 16-bit taps to 13 fraction bits.  S = f32(4 centre) + the sum of f32(8 t_i)
// is four times the symmetric kernel's sum.  Each normalised value x (twice
// the stored tap) is truncated toward zero and halved by an arithmetic shift;
// false when a truncated x does not fit 16 bits (tested on the float, so no
// value out of range is ever converted).  With out null only the test runs.
bool normaliseTaps(const int16_t* t, int32_t h, int16_t* out) {
  float side = 0.0f;
  for (int32_t i = 0; i < h; ++i) side = side + static_cast<float>(8 * int32_t{t[i]});
  const float S = static_cast<float>(4 * int32_t{t[h]}) + side;
  if (!(std::fabs(S) > FLT_MIN)) {  // the kernel sums to zero: copied unscaled
    if (out != nullptr)
      for (int32_t i = 0; i <= h; ++i) out[i] = t[i];
    return true;
  }
  auto store = [out](float x, int32_t i) {
    if (!(x > -32769.0f && x < 32768.0f)) return false;
    if (out != nullptr) out[i] = static_cast<int16_t>(truncate(x) >> 1);  // the shift keeps the sign
    return true;
  };
  const float centre = static_cast<float>(4 * int32_t{t[h]}) * 8192.0f / (S * 0.5f) + 0.5f;
  if (!store(centre, h)) return false;
  const float reciprocal = 1.0f / S;
  for (int32_t i = 0; i < h; ++i)
    if (!store(std::fma(static_cast<float>(4 * int32_t{t[i]}) * 16384.0f, reciprocal, 0.5f), i))
      return false;
  return true;
}

// Folds 16 lane sums: lane j plus lane j + 8, then j + 4, j + 2, j + 1.
float fold16(float* lane) {
  for (int32_t width = 8; width >= 1; width /= 2)
    for (int32_t j = 0; j < width; ++j) lane[j] = lane[j] + lane[j + width];
  return lane[0];
}

// The sum of the symmetric float kernel, centre + 2 (t_0 + ... + t_{h-1}), in
// the order of a 16-lane accumulation: full blocks of 16 first-half taps into
// 16 lane sums (lane j += 2 t_{16m + j}, fused), folded and added to the
// centre; the taps left over either as one folded group (five or more) or one
// by one (S = 2 t + S, fused).
float floatKernelSum(const float* t, int32_t h) {
  const int32_t blocks = h / 16;
  float S = t[h];
  if (blocks > 0) {
    float lane[16] = {};
    for (int32_t m = 0; m < blocks; ++m)
      for (int32_t j = 0; j < 16; ++j) lane[j] = std::fma(2.0f, t[16 * m + j], lane[j]);
    S = S + fold16(lane);
  }
  const int32_t base = 16 * blocks, rest = h - base;
  if (rest >= 5) {
    float group[16] = {};
    for (int32_t j = 0; j < rest; ++j) group[j] = 2.0f * t[base + j];
    S = S + fold16(group);
  } else {
    for (int32_t j = 0; j < rest; ++j) S = std::fma(2.0f, t[base + j], S);
  }
  return S;
}

void normaliseTaps(const float* t, int32_t h, float* out) {
  const float S = floatKernelSum(t, h);
  if (!(std::fabs(S) > FLT_MIN)) {
    for (int32_t i = 0; i <= h; ++i) out[i] = t[i];
    return;
  }
  const float r = 1.0f / S;
  for (int32_t i = 0; i <= h; ++i) out[i] = t[i] * r;
}

bool isBinomial5(const int16_t* t) {
  return t[0] == 1 && t[1] == 4 && t[2] == 6 && t[3] == 4 && t[4] == 1;
}

// ---- size conventions ------------------------------------------------------------------
template <typename Size>
struct Convention;
template <>
struct Convention<ImageSize> {
  using Spec = PyramidLayerUpSpec;
  using Count = int32_t;
};
template <>
struct Convention<ImageSizeL> {
  using Spec = PyramidLayerUpSpecL;
  using Count = int64_t;
};

template <typename Size>
StatusCode sizeOf(const LayerUpMember& m, const Size& roi, float rate, int32_t k,
                  int64_t* size) {
  constexpr int64_t kLimit = std::numeric_limits<typename Convention<Size>::Count>::max();
  const int64_t s = layerUpSpecSize(m, roi.width, roi.height, k, rate);
  if (s < 0 || s > kLimit) return StatusSizeTooLarge;
  *size = s;
  return StatusNoError;
}

const LayerUpMember* memberOf(int32_t dataType, int32_t channels, bool sizesL) {
  for (const LayerUpMember& m : kMembers)
    if (m.dataType == dataType && m.channels == channels && m.sizesL == sizesL) return &m;
  return nullptr;
}

template <typename Size, typename Tap>
StatusCode buildT(typename Convention<Size>::Spec** ppSpec, const Size& roi, float rate,
                  int32_t dataType, int32_t channels, const Tap* pKernel, int32_t k,
                  int32_t mode, typename Convention<Size>::Count* pSpecSize, uint8_t* pSpecBuf,
                  int32_t isInit) {
  using Spec = typename Convention<Size>::Spec;
  using Count = typename Convention<Size>::Count;
  constexpr bool kSizesL = std::is_same_v<Size, ImageSizeL>;
  int64_t size = 0;
  OXV_CHECK(check::size(roi.height, roi.width));
  if (!rateAccepted(rate)) return StatusBadArgument;  // <= 1.0, > 10.0, NaN
  if (k < 3 || k % 2 == 0) return StatusBadArgument;
  if (channels != 1 && channels != 3) return StatusChannelsNotSupported;
  const LayerUpMember* m = nullptr;
  if (dataType == DataType8u || dataType == DataType16u || dataType == DataType32f)
    m = memberOf(dataType, channels, kSizesL);
  if (m == nullptr) return StatusDataTypeError;
  constexpr bool kFloatTaps = std::is_same_v<Tap, float>;
  if (kFloatTaps != (dataType == DataType32f)) return StatusDataTypeError;

  if (isInit == 0) {
    OXV_CHECK(check::notNull(pSpecSize));
    OXV_CHECK(sizeOf(*m, roi, rate, k, &size));
    *pSpecSize = static_cast<Count>(size);
    return StatusNoError;
  }
  OXV_CHECK(check::notNull(ppSpec));
  OXV_CHECK(check::notNull(pKernel));
  OXV_CHECK(check::notNull(pSpecBuf));
  if (mode != 2) return StatusBadArgument;
  OXV_CHECK(sizeOf(*m, roi, rate, k, &size));  // no memory could have been sized otherwise

  const int32_t h = k / 2;
  if constexpr (!kFloatTaps) {
    if (!normaliseTaps(pKernel, h, nullptr)) return StatusBadArgument;
  }

  // ---- everything is checked: lay this spec ----
  const bool symmetric = symmetricTaps(pKernel, h);
  const uintptr_t base = reinterpret_cast<uintptr_t>(pSpecBuf);
  const uintptr_t tapsAt = tapsAddress(*m, base);
  Tap* const taps = reinterpret_cast<Tap*>(pSpecBuf + (tapsAt - base));
  normaliseTaps(pKernel, h, taps);
  uint8_t binomial = 0;
  if constexpr (!kFloatTaps) {
    if (k == 5 && isBinomial5(pKernel) && rate == 2.0f) binomial = 1;
  }
  for (int32_t i = 0; i < h; ++i) taps[k - 1 - i] = taps[i];

  Spec spec;
  std::memset(&spec, 0, sizeof spec);
  spec.pTaps = taps;
  spec.pWorkArea = reinterpret_cast<uint8_t*>(taps) + alignUp(int64_t{k} * sizeof(Tap), 32);
  spec.kernelSize = k;
  spec.dataType = dataType;
  spec.srcWidth = roi.width;
  spec.srcHeight = roi.height;
  spec.mode = 2;
  spec.rate = rate;
  spec.binomialRate2 = binomial;
  spec.channels = channels;
  std::memcpy(pSpecBuf, &spec, sizeof spec);
  storeCheckWord(pSpecBuf, spec);
  *ppSpec = reinterpret_cast<Spec*>(pSpecBuf);
  return symmetric ? StatusCode{StatusNoError} : StatusCode{StatusWarningKernelNotSymmetric};
}

}  // namespace

// ---- members and layout -------------------------------------------------------------------
const LayerUpMember& layerUpMember(LayerUpForm form) {
  return kMembers[static_cast<int32_t>(form)];
}

LayerUpGenericLayout layerUpGenericLayout(const LayerUpMember& m, int64_t w, int64_t h, int32_t k,
                                          int64_t W, int64_t H) {
  LayerUpGenericLayout L;
  L.half = k >> 1;
  L.borderedWidth = w + 2 * L.half;
  L.borderedHeight = h + 2 * L.half;
  L.borderedBytes = L.borderedWidth * L.borderedHeight * m.pixelBytes();
  L.work1 = alignUp(L.borderedBytes, 32);
  L.work2 = L.work1 + 4 * (m.tableFactor() * (W > H ? W : H) + 2 * L.half);
  L.end = L.work2 + 4 * m.channels * L.borderedHeight * (W + 2 * L.half);
  return L;
}

int64_t layerUpRate2Bytes(const LayerUpMember& m, int64_t w) {
  if (m.dataType == DataType8u) return 2 * alignUp(2 * (w + 2), 32);
  return 3 * 4 * rate2RingRowFloats(w);
}

int64_t layerUpFormulaSize(const LayerUpMember& m, int64_t W, int64_t H, int32_t k) {
  if (W > kSideBeyondAnySpec || H > kSideBeyondAnySpec) return -1;
  const i128 c = m.channels, K = k;
  const i128 A = W + K - 1, B = H + K - 1, M = W > H ? W : H;
  i128 size;
  if (m.dataType == DataType32f)
    size = 12 * c * A * B + 8 * c * (M + K - 1) + 8 * K + (m.sizesL ? 320 : 304);
  else
    size = 10 * c * A * B + 16 * c * (M + K - 1) + 4 * K + 304;
  return size > std::numeric_limits<int64_t>::max() ? -1 : static_cast<int64_t>(size);
}

int64_t layerUpSpecSize(const LayerUpMember& m, int64_t W, int64_t H, int32_t k, float rate) {
  const int64_t formula = layerUpFormulaSize(m, W, H, k);
  if (formula < 0) return -1;
  // The largest destination of the up range.
  int64_t maxW = 0, maxH = 0, lower = 0;
  if (m.sizesL) {
    if (!upRangeSide(W, rate, &lower, &maxW) || !upRangeSide(H, rate, &lower, &maxH)) return -1;
  } else {
    int32_t lo = 0, hiW = 0, hiH = 0;
    if (!upRangeSide(static_cast<int32_t>(W), rate, &lo, &hiW) ||
        !upRangeSide(static_cast<int32_t>(H), rate, &lo, &hiH))
      return -1;
    maxW = hiW;
    maxH = hiH;
  }
  // What the runs use, from the worst address modulo 32 of the memory: the
  // taps start up to 31 bytes behind the record.
  const i128 half = k >> 1, c = m.channels;
  const i128 work = m.recordBytes() + 31 + alignUp128(i128{k} * m.tapBytes(), 32);
  const i128 bw = W + 2 * half, bh = H + 2 * half;
  const i128 longer = maxW > maxH ? maxW : maxH;
  i128 used = work + alignUp128(bw * bh * m.pixelBytes(), 32) +
              4 * (m.tableFactor() * longer + 2 * half) + 4 * c * bh * (maxW + 2 * half);
  if (m.hasRate2() && k == 5 && rate == 2.0f && W >= 2 && H >= 2)
    used = max128(used, work + 32 + layerUpRate2Bytes(m, W));
  const i128 size = max128(formula, used);
  return size > std::numeric_limits<int64_t>::max() ? -1 : static_cast<int64_t>(size);
}

// ---- records a run may trust ---------------------------------------------------------
namespace {

template <typename Spec>
bool specIntactT(const Spec& rec, const void* pSpec) {
  constexpr bool kSizesL = std::is_same_v<Spec, PyramidLayerUpSpecL>;
  using Size = std::conditional_t<kSizesL, ImageSizeL, ImageSize>;
  const LayerUpMember* m = memberOf(rec.dataType, rec.channels, kSizesL);
  if (m == nullptr || rec.mode != 2) return false;
  const int32_t k = rec.kernelSize;
  if (k < 3 || k % 2 == 0 || rec.srcWidth < 1 || rec.srcHeight < 1 || !rateAccepted(rec.rate))
    return false;
  int64_t size = 0;
  if (sizeOf(*m, Size{rec.srcWidth, rec.srcHeight}, rec.rate, k, &size) != StatusNoError)
    return false;
  const uintptr_t tapsAt = tapsAddress(*m, reinterpret_cast<uintptr_t>(pSpec));
  const uintptr_t workAt =
      tapsAt + static_cast<uintptr_t>(alignUp(int64_t{k} * m->tapBytes(), 32));
  return reinterpret_cast<uintptr_t>(rec.pTaps) == tapsAt &&
         reinterpret_cast<uintptr_t>(rec.pWorkArea) == workAt && checkWordHolds(pSpec, rec);
}

}  // namespace

bool layerUpSpecIntact(const PyramidLayerUpSpec& rec, const void* pSpec) {
  return specIntactT(rec, pSpec);
}
bool layerUpSpecIntact(const PyramidLayerUpSpecL& rec, const void* pSpec) {
  return specIntactT(rec, pSpec);
}

// ---- builders -------------------------------------------------------------------------------
StatusCode pyramidLayerUpSpecBuild(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi, float rate,
                                   int32_t dataType, int32_t channels, const void* pKernel,
                                   int32_t kernelSize, int32_t mode, int32_t* pSpecSize,
                                   uint8_t* pSpecBuf, int32_t isInit) {
  if (dataType == DataType32f)
    return buildT(ppSpec, srcRoi, rate, dataType, channels, static_cast<const float*>(pKernel),
                  kernelSize, mode, pSpecSize, pSpecBuf, isInit);
  return buildT(ppSpec, srcRoi, rate, dataType, channels, static_cast<const int16_t*>(pKernel),
                kernelSize, mode, pSpecSize, pSpecBuf, isInit);
}

StatusCode pyramidLayerUpSpecBuild_L(PyramidLayerUpSpecL** ppSpec, const ImageSizeL* pSrcRoi,
                                     float rate, int32_t dataType, int32_t channels,
                                     const float* pKernel, int32_t kernelSize, int32_t mode,
                                     int64_t* pSpecSize, uint8_t* pSpecBuf, int32_t isInit) {
  OXV_CHECK(check::notNull(pSrcRoi));  // before it is read
  return buildT(ppSpec, *pSrcRoi, rate, dataType, channels, pKernel, kernelSize, mode, pSpecSize,
                pSpecBuf, isInit);
}

StatusCode pyramidLayerUpGetSizeCore_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                               int32_t kernelSize, int64_t* pSpecSize) {
  return pyramidLayerUpSpecBuild_L(nullptr, pSrcRoi, rate, DataType32f, 1, nullptr, kernelSize,
                                   0, pSpecSize, nullptr, 0);
}

StatusCode pyramidLayerUpInitCore_32f_C1R_L(PyramidLayerUpSpecL** ppSpec,
                                            const ImageSizeL* pSrcRoi, float rate,
                                            const float* pKernel, int32_t kernelSize,
                                            int32_t mode, uint8_t* pSpecBuf) {
  return pyramidLayerUpSpecBuild_L(ppSpec, pSrcRoi, rate, DataType32f, 1, pKernel, kernelSize,
                                   mode, nullptr, pSpecBuf, 1);
}

}  // namespace oxv::pyramid
