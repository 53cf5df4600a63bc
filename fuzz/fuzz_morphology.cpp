// Flat morphology on fuzzed arguments: the size queries and Inits, dilation
// and erosion with border (every type and layout, 32-bit and _L forms) and
// the one-bit forms, against the family's check orders:
//   32-bit run  -8 null (and a null value with BorderConst, three and four
//               channels), -6 region, -16 step, -108 step multiple, -225
//               border, -232 work buffer, then planes (-232) and -9998;
//   _L run      -8, -6, -232 above 2^31 - 1, -16, -108, -225, -9998 for
//               pSrc == pDst, the range statuses, -8 (one channel), planes;
//   one-bit     -8, -6 bit offsets then region, -16, -225, -9998 / -8, -232.
//   gray-scale  -8, -6, -16, -108 (32f), -5 border, -6 beyond Init's region,
//               planes, -9998; 8u results are the clamped window sums.
// Where a call succeeds in both forms, the 32-bit and _L results must agree,
// and a one-bit result must be the 8u result of the same mask on 0/1 bytes.
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Regions of more pixels run only through their checks: each input makes
// several calls and compares them, and must stay fast.
constexpr int64_t kMaxPixels = int64_t{1} << 14;

// ---- masks --------------------------------------------------------------------------
struct MaskArg {
  // The sides stay exactly as drawn, so they may be zero, negative or huge. The bytes cover the
  // whole mask only where maskAllocated holds; otherwise there is a single byte and nothing may
  // read width times height values from it.
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bytes;
};

// Each side takes its own selector byte: 0 to 231 gives a side of 1 to 9, 232 to 243 a moderate
// side, 244 to 255 a special one. So most masks are small enough to run, and a few reach the size
// checks or the longer paths.
MaskArg drawMask(FuzzInput& in) {
  MaskArg m;
  // 65535 and 65536 lie on either side of the width limit that expectedSizeStatus32 models. 46341
  // is the smallest side whose square passes 2^31 - 1 (46341 x 46341 = 2147488281), so a product
  // kept in 32 bits would wrap.
  static const int32_t special[] = {0, -1, 65535, 65536, 70000, INT32_MAX, 1 << 16, 46341};
  // Sides past the small ones that still run: past a vector of columns, and
  // past the 64 row patterns and 512 rows the one-bit separable passes take.
  static const int32_t moderate[] = {10, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 100, 129, 255, 513, 600};
  const auto side = [&in](uint8_t sel) {
    return sel < 232 ? 1 + static_cast<int32_t>(in.below(9)) : sel < 244 ? in.pick(moderate) : in.pick(special);
  };
  m.w = side(in.byte());
  m.h = side(in.byte());
  // The product is formed in 64 bits and after both signs are tested. A 600 x 6 mask (3600 cells)
  // gets its bytes, a 600 x 7 one (4200) gets one byte. The cap must match the one in
  // maskAllocated.
  const int64_t n = (m.w > 0 && m.h > 0 && int64_t{m.w} * m.h <= 4096) ? int64_t{m.w} * m.h : 1;
  m.bytes.resize(static_cast<size_t>(n));
  const uint8_t density = in.byte();
  // The density byte sets how full the mask is: 255 sets all cells, 0 sets a cell only when its
  // own byte is 0. Set cells take varied nonzero values, so code that treats 1 differently from
  // another nonzero value shows up.
  for (auto& b : m.bytes) b = (in.byte() <= density) ? static_cast<uint8_t>(1 + in.below(255)) : 0;
  return m;
}
// Repeats the condition under which drawMask allocated the mask. Test it before any Init, which
// gets the mask's sides along with its bytes and would read past the single byte of an unallocated
// mask.
bool maskAllocated(const MaskArg& m) { return m.w > 0 && m.h > 0 && int64_t{m.w} * m.h <= 4096; }

// The reach of a (padded) mask around a pixel, for the margin of in-memory sides.
int64_t maskMargin(const MaskArg& m) { return std::max(m.w, m.h) / 2 + 1; }

// ---- the flat members -----------------------------------------------------------------
using Run32 = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, BorderType, const void*,
                             const MorphologyBorderSpec*, uint8_t*);
using RunL = StatusCode (*)(const uint8_t*, int64_t, uint8_t*, int64_t, const ImageSizeL*, BorderType,
                            const void*, const DilateErodeSpecL*, uint8_t*);
using GetSize32 = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);
using Init32 = StatusCode (*)(ImageSize, const uint8_t*, ImageSize, MorphologyBorderSpec*, uint8_t*);

// Adapts a typed one-channel function to the byte-pointer signature Run32, so that members of
// different pixel types share one table. F is a template argument, so each instance is a plain
// function whose address the table can hold.
template <typename T, StatusCode (*F)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, T,
                                      const MorphologyBorderSpec*, uint8_t*)>
StatusCode call32C1(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, BorderType b,
                    const void* v, const MorphologyBorderSpec* spec, uint8_t* buf) {
  T value{};
  // Copied byte by byte because the caller's value is a plain byte array with no promise of
  // alignment for T. fuzzFlat passes a null value to the 32-bit form only for more than one
  // channel, which goes through call32Cn.
  std::memcpy(&value, v, sizeof(T));  // v is never null here: C1 takes it by value
  return F(reinterpret_cast<const T*>(s), ss, reinterpret_cast<T*>(d), ds, r, b, value, spec, buf);
}
// The multi-channel forms take the border value by pointer. It is passed on unchanged, null
// included, so that the function's own test of a missing value is reached.
template <typename T, StatusCode (*F)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, const T*,
                                      const MorphologyBorderSpec*, uint8_t*)>
StatusCode call32Cn(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, BorderType b,
                    const void* v, const MorphologyBorderSpec* spec, uint8_t* buf) {
  return F(reinterpret_cast<const T*>(s), ss, reinterpret_cast<T*>(d), ds, r, b, static_cast<const T*>(v), spec,
           buf);
}
// In the 64-bit forms the one-channel members take the border value by pointer too, so a single
// adapter serves all channel counts and a null value is possible for each of them.
template <typename T, StatusCode (*F)(const T*, int64_t, T*, int64_t, const ImageSizeL*, BorderType, const T*,
                                      const DilateErodeSpecL*, uint8_t*)>
StatusCode callL(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const ImageSizeL* r, BorderType b,
                 const void* v, const DilateErodeSpecL* spec, uint8_t* buf) {
  return F(reinterpret_cast<const T*>(s), ss, reinterpret_cast<T*>(d), ds, r, b, static_cast<const T*>(v), spec,
           buf);
}

// One row ties together the 32-bit and 64-bit run of the same operation, type and layout. fuzzFlat
// relies on that pairing when it compares the two results, so both function pointers of a row must
// do the same operation.
struct Member {
  const char* name;
  bool dilate;
  int32_t elem, channels;
  DataType type;
  // fuzzFlat consults this when a step passes 0x7FFFFFFE: true expects StatusStepError, false
  // StatusSizeTooLarge. The value differs between members, even between dilation and erosion of
  // the same layout, such as 8u_C3R.
  bool sizeStatusIsSizeError;  // the _L range status of widths above 2^31 - 2
  GetSize32 getSize;
  Init32 init;
  Run32 run32;
  RunL runL;
};

