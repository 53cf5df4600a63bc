// Filter pipelines: every work-buffer size query, and the row-border pass of
// the 16-bit types through row pointers into a plane, on fuzzed arguments.
#include <algorithm>
#include <vector>

#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Query = StatusCode (*)(ImageSize, int32_t, int32_t*);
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

void fuzzQuery(FuzzInput& in) {
  const Query q = in.pick(kQueries);
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t k = kernelSide(in);
  int32_t size = -77;
  const bool nullOut = in.byte() < 16;
  const StatusCode st = q(roi, k, nullOut ? nullptr : &size);
  if (nullOut) FUZZ_CHECK(st == StatusNullPointer, "a null size pointer gave %d", st);
  if (st != StatusNoError) {
    FUZZ_CHECK(size == -77, "a refused query (%d) wrote %d", st, size);
    return;
  }
  FUZZ_CHECK(size >= 0, "size %d", size);
  int32_t again = -1;
  FUZZ_CHECK(q(roi, k, &again) == StatusNoError && again == size, "the query is not repeatable");
  FUZZ_CHECK(roi.width >= 1 && roi.height >= 1 && k >= 1, "an empty region or kernel was sized");
}

template <typename T, int CH>
void fuzzRowBorder(FuzzInput& in,
                   StatusCode (*run)(const T*, int32_t, T**, ImageSize, const T*, int32_t, int32_t,
                                     BorderType, const void*, int32_t, uint8_t*),
                   Query query) {
  const ImageSize roi{dimension(in), dimension(in)};
  const int32_t k = in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(33)) : kernelSide(in);
  const int32_t anchor = in.byte() < 220 && k > 0 ? static_cast<int32_t>(in.below(static_cast<uint32_t>(k)))
                                                  : static_cast<int32_t>(in.u32());
  const BorderType border = borderWord(in);
  const int32_t divisor = in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(1000))
                                          : static_cast<int32_t>(in.u32());
  int32_t bufSize = -77;
  if (query(roi, k, &bufSize) != StatusNoError || bufSize > kMaxBytes || k > 4096) return;
  std::vector<T> kernel(static_cast<size_t>(k));
  in.fill(kernel.data(), kernel.size() * sizeof(T));
  T value[CH];
  in.fill(value, sizeof(value));
  const bool nullKernel = in.byte() < 6;

  PlaneGeometry g;
  g.width = roi.width;
  g.height = roi.height;
  g.channels = CH;
  g.srcElem = g.dstElem = sizeof(T);
  const int64_t row = int64_t{roi.width} * CH * int64_t{sizeof(T)};
  g.srcStep = stepFor(in, row, sizeof(T));
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, sizeof(T));
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep < 0) return;
  // Row pointers are T* to rows of their own (the call gets no step): whole
  // elements apart, no closer than a row.
  g.dstStep = std::max(g.dstStep - g.dstStep % int64_t{sizeof(T)}, row);
  g.margin = (border & 0xC0) ? k + 1 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t* b) {
        std::vector<T*> rows(static_cast<size_t>(roi.height > 0 ? roi.height : 1));
        if (d)
          for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<T*>(d + int64_t(y) * ds);
        return run(reinterpret_cast<const T*>(s), static_cast<int32_t>(ss), d ? rows.data() : nullptr, roi,
                   nullKernel ? nullptr : kernel.data(), k, anchor, border, value, divisor, b);
      });
  if (r.ran && (g.nullSrc || g.nullDst || g.nullBuffer || nullKernel))
    FUZZ_CHECK(r.status == StatusNullPointer, "a null pointer gave %d", r.status);
}

// The C1 forms take the border value by value.
template <typename T, StatusCode (*F)(const T*, int32_t, T**, ImageSize, const T*, int32_t, int32_t,
                                      BorderType, T, int32_t, uint8_t*)>
StatusCode byValue(const T* s, int32_t ss, T** d, ImageSize r, const T* k, int32_t n, int32_t a,
                   BorderType b, const void* v, int32_t div, uint8_t* buf) {
  T t;
  std::memcpy(&t, v, sizeof(T));
  return F(s, ss, d, r, k, n, a, b, t, div, buf);
}
template <typename T, StatusCode (*F)(const T*, int32_t, T**, ImageSize, const T*, int32_t, int32_t,
                                      BorderType, const T*, int32_t, uint8_t*)>
StatusCode byPointer(const T* s, int32_t ss, T** d, ImageSize r, const T* k, int32_t n, int32_t a,
                     BorderType b, const void* v, int32_t div, uint8_t* buf) {
  return F(s, ss, d, r, k, n, a, b, static_cast<const T*>(v), div, buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.below(5)) {
    case 0:
      fuzzRowBorder<int16_t, 1>(in, byValue<int16_t, oxviFilterRowBorderPipeline_16s_C1R>,
                                oxviFilterRowBorderPipelineGetBufferSize_16s_C1R);
      break;
    case 1:
      fuzzRowBorder<int16_t, 3>(in, byPointer<int16_t, oxviFilterRowBorderPipeline_16s_C3R>,
                                oxviFilterRowBorderPipelineGetBufferSize_16s_C3R);
      break;
    case 2:
      fuzzRowBorder<uint16_t, 1>(in, byValue<uint16_t, oxviFilterRowBorderPipeline_16u_C1R>,
                                 oxviFilterRowBorderPipelineGetBufferSize_16u_C1R);
      break;
    case 3:
      fuzzRowBorder<uint16_t, 3>(in, byPointer<uint16_t, oxviFilterRowBorderPipeline_16u_C3R>,
                                 oxviFilterRowBorderPipelineGetBufferSize_16u_C3R);
      break;
    default:
      fuzzQuery(in);
      break;
  }
  return 0;
}
