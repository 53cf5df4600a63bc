// Filter pipelines on fuzzed arguments: every work-buffer size query, every
// row-border pass (16s, 16u, 32f, 8u16s, reduced-precision 16s; one and three
// channels) through row pointers into a plane, and every column pass from
// row pointers into a plane, against the family's check orders:
//   row-border  -8 null, -6 height then width, -8 a null row or value,
//               -6 kernel, -34 anchor, -16 step, -108 step multiple, the
//               border -225 and divisor -5 in the variant's order, -9998 last;
//   column      -8 null, -6 height then width, -232 rows, -8 a null row,
//               -6 kernel, -16 step, -108 step multiple, -8 buffer, -5
//               divisor, -9998 for a row read over a destination row not
//               yet passed.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Query = StatusCode (*)(ImageSize, int32_t, int32_t*);
// The row-border and column queries share one signature, so fuzzQuery can test them all from this
// single table. The variant tables further down name their queries again for the passes, so an
// export added there is not covered by fuzzQuery until it is listed here too.
const Query kQueries[] = {
    oxviFilterRowBorderPipelineGetBufferSize_16s_C1R,   oxviFilterRowBorderPipelineGetBufferSize_16s_C3R,
    oxviFilterRowBorderPipelineGetBufferSize_16u_C1R,   oxviFilterRowBorderPipelineGetBufferSize_16u_C3R,
    oxviFilterRowBorderPipelineGetBufferSize_32f_C1R,   oxviFilterRowBorderPipelineGetBufferSize_32f_C3R,
    oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R,
    oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R,
    oxviFilterColumnPipelineGetBufferSize_16s8s_C1R,    oxviFilterColumnPipelineGetBufferSize_16s8s_C3R,
    oxviFilterColumnPipelineGetBufferSize_16s8u_C1R,    oxviFilterColumnPipelineGetBufferSize_16s8u_C3R,
    oxviFilterColumnPipelineGetBufferSize_16s_C1R,      oxviFilterColumnPipelineGetBufferSize_16s_C3R,
    oxviFilterColumnPipelineGetBufferSize_16u_C1R,      oxviFilterColumnPipelineGetBufferSize_16u_C3R,
    oxviFilterColumnPipelineGetBufferSize_32f_C1R,      oxviFilterColumnPipelineGetBufferSize_32f_C3R,
    oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R,  oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R,
};

// Calls one query on drawn arguments with the size preset to -77. A refusal must leave that marker
// alone. A success must give a size of at least 0, and give the same one when asked again.
void fuzzQuery(FuzzInput& in) {
  const Query q = in.pick(kQueries);
  // Braced initialisers are evaluated left to right, so the width is always drawn before the
  // height. As plain function arguments the two draws would have no fixed order, and one input
  // could mean different calls under different compilers.
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t k = kernelSide(in);
  int32_t size = -77;
  const bool nullOut = in.byte() < 16;
  const StatusCode st = q(roi, k, nullOut ? nullptr : &size);
  // A null call that passes this check has a failing status, so it continues into the refusal
  // branch below, where size still holds -77.
  if (nullOut) FUZZ_CHECK(st == StatusNullPointer, "a null size pointer gave %d", st);
  if (st != StatusNoError) {
    FUZZ_CHECK(size == -77, "a refused query (%d) wrote %d", st, size);
    return;
  }
  FUZZ_CHECK(size >= 0, "size %d", size);
  // Starts at -1, which no accepted size can equal, so a second call that reports success without
  // writing is caught as well.
  int32_t again = -1;
  FUZZ_CHECK(q(roi, k, &again) == StatusNoError && again == size, "the query is not repeatable");
  // Reached only after a success, so it states the query's preconditions from the other side:
  // sides or a kernel below 1 must have been refused earlier.
  FUZZ_CHECK(roi.width >= 1 && roi.height >= 1 && k >= 1, "an empty region or kernel was sized");
}

// The argument forms of one row-border export, and its check order.
enum class Divisor : uint8_t { None, NonZero, AtLeastOne };
// The border value travels as const void* because one-channel exports take it by value and
// three-channel ones by pointer. rowDiv and row32f turn it back into what the export expects.
template <typename S, typename D, typename K>
using RowRun = StatusCode (*)(const S*, int32_t, D**, ImageSize, const K*, int32_t, int32_t, BorderType,
                              const void*, int32_t, uint8_t*);
// One entry describes an export to fuzzRowBorder. The flags are used to predict the status, so a
// wrong flag makes a correct call look like a failure.
template <typename S, typename D, typename K>
struct RowVariant {
  const char* name;
  int32_t channels;
  bool stepAligned;  // srcStep a multiple of the element size
  Divisor divisor;
  // Matters only when both arguments are bad. With a divisor of 0 and a refused border, true
  // predicts StatusBadArgument and false predicts StatusBorderError.
  bool divisorFirst;  // the divisor test before the border test
  RowRun<S, D, K> run;
  Query query;
};