// The function names are pasted together from the operation and the suffix. GetSize and Init
// depend on the suffix alone, so dilation and erosion share them in the 32-bit form. The last
// argument picks the adapter: call32C1 for a value, call32Cn for a pointer.
#define OXV_MEMBER(op, isDilate, suffix, T, ch, code, sizeErr, call)                               \
  {#op "_" #suffix,                                                                                \
   isDilate,                                                                                       \
   int32_t{sizeof(T)},                                                                             \
   ch,                                                                                             \
   code,                                                                                           \
   sizeErr,                                                                                        \
   oxviMorphologyBorderGetSize_##suffix,                                                           \
   oxviMorphologyBorderInit_##suffix,                                                              \
   call<T, oxvi##op##Border_##suffix>,                                                             \
   callL<T, oxvi##op##_##suffix##_L>}

// The order matters: fuzzBits takes entry 0 (8u_C1R dilation) and entry 8 (8u_C1R erosion) by
// index as its reference. Add new rows at the end, or change those indices too.
const Member kMembers[] = {
    OXV_MEMBER(Dilate, true, 8u_C1R, uint8_t, 1, DataType8u, true, call32C1),
    OXV_MEMBER(Dilate, true, 8u_C3R, uint8_t, 3, DataType8u, false, call32Cn),
    OXV_MEMBER(Dilate, true, 8u_C4R, uint8_t, 4, DataType8u, false, call32Cn),
    OXV_MEMBER(Dilate, true, 16u_C1R, uint16_t, 1, DataType16u, true, call32C1),
    OXV_MEMBER(Dilate, true, 16s_C1R, int16_t, 1, DataType16s, true, call32C1),
    OXV_MEMBER(Dilate, true, 32f_C1R, float, 1, DataType32f, true, call32C1),
    OXV_MEMBER(Dilate, true, 32f_C3R, float, 3, DataType32f, false, call32Cn),
    OXV_MEMBER(Dilate, true, 32f_C4R, float, 4, DataType32f, false, call32Cn),
    OXV_MEMBER(Erode, false, 8u_C1R, uint8_t, 1, DataType8u, true, call32C1),
    OXV_MEMBER(Erode, false, 8u_C3R, uint8_t, 3, DataType8u, true, call32Cn),
    OXV_MEMBER(Erode, false, 8u_C4R, uint8_t, 4, DataType8u, false, call32Cn),
    OXV_MEMBER(Erode, false, 16u_C1R, uint16_t, 1, DataType16u, false, call32C1),
    OXV_MEMBER(Erode, false, 16s_C1R, int16_t, 1, DataType16s, false, call32C1),
    OXV_MEMBER(Erode, false, 32f_C1R, float, 1, DataType32f, false, call32C1),
    OXV_MEMBER(Erode, false, 32f_C3R, float, 3, DataType32f, false, call32Cn),
    OXV_MEMBER(Erode, false, 32f_C4R, float, 4, DataType32f, false, call32Cn),
};
#undef OXV_MEMBER

// The border words each form accepts.
bool borderAccepted32(uint32_t b) {
  // The 32-bit form has an upper bound that borderAcceptedL lacks: 0x1001 is refused here although
  // its low four bits name an accepted kind. BorderInMem counts only as the exact word, with no
  // further flags.
  if (b > 4095u) return false;
  if (b == BorderInMem) return true;
  const uint32_t k = b & 0xFu;
  return k == BorderReplicate || k == BorderMirror || k == BorderDefault || k == BorderConst;
}
// Folds the flags in bits 8 to 11 onto the in-memory flags in bits 4 to 7 and drops anything
// higher. So 0xF00 becomes 0xF0, 0x301 becomes 0x31, and 0x10F0 becomes 0xF0.
uint32_t effectiveL(uint32_t b) { return (b & 0xFFu) | ((b >> 4) & 0xF0u); }
// The folded word is compared with BorderInMem, so several words can stand for it; for the other
// kinds the low four bits alone decide, whatever the bits above them hold.
bool borderAcceptedL(uint32_t b) {
  if (effectiveL(b) == BorderInMem) return true;
  const uint32_t k = b & 0xFu;
  return k == BorderReplicate || k == BorderMirror || k == BorderDefault || k == BorderConst;
}
// The in-memory sides a call reads.
bool readsMemory32(const Member& m, uint32_t b) {
  // The answer decides whether the source plane gets a readable margin. If it said false for a
  // call that does read its neighbours, correct reads would fall outside the plane.
  if (b == BorderInMem) return true;
  // One-channel 8u dilation also counts the flags in bits 8 to 11 as sides in memory; the other
  // 32-bit members look at bits 4 to 7 alone. With 0x301 only this member gets its margin from
  // bits 8 and 9.
  if (m.dilate && m.elem == 1 && m.channels == 1) return (b & 0xFF0u) != 0;
  return (b & 0xF0u) != 0;
}
bool readsMemoryL(uint32_t b) { return (effectiveL(b) & 0xF0u) != 0; }

// About one word in six (40 of 256) comes from the list, which holds words with bits above the low
// eight, where the 32-bit and 64-bit rules part, and 0x0F3, which joins all four side flags with a
// kind.
BorderType morphBorder(FuzzInput& in) {
  static const BorderType extra[] = {0x100, 0x301, 0x805, 0xF06, 0xF00, 0x1F0, 0x1000, 0x10F0, 0x0F3};
  if (in.byte() < 40) return in.pick(extra);
  return borderWord(in);
}

// 32-bit spec: GetSize, Init against their check order.
struct Spec32 {
  // Filled by makeSpec32. The block holds a usable record only while ready is true, which takes a
  // successful Init with no null argument; fuzzFlat gives up on the input otherwise.
  StatusCode query = StatusNoError;
  // No size query can rightly answer -77, so finding it again after a refused query proves that
  // the output was left alone.
  int32_t specSize = -77, bufferSize = -77;
  Block spec;
  bool ready = false;
};

// Zero and negative sides are tested before the mask's width limit: a region of width 0 with a
// mask 70000 wide gives StatusSizeError. The limit holds for the width alone; a height of 70000
// passes.
StatusCode expectedSizeStatus32(ImageSize roi, const MaskArg& mask) {
  if (roi.width < 1 || roi.height < 1 || mask.w < 1 || mask.h < 1) return StatusSizeError;
  if (mask.w > 65535) return StatusMaskSizeError;
  return StatusNoError;  // -232 is the query's to say
}

// A region Init accepts: the drawn one, or 8 x 8 where the drawn one is refused
// (so that the run's own region checks are reached).
int64_t usable(int64_t v) { return v >= 1 && v <= INT32_MAX ? v : 8; }

// Checks GetSize on the drawn arguments, then builds a record with Init. The region comes by
// value, so replacing it below leaves the caller's region alone, and the later run still sees the
// drawn, possibly invalid, one.
void makeSpec32(FuzzInput& in, const Member& m, ImageSize roi, const MaskArg& mask, Spec32* s) {
  const bool nullSpecSize = in.byte() < 6, nullBufferSize = in.byte() < 6;
  s->query = m.getSize(roi, ImageSize{mask.w, mask.h}, nullSpecSize ? nullptr : &s->specSize,
                       nullBufferSize ? nullptr : &s->bufferSize);
  StatusCode expect = expectedSizeStatus32(roi, mask);
  if (nullSpecSize || nullBufferSize) expect = StatusNullPointer;
  // StatusSizeTooLarge is tolerated only where the model expects success, because it does not
  // compute the sizes itself. Where another status is expected, that status must come back
  // exactly.
  if (expect != StatusNoError || s->query != StatusSizeTooLarge)
    FUZZ_CHECK(s->query == expect, "%s GetSize %dx%d mask %dx%d: status %d, the order gives %d", m.name,
               roi.width, roi.height, mask.w, mask.h, s->query, expect);
  if (s->query != StatusNoError) {
    FUZZ_CHECK(s->specSize == -77 && s->bufferSize == -77, "a refused GetSize wrote a size");
    // Returning here leaves ready false. What goes on has a valid mask and a refused region, which
    // is the one case where sizing for another region helps.
    if (s->query == StatusSizeTooLarge || nullSpecSize || nullBufferSize) return;
    if (mask.w < 1 || mask.h < 1 || mask.w > 65535) return;
    // Each side is replaced on its own: a region of 0 x 5 becomes 8 x 5. The record is then valid,
    // and the run called with 0 x 5 must find the bad region itself.
    roi = ImageSize{static_cast<int32_t>(usable(roi.width)), static_cast<int32_t>(usable(roi.height))};
    if (m.getSize(roi, ImageSize{mask.w, mask.h}, &s->specSize, &s->bufferSize) != StatusNoError) return;
  }
  FUZZ_CHECK(s->specSize > 0 && s->bufferSize >= 0, "sizes %d %d", s->specSize, s->bufferSize);
  // Starting from -1 instead of -77 makes sure the second query really writes both sizes, rather
  // than leaving values that happen to match.
  int32_t a = -1, b = -1;
  FUZZ_CHECK(m.getSize(roi, ImageSize{mask.w, mask.h}, &a, &b) == StatusNoError && a == s->specSize &&
                 b == s->bufferSize,
             "GetSize is not repeatable");
  // Init reads the mask's width times height bytes, so a mask with one placeholder byte must stop
  // here, as must sizes too large to allocate.
  if (!maskAllocated(mask) || s->specSize > kMaxBytes || s->bufferSize > kMaxBytes) return;
  s->spec = Block(s->specSize, 0xA5, in.below(64));
  Block initBuffer(s->bufferSize, 0x5A, in.below(64));
  // A null argument ends the input after its status is checked: Init made no record, so ready
  // stays false and no run follows.
  const bool nullMask = in.byte() < 4, nullBuf = in.byte() < 4;
  const StatusCode st = m.init(roi, nullMask ? nullptr : mask.bytes.data(), ImageSize{mask.w, mask.h},
                               reinterpret_cast<MorphologyBorderSpec*>(s->spec.data()),
                               nullBuf ? nullptr : initBuffer.data());
  if (nullMask || nullBuf) {
    FUZZ_CHECK(st == StatusNullPointer, "Init with a null pointer gave %d", st);
    return;
  }
  FUZZ_CHECK(st == StatusNoError, "%s Init gave %d where GetSize succeeded", m.name, st);
  s->ready = true;
}

// The 64-bit counterpart of Spec32. Init_L takes no work buffer, so bufferSize matters for the run
// alone, and the two sizes come from separate queries that can fail separately.
struct SpecL {
  int64_t specSize = -77, bufferSize = -77;
  Block spec;
  bool ready = false;
};

// Queries and Init_L: ordered as the family's _L table says.
void makeSpecL(FuzzInput& in, const Member& m, ImageSizeL roi, const ImageSizeL& mask,
               const MaskArg& maskArg, SpecL* s, bool allowNull = true) {
  // With allowNull false the tests of null arguments are skipped, and their bytes are not drawn
  // either. The comparison calls use that: they need a good record and not a refusal.
  const bool nullOut = allowNull && in.byte() < 6;
  // Unlike the 32-bit form, each operation has its own queries and Init here, so the three
  // functions must be chosen together from the member's operation.
  const auto bufQuery = m.dilate ? oxviDilateGetBufferSize_L : oxviErodeGetBufferSize_L;
  const auto specQuery = m.dilate ? oxviDilateGetSpecSize_L : oxviErodeGetSpecSize_L;
  const auto init = m.dilate ? oxviDilateInit_L : oxviErodeInit_L;
  // A null region or mask record is refused with the other null pointers,
  // before any size is read, and nothing is written.
  if (allowNull && nullRecord(in)) {
    // One of the two records is null and the other is a valid 4 x 4 region or 1 x 1 mask, so a
    // refusal can come from nothing but the null one.
    const bool nullRoi = in.flag();
    const ImageSizeL validRoi{4, 4}, validMask{1, 1};
    const ImageSizeL* r = nullRoi ? nullptr : &validRoi;
    const ImageSizeL* k = nullRoi ? &validMask : nullptr;
    // Both queries share this output and neither may touch it. The record is filled with 0x3C for
    // the same purpose: a single changed byte shows that Init_L wrote before it refused.
    int64_t size = -77;
    uint8_t record[64];
    std::memset(record, 0x3C, sizeof(record));
    const uint8_t one = 1;
    const StatusCode sb = bufQuery(r, k, m.type, m.channels, &size);
    const StatusCode ss = specQuery(r, k, &size);
    const StatusCode si = init(r, &one, k, reinterpret_cast<DilateErodeSpecL*>(record));
    FUZZ_CHECK(sb == StatusNullPointer && ss == StatusNullPointer && si == StatusNullPointer,
               "%s _L spec functions with a null %s record gave %d %d %d", m.name, nullRoi ? "region" : "mask",
               sb, ss, si);
    FUZZ_CHECK(size == -77, "a spec function with a null record wrote a size");
    for (uint8_t v : record) FUZZ_CHECK(v == 0x3C, "Init_L with a null record wrote the record");
  }
  const StatusCode qb = bufQuery(&roi, &mask, m.type, m.channels, nullOut ? nullptr : &s->bufferSize);
  const StatusCode qs = specQuery(&roi, &mask, nullOut ? nullptr : &s->specSize);
  StatusCode expect = StatusNoError;
  // Here a region side above 2^31 - 1 is tested before sides below 1, so a region 2^31 wide and 0
  // high gives StatusSizeTooLarge. The run's own order in fuzzFlat is the reverse. Both queries
  // must give the same status.
  if (nullOut) expect = StatusNullPointer;
  else if (roi.width > INT32_MAX || roi.height > INT32_MAX) expect = StatusSizeTooLarge;
  else if (roi.width < 1 || roi.height < 1 || mask.width < 1 || mask.height < 1) expect = StatusSizeError;
  else if (mask.width > INT32_MAX || mask.height > INT32_MAX) expect = StatusSizeTooLarge;
  else if (mask.width > 65535) expect = StatusMaskSizeError;
  if (expect != StatusNoError) {
    FUZZ_CHECK(qb == expect && qs == expect, "%s _L queries %lldx%lld mask %lldx%lld: %d %d, the order gives %d",
               m.name, (long long)roi.width, (long long)roi.height, (long long)mask.width,
               (long long)mask.height, qb, qs, expect);
  } else {
    // Where the arguments are in order, either query may still find its size too large, and one
    // may do so while the other succeeds. So each status is accepted on its own and they need not
    // be equal.
    FUZZ_CHECK((qb == StatusNoError || qb == StatusSizeTooLarge) && (qs == StatusNoError || qs == StatusSizeTooLarge),
               "%s _L queries gave %d %d", m.name, qb, qs);
  }
  if (qb != StatusNoError) FUZZ_CHECK(s->bufferSize == -77, "a refused GetBufferSize_L wrote");
  if (qs != StatusNoError) FUZZ_CHECK(s->specSize == -77, "a refused GetSpecSize_L wrote");
  if (qb != StatusNoError || qs != StatusNoError) {
    // Sized and made for a usable region instead, so that the run's own
    // region checks are reached.
    if (nullOut || mask.width < 1 || mask.height < 1 || mask.width > 65535 || mask.height > INT32_MAX) return;
    // Changes the local copy alone. From here the record and buffer belong to the replaced region,
    // while the caller goes on with the drawn one.
    roi = ImageSizeL{usable(roi.width), usable(roi.height)};
    if (bufQuery(&roi, &mask, m.type, m.channels, &s->bufferSize) != StatusNoError ||
        specQuery(&roi, &mask, &s->specSize) != StatusNoError)
      return;
  }
  FUZZ_CHECK(s->specSize > 0 && s->bufferSize >= 0, "_L sizes %lld %lld", (long long)s->specSize,
             (long long)s->bufferSize);
  if (!maskAllocated(maskArg) || s->specSize > kMaxBytes || s->bufferSize > kMaxBytes) return;
  s->spec = Block(s->specSize, 0xA5, in.below(64));
  const bool nullMask = allowNull && in.byte() < 4;
  const StatusCode st = init(&roi, nullMask ? nullptr : maskArg.bytes.data(), &mask,
                             reinterpret_cast<DilateErodeSpecL*>(s->spec.data()));
  if (nullMask) {
    FUZZ_CHECK(st == StatusNullPointer, "Init_L with a null mask gave %d", st);
    return;
  }
  FUZZ_CHECK(st == StatusNoError, "%s Init_L gave %d where the queries succeeded", m.name, st);
  s->ready = true;
}

// The destination bytes of a call on the given geometry, from a fresh plane
// whose rows are `dstStep` apart (positive).
std::vector<uint8_t> rowsOf(const uint8_t* d, int64_t step, int64_t rows, int64_t rowBytes) {
  // Packs the rows tightly, so two results compare equal whatever lies in the gaps between rows.
  // With 3 rows of 10 bytes and a step of 16, row 2 moves from offset 32 to offset 20, and the
  // result has 30 bytes.
  std::vector<uint8_t> out(static_cast<size_t>(rows * rowBytes));
  for (int64_t y = 0; y < rows; ++y) std::memcpy(out.data() + y * rowBytes, d + y * step, rowBytes);
  return out;
}

// Sometimes (about one record in sixteen) one value of an intact flat
// record's column lists or run pairs is overwritten past the padded copy's
// columns or rows, where the kernels would follow it out of the mask's
// window: a count or listed column of at least the padded width, the plus
// sign's row or column outside the copy, or a run ending past the width.
// Runs refuse such a record with -8, except for a full mask, whose lists
// and pairs no kernel reads (its result is Init's record's).  The copy stands at `copy` (a record of
// 136 header bytes, or the 64-bit record's mask-info block at 16 + 160),
// its lists and pairs behind it; `flags` is the record's analysis word.
bool forgeMaskBody(FuzzInput& in, uint8_t* copy, int64_t w1, int64_t h1, uint32_t flags) {
  // Padded sides of 0xFFFF or more are left alone: the lists hold 16-bit entries, so no value
  // beyond such a side could be stored.
  if (in.byte() >= 16 || w1 >= 0xFFFF || h1 >= 0xFFFF) return false;
  // After the w1 x h1 copy come h1 blocks of w1 + 1 16-bit entries, each a count followed by
  // column numbers, and then the pairs. For a 3 x 3 copy the lists start at byte 9 and the pairs
  // at 9 + 2 * 3 * 4 = 33.
  uint8_t* lists = copy + w1 * h1;
  uint8_t* pairs = lists + 2 * h1 * (w1 + 1);
  // Read through memcpy because the lists can start at an odd distance from the copy: both padded
  // sides are odd, and so is their product. The index counts 16-bit entries, not bytes.
  auto get = [](const uint8_t* base, int64_t i) {
    uint16_t v;
    std::memcpy(&v, base + 2 * i, 2);
    return int64_t{v};
  };
  // Saturates at 0xFFFF instead of wrapping. A wrapped value could land back inside the mask, and
  // the record would then be valid although a refusal is expected.
  auto set = [](uint8_t* base, int64_t i, int64_t v) {
    const uint16_t u = static_cast<uint16_t>(std::min<int64_t>(v, 0xFFFF));
    std::memcpy(base + 2 * i, &u, 2);
  };
  // Either far past the edge, where set saturates, or 0 to 2 past it, which catches a bound test
  // that is wrong by one.
  const int64_t past = in.flag() ? 0xFFFF : static_cast<int64_t>(in.below(3));
  const int64_t r = in.below(static_cast<uint32_t>(h1));
  // Row r's block starts at entry r * (w1 + 1): for w1 = 5 and r = 2 that is entry 12, the count,
  // with the columns from entry 13 on.
  const int64_t block = r * (w1 + 1), n = get(lists, block);
  // Chooses what to overwrite. If the record has no such data (neither flag is set, or the row
  // lists no column), the last branch overwrites the row's count instead, so some value is always
  // changed.
  const uint8_t part = in.byte() % 3;
  constexpr uint32_t kStartPair = 0x20, kRowRuns = 0x10;
  if (part == 2 && (flags & kStartPair) != 0) {
    if (in.flag()) set(pairs, 0, h1 + past);
    else set(pairs, 1, w1 + past);
  } else if (part == 2 && (flags & kRowRuns) != 0) {
    // A run must end within the width. With w1 = 5, length 3 and start 1, either the start becomes
    // 5 - 3 + 1 = 3 or the length becomes 5 - 1 + 1 = 5; both runs then end at 6, one past the
    // width, before past is added.
    const int64_t length = get(pairs, 2 * r), start = get(pairs, 2 * r + 1);
    if (length == 0) set(pairs, 2 * r, w1 + 1 + past);  // its start 0xFFFF
    else if (in.flag()) set(pairs, 2 * r + 1, w1 - length + 1 + past);
    else set(pairs, 2 * r, w1 - start + 1 + past);
  } else if (part == 1 && n > 0) {
    set(lists, block + 1 + in.below(static_cast<uint32_t>(n)), w1 + past);
  } else {
    set(lists, block, w1 + 1 + past);
  }
  // False does not mean the record is intact: for a full mask a value was overwritten, but the run
  // must still succeed, so the caller must not expect a refusal.
  constexpr uint32_t kFull = 0x2;
  return (flags & kFull) == 0;
}

// Draws all arguments first, then follows the 32-bit or the 64-bit form. Each branch builds a
// record, works out the one status the drawn arguments must give, and lets checkPlaneCall make the
// call through a lambda. The expected status is computed apart from the call, so the two can
// disagree.
void fuzzFlat(FuzzInput& in) {
  const Member& m = in.pick(kMembers);
  const MaskArg mask = drawMask(in);
  const bool longForm = in.flag();
  PlaneGeometry g;
  g.channels = m.channels;
  g.srcElem = g.dstElem = m.elem;
  g.width = longForm ? dimensionL(in) : dimension(in);
  g.height = longForm ? dimensionL(in) : dimension(in);
  const int64_t pixel = int64_t{m.channels} * m.elem;
  // Zero for widths that are not positive or are 2^40 and beyond, which keeps the product from
  // overflowing. Such widths are refused for their size before the row length is used to judge a
  // step.
  const int64_t row = g.width > 0 && g.width < (int64_t{1} << 40) ? g.width * pixel : 0;
  g.srcStep = stepFor(in, row, m.elem);
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, m.elem);
  const BorderType border = morphBorder(in);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  const bool nullSpec = in.byte() < 6;
  const bool nullValue = in.byte() < 10;
  // Sixteen bytes hold the largest border value, four channels of float.
  uint8_t value[16];
  in.fill(value, sizeof(value));
  const uint32_t b = static_cast<uint32_t>(border);
  const uint32_t kind = b & 0xFu;
  // The pixel count is formed only when both sides are positive and at most kMaxBytes, so it
  // cannot overflow. Regions with a zero, negative or larger side are not dropped here, since
  // their status is part of the test.
  if (g.width > 0 && g.height > 0 && g.width <= kMaxBytes && g.height <= kMaxBytes &&
      (filterWorkTooLarge(g.width, g.height, mask.w, mask.h) || g.width * g.height > kMaxPixels))
    return;

  if (!longForm) {
    // Drops arguments that do not fit in 32 bits. After a narrowing cast the function would see
    // other numbers than those the expected status is worked out from.
    if (g.width != static_cast<int32_t>(g.width) || g.height != static_cast<int32_t>(g.height) ||
        g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep))
      return;
    const ImageSize roi{static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)};
    Spec32 spec;
    makeSpec32(in, m, roi, mask, &spec);
    if (!spec.ready) return;
    bool spoiled = spoilDrawnRecord(in, spec.spec.data(), spec.specSize);
    // Forging reads the record's flags and lists to find what to overwrite, so it needs a record
    // that has not been spoiled already.
    if (!spoiled) {
      uint32_t flags = 0;
      // In this record the analysis word stands at byte 48 and the mask's copy at 136. The copy
      // has odd sides, hence the | 1: a mask 4 wide is stored 5 wide.
      std::memcpy(&flags, spec.spec.data() + 48, 4);
      spoiled = forgeMaskBody(in, spec.spec.data() + 136, mask.w | 1, mask.h | 1, flags);
    }
    g.margin = readsMemory32(m, b) ? maskMargin(mask) : 0;
    // The one-channel 32-bit form takes its border value by value, so a missing one exists only
    // with more channels. It is an error only for BorderConst; with other kinds the null pointer
    // must be accepted.
    const bool cnNull = m.channels > 1 && nullValue;
    StatusCode expect = StatusNoError;
    const int64_t ss = g.srcStep, ds = g.dstStep;
    // The first rule that fails gives the status, so the order of these tests is itself under
    // test: a null source with a width of 0 must give StatusNullPointer. A spoiled record comes
    // last, because it shows only once all the other arguments pass.
    if (g.nullSrc || g.nullDst || g.nullBuffer || nullSpec || (cnNull && kind == BorderConst))
      expect = StatusNullPointer;
    else if (roi.width < 1 || roi.height < 1) expect = StatusSizeError;
    else if (ss < row || ds < row) expect = StatusStepError;
    else if (m.elem > 1 && (ss % m.elem || ds % m.elem)) expect = StatusStepAlignmentError;
    else if (!borderAccepted32(b)) expect = StatusBorderError;
    else if (spoiled) expect = StatusNullPointer;
    const Member* mp = &m;
    const MaskArg* maskp = &mask;
    // The comparison with the 64-bit form builds another record and runs again, so it is done for
    // the first successful call alone, however often the lambda is called.
    bool compared = false;
    const PlaneResult r = checkPlaneCall(
        in, g, &spec.spec,
        [&](Block& other) {
          Spec32 again;
          other = Block(spec.specSize, 0x11, 8);
          Block ib(spec.bufferSize, 0x22, 3);
          return mp->init(roi, maskp->bytes.data(), ImageSize{maskp->w, maskp->h},
                          reinterpret_cast<MorphologyBorderSpec*>(other.data()), ib.data()) == StatusNoError;
        },
        spec.bufferSize,
        [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t* sp, uint8_t* buf) {
          const StatusCode st = m.run32(s, static_cast<int32_t>(sst), d, static_cast<int32_t>(dst), roi, border,
                                        cnNull ? nullptr : value,
                                        nullSpec ? nullptr : reinterpret_cast<const MorphologyBorderSpec*>(sp), buf);
          // The same call in the _L form, once: the same bytes.
          if (st == StatusNoError && !compared && s != d && dst > 0 && b < 0x100) {
            // Reached with separate planes, a positive destination step and a border word below
            // 0x100. Above that the two forms read the word differently: the 64-bit one folds bits
            // 8 to 11 onto the in-memory sides, so their results may rightly differ.
            compared = true;
            const ImageSizeL roiL{roi.width, roi.height}, maskL{mask.w, mask.h};
            SpecL sl;
            // An empty input of its own, so that building the comparison record takes no bytes
            // from the main input and the later draws stay where they were.
            FuzzInput none(nullptr, 0);
            makeSpecL(none, m, roiL, maskL, mask, &sl, false);
            if (sl.ready) {
              // The last row needs no gap after it: 3 rows of 10 bytes with a step of 16 take 2 *
              // 16 + 10 = 42 bytes, so a write past the last row would leave the vector.
              std::vector<uint8_t> out(static_cast<size_t>((roi.height - 1) * dst + row), 0x99);
              Block bl(sl.bufferSize, 0x44, 5);
              const StatusCode stl = m.runL(s, sst, out.data(), dst, &roiL, border, value,
                                            reinterpret_cast<const DilateErodeSpecL*>(sl.spec.data()), bl.data());
              FUZZ_CHECK(stl == StatusNoError, "%s: the _L form gave %d where the 32-bit form succeeded", m.name,
                         stl);
              FUZZ_CHECK(rowsOf(out.data(), dst, roi.height, row) == rowsOf(d, dst, roi.height, row),
                         "%s %dx%d mask %dx%d border %#x: the _L form gave other bytes", m.name, roi.width,
                         roi.height, mask.w, mask.h, b);
            }
          }
          return st;
        });
    // Where no call was made, r.status says nothing about the order, so ran is tested first. A
    // case expected to succeed must give exactly StatusNoError, with no allowance for a size that
    // is too large.
    if (r.ran && expect != StatusNoError)
      FUZZ_CHECK(r.status == expect, "%s %dx%d steps %lld %lld border %#x: status %d, the order gives %d", m.name,
                 roi.width, roi.height, (long long)ss, (long long)ds, b, r.status, expect);
    if (r.ran && expect == StatusNoError)
      FUZZ_CHECK(r.status == StatusNoError, "%s: status %d on valid arguments", m.name, r.status);
    return;
  }

  // _L.
  const ImageSizeL roiL{g.width, g.height}, maskL{mask.w, mask.h};
  SpecL spec;
  makeSpecL(in, m, roiL, maskL, mask, &spec);
  if (!spec.ready) return;
  bool spoiled = spoilDrawnRecord(in, spec.spec.data(), spec.specSize);
  if (!spoiled) {
    uint32_t flags = 0;
    // The mask-info block starts at byte 16 of this record, with its analysis word at 72 and the
    // mask's copy at 160 within it. Both offsets must follow any change of the record's layout.
    std::memcpy(&flags, spec.spec.data() + 16 + 72, 4);
    spoiled = forgeMaskBody(in, spec.spec.data() + 16 + 160, mask.w | 1, mask.h | 1, flags);
  }
  g.margin = readsMemoryL(b) ? maskMargin(mask) : 0;
  const bool cnNull = nullValue;
  StatusCode expect = StatusNoError;
  const int64_t ss = g.srcStep, ds = g.dstStep;
  const bool constKind = kind == BorderConst;
  // A missing border value is tested in two places: with the other null pointers for several
  // channels, but after the border and the step limits for one. A one-channel call with both a bad
  // border word and a null value must therefore give StatusBorderError.
  if (g.nullSrc || g.nullDst || g.nullBuffer || nullSpec || (m.channels > 1 && constKind && cnNull))
    expect = StatusNullPointer;
  else if (g.width < 1 || g.height < 1) expect = StatusSizeError;
  else if (g.width > INT32_MAX || g.height > INT32_MAX) expect = StatusSizeTooLarge;
  else if (ss < row || ds < row) expect = StatusStepError;
  else if (m.elem > 1 && (ss % m.elem || ds % m.elem)) expect = StatusStepAlignmentError;
  else if (!borderAcceptedL(b)) expect = StatusBorderError;
  else if (ss > 0x7FFFFFFE || ds > 0x7FFFFFFE) expect = m.sizeStatusIsSizeError ? StatusStepError : StatusSizeTooLarge;
  else if (m.channels == 1 && constKind && cnNull) expect = StatusNullPointer;
  else if (spoiled) expect = StatusNullPointer;
  const Member* mp = &m;
  const PlaneResult r = checkPlaneCall(
      in, g, &spec.spec,
      [&](Block& other) {
        // Init gets the drawn region here, not the usable one makeSpecL may have put in its place.
        // For a refused region the lambda can therefore return false although the first record was
        // made.
        other = Block(spec.specSize, 0x11, 8);
        return (mp->dilate ? oxviDilateInit_L : oxviErodeInit_L)(
                   &roiL, mask.bytes.data(), &maskL, reinterpret_cast<DilateErodeSpecL*>(other.data())) ==
               StatusNoError;
      },
      spec.bufferSize,
      [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t* sp, uint8_t* buf) {
        return m.runL(s, sst, d, dst, &roiL, border, cnNull ? nullptr : value,
                      nullSpec ? nullptr : reinterpret_cast<const DilateErodeSpecL*>(sp), buf);
      });
  if (r.ran && expect != StatusNoError)
    FUZZ_CHECK(r.status == expect, "%s_L %lldx%lld steps %lld %lld border %#x: status %d, the order gives %d",
               m.name, (long long)g.width, (long long)g.height, (long long)ss, (long long)ds, b, r.status, expect);
  if (r.ran && expect == StatusNoError)
    FUZZ_CHECK(r.status == StatusNoError, "%s_L: status %d on valid arguments", m.name, r.status);
}

