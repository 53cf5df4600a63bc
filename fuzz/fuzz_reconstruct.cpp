// Morphological reconstruction (dilation and erosion, 8u, 16u, 32f, 64f, in
// place on the marker under a limiting image) and its size query on fuzzed
// arguments, against the family's check order: null pointers -8, width then
// height -6, the limit's then the marker's step below the row -16, a step
// not a multiple of the element -108 (not 8u), a norm other than 0 and 1 -5,
// a limit or buffer sharing bytes with the marker -9998.
#include "common/fuzz_order.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Because F is a template argument, each instantiation is an ordinary function with the
// byte-pointer signature of Run. That lets one table hold functions for four element types.
template <typename T, StatusCode (*F)(const T*, int32_t, T*, int32_t, ImageSize, uint8_t*, NormKind)>
StatusCode call(const uint8_t* lim, int32_t ls, uint8_t* marker, int32_t ms, ImageSize roi, uint8_t* buf,
                NormKind norm) {
  return F(reinterpret_cast<const T*>(lim), ls, reinterpret_cast<T*>(marker), ms, roi, buf, norm);
}

using Run = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, uint8_t*, NormKind);

// elem is the element size in bytes and scales rows and steps. type is what the size query is
// told, so it has to name the element type that run works on.
struct Variant {
  const char* name;
  int32_t elem;
  DataType type;
  Run run;
};

const Variant kVariants[] = {
    {"Dilate_8u", 1, DataType8u, call<uint8_t, oxviMorphReconstructDilate_8u_C1IR>},
    {"Dilate_16u", 2, DataType16u, call<uint16_t, oxviMorphReconstructDilate_16u_C1IR>},
    {"Dilate_32f", 4, DataType32f, call<float, oxviMorphReconstructDilate_32f_C1IR>},
    {"Dilate_64f", 8, DataType64f, call<double, oxviMorphReconstructDilate_64f_C1IR>},
    {"Erode_8u", 1, DataType8u, call<uint8_t, oxviMorphReconstructErode_8u_C1IR>},
    {"Erode_16u", 2, DataType16u, call<uint16_t, oxviMorphReconstructErode_16u_C1IR>},
    {"Erode_32f", 4, DataType32f, call<float, oxviMorphReconstructErode_32f_C1IR>},
    {"Erode_64f", 8, DataType64f, call<double, oxviMorphReconstructErode_64f_C1IR>},
};

// This is the query's model of a supported type. Any other value is expected to give
// StatusDataTypeError.
bool knownType(int32_t t) {
  return t == DataType8u || t == DataType16u || t == DataType32f || t == DataType64f;
}

void fuzzQuery(FuzzInput& in) {
  // The first four entries are the types knownType accepts. The others mix further enumerators
  // with raw numbers to reach the type error.
  static const int32_t types[] = {DataType8u, DataType16u, DataType32f, DataType64f, DataType16s,
                                  DataType32s, DataType1u,  -1,          2,           0x7FFFFFFF};
  // A braced list is evaluated left to right, so the width is always drawn before the height and
  // an input replays the same way under every compiler.
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t type = in.pick(types);
  const int32_t channels = in.byte() < 200 ? 1 : static_cast<int32_t>(in.u32());
  const bool null = in.byte() < 8;
  int32_t size = 0;
  // The null case calls the query directly, because querySize passes the lambda a pointer of its
  // own.
  const StatusCode st = null ? oxviMorphReconstructGetBufferSize(roi, type, channels, nullptr)
                             : querySize("reconstruct query",
                                         [&](int32_t* p) {
                                           return oxviMorphReconstructGetBufferSize(roi, type, channels, p);
                                         },
                                         &size);
  // The sizes are widened to 64 bits so the formulas below cannot wrap before they are compared
  // with INT32_MAX.
  const int64_t w = roi.width, h = roi.height;
  int64_t bytes = 0;
  // A 10x4 region needs 205 bytes for 8u, 410 for 16u, 328 for 32f and 492 for 64f. An unknown
  // type leaves 0, which never counts as too large.
  if (type == DataType8u) bytes = 4 * w + h + 161;
  if (type == DataType16u) bytes = 8 * w + 2 * h + 322;
  if (type == DataType32f) bytes = 16 * w + h + 164;
  if (type == DataType64f) bytes = 32 * w + h + 168;
  // The checks stand in order of precedence, so a null pointer with a zero width expects
  // StatusNullPointer. At the size limit, 8u with height 1 still fits at width 536870871
  // (2147483646 bytes), and one pixel more is too large.
  const StatusCode expect = Order()
                                .check(null, StatusNullPointer)
                                .check(w < 1 || h < 1, StatusSizeError)
                                .check(!knownType(type), StatusDataTypeError)
                                .check(channels != 1, StatusChannelsNotSupported)
                                .check(bytes > INT32_MAX, StatusSizeTooLarge)
                                .status;
  FUZZ_CHECK(st == expect, "query %dx%d type %d channels %d: %d, the order gives %d", roi.width, roi.height,
             type, channels, st, expect);
  if (st == StatusNoError) FUZZ_CHECK(size == bytes, "query %dx%d type %d: %d bytes, not %lld", roi.width,
                                      roi.height, type, size, (long long)bytes);
}

