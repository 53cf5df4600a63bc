// Composite morphology with 64-bit sizes (opening, closing, top-hat,
// black-hat, gradient of the multi-byte types) on fuzzed arguments: the
// record's size queries, Init and mode setter, then a run against the
// family's check orders:
//   opening, closing: -8 nulls and BorderConst without a value; -6; -232
//     above 2^31 - 1; -16; -108; -225 (the composite decoder); -232 above
//     2^31 - 2;
//   top-hat, black-hat: -232 above 2^31 - 2 first, then as the opening;
//     -9998 in place;
//   gradient: -232; -8; (not 32f) -8 without a value; (32f C3, C4) -225; -6;
//     -16; -108; (others) -225; -9998 in place; then the flat passes on the
//     low eight border bits (-225; 32f: -8 without a value).
// Every query, Init and run answers -8 to a null size record.  Steps no plane
// can have, and rows above a source that would lie below address 0, with
// sides in memory (one-bit forms too): refused before any pointer is moved,
// nothing written.
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Run = StatusCode (*)(const uint8_t*, int64_t, uint8_t*, int64_t, const ImageSizeL*, BorderType,
                           const void*, const MorphSpecL*, uint8_t*);

template <typename T, StatusCode (*F)(const T*, int64_t, T*, int64_t, const ImageSizeL*, BorderType,
                                      const T*, const MorphSpecL*, uint8_t*)>
StatusCode call(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const ImageSizeL* r, BorderType b,
                const void* v, const MorphSpecL* spec, uint8_t* buf) {
  return F(reinterpret_cast<const T*>(s), ss, reinterpret_cast<T*>(d), ds, r, b,
           static_cast<const T*>(v), spec, buf);
}

enum Op { kOpen, kClose, kTophat, kBlackhat, kGradient };

struct Member {
  const char* name;
  DataType type;
  int32_t channels, elem;
  Run run[5];
};

#define MEMBER(sfx, T, type, ch)                                                               \
  Member {                                                                                     \
    #sfx, type, ch, int32_t{sizeof(T)}, {                                                      \
      call<T, oxviMorphOpen_##sfx##_L>, call<T, oxviMorphClose_##sfx##_L>,                     \
          call<T, oxviMorphTophat_##sfx##_L>, call<T, oxviMorphBlackhat_##sfx##_L>,            \
          call<T, oxviMorphGradient_##sfx##_L>                                                 \
    }                                                                                          \
  }
const Member kMembers[] = {
    MEMBER(8u_C1R, uint8_t, DataType8u, 1),    MEMBER(8u_C3R, uint8_t, DataType8u, 3),
    MEMBER(8u_C4R, uint8_t, DataType8u, 4),    MEMBER(16u_C1R, uint16_t, DataType16u, 1),
    MEMBER(16s_C1R, int16_t, DataType16s, 1),  MEMBER(32f_C1R, float, DataType32f, 1),
    MEMBER(32f_C3R, float, DataType32f, 3),    MEMBER(32f_C4R, float, DataType32f, 4),
};
#undef MEMBER

constexpr int64_t kLimit = 0x7FFFFFFE, kMax32 = 0x7FFFFFFF;

// The composite border rule: 0 .. 4095; kinds 1, 3, 5, 6 with any flags;
// another kind only with exactly the four in-memory flags and no first-pass bit.
bool compositeAccepts(uint32_t b) {
  if (b > 4095) return false;
  const uint32_t kind = b & 0xF, mem = b & 0xF0, first = b & 0xF00 & ~(mem << 4);
  if (kind == 1 || kind == 3 || kind == 5 || kind == 6) return true;
  return first == 0 && mem == 0xF0;
}
// The flat passes' rule on the eight bits the gradient hands them.
bool flatAccepts(uint32_t b) {
  const uint32_t kind = b & 0xF;
  return b == 0xF0 || kind == 1 || kind == 3 || kind == 5 || kind == 6;
}