// ---- one bit a pixel ------------------------------------------------------------------
// A bit plane: rows `step` bytes apart, the region's pixels from bit `offset`
// of each row, with `margin` rows and `side` bytes around it that a call may read.
struct BitPlane {
  // Couples a byte plane with the bit offset of its first pixel, so that the checks can address
  // single pixels. make must have succeeded before the other methods are used.
  Plane plane;
  int64_t offset = 0, width = 0, height = 0, step = 0;
  bool make(FuzzInput& in, int64_t w, int64_t h, int64_t step_, int64_t off, int64_t margin, int64_t side) {
    offset = off;
    width = w;
    height = h;
    step = step_;
    // The bytes that one row touches, offset included: offset 5 and width 12 end at bit 17, which
    // takes 3 bytes.
    const int64_t span = (off + w + 7) >> 3;
    return plane.make(h, span, step_, margin, side, in.below(8));
  }
  bool bit(int64_t x, int64_t y) {
    // Pixels run from the lowest bit of a byte upwards. Negative x is allowed for pixels in the
    // margin: bit index -1 is bit 7 of the byte before the row. The caller must keep to memory the
    // plane holds.
    const int64_t i = offset + x;
    return (plane.row(y)[i >> 3] >> (i & 7)) & 1;
  }
  // Which bytes of the block (as a mask of bits) the region covers.
  std::vector<uint8_t> regionBits() {
    // Gives one mask byte for each byte of the block, indexed from the block's start. With offset
    // 3 and width 4 the row's first byte gets 0x78, so its other four bits count as foreign.
    std::vector<uint8_t> bits(static_cast<size_t>(plane.block().size()), 0);
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) {
        const int64_t i = offset + x;
        bits[static_cast<size_t>(plane.row(y) - plane.block().data() + (i >> 3))] |= uint8_t(1u << (i & 7));
      }
    return bits;
  }
};

