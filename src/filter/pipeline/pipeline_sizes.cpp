// Work-buffer sizes of the row-border and column pipelines.  The row-border
// sizes depend on the kernel length alone; the column sizes on the row
// width (and, for 16u, the kernel length).  All are formed in 64 bits.
#include "filter/pipeline/pipeline.h"

namespace oxv::pipeline {
namespace {

constexpr int64_t ceil4(int64_t n) { return (n + 3) / 4 * 4; }
constexpr int64_t ceil8(int64_t n) { return (n + 7) / 8 * 8; }

// The checks every size query shares, then the formula of the query.
template <typename Formula>
StatusCode bufferSize(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize, Formula formula) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, kernelSize));
  const int64_t bytes = formula(int64_t{roiSize.width}, int64_t{kernelSize});
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

}  // namespace

#define OXV_PIPELINE_SIZE(name, expr)                                                  \
  StatusCode name(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize) {       \
    return bufferSize(roiSize, kernelSize, pBufferSize,                                \
                      [](int64_t w, int64_t k) -> int64_t { (void)w; (void)k; return (expr); }); \
  }

OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_16s_C1R, 48 * k + 112)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_16s_C3R, 40 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_16u_C1R, 64 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_16u_C3R, 128 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_32f_C1R, 96 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_32f_C3R, 288 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_8u16s_C1R, 32 * (k + k / 4) + 2 * k + 66)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_8u16s_C3R, 60 * k + 144)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_Low_16s_C1R, 24 * k + 96)
OXV_PIPELINE_SIZE(rowBorderPipelineBufferSize_Low_16s_C3R, 208 * k + 96)

OXV_PIPELINE_SIZE(columnPipelineBufferSize_16s_C1R, 12 * ceil4(w) + 64)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_16s_C3R, 36 * ceil4(w) + 64)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_16u_C1R, 8 * ceil4(w) + 32 * k + 64)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_16u_C3R, 8 * ceil4(3 * w) + 32 * k + 64)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_32f, 32 * k + 32)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_Low_16s_C1R, 12 * ceil8(w) + 64)
OXV_PIPELINE_SIZE(columnPipelineBufferSize_Low_16s_C3R, 36 * ceil8(w) + 64)

#undef OXV_PIPELINE_SIZE

}  // namespace oxv::pipeline
