// Pyramids on fuzzed arguments: level sizes, the pyramid record, layer-down
// and layer-up specs and runs, every member with 32-bit and 64-bit sizes,
// against the family's check orders:
//   DownROI: -8 (the _L source record first), -6 height, width, -5 rate,
//     -232.  UpROI: -8 minimum, maximum, -6, -5, -232.
//   PyramidGetSize: -8, -6, -5 levels, -5 rate, -232.  PyramidInit: -8
//     record pointer, record buffer, work buffer, -6, -5 rate, -5 levels,
//     -232.
//   LayerDownGetSize: -8, -6, -5 rate, -5 kernel size, -232.  Init: -5 mode,
//     -8 spec pointer, kernel, memory, work buffer (when the kernel is
//     smaller than both sides), -6, -5 rate, -5 kernel, -232, -5 taps.
//   LayerUpGetSize: -6, -5 rate, -5 kernel, -8, -232.  Init: -6, -5 rate,
//     -5 kernel, -8 spec pointer, kernel, memory, -5 mode, -232, -5 taps.
//   Runs: -8, -6 source height, width, -16 source, destination step, -108,
//     then this spec's rules: -6 for a destination outside the sizes the rate
//     gives, -6 for a source larger than its spec's.
// Specs and records are sized by the library's queries and allocated exactly;
// every run lays its spec afresh at another address.
#include <cmath>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_planes.h"
#include "common/fuzz_thunk.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

float rate(FuzzInput& in) {
  // Several values sit on either side of the limits in rateAccepted: 1.0 is refused and 1.0000001f
  // accepted, 10.0 is accepted and 10.000001f refused.
  static const float special[] = {2.0f,      1.5f,  3.0f, 10.0f, 1.99999f, 2.00001f, 1.999985f, 1.0f,
                                  1.0000001f, 10.000001f, 0.0f, -2.0f, 1.25f, 7.5f};
  // Byte values 0 to 109 give the plain rate of 2, 110 to 229 a value from the table, and the
  // remaining 26 whatever specialFloat yields.
  const uint8_t sel = in.byte();
  if (sel < 110) return 2.0f;
  if (sel < 230) return in.pick(special);
  return specialFloat(in);
}

// The range excludes 1 and includes 10. NaN fails both comparisons and infinity fails the second,
// so neither needs a test of its own.
bool rateAccepted(float r) { return r > 1.0f && r <= 10.0f; }

// Draws 5, 3 or 7 for 200 of the 256 byte values. The remainder mix longer odd sizes with even,
// zero and negative ones, and with INT32_MAX, which is odd and so passes the size rule used in
// fuzzLayer.
int32_t kernelSize(FuzzInput& in) {
  static const int32_t special[] = {1, 2, 4, 0, -3, 9, 11, 31, INT32_MAX};
  const uint8_t sel = in.byte();
  if (sel < 100) return 5;
  if (sel < 170) return 3;
  if (sel < 200) return 7;
  return in.pick(special);
}

// Gives k taps for k from 1 to 63 and a single tap otherwise, so callers must not pass the result
// along with a k outside that range. Half of the inputs get a symmetric hill rising by 3 from each
// end, for example 1, 4, 7, 4, 1 for k = 5. The others get free values, usually not symmetric.
template <typename Tap>
std::vector<Tap> taps(FuzzInput& in, int32_t k) {
  std::vector<Tap> t(static_cast<size_t>(k > 0 && k < 64 ? k : 1));
  // Drawn once for the whole kernel, so the taps follow a single pattern and do not mix the hill
  // with free values.
  const uint8_t sel = in.byte();
  for (size_t i = 0; i < t.size(); ++i) {
    const size_t j = std::min(i, t.size() - 1 - i);  // symmetric
    if constexpr (std::is_same_v<Tap, float>)
      t[i] = sel < 128 ? float(1 + j * 3) : (sel < 200 ? float(in.below(16)) : specialFloat(in));
    else
      t[i] = sel < 128 ? Tap(1 + j * 3) : static_cast<Tap>(in.byte() < 200 ? in.below(64) : in.u32());
  }
  return t;
}