// Runs one one-bit dilation or erosion and checks its status, that source and record are
// unchanged, that no bit outside the region is written, and each pixel against the 8u form. Last
// it repeats the call in place. Each stage relies on the one before, so a refused call returns
// early.
void fuzzBits(FuzzInput& in) {
  const bool dilate = in.flag();
  const bool longForm = in.flag();
  const MaskArg mask = drawMask(in);
  const int64_t w = longForm ? dimensionL(in) : dimension(in);
  const int64_t h = longForm ? dimensionL(in) : dimension(in);
  // Offsets go up to 19, so the first pixel may lie in the second or third byte of a row and not
  // just in the first. One in sixteen is negative, from -1 to -9, and must be refused.
  const int32_t so = in.byte() < 240 ? static_cast<int32_t>(in.below(20)) : -1 - static_cast<int32_t>(in.below(9));
  const int32_t dof = in.byte() < 240 ? static_cast<int32_t>(in.below(20)) : -1 - static_cast<int32_t>(in.below(9));
  // The step rule counts the width alone: 9 pixels need a step of 2 bytes, even with an offset of
  // 19 that makes the row touch 4.
  const int64_t rowBytes = w > 0 && w < (int64_t{1} << 40) ? (w + 7) >> 3 : 0;
  const int64_t ss = stepFor(in, rowBytes, 1), ds = in.byte() < 100 ? ss : stepFor(in, rowBytes, 1);
  const BorderType border = morphBorder(in);
  const uint32_t b = static_cast<uint32_t>(border);
  // Zero at least half the time, otherwise any byte. A one-bit border has two states, so the
  // comparison below turns each nonzero value into 1.
  const uint8_t borderValue = in.byte() & 1 ? 0 : in.byte();
  const bool nullSrc = in.byte() < 6, nullDst = in.byte() < 6, nullBuf = in.byte() < 6, nullSpec = in.byte() < 6;
  const bool nullValue = in.byte() < 10;
  if (w > 0 && h > 0 && w <= kMaxBytes && h <= kMaxBytes && (filterWorkTooLarge(w, h, mask.w, mask.h) || w * h > 4 * kMaxPixels))
    return;
  if (!longForm && (w != static_cast<int32_t>(w) || h != static_cast<int32_t>(h) ||
                    ss != static_cast<int32_t>(ss) || ds != static_cast<int32_t>(ds)))
    return;
  if (!maskAllocated(mask)) {
    // Masks too large to make still run through the one-bit size queries,
    // whose products must not overflow.
    if (longForm || mask.w < 1 || mask.h < 1) return;
    // The region is made valid, so that the mask is the only possible reason for a refusal.
    const ImageSize roi{static_cast<int32_t>(usable(w)), static_cast<int32_t>(usable(h))};
    const ImageSize shapes[] = {{mask.w, mask.h}, {hugeDimension(in), hugeDimension(in)}};
    for (ImageSize m : shapes)
      for (auto query : {oxviMorphologyBorderGetSize_1u_C1R, oxviMorphAdvGetSize_1u_C1R}) {
        int32_t specSize = -77, bufSize = -77;
        const StatusCode q = query(roi, m, &specSize, &bufSize);
        // The cell count is rounded up to a multiple of 16 in 64 bits, and a size that wrapped in
        // 32 bits would fall short of the bound below. These queries have no width limit of 65535:
        // StatusSizeTooLarge is the one refusal accepted.
        const int64_t cells = (int64_t{m.width} * m.height + 15) & ~int64_t{15};
        if (q == StatusNoError)
          FUZZ_CHECK(specSize >= 144 + 3 * cells && bufSize > 0, "1u sizes %d %d for a %dx%d mask", specSize,
                     bufSize, m.width, m.height);
        else
          FUZZ_CHECK(q == StatusSizeTooLarge && specSize == -77 && bufSize == -77,
                     "1u query of a %dx%d mask gave %d", m.width, m.height, q);
      }
    return;
  }

  // The record and buffer, for the region or (where it is refused) a usable one.
  Block spec;
  int64_t bufferSize = 0;
  const int64_t sw = usable(w), sh = usable(h);
  if (!longForm) {
    const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const ImageSize sroi{static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
    int32_t specSize = -77, bufSize = -77;
    const StatusCode q = oxviMorphologyBorderGetSize_1u_C1R(roi, ImageSize{mask.w, mask.h}, &specSize, &bufSize);
    // The mask is known to be valid here, so the region alone decides the expected status.
    const StatusCode qExpect = roi.width < 1 || roi.height < 1 ? StatusSizeError : StatusNoError;
    FUZZ_CHECK(q == qExpect || (qExpect == StatusNoError && q == StatusSizeTooLarge), "1u GetSize gave %d, not %d",
               q, qExpect);
    if (q != StatusNoError) {
      FUZZ_CHECK(specSize == -77 && bufSize == -77, "a refused 1u GetSize wrote");
      if (q == StatusSizeTooLarge ||
          oxviMorphologyBorderGetSize_1u_C1R(sroi, ImageSize{mask.w, mask.h}, &specSize, &bufSize) != StatusNoError)
        return;
    }
    const int64_t cells = (int64_t{mask.w} * mask.h + 15) & ~int64_t{15};
    // A 5 x 7 mask has 35 cells, rounded up to 48, and so a record of 144 + 3 * 48 = 288 bytes.
    FUZZ_CHECK(specSize == 144 + 3 * cells, "1u spec size %d for a %dx%d mask", specSize, mask.w, mask.h);
    if (specSize > kMaxBytes || bufSize > kMaxBytes) return;
    spec = Block(specSize, 0xA5, in.below(64));
    Block ib(bufSize, 0x5A, in.below(64));
    const StatusCode st = oxviMorphologyBorderInit_1u_C1R(sroi, mask.bytes.data(), ImageSize{mask.w, mask.h},
                                                          reinterpret_cast<MorphologyBorder1uSpec*>(spec.data()),
                                                          ib.data());
    FUZZ_CHECK(st == StatusNoError, "1u Init gave %d where GetSize succeeded", st);
    bufferSize = bufSize;
  } else {
    const ImageSizeL sroi{sw, sh}, maskL{mask.w, mask.h};
    int64_t specSize = -77;
    const StatusCode qb = (dilate ? oxviDilateGetBufferSize_L : oxviErodeGetBufferSize_L)(
        &sroi, &maskL, DataType1u, 1, &bufferSize);
    // One record serves both operations in this form: the erosion query sizes it and the dilation
    // Init makes it, whichever operation runs. Only the work buffer is sized for the chosen
    // operation.
    const StatusCode qs = oxviErodeGetSpecSize_L(&sroi, &maskL, &specSize);
    if (qb != StatusNoError || qs != StatusNoError || specSize > kMaxBytes || bufferSize > kMaxBytes) return;
    spec = Block(specSize, 0xA5, in.below(64));
    FUZZ_CHECK(oxviDilateInit_L(&sroi, mask.bytes.data(), &maskL, reinterpret_cast<DilateErodeSpecL*>(spec.data())) ==
                   StatusNoError,
               "Init_L refused what its queries sized");
  }

  const bool spoiled = spoilDrawnRecord(in, spec.data(), spec.size());

  // The family's order.
  const uint32_t kind = b & 0xFu;
  // BorderMirror is missing on purpose of the model: the one-bit forms refuse it, while the
  // multi-byte forms accept it. The same rule, with its bound of 4095, applies to both the 32-bit
  // and the 64-bit call.
  const bool borderOk =
      b <= 4095 && (b == BorderInMem || kind == BorderReplicate || kind == BorderDefault || kind == BorderConst);
  // Flags in bits 8 to 11 do not count as sides in memory here. A refused word counts as none, so
  // no margin is made for a call that must not read anything.
  const bool inMem = borderOk && (b == BorderInMem || (b & 0xF0u) != 0);
  // Possible only in the 64-bit form, since the 32-bit one takes the border value by value. It is
  // tested after the border word, not with the other null pointers.
  const bool missingValue = longForm && b != BorderInMem && kind == BorderConst && nullValue;
  StatusCode expect = StatusNoError;
  // Negative bit offsets share StatusSizeError with a bad region, and both come before the upper
  // size limit and the steps.
  if (nullSrc || nullDst || nullBuf || nullSpec) expect = StatusNullPointer;
  else if (so < 0 || dof < 0 || w < 1 || h < 1) expect = StatusSizeError;
  else if (w > INT32_MAX || h > INT32_MAX) expect = StatusSizeTooLarge;
  else if (ss < rowBytes || ds < rowBytes) expect = StatusStepError;
  else if (!borderOk) expect = StatusBorderError;
  else if (missingValue) expect = StatusNullPointer;
  else if (spoiled) expect = StatusNullPointer;

  // The nulls are put in here, so all calls through this lambda share the drawn arguments and
  // differ only in the four pointers handed to it.
  auto call = [&](uint8_t* s, uint8_t* d, uint8_t* sp, uint8_t* buf) {
    if (longForm) {
      const ImageSizeL roiL{w, h};
      return (dilate ? oxviDilate_1u_C1R_L : oxviErode_1u_C1R_L)(
          nullSrc ? nullptr : s, ss, so, nullDst ? nullptr : d, ds, dof, &roiL, border,
          nullValue ? nullptr : &borderValue, nullSpec ? nullptr : reinterpret_cast<const DilateErodeSpecL*>(sp),
          nullBuf ? nullptr : buf);
    }
    const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return (dilate ? oxviDilateBorder_1u_C1R : oxviErodeBorder_1u_C1R)(
        nullSrc ? nullptr : s, static_cast<int32_t>(ss), so, nullDst ? nullptr : d, static_cast<int32_t>(ds), dof, roi,
        border, borderValue, nullSpec ? nullptr : reinterpret_cast<const MorphologyBorder1uSpec*>(sp),
        nullBuf ? nullptr : buf);
  };
  const std::vector<uint8_t> specBefore = spec.snapshot();
  if (w < 1 || h < 1 || w > kMaxBytes || h > kMaxBytes || ss < 0 || ds < 0 || so < 0 || dof < 0) {
    // No plane is made: a call the checks refuse before it touches memory.
    if (expect == StatusNoError) return;
    // A non-null address to pass where no plane exists. One byte is enough because the call must
    // be refused before it reads or writes a pixel.
    static uint8_t token[1];
    const StatusCode st = call(token, token + 0, spec.data(), token);
    // Source and destination are the same address here, so the in-place status may come before the
    // late null statuses, those of a missing border value or a spoiled record. It is accepted for
    // those cases alone.
    FUZZ_CHECK(st == expect || (expect == StatusNullPointer && st == StatusInPlaceNotSupported),
               "1u %s%s %lldx%lld offsets %d %d steps %lld %lld border %#x: %d, the order gives %d",
               dilate ? "dilate" : "erode", longForm ? "_L" : "", (long long)w, (long long)h, so, dof, (long long)ss,
               (long long)ds, b, st, expect);
    FUZZ_CHECK(spec.same(specBefore), "a refused one-bit call changed its record");
    return;
  }

  // A whole mask height of rows, more than half a mask needs. The bytes at the sides are at least
  // the mask's width in bits plus one byte more: a mask 9 wide gets 3.
  const int64_t margin = inMem ? mask.h : 0;
  const int64_t side = inMem ? (mask.w + 7) / 8 + 1 : 0;
  BitPlane src, dst;
  // The destination gets no margin, whatever the border, because the call has no reason to touch
  // anything around its region.
  if (!src.make(in, w, h, ss, so, margin, side) || !dst.make(in, w, h, ds, dof, 0, 0)) return;
  in.fill(src.plane.block().data(), static_cast<size_t>(src.plane.block().size()));
  in.fill(dst.plane.block().data(), static_cast<size_t>(dst.plane.block().size()));
  Block buffer(bufferSize, 0xCD, in.below(64));
  // The snapshots must be taken before the gaps are poisoned, since they read the whole block.
  // With sides in memory the source's gaps stay readable, because the call may rightly use them.
  const std::vector<uint8_t> srcBefore = src.plane.block().snapshot(), dstBefore = dst.plane.block().snapshot();
  if (margin == 0) src.plane.poisonGaps();
  dst.plane.poisonGaps();
  StatusCode st;
  {
    MxcsrGuard mx(in);
    st = call(src.plane.origin(), dst.plane.origin(), spec.data(), buffer.data());
    mx.check("a one-bit call");
  }
  // The checks that follow read whole blocks, gaps included, so the poison has to be lifted first.
  src.plane.unpoisonGaps();
  dst.plane.unpoisonGaps();
  FUZZ_CHECK(src.plane.block().same(srcBefore), "a one-bit call changed its source (%d)", st);
  FUZZ_CHECK(spec.same(specBefore), "a one-bit call changed its record (%d)", st);
  if (expect != StatusNoError)
    FUZZ_CHECK(st == expect, "1u %s%s %lldx%lld offsets %d %d steps %lld %lld border %#x: %d, the order gives %d",
               dilate ? "dilate" : "erode", longForm ? "_L" : "", (long long)w, (long long)h, so, dof, (long long)ss,
               (long long)ds, b, st, expect);
  // A refusal must leave the destination as it was. Where success was expected, StatusSizeTooLarge
  // is the one refusal still allowed.
  if (st != StatusNoError) {
    FUZZ_CHECK(dst.plane.block().same(dstBefore), "a refused one-bit call (%d) wrote", st);
    FUZZ_CHECK(expect != StatusNoError || st == StatusSizeTooLarge, "1u: status %d on valid arguments", st);
    return;
  }
  // Only the region's bits changed.
  {
    const std::vector<uint8_t> after = dst.plane.block().snapshot();
    const std::vector<uint8_t> allowed = dst.regionBits();
    for (size_t i = 0; i < after.size(); ++i)
      FUZZ_CHECK(((after[i] ^ dstBefore[i]) & ~allowed[i]) == 0, "1u wrote bits outside the region (byte %zu)", i);
  }
  // The 8u result of the same mask, border and memory on 0/1 bytes.
  {
    // Indices 0 and 8 are the 8u_C1R dilation and erosion in kMembers, the simplest multi-byte
    // forms of the same operations.
    const Member& m8 = kMembers[dilate ? 0 : 8];
    const ImageSizeL roiL{w, h}, maskL{mask.w, mask.h};
    SpecL sl;
    FuzzInput none(nullptr, 0);
    makeSpecL(none, m8, roiL, maskL, mask, &sl, false);
    if (sl.ready) {
      // The byte picture is widened by the longer mask side on all four sides, so that the 8u form
      // finds the same neighbours in memory. Without sides in memory it is exactly w x h.
      const int64_t r8 = inMem ? std::max(mask.w, mask.h) : 0;
      const int64_t W = w + 2 * r8, H = h + 2 * r8;
      const int64_t span = (so + w + 7) >> 3;
      std::vector<uint8_t> bytes(static_cast<size_t>(W * H)), out(static_cast<size_t>(w * h), 0x99);
      for (int64_t y = -r8; y < h + r8; ++y)
        for (int64_t x = -r8; x < w + r8; ++x) {
          const int64_t i = so + x;
          // The widened picture can reach past the memory the bit plane has: a 3 x 33 mask widens
          // it by 33 columns, but the plane has 2 bytes, or 16 pixels, at each side. Pixels beyond
          // are set to 0 and not read; a mask 3 wide does not reach that far.
          const bool readable = y >= -margin && y < h + margin && i >= -side * 8 && i < (span + side) * 8;
          bytes[static_cast<size_t>((y + r8) * W + x + r8)] = readable && src.bit(x, y) ? 1 : 0;
        }
      const uint8_t v8 = borderValue ? 1 : 0;
      Block bl(sl.bufferSize, 0x44, 5);
      // The flags above the low eight bits are cut off: the 64-bit 8u form would fold them onto
      // the in-memory sides, while the one-bit form takes those sides from bits 4 to 7 alone.
      const StatusCode s8 = m8.runL(bytes.data() + r8 * W + r8, W, out.data(), w, &roiL,
                                    static_cast<BorderType>(b & 0xFFu), &v8,
                                    reinterpret_cast<const DilateErodeSpecL*>(sl.spec.data()), bl.data());
      FUZZ_CHECK(s8 == StatusNoError, "the 8u form refused (%d) what the one-bit form did", s8);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
          const bool expectBit = out[static_cast<size_t>(y * w + x)] != 0;
          FUZZ_CHECK(dst.bit(x, y) == expectBit,
                     "1u %s%s %lldx%lld mask %dx%d border %#x: pixel (%lld, %lld) is %d, the 8u form gives %d",
                     dilate ? "dilate" : "erode", longForm ? "_L" : "", (long long)w, (long long)h, mask.w, mask.h,
                     b, (long long)x, (long long)y, dst.bit(x, y), expectBit);
        }
    }
  }
  // In place.
  {
    // Reached after a successful call, so all other arguments are good and the shared address is
    // the one reason to refuse. Steps and offsets may still differ, so the refusal must rest on
    // the address.
    const StatusCode s3 = call(src.plane.origin(), src.plane.origin(), spec.data(), buffer.data());
    FUZZ_CHECK(s3 == StatusInPlaceNotSupported, "a one-bit call in place gave %d", s3);
    FUZZ_CHECK(src.plane.block().same(srcBefore), "a one-bit call in place wrote");
  }
}

