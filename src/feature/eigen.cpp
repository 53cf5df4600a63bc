// Eigenvalue and minimal-eigenvalue maps: the exported functions, generated
// from one table of (map, source type), their checks, the work-buffer size
// and the pipeline: derivatives, products, three block means, eigen kernel.
#include <algorithm>
#include <type_traits>

#include "feature/eigen.h"
#include "feature/feature_core.h"
#include "filter/gradient/deriv_check.h"
#include "filter/gradient/gradient.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "oxvcv.h"

namespace oxv::eigen {

namespace {

constexpr int64_t kBaseAlignment = 32;
constexpr int64_t kAlignmentSlack = 224;

constexpr bool apertureAccepted(int32_t aperture) { return aperture == 3 || aperture == 5; }
constexpr bool blockAccepted(int32_t block) { return block == 3 || block == 5; }
constexpr int64_t alignedWidth(int64_t width) { return (width + 15) & ~int64_t{15}; }

// The derivative filters of a kernel type for one source type.
template <class Src>
struct Derivatives;

template <>
struct Derivatives<float> {
  using Plane = float;
  using Value = float;
  using Filter = StatusCode (*)(const float*, int32_t, float*, int32_t, ImageSize, int32_t,
                                uint32_t, float, uint8_t*);
  static constexpr Filter kX[3] = {&gradient::sobelNegXBorder_32f_C1R,
                                   &gradient::scharrXBorder_32f_C1R,
                                   &gradient::sobelXBorder_32f_C1R};
  static constexpr Filter kY[3] = {&gradient::sobelYBorder_32f_C1R,
                                   &gradient::scharrYBorder_32f_C1R,
                                   &gradient::sobelYBorder_32f_C1R};
  static constexpr int32_t kSourceType = DataType32f;
  static constexpr int32_t kPlaneType = DataType32f;
  // Float planes before the first product plane (dx and dy).
  static constexpr int64_t kProductPlane = 2;
};

template <>
struct Derivatives<uint8_t> {
  using Plane = int16_t;
  using Value = uint8_t;
  using Filter = StatusCode (*)(const uint8_t*, int32_t, int16_t*, int32_t, ImageSize, int32_t,
                                uint32_t, uint8_t, uint8_t*);
  static constexpr Filter kX[3] = {&gradient::sobelNegXBorder_8u16s_C1R,
                                   &gradient::scharrXBorder_8u16s_C1R,
                                   &gradient::sobelXBorder_8u16s_C1R};
  static constexpr Filter kY[3] = {&gradient::sobelYBorder_8u16s_C1R,
                                   &gradient::scharrYBorder_8u16s_C1R,
                                   &gradient::sobelYBorder_8u16s_C1R};
  static constexpr int32_t kSourceType = DataType8u;
  static constexpr int32_t kPlaneType = DataType16s;
  // The two 16s derivative planes share float plane 0.
  static constexpr int64_t kProductPlane = 1;
};

// The border test of the bordered exports.  Values above 4095, and the kinds
// 0, 2, 4 and 7 to 15 unless all four in-memory flags are set, are refused
// here; of the rest, the derivative filters take exactly what the filter
// families accept (up to 255, exactly 0xF0 or kind 1, 3 or 6 with any flags)
// and refuse the others before writing anything.  Both tests run before any
// work, so every refused value is -225 ahead of the size and overlap tests.
constexpr StatusCode checkEigenBorder(uint32_t borderType) {
  if (borderType > 4095) return StatusBorderError;
  const uint32_t kind = borderType & 15;
  const bool knownKind = kind == BorderReplicate || kind == BorderMirror ||
                         kind == BorderDefault || kind == BorderConst;
  if (!knownKind && (borderType & BorderInMem) != BorderInMem) return StatusBorderError;
  return gradient::checkDerivBorderType(borderType);
}

// The border of the block means: the kind alone (the product planes have no
// pixels around them), BorderInMem itself read as BorderMirror.
constexpr uint32_t blockMeanBorder(uint32_t borderType) {
  return borderType == BorderInMem ? uint32_t{BorderMirror} : (borderType & 15);
}

// Every check of a run function, in order; the first failure decides.
template <class Src>
StatusCode checkEigenArgs(Map map, bool bordered, const Src* pSrc, int32_t srcStep,
                          const float* pDst, int32_t dstStep, ImageSize roi, int32_t kernelType,
                          int32_t aperture, int32_t block, uint32_t borderType,
                          const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t dstPixelBytes = map == Map::kValsVecs ? 24 : 4;
  OXV_CHECK(check::stepCovers(srcStep, roi.width, sizeof(Src)));
  OXV_CHECK(check::stepCovers(dstStep, roi.width, dstPixelBytes));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(Src)));
  OXV_CHECK(check::stepAligned(dstStep, 4));
  if (static_cast<uint32_t>(kernelType) > 2) return StatusBadArgument;
  if (!apertureAccepted(aperture) || (kernelType == 1 && aperture != 3)) return StatusSizeError;
  if (!blockAccepted(block)) return StatusSizeError;
  if (bordered) OXV_CHECK(checkEigenBorder(borderType));
  // A region whose work buffer no size query can report.
  int64_t bufferBytes = 0;
  if (eigenBufferBytes(std::is_same_v<Src, uint8_t>, roi, aperture, block, &bufferBytes) !=
      StatusNoError)
    return StatusSizeTooLarge;
  OXV_CHECK(check::fitsInt32(bufferBytes));
  // The source read (with the rows and columns beyond the sides the
  // derivative filters read from memory), the destination written and the
  // work buffer.  The destination is written only after the last read of the
  // source, so the two may share memory; the buffer may share none with
  // either.
  const uint32_t flags = bordered ? borderType & BorderInMem : 0;
  const int64_t r = aperture / 2;
  const int64_t top = (flags & BorderInMemTop) ? r : 0;
  const int64_t bottom = (flags & BorderInMemBottom) ? r : 0;
  const int64_t left = (flags & BorderInMemLeft) ? r : 0;
  const int64_t right = (flags & BorderInMemRight) ? r : 0;
  RowSpan read{}, written{}, work{};
  OXV_CHECK(check::planeSpan(pSrc, srcStep, -Int128{top}, Int128{roi.height} - 1 + bottom,
                             roi.width, sizeof(Src), left, right, &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, Int128{roi.height} - 1, roi.width, dstPixelBytes,
                             0, 0, &written));
  OXV_CHECK(check::planeSpan(pBuffer, bufferBytes, 0, 0, bufferBytes, 1, 0, 0, &work));
  if (rowSpansOverlap(read, work) || rowSpansOverlap(written, work))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

template <class T>
T* planeAt(uint8_t* base, int64_t offset) {
  return reinterpret_cast<T*>(base + offset);
}

// The pipeline of every run function, after its checks.
template <class Src>
StatusCode runEigen(Map map, bool bordered, const Src* pSrc, int32_t srcStep, float* pDst,
                    int32_t dstStep, ImageSize roi, int32_t kernelType, int32_t aperture,
                    int32_t block, uint32_t borderType,
                    typename Derivatives<Src>::Value borderValue, uint8_t* pBuffer) {
  using D = Derivatives<Src>;
  using Plane = typename D::Plane;
  OXV_CHECK(checkEigenArgs(map, bordered, pSrc, srcStep, pDst, dstStep, roi, kernelType,
                           aperture, block, borderType, pBuffer));
  const int64_t aw = alignedWidth(roi.width);
  const int64_t P = int64_t{roi.height} * aw * 4;  // one float plane
  const uintptr_t address = reinterpret_cast<uintptr_t>(pBuffer);
  uint8_t* base = pBuffer + ((kBaseAlignment - address % kBaseAlignment) % kBaseAlignment);
  const int64_t q = D::kProductPlane;
  uint8_t* scratch = base + (q + 3) * P;
  const int32_t floatStep = static_cast<int32_t>(aw * 4);
  const int32_t derivStep = static_cast<int32_t>(aw * sizeof(Plane));
  Plane* dx = planeAt<Plane>(base, 0);
  Plane* dy = planeAt<Plane>(base, static_cast<int64_t>(roi.height) * derivStep);

  // Derivatives: the caller's border (in-memory flags included) and value,
  // or BorderReplicate and 0 for the variants without border.
  const uint32_t derivBorder = bordered ? borderType : uint32_t{BorderReplicate};
  const typename D::Value derivValue = bordered ? borderValue : typename D::Value{0};
  const int32_t derivMask = aperture * 11;
  OXV_CHECK(D::kX[kernelType](pSrc, srcStep, dx, derivStep, roi, derivMask, derivBorder,
                              derivValue, scratch));
  OXV_CHECK(D::kY[kernelType](pSrc, srcStep, dy, derivStep, roi, derivMask, derivBorder,
                              derivValue, scratch));

  // Products into float planes q (dx·dx), q + 1 (dx·dy), q + 2 (dy·dy).
  float* xx = planeAt<float>(base, q * P);
  float* xy = planeAt<float>(base, (q + 1) * P);
  float* yy = planeAt<float>(base, (q + 2) * P);
  const int32_t floatStepElements = static_cast<int32_t>(aw);
  if constexpr (std::is_same_v<Src, uint8_t>)
    eigenCovariance_8u32f(dx, dy, xx, yy, xy, floatStepElements, roi);
  else
    eigenCovariance_32f(dx, dy, xx, yy, xy, floatStepElements, roi);

  // Block means in the order dx·dx, dx·dy, dy·dy: the bordered variants into
  // the plane before each product plane, with the kind of the border and
  // the caller's value; the others onto each plane with BorderReplicate.
  const uint32_t meanBorder = bordered ? blockMeanBorder(borderType) : uint32_t{BorderReplicate};
  const float meanValue = bordered ? static_cast<float>(borderValue) : 0.0f;
  const int64_t shift = bordered ? P : 0;
  const int32_t meanMask = block * 11;
  float* const products[3] = {xx, xy, yy};
  float* means[3];
  for (int i = 0; i < 3; ++i) {
    means[i] = planeAt<float>(base, (q + i) * P - shift);
    OXV_CHECK(oxviFilterLowpassBorder_32f_C1R(products[i], floatStep, means[i], floatStep, roi,
                                              meanMask, static_cast<BorderType>(meanBorder),
                                              meanValue, scratch));
  }

  const float scale = scaleOf(kernelType, aperture);
  if (map == Map::kValsVecs)
    eigenValsVecsKernel(means[0], means[2], means[1], floatStep, pDst, dstStep, roi, scale,
                        signOf(kernelType));
  else
    minEigenValKernel(means[0], means[2], means[1], floatStep, pDst, dstStep, roi, scale);
  return StatusNoError;
}

StatusCode eigenBufferSizeQuery(bool source8u, ImageSize roi, int32_t aperture, int32_t block,
                                int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width, roi.height));
  if (!apertureAccepted(aperture) || !blockAccepted(block)) return StatusSizeError;
  int64_t bytes = 0;
  OXV_CHECK(eigenBufferBytes(source8u, roi, aperture, block, &bytes));
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

}  // namespace