// Predicts whether a border word is accepted. BorderInMem must match the whole word. For the other
// kinds only the low four bits are compared, so bits 4 to 7 do not change the answer. A word such
// as 0x1F3 (499) is refused for being above 255, whatever its low bits say.
bool filterBorderAccepted(uint32_t b) {
  if (b > 255) return false;
  if (b == BorderInMem) return true;
  const uint32_t k = b & 0xFu;
  return k == BorderReplicate || k == BorderMirror || k == BorderConst;
}

// Draws a full argument set, works out the one status the check order allows, and runs the pass
// through checkPlaneCall. Many refused calls are then repeated with the destination rows laid over
// the source, where the status must stay the same.
template <typename S, typename D, typename K>
void fuzzRowBorder(FuzzInput& in, const RowVariant<S, D, K>& v) {
  const int CH = v.channels;
  const ImageSize roi{dimension(in), dimension(in)};
  // For 220 of the 256 byte values the kernel has 1 to 33 taps. The rest take whatever kernelSide
  // gives, which the code below allows to be zero, negative or very large.
  const int32_t k = in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(33)) : kernelSide(in);
  // Usually an anchor inside the kernel, 0 to k - 1. The test for k > 0 keeps below() from being
  // given zero or a negative k turned into a huge unsigned bound.
  const int32_t anchor = in.byte() < 220 && k > 0 ? static_cast<int32_t>(in.below(static_cast<uint32_t>(k)))
                                                  : static_cast<int32_t>(in.u32());
  const BorderType border = borderWord(in);
  // For 200 of 256 byte values the divisor is 1 to 1000. Otherwise a second byte chooses evenly
  // between an arbitrary word and 0, the value that both divisor rules refuse.
  const int32_t divisor = in.byte() < 200 ? 1 + static_cast<int32_t>(in.below(1000))
                                          : static_cast<int32_t>(in.byte() < 128 ? in.u32() : 0u);
  int32_t bufSize = -77;
  // Sides below 1 are raised to 1 for the query alone, so a call with a bad region still has a
  // real buffer size. A 0x5 region is queried as 1x5, while the pass itself is given 0x5.
  const ImageSize queryRoi{roi.width < 1 ? 1 : roi.width, roi.height < 1 ? 1 : roi.height};
  // The kernel limit of 4096 also bounds the vector allocated next. Without it a drawn k near
  // INT32_MAX would ask for gigabytes.
  if (v.query(queryRoi, k < 1 ? 1 : k, &bufSize) != StatusNoError || bufSize > kMaxBytes || k > 4096) return;
  // At least one element even when k is below 1. The data() of an empty vector may be null, and a
  // null kernel would bring StatusNullPointer where the order predicts StatusSizeError.
  std::vector<K> kernel(static_cast<size_t>(k > 0 ? k : 1));
  in.fill(kernel.data(), kernel.size() * sizeof(K));
  // The test is written as a negated "less than" so that NaN is replaced too. Any comparison with
  // NaN is false, so testing for >= 1e6f would let it through.
  if constexpr (sizeof(K) == 4)
    for (auto& c : kernel)
      if (!(std::fabs(c) < 1e6f)) c = 0.25f;  // finite coefficients: the results are compared
  // Three values serve both channel counts: a three-channel export gets the array, a one-channel
  // adapter copies just the first element.
  S value[3];
  in.fill(value, sizeof(value));
  const bool nullKernel = in.byte() < 6, nullValue = in.byte() < 6;
  // The index is 0 to 63 whatever the height is. One at or past the height names no row and must
  // not change the outcome, which rowIsNull takes into account.
  const int32_t nullRow = in.byte() < 6 ? static_cast<int32_t>(in.below(64)) : -1;

  PlaneGeometry g;
  g.width = roi.width;
  g.height = roi.height;
  g.channels = CH;
  g.srcElem = sizeof(S);
  g.dstElem = sizeof(D);
  // Worked out in 64 bits because the width can be huge: 1,000,000,000 pixels of three floats make
  // 12,000,000,000 bytes, beyond int32_t. A width below 1 gives a row of 0 bytes, not a negative
  // length.
  const int64_t srcRow = roi.width > 0 ? int64_t{roi.width} * CH * int64_t{sizeof(S)} : 0;
  const int64_t dstRow = roi.width > 0 ? int64_t{roi.width} * CH * int64_t{sizeof(D)} : 0;
  g.srcStep = stepFor(in, srcRow, sizeof(S));
  // When the element sizes match, half of the inputs reuse the source step for the destination, so
  // both planes have the same layout. Otherwise the two steps are drawn apart.
  g.dstStep = in.byte() < 128 && sizeof(S) == sizeof(D) ? g.srcStep : stepFor(in, dstRow, sizeof(D));
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep < 0) return;
  // Row pointers are D* to rows of their own (the call gets no step): whole
  // elements apart, no closer than a row.
  g.dstStep = std::max(g.dstStep - g.dstStep % int64_t{sizeof(D)}, dstRow);
  // With either of the bits 0xC0 set, the source gets max(k, 1) + 1 pixels of margin, for example
  // 6 for a kernel of 5. A kernel reaches at most k - 1 pixels past a side, so such reads stay
  // inside the plane.
  g.margin = (border & 0xC0) ? std::max(k, 1) + 1 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  // Limits the work to 1,048,576 kernel steps. 1024 x 64 with 16 taps is exactly that and still
  // runs. The product is taken in double so that large sides cannot overflow it, and empty regions
  // skip the limit because they are refused anyway.
  if (roi.width > 0 && roi.height > 0 && double(roi.width) * roi.height * (k > 0 ? k : 1) > double(1 << 20)) return;

  // The family's order (-9998 last, after every other test).
  const uint32_t b = static_cast<uint32_t>(border);
  const int64_t ss = g.srcStep;
  // An index past the last row does not count: a null row 40 in a region 10 high leaves every row
  // pointer valid.
  const bool rowIsNull = nullRow >= 0 && nullRow < roi.height;
  StatusCode expect = StatusNoError;
  // Both statuses are worked out before the chain because their relative order differs between
  // variants.
  const StatusCode borderStatus = filterBorderAccepted(b) ? StatusNoError : StatusBorderError;
  const StatusCode divisorStatus = (v.divisor == Divisor::NonZero && divisor == 0) ||
                                           (v.divisor == Divisor::AtLeastOne && divisor < 1)
                                       ? StatusBadArgument
                                       : StatusNoError;
  // The first branch that matches wins, so the order of the branches is itself what is tested: a
  // null source with a width of 0 must give StatusNullPointer, not StatusSizeError. A null border
  // value counts only for three channels, where it is passed as a pointer. The anchor is compared
  // as unsigned, so -1 becomes 4294967295 and fails along with anchors that are too large.
  if (g.nullSrc || g.nullDst || g.nullBuffer || nullKernel) expect = StatusNullPointer;
  else if (roi.height < 1 || roi.width < 1) expect = StatusSizeError;
  else if (rowIsNull || (CH == 3 && nullValue)) expect = StatusNullPointer;
  else if (k < 1) expect = StatusSizeError;
  else if (static_cast<uint32_t>(anchor) >= static_cast<uint32_t>(k)) expect = StatusAnchorError;
  else if (ss < srcRow) expect = StatusStepError;
  else if (v.stepAligned && ss % int64_t{sizeof(S)}) expect = StatusStepAlignmentError;
  else if (v.divisorFirst && divisorStatus != StatusNoError) expect = divisorStatus;
  else if (borderStatus != StatusNoError) expect = borderStatus;
  else if (divisorStatus != StatusNoError) expect = divisorStatus;

  // Builds the row pointer table for whichever destination it is given, then calls the export. The
  // in-place repeat below uses it too, so both calls carry the same nulls and arguments.
  auto call = [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t ds, uint8_t* buf) {
    // An empty region is refused before any row is looked at.
    std::vector<D*> rows(static_cast<size_t>(roi.height > 0 && roi.width > 0 ? roi.height : 1));
    // For a null destination the table itself is replaced by null in the call, so its entries need
    // no addresses.
    if (d)
      for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<D*>(d + int64_t(y) * ds);
    // The bound against rows.size() is needed besides rowIsNull: with a width of 0 and a height of
    // 50, a null row 20 is below the height, but the table has a single entry.
    if (rowIsNull && static_cast<size_t>(nullRow) < rows.size()) rows[static_cast<size_t>(nullRow)] = nullptr;
    return v.run(reinterpret_cast<const S*>(s), static_cast<int32_t>(sst), d ? rows.data() : nullptr, roi,
                 nullKernel ? nullptr : kernel.data(), k, anchor, border, nullValue ? nullptr : value, divisor, buf);
  };
  // The adapter lambda drops the one plane-call argument that a row pass has no use for. The
  // address, step and buffer arguments go through unchanged.
  const PlaneResult r = checkPlaneCall(in, g, nullptr, SpecMaker{}, bufSize,
                                       [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t ds, const uint8_t*,
                                           uint8_t* buf) { return call(s, sst, d, ds, buf); });
  // If no call was made there is no status to compare.
  if (!r.ran) return;
  if (expect != StatusNoError)
    FUZZ_CHECK(r.status == expect, "%s %dx%d kernel %d anchor %d step %lld border %#x divisor %d: %d, the order gives %d",
               v.name, roi.width, roi.height, k, anchor, (long long)ss, b, divisor, r.status, expect);
  else
    FUZZ_CHECK(r.status == StatusNoError, "%s: %d on valid arguments", v.name, r.status);
  // A refused call is refused alike when its rows lie over the source:
  // -9998 only follows every other test.
  if (expect != StatusNoError && expect != StatusSizeError && !g.nullSrc && !g.nullDst && sizeof(S) == sizeof(D) &&
      ss >= srcRow && ss > 0 && roi.width > 0 && roi.height > 0 && ss * roi.height <= kMaxBytes) {
    // One plane serves as source and destination with the same step. Equal element sizes make the
    // source and destination rows equally long, so each row pointer lies exactly on its source
    // row.
    Plane shared;
    if (shared.make(roi.height, srcRow, ss, g.margin, g.margin * CH * int64_t{sizeof(S)}, 0)) {
      in.fill(shared.block().data(), static_cast<size_t>(shared.block().size()));
      // Taken before the call so that the comparison afterwards covers the whole block, margins
      // and gaps included.
      const std::vector<uint8_t> before = shared.block().snapshot();
      Block buf(bufSize, 0x66, 1);
      const StatusCode st = call(shared.origin(), ss, shared.origin(), ss, g.nullBuffer ? nullptr : buf.data());
      FUZZ_CHECK(st == expect, "%s over its source: %d, out of place %d", v.name, st, expect);
      FUZZ_CHECK(shared.block().same(before), "%s refused over its source but wrote", v.name);
    }
  }
}

