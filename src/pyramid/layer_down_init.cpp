// Pyramids: layer-down specs: sizes, the layout of a spec's memory, Init.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "frame/check.h"
#include "pyramid/pyramid_core.h"
#include "pyramid/pyramid_sizes.h"

namespace oxv::pyramid {
namespace {

using i128 = __int128;

// (type, channels, 64-bit sizes, half, kernel, normal and small constants)
constexpr LayerDownMember kMembers[] = {
    {DataType8u, 1, false, 96, 176, 408, 272},   {DataType8u, 3, false, 96, 172, 408, 272},
    {DataType16u, 1, false, 96, 174, 408, 272},  {DataType16u, 3, false, 96, 166, 408, 272},
    {DataType32f, 1, false, 112, 184, 424, 272}, {DataType32f, 3, false, 112, 168, 424, 272},
    {DataType32f, 1, true, 112, 184, 440, 280},
};

// Sides beyond 2^61 make every spec size exceed 2^63 - 1 (the work area or
// the bordered copy alone holds more than 4 * 2^61 * 4 bytes); below it the
// formulas fit 128 bits.
constexpr int64_t kSideBeyondAnySpec = int64_t{1} << 61;

// For v >= 0. Callers add m - 1 first to round up: 33 elements to a multiple of 4 is roundDown(36,
// 4) = 36.
constexpr int64_t roundDown(int64_t v, int64_t m) { return v / m * m; }

// h is the half kernel, Wm and Hm the sides raised to at least two kernel lengths, W4 and W8 the
// row length in elements padded to 4 and 8.
struct Terms {
  int64_t h, Wm, Hm, W4, W8;
};

// With 3 channels, W = 11 and k = 5, Wm stays 11 because it exceeds 10, the row has 33 elements,
// W4 is 36 and W8 is 40. Size formula and layout both take their terms from here, so they change
// together.
Terms termsOf(const LayerDownMember& m, int64_t W, int64_t H, int32_t k) {
  Terms t;
  t.h = k / 2;
  t.Wm = W > 2 * int64_t{k} ? W : 2 * int64_t{k};
  t.Hm = H > 2 * int64_t{k} ? H : 2 * int64_t{k};
  t.W4 = roundDown(m.channels * t.Wm + 3, 4);
  t.W8 = roundDown(m.channels * t.Wm + 7, 8);
  return t;
}

// Both comparisons are strict: a 5-tap kernel on an image 5 pixels wide is the small case. Size
// query, layout, Init and the intact check all branch on this one test and have to agree.
constexpr bool isNormal(int64_t W, int64_t H, int32_t k) { return k < W && k < H; }

// Aligns the absolute address, not the offset, so the result depends on where the block lies. With
// address 8, start 100 and alignment 32 the sum 108 is 12 past a boundary, so 20 is added: offset
// 120, address 128.
int64_t alignedOffset(uintptr_t address, int64_t start, uintptr_t alignment) {
  const uintptr_t a = address + static_cast<uintptr_t>(start);
  return start + static_cast<int64_t>((alignment - a % alignment) % alignment);
}

// Copies bytes, so the target needs no alignment; the caller's spec memory may start at any
// address.
template <typename T>
void store(uint8_t* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}

// ---- the kernel copy ----------------------------------------------------------------
// The normalised first half and centre, t'[0 .. h]; the copy is
// t'[0], ..., t'[h - 1], t'[h], t'[h - 1], ..., t'[0].
struct IntegerKernel {
  int32_t sum;       // centre + 2 (t[0] + ... + t[h - 1]) in 32-bit two's complement
  int32_t shift;     // 1 (Q13, 8u) or 2 (Q12, 16u)
  bool symmetric;
};

// Only the first half and the centre enter the sum; the second half is just compared with them.
// Taps 1, 4, 6, 4, 1 give side 5 and sum 16.
IntegerKernel integerKernel(const int16_t* t, int32_t k, int32_t shift) {
  const int32_t h = k / 2;
  int64_t side = 0;
  for (int32_t i = 0; i < h; ++i) side += t[i];
  IntegerKernel K;
  // The sum is formed in 64 bits and then reduced modulo 2^32 through uint32_t, which avoids
  // signed overflow for long kernels.
  K.sum = static_cast<int32_t>(static_cast<uint32_t>(int64_t{t[h]} + 2 * side));
  K.shift = shift;
  K.symmetric = true;
  for (int32_t j = 0; j < h; ++j)
    if (t[h - 1 - j] != t[h + 1 + j]) K.symmetric = false;
  return K;
}

// t[i] * 2^14 / sum truncating, shifted right arithmetically; the tap as it
// stands when the sum is 0.  |t| * 2^14 <= 2^29, so nothing overflows.
int32_t normalisedTap(int16_t t, const IntegerKernel& K) {
  if (K.sum == 0) return t;
  // With sum 16 and shift 2, taps 1, 4, 6 become 256, 1024, 1536, and the mirrored copy adds up to
  // 4096. The division truncates toward zero while the shift rounds down, so the two steps can't
  // be merged for negative taps.
  return (int32_t{t} * 16384 / K.sum) >> K.shift;
}

struct FloatKernel {
  float sum;
  bool scaled;  // |sum| > FLT_MIN: taps times the rounded reciprocal
  float reciprocal;
  bool symmetric;
};

// Needs k >= 3, since t[0] is taken as the start of the side sum. The order of the additions fixes
// the float rounding, so reordering them can change the normalised taps.
FloatKernel floatKernel(const float* t, int32_t k) {
  const int32_t h = k / 2;
  float side = t[0];
  for (int32_t i = 1; i < h; ++i) side = side + t[i];
  FloatKernel K;
  K.sum = t[h] + 2.0f * side;
  // A sum this close to zero leaves the taps unscaled, and the reciprocal stays finite: 1 /
  // FLT_MIN is 2^126. A NaN sum fails the comparison and is also left unscaled.
  K.scaled = std::fabs(K.sum) > FLT_MIN;
  K.reciprocal = K.scaled ? 1.0f / K.sum : 1.0f;
  K.symmetric = true;
  for (int32_t j = 0; j < h; ++j)
    if (std::fabs(t[h - 1 - j] - t[h + 1 + j]) > FLT_MIN) K.symmetric = false;
  return K;
}

float normalisedTap(float t, const FloatKernel& K) { return K.scaled ? t * K.reciprocal : t; }

// 1 when the rate is within the band of 2 (compared in double precision); 11
// when moreover an integer kernel of 5 taps begins 1, 4, 6 (its copy is then
// 1, 4, 6, 4, 1 normalised).
int32_t halvingModeOf(float rate, bool binomialStart) {
  // The bounds are doubles, so the float rate is widened before the test. A rate of exactly 2
  // gives 1 or 11; 2.001 gives 0.
  const double r = rate;
  if (!(r > 1.99998 && r < 2.00002)) return 0;
  return binomialStart ? 11 : 1;
}

// ---- sizes ---------------------------------------------------------------------------
template <typename Size>
struct SizeForm;
template <>
struct SizeForm<ImageSize> {
  using Spec = PyramidLayerDownSpec;
  using Context = PyramidDownFilterContext;
};
template <>
struct SizeForm<ImageSizeL> {
  using Spec = PyramidLayerDownSpecL;
  using Context = PyramidDownFilterContextL;
};

template <typename Size>
using CountOf = typename SizeConvention<Size>::Count;

// In the small case n and work stay 0, because sizesOf starts from a zeroed record and skips the
// chain.
struct Sizes {
  bool normal;
  int64_t n;     // normal case
  int64_t work;  // normal case: the Init work buffer
  int64_t spec;
};

// The sizes of one query or Init after the argument checks: -232 where one
// exceeds what Count holds, or a level size does not fit.
template <typename Size>
StatusCode sizesOf(const LayerDownMember& m, const Size& roi, float rate, int32_t k,
                   Sizes* out) {
  constexpr int64_t kLimit = std::numeric_limits<CountOf<Size>>::max();
  Sizes s{};
  s.normal = isNormal(roi.width, roi.height, k);
  // The chain comes first because its level count n is a term of the spec size.
  if (s.normal) OXV_CHECK(chainSizes(roi, rate, &s.work, &s.n));
  s.spec = layerDownSpecSize(m, roi.width, roi.height, k, s.n);
  // A negative size is the signal that the value did not fit 64 bits. The 32-bit members are held
  // to 2^31 - 1 here, which keeps the later casts to Count lossless.
  if (s.spec < 0 || s.spec > kLimit) return StatusSizeTooLarge;
  *out = s;
  return StatusNoError;
}

// The checks both the query and Init end with: height, width below 1 -6;
// rate -5; kernel size below 3, then even -5; then the sizes (-232).
template <typename Size>
StatusCode checkedSizes(const LayerDownMember& m, const Size& roi, float rate, int32_t k,
                        Sizes* out) {
  // Everything after this relies on positive sides and an odd k >= 3, hence h >= 1. The order
  // decides which status a call with several bad arguments gets.
  OXV_CHECK(check::size(roi.height, roi.width));
  if (!rateAccepted(rate)) return StatusBadArgument;
  if (k < 3) return StatusBadArgument;
  if (k % 2 == 0) return StatusBadArgument;
  return sizesOf(m, roi, rate, k, out);
}

template <typename Size>
StatusCode getSizeT(const LayerDownMember& m, const Size& roi, float rate, int32_t k,
                    CountOf<Size>* pSpecSize, CountOf<Size>* pBufSize) {
  using Count = CountOf<Size>;
  // Both outputs are written only after every check has passed. pBufSize has to be non-null even
  // in the small case, where it is not written.
  OXV_CHECK(check::notNull(pSpecSize));
  OXV_CHECK(check::notNull(pBufSize));
  Sizes s;
  OXV_CHECK(checkedSizes(m, roi, rate, k, &s));
  if (s.normal) *pBufSize = static_cast<Count>(s.work);  // left as it was in the small case
  *pSpecSize = static_cast<Count>(s.spec);
  return StatusNoError;
}

// ---- Init ---------------------------------------------------------------------------------
template <typename Size, typename Tap>
StatusCode initT(const LayerDownMember& m, typename SizeForm<Size>::Spec** ppSpec,
                 const Size& roi, float rate, const Tap* t, int32_t k, int32_t mode,
                 uint8_t* pMem, uint8_t* pBuffer) {
  using F = SizeForm<Size>;
  using Spec = typename F::Spec;
  using Context = typename F::Context;
  constexpr bool kInteger = std::is_same_v<Tap, int16_t>;

  if (mode != 2) return StatusBadArgument;
  OXV_CHECK(check::notNull(ppSpec));
  OXV_CHECK(check::notNull(t));
  OXV_CHECK(check::notNull(pMem));
  // Evaluated before k is checked, just to decide whether the work buffer is required. So k = 2 on
  // a 100 x 100 image with a null buffer answers StatusNullPointer, not StatusBadArgument.
  const bool normal = isNormal(roi.width, roi.height, k);
  if (normal && pBuffer == nullptr) return StatusNullPointer;
  Sizes s;
  OXV_CHECK(checkedSizes(m, roi, rate, k, &s));

  const int32_t h = k / 2;
  bool symmetric;
  IntegerKernel ik{};
  FloatKernel fk{};
  if constexpr (kInteger) {
    ik = integerKernel(t, k, m.dataType == DataType8u ? 1 : 2);
    // Tested before the first write, so a refused kernel leaves the memory untouched. Taps 8, -15,
    // 8 for 16u sum to 1; the first becomes 131072 >> 2 = 32768, one above INT16_MAX. The second
    // half needs no test because the copy mirrors the first.
    for (int32_t i = 0; i <= h; ++i) {
      const int32_t v = normalisedTap(t[i], ik);
      if (v < INT16_MIN || v > INT16_MAX) return StatusBadArgument;
    }
    symmetric = ik.symmetric;
  } else {
    fk = floatKernel(t, k);
    symmetric = fk.symmetric;
  }
  // For k = 5 the indices 0 .. 4 read taps 0, 1, 2, 1, 0, so the copy is symmetric even where the
  // caller's kernel is not.
  auto tapAt = [&](int32_t i) -> Tap {  // tap i of the copy
    const int32_t j = i <= h ? i : k - 1 - i;
    if constexpr (kInteger) {
      return static_cast<int16_t>(normalisedTap(t[j], ik));
    } else {
      return normalisedTap(t[j], fk);
    }
  };

  // ---- everything is checked: lay this spec ----
  if (normal) writeLevelChain(roi, rate, pBuffer);
  // The offsets hold for this address alone, and the fields below store absolute pointers, so a
  // finished spec can't simply be copied elsewhere.
  const LayerDownLayout L =
      layerDownLayout(m, roi.width, roi.height, k, s.n, reinterpret_cast<uintptr_t>(pMem));
  auto put = [&](size_t offset, const auto& v) { store(pMem + offset, v); };
  // Cleared before the other fields and set to 1 after them, so ready marks a completely laid
  // spec.
  put(offsetof(Spec, ready), int32_t{0});
  put(offsetof(Spec, kernelSize), k);
  put(offsetof(Spec, dataType), m.dataType);
  put(offsetof(Spec, srcWidth), roi.width);
  put(offsetof(Spec, srcHeight), roi.height);
  put(offsetof(Spec, pKernelCopy), static_cast<void*>(pMem + L.kernelCopy));
  put(offsetof(Spec, pWork), static_cast<void*>(pMem + L.work));
  Context* const ctx = reinterpret_cast<Context*>(pMem + L.context);

  if (normal) {
    // Four tables of k pointers lie back to back, 8 bytes an entry: source rows, left strips,
    // right strips, ring rows. For k = 5 they start at bytes 0, 40, 80 and 120.
    uint8_t* const tables = pMem + L.pointerTables;
    void** const srcRows = reinterpret_cast<void**>(tables);
    void** const leftStrips = srcRows + k;
    void** const rightStrips = leftStrips + k;
    void** const ringRows = rightStrips + k;
    for (int32_t i = 0; i < k; ++i) {
      // Source rows start out null; the other three tables point at storage inside this spec.
      store(tables + 8 * int64_t{i}, static_cast<void*>(nullptr));
      store(tables + 8 * (int64_t{k} + i),
            static_cast<void*>(pMem + L.leftStrips + i * L.stripStride));
      store(tables + 8 * (2 * int64_t{k} + i),
            static_cast<void*>(pMem + L.rightStrips + i * L.stripStride));
      store(tables + 8 * (3 * int64_t{k} + i),
            static_cast<void*>(pMem + L.ringRows + i * L.ringStride));
    }
    // The slice table has one entry, the context itself.
    store(pMem + L.sliceTable, ctx);
    // The chain holds n + 1 sizes, level 0 to n. Copying them into the spec means it keeps no
    // pointer to the caller's work buffer.
    std::memcpy(pMem + L.levelSizes, pBuffer, (s.n + 1) * sizeof(Size));
    put(offsetof(Spec, pLevelSizes), reinterpret_cast<Size*>(pMem + L.levelSizes));
    put(offsetof(Spec, lastLevel), static_cast<int32_t>(s.n));

    // Tap tables: the centre and the taps h + 1 .. k - 1 of the copy.
    uint8_t* const half = pMem + L.halfTaps;
    uint8_t* const last = pMem + L.lastTaps;
    // Each tap is repeated across a 16-byte row, ready to load as a vector. For 16u taps 1, 4, 6,
    // 4, 1 the rows hold 1536, 1024 and 256, centre first. Integer members also get the same
    // values as floats, four to a row.
    for (int32_t j = 0; j <= h; ++j) {
      const Tap v = tapAt(h + j);
      if constexpr (kInteger) {
        for (int c = 0; c < 8; ++c) store(half + 16 * j + 2 * c, v);
        for (int c = 0; c < 4; ++c) store(last + 16 * j + 4 * c, static_cast<float>(v));
      } else {
        for (int c = 0; c < 4; ++c) store(half + 16 * j + 4 * c, v);
      }
    }
    // Float members use the last table differently: all k taps, each repeated eight times in a
    // 32-byte row. This is why the layout gives it 32 k bytes for 32f.
    if constexpr (!kInteger)
      for (int32_t j = 0; j < k; ++j)
        for (int c = 0; c < 8; ++c) store(last + 32 * int64_t{j} + 4 * c, tapAt(j));

    Context c;
    // Fields not assigned below stay zero.
    std::memset(&c, 0, sizeof c);
    c.pSrcRows = const_cast<const void**>(srcRows);
    c.pLeftStrips = leftStrips;
    c.pRightStrips = rightStrips;
    c.pRingRows = ringRows;
    c.pHalfTaps = half;
    // The last table is published under one of two fields according to its row format; the other
    // field is null.
    c.pHalfTapsF32 = kInteger ? reinterpret_cast<const float*>(last) : nullptr;
    c.pAllTapsF32x8 = kInteger ? nullptr : reinterpret_cast<const float*>(last);
    c.pSlices = reinterpret_cast<Context* const*>(pMem + L.sliceTable);
    c.extraRows = 0;
    // Tests the caller's raw taps, so an already scaled 2, 8, 12, 8, 2 gives 1, not 11.
    c.halvingMode = halvingModeOf(rate, kInteger && k == 5 && t[0] == 1 && t[1] == 4 && t[2] == 6);
    new (ctx) Context(c);
  } else {
    // The null pointer is what the intact check expects of a small-case spec.
    put(offsetof(Spec, pLevelSizes), static_cast<Size*>(nullptr));
  }
  // In the small case no context is built: its offset lies past L.end, and just the address is
  // recorded for the intact check to compare.
  put(offsetof(Spec, pContext), ctx);

  uint8_t* const copy = pMem + L.kernelCopy;
  for (int32_t i = 0; i < k; ++i) store(copy + int64_t{sizeof(Tap)} * i, tapAt(i));

  put(offsetof(Spec, mode), int32_t{2});
  put(offsetof(Spec, rate), rate);
  put(offsetof(Spec, channels), m.channels);
  put(offsetof(Spec, ready), int32_t{1});
  *ppSpec = reinterpret_cast<Spec*>(pMem);
  // An asymmetric kernel is a warning, not a failure: the spec is complete and uses the mirrored
  // first half.
  return symmetric ? StatusCode{StatusNoError} : StatusCode{StatusWarningKernelNotSymmetric};
}

}  // namespace

// ---- geometry --------------------------------------------------------------------------
const LayerDownMember& layerDownMember(LayerDownForm form) {
  // The form's value is the index, so the rows of kMembers have to stand in the order of the
  // enumerators.
  return kMembers[static_cast<int32_t>(form)];
}

// Bytes of the work area inside the spec, not of Init's work buffer. A small 4 x 4 one-channel
// image with k = 5 needs 4 * (9 * 9 + 4) + 32 = 372.
int64_t layerDownWorkRoom(const LayerDownMember& m, int64_t W, int64_t H, int32_t k) {
  if (!isNormal(W, H, k)) {
    const int64_t cw = m.channels * W;
    return 4 * ((cw + k) * (H + k) + std::max(roundDown(cw + 3, 4), H)) + 32;
  }
  const Terms t = termsOf(m, W, H, k);
  const int64_t longer = std::max(t.W4, t.Hm);
  if (m.dataType == DataType8u) return 2 * t.W8 * t.Hm + 4 * longer;
  return 4 * t.W4 * t.Hm + 4 * longer + 32;
}

// Returns -1 when the size exceeds 64 bits. Example for 16u_C1R, 16 x 16, k = 5, n = 3: strips are
// 28, and 192 + 5 * (28 + 64 + 174) + 1024 + 64 + 408 + 24 = 3042 bytes. In the small case n is
// not used.
int64_t layerDownSpecSize(const LayerDownMember& m, int64_t W, int64_t H, int32_t k, int64_t n) {
  if (W > kSideBeyondAnySpec || H > kSideBeyondAnySpec) return -1;
  const i128 c = m.channels;
  const i128 e = m.elementBytes();
  const i128 K = k;
  const i128 h = k / 2;
  const i128 strips = 2 * c * e * (K + h);
  i128 size;
  if (isNormal(W, H, k)) {
    const Terms t = termsOf(m, W, H, k);
    const i128 W4 = t.W4, Hm = t.Hm;
    const i128 work = m.dataType == DataType8u ? 2 * i128{t.W8} * Hm : 4 * W4 * Hm;
    size = m.halfCoefficient * h + K * (strips + 4 * W4 + m.kernelCoefficient) + work +
           4 * (W4 > Hm ? W4 : Hm) + m.normalConstant + (m.sizesL ? 16 : 8) * i128{n};
    if (m.dataType == DataType32f) size += 4 * K;
  } else {
    const bool f32 = m.dataType == DataType32f;
    const i128 V = f32 ? roundDown(m.channels * W + 3, 4) : roundDown(m.channels * W + 7, 8);
    const i128 Hh = H;
    size = K * (strips + 4 * V + 72) + 4 * (c * (V > Hh ? V : Hh) + (V + K) * (Hh + K)) +
           (f32 ? 4 * K : 2 * K) + m.smallConstant;
  }
  return size > std::numeric_limits<int64_t>::max() ? -1 : static_cast<int64_t>(size);
}

// Offsets of all blocks for a spec at this address. Init writes by them and the intact check
// recomputes them, so the result may depend on nothing but the arguments.
LayerDownLayout layerDownLayout(const LayerDownMember& m, int64_t W, int64_t H, int32_t k,
                                int64_t n, uintptr_t address) {
  LayerDownLayout L{};
  auto at32 = [&](int64_t start) { return alignedOffset(address, start, 32); };
  L.normal = isNormal(W, H, k);
  int64_t start = m.recordBytes();
  L.kernelCopy = at32(start);
  // start moves on by the block's size plus 32 spare bytes. Aligning a block shifts it by at most
  // 31, so it can't run into the next one.
  start += int64_t{k} * m.tapBytes() + 32;
  L.work = at32(start);
  L.workRoom = layerDownWorkRoom(m, W, H, k);
  start += L.workRoom + 32;
  if (!L.normal) {
    L.context = at32(start);
    L.end = L.work + L.workRoom;
    return L;
  }
  L.sliceTable = alignedOffset(address, start, 8);
  L.levelSizes = L.sliceTable + (m.dataType == DataType8u ? 8 : 40);
  // Room for n sizes plus 32 bytes covers the n + 1 sizes that Init copies, even at 16 bytes each,
  // and the alignment of the context.
  start = L.levelSizes + (m.sizesL ? 16 : 8) * n + 32;
  L.context = at32(start);
  L.pointerTables = L.context + m.contextBytes();
  start = L.pointerTables + 32 * int64_t{k} + 32;

  const Terms t = termsOf(m, W, H, k);
  L.ringRows = at32(start);
  L.ringStride = 4 * t.W4;
  start += k * L.ringStride + 32;
  const int64_t stripBytes = (k + t.h - 1) * m.channels * m.elementBytes();
  // Each strip starts on a 32-byte boundary. For 16u_C3R with k = 5 a strip has 6 * 3 * 2 = 36
  // bytes and a stride of 64; five take 320 of the 5 * 68 = 340 bytes reserved.
  L.stripStride = (stripBytes + 31) / 32 * 32;
  const int64_t stripsRoom = k * (stripBytes + 32);
  L.leftStrips = at32(start);
  start += stripsRoom + 32;
  L.rightStrips = at32(start);
  start += stripsRoom + 32;
  L.halfTaps = at32(start);
  start += 16 * (t.h + 1) + 32;
  L.lastTaps = at32(start);
  L.end = L.lastTaps + (m.dataType == DataType32f ? 32 * int64_t{k} : 16 * (t.h + 1));
  return L;
}

// ---- records a run may trust ---------------------------------------------------------
namespace {

// Recomputes the sizes and layout from the record's own fields and compares the stored pointers
// with the result. s supplies the fields and pSpec the block's address, so s may be a local copy.
template <typename Spec>
bool specIntactT(const Spec& s, const void* pSpec) {
  constexpr bool kSizesL = std::is_same_v<Spec, PyramidLayerDownSpecL>;
  using Size = std::conditional_t<kSizesL, ImageSizeL, ImageSize>;
  const LayerDownMember* m = nullptr;
  for (const LayerDownMember& c : kMembers)
    if (c.dataType == s.dataType && c.channels == s.channels && c.sizesL == kSizesL) m = &c;
  if (m == nullptr || s.mode != 2) return false;
  Sizes z;
  // The same checks as in Init, so damaged sides, rate or kernel size are refused before the
  // layout is computed from them.
  if (checkedSizes(*m, Size{s.srcWidth, s.srcHeight}, s.rate, s.kernelSize, &z) != StatusNoError)
    return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(pSpec);
  const LayerDownLayout L = layerDownLayout(*m, s.srcWidth, s.srcHeight, s.kernelSize, z.n, base);
  auto at = [base](const void* p, int64_t offset) {
    return reinterpret_cast<uintptr_t>(p) == base + static_cast<uintptr_t>(offset);
  };
  if (!at(s.pKernelCopy, L.kernelCopy) || !at(s.pWork, L.work) || !at(s.pContext, L.context))
    return false;
  // The small case has no level chain, so lastLevel is not looked at.
  if (!z.normal) return s.pLevelSizes == nullptr;
  return s.lastLevel == z.n && at(s.pLevelSizes, L.levelSizes);
}

}  // namespace

bool layerDownSpecIntact(const PyramidLayerDownSpec& s, const void* pSpec) {
  return specIntactT(s, pSpec);
}
bool layerDownSpecIntact(const PyramidLayerDownSpecL& s, const void* pSpec) {
  return specIntactT(s, pSpec);
}

// ---- cores ---------------------------------------------------------------------------------
StatusCode layerDownGetSizeCore(LayerDownForm form, ImageSize roi, float rate,
                                int32_t kernelSize, int32_t* pSpecSize, int32_t* pBufSize) {
  return getSizeT(layerDownMember(form), roi, rate, kernelSize, pSpecSize, pBufSize);
}

StatusCode pyramidLayerDownGetSizeCore_32f_C1R_L(const ImageSizeL* pRoi, float rate,
                                                 int32_t kernelSize, int64_t* pSpecSize,
                                                 int64_t* pBufSize) {
  // The record is dereferenced in the call below, so null is refused here.
  OXV_CHECK(check::notNull(pRoi));
  return getSizeT(layerDownMember(LayerDownForm::k32fC1L), *pRoi, rate, kernelSize, pSpecSize,
                  pBufSize);
}

StatusCode layerDownInitCore(LayerDownForm form, PyramidLayerDownSpec** ppSpec, ImageSize roi,
                             float rate, const void* pKernel, int32_t kernelSize, int32_t mode,
                             uint8_t* pMem, uint8_t* pBuffer) {
  const LayerDownMember& m = layerDownMember(form);
  // The member's data type alone decides how the untyped kernel is read: float taps for 32f,
  // int16_t otherwise.
  if (m.dataType == DataType32f)
    return initT(m, ppSpec, roi, rate, static_cast<const float*>(pKernel), kernelSize, mode,
                 pMem, pBuffer);
  return initT(m, ppSpec, roi, rate, static_cast<const int16_t*>(pKernel), kernelSize, mode,
               pMem, pBuffer);
}

StatusCode pyramidLayerDownInitCore_32f_C1R_L(PyramidLayerDownSpecL** ppSpec,
                                              const ImageSizeL* pRoi, float rate,
                                              const float* pKernel, int32_t kernelSize,
                                              int32_t mode, uint8_t* pMem, uint8_t* pBuffer) {
  // initT tests the mode again, but it has to come before the null test here so that a bad mode
  // wins over a null size record.
  if (mode != 2) return StatusBadArgument;
  OXV_CHECK(check::notNull(pRoi));
  return initT(layerDownMember(LayerDownForm::k32fC1L), ppSpec, *pRoi, rate, pKernel, kernelSize,
               mode, pMem, pBuffer);
}

}  // namespace oxv::pyramid
