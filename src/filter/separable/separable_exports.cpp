// Separable filter exports: size queries, Init, and the integer path's run
// functions generated from the variant table (the float path's run
// functions live in separable_exports_float.cpp).
#include "filter/separable/separable_core.h"
#include "oxvcv.h"

using namespace oxv::separable;

extern "C" {

// Thin C entry points hand their arguments to the shared size and Init functions and return the
// resulting status. A caller sizes and initialises the spec, sizes the work buffer for its region,
// then passes both to a run function. The plain size queries compute into a local first and store
// the result last, while the _L forms pass the caller's pointer straight on.
OXV_API StatusCode oxviFilterSeparableGetSpecSize(ImageSize kernelSize, DataType kernelType,
                                                  int32_t numChannels, int32_t* pSpecSize) {
  OXV_CHECK(oxv::check::notNull(pSpecSize));
  int32_t size = 0;
  OXV_CHECK(separableSpecSize(kernelSize, kernelType, numChannels, &size));
  *pSpecSize = size;
  return StatusNoError;
}

OXV_API StatusCode oxviFilterSeparableGetSpecSize_L(ImageSize kernelSize, DataType kernelType,
                                                    int32_t numChannels, int32_t* pSpecSize) {
  return separableSpecSize(kernelSize, kernelType, numChannels, pSpecSize);
}

// The region is widened to 64-bit fields so that both forms share one calculation, made in 64
// bits.
OXV_API StatusCode oxviFilterSeparableGetBufferSize(ImageSize roiSize, ImageSize kernelSize,
                                                    DataType dataType, DataType kernelType,
                                                    int32_t numChannels, int32_t* pBufferSize) {
  OXV_CHECK(oxv::check::notNull(pBufferSize));
  const ImageSizeL roi{roiSize.width, roiSize.height};
  int64_t size = 0;
  OXV_CHECK(separableBufferSize_L(&roi, kernelSize, dataType, kernelType, numChannels, &size));
  // This must precede the cast: 2147483647 still fits, but one byte more would not survive the
  // narrowing to int32_t.
  OXV_CHECK(oxv::check::fitsInt32(size));
  *pBufferSize = static_cast<int32_t>(size);
  return StatusNoError;
}

OXV_API StatusCode oxviFilterSeparableGetBufferSize_L(const ImageSizeL* roiSize,
                                                      ImageSize kernelSize, DataType dataType,
                                                      DataType kernelType, int32_t numChannels,
                                                      int64_t* pBufferSize) {
  // The region arrives by pointer here, unlike in the 32-bit form, and a null one is reported
  // before the other arguments are looked at.
  OXV_CHECK(oxv::check::notNull(roiSize));
  return separableBufferSize_L(roiSize, kernelSize, dataType, kernelType, numChannels,
                               pBufferSize);
}

OXV_API StatusCode oxviFilterSeparableInit_16s(const int16_t* pRowKernel,
                                               const int16_t* pColumnKernel, ImageSize kernelSize,
                                               int32_t divisor, int32_t scaleFactor,
                                               DataType dataType, int32_t numChannels,
                                               FilterSeparableSpec* pSpec) {
  // The row and column passes each scale by the divisor held in the spec, so a stored 16 scales
  // the result by 1/256 overall.
  return separableInit_16s(pRowKernel, pColumnKernel, kernelSize, divisor, scaleFactor, dataType,
                           numChannels, pSpec);
}

OXV_API StatusCode oxviFilterSeparableInit_16s_L(const int16_t* pRowKernel,
                                                 const int16_t* pColumnKernel,
                                                 ImageSize kernelSize, int32_t divisor,
                                                 int32_t scaleFactor, DataType dataType,
                                                 int32_t numChannels, FilterSeparableSpec* pSpec) {
  // Same call as the form without _L, since no Init argument depends on the image size.
  return separableInit_16s(pRowKernel, pColumnKernel, kernelSize, divisor, scaleFactor, dataType,
                           numChannels, pSpec);
}

OXV_API StatusCode oxviFilterSeparableInit_32f(const float* pRowKernel, const float* pColumnKernel,
                                               ImageSize kernelSize, DataType dataType,
                                               int32_t numChannels, FilterSeparableSpec* pSpec) {
  // No divisor is taken, and the float driver applies none, so the coefficients must carry their
  // own scale: a row kernel of 0.25, 0.5, 0.25 sums to 1 and keeps a flat row's level.
  return separableInit_32f(pRowKernel, pColumnKernel, kernelSize, dataType, numChannels, pSpec);
}

OXV_API StatusCode oxviFilterSeparableInit_32f_L(const float* pRowKernel,
                                                 const float* pColumnKernel, ImageSize kernelSize,
                                                 DataType dataType, int32_t numChannels,
                                                 FilterSeparableSpec* pSpec) {
  return separableInit_32f(pRowKernel, pColumnKernel, kernelSize, dataType, numChannels, pSpec);
}

}  // extern "C"

// The same table generates the integer drivers in separable_drivers.cpp, so a new entry there
// affects both expansions.
OXV_SEPARABLE_INTEGER_VARIANTS(OXV_SEPARABLE_DEFINE_VARIANT)