// Adapters to one row-border signature.
template <typename S, typename D, typename K, typename V,
          StatusCode (*F)(const S*, int32_t, D**, ImageSize, const K*, int32_t, int32_t, BorderType, V, int32_t,
                          uint8_t*)>
StatusCode rowDiv(const S* s, int32_t ss, D** d, ImageSize r, const K* k, int32_t n, int32_t a, BorderType b,
                  const void* v, int32_t div, uint8_t* buf) {
  // V is the type the export declares for its border value. A pointer goes through as it is, null
  // included, so a null value does reach the three-channel exports.
  if constexpr (std::is_pointer_v<V>) {
    return F(s, ss, d, r, k, n, a, b, static_cast<V>(v), div, buf);
  } else {
    // The one-channel export needs an actual value: null becomes zero, and otherwise the bytes are
    // copied out of the untyped pointer. This is why the prediction ignores a null value for one
    // channel.
    V t{};
    if (v) std::memcpy(&t, v, sizeof(V));
    return F(s, ss, d, r, k, n, a, b, t, div, buf);
  }
}
// The float exports have no divisor, so the unnamed int32_t swallows it. Their table entries must
// therefore use Divisor::None.
template <typename V, StatusCode (*F)(const float*, int32_t, float**, ImageSize, const float*, int32_t, int32_t,
                                      BorderType, V, uint8_t*)>
