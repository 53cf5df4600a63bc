// Gaussian filter: the exported functions.
#include "filter/gaussian/gaussian_core.h"

using namespace oxv;
using namespace oxv::gaussian;

// ---- sizes and Init --------------------------------------------------------------------
namespace {

// Shared by both size queries. Tests run in the order kernel size, data type, channels, and the
// first failure decides the status: a bad kernel size together with 2 channels gives
// StatusBadArgument. The type and channel count are only validated, since the spec size depends on
// kernelSize alone and the init size is a constant.
StatusCode specSizes(int32_t kernelSize, DataType dataType, int32_t numChannels, int64_t* spec,
                     int64_t* init) {
  if (!isOddKernelSize(kernelSize)) return StatusBadArgument;
  if (!isGaussianDataType(dataType)) return StatusDataTypeError;
  if (numChannels != 1 && numChannels != 3) return StatusChannelCountError;
  *spec = specSizeL(kernelSize);
  *init = kInitBufferSizeL;
  return StatusNoError;
}

}  // namespace

extern "C" OXV_API StatusCode oxviFilterGaussianGetSpecSize_L(int32_t kernelSize,
                                                              DataType dataType,
                                                              int32_t numChannels,
                                                              int64_t* pSpecSize,
                                                              int64_t* pInitBufferSize) {
  OXV_CHECK(check::notNull(pInitBufferSize, pSpecSize));
  // Results go to locals first, so a refused call leaves the caller's variables as they were.
  int64_t spec = 0, init = 0;
  OXV_CHECK(specSizes(kernelSize, dataType, numChannels, &spec, &init));
  *pSpecSize = spec;
  *pInitBufferSize = init;
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviFilterGaussianGetSpecSize(int32_t kernelSize, DataType dataType,
                                                            int32_t numChannels,
                                                            int32_t* pSpecSize,
                                                            int32_t* pInitBufferSize) {
  OXV_CHECK(check::notNull(pInitBufferSize, pSpecSize));
  int64_t spec = 0, init = 0;
  OXV_CHECK(specSizes(kernelSize, dataType, numChannels, &spec, &init));
  // Sizes are formed in 64 bits and tested before narrowing. Only spec varies with the arguments;
  // init is the same constant for every call.
  OXV_CHECK(check::fitsInt32(spec));
  *pSpecSize = static_cast<int32_t>(spec);
  *pInitBufferSize = static_cast<int32_t>(init);
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviFilterGaussianGetBufferSize_L(ImageSizeL roiSize,
                                                                int32_t kernelSize,
                                                                DataType dataType,
                                                                BorderType borderType,
                                                                int32_t numChannels,
                                                                int64_t* pBufferSize) {
  // The core takes the size by address; it points at this function's own by-value copy, which
  // lives only until the return.
  return filterGaussianGetBufferSizeCore_L(&roiSize, kernelSize, dataType,
                                           static_cast<uint32_t>(borderType), numChannels,
                                           pBufferSize);
}

// Sizes for the spec that oxviFilterGaussianInit builds: a prefix part followed by the L spec.
// Unlike the _L query, it reports the spec size and the work buffer size together and takes no
// border type.
extern "C" OXV_API StatusCode oxviFilterGaussianGetBufferSize(ImageSize roiSize,
                                                              int32_t kernelSize,
                                                              DataType dataType,
                                                              int32_t numChannels,
                                                              int32_t* pSpecSize,
                                                              int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::notNull(pSpecSize));
  int64_t prefix = 0, area = 0;
  // prefix is the byte length of the first spec part, and area the buffer size that goes with it.
  OXV_CHECK(gaussianSpecPrefixSizes64(roiSize, kernelSize, dataType, numChannels, &prefix, &area));
  const int64_t lBuffer = lBufferSize(roiSize.width, kernelSize, numChannels);
  // A negative size is a failure signal. It has to be caught before the maximum below, where area
  // would win and hide it.
  if (lBuffer < 0) return StatusSizeTooLarge;
  // One buffer serves each use in turn, so the largest need counts, not the sum: area 5000 and
  // lBuffer 9000 give 9000. The next line raises a smaller result to the init size.
  int64_t buffer = area > lBuffer ? area : lBuffer;
  if (buffer < kInitBufferSizeL) buffer = kInitBufferSizeL;
  // The two spec parts lie back to back, so their sizes add: a prefix of 100 and an L spec of 300
  // report 400. Init relies on the same layout when it places the L part at spec + prefix.
  const int64_t spec = prefix + specSizeL(kernelSize);
  // Both values are tested before either output is written, so a failure never leaves one of them
  // updated alone.
  OXV_CHECK(check::fitsInt32(buffer));
  OXV_CHECK(check::fitsInt32(spec));
  *pSpecSize = static_cast<int32_t>(spec);
  *pBufferSize = static_cast<int32_t>(buffer);
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviFilterGaussianInit_L(ImageSizeL roiSize, int32_t kernelSize,
                                                       float sigma, BorderType borderType,
                                                       DataType dataType, int32_t numChannels,
                                                       FilterGaussianSpecL* pSpec,
                                                       uint8_t* pBuffer) {
  return filterGaussianInitCore_L(&roiSize, kernelSize, sigma, static_cast<uint32_t>(borderType),
                                  dataType, numChannels, pSpec, pBuffer);
}

// Builds both spec parts in the caller's one block. Size, kernel, type and channels must be those
// given to oxviFilterGaussianGetBufferSize, because the offset of the L part is computed from them
// again here.
extern "C" OXV_API StatusCode oxviFilterGaussianInit(ImageSize roiSize, int32_t kernelSize,
                                                     float sigma, BorderType borderType,
                                                     DataType dataType, int32_t numChannels,
                                                     FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  uint8_t* spec = reinterpret_cast<uint8_t*>(pSpec);
  // The prefix part goes first, and a failure there returns before the L part is written.
  OXV_CHECK(gaussianSpecPrefixInit(roiSize, kernelSize, sigma, static_cast<uint32_t>(borderType),
                                   dataType, numChannels, spec, pBuffer));
  // Only prefix is used below; area is received because the function reports both.
  int64_t prefix = 0, area = 0;
  OXV_CHECK(gaussianSpecPrefixSizes64(roiSize, kernelSize, dataType, numChannels, &prefix, &area));
  // The L core takes the wider size type, so the 32-bit dimensions are widened here.
  const ImageSizeL roiL{roiSize.width, roiSize.height};
  // The L part's Init only tests its buffer for null and never touches it.
  return filterGaussianInitCore_L(&roiL, kernelSize, sigma, static_cast<uint32_t>(borderType),
                                  dataType, numChannels,
                                  reinterpret_cast<FilterGaussianSpecL*>(spec + prefix), pBuffer);
}

// ---- run functions -------------------------------------------------------------------------
// One row per element type and channel count: (type name, layout, element type, channels).
#define OXV_GAUSSIAN_RUN_VARIANTS(X) \
  X(8u, C1, uint8_t, 1)              \
  X(8u, C3, uint8_t, 3)              \
  X(16s, C1, int16_t, 1)             \
  X(16s, C3, int16_t, 3)             \
  X(16u, C1, uint16_t, 1)            \
  X(16u, C3, uint16_t, 3)            \
  X(32f, C1, float, 1)               \
  X(32f, C3, float, 3)

// Expands the export macro once per row of the list, eight times in all. The pairs of element type
// and channel count are those with a gaussianDriverEntry specialisation.
OXV_GAUSSIAN_RUN_VARIANTS(OXV_GAUSSIAN_RUN_EXPORTS)