// ---- level sizes and the record ------------------------------------------------------------
void fuzzSizes(FuzzInput& in) {
  // Selects between the 32-bit exports and the _L ones. Both branches take the same route: down
  // size, up range, record size query, then the record itself.
  const bool wide = in.flag();
  const float r = rate(in);
  // n0 blanks the result of the down query, while n1 and n2 blank the two ends of the up range.
  const bool n0 = in.byte() < 12, n1 = in.byte() < 12, n2 = in.byte() < 12;
  // A record of many levels at a rate just above 1 walks that many steps
  // (valid and slow): such level counts are drawn only at other rates.
  const bool longChains = rateAccepted(r) && std::log(double(INT32_MAX)) / std::log(double(r)) > 2000;
  // Usually 0 to 7 levels, otherwise any 32-bit number. Negative counts pass through unchanged,
  // because only counts above 2000 are cut, and only for rates that shrink slowly.
  auto levelCount = [&]() -> int32_t {
    const int32_t v = in.byte() < 220 ? static_cast<int32_t>(in.below(8)) : static_cast<int32_t>(in.u32());
    return longChains && v > 2000 ? 2000 : v;
  };
  if (!wide) {
    const ImageSize src{dimension(in), dimension(in)};
    // All results start at -77, a size that no successful query can return, so a write during a
    // refused call is visible.
    ImageSize d{-77, -77}, lo{-77, -77}, hi{-77, -77};
    StatusCode st = oxviGetPyramidDownROI(src, n0 ? nullptr : &d, r);
    // kSucceeds means that no argument is at fault. The result may still be too large for its
    // type, so StatusSizeTooLarge is allowed beside StatusNoError in that case.
    StatusCode expect = n0 ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                               : !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "DownROI: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "DownROI: %d", st);
    // On success, reducing may not enlarge either side or bring it below 1.
    if (st != StatusNoError) FUZZ_CHECK(d.width == -77 && d.height == -77, "DownROI refused but wrote");
    else FUZZ_CHECK(d.width >= 1 && d.height >= 1 && d.width <= src.width && d.height <= src.height,
                    "DownROI of %dx%d gave %dx%d", src.width, src.height, d.width, d.height);
    st = oxviGetPyramidUpROI(src, n1 ? nullptr : &lo, n2 ? nullptr : &hi, r);
    expect = n1 || n2 ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                          : !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "UpROI: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "UpROI: %d", st);
    if (st != StatusNoError) {
      FUZZ_CHECK(lo.width == -77 && lo.height == -77 && hi.width == -77 && hi.height == -77, "UpROI refused but wrote");
    } else if (src.width <= (1 << 24) && src.height <= (1 << 24)) {
      // (Above 2^24, f32(n - 1) may equal f32(n): the range of such a side
      // is empty by its formula, and no destination lies in it.)
      FUZZ_CHECK(lo.width <= hi.width && lo.height <= hi.height && lo.width >= src.width && lo.height >= src.height,
                 "UpROI of %dx%d gave %dx%d .. %dx%d", src.width, src.height, lo.width, lo.height, hi.width, hi.height);
      // Every size of the up range reduces to the source.
      ImageSize back{0, 0};
      // Checks the up range against the down rule: a size offered for the upper level must reduce
      // to exactly the source. It is tested only when the down query itself succeeds.
      if (oxviGetPyramidDownROI(lo, &back, r) == StatusNoError)
        FUZZ_CHECK(back.width == src.width && back.height == src.height, "the up range's low end does not reduce back");
      if (oxviGetPyramidDownROI(hi, &back, r) == StatusNoError)
        FUZZ_CHECK(back.width == src.width && back.height == src.height, "the up range's high end does not reduce back");
    }
    // The record.
    const int32_t levels = levelCount();
    // Fresh markers and two fresh null flags, independent of those used for the size queries
    // above.
    int32_t pyrSize = -77, bufSize = -77;
    const bool nq0 = in.byte() < 8, nq1 = in.byte() < 8;
    st = oxviPyramidGetSize(nq0 ? nullptr : &pyrSize, nq1 ? nullptr : &bufSize, levels, src, r);
    // A bad level count and a bad rate give the same status, so their order relative to each other
    // cannot be observed here.
    expect = nq0 || nq1 ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                            : levels < 1 || !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "PyramidGetSize: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "PyramidGetSize: %d", st);
    if (st != StatusNoError) {
      FUZZ_CHECK(pyrSize == -77 && bufSize == -77, "PyramidGetSize refused but wrote");
      return;
    }
    // Sizes beyond 1 MiB are valid but are not allocated, which keeps each input cheap.
    if (pyrSize > (1 << 20) || bufSize > (1 << 20)) return;
    // Both blocks have exactly the reported sizes and start 0 to 15 bytes in, so Init cannot rely
    // on spare room or on an aligned address.
    Block rec(pyrSize, 0xCD, in.below(16)), buf(bufSize, 0xCD, in.below(16));
    PyramidRecord* pyr = nullptr;
    st = oxviPyramidInit(&pyr, levels, src, r, rec.data(), buf.data());
    // The same arguments have just passed the query, so any refusal here contradicts it.
    FUZZ_CHECK(st == StatusNoError, "PyramidInit after its query: %d", st);
    FUZZ_CHECK(reinterpret_cast<uint8_t*>(pyr) == rec.data(), "the record is not at the buffer's start");
    // Copied out with memcpy because the record may lie at an odd address, where reading its
    // fields directly would be undefined behaviour.
    PyramidRecord p;
    std::memcpy(&p, pyr, sizeof p);
    // The level is an index, not a count: level 2 means that sizes 0, 1 and 2 are present. It may
    // be lower than requested.
    FUZZ_CHECK(p.level >= 0 && p.level <= levels, "PyramidInit gave a coarsest level %d of %d", p.level, levels);
    ImageSize s{0, 0};
    std::memcpy(&s, &p.pRoi[0], sizeof s);
    FUZZ_CHECK(s.width == src.width && s.height == src.height, "level 0 is not the size given");
    // Runs to one below the coarsest level because each pass also reads entry i + 1. Every stored
    // size must equal what the public down query gives for the size before it.
    for (int32_t i = 0; i < p.level; ++i) {
      ImageSize a, b, d2;
      std::memcpy(&a, &p.pRoi[i], sizeof a);
      std::memcpy(&b, &p.pRoi[i + 1], sizeof b);
      FUZZ_CHECK(oxviGetPyramidDownROI(a, &d2, r) == StatusNoError && d2.width == b.width && d2.height == b.height,
                 "level %d is not the down size of level %d", i + 1, i);
    }
  } else {
    ImageSizeL src{dimensionL(in), dimensionL(in)};
    ImageSizeL d{-77, -77}, lo{-77, -77}, hi{-77, -77};
    // The _L queries take the source size through a pointer, which adds a null case the 32-bit
    // calls cannot have.
    const bool nullSrc = in.byte() < 8;
    StatusCode st = oxviGetPyramidDownROI_L(nullSrc ? nullptr : &src, n0 ? nullptr : &d, r);
    StatusCode expect = nullSrc || n0 ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                                           : !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "DownROI_L: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "DownROI_L: %d", st);
    if (st != StatusNoError) FUZZ_CHECK(d.width == -77 && d.height == -77, "DownROI_L refused but wrote");
    // A destination that is the source record.
    if (st == StatusNoError) {
      // Works on a copy because the call overwrites its own input, and src is still needed for the
      // queries below.
      ImageSizeL same = src;
      FUZZ_CHECK(oxviGetPyramidDownROI_L(&same, &same, r) == StatusNoError && same.width == d.width &&
                     same.height == d.height,
                 "DownROI_L into its source record gave other sizes");
    }
    st = oxviGetPyramidUpROI_L(nullSrc ? nullptr : &src, n1 ? nullptr : &lo, n2 ? nullptr : &hi, r);
    expect = nullSrc || n1 || n2 ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                                     : !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "UpROI_L: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "UpROI_L: %d", st);
    // Beyond the markers, only the order of the range ends is checked here; the reduction back to
    // the source is tested in the 32-bit branch.
    if (st != StatusNoError)
      FUZZ_CHECK(lo.width == -77 && lo.height == -77 && hi.width == -77 && hi.height == -77,
                 "UpROI_L refused but wrote");
    else if (src.width <= (1 << 24) && src.height <= (1 << 24))
      FUZZ_CHECK(lo.width <= hi.width && lo.height <= hi.height, "UpROI_L gave an empty range");
    const int32_t levels = levelCount();
    int64_t pyrSize = -77, bufSize = -77;
    // The two size pointers are never null in this call, so a null source is the only null case
    // the prediction needs.
    st = oxviPyramidGetSize_L(&pyrSize, &bufSize, levels, nullSrc ? nullptr : &src, r);
    expect = nullSrc ? StatusNullPointer : src.height < 1 || src.width < 1 ? StatusSizeError
                                         : levels < 1 || !rateAccepted(r) ? StatusBadArgument : kSucceeds;
    if (expect != kSucceeds) FUZZ_CHECK(st == expect, "PyramidGetSize_L: %d, the order gives %d", st, expect);
    else FUZZ_CHECK(st == StatusNoError || st == StatusSizeTooLarge, "PyramidGetSize_L: %d", st);
    if (st != StatusNoError) {
      FUZZ_CHECK(pyrSize == -77 && bufSize == -77, "PyramidGetSize_L refused but wrote");
      return;
    }
    if (pyrSize > (1 << 20) || bufSize > (1 << 20)) return;
    // As in the 32-bit branch, the blocks are exact and shifted, so a size query that reports too
    // little shows up in Init.
    Block rec(pyrSize, 0xCD, in.below(16)), buf(bufSize, 0xCD, in.below(16));
    PyramidRecordL* pyr = nullptr;
    st = oxviPyramidInit_L(&pyr, levels, &src, r, rec.data(), buf.data());
    FUZZ_CHECK(st == StatusNoError, "PyramidInit_L after its query: %d", st);
  }
}

