// The 16s and 16u row-border pass: dispatch by kernel length, the kernels'
// coefficient preparation, and the row driver over the shared edge row.
#include <cstdint>
#include <cstdlib>

#include "filter/pipeline/pipeline.h"
#include "filter/pipeline/row_border.h"
#include "frame/simd.h"

namespace oxv::pipeline {
namespace {

// Filters 16-bit rows with a one-dimensional kernel, borders included. Each dispatch function lays
// out the work buffer, packs the call into a RowPass and picks a summation formula by kernel
// length and channel count. A helper then fills a Coefficients, and runRows builds each row's edge
// row and evaluates the outputs. The formulas round at different steps, so changing which one a
// length uses can change output bits, while the plain or vector choice made here does not. The
// edge row and coefficient table live in the caller's buffer and are overwritten, so concurrent
// calls need separate buffers.
bool useVector(KernelPath path) { return path != KernelPath::Plain && simd::enabled(); }

// Sizes of a checked call, in 64 bits.
template <typename T>
RowPass<T> rowPass(const T* pSrc, int32_t srcStep, T* const* ppDst, ImageSize roiSize,
                   int32_t kernelSize, int32_t xAnchor, int32_t borderType, const T* constPixel,
                   int64_t channels, uint8_t* edge) {
  // The initializers are positional and must follow the field order of RowPass. The step arrives
  // in bytes and is halved into 16-bit elements, so 640 bytes become 320; widening it first keeps
  // the driver's y * srcStep in 64 bits.
  return RowPass<T>{pSrc,           int64_t{srcStep} >> 1, ppDst,      roiSize.width,
                    roiSize.height, kernelSize,            xAnchor,    channels,
                    borderType,     constPixel,            reinterpret_cast<T*>(edge)};
}

// The formulas multiply by this rounded reciprocal instead of dividing, so a result can differ in
// its last bit from a true division. The divisor must not be zero.
float reciprocal(int32_t divisor) { return 1.0f / static_cast<float>(divisor); }

// ---- 16s, one channel: exact integer groups -------------------------------

// groupSize taps per exact group over the first groupedTaps taps.
StatusCode rowBorder16sC1(const RowPass<int16_t>& pass, const int16_t* pKernel, int32_t divisor,
                          int64_t groupSize, int64_t groupedTaps, KernelPath path) {
  Coefficients k;
  // Borrowed, not copied: the integer formula reads the caller's coefficients directly, so this
  // path needs no f32 table.
  k.k16s = pKernel;
  k.taps = pass.kernelSize;
  k.groupSize = groupSize;
  k.groupedTaps = groupedTaps;
  k.r = reciprocal(divisor);
  // A group whose coefficient magnitudes sum past 65535 can leave 32 bits.
  for (int64_t t = 0; t < groupedTaps; t += groupSize) {
    // Samples reach 32768 in magnitude, and 65535 * 32768 = 2147450880 still fits a signed 32-bit
    // sum, while 65536 * 32768 = 2^31 does not. Taps after the groups need no check, since one
    // product is at most 2^30. The plain formula sums in 64 bits whatever the flag says.
    int64_t magnitude = 0;
    // Widening to 32 bits before the absolute value lets -32768 count as 32768.
    for (int64_t u = t; u < t + groupSize; ++u) magnitude += std::abs(int32_t{pKernel[u]});
    if (magnitude > 65535) k.wideGroups = true;
  }
  runRows<Formula::IntGroups16s>(pass, k, useVector(path));
  return StatusNoError;
}

StatusCode rowBorderPipelineKernel3_16s_C1R(const RowPass<int16_t>& pass, const int16_t* pKernel,
                                            int32_t divisor, KernelPath path) {
  // Group size and grouped taps both equal the kernel length, so one integer sum covers the window
  // and nothing is rounded until that sum becomes f32.
  return rowBorder16sC1(pass, pKernel, divisor, 3, 3, path);
}

StatusCode rowBorderPipelineKernel5_16s_C1R(const RowPass<int16_t>& pass, const int16_t* pKernel,
                                            int32_t divisor, KernelPath path) {
  return rowBorder16sC1(pass, pKernel, divisor, 5, 5, path);
}

// Other lengths: groups of four over the first 4 floor((K-1)/4) taps when
// K > 4, single products for the rest.
StatusCode rowBorderPipelineKernelN_16s_C1R(const RowPass<int16_t>& pass, const int16_t* pKernel,
                                            int32_t divisor, KernelPath path) {
  const int64_t K = pass.kernelSize;
  // K = 9 gives two groups and one single product; K = 8 gives one group and four singles, because
  // (K - 1) / 4 leaves at least one tap outside the groups.
  return rowBorder16sC1(pass, pKernel, divisor, 4, K > 4 ? 4 * ((K - 1) / 4) : 0, path);
}

// ---- 16s, three channels: prescaled fused chain ---------------------------

StatusCode rowBorder16sC3(const RowPass<int16_t>& pass, const int16_t* pKernel, int32_t divisor,
                          float* table, KernelPath path) {
  Coefficients k;
  k.taps = pass.kernelSize;
  k.r = reciprocal(divisor);
  // The reciprocal is folded into each coefficient here, with a rounding per tap, and
  // ScaledChain16s does not apply r again. The table must hold kernelSize floats.
  for (int64_t t = 0; t < k.taps; ++t) table[t] = static_cast<float>(pKernel[t]) * k.r;
  k.c = table;
  runRows<Formula::ScaledChain16s>(pass, k, useVector(path));
  return StatusNoError;
}

// ---- 16u: f32 coefficients --------------------------------------------------

template <Formula F>
StatusCode rowBorder16u(const RowPass<uint16_t>& pass, const uint16_t* pKernel, int32_t divisor,
                        float* table, KernelPath path) {
  Coefficients k;
  k.taps = pass.kernelSize;
  k.r = reciprocal(divisor);
  // Unlike the 16s three-channel table, these stay unscaled: 16-bit integers are exact in f32, and
  // the 16u formulas multiply by r once, after the sum.
  for (int64_t t = 0; t < k.taps; ++t) table[t] = static_cast<float>(pKernel[t]);
  k.c = table;
  runRows<F>(pass, k, useVector(path));
  return StatusNoError;
}

}  // namespace

StatusCode rowBorderPipelineDispatch_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* const* ppDst,
                                             ImageSize roiSize, const int16_t* pKernel,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             int16_t borderValue, int32_t divisor, uint8_t* pBuffer,
                                             KernelPath path) {
  // The last two arguments are channels and bytes per element. For K = 5 the edge row takes up to
  // 12 pixels, 24 bytes here, so the table would start 32 bytes after the aligned edge; only the
  // edge is used on this path.
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, 1, 2);
  // The pass keeps a pointer to this local array, which is valid because the rows are finished
  // before the function returns.
  const int16_t constPixel[1] = {borderValue};
  const RowPass<int16_t> pass =
      rowPass(pSrc, srcStep, ppDst, roiSize, kernelSize, xAnchor, borderType, constPixel, 1, buf.edge);
  switch (lengthClass(kernelSize)) {
    case LengthClass::Taps3: return rowBorderPipelineKernel3_16s_C1R(pass, pKernel, divisor, path);
    case LengthClass::Taps5: return rowBorderPipelineKernel5_16s_C1R(pass, pKernel, divisor, path);
    case LengthClass::Any: break;
  }
  return rowBorderPipelineKernelN_16s_C1R(pass, pKernel, divisor, path);
}