StatusCode row32f(const float* s, int32_t ss, float** d, ImageSize r, const float* k, int32_t n, int32_t a,
                  BorderType b, const void* v, int32_t, uint8_t* buf) {
  if constexpr (std::is_pointer_v<V>) {
    return F(s, ss, d, r, k, n, a, b, static_cast<V>(v), buf);
  } else {
    float t = 0;
    if (v) std::memcpy(&t, v, sizeof(float));
    return F(s, ss, d, r, k, n, a, b, t, buf);
  }
}

// The plain three-channel entry differs from the other three: it tests the border before the
// divisor. With both bad it must answer StatusBorderError, where its neighbours answer
// StatusBadArgument.
const RowVariant<int16_t, int16_t, int16_t> kRow16s[] = {
    {"row 16s C1", 1, true, Divisor::NonZero, true,
     rowDiv<int16_t, int16_t, int16_t, int16_t, oxviFilterRowBorderPipeline_16s_C1R>,
     oxviFilterRowBorderPipelineGetBufferSize_16s_C1R},
    {"row 16s C3", 3, true, Divisor::NonZero, false,
     rowDiv<int16_t, int16_t, int16_t, const int16_t*, oxviFilterRowBorderPipeline_16s_C3R>,
     oxviFilterRowBorderPipelineGetBufferSize_16s_C3R},
    {"row Low 16s C1", 1, true, Divisor::NonZero, true,
     rowDiv<int16_t, int16_t, int16_t, int16_t, oxviFilterRowBorderPipeline_Low_16s_C1R>,
     oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R},
    {"row Low 16s C3", 3, true, Divisor::NonZero, true,
     rowDiv<int16_t, int16_t, int16_t, const int16_t*, oxviFilterRowBorderPipeline_Low_16s_C3R>,
     oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R},
};
// AtLeastOne makes a divisor of -5 a refusal here, while the signed variants with NonZero accept
// it.
const RowVariant<uint16_t, uint16_t, uint16_t> kRow16u[] = {
    {"row 16u C1", 1, true, Divisor::AtLeastOne, true,
     rowDiv<uint16_t, uint16_t, uint16_t, uint16_t, oxviFilterRowBorderPipeline_16u_C1R>,
     oxviFilterRowBorderPipelineGetBufferSize_16u_C1R},
    {"row 16u C3", 3, true, Divisor::AtLeastOne, true,
     rowDiv<uint16_t, uint16_t, uint16_t, const uint16_t*, oxviFilterRowBorderPipeline_16u_C3R>,
     oxviFilterRowBorderPipelineGetBufferSize_16u_C3R},
};
// With Divisor::None the divisor status stays StatusNoError, so divisorFirst has no effect in
// these entries.
const RowVariant<float, float, float> kRow32f[] = {
    {"row 32f C1", 1, true, Divisor::None, false, row32f<float, oxviFilterRowBorderPipeline_32f_C1R>,
     oxviFilterRowBorderPipelineGetBufferSize_32f_C1R},
    {"row 32f C3", 3, true, Divisor::None, false, row32f<const float*, oxviFilterRowBorderPipeline_32f_C3R>,
     oxviFilterRowBorderPipelineGetBufferSize_32f_C3R},
};
// The source elements are single bytes, so no step can be misaligned. The element sizes differ, so
// these variants skip the repeat over the source.
const RowVariant<uint8_t, int16_t, int16_t> kRow8u16s[] = {
    {"row 8u16s C1", 1, false, Divisor::NonZero, false,
     rowDiv<uint8_t, int16_t, int16_t, uint8_t, oxviFilterRowBorderPipeline_8u16s_C1R>,
     oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R},
    {"row 8u16s C3", 3, false, Divisor::NonZero, true,
     rowDiv<uint8_t, int16_t, int16_t, const uint8_t*, oxviFilterRowBorderPipeline_8u16s_C3R>,
     oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R},
};

