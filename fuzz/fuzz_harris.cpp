// Harris responses (32f and 8u32f sources), line suppression (8u) and their
// size query on fuzzed arguments, against the family's check order: -8 a
// null pointer; -6 width then height; -108 (Harris) a step not whole
// elements (32f: both; 8u32f: the destination); -230 a derivative kind
// other than 2, 5, 8; -33 a mask other than 33, 55 or 55 with a kind other
// than Sobel; -225 a border type not accepted (line suppression: no mirror);
// -6 a window size below 1; -16 a step below 1 (source, feature,
// destination); -232 a work buffer above 2^31 - 1 bytes; -9998 planes
// sharing bytes.  Steps below the row are accepted (rows may overlap).  The
// query: -8, -6, -33, -59 data type, -53 channels, -6 a window of 0 or above
// 2^31 - 1.
#include "common/fuzz_order.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Six of the eleven entries are accepted kinds, so that many runs get past the kind check and
// reach the later ones. The rest lie between and around the accepted values, up to INT32_MAX.
const int32_t kKinds[] = {DerivativeFilterSobel, DerivativeFilterScharr, DerivativeFilterCentral,
                          DerivativeFilterSobel, DerivativeFilterScharr, DerivativeFilterCentral,
                          0, 3, -2, 9, INT32_MAX};
// Half of the entries are accepted masks (33 or 55). A drawn 55 is still refused in fuzzRun when
// the kind is not Sobel, while the size query takes no kind and so accepts it.
const MaskSize kMasks[] = {33, 55, 33, 55, 33, 0, 35, 44, -33, 11};

// Small windows of 1 to 9 come from 235 of the 256 byte values. The others give sizes that are
// refused, overflow a careless size computation or need margins too deep to build.
int32_t windowSize(FuzzInput& in) {
  static const int32_t special[] = {0, -1, INT32_MIN, INT32_MAX, INT32_MAX - 1, 64, 1 << 16, 1 << 30};
  return in.byte() < 235 ? static_cast<int32_t>(1 + in.below(9)) : in.pick(special);
}