StatusCode eigenBufferBytes(bool source8u, ImageSize roi, int32_t aperture, int32_t block,
                            int64_t* pBytes) {
  int32_t derivBytes = 0, meanBytes = 0;
  OXV_CHECK(gradient::derivBorderGetBufferSize(roi, aperture * 11,
                                               source8u ? DataType8u : DataType32f,
                                               source8u ? DataType16s : DataType32f, 1,
                                               &derivBytes));
  OXV_CHECK(oxviFilterLowpassGetBufferSize_32f_C1R(roi, block * 11, &meanBytes));
  const Checked bytes = Checked(std::max(derivBytes, meanBytes)) +
                        Checked(source8u ? 16 : 20) * alignedWidth(roi.width) * roi.height +
                        kAlignmentSlack;
  OXV_CHECK(bytes.status());
  *pBytes = bytes.value();
  return StatusNoError;
}

}  // namespace oxv::eigen

using oxv::eigen::Map;

// (map name, map, type suffix, source type); every row gives the bordered
// run function and the one without border (BorderReplicate).
#define OXV_EIGEN_MAPS(X)                                  \
  X(EigenValsVecs, Map::kValsVecs, 32f, float)             \
  X(EigenValsVecs, Map::kValsVecs, 8u32f, uint8_t)         \
  X(MinEigenVal, Map::kMinimum, 32f, float)                \
  X(MinEigenVal, Map::kMinimum, 8u32f, uint8_t)

