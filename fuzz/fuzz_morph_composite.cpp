// Composite morphology (opening, closing, top-hat, black-hat, gradient) with
// 32-bit sizes on fuzzed arguments, against the family's check orders:
//   size query  -8 null output, -6 a size below 1, -33 a mask wider than
//               65535, -232 a size above 2^31 - 1
//   Init        -8 null mask, record or buffer, then as the query
//   runs        -8 null pointer (three and four channels: a null value with
//               kind 6 first), -6 region, -16 step below the row, -108 step
//               not a multiple of the element size, -225 border (gradient:
//               above 255, kind 5 refused), -232 work buffer too large; in
//               place: opening and closing give the out-of-place bytes, the
//               differences -9998
//   one-bit     -8, then opening/top-hat/gradient -6 offset, -6 size, -16,
//               closing/black-hat -6 size, -16, -6 offset; -225 (mirror
//               refused; gradient above 255 or kind 5); -9998 pSrc == pDst
//               for the differences
//   mode setter -8 null record, -14 modes other than 0, 1, 4, 5
// Work buffers lie at any byte address (checkPlaneCall), with the vector or
// the plain kernels.
#include <optional>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_plane_call.h"
#include "frame/simd.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// The values index kRuns1u and are drawn as in.below(5), so a new kind has to be added to the
// table, to call and to both draws together.
enum Kind { kOpen, kClose, kTophat, kBlackhat, kGradient };

using Query = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);
using Init = StatusCode (*)(ImageSize, const uint8_t*, ImageSize, MorphAdvSpec*, uint8_t*);
using Run = StatusCode (*)(Kind, const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, BorderType,
                           const void*, const MorphAdvSpec*, uint8_t*);

// Ties one pixel format to its query, Init and run functions, so fuzzMultiByte can treat all
// formats alike. elem is the size of one channel in bytes.
struct Member {
  const char* name;
  int32_t elem, channels;
  Query query;
  Init init;
  Run run;
};

// Hides the pixel type T and the border value type V behind the common Run signature. The five
// functions share one type, so the kind simply selects a pointer.
template <typename T, typename V, StatusCode (*O)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, V, const MorphAdvSpec*, uint8_t*),
          StatusCode (*C)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, V, const MorphAdvSpec*, uint8_t*),
          StatusCode (*TH)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, V, const MorphAdvSpec*, uint8_t*),
          StatusCode (*BH)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, V, const MorphAdvSpec*, uint8_t*),
          StatusCode (*G)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, V, const MorphAdvSpec*, uint8_t*)>
StatusCode call(Kind k, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, BorderType b,
                const void* v, const MorphAdvSpec* spec, uint8_t* buf) {
  V value;
  // With three or four channels V is a pointer and passes through as it is, null included. With
  // one channel the value is copied out of v, so v must then point to at least sizeof(V) bytes.
  if constexpr (std::is_pointer_v<V>) value = static_cast<V>(v);
  else std::memcpy(&value, v, sizeof(V));
  auto* f = k == kOpen ? O : k == kClose ? C : k == kTophat ? TH : k == kBlackhat ? BH : G;
  return f(reinterpret_cast<const T*>(s), ss, reinterpret_cast<T*>(d), ds, r, b, value, spec, buf);
}