// ---- gray-scale (non-flat) morphology ---------------------------------------------------
template <typename T, typename V>
void fuzzGray(FuzzInput& in, bool dilate,
              StatusCode (*init)(MorphGraySpec*, ImageSize, const V*, ImageSize, ImagePoint),
              StatusCode (*run)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, const MorphGraySpec*)) {
  // The pixel type also selects the query and the exact check: one byte means 8u with int32_t mask
  // values, four bytes means 32f with float ones. Both kinds of mask value take 4 bytes.
  constexpr int64_t e = sizeof(T);
  const ImageSize initRoi{dimension(in), dimension(in)};
  // Mostly small masks; some with a side drawn from the special values, and
  // some with both sides at sizes whose products pass 2^31 or 2^63.
  const auto maskSide = [&in] {
    const uint8_t sel = in.byte();
    return sel < 232 ? 1 + static_cast<int32_t>(in.below(7)) : dimension(in);
  };
  const bool hugeMask = in.byte() >= 240;
  const int32_t mw = hugeMask ? hugeDimension(in) : maskSide();
  const int32_t mh = hugeMask ? hugeDimension(in) : maskSide();
  const ImageSize maskSize{mw, mh};
  // Mostly 0 to 6, which can lie outside a smaller mask, and sometimes any 32-bit number, so both
  // valid and refused anchors are common.
  const ImagePoint anchor{in.byte() < 230 ? static_cast<int32_t>(in.below(7)) : static_cast<int32_t>(in.u32()),
                          in.byte() < 230 ? static_cast<int32_t>(in.below(7)) : static_cast<int32_t>(in.u32())};
  const bool maskOk = maskSize.width > 0 && maskSize.height > 0 && int64_t{maskSize.width} * maskSize.height <= 4096;
  std::vector<V> mask(maskOk ? static_cast<size_t>(maskSize.width) * maskSize.height : 1);
  for (auto& v : mask) {
    // Whole mask values run from -300 to 299, wider than the range of a byte, so sums leave 0 to
    // 255 at both ends and the clamping is exercised. The float ones are mostly multiples of 0.5
    // from -64 to 63.5.
    if constexpr (sizeof(V) == 4 && std::is_integral_v<V>)
      v = static_cast<int32_t>(in.below(600)) - 300;
    else
      v = in.byte() < 240 ? static_cast<float>(static_cast<int32_t>(in.byte()) - 128) * 0.5f : specialFloat(in);
  }
  int32_t size = -77;
  const bool nullSize = in.byte() < 6;
  const StatusCode q = (e == 1 ? oxviMorphGrayGetSize_8u_C1R : oxviMorphGrayGetSize_32f_C1R)(
      initRoi, mask.data(), maskSize, nullSize ? nullptr : &size);
  StatusCode qe = StatusNoError;
  if (nullSize) qe = StatusNullPointer;
  else if (initRoi.width < 1 || initRoi.height < 1 || maskSize.width < 1 || maskSize.height < 1) qe = StatusSizeError;
  if (qe != StatusNoError || q != StatusSizeTooLarge)
    FUZZ_CHECK(q == qe, "gray GetSize %dx%d mask %dx%d: %d, the order gives %d", initRoi.width, initRoi.height,
               maskSize.width, maskSize.height, q, qe);
  if (q != StatusNoError) {
    FUZZ_CHECK(size == -77, "a refused gray GetSize wrote");
    if (q == StatusSizeTooLarge) {
      // Init refuses the same mask size before it copies a value.
      uint8_t record[64];
      // 64 bytes are enough because the refusal must come before any value is copied. The anchor
      // (0, 0) lies inside any mask, so it cannot be the reason for the refusal.
      std::memset(record, 0x3C, sizeof(record));
      const StatusCode si = init(reinterpret_cast<MorphGraySpec*>(record), initRoi, mask.data(), maskSize,
                                 ImagePoint{0, 0});
      FUZZ_CHECK(si == StatusSizeTooLarge, "gray Init of a %dx%d mask the query refuses gave %d", maskSize.width,
                 maskSize.height, si);
      for (uint8_t v : record) FUZZ_CHECK(v == 0x3C, "a refused gray Init wrote the record");
    }
    return;
  }
  // 32 bytes plus 4 for each mask value: a 3 x 5 mask takes 92. The product is formed in 64 bits,
  // so a size that wrapped in the query cannot match.
  FUZZ_CHECK(size == int64_t{maskSize.width} * maskSize.height * 4 + 32, "gray spec size %d", size);
  if (!maskOk) return;
  Block spec(size, 0xA5, in.below(64));
  const StatusCode si = init(reinterpret_cast<MorphGraySpec*>(spec.data()), initRoi, mask.data(), maskSize, anchor);
  const bool anchorOk = anchor.x >= 0 && anchor.y >= 0 && anchor.x < maskSize.width && anchor.y < maskSize.height;
  FUZZ_CHECK(si == (anchorOk ? StatusNoError : StatusAnchorError), "gray Init anchor (%d, %d) of %dx%d: %d", anchor.x,
             anchor.y, maskSize.width, maskSize.height, si);
  if (si != StatusNoError) return;
  const bool spoiled = spoilDrawnRecord(in, spec.data(), spec.size());

  PlaneGeometry g;
  // Mostly Init's region or up to 2 smaller, since a run may use a smaller region than its record
  // was made for. A side of 1 or 2 can fall to 0 or below that way, which must be refused.
  g.width = in.byte() < 200 ? initRoi.width - static_cast<int32_t>(in.below(3)) : dimension(in);
  g.height = in.byte() < 200 ? initRoi.height - static_cast<int32_t>(in.below(3)) : dimension(in);
  g.srcElem = g.dstElem = e;
  const int64_t w = g.width, h = g.height, row = w > 0 ? w * e : 0;
  g.srcStep = stepFor(in, row, e);
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, e);
  // Only BorderReplicate is accepted; it is listed three times in seven, so that enough inputs get
  // past the border test.
  static const BorderType borders[] = {BorderReplicate, BorderReplicate, BorderReplicate, BorderConst, 0x11, 0, 3};
  const BorderType border = in.pick(borders);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  const bool nullSpec = in.byte() < 6;
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  // The work is the number of pixels times mask cells, formed in double because it could pass 64
  // bits. A 32 x 64 region with a 7 x 7 mask (100352) runs, a 64 x 64 one (200704) is skipped.
  if (w > 0 && h > 0 && double(w) * double(h) * maskSize.width * maskSize.height > double(1 << 17)) return;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  StatusCode expect = StatusNoError;
  // The comparison with Init's region comes last, after the spoiled record. A region that is too
  // large therefore gives StatusSizeError only when the record is intact.
  if (g.nullSrc || g.nullDst || nullSpec) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (g.srcStep < row || g.dstStep < row) expect = StatusStepError;
  else if (e > 1 && (g.srcStep % e || g.dstStep % e)) expect = StatusStepAlignmentError;
  else if (border != BorderReplicate) expect = StatusBadArgument;
  else if (spoiled) expect = StatusNullPointer;
  else if (w > initRoi.width || h > initRoi.height) expect = StatusSizeError;
  // The reference below visits each mask cell for each pixel, so it is computed for the first
  // successful call on separate planes and not again.
  bool checked = false;
  const PlaneResult r = checkPlaneCall(
      in, g, &spec,
      [&](Block& other) {
        // The second record uses the same region, mask and anchor over another fill byte. These
        // runs take no work buffer, which is why the buffer size passed next is 0.
        other = Block(size, 0x11, 4);
        return init(reinterpret_cast<MorphGraySpec*>(other.data()), initRoi, mask.data(), maskSize, anchor) ==
               StatusNoError;
      },
      0,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t*) {
        const StatusCode st = run(reinterpret_cast<const T*>(s), static_cast<int32_t>(ss), reinterpret_cast<T*>(d),
                                  static_cast<int32_t>(ds), roi, border,
                                  nullSpec ? nullptr : reinterpret_cast<const MorphGraySpec*>(sp));
        if constexpr (e == 1) {
          // 8u: the exact sums over the clamped window.
          if (st == StatusNoError && !checked && s != d) {
            checked = true;
            for (int64_t y = 0; y < h; ++y)
              for (int64_t x = 0; x < w; ++x) {
                // Starting at 0 or 255 already gives one end of the clamping: a dilation cannot
                // end below 0, nor an erosion above 255. The clamp after the loops takes care of
                // the other end.
                int32_t acc = dilate ? 0 : 255;
                for (int32_t j = 0; j < maskSize.height; ++j)
                  for (int32_t i = 0; i < maskSize.width; ++i) {
                    // Positions outside the region take the nearest edge pixel: x = 0, i = 0 and
                    // anchor.x = 2 give -2, which becomes 0. The limits are the run's region, not
                    // Init's.
                    const int64_t sx = std::clamp<int64_t>(x + i - anchor.x, 0, w - 1);
                    const int64_t sy = std::clamp<int64_t>(y + j - anchor.y, 0, h - 1);
                    // The mask value is added in both operations; erosion does not subtract it.
                    // All cells take part, those with value 0 too. A pixel of 250 with a mask
                    // value of 20 gives 270, which a dilation stores as 255.
                    const int32_t v = s[sy * ss + sx] + int32_t(mask[size_t(j) * maskSize.width + i]);
                    acc = dilate ? std::max(acc, v) : std::min(acc, v);
                  }
                acc = std::clamp(acc, 0, 255);
                FUZZ_CHECK(d[y * ds + x] == acc, "gray %s %dx%d mask %dx%d anchor (%d, %d): (%lld, %lld) is %d, not %d",
                           dilate ? "dilate" : "erode", roi.width, roi.height, maskSize.width, maskSize.height,
                           anchor.x, anchor.y, (long long)x, (long long)y, d[y * ds + x], acc);
              }
          }
        }
        return st;
      });
  if (!r.ran) return;
  if (expect != StatusNoError)
    FUZZ_CHECK(r.status == expect, "gray %dx%d (Init %dx%d) steps %lld %lld border %#x: %d, the order gives %d",
               roi.width, roi.height, initRoi.width, initRoi.height, (long long)g.srcStep, (long long)g.dstStep,
               border, r.status, expect);
  else
    FUZZ_CHECK(r.status == StatusNoError, "gray: %d on valid arguments", r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  // One input in ten goes to the one-bit forms, one to the 8u and one to the 32f gray-scale forms,
  // and the other seven to the flat ones, which have the most members.
  switch (in.below(10)) {
    case 0:
      fuzzBits(in);
      break;
    case 1:
      // Dilation and erosion share one Init for each type, so the flag must agree with the run
      // function passed: it tells the reference sums whether to take the maximum or the minimum.
      if (in.flag())
        fuzzGray<uint8_t, int32_t>(in, true, oxviMorphGrayInit_8u_C1R, oxviGrayDilateBorder_8u_C1R);
      else
        fuzzGray<uint8_t, int32_t>(in, false, oxviMorphGrayInit_8u_C1R, oxviGrayErodeBorder_8u_C1R);
      break;
    case 2:
      if (in.flag())
        fuzzGray<float, float>(in, true, oxviMorphGrayInit_32f_C1R, oxviGrayDilateBorder_32f_C1R);
      else
        fuzzGray<float, float>(in, false, oxviMorphGrayInit_32f_C1R, oxviGrayErodeBorder_32f_C1R);
      break;
    default:
      fuzzFlat(in);
      break;
  }
  return 0;
}