// The expected status, or 1 where the model leaves it to the passes (steps
// above 2^31 - 2 get each flat member's own status).
StatusCode expected(const Member& m, Op op, int64_t w, int64_t h, int64_t ss, int64_t ds, uint32_t b,
                    bool nullPtr, bool nullValue, int64_t paddedMaskWidth, bool spoiled) {
  const bool f32 = m.type == DataType32f, constKind = (b & 0xF) == 6;
  const __int128 row = static_cast<__int128>(w) * m.channels * m.elem;
  const bool shortStep = ss < row || ds < row;
  const bool misaligned = m.elem > 1 && (ss % m.elem != 0 || ds % m.elem != 0);
  const bool hugeStep = ss > kLimit || ds > kLimit;
  if (op == kGradient) {
    const bool borderFirst = f32 && m.channels > 1;
    if (h > kLimit || w > kLimit) return StatusSizeTooLarge;
    if (nullPtr) return StatusNullPointer;
    if (!f32 && constKind && nullValue) return StatusNullPointer;
    if (borderFirst && !compositeAccepts(b)) return StatusBorderError;
    if (w < 1 || h < 1) return StatusSizeError;
    if (shortStep) return StatusStepError;
    if (misaligned) return StatusStepAlignmentError;
    if (!compositeAccepts(b)) return StatusBorderError;
    if (((w * m.channels * m.elem + 31) & ~int64_t{31}) > kLimit) return StatusSizeTooLarge;
    // A record no Init wrote at its address, before the passes.
    if (spoiled) return StatusNullPointer;
    if (!flatAccepts(b & 0xFF)) return StatusBorderError;
    // The one-channel dilation tests a missing value after its step limits.
    if (f32 && constKind && nullValue)
      return m.channels == 1 && hugeStep ? StatusCode(1) : StatusNullPointer;
    return hugeStep ? StatusCode(1) : StatusNoError;
  }
  if ((op == kTophat || op == kBlackhat) && (h > kLimit || w > kLimit)) return StatusSizeTooLarge;
  if (nullPtr || (constKind && nullValue)) return StatusNullPointer;
  if (w < 1 || h < 1) return StatusSizeError;
  if (w > kMax32 || h > kMax32) return StatusSizeTooLarge;
  if (shortStep) return StatusStepError;
  if (misaligned) return StatusStepAlignmentError;
  if (!compositeAccepts(b)) return StatusBorderError;
  if (h > kLimit || w > kLimit) return StatusSizeTooLarge;
  if (spoiled) return StatusNullPointer;
  if (hugeStep) return StatusCode(1);
  // The first pass runs on the region widened by the second pass's reach on
  // the left and right sides in memory: the source step must cover it.
  const uint32_t mem = (b & 0xF) == 0 ? 0xF0 : b & 0xF0;
  const int64_t half = (paddedMaskWidth - 1) / 2;
  const int64_t widened = w + ((mem & 0x40) != 0 ? half : 0) + ((mem & 0x80) != 0 ? half : 0);
  if (static_cast<__int128>(ss) < static_cast<__int128>(widened) * m.channels * m.elem) return StatusStepError;
  return StatusNoError;
}

// Sizes with the record's rules: -6, then -232, then type and channels.
StatusCode expectedQuery(const ImageSizeL& roi, const ImageSizeL& mask, int type, int ch) {
  if (roi.width < 1 || roi.height < 1 || mask.width < 1 || mask.height < 1) return StatusSizeError;
  if (roi.width > kMax32 || roi.height > kMax32) return StatusSizeTooLarge;
  if (type != DataType8u && type != DataType16u && type != DataType16s && type != DataType32f &&
      type != DataType1u)
    return StatusDataTypeError;
  if (ch != 1 && ch != 3 && ch != 4) return StatusChannelCountError;
  return StatusNoError;
}