// Pastes the suffix onto the query, Init and five run names, so the functions of one entry cannot
// come from different formats.
#define MEMBER(sfx, T, V, e, ch)                                                                  \
  {#sfx, e, ch, oxviMorphAdvGetSize_##sfx, oxviMorphAdvInit_##sfx,                               \
   call<T, V, oxviMorphOpenBorder_##sfx, oxviMorphCloseBorder_##sfx, oxviMorphTophatBorder_##sfx, \
        oxviMorphBlackhatBorder_##sfx, oxviMorphGradientBorder_##sfx>}
// One-channel entries take the border value itself, the others a pointer to one value per channel;
// V in each entry must follow this.
const Member kMembers[] = {
    MEMBER(8u_C1R, uint8_t, uint8_t, 1, 1),       MEMBER(8u_C3R, uint8_t, const uint8_t*, 1, 3),
    MEMBER(8u_C4R, uint8_t, const uint8_t*, 1, 4), MEMBER(16u_C1R, uint16_t, uint16_t, 2, 1),
    MEMBER(16s_C1R, int16_t, int16_t, 2, 1),      MEMBER(32f_C1R, float, float, 4, 1),
    MEMBER(32f_C3R, float, const float*, 4, 3),    MEMBER(32f_C4R, float, const float*, 4, 4),
};
#undef MEMBER

// Predicts the library's verdict on a border word, whose low four bits are the kind. The word
// 0x106 holds BorderConst with a bit above 255: opening accepts it, as it is below 4096, while the
// gradient refuses it. The word 0xF0 is settled first, before its low bits, which are 0, are
// tested as a kind.
StatusCode borderStatus(Kind k, uint32_t b, bool oneBit) {
  if (b == 0xF0u) return StatusNoError;
  const uint32_t kind = b & 0xFu;
  if (k == kGradient) {
    if (b > 255u) return StatusBorderError;
    const bool ok = kind == BorderReplicate || kind == BorderConst || (!oneBit && kind == BorderMirror);
    return ok ? StatusNoError : StatusBorderError;
  }
  if (b > 4095u) return StatusBorderError;
  const bool ok = kind == BorderReplicate || kind == BorderDefault || kind == BorderConst ||
                  (!oneBit && kind == BorderMirror);
  return ok ? StatusNoError : StatusBorderError;
}

// Only the mask width has an upper limit. A total size that is too large is not predicted here, so
// the caller accepts StatusSizeTooLarge as well when this returns StatusNoError.
StatusCode sizeStatus(ImageSize roi, ImageSize mask) {
  if (roi.width < 1 || roi.height < 1 || mask.width < 1 || mask.height < 1) return StatusSizeError;
  if (mask.width > 65535) return StatusMaskSizeError;
  return StatusNoError;
}

// Follows the order a user must keep: query the sizes, build the record with Init, then run. Each
// stage is checked against its own expectation, and the run uses the record and buffer size from
// the earlier stages.
void fuzzMultiByte(FuzzInput& in) {
  // Some inputs run the plain kernels (on small work, they are slow under the
  // sanitizers), whose typed loads and stores show the sanitizer an element
  // the work buffer's layout leaves misaligned.
  const bool plainKernels = in.byte() < 64;
  // Starts empty so that the choice can wait until the amount of work is known. Once set, it lasts
  // until this function returns and so covers the whole checked call.
  std::optional<oxv::simd::ScopedKernelChoice> plain;
  const Member& f = in.pick(kMembers);
  const Kind k = static_cast<Kind>(in.below(5));
  const ImageSize mask{kernelSide(in), kernelSide(in)};
  PlaneGeometry g;
  g.width = dimension(in);
  g.height = dimension(in);
  g.channels = f.channels;
  g.srcElem = g.dstElem = f.elem;
  const ImageSize roi{static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)};

  // A region the query refuses still runs on a record made for one pixel.
  const bool roiValid = roi.width > 0 && roi.height > 0;
  // -77 is a marker: a refused query must leave both outputs as they were, and any other value
  // afterwards shows that it wrote.
  int32_t specSize = -77, bufSize = -77;
  if (!roiValid) {
    const StatusCode q0 = f.query(roi, mask, &specSize, &bufSize);
    FUZZ_CHECK(q0 == StatusSizeError && specSize == -77, "%s query of a %dx%d region gave %d", f.name,
               roi.width, roi.height, q0);
  }
  const ImageSize specRoi = roiValid ? roi : ImageSize{1, 1};
  const StatusCode q = f.query(specRoi, mask, &specSize, &bufSize);
  StatusCode qe = sizeStatus(specRoi, mask);
  // Arguments in range may still need more than 2^31 - 1 bytes, so both answers are allowed.
  // Out-of-range arguments must give exactly the predicted status.
  if (qe == StatusNoError) {
    FUZZ_CHECK(q == StatusNoError || q == StatusSizeTooLarge, "%s query gave %d", f.name, q);
  } else {
    FUZZ_CHECK(q == qe, "%s query %dx%d mask %dx%d gave %d, the order gives %d", f.name, specRoi.width,
               specRoi.height, mask.width, mask.height, q, qe);
  }
  if (q != StatusNoError) {
    FUZZ_CHECK(specSize == -77 && bufSize == -77, "%s: a refused query wrote a size", f.name);
    return;
  }
  // Each input makes several calls of two passes each: keep the regions small.
  if (filterWorkTooLarge(g.width, g.height, mask.width, mask.height) || specSize > (1 << 22) ||
      int64_t{specRoi.width} * specRoi.height > (int64_t{1} << 16))
    return;
  // The product is widened to size_t before multiplying. The sides are known to be positive here,
  // since a query with a side below 1 has already returned.
  std::vector<uint8_t> maskBytes(static_cast<size_t>(mask.width) * mask.height);
  in.fill(maskBytes.data(), maskBytes.size());
  // Random bytes are almost never 0, which would make nearly every mask full. Clearing values
  // below 96 (95 becomes 0, 96 stays) makes about three in eight mask elements zero.
  for (auto& b : maskBytes) b = b < 96 ? 0 : b;
  // Init refuses a null buffer, so it gets a valid address, but with a single byte behind it.
  uint8_t initBuffer[1];
  Block spec(specSize, 0xA5, in.below(16));
  FUZZ_CHECK(f.init(specRoi, maskBytes.data(), mask, reinterpret_cast<MorphAdvSpec*>(spec.data()), initBuffer) ==
                 StatusNoError,
             "%s Init refused what the query sized", f.name);
  // If the record was spoiled, the run has to notice it; the result is folded into the expected
  // status further down. Init has been checked by then and is not affected.
  const bool spoiled = spoilDrawnRecord(in, spec.data(), specSize);
  // Lets checkPlaneCall build a further record from the same region and mask, over a different
  // fill byte. It captures maskBytes and initBuffer by reference, so both must outlive that call.
  auto makeSpec = [&](Block& out) {
    out = Block(specSize, 0x5A, in.below(16));
    return f.init(specRoi, maskBytes.data(), mask, reinterpret_cast<MorphAdvSpec*>(out.data()), initBuffer) ==
           StatusNoError;
  };

  // Row length in bytes: 10 pixels of 32f_C3R take 10 * 3 * 4 = 120. Both steps are drawn around
  // it and later compared with it.
  const int64_t row = g.width * f.channels * f.elem;
  g.srcStep = stepFor(in, row, f.elem);
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, f.elem);
  // The API takes 32-bit steps. A step that does not survive the narrowing would reach the library
  // as another number than the one the expectation uses.
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  const BorderType border = borderWord(in);
  const uint32_t b = static_cast<uint32_t>(border);
  // Any of bits 4 to 11 in the border word lets the run read real pixels outside the region, so
  // the plane needs a margin of half the larger mask side: a 5x3 mask gives 2. Without those bits
  // no margin is needed.
  g.margin = (b & 0xFF0u) != 0 ? std::max((mask.width | 1) / 2, (mask.height | 1) / 2) : 0;
  g.nullSrc = in.byte() < 8;
  g.nullDst = in.byte() < 8;
  g.nullBuffer = in.byte() < 8;
  const bool nullValue = in.byte() < 16;
  uint8_t value[16];
  in.fill(value, sizeof(value));
  // One-channel formats always get a real address, because call copies the value from it; a null
  // value is only tried where the API takes a pointer.
  const void* valueArg = f.channels > 1 ? (nullValue ? nullptr : static_cast<const void*>(value)) : value;

  StatusCode expect = StatusNoError;
  const int64_t ss = g.srcStep, ds = g.dstStep;
  // Mirrors the order of the runs' checks. A null border value matters only for BorderConst and
  // comes before the region check, so an 8u_C3R call with that fault and an empty region expects
  // StatusNullPointer, not StatusSizeError.
  if (g.nullSrc || g.nullDst || g.nullBuffer) expect = StatusNullPointer;
  else if (f.channels > 1 && (b & 0xFu) == BorderConst && valueArg == nullptr) expect = StatusNullPointer;
  else if (roi.width < 1 || roi.height < 1) expect = StatusSizeError;
  else if (ss < row || ds < row) expect = StatusStepError;
  else if (f.elem > 1 && (ss % f.elem || ds % f.elem)) expect = StatusStepAlignmentError;
  else expect = borderStatus(k, b, false);
  // A spoiled record replaces only an expected success. With a step that is too short as well, the
  // step error still comes first.
  if (expect == StatusNoError && spoiled) expect = StatusNullPointer;

  // A 16x16 region with an 8x8 mask is 256 * 16 = 4096 units and still runs the plain kernels;
  // 17x16 gives 4352 and does not. The product is taken in double, so it cannot overflow.
  if (plainKernels && double(g.width) * double(g.height) * (double(mask.width) + mask.height) <= double(1 << 12))
    plain.emplace(false);
  // Hands over the geometry, the record and a way to rebuild it. The lambda may narrow the steps
  // because larger ones were dropped above.
  const PlaneResult r = checkPlaneCall(
      in, g, &spec, makeSpec, bufSize,
      [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t* sp, uint8_t* buf) {
        return f.run(k, s, static_cast<int32_t>(sst), d, static_cast<int32_t>(dst), roi, border, valueArg,
                     reinterpret_cast<const MorphAdvSpec*>(sp), buf);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s kind %d %dx%d steps %lld %lld mask %dx%d border %#x: status %d, the order gives %d",
               f.name, k, roi.width, roi.height, (long long)ss, (long long)ds, mask.width, mask.height, b,
               r.status, expect);
}