// ---- layer members -----------------------------------------------------------------------------
struct Member {
  const char* name;
  // Bytes per sample and samples per pixel. Their product is the pixel size used for rows: 2 and 3
  // make 6 bytes for 16u_C3R.
  int32_t elem, channels;
  bool floatTaps, wide;
  // The function pointers are stored without their types. Each must be cast back to the alias it
  // was given to OXV_FUZZ_THUNK with, so the wide flag has to agree with the entry: true selects
  // the aliases ending in L.
  void *downSize, *downInit, *down, *upSize, *upInit, *up;
};

using DownSize = StatusCode (*)(ImageSize, float, int32_t, int32_t*, int32_t*);
using DownSizeL = StatusCode (*)(const ImageSizeL*, float, int32_t, int64_t*, int64_t*);
using DownInit = StatusCode (*)(void**, ImageSize, float, const void*, int32_t, int32_t, uint8_t*, uint8_t*);
using DownInitL = StatusCode (*)(void**, const ImageSizeL*, float, const void*, int32_t, int32_t, uint8_t*, uint8_t*);
using Run = StatusCode (*)(const void*, int32_t, ImageSize, void*, int32_t, ImageSize, void*);
using RunL = StatusCode (*)(const void*, int64_t, const ImageSizeL*, void*, int64_t, const ImageSizeL*, void*);
using UpSize = StatusCode (*)(ImageSize, float, int32_t, int32_t*);
using UpSizeL = StatusCode (*)(const ImageSizeL*, float, int32_t, int64_t*);
using UpInit = StatusCode (*)(void**, ImageSize, float, const void*, int32_t, int32_t, uint8_t*);
using UpInitL = StatusCode (*)(void**, const ImageSizeL*, float, const void*, int32_t, int32_t, uint8_t*);