// Checks the two size queries alone. The window is unsigned here, whereas fuzzRun draws it signed
// and casts it.
void fuzzQuery(FuzzInput& in) {
  const ImageSize roi{dimension(in), dimension(in)};
  const MaskSize mask = in.pick(kMasks);
  // The limit sits between two neighbours in this table: 0x7FFFFFFF is still a valid window,
  // 0x80000000 is the first one too large.
  static const uint32_t windows[] = {0, 1, 2, 3, 5, 7, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1u << 16};
  const uint32_t w = in.pick(windows);
  static const DataType types[] = {DataType8u, DataType32f, DataType8u, DataType32f, DataType16u, DataType16s, -1};
  const DataType type = in.pick(types);
  const int32_t channels = in.byte() < 220 ? 1 : static_cast<int32_t>(in.u32());
  const bool suppression = in.flag();
  const bool null = in.byte() < 8;
  int32_t size = 0;
  const auto q = [&](int32_t* p) {
    return suppression ? oxviLineSuppressionGetBufferSize(roi, mask, w, type, channels, p)
                       : oxviHarrisCornerGetBufferSize(roi, mask, w, type, channels, p);
  };
  // The null case calls the query directly, because querySize is handed a real address to fill.
  const StatusCode st = null ? q(nullptr) : querySize("Harris query", q, &size);
  // The first check that holds decides the status, so the sequence is itself under test: a 0x5
  // region with mask 35 must give StatusSizeError, not StatusMaskSizeError.
  const StatusCode expect = Order()
                                .check(null, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(mask != 33 && mask != 55, StatusMaskSizeError)
                                .check(type != DataType8u && type != DataType32f, StatusDataTypeError)
                                .check(channels != 1, StatusChannelsNotSupported)
                                .check(w == 0 || w > 0x7FFFFFFFu, StatusSizeError)
                                .status;
  // The model does not compute the buffer size, so for otherwise valid arguments
  // StatusSizeTooLarge is accepted as well as success.
  if (!(expect == StatusNoError && st == StatusSizeTooLarge))
    FUZZ_CHECK(st == expect, "Harris query %dx%d mask %d window %u type %d channels %d: %d, the order gives %d",
               roi.width, roi.height, mask, w, type, channels, st, expect);
}

// Draws one evaluation, predicts its status from the arguments, then runs it on guarded planes and
// compares the two.
void fuzzRun(FuzzInput& in) {
  const int which = in.below(3);  // Harris 32f, Harris 8u32f, line suppression
  PlaneGeometry g;
  const ImageSize roi = smallRegion(in, 40);
  g.width = roi.width;
  g.height = roi.height;
  g.srcElem = which == 0 ? 4 : 1;
  g.dstElem = which == 2 ? 1 : 4;
  g.shortSteps = true;
  // A negative width counts as an empty row, so the steps are never derived from a negative
  // length.
  const int64_t w = roi.width > 0 ? roi.width : 0;
  g.srcStep = step32(in, w * g.srcElem, g.srcElem);
  // Equal steps are forced on a quarter of the draws where both elements have the same size, which
  // excludes the 8u32f form.
  g.dstStep = in.byte() < 64 && g.srcElem == g.dstElem ? g.srcStep : step32(in, w * g.dstElem, g.dstElem);
  const int32_t featureStep = step32(in, w, 1);
  const int32_t kind = in.pick(kKinds);
  const MaskSize mask = in.pick(kMasks);
  const int32_t window = windowSize(in);
  const BorderType border = borderWord(in);
  const bool flags = (static_cast<uint32_t>(border) & 0xF0) != 0;
  const int64_t d = mask == 55 ? 2 : 1;
  // With border flags set the source needs real pixels around the region: half the window plus the
  // derivative's reach. Window 5 with mask 55 gives 5 / 2 + 2 = 4. A valid window gives at least
  // 1, so 0 together with flags means the window is above 64.
  g.margin = flags && window > 0 && window <= 64 ? window / 2 + d : 0;
  g.nullSrc = in.byte() < 5;
  g.nullDst = in.byte() < 5;
  g.nullBuffer = in.byte() < 5;
  const bool nullFeature = which == 2 && in.byte() < 5;
  const float k = in.byte() < 200 ? 0.04f : specialFloat(in);
  const float scale = in.byte() < 200 ? 1.0f : specialFloat(in);
  const float threshold = in.byte() < 200 ? static_cast<float>(in.below(8)) : specialFloat(in);
  uint8_t value[4];
  in.fill(value, sizeof(value));
  if (regionTooLarge(roi, int64_t{1} << 14)) return;
  const DataType type = which == 0 ? DataType32f : DataType8u;
  int32_t bufSize = 0;
  // A negative window turns into a value above 2^31 - 1 and the query refuses it, but the order
  // below already stops at window < 1. Only StatusSizeTooLarge is taken from this result.
  const StatusCode q = querySize("Harris query", [&](int32_t* p) {
    return oxviHarrisCornerGetBufferSize(roi, mask, static_cast<uint32_t>(window), type, 1, p);
  }, &bufSize);
  // For 8u32f the source element is one byte, so its remainder is always 0 and only the
  // destination step can be misaligned. The buffer size comes last and matters only when every
  // argument has passed.
  const StatusCode expect =
      Order()
          .check(g.nullSrc || g.nullDst || g.nullBuffer || nullFeature, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check(which != 2 && (g.srcStep % g.srcElem != 0 || g.dstStep % 4 != 0), StatusStepAlignmentError)
          .check(kind != DerivativeFilterSobel && kind != DerivativeFilterScharr && kind != DerivativeFilterCentral,
                 StatusFilterTypeError)
          .check((mask != 33 && mask != 55) || (mask == 55 && kind != DerivativeFilterSobel), StatusMaskSizeError)
          .check(!borderKindAccepted(border, which != 2), StatusBorderError)
          .check(window < 1, StatusSizeError)
          .check(g.srcStep < 1 || (which == 2 && featureStep < 1) || g.dstStep < 1, StatusStepError)
          .check(q == StatusSizeTooLarge, StatusSizeTooLarge)
          .status;
  if (expect == StatusNoError && flags && g.margin == 0) return;  // margins too deep to make
  // The feature plane of line suppression: its own block, gaps poisoned.
  Plane feature;
  // The snapshot covers the whole block, gaps included, so it has to be taken before the gaps are
  // poisoned.
  std::vector<uint8_t> featureBefore;
  if (which == 2 && expect == StatusNoError) {
    if (!feature.make(roi.height, w, featureStep, 0, 0, in.below(8))) return;
    in.fill(feature.block().data(), static_cast<size_t>(feature.block().size()));
    featureBefore = feature.block().snapshot();
    feature.poisonGaps();
  }
  // A call that must be refused still needs a non-null feature pointer, or the null check would
  // hide the status expected. One byte is enough because a refused call has no reason to read the
  // plane.
  static uint8_t noFeature[1];
  const uint8_t* featureAt = nullFeature ? nullptr : which == 2 && expect == StatusNoError ? feature.origin() : noFeature;
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* dp, int64_t ds, const uint8_t*, uint8_t* b) {
        const int32_t s32 = static_cast<int32_t>(ss), d32 = static_cast<int32_t>(ds);
        float* df = reinterpret_cast<float*>(dp);
        if (which == 0) {
          // The border value is copied bytewise, as the array need not be aligned for a float. Any
          // bit pattern can result, NaN included; the 8u sources use just the first byte.
          float bv;
          std::memcpy(&bv, value, 4);
          return oxviHarrisCorner_32f_C1R(reinterpret_cast<const float*>(s), s32, df, d32, roi, kind, mask, window, k,
                                          scale, border, bv, b);
        }
        if (which == 1)
          return oxviHarrisCorner_8u32f_C1R(s, s32, df, d32, roi, kind, mask, window, k, scale, border, value[0], b);
        return oxviLineSuppression_8u_C1R(s, s32, featureAt, featureStep, dp, d32, roi, kind, mask, window,
                                          threshold, border, value[0], b);
      });
  // The gaps must be readable again before the comparison, which goes over the whole block.
  if (which == 2 && expect == StatusNoError) {
    feature.unpoisonGaps();
    FUZZ_CHECK(feature.block().same(featureBefore), "line suppression changed the feature plane");
  }
  if (r.ran)
    FUZZ_CHECK(r.status == expect,
               "%s %dx%d steps %lld %lld %d kind %d mask %d window %d border %#x: status %d, the order gives %d",
               which == 0 ? "Harris_32f" : which == 1 ? "Harris_8u32f" : "LineSuppression", roi.width, roi.height,
               (long long)g.srcStep, (long long)g.dstStep, featureStep, kind, mask, window, border, r.status, expect);
}

}  // namespace

// The first draw sends about one input in five to the query. All later draws read on from the same
// input, so adding or reordering one changes what saved inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.below(5) == 0)
    fuzzQuery(in);
  else
    fuzzRun(in);
  return 0;
}