using Run1u = StatusCode (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, ImageSize, BorderType,
                             uint8_t, const MorphAdv1uSpec*, uint8_t*);
// Indexed by Kind, so the order must match the enum.
const Run1u kRuns1u[] = {oxviMorphOpenBorder_1u_C1R, oxviMorphCloseBorder_1u_C1R, oxviMorphTophatBorder_1u_C1R,
                         oxviMorphBlackhatBorder_1u_C1R, oxviMorphGradientBorder_1u_C1R};

// Builds its own planes instead of using checkPlaneCall, because one-bit rows start at a bit
// offset. Source and destination share one step and may be the same memory.
void fuzzOneBit(FuzzInput& in) {
  const Kind k = static_cast<Kind>(in.below(5));
  // Mask sides of 1 to 7 reach at most 3 pixels from the centre, which the fixed margins below
  // rely on.
  const ImageSize mask{1 + static_cast<int32_t>(in.below(7)), 1 + static_cast<int32_t>(in.below(7))};
  const ImageSize roi{dimension(in), dimension(in)};
  if (roi.width > 4096 || roi.height > 256) return;
  // Offsets run from -2 to 17, so they cover refused negatives as well as starts beyond the first
  // byte, which are expected to be accepted.
  const int32_t sOff = static_cast<int32_t>(in.below(20)) - 2, dOff = static_cast<int32_t>(in.below(20)) - 2;
  const int32_t rowBytes = roi.width > 0 ? (roi.width + 7) / 8 : 0;
  // The step runs from one byte short of the row to four bytes over. rowBytes counts the width
  // alone: 10 pixels need 2 bytes, whatever the offset.
  const int32_t step = rowBytes + static_cast<int32_t>(in.below(6)) - 1;
  const BorderType border = borderWord(in);
  const uint32_t b = static_cast<uint32_t>(border);
  const bool same = in.byte() < 24;
  const ImageSize specRoi{roi.width > 0 ? roi.width : 1, roi.height > 0 ? roi.height : 1};
  int32_t specSize = 0, bufSize = 0;
  if (oxviMorphAdvGetSize_1u_C1R(specRoi, mask, &specSize, &bufSize) != StatusNoError) return;
  std::vector<uint8_t> maskBytes(static_cast<size_t>(mask.width) * mask.height);
  in.fill(maskBytes.data(), maskBytes.size());
  Block spec(specSize, 0xA5, in.below(16)), buffer(bufSize, 0xCD, in.below(16));
  auto* rec = reinterpret_cast<MorphAdv1uSpec*>(spec.data());
  FUZZ_CHECK(oxviMorphAdvInit_1u_C1R(specRoi, maskBytes.data(), mask, rec, buffer.data()) == StatusNoError,
             "one-bit Init refused what the query sized");
  // Modes run from -8 to 247. An accepted mode must not alter the status of the run, as the
  // expectation below does not look at it.
  const int32_t mode = static_cast<int32_t>(in.byte()) - 8;
  const StatusCode ms = oxviMorphSetMode(mode, rec);
  const bool modeOk = mode == 0 || mode == 1 || mode == 4 || mode == 5;
  FUZZ_CHECK(ms == (modeOk ? StatusNoError : StatusModeNotSupported), "mode %d gave %d", mode, ms);
  // Comes after Init and the mode setter, whose statuses are checked on an intact record; only the
  // run sees the damage.
  const bool spoiled = spoilDrawnRecord(in, spec.data(), specSize);

  // Planes: every row plus the margin rows the flagged sides may read.
  const int64_t margin = 8;
  const int64_t rows = std::max(roi.height, 1) + 2 * margin;
  // An empty region can make the step zero or negative, so the stride starts from at least 1. The
  // 4 extra bytes leave room for rows pushed to the right by the bit offsets.
  const int64_t stride = std::max<int64_t>(step, 1) + 4;
  Block src(rows * stride + 16, 0, in.below(8)), dst(rows * stride + 16, 0, in.below(8));
  in.fill(src.data(), static_cast<size_t>(src.size()));
  in.fill(dst.data(), static_cast<size_t>(dst.size()));
  uint8_t* s = src.data() + margin * stride + 2;
  uint8_t* d = same ? s : dst.data() + margin * stride + 2;
  // Taken after the random fill and before the run, so any later difference was caused by the
  // call.
  const std::vector<uint8_t> srcBefore = src.snapshot(), dstBefore = dst.snapshot();

  StatusCode expect = StatusNoError;
  const bool badOffset = sOff < 0 || dOff < 0;
  const bool badSize = roi.width < 1 || roi.height < 1;
  const bool badStep = !badSize && step < rowBytes;
  // Bad offsets and bad sizes both give StatusSizeError, so the order shows only against the step
  // check: a negative offset with a short step expects StatusSizeError for opening but
  // StatusStepError for closing.
  const bool offsetsFirst = k != kClose && k != kBlackhat;
  if (offsetsFirst && badOffset) expect = StatusSizeError;
  else if (badSize) expect = StatusSizeError;
  else if (badStep) expect = StatusStepError;
  else if (badOffset) expect = StatusSizeError;
  else if (borderStatus(k, b, true) != StatusNoError) expect = StatusBorderError;
  else if (spoiled) expect = StatusNullPointer;
  else if (same && k != kOpen && k != kClose) expect = StatusInPlaceNotSupported;
  // Flagged sides read up to 3 rows and 3 pixels beyond the region: inside
  // the 8 rows above and below and the 2 bytes before the first row.
  if (expect == StatusNoError && (roi.width > specRoi.width || roi.height > specRoi.height)) return;
  const StatusCode st = kRuns1u[k](s, step, sOff, d, step, dOff, roi, border, in.byte(), rec, buffer.data());
  FUZZ_CHECK(st == expect, "one-bit kind %d %dx%d step %d offsets %d %d border %#x same %d: status %d, the order gives %d",
             k, roi.width, roi.height, step, sOff, dOff, b, same, st, expect);
  if (!same) FUZZ_CHECK(src.same(srcBefore), "one-bit: the source changed");
  // A negative status is a refusal and must leave the destination untouched. For an in-place call
  // the destination is the source plane, so that is the one compared.
  if (st < 0) FUZZ_CHECK(same ? src.same(srcBefore) : dst.same(dstBefore), "one-bit refused with %d but wrote", st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  // One input in four goes to the one-bit functions, the rest to the eight byte-based formats.
  if (in.below(4) == 0) fuzzOneBit(in);
  else fuzzMultiByte(in);
  return 0;
}