StatusCode rowBorderPipelineDispatch_16s_C3R(const int16_t* pSrc, int32_t srcStep, int16_t* const* ppDst,
                                             ImageSize roiSize, const int16_t* pKernel,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             const int16_t* pBorderValue, int32_t divisor,
                                             uint8_t* pBuffer, KernelPath path) {
  // Every length shares one formula; the routing by length only names the case.
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, 3, 2);
  // pBorderValue is passed through uncopied and must hold three values when the border is
  // constant; other border kinds never read it.
  const RowPass<int16_t> pass =
      rowPass(pSrc, srcStep, ppDst, roiSize, kernelSize, xAnchor, borderType, pBorderValue, 3, buf.edge);
  return rowBorder16sC3(pass, pKernel, divisor, buf.table, path);
}

StatusCode rowBorderPipelineDispatch_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* const* ppDst,
                                             ImageSize roiSize, const uint16_t* pKernel,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             uint16_t borderValue, int32_t divisor, uint8_t* pBuffer,
                                             KernelPath path) {
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, 1, 2);
  const uint16_t constPixel[1] = {borderValue};
  const RowPass<uint16_t> pass =
      rowPass(pSrc, srcStep, ppDst, roiSize, kernelSize, xAnchor, borderType, constPixel, 1, buf.edge);
  switch (lengthClass(kernelSize)) {
    case LengthClass::Taps3: return rowBorder16u<Formula::Fma3_16u>(pass, pKernel, divisor, buf.table, path);
    // Split5_16u adds two partial sums, whereas the three-channel case runs one fused chain, so
    // equal samples can round differently between the two.
    case LengthClass::Taps5: return rowBorder16u<Formula::Split5_16u>(pass, pKernel, divisor, buf.table, path);
    case LengthClass::Any: break;
  }
  // K = 13 gives two groups of six and one chained tap; K = 12 gives one group and six chained
  // taps, as a group is formed only while a tap remains after it.
  return rowBorder16u<Formula::Groups6_16u>(pass, pKernel, divisor, buf.table, path);
}

StatusCode rowBorderPipelineDispatch_16u_C3R(const uint16_t* pSrc, int32_t srcStep, uint16_t* const* ppDst,
                                             ImageSize roiSize, const uint16_t* pKernel,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             const uint16_t* pBorderValue, int32_t divisor,
                                             uint8_t* pBuffer, KernelPath path) {
  // With three channels the same K = 5 edge row needs 72 bytes, which puts the table 80 bytes
  // after the aligned edge.
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, 3, 2);
  const RowPass<uint16_t> pass =
      rowPass(pSrc, srcStep, ppDst, roiSize, kernelSize, xAnchor, borderType, pBorderValue, 3, buf.edge);
  switch (lengthClass(kernelSize)) {
    case LengthClass::Taps3: return rowBorder16u<Formula::Fma3_16u>(pass, pKernel, divisor, buf.table, path);
    case LengthClass::Taps5: return rowBorder16u<Formula::Leading5_16u>(pass, pKernel, divisor, buf.table, path);
    case LengthClass::Any: break;
  }
  return rowBorder16u<Formula::Chain16u>(pass, pKernel, divisor, buf.table, path);
}

}  // namespace oxv::pipeline