void fuzzComposite(FuzzInput& in) {
  const Member& m = in.pick(kMembers);
  const Op op = static_cast<Op>(in.below(5));
  const ImageSizeL roi{dimensionL(in), dimensionL(in)};
  const ImageSizeL mask{kernelSide(in), kernelSide(in)};
  const bool badType = in.byte() < 6, badChannels = in.byte() < 6;
  const int type = badType ? 2 : m.type, ch = badChannels ? 2 : m.channels;

  int64_t specSize = -77, bufferSize = -77;
  if (nullRecord(in)) {
    const bool nullRoi = in.flag();
    const ImageSizeL validRoi{4, 4}, validMask{1, 1};
    const ImageSizeL* r = nullRoi ? nullptr : &validRoi;
    const ImageSizeL* k = nullRoi ? &validMask : nullptr;
    uint8_t record[64];
    std::memset(record, 0x3C, sizeof(record));
    const uint8_t one = 1;
    const StatusCode ns = oxviMorphGetSpecSize_L(r, k, m.type, m.channels, &specSize);
    const StatusCode nb = oxviMorphGetBufferSize_L(r, k, m.type, m.channels, &bufferSize);
    const StatusCode ni = oxviMorphInit_L(r, &one, k, m.type, m.channels, reinterpret_cast<MorphSpecL*>(record));
    FUZZ_CHECK(ns == StatusNullPointer && nb == StatusNullPointer && ni == StatusNullPointer,
               "%s: a null %s record gave %d %d %d", m.name, nullRoi ? "region" : "mask", ns, nb, ni);
    FUZZ_CHECK(specSize == -77 && bufferSize == -77, "a query with a null record wrote a size");
    for (uint8_t v : record) FUZZ_CHECK(v == 0x3C, "Init with a null record wrote the record");
  }
  const StatusCode qs = oxviMorphGetSpecSize_L(&roi, &mask, static_cast<DataType>(type), ch, &specSize);
  const StatusCode qb =
      oxviMorphGetBufferSize_L(&roi, &mask, static_cast<DataType>(type), ch, &bufferSize);
  const StatusCode q = expectedQuery(roi, mask, type, ch);
  if (q != StatusNoError) {
    FUZZ_CHECK(qs == q && qb == q, "%s queries gave %d %d, the order gives %d", m.name, qs, qb, q);
  } else {
    // The buffer query refuses only a size beyond 64 bits (an image of the
    // widened region); the record's size query also passes the flat record's statuses.
    FUZZ_CHECK(qb == StatusNoError || qb == StatusSizeTooLarge, "%s buffer query gave %d", m.name, qb);
    FUZZ_CHECK(qs == StatusNoError || qs == StatusSizeTooLarge || qs == StatusMaskSizeError,
               "%s spec query gave %d", m.name, qs);
  }
  if (qs != StatusNoError) FUZZ_CHECK(specSize == -77, "a refused spec query wrote a size");
  if (qb != StatusNoError) FUZZ_CHECK(bufferSize == -77, "a refused buffer query wrote a size");
  if (qs != StatusNoError || qb != StatusNoError || badType || badChannels) return;
  if (specSize > kMaxBytes || bufferSize > kMaxBytes) return;
  if (filterWorkTooLarge(roi.width, roi.height, 2 * mask.width, 2 * mask.height)) return;

  std::vector<uint8_t> maskBytes(static_cast<size_t>(mask.width * mask.height));
  for (auto& v : maskBytes) v = in.byte() < 100 ? 0 : 1;
  const int32_t modes[] = {0, 1, 4, 5, 2, 3, 6, -1};
  const int32_t mode = in.pick(modes);
  auto init = [&](Block& b) {
    b = Block(specSize, 0xE7, in.below(16));
    if (oxviMorphInit_L(&roi, maskBytes.data(), &mask, m.type, m.channels,
                        reinterpret_cast<MorphSpecL*>(b.data())) != StatusNoError)
      return false;
    const std::vector<uint8_t> before = b.snapshot();
    const StatusCode st = oxviMorphSetMode_L(mode, reinterpret_cast<MorphSpecL*>(b.data()));
    const bool good = mode == 0 || mode == 1 || mode == 4 || mode == 5;
    FUZZ_CHECK(st == (good ? StatusNoError : StatusModeNotSupported), "SetMode(%d) gave %d", mode, st);
    if (!good) FUZZ_CHECK(b.same(before), "a refused SetMode changed the record");
    return true;
  };
  Block spec;
  if (!init(spec)) return;
  const bool spoiled = spoilDrawnRecord(in, spec.data(), spec.size());

  PlaneGeometry g;
  g.width = roi.width;
  g.height = roi.height;
  g.channels = m.channels;
  g.srcElem = g.dstElem = m.elem;
  const int64_t row = roi.width > 0 && roi.width < kMaxBytes ? roi.width * m.channels * m.elem : 0;
  g.srcStep = stepFor(in, row, m.elem);
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, m.elem);
  const BorderType border = in.byte() < 200 ? borderWord(in) : static_cast<BorderType>(in.u32() & 0x1FFF);
  const uint32_t b = static_cast<uint32_t>(border);
  // Both passes may read beyond the region on sides in memory.
  const int64_t reach = std::max(mask.width | 1, mask.height | 1) & ~int64_t{1};
  g.margin = (b & 0xFF0) != 0 ? reach : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  const bool nullValue = in.byte() < 20;
  uint8_t value[16];
  in.fill(value, sizeof(value));

  const StatusCode want = expected(m, op, roi.width, roi.height, g.srcStep, g.dstStep, b,
                                   g.nullSrc || g.nullDst || g.nullBuffer, nullValue, mask.width | 1, spoiled);
  const PlaneResult r = checkPlaneCall(
      in, g, &spec, init, bufferSize,
      [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t* sp, uint8_t* buf) {
        return m.run[op](s, sst, d, dst, &roi, border, nullValue ? nullptr : value,
                         reinterpret_cast<const MorphSpecL*>(sp), buf);
      });
  if (r.ran && want != 1)
    FUZZ_CHECK(r.status == want, "%s op %d %lldx%lld steps %lld %lld border %#x: status %d, the order gives %d",
               m.name, op, (long long)roi.width, (long long)roi.height, (long long)g.srcStep,
               (long long)g.dstStep, b, r.status, want);
  if (nullRecord(in)) {
    const std::vector<uint8_t> before = spec.snapshot();
    uint8_t plane[64];
    const StatusCode st = m.run[op](plane, 64, plane, 64, nullptr, border, value,
                                    reinterpret_cast<const MorphSpecL*>(spec.data()), plane);
    FUZZ_CHECK(st == StatusNullPointer, "%s op %d with a null region record gave %d", m.name, op, st);
    FUZZ_CHECK(spec.same(before), "a call with a null region record changed the record");
  }
}