#define OXV_EIGEN_EXPORTS(name, map, tn, S)                                                       \
  extern "C" OXV_API StatusCode oxvi##name##Border_##tn##_C1R(                                    \
      const S* pSrc, int32_t srcStep, float* pDst, int32_t dstStep, ImageSize roiSize,            \
      DerivKernelType kernelType, int32_t apertureSize, int32_t blockSize, BorderType borderType, \
      S borderValue, uint8_t* pBuffer) {                                                          \
    return oxv::eigen::runEigen<S>(map, true, pSrc, srcStep, pDst, dstStep, roiSize, kernelType,  \
                                   apertureSize, blockSize, static_cast<uint32_t>(borderType),    \
                                   borderValue, pBuffer);                                         \
  }                                                                                               \
  extern "C" OXV_API StatusCode oxvi##name##_##tn##_C1R(                                          \
      const S* pSrc, int32_t srcStep, float* pDst, int32_t dstStep, ImageSize roiSize,            \
      DerivKernelType kernelType, int32_t apertureSize, int32_t blockSize, uint8_t* pBuffer) {    \
    return oxv::eigen::runEigen<S>(map, false, pSrc, srcStep, pDst, dstStep, roiSize,             \
                                   kernelType, apertureSize, blockSize, BorderReplicate, S{0},    \
                                   pBuffer);                                                      \
  }

OXV_EIGEN_MAPS(OXV_EIGEN_EXPORTS)

// One size query per source type, one function under both maps' names: the
// two maps share the work buffer's layout.
#define OXV_EIGEN_SIZE_QUERIES(tn, S)                                                            \
  extern "C" OXV_API StatusCode oxviMinEigenValGetBufferSize_##tn##_C1R(                         \
      ImageSize roiSize, int32_t apertureSize, int32_t blockSize, int32_t* pBufferSize) {        \
    return oxv::eigen::eigenBufferSizeQuery(std::is_same_v<S, uint8_t>, roiSize, apertureSize,   \
                                            blockSize, pBufferSize);                             \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviEigenValsVecsGetBufferSize_##tn##_C1R(ImageSize, int32_t,    \
                                                                           int32_t, int32_t*)    \
      __attribute__((alias("oxviMinEigenValGetBufferSize_" #tn "_C1R")));

OXV_EIGEN_SIZE_QUERIES(32f, float)
OXV_EIGEN_SIZE_QUERIES(8u32f, uint8_t)
