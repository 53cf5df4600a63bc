// The bordered 32f Laplacian: the worker, its table, the kernel entries
// (vector kernels where the processor has them, else the plain ones) and the
// work of oxviFilterLaplacianBorder_32f_C1R.
#include "filter/fixed/fixed_laplacian.h"

#include <xmmintrin.h>

#include <cstdint>

#include "border/border.h"
#include "filter/fixed/fixed_driver.h"
#include "filter/fixed/fixed_plain.h"
#include "frame/cache.h"
#include "frame/request_ahead.h"
#include "frame/stream_destination.h"

namespace oxv::fixed {
namespace plain {
#include "filter/fixed/fixed_laplacian-inl.h"
}  // namespace plain

void laplacian3x3LargeKernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                     int32_t dstStep, ImageSize block, float* pScratch,
                                     bool stream, bool ahead) {
  if (const FixedVectorLaplacianKernels* v = fixedVectorLaplacianKernels()) {
    v->block3(pSrc, srcStep, pDst, dstStep, block.width, block.height, pScratch, stream, ahead);
    if (stream) _mm_sfence();
    return;
  }
  plain::laplacian3x3Block<plain::ScalarOps>(pSrc, srcStep, pDst, dstStep, block.width,
                                             block.height, pScratch, false, ahead);
}

void laplacian3x3Kernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize block, float* pScratch) {
  laplacian3x3LargeKernel_32f_C1R(pSrc, srcStep, pDst, dstStep, block, pScratch, false, false);
}

void laplacian5x5Kernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize block, float* pScratch) {
  if (const FixedVectorLaplacianKernels* v = fixedVectorLaplacianKernels()) {
    v->block5(pSrc, srcStep, pDst, dstStep, block.width, block.height, pScratch);
    return;
  }
  plain::laplacian5x5Block<plain::ScalarOps>(pSrc, srcStep, pDst, dstStep, block.width,
                                             block.height, pScratch);
}

const FixedBorderKernel fixedBorderKernels[kFixedBorderKernels] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 8u
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 16s
    &laplacian3x3Kernel_32f_C1R, nullptr, nullptr, nullptr,                  // 32f 3x3
    &laplacian5x5Kernel_32f_C1R, nullptr, nullptr, nullptr,                  // 32f 5x5
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

namespace {

int64_t typeSlot(int32_t dataType) {
  return dataType == DataType16s ? 8 : (dataType == DataType32f ? 16 : 0);
}
int64_t channelSlot(int32_t code) {
  return code == 3 ? 1 : (code == 9 ? 2 : (code == 4 ? 3 : 0));
}

}  // namespace