using Run1u = StatusCode (*)(const uint8_t*, int64_t, int32_t, uint8_t*, int64_t, int32_t, const ImageSizeL*,
                             BorderType, const uint8_t*, const MorphSpecL*, uint8_t*);
const Run1u kRuns1u[] = {oxviMorphOpen_1u_C1R_L, oxviMorphClose_1u_C1R_L, oxviMorphTophat_1u_C1R_L,
                         oxviMorphBlackhat_1u_C1R_L, oxviMorphGradient_1u_C1R_L};

// A small region with a source step no plane can have (at and beyond 2^62),
// or an ordinary step from a source so low in memory that the rows above it
// would lie below address 0, and the top side in memory: the call is refused
// (every product and pointer it forms stays defined, which the sanitizers
// watch) and nothing is written.
void fuzzHugeSteps(FuzzInput& in) {
  const bool oneBit = in.below(3) == 0;
  const Member& m = in.pick(kMembers);
  const Op op = static_cast<Op>(in.below(5));
  const DataType type = oneBit ? DataType1u : m.type;
  const int32_t ch = oneBit ? 1 : m.channels;
  const int64_t pixel = oneBit ? 1 : int64_t{m.channels} * m.elem;
  const ImageSizeL roi{1 + static_cast<int64_t>(in.below(8)), 1 + static_cast<int64_t>(in.below(8))};
  const ImageSizeL mask{1 + static_cast<int64_t>(in.below(5)), 3 + static_cast<int64_t>(in.below(3))};
  int64_t specSize = 0, bufferSize = 0;
  if (oxviMorphGetSpecSize_L(&roi, &mask, type, ch, &specSize) != StatusNoError ||
      oxviMorphGetBufferSize_L(&roi, &mask, type, ch, &bufferSize) != StatusNoError ||
      specSize > kMaxBytes || bufferSize > kMaxBytes)
    return;
  std::vector<uint8_t> maskBytes(static_cast<size_t>(mask.width * mask.height), 1);
  Block spec(specSize, 0xE7, oddShift(in) & 15);
  if (oxviMorphInit_L(&roi, maskBytes.data(), &mask, type, ch, reinterpret_cast<MorphSpecL*>(spec.data())) !=
      StatusNoError)
    return;
  Block buffer(bufferSize, 0xCD, oddShift(in));
  static const int64_t far[] = {INT64_MAX, INT64_MAX - 1, INT64_MAX / 2 + 1, int64_t{1} << 62,
                                (int64_t{1} << 62) + 8};
  const bool low = in.flag();
  const int64_t srcStep = low ? 0x7FFFFFF0 : in.pick(far);
  // The top side in memory, any other sides, a kind the composites accept,
  // sometimes with the first pass's own flags.
  static const uint32_t kinds[] = {BorderReplicate, BorderDefault, BorderConst};
  uint32_t b = in.pick(kinds) | 0x10u | ((in.byte() & 0xEu) << 4);
  if (in.flag() && op != kGradient) b |= (in.byte() & 0xFu) << 8;
  const uint8_t value[16] = {};
  Block dst(256, 0x11, 0);
  const std::vector<uint8_t> dstBefore = dst.snapshot();
  std::vector<uint8_t> source(64, 0x5A);
  const uint8_t* src = low ? reinterpret_cast<const uint8_t*>(uintptr_t{4096}) : source.data();
  const int64_t dStep = oneBit ? (roi.width + 7) / 8 : roi.width * pixel;
  if (dStep * roi.height > dst.size()) return;
  StatusCode st;
  if (oneBit) {
    const int32_t offset = static_cast<int32_t>(in.below(8));
    st = kRuns1u[op](src, srcStep, offset, dst.data(), dStep, 0, &roi, static_cast<BorderType>(b), value,
                     reinterpret_cast<const MorphSpecL*>(spec.data()), buffer.data());
  } else {
    st = m.run[op](src, srcStep, dst.data(), dStep, &roi, static_cast<BorderType>(b), value,
                   reinterpret_cast<const MorphSpecL*>(spec.data()), buffer.data());
  }
  FUZZ_CHECK(st < 0, "%s%s op %d %lldx%lld source step %lld%s border %#x: status %d", oneBit ? "1u " : "",
             oneBit ? "" : m.name, op, (long long)roi.width, (long long)roi.height, (long long)srcStep,
             low ? " from a low address" : "", b, st);
  FUZZ_CHECK(dst.same(dstBefore), "a refused call wrote the destination");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  if (in.below(8) == 0) fuzzHugeSteps(in);
  else fuzzComposite(in);
  return 0;
}