// The argument tc is used both as the printed name and as the suffix of all six exports. The
// expansion ends in a comma, which is why its uses below stand side by side without one. It sets
// wide to false, so it suits 32-bit members only.
#define MEMBER(tc, e, c, f)                                                                          \
  {#tc, e, c, f, false, OXV_FUZZ_THUNK(DownSize, oxviPyramidLayerDownGetSize_##tc),                     \
   OXV_FUZZ_THUNK(DownInit, oxviPyramidLayerDownInit_##tc), OXV_FUZZ_THUNK(Run, oxviPyramidLayerDown_##tc), \
   OXV_FUZZ_THUNK(UpSize, oxviPyramidLayerUpGetSize_##tc), OXV_FUZZ_THUNK(UpInit, oxviPyramidLayerUpInit_##tc), \
   OXV_FUZZ_THUNK(Run, oxviPyramidLayerUp_##tc)},
// The last entry is written out by hand because its functions have the 64-bit signatures that
// MEMBER cannot produce.
const Member kMembers[] = {
    MEMBER(8u_C1R, 1, 1, false) MEMBER(8u_C3R, 1, 3, false) MEMBER(16u_C1R, 2, 1, false)
    MEMBER(16u_C3R, 2, 3, false) MEMBER(32f_C1R, 4, 1, true) MEMBER(32f_C3R, 4, 3, true)
    {"32f_C1R_L", 4, 1, true, true, OXV_FUZZ_THUNK(DownSizeL, oxviPyramidLayerDownGetSize_32f_C1R_L),
     OXV_FUZZ_THUNK(DownInitL, oxviPyramidLayerDownInit_32f_C1R_L), OXV_FUZZ_THUNK(RunL, oxviPyramidLayerDown_32f_C1R_L),
     OXV_FUZZ_THUNK(UpSizeL, oxviPyramidLayerUpGetSize_32f_C1R_L), OXV_FUZZ_THUNK(UpInitL, oxviPyramidLayerUpInit_32f_C1R_L),
     OXV_FUZZ_THUNK(RunL, oxviPyramidLayerUp_32f_C1R_L)}};
#undef MEMBER

// The markers let the caller tell a size that was written from one that was left alone, both after
// a refusal and where a member reports no work size.
struct SpecSizes {
  StatusCode status = StatusNoError;
  int64_t spec = -77, buffer = -77;
};

// A member's spec size query, down or up.
SpecSizes query(const Member& m, bool up, ImageSizeL size, float r, int32_t k, bool nullSpec, bool nullBuf) {
  SpecSizes q;
  // The up queries have no work size, so buffer keeps its marker for them and nullBuf has no
  // effect.
  if (m.wide) {
    if (up) {
      q.status = reinterpret_cast<UpSizeL>(m.upSize)(&size, r, k, nullSpec ? nullptr : &q.spec);
    } else {
      q.status = reinterpret_cast<DownSizeL>(m.downSize)(&size, r, k, nullSpec ? nullptr : &q.spec,
                                                         nullBuf ? nullptr : &q.buffer);
    }
    return q;
  }
  // The casts lose nothing: fuzzLayer draws 64-bit sides for wide members only, and this line is
  // reached by the others.
  const ImageSize s{static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
  int32_t spec = -77, buf = -77;
  if (up)
    q.status = reinterpret_cast<UpSize>(m.upSize)(s, r, k, nullSpec ? nullptr : &spec);
  else
    q.status = reinterpret_cast<DownSize>(m.downSize)(s, r, k, nullSpec ? nullptr : &spec, nullBuf ? nullptr : &buf);
  // Copied even after a refusal, so an untouched -77 is carried into the 64-bit result.
  q.spec = spec;
  q.buffer = buf;
  return q;
}

// Brings four Init signatures under one call. The up forms take no work buffer, so that argument
// is ignored for them. For the 32-bit members the size is passed by value, for the wide one by
// address.
StatusCode init(const Member& m, bool up, void** ppSpec, ImageSizeL size, float r, const void* kernel, int32_t k,
                int32_t mode, uint8_t* mem, uint8_t* buffer) {
  const ImageSize s{static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
  if (up)
    return m.wide ? reinterpret_cast<UpInitL>(m.upInit)(ppSpec, &size, r, kernel, k, mode, mem)
                  : reinterpret_cast<UpInit>(m.upInit)(ppSpec, s, r, kernel, k, mode, mem);
  return m.wide ? reinterpret_cast<DownInitL>(m.downInit)(ppSpec, &size, r, kernel, k, mode, mem, buffer)
                : reinterpret_cast<DownInit>(m.downInit)(ppSpec, s, r, kernel, k, mode, mem, buffer);
}

// Takes one member through its life cycle: size query, Init in a block of the reported size, a run
// with a newly laid spec, and at times a last call with a spoiled spec. Each stage has its own
// predicted status, and a refused Init ends the sequence.
void fuzzLayer(FuzzInput& in) {
  const Member& m = in.pick(kMembers);
  const bool up = in.flag();
  ImageSizeL size{dimension(in), dimension(in)};
  if (m.wide && in.byte() < 16) size = {dimensionL(in), dimensionL(in)};
  const float r = rate(in);
  const int32_t k = kernelSize(in);
  // For the up direction the && stops before in.byte(), so no input byte is spent on a work size
  // that does not exist.
  const bool nullSpecSize = in.byte() < 8, nullBufSize = !up && in.byte() < 8;
  // The kernel must be odd and at least 3: 3, 5 and 31 pass, while 1, 4 and -3 do not.
  const bool sizeOk = size.width >= 1 && size.height >= 1, rateOk = rateAccepted(r), kOk = k >= 3 && k % 2 == 1;

  // A layer-down spec holds the whole chain of level sizes: at rates just
  // above 1 and large sides that is up to ~10^8 levels (a valid, slow query).
  if (!up && rateOk && sizeOk && kOk &&
      std::log(double(std::max(size.width, size.height))) / std::log(double(r)) > 2000)
    return;
  // The query.
  const SpecSizes q = query(m, up, size, r, k, nullSpecSize, nullBufSize);
  // True when the kernel is smaller than both sides. With 5 taps, 6x9 qualifies and 5x9 does not.
  // The down query reports a work size in exactly this case.
  const bool smallKernel = kOk && k < size.width && k < size.height;
  StatusCode qExpect = kSucceeds;
  if (up) {
    // The two directions test in different orders: up looks at the null pointer last, down looks
    // at it first. A null size pointer with a width of 0 is therefore StatusSizeError for up and
    // StatusNullPointer for down.
    qExpect = !sizeOk ? StatusSizeError : !rateOk ? StatusBadArgument : !kOk ? StatusBadArgument
            : nullSpecSize ? StatusNullPointer : kSucceeds;
  } else {
    qExpect = nullSpecSize || nullBufSize ? StatusNullPointer : !sizeOk ? StatusSizeError
            : !rateOk || !kOk ? StatusBadArgument : kSucceeds;
  }
  if (qExpect != kSucceeds)
    FUZZ_CHECK(q.status == qExpect, "%s %s query: %d, the order gives %d", m.name, up ? "up" : "down", q.status, qExpect);
  else
    FUZZ_CHECK(q.status == StatusNoError || q.status == StatusSizeTooLarge, "%s query: %d", m.name, q.status);
  if (q.status != StatusNoError) {
    FUZZ_CHECK(q.spec == -77 && q.buffer == -77, "%s query refused with %d but wrote", m.name, q.status);
  } else if (!up) {
    // The marker shows whether a work size was written, so both a missing size and an unwanted one
    // fail here.
    FUZZ_CHECK((q.buffer != -77) == smallKernel, "%s down query: work size %lld with kernel %d on %lldx%lld",
               m.name, (long long)q.buffer, k, (long long)size.width, (long long)size.height);
  }

  // Init, with a spec of exactly the reported size.
  const int32_t mode = in.byte() < 240 ? 2 : static_cast<int32_t>(in.u32());
  // The work buffer flag is drawn for the down direction only, since Init has no such argument for
  // up.
  const bool nullPp = in.byte() < 6, nullKernel = in.byte() < 6, nullMem = in.byte() < 6,
             nullBuffer = !up && in.byte() < 6;
  // Only the vector that matches the member's tap type is filled. Both are declared out here
  // because kernel points into one of them and is used again by the later Init calls.
  std::vector<int16_t> itaps;
  std::vector<float> ftaps;
  if (m.floatTaps) ftaps = taps<float>(in, k);
  else itaps = taps<int16_t>(in, k);
  const void* kernel = m.floatTaps ? static_cast<const void*>(ftaps.data()) : itaps.data();
  const bool sized = q.status == StatusNoError;
  if (sized && (q.spec > (1 << 20) || q.buffer > (1 << 20))) return;  // quick to lay
  // After a refused query the blocks get 64 bytes, enough for an Init that is itself expected to
  // refuse. The same figure replaces a work size that was not reported.
  const int64_t specBytes = sized ? q.spec : 64, bufBytes = sized && q.buffer > 0 ? q.buffer : 64;
  const bool usableTaps = k >= 1 && k < 64;
  // For k outside 1 to 63 the vector holds a single tap, and an Init that believed k would read
  // past it. A null kernel has nothing to read, so that case goes on.
  if (!usableTaps && !nullKernel) return;  // a kernel that long is not drawn
  StatusCode iExpect;
  if (up) {
    // For up, the mode comes last: a wrong mode together with a null kernel gives
    // StatusNullPointer. For down it comes first, and the same pair gives StatusBadArgument.
    iExpect = !sizeOk ? StatusSizeError : !rateOk || !kOk ? StatusBadArgument
            : nullPp || nullKernel || nullMem ? StatusNullPointer : mode != 2 ? StatusBadArgument : kSucceeds;
  } else {
    iExpect = mode != 2 ? StatusBadArgument : nullPp || nullKernel || nullMem ? StatusNullPointer
            : nullBuffer && k < size.width && k < size.height ? StatusNullPointer : !sizeOk ? StatusSizeError
            : !rateOk || !kOk ? StatusBadArgument : kSucceeds;
  }
  // Added after the chain so that every earlier fault keeps priority. A size the query found too
  // large must be refused by Init for the same reason.
  if (iExpect == kSucceeds && q.status == StatusSizeTooLarge) iExpect = StatusSizeTooLarge;
  if (iExpect == kSucceeds && !sized) return;  // a null size pointer: nothing known of the size
  {
    Block mem(specBytes, 0xCD, in.below(16)), buf(bufBytes, 0xCD, in.below(16));
    const std::vector<uint8_t> memBefore = mem.snapshot();
    // A recognisable value that is not null and is never followed. It shows whether a refused Init
    // stored something through the pointer.
    void* spec = reinterpret_cast<void*>(uintptr_t{0x1234});
    const StatusCode st = init(m, up, nullPp ? nullptr : &spec, size, r, nullKernel ? nullptr : kernel, k, mode,
                               nullMem ? nullptr : mem.data(), nullBuffer ? nullptr : buf.data());
    if (iExpect != kSucceeds) {
      FUZZ_CHECK(st == iExpect, "%s %s Init: %d, the order gives %d (mode %d, nulls %d%d%d%d, %lldx%lld, rate %g, k %d)",
                 m.name, up ? "up" : "down", st, iExpect, mode, nullPp, nullKernel, nullMem, nullBuffer,
                 (long long)size.width, (long long)size.height, double(r), k);
    } else {
      // The warning for an asymmetric kernel counts as success, since the spec is still laid.
      // Integer taps may also be refused for their values, which the prediction does not cover;
      // float taps may not.
      FUZZ_CHECK(st == StatusNoError || st == StatusWarningKernelNotSymmetric ||
                     (st == StatusBadArgument && !m.floatTaps),
                 "%s %s Init: %d", m.name, up ? "up" : "down", st);
    }
    // Negative statuses are refusals, while zero and warnings continue. A refusal must leave both
    // the memory and the caller's pointer as they were.
    if (st < 0) {
      FUZZ_CHECK(mem.same(memBefore), "%s Init refused with %d but wrote its memory", m.name, st);
      FUZZ_CHECK(spec == reinterpret_cast<void*>(uintptr_t{0x1234}), "%s Init refused but stored a spec", m.name);
      return;
    }
    FUZZ_CHECK(spec != nullptr, "%s Init stored no spec", m.name);
  }

  const Spoiling spoil = Spoiling::draw(in, specBytes);  // for the last call below
  // A run on a source no larger than its spec's, or larger (refused).
  ImageSizeL src = size;
  // Byte values 0 to 63 narrow the source by 0 to 3 pixels, 64 to 95 lower it by as much, and 96
  // to 103 widen it by one, which the spec must refuse. The rest keep the spec's own size.
  const uint8_t shrink = in.byte();
  if (shrink < 64) src.width -= in.below(4);
  else if (shrink < 96) src.height -= in.below(4);
  else if (shrink < 104) src.width += 1;
  // Sources above 16,384 pixels are not run. Empty ones stay, because they must be refused before
  // any pixel is read.
  if (src.width * src.height > (int64_t{1} << 14) && src.width > 0 && src.height > 0) return;
  ImageSizeL dst{0, 0}, dstHi{0, 0};
  bool srcRangeOk = true;
  if (src.width >= 1 && src.height >= 1) {
    if (up) srcRangeOk = oxviGetPyramidUpROI_L(&src, &dst, &dstHi, r) == StatusNoError;
    else srcRangeOk = oxviGetPyramidDownROI_L(&src, &dst, r) == StatusNoError;
  }
  if (!srcRangeOk) return;
  // Reducing gives a single size, so both ends of the range coincide for the down direction.
  if (!up) dstHi = dst;
  // Kept because dst is moved inside the range next, while the test just below the range needs the
  // original low end.
  const ImageSizeL dstLo = dst;
  // The + 1 makes the high end reachable: for widths 9 to 10, below(2) adds 0 or 1.
  if (up && dstHi.width > dst.width && in.flag()) dst.width += in.below(static_cast<uint32_t>(dstHi.width - dst.width + 1));
  if (up && dstHi.height > dst.height && in.flag()) dst.height += in.below(static_cast<uint32_t>(dstHi.height - dst.height + 1));
  // Sometimes a destination just outside the sizes the rate gives.
  const uint8_t off = in.byte();
  // Set only when a side was really pushed out of the range, so the prediction does not refuse a
  // size that stayed valid. Lowering the height needs a low end above 1, or the result would be an
  // empty region.
  bool dstOff = false;
  if (off < 12) dst.width = dstHi.width + 1, dstOff = true;
  else if (off < 24 && dstLo.height > 1) dst.height = dstLo.height - 1, dstOff = true;
  // An empty source leaves dst at 0x0. A 1x1 destination gives the plane a real row, and the
  // refusal is still expected from the source size.
  if (dst.width < 1 || dst.height < 1) dst = {1, 1};
  const int64_t px = int64_t{m.elem} * m.channels;
  const int64_t srcRow = src.width * px, dstRow = dst.width * px;
  // A shrunken source can have a negative width, so its row length is raised to 0 before a step is
  // drawn from it.
  int64_t ss = stepFor(in, srcRow > 0 ? srcRow : 0, m.elem), ds = stepFor(in, dstRow, m.elem);
  if (!m.wide && (ss != static_cast<int32_t>(ss) || ds != static_cast<int32_t>(ds))) return;
  const bool ns = in.byte() < 8, nd = in.byte() < 8, nspec = in.byte() < 8;
  // A source of 9x8 for a spec laid for 8x8 is sound by itself but larger than the spec allows, so
  // the run must refuse it.
  const bool largerSource = src.width > size.width || src.height > size.height;

  StatusCode expect = kSucceeds;
  // The spec's own rules come last: a short step hides both a wrong destination size and a source
  // that is too large.
  if (ns || nd || nspec) expect = StatusNullPointer;
  else if (src.height < 1 || src.width < 1) expect = StatusSizeError;
  else if (ss < srcRow || ds < dstRow) expect = StatusStepError;
  else if (ss % m.elem || ds % m.elem) expect = StatusStepAlignmentError;
  else if (dstOff || largerSource) expect = StatusSizeError;
  // The order matters to the lambda below, which takes p[0] as the source and p[1] as the
  // destination. The fifth field is true for the plane that is written.
  const std::vector<PlaneArg> planes = {{src.height, srcRow, ss, m.elem, false, ns},
                                        {dst.height, dstRow, ds, m.elem, true, nd}};
  // Drawn once out here, so that the lambda takes nothing from the input and behaves the same each
  // time it is called.
  const int64_t memShift = in.below(16);
  const std::string name = std::string(up ? "LayerUp_" : "LayerDown_") + m.name;
  checkPlanesCall(in, name.c_str(), planes, 0, expect,
                  [&](uint8_t* const* p, uint8_t*) -> StatusCode {
                    // Both blocks live until the run returns, as the spec lies in the first. The
                    // fill differs from the 0xCD of the first Init, so a spec that relies on bytes
                    // it did not set can show itself.
                    Block mem(specBytes, 0x3C, memShift), buf(bufBytes, 0x3C, 0);
                    void* spec = nullptr;
                    // The literal 2 is the one mode that can get this far; with any other, the
                    // first Init was refused and the function has returned.
                    const StatusCode ist = init(m, up, &spec, size, r, kernel, k, 2, mem.data(), buf.data());
                    FUZZ_CHECK(ist >= 0, "%s Init failed the second time: %d", m.name, ist);
                    // Used by the 32-bit members only. The wide one is given the 64-bit sizes by
                    // address.
                    const ImageSize s32{static_cast<int32_t>(src.width), static_cast<int32_t>(src.height)};
                    const ImageSize d32{static_cast<int32_t>(dst.width), static_cast<int32_t>(dst.height)};
                    void* sp = nspec ? nullptr : spec;
                    return m.wide ? reinterpret_cast<RunL>(up ? m.up : m.down)(p[0], ss, &src, p[1], ds, &dst, sp)
                                  : reinterpret_cast<Run>(up ? m.up : m.down)(p[0], static_cast<int32_t>(ss), s32,
                                                                             p[1], static_cast<int32_t>(ds), d32, sp);
                  });

  // The same call with a spec no Init laid: never initialised, or its first
  // byte changed.  Refused, with nothing read beyond the record's bytes.
  if (!spoil.spoils() || expect != kSucceeds) return;
  // The last row is counted without the padding after it: three rows of 50 bytes at a step of 64
  // need 2 * 64 + 50 = 178 bytes.
  const int64_t srcBytes = ss * (src.height - 1) + srcRow, dstBytes = ds * (dst.height - 1) + dstRow;
  if (srcBytes > kMaxBytes || dstBytes > kMaxBytes) return;
  Block mem(specBytes, 0x3C, memShift), buf(bufBytes, 0x3C, 0);
  void* spec = nullptr;
  // The spec must be laid correctly first, so that the spoiling below is the only thing wrong with
  // it.
  if (init(m, up, &spec, size, r, kernel, k, 2, mem.data(), buf.data()) < 0) return;
  // False means that the bytes came out as they were. The spec is then still valid, and no refusal
  // may be demanded.
  const bool changed = spoil.apply(mem.data(), specBytes);
  Block s(srcBytes, 0x11), d(dstBytes, 0x22);
  // The snapshot is needed because a refused call must leave the destination untouched, gaps
  // included.
  const std::vector<uint8_t> dBefore = d.snapshot();
  const ImageSize s32{static_cast<int32_t>(src.width), static_cast<int32_t>(src.height)};
  const ImageSize d32{static_cast<int32_t>(dst.width), static_cast<int32_t>(dst.height)};
  const StatusCode st = m.wide ? reinterpret_cast<RunL>(up ? m.up : m.down)(s.data(), ss, &src, d.data(), ds, &dst, spec)
                               : reinterpret_cast<Run>(up ? m.up : m.down)(s.data(), static_cast<int32_t>(ss), s32,
                                                                          d.data(), static_cast<int32_t>(ds), d32, spec);
  // Any negative status will do here, since the order of checks does not say which one a damaged
  // spec gets.
  if (changed) {
    FUZZ_CHECK(st < 0, "%s with a spec no Init laid (state %d): %d", name.c_str(), int(spoil.state), st);
    FUZZ_CHECK(d.same(dBefore), "%s refused a spoiled spec but wrote", name.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Constructed before the input is read and kept by name, so that it covers every library call
  // made below.
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  // One input in five goes to the size and record queries. The other four go to the layers, which
  // have more members and more stages to cover.
  if (in.below(5) == 0)
    fuzzSizes(in);
  else
    fuzzLayer(in);
  return 0;
}