StatusCode fixedKernelBorderWorker(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, ImageSize roiSize, int32_t mask,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t channelCode,
                                   int32_t kind) {
  const int64_t entry = int64_t{kind} * 24 + typeSlot(dataType) + (mask == MaskSize5x5 ? 4 : 0) +
                        channelSlot(channelCode);
  if (entry < 0 || entry >= kFixedBorderKernels || fixedBorderKernels[entry] == nullptr)
    return StatusNoError;
  const FixedBorderKernel kernel = fixedBorderKernels[entry];
  // The kernels of the table are one-channel 32f kernels: 4-byte pixels.
  constexpr int64_t e = 4;
  const int64_t w = roiSize.width, h = roiSize.height;
  const int64_t r = mask == MaskSize5x5 ? 2 : 1, k = 2 * r + 1;
  float* const scratch = reinterpret_cast<float*>(
      (reinterpret_cast<uintptr_t>(pBuffer) + 31) & ~uintptr_t{31});
  float* const copyArea = scratch + (k == 3 ? 3 : 12) * (((w * e + 31) & ~int64_t{31}) / e);

  auto src = [&](int64_t x, int64_t y) {
    return reinterpret_cast<const float*>(pSrc + y * int64_t{srcStep} + x * e);
  };
  auto dst = [&](int64_t x, int64_t y) {
    return reinterpret_cast<float*>(pDst + y * int64_t{dstStep} + x * e);
  };
  auto run = [&](const float* s, int64_t sStep, int64_t x, int64_t y, int64_t bw, int64_t bh) {
    kernel(s, static_cast<int32_t>(sStep), dst(x, y), dstStep,
           ImageSize{static_cast<int32_t>(bw), static_cast<int32_t>(bh)}, scratch);
  };
  // The block read straight from the source (the one of the most rows):
  // where the source and destination bytes together are at least the cache
  // size (the library's cache query), so the destination would not stay in
  // the cache anyway, the 3x3 kernel writes a destination apart from every
  // source byte read past the cache; it requests the next source rows of a
  // source of half the cache and more.
  auto runLarge = [&](int64_t x, int64_t y, int64_t bw, int64_t bh) {
    const float* s = src(x, y);
    float* d = dst(x, y);
    if (kernel != &laplacian3x3Kernel_32f_C1R) {
      run(s, srcStep, x, y, bw, bh);
      return;
    }
    const bool stream = exceedsCacheShare((2 * bh + 2) * bw * e, 0) &&
                        streamsDestination<float, 1>(s, srcStep, d, dstStep, bw, bh, 1, 1, 0);
    const bool ahead = exceedsCacheShare((bh + 2) * bw * e, 1);
    laplacian3x3LargeKernel_32f_C1R(
        s, srcStep, d, dstStep, ImageSize{static_cast<int32_t>(bw), static_cast<int32_t>(bh)},
        scratch, stream, ahead);
  };

  if ((borderType & BorderInMem) == BorderInMem) {
    runLarge(0, 0, w, h);
    return StatusNoError;
  }
  const bool top = (borderType & BorderInMemTop) == 0;  // built sides
  const bool bottom = (borderType & BorderInMemBottom) == 0;
  const bool left = (borderType & BorderInMemLeft) == 0;
  const bool right = (borderType & BorderInMemRight) == 0;
  const uint32_t borderKind = borderType & 15;
  const float value = *static_cast<const float*>(pBorderValue);
  // Copies sw x sh source pixels from s into a piece of pw x ph with `up`
  // rows built above and `before` columns built on the left (the other
  // sides follow from the piece size); returns the piece.
  auto piece = [&](const float* s, int64_t sw, int64_t sh, int64_t pw, int64_t ph, int64_t up,
                   int64_t before) {
    const ImageSize ss{static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
    const ImageSize ps{static_cast<int32_t>(pw), static_cast<int32_t>(ph)};
    const int32_t pStep = static_cast<int32_t>(pw * e);
    const int32_t t = static_cast<int32_t>(up), l = static_cast<int32_t>(before);
    if (borderKind == BorderConst) {
      copyBorderConst_32f_C1R(s, srcStep, ss, copyArea, pStep, ps, t, l, value);
    } else if (borderKind == BorderReplicate) {
      copyBorderReplicate_32f_C1R(s, srcStep, ss, copyArea, pStep, ps, t, l);
    } else {
      copyBorderMirror_32f_C1R(s, srcStep, ss, copyArea, pStep, ps, t, l);
    }
    return copyArea;
  };
  // Columns of the source copied with a piece spanning the full width: the
  // region, widened by r on each side read from memory.
  const int64_t x0 = left ? 0 : -r;
  const int64_t fullWidth = w + (left ? 0 : r) + (right ? 0 : r);
  const int64_t pw = w + 2 * r;

  if (!(k < w && k < h)) {
    // The whole region at once.
    const int64_t y0 = top ? 0 : -r;
    const int64_t sh = h + (top ? 0 : r) + (bottom ? 0 : r);
    const float* p = piece(src(x0, y0), fullWidth, sh, pw, h + 2 * r, top ? r : 0, left ? r : 0);
    run(p + r * pw + r, pw * e, 0, 0, w, h);
    return StatusNoError;
  }

  // Strips.
  if (top) {
    const float* p = piece(src(x0, 0), fullWidth, 2 * r, pw, 3 * r, r, left ? r : 0);
    run(p + r * pw + r, pw * e, 0, 0, w, r);
  }
  if (bottom) {
    const float* p = piece(src(x0, h - 2 * r), fullWidth, 2 * r, pw, 3 * r, 0, left ? r : 0);
    run(p + r * pw + r, pw * e, 0, h - r, w, r);
  }
  const int64_t t = top ? r : 0, b = bottom ? h - r : h, n = b - t;
  if (!left && !right) {
    runLarge(0, t, w, n);
    return StatusNoError;
  }
  const int64_t sw = 3 * r;
  if (left) {
    const float* p = piece(src(0, t - r), 2 * r, n + 2 * r, sw, n + 2 * r, 0, r);
    run(p + r * sw + r, sw * e, 0, t, r, n);
    if (!right) {
      runLarge(r, t, w - r, n);
      return StatusNoError;
    }
  }
  if (right) {
    const float* p = piece(src(w - 2 * r, t - r), 2 * r, n + 2 * r, sw, n + 2 * r, 0, 0);
    run(p + r * sw + r, sw * e, w - r, t, r, n);
  }
  const int64_t m0 = left ? r : 0;
  runLarge(m0, t, w - r - m0, n);
  return StatusNoError;
}

void laplacianWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                       ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                       uint8_t* pBuffer) {
  fixedKernelBorderWorker(reinterpret_cast<const uint8_t*>(pSrc), srcStep,
                          reinterpret_cast<uint8_t*>(pDst), dstStep, roiSize, mask, borderType,
                          &borderValue, pBuffer, DataType32f, 1, 0);
}

}  // namespace oxv::fixed