// ---- the column pass -------------------------------------------------------------------
template <typename R, typename D, typename K>
struct ColumnVariant {
  const char* name;
  int32_t channels;
  // When false, a drawn divisor of 0 is not expected to be refused, since col32f drops it before
  // the call.
  bool hasDivisor;
  StatusCode (*run)(const R**, D*, int32_t, ImageSize, const K*, int32_t, int32_t, uint8_t*);
  Query query;
};
// Taking the export as a template argument makes each instance a plain function, so it fits the
// run pointer in ColumnVariant.
template <typename R, typename D, typename K,
          StatusCode (*F)(const R**, D*, int32_t, ImageSize, const K*, int32_t, int32_t, uint8_t*)>
StatusCode colDiv(const R** s, D* d, int32_t ds, ImageSize r, const K* k, int32_t n, int32_t div, uint8_t* b) {
  return F(s, d, ds, r, k, n, div, b);
}
// Gives the float exports the common signature by discarding the divisor.
template <StatusCode (*F)(const float**, float*, int32_t, ImageSize, const float*, int32_t, uint8_t*)>
StatusCode col32f(const float** s, float* d, int32_t ds, ImageSize r, const float* k, int32_t n, int32_t,
                  uint8_t* b) {
  return F(s, d, ds, r, k, n, b);
}