void fuzzRun(FuzzInput& in) {
  const Variant& v = in.pick(kVariants);
  const ImageSize roi = smallRegion(in);
  // A width below 1 gives a row of 0 rather than a negative length. Such a region is expected to
  // fail on its size before its steps matter.
  const int64_t row = roi.width > 0 ? int64_t{roi.width} * v.elem : 0;
  const int32_t limStep = step32(in, row, v.elem);
  // About half the inputs share one step. The rest draw the marker's step separately, so either
  // one can be wrong alone.
  const int32_t markerStep = in.byte() < 128 ? limStep : step32(in, row, v.elem);
  // The first two kinds are listed twice, which makes them four of the seven entries, so most
  // draws get past the norm check.
  static const NormKind norms[] = {NormKindInf, NormKindL1, NormKindInf, NormKindL1, NormKindL2, -1, 0x7FFFFFFF};
  const NormKind norm = in.pick(norms);
  RegionCall c;
  // src is the limit image and img the marker, which is read and written in place. Each pointer is
  // null for 6 of 256 byte values.
  c.src = RegionPlane{true, roi.height, row, limStep, v.elem, true, true, 0, in.byte() < 6};
  c.img = RegionPlane{true, roi.height, row, markerStep, v.elem, true, true, 0, in.byte() < 6};
  c.nullBuffer = in.byte() < 6;
  c.inPlace = true;
  int32_t bufSize = 0;
  // The query runs on the region and type of the run itself. Its status q comes last in the
  // expected order, so a refusal the earlier checks don't explain is expected from the run too.
  const StatusCode q = querySize("reconstruct query", [&](int32_t* p) {
    return oxviMorphReconstructGetBufferSize(roi, v.type, 1, p);
  }, &bufSize);
  c.bufferSize = bufSize;
  // Leaving only after the query means that large regions still exercise it, without planes being
  // built for them.
  if (regionTooLarge(roi)) return;

  const int64_t e = v.elem;
  // A 16u row of 5 pixels is 10 bytes, so a step of 11 passes the row check and fails alignment.
  // For 8u the remainder is always 0. The unsigned cast turns a norm of -1 into 0xFFFFFFFF, so one
  // comparison rejects negative and large values.
  const StatusCode expect =
      Order()
          .check(c.src.null || c.img.null || c.nullBuffer, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check(limStep < row || markerStep < row, StatusStepError)
          .check(limStep % e != 0 || markerStep % e != 0, StatusStepAlignmentError)
          .check(static_cast<uint32_t>(norm) > 1u, StatusBadArgument)
          .check(q != StatusNoError, q)
          .status;
  // The unnamed pointer parameter is ignored because the marker is both input and output.
  const PlaneResult r = checkRegionCall(
      in, c, expect, [&](const uint8_t* s, int64_t ss, uint8_t* m, int64_t ms, uint8_t*, uint8_t* b) {
        return v.run(s, static_cast<int32_t>(ss), m, static_cast<int32_t>(ms), roi, b, norm);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s %dx%d steps %d %d norm %d: status %d, the order gives %d", v.name,
               roi.width, roi.height, limStep, markerStep, norm, r.status, expect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // One value in four tests the query alone. The choice is drawn first, so it decides how the rest
  // of the input is read.
  if (in.below(4) == 0)
    fuzzQuery(in);
  else
    fuzzRun(in);
  return 0;
}
