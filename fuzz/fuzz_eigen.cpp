// Eigenvalue maps (EigenValsVecs and MinEigenVal, 32f and 8u32f sources,
// with and without border) and their size queries on fuzzed arguments,
// against the family's check order: -8 null source, destination or
// buffer; -6 region; -16 a source step below the row, or a destination step
// below 24 (EigenValsVecs) or 4 (MinEigenVal) bytes a pixel; -108 a step not
// a multiple of 4 (32f: both; 8u32f: the destination); -5 a kernel type
// other than 0, 1, 2; -6 an aperture other than 3 or 5, or type 1 with
// aperture 5; -6 a block other than 3 or 5; -225 a border type not
// accepted; -9998 a work buffer sharing bytes with a plane.  Queries: -8,
// -6, -6 (aperture or block).
#include "common/fuzz_order.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Query = StatusCode (*)(ImageSize, int32_t, int32_t, int32_t*);
// (src, srcStep, dst, dstStep, roi, type, aperture, block, border, value bytes, buffer)
using Run = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, int32_t, int32_t, int32_t,
                           BorderType, const uint8_t*, uint8_t*);

// Adapts one typed border function to the common Run signature. The API function is a template
// argument, not a runtime one, so each instantiation has its own address and can sit in kVariants.
// V is the type of the border value, which the API takes by value.
template <typename S, typename V,
          StatusCode (*F)(const S*, int32_t, float*, int32_t, ImageSize, DerivKernelType, int32_t, int32_t,
                          BorderType, V, uint8_t*)>
StatusCode bordered(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, int32_t t, int32_t a,
                    int32_t b, BorderType bt, const uint8_t* v, uint8_t* buf) {
  V value;
  // Copied rather than cast, as the bytes carry no alignment promise for V. Only sizeof(V) of them
  // are used: one for uint8_t, four for float.
  std::memcpy(&value, v, sizeof(V));
  return F(reinterpret_cast<const S*>(s), ss, reinterpret_cast<float*>(d), ds, r, t, a, b, bt, value, buf);
}
// Counterpart of bordered for functions without border arguments. The two unnamed parameters are
// dropped; they are there only so that the signature still matches Run.
template <typename S,
          StatusCode (*F)(const S*, int32_t, float*, int32_t, ImageSize, DerivKernelType, int32_t, int32_t, uint8_t*)>
StatusCode plain(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, int32_t t, int32_t a,
                 int32_t b, BorderType, const uint8_t*, uint8_t* buf) {
  return F(reinterpret_cast<const S*>(s), ss, reinterpret_cast<float*>(d), ds, r, t, a, b, buf);
}

// One function under test with what the expected status depends on. srcElem is in bytes; dstPixel
// is the bytes of a whole destination pixel, so 24 means six floats and 4 means one.
struct Variant {
  const char* name;
  int32_t srcElem, dstPixel;
  bool hasBorder;
  Query query;
  Run run;
};

// Each query must stand beside a run of the same family and source type, because fuzzRun sizes the
// work buffer with it. The border and plain forms share a query.
const Variant kVariants[] = {
    {"EigenValsVecsBorder_32f", 4, 24, true, oxviEigenValsVecsGetBufferSize_32f_C1R,
     bordered<float, float, oxviEigenValsVecsBorder_32f_C1R>},
    {"EigenValsVecsBorder_8u32f", 1, 24, true, oxviEigenValsVecsGetBufferSize_8u32f_C1R,
     bordered<uint8_t, uint8_t, oxviEigenValsVecsBorder_8u32f_C1R>},
    {"EigenValsVecs_32f", 4, 24, false, oxviEigenValsVecsGetBufferSize_32f_C1R,
     plain<float, oxviEigenValsVecs_32f_C1R>},
    {"EigenValsVecs_8u32f", 1, 24, false, oxviEigenValsVecsGetBufferSize_8u32f_C1R,
     plain<uint8_t, oxviEigenValsVecs_8u32f_C1R>},
    {"MinEigenValBorder_32f", 4, 4, true, oxviMinEigenValGetBufferSize_32f_C1R,
     bordered<float, float, oxviMinEigenValBorder_32f_C1R>},
    {"MinEigenValBorder_8u32f", 1, 4, true, oxviMinEigenValGetBufferSize_8u32f_C1R,
     bordered<uint8_t, uint8_t, oxviMinEigenValBorder_8u32f_C1R>},
    {"MinEigenVal_32f", 4, 4, false, oxviMinEigenValGetBufferSize_32f_C1R, plain<float, oxviMinEigenVal_32f_C1R>},
    {"MinEigenVal_8u32f", 1, 4, false, oxviMinEigenValGetBufferSize_8u32f_C1R,
     plain<uint8_t, oxviMinEigenVal_8u32f_C1R>},
};

// Shared by aperture and block. Six of the fourteen entries are the accepted 3 and 5, so that both
// are often valid together; the others must be refused.
const int32_t kSides[] = {3, 5, 3, 5, 3, 5, 0, 1, 4, 7, -3, 33, 55, INT32_MAX};