// Predicts the status, then takes one of three routes: a call on a token for regions that are
// empty or too large, a call without a destination plane for a bad step, or a full run. A
// successful run is repeated at other addresses and sometimes with a source row lying in the
// destination.
template <typename R, typename D, typename K>
void fuzzColumn(FuzzInput& in, const ColumnVariant<R, D, K>& v) {
  const int CH = v.channels;
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t k = in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(17)) : kernelSide(in);
  const int32_t divisor = in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(300)) : static_cast<int32_t>(in.byte() & 1 ? in.u32() : 0u);
  const int64_t dstRow = roi.width > 0 ? int64_t{roi.width} * CH * int64_t{sizeof(D)} : 0;
  int64_t ds = stepFor(in, dstRow, sizeof(D));
  const bool nullRows = in.byte() < 6, nullDst = in.byte() < 6, nullKernel = in.byte() < 6, nullBuf = in.byte() < 6;
  const int32_t nullRow = in.byte() < 6 ? static_cast<int32_t>(in.below(64)) : -1;
  const bool overDst = in.byte() < 24;  // the rows read lie over the destination rows
  // The export takes a 32-bit step. A larger one would be cut to another value, and the prediction
  // would then describe a different call.
  if (ds != static_cast<int32_t>(ds)) return;
  int32_t bufSize = -77;
  const ImageSize queryRoi{roi.width < 1 ? 1 : roi.width, roi.height < 1 ? 1 : roi.height};
  // Unlike in the row pass, a failed query does not end the run: the buffer size becomes 0 and
  // refusals can still be tested.
  if (v.query(queryRoi, k < 1 ? 1 : k, &bufSize) != StatusNoError || bufSize > kMaxBytes) bufSize = 0;
  if (k > 4096) return;

  // Every output row needs k source rows, so a height of 10 with 5 taps reads 14. The sum is
  // 64-bit because a height near INT32_MAX plus the kernel does not fit in int32_t.
  const int64_t rows = int64_t{roi.height} + k - 1;
  StatusCode expect = StatusNoError;
  // The order differs from the row pass: a null buffer is noticed only after the step tests. A
  // null row counts only inside the rows to be read: of 14 rows, index 13 is refused and index 14
  // changes nothing.
  if (nullRows || nullDst || nullKernel) expect = StatusNullPointer;
  else if (roi.height < 1 || roi.width < 1) expect = StatusSizeError;
  else if (rows > INT32_MAX) expect = StatusSizeTooLarge;
  else if (nullRow >= 0 && nullRow < rows) expect = StatusNullPointer;
  else if (k < 1) expect = StatusSizeError;
  else if (ds < dstRow) expect = StatusStepError;
  else if (sizeof(D) > 1 && ds % int64_t{sizeof(D)}) expect = StatusStepAlignmentError;
  else if (nullBuf) expect = StatusNullPointer;
  else if (v.hasDivisor && divisor == 0) expect = StatusBadArgument;

  if (roi.width < 1 || roi.height < 1 || roi.width > 4096 || roi.height > 4096 || rows > 8192 ||
      double(roi.width) * roi.height * (k > 0 ? k : 1) > double(1 << 20)) {
    // Only calls refused before the rows are read run on a token.
    if (!(nullRows || nullDst || nullKernel || roi.height < 1 || roi.width < 1 || rows > INT32_MAX)) return;
    // Every pointer that is not null leads to these few bytes. That is enough because the
    // conditions let through above are all refused before any row pointer is looked at, so one
    // table entry will do.
    static uint8_t token[16];
    const R* tokenRows[1] = {reinterpret_cast<const R*>(token)};
    const StatusCode st = v.run(nullRows ? nullptr : tokenRows, nullDst ? nullptr : reinterpret_cast<D*>(token),
                                static_cast<int32_t>(ds), roi, nullKernel ? nullptr : reinterpret_cast<K*>(token), k,
                                divisor, nullBuf ? nullptr : token);
    FUZZ_CHECK(st == expect, "%s %dx%d kernel %d: %d, the order gives %d", v.name, roi.width, roi.height, k, st, expect);
    return;
  }

  // Source rows: a pool of exact blocks (rows may repeat); the destination a plane.
  const int64_t rowBytes = int64_t{roi.width} * CH * int64_t{sizeof(R)};
  // Height 3 with a kernel of -5 makes rows -3. The table then still gets one entry, so its data()
  // is a real pointer.
  const int64_t rowCount = rows > 0 ? rows : 1;
  // At most eight distinct rows back the whole table, which keeps memory small even for thousands
  // of rows and lets one row appear at several positions.
  const int pool = 1 + in.below(8);
  std::vector<Block> blocks;
  for (int i = 0; i < pool; ++i) {
    // The offset is a whole number of elements, so the address varies while the alignment of R is
    // kept.
    blocks.emplace_back(rowBytes, 0, in.below(8) * sizeof(R));
    in.fill(blocks.back().data(), static_cast<size_t>(rowBytes));
    if constexpr (sizeof(R) == 4) {
      float* f = reinterpret_cast<float*>(blocks.back().data());
      // Replaces NaN, infinities and large values, so that the byte comparisons between runs work
      // on finite input.
      for (int64_t x = 0; x < rowBytes / 4; ++x)
        if (!(std::fabs(f[x]) < 1e6f)) f[x] = 1.5f;
    }
  }
  std::vector<const R*> ptrs(static_cast<size_t>(rowCount));
  // Done after the pool is complete, because a growing vector may move the blocks it holds.
  for (auto& p : ptrs) p = reinterpret_cast<const R*>(blocks[in.below(pool)].data());
  if (nullRow >= 0 && nullRow < rowCount) ptrs[static_cast<size_t>(nullRow)] = nullptr;
  std::vector<K> kernel(static_cast<size_t>(k > 0 ? k : 1));
  in.fill(kernel.data(), kernel.size() * sizeof(K));
  if constexpr (sizeof(K) == 4)
    for (auto& c : kernel)
      if (!(std::fabs(c) < 1e6f)) c = 0.5f;
  Plane dst;
  // A step that is shorter than a row or not positive cannot describe a plane, so such calls go on
  // without one.
  if (ds < dstRow || ds <= 0 || !dst.make(roi.height, dstRow, ds, 0, 0, sizeof(D) * in.below(4))) {
    if (expect == StatusNoError) return;
    // The real row table is passed here, since a null row is tested before the step and must be
    // found. The destination is a token because the call has to be refused before writing.
    static uint8_t token[16];
    const StatusCode st = v.run(nullRows ? nullptr : ptrs.data(), nullDst ? nullptr : reinterpret_cast<D*>(token),
                                static_cast<int32_t>(ds), roi, nullKernel ? nullptr : kernel.data(), k, divisor,
                                nullBuf ? nullptr : token);
    FUZZ_CHECK(st == expect, "%s %dx%d kernel %d step %lld: %d, the order gives %d", v.name, roi.width, roi.height, k,
               (long long)ds, st, expect);
    return;
  }
  const std::vector<uint8_t> dstBefore = dst.block().snapshot();
  // The work buffer starts as 0xCD bytes and later runs start with other fills, so a result that
  // depends on old buffer contents shows up as a difference.
  Block buffer(bufSize, 0xCD, in.below(64));
  // The null flags are applied in here, which leaves only the rows, destination and buffer to vary
  // between runs.
  auto run = [&](const R** pp, uint8_t* d, uint8_t* buf) {
    return v.run(nullRows ? nullptr : pp, nullDst ? nullptr : reinterpret_cast<D*>(d), static_cast<int32_t>(ds), roi,
                 nullKernel ? nullptr : kernel.data(), k, divisor, nullBuf ? nullptr : buf);
  };
  // One of four rounding settings. It is kept for the repeats, because float results can be
  // compared byte for byte only under the same rounding.
  const uint32_t rounding = in.byte() & 3u;
  StatusCode st;
  dst.poisonGaps();
  {
    // The inner scope ends the guard's lifetime before the statuses are judged and the failure
    // messages formatted.
    MxcsrGuard mx(rounding);
    st = run(ptrs.data(), dst.origin(), buffer.data());
    mx.check("a column pass");
  }
  // Has to come before the comparisons, which read the whole block including the gaps between
  // rows.
  dst.unpoisonGaps();
  if (expect != StatusNoError)
    FUZZ_CHECK(st == expect, "%s %dx%d kernel %d step %lld divisor %d: %d, the order gives %d", v.name, roi.width,
               roi.height, k, (long long)ds, divisor, st, expect);
  else
    FUZZ_CHECK(st == StatusNoError, "%s: %d on valid arguments", v.name, st);
  if (st != StatusNoError) {
    FUZZ_CHECK(dst.block().same(dstBefore), "%s refused (%d) but wrote", v.name, st);
    return;
  }
  // Only the rows changed; the same bytes from another destination and buffer.
  {
    // The row bytes are zeroed in both copies, so any difference left lies in a gap or outside the
    // plane.
    std::vector<uint8_t> after = dst.block().snapshot(), before = dstBefore;
    for (int64_t y = 0; y < roi.height; ++y) {
      // Measured from the start of the block, since the first row may be shifted inside it.
      const int64_t off = dst.row(y) - dst.block().data();
      std::memset(after.data() + off, 0, static_cast<size_t>(dstRow));
      std::memset(before.data() + off, 0, static_cast<size_t>(dstRow));
    }
    FUZZ_CHECK(after == before, "%s wrote outside its rows", v.name);
  }
  const std::vector<uint8_t> result = dst.image();
  {
    Plane d2;
    // The shift is 1 to 7 elements, so this destination is never at the start of its block,
    // whereas the first one could be.
    if (d2.make(roi.height, dstRow, ds, 0, 0, sizeof(D) * (1 + in.below(7)))) {
      Block b2(bufSize, 0x3B, in.below(64));
      MxcsrGuard mx(rounding);
      FUZZ_CHECK(run(ptrs.data(), d2.origin(), b2.data()) == StatusNoError, "%s elsewhere refused", v.name);
      FUZZ_CHECK(d2.image() == result, "%s elsewhere gave other bytes", v.name);
    }
  }
  // The rows read over the destination: -9998 when row y is among the rows
  // y - 1 onward, else the same bytes.
  if (overDst && sizeof(R) == sizeof(D) && ds >= rowBytes) {
    // The planted row carries the same bytes as the source row it replaces. Only its address
    // changes, so an accepted call must reproduce the earlier result.
    Plane d3;
    if (d3.make(roi.height, dstRow, ds, 0, 0, 0)) {
      std::vector<const R*> over = ptrs;
      const int64_t y = in.below(static_cast<uint32_t>(roi.height));
      // Mostly near the edge of the rule: rows y - 2, y - 1 and y.
      const int64_t near = std::clamp<int64_t>(y - 2 + in.below(3), 0, rowCount - 1);
      // One input in four picks any source row, to reach overlaps far from the edge of the rule as
      // well.
      const int64_t j = in.byte() < 192 ? near : in.below(static_cast<uint32_t>(rowCount));
      std::memcpy(d3.row(y), ptrs[static_cast<size_t>(j)], static_cast<size_t>(rowBytes));
      over[static_cast<size_t>(j)] = reinterpret_cast<const R*>(d3.row(y));
      // Taken after the row was planted, so the planted bytes count as the state a refused call
      // must preserve.
      const std::vector<uint8_t> before = d3.block().snapshot();
      Block b3(bufSize, 0x77, 0);
      MxcsrGuard mx(rounding);
      const StatusCode s3 = run(over.data(), d3.origin(), b3.data());
      // Output row t reads rows t to t + k - 1, so row j is last needed for output row j. With y =
      // 5, source row 3 is finished two rows earlier and must work, while rows 4, 5 and beyond
      // must be refused.
      if (j >= y - 1) {
        FUZZ_CHECK(s3 == StatusInPlaceNotSupported, "%s: row %lld read over destination row %lld gave %d", v.name,
                   (long long)j, (long long)y, s3);
        FUZZ_CHECK(d3.block().same(before), "%s refused in place but wrote", v.name);
      } else {
        FUZZ_CHECK(s3 == StatusNoError && d3.image() == result, "%s: row %lld read over destination row %lld: %d",
                   v.name, (long long)j, (long long)y, s3);
      }
    }
  }
}

// The destination elements are one byte and the source elements two, so neither the step alignment
// test nor the overlap run applies to this table.
const ColumnVariant<int16_t, int8_t, int16_t> kCol16s8s[] = {
    {"column 16s8s C1", 1, true, colDiv<int16_t, int8_t, int16_t, oxviFilterColumnPipeline_16s8s_C1R>,
     oxviFilterColumnPipelineGetBufferSize_16s8s_C1R},
    {"column 16s8s C3", 3, true, colDiv<int16_t, int8_t, int16_t, oxviFilterColumnPipeline_16s8s_C3R>,
     oxviFilterColumnPipelineGetBufferSize_16s8s_C3R},
};
const ColumnVariant<int16_t, uint8_t, int16_t> kCol16s8u[] = {
    {"column 16s8u C1", 1, true, colDiv<int16_t, uint8_t, int16_t, oxviFilterColumnPipeline_16s8u_C1R>,
     oxviFilterColumnPipelineGetBufferSize_16s8u_C1R},
    {"column 16s8u C3", 3, true, colDiv<int16_t, uint8_t, int16_t, oxviFilterColumnPipeline_16s8u_C3R>,
     oxviFilterColumnPipelineGetBufferSize_16s8u_C3R},
};
// The reduced-precision entries stand beside the plain ones because they take the same types and
// are held to the same check order.
const ColumnVariant<int16_t, int16_t, int16_t> kCol16s[] = {
    {"column 16s C1", 1, true, colDiv<int16_t, int16_t, int16_t, oxviFilterColumnPipeline_16s_C1R>,
     oxviFilterColumnPipelineGetBufferSize_16s_C1R},
    {"column 16s C3", 3, true, colDiv<int16_t, int16_t, int16_t, oxviFilterColumnPipeline_16s_C3R>,
     oxviFilterColumnPipelineGetBufferSize_16s_C3R},
    {"column Low 16s C1", 1, true, colDiv<int16_t, int16_t, int16_t, oxviFilterColumnPipeline_Low_16s_C1R>,
     oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R},
    {"column Low 16s C3", 3, true, colDiv<int16_t, int16_t, int16_t, oxviFilterColumnPipeline_Low_16s_C3R>,
     oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R},
};
const ColumnVariant<uint16_t, uint16_t, uint16_t> kCol16u[] = {
    {"column 16u C1", 1, true, colDiv<uint16_t, uint16_t, uint16_t, oxviFilterColumnPipeline_16u_C1R>,
     oxviFilterColumnPipelineGetBufferSize_16u_C1R},
    {"column 16u C3", 3, true, colDiv<uint16_t, uint16_t, uint16_t, oxviFilterColumnPipeline_16u_C3R>,
     oxviFilterColumnPipelineGetBufferSize_16u_C3R},
};
// The only column table without a divisor, matching the adapters that discard it.
const ColumnVariant<float, float, float> kCol32f[] = {
    {"column 32f C1", 1, false, col32f<oxviFilterColumnPipeline_32f_C1R>, oxviFilterColumnPipelineGetBufferSize_32f_C1R},
    {"column 32f C3", 3, false, col32f<oxviFilterColumnPipeline_32f_C3R>, oxviFilterColumnPipelineGetBufferSize_32f_C3R},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A named object, so that it stays in force until the function returns. An unnamed temporary
  // would be gone before the first call.
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  // Each table has its own element types and therefore its own template instance, so the choice
  // needs a switch, not one common table. All ten targets are drawn equally often.
  switch (in.below(10)) {
    case 0: fuzzRowBorder(in, in.pick(kRow16s)); break;
    case 1: fuzzRowBorder(in, in.pick(kRow16u)); break;
    case 2: fuzzRowBorder(in, in.pick(kRow32f)); break;
    case 3: fuzzRowBorder(in, in.pick(kRow8u16s)); break;
    case 4: fuzzColumn(in, in.pick(kCol16s8s)); break;
    case 5: fuzzColumn(in, in.pick(kCol16s8u)); break;
    case 6: fuzzColumn(in, in.pick(kCol16s)); break;
    case 7: fuzzColumn(in, in.pick(kCol16u)); break;
    case 8: fuzzColumn(in, in.pick(kCol32f)); break;
    default: fuzzQuery(in); break;
  }
  return 0;
}