void fuzzQuery(FuzzInput& in) {
  const Variant& v = in.pick(kVariants);
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t aperture = in.pick(kSides), block = in.pick(kSides);
  const bool null = in.byte() < 8;
  int32_t size = 0;
  const auto q = [&](int32_t* p) { return v.query(roi, aperture, block, p); };
  // A null result pointer goes straight to the query, while querySize is handed a real address to
  // fill.
  const StatusCode st = null ? q(nullptr) : querySize(v.name, q, &size);
  // Conditions are listed in the order the library must test them, and the first that holds gives
  // the status: a null pointer with a width of 0 expects -8, not -6.
  const StatusCode expect =
      Order()
          .check(null, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check((aperture != 3 && aperture != 5) || (block != 3 && block != 5), StatusSizeError)
          .status;
  // Large valid regions may exceed 2^31 - 1 bytes: -232 is the only other answer.
  if (!(expect == StatusNoError && st == StatusSizeTooLarge))
    FUZZ_CHECK(st == expect, "%s query %dx%d aperture %d block %d: %d, the order gives %d", v.name, roi.width,
               roi.height, aperture, block, st, expect);
  // Bounds the exception granted above: 1024x1024 is exactly 2^20 pixels, so -232 there is still a
  // failure. One side is widened first because the product can pass 32 bits.
  if (st == StatusSizeTooLarge)
    FUZZ_CHECK(int64_t{roi.width} * roi.height > (int64_t{1} << 20), "%s query %dx%d: -232 for a small region",
               v.name, roi.width, roi.height);
}

void fuzzRun(FuzzInput& in) {
  const Variant& v = in.pick(kVariants);
  PlaneGeometry g;
  const ImageSize roi = smallRegion(in, 48);
  g.width = roi.width;
  g.height = roi.height;
  g.srcElem = v.srcElem;
  g.dstElem = 4;
  g.dstChannels = v.dstPixel / 4;
  // A negative width counts as 0, which keeps both row sizes from going negative in the step
  // choice and the step check.
  const int64_t w = roi.width > 0 ? roi.width : 0;
  const int64_t srcRow = w * v.srcElem, dstRow = w * v.dstPixel;
  g.srcStep = step32(in, srcRow, v.srcElem);
  // Only the 32f MinEigenVal variants have source and destination pixels of the same 4 bytes, so
  // only they may reuse the source step; the others draw their own.
  g.dstStep = in.byte() < 64 && v.srcElem == 4 && v.dstPixel == 4 ? g.srcStep : step32(in, dstRow, 4);
  static const int32_t types[] = {0, 1, 2, 0, 1, 2, 3, -1, INT32_MAX};
  const int32_t type = in.pick(types);
  // 230 of the 256 byte values give 3 or 5 directly, so most runs get past the size checks. The
  // rest use kSides, which may still yield a valid side.
  const int32_t aperture = in.byte() < 230 ? (in.flag() ? 5 : 3) : in.pick(kSides);
  const int32_t block = in.byte() < 230 ? (in.flag() ? 5 : 3) : in.pick(kSides);
  const BorderType border = v.hasBorder ? borderWord(in) : BorderReplicate;
  // The margin is 2 only when a bordered variant's border word has a bit of 0xF0 set. Plain
  // variants get none, as their border is fixed and never passed on.
  g.margin = v.hasBorder && (static_cast<uint32_t>(border) & 0xF0) ? 2 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  uint8_t value[4];
  in.fill(value, sizeof(value));
  if (regionTooLarge(roi, int64_t{1} << 14)) return;
  int32_t bufSize = 0;
  // The status is not examined here, since fuzzQuery covers it; bufSize starts at 0.
  querySize(v.name, [&](int32_t* p) { return v.query(roi, aperture, block, p); }, &bufSize);
  // Width 10 for EigenValsVecs_8u32f needs rows of 10 and 240 bytes: a destination step of 242
  // passes the row check and fails alignment, as 242 % 4 is 2. The unsigned cast turns type -1
  // into a huge value, so one comparison refuses both ends. Type 3 with aperture 7 expects
  // StatusBadArgument because the type is tested first.
  const StatusCode expect =
      Order()
          .check(g.nullSrc || g.nullDst || g.nullBuffer, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check(g.srcStep < srcRow || g.dstStep < dstRow, StatusStepError)
          .check(g.srcStep % v.srcElem != 0 || g.dstStep % 4 != 0, StatusStepAlignmentError)
          .check(static_cast<uint32_t>(type) > 2u, StatusBadArgument)
          .check((aperture != 3 && aperture != 5) || (type == 1 && aperture != 3), StatusSizeError)
          .check(block != 3 && block != 5, StatusSizeError)
          .check(v.hasBorder && !borderKindAccepted(border), StatusBorderError)
          .status;
  // No spec takes part, hence the nullptr and the empty SpecMaker. The lambda narrows the steps
  // back to the 32 bits the API takes.
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t* b) {
        return v.run(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), roi, type, aperture, block, border,
                     value, b);
      });
  // The status means something only when the helper really made the call.
  if (r.ran)
    FUZZ_CHECK(r.status == expect,
               "%s %dx%d steps %lld %lld type %d aperture %d block %d border %#x: status %d, the order gives %d",
               v.name, roi.width, roi.height, (long long)g.srcStep, (long long)g.dstStep, type, aperture, block,
               border, r.status, expect);
}

}  // namespace

// One draw in five tests a size query alone; the others make a full call, which sizes its buffer
// through the same query.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.below(5) == 0)
    fuzzQuery(in);
  else
    fuzzRun(in);
  return 0;
}
