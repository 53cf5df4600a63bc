// Optical flow: the window functions, the gradient windows and the bilinear
// sampling of 16s derivative planes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/check.h"
#include "tracking/optical_flow.h"
#include "tracking/optical_flow_rows.h"
#include "tracking/subpix.h"

namespace oxv::flow {
namespace {

using subpix::WindowAxis;

// Cuts sub-pixel windows out of an image, derives horizontal and vertical gradients of a patch,
// and resamples int16_t planes bilinearly. The three window entry points share one template that
// checks its arguments, clips the window to the source, builds a weight record and hands the rest
// to a row kernel of subpix.h. The gradient entry points share a two-pass driver that works
// through float buffers supplied by the caller. The int16_t gradient and bilinear functions take
// their row routines from activeRows(), and the plain versions of those routines stand at the end.
// Gradient and bilinear functions check no pointers or steps.
template <typename T>
T* byteAt(T* base, int64_t bytes) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + bytes);
}

inline int16_t round16s(float v) {
  // Under the caller's rounding mode; NaN cannot occur (finite inputs).
  const long r = std::lrintf(v);
  // The clamp follows the rounding: 40000.0 stores 32767 instead of wrapping to a negative value.
  return static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

enum class Form { k32f, k16u32f, k8u16u };

template <Form F, typename S, typename D>
StatusCode subpixWindow(const S* pSrc, int32_t srcStep, ImageSize srcRoi, D* pDst, int32_t dstStep,
                        ImageSize dstRoi, ImagePointF point, ImagePoint* pMin, ImagePoint* pMax,
                        int32_t scaleFactor) {
  // The first failing check decides the status, and nothing is written until all of them have
  // passed.
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::notNull(pMin, pMax));
  OXV_CHECK(check::size(srcRoi.height, srcRoi.width));
  OXV_CHECK(check::size(dstRoi.height, dstRoi.width));
  OXV_CHECK(check::stepCovers(srcStep, srcRoi.width, sizeof(S)));
  OXV_CHECK(check::stepCovers(dstStep, dstRoi.width, sizeof(D)));
  if constexpr (F != Form::k8u16u) OXV_CHECK(check::stepAligned(srcStep, sizeof(S)));
  OXV_CHECK(check::stepAligned(dstStep, sizeof(D)));
  // Only NaN is refused; an infinite coordinate goes on to the placement, which clamps the corner.
  if (std::isnan(point.x) || std::isnan(point.y)) return StatusBadArgument;

  const WindowAxis ax = subpix::placeWindowAxis(point.x, dstRoi.width, srcRoi.width);
  const WindowAxis ay = subpix::placeWindowAxis(point.y, dstRoi.height, srcRoi.height);
  // Stored before the test for an empty range, so a window wholly outside the source still returns
  // StatusNoError with max = min - 1 on the empty axis and pDst untouched.
  pMin->x = static_cast<int32_t>(ax.lo);
  pMin->y = static_cast<int32_t>(ay.lo);
  pMax->x = static_cast<int32_t>(ax.hi);
  pMax->y = static_cast<int32_t>(ay.hi);
  if (ax.hi < ax.lo || ay.hi < ay.lo) return StatusNoError;

  // Both bounds are inclusive: lo = 2 and hi = 6 make 5 pixels.
  const int64_t width = ax.hi - ax.lo + 1, height = ay.hi - ay.lo + 1;
  // start indexes the source and lo the destination, so a window cut at the left or top edge
  // begins further inside pDst. The row offsets are formed in 64 bits because step times row can
  // exceed 32.
  const S* src = byteAt(pSrc, ay.start * int64_t{srcStep}) + ax.start;
  D* dst = byteAt(pDst, ay.lo * int64_t{dstStep}) + ax.lo;
  // Bytes from the end of one row's pixels to the start of the next: a step of 256 with 20 floats
  // leaves 176.
  const int64_t srcGap = srcStep - width * int64_t{sizeof(S)};
  const int64_t dstGap = dstStep - width * int64_t{sizeof(D)};
  const uint64_t sStep = static_cast<uint64_t>(srcStep), dStep = static_cast<uint64_t>(dstStep);
  if constexpr (F == Form::k8u16u) {
    subpix::SubpixWeightsQ14 rec{};
    // The weights add up to 16384, so a flat source of 100 gives 1638400; scaleFactor 0 shifts by
    // 14 and stores 100, scaleFactor 1 shifts by 15 and stores 50.
    subpix::fillWeightsQ14(subpix::makeQ14(ax.fraction, ay.fraction), true, scaleFactor, &rec);
    subpix::copySubpixKernel_8u16u_C1RSfs(src, dst, &rec, srcGap, dstGap,
                                          static_cast<uint64_t>(height),
                                          static_cast<uint64_t>(width), sStep);
  } else {
    const float floorFy = F == Form::k32f ? kFloorFy32f : kFloorFy16u;
    // rowRatio is (1 - fy) / fy, so a fraction of 0 would make it infinite and spoil the carried
    // rows. fx is never a divisor and needs no floor.
    const float fy = std::max(ay.fraction, floorFy);
    subpix::SubpixWeights32f rec;
    subpix::makeWeights32f(ax.fraction, fy, &rec);
    if constexpr (F == Form::k32f) {
      // A window of 64 x 64 still takes the two-row carried kernel, 65 x 10 the direct one. The
      // two round differently, so moving this limit can change low bits of the results.
      if (height > 64 || width > 64)
        subpix::copySubpixKernel_32f_C1R(src, dst, &rec, srcGap, dstGap,
                                         static_cast<uint64_t>(height),
                                         static_cast<uint64_t>(width), sStep);
      else
        subpix::copySubpixSmall_32f_C1R(src, dst, &rec, srcGap, dstGap,
                                        static_cast<uint64_t>(height),
                                        static_cast<uint64_t>(width), sStep, dStep);
    } else {
      // Used at every width, unlike copySubpix, which turns to the narrow carried kernel up to 128
      // pixels.
      subpix::copySubpixWide_16u32f_C1R(src, dst, &rec, srcGap, dstGap,
                                        static_cast<uint64_t>(height),
                                        static_cast<uint64_t>(width), sStep, dStep);
    }
  }
  return StatusNoError;
}

// The two passes of a gradient window over one row each; In is float or
// int16_t, Out the same with the rounding of the 16s form.
template <typename In>
void scharrAcross(const In* s, float* hd, float* hs, int64_t n) {
  // Reads n + 2 source elements to produce n.
  for (int64_t x = 0; x < n; ++x) {
    const float a = static_cast<float>(s[x]), b = static_cast<float>(s[x + 1]),
                c = static_cast<float>(s[x + 2]);
    hd[x] = c - a;
    // The weights are 3/32, 10/32 and 3/32, exact in binary, with sum 0.5. That halves the
    // difference taken across two pixels, so a ramp of 1 per pixel yields a gradient of 1.
    const float t0 = 0.09375f * a, t1 = 0.3125f * b, t2 = 0.09375f * c;
    hs[x] = (t0 + t1) + t2;
  }
}

template <typename Out>
void scharrDown(const float* d0, const float* d1, const float* d2, const float* s0,
                const float* s2, Out* ox, Out* oy, int64_t n) {
  for (int64_t x = 0; x < n; ++x) {
    const float t0 = 0.09375f * d0[x], t1 = 0.3125f * d1[x], t2 = 0.09375f * d2[x];
    const float gx = (t0 + t1) + t2;
    // The middle smoothed row has weight zero in this difference, which is why it is not passed
    // in.
    const float gy = s2[x] - s0[x];
    if constexpr (std::is_same_v<Out, float>) {
      ox[x] = gx;
      oy[x] = gy;
    } else {
      // Rounded once, after both passes. Columns going from -32768 to 32767 give 65535 * 0.5 =
      // 32767.5, which rounds to 32768 under round-to-nearest and is then clamped to 32767.
      ox[x] = round16s(gx);
      oy[x] = round16s(gy);
    }
  }
}

// The two passes of a gradient window, a row at a time by across and down.
template <typename In, typename Out, typename Across, typename Down>
void scharrWindow(const In* pSrc, int64_t srcStep, int64_t rows, int64_t cols, Out* pDx,
                  int64_t dxStep, Out* pDy, int64_t dyStep, float* diff, float* smooth,
                  Across across, Down down) {
  // A patch without a full 3 x 3 neighbourhood leaves outputs and buffers untouched.
  if (rows < 3 || cols < 3) return;
  const int64_t n = cols - 2;
  // Rows are packed n floats apart, so each buffer must hold rows * (cols - 2) floats: a 5 x 7
  // patch needs 25 and yields 3 x 5 gradients.
  for (int64_t r = 0; r < rows; ++r) across(byteAt(pSrc, r * srcStep), diff + r * n, smooth + r * n, n);
  for (int64_t y = 0; y + 2 < rows; ++y) {
    // Output row y combines buffered rows y to y + 2, so output (0, 0) belongs to source pixel (1,
    // 1).
    const float* d0 = diff + y * n;
    const float* s0 = smooth + y * n;
    down(d0, d0 + n, d0 + 2 * n, s0, s0 + 2 * n, byteAt(pDx, y * dxStep), byteAt(pDy, y * dyStep),
         n);
  }
}

}  // namespace

StatusCode opticalFlowSubpixWindow_32f(const float* pSrc, int32_t srcStep, ImageSize srcRoiSize,
                                       float* pDst, int32_t dstStep, ImageSize dstRoiSize,
                                       ImagePointF point, ImagePoint* pMin, ImagePoint* pMax) {
  // The float forms never read the scale factor; 0 is a filler.
  return subpixWindow<Form::k32f>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, point,
                                  pMin, pMax, 0);
}

StatusCode opticalFlowSubpixWindow_16u32f(const uint16_t* pSrc, int32_t srcStep,
                                          ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                          ImageSize dstRoiSize, ImagePointF point,
                                          ImagePoint* pMin, ImagePoint* pMax) {
  return subpixWindow<Form::k16u32f>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, point,
                                     pMin, pMax, 0);
}

StatusCode opticalFlowSubpixWindow_8u16u(const uint8_t* pSrc, int32_t srcStep,
                                         ImageSize srcRoiSize, uint16_t* pDst, int32_t dstStep,
                                         ImageSize dstRoiSize, ImagePointF point,
                                         ImagePoint* pMin, ImagePoint* pMax, int32_t scaleFactor) {
  return subpixWindow<Form::k8u16u>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, point,
                                    pMin, pMax, scaleFactor);
}

void opticalFlowScharrWindow_32f(const float* pSrc, int64_t srcStep, int64_t rows, int64_t cols,
                                 float* pDx, int64_t dxStep, float* pDy, int64_t dyStep,
                                 float* pHorizDiff, float* pHorizSmooth) {
  scharrWindow(pSrc, srcStep, rows, cols, pDx, dxStep, pDy, dyStep, pHorizDiff, pHorizSmooth,
               scharrAcross<float>, scharrDown<float>);
}

void opticalFlowScharrWindow_8u(const int16_t* pSrc, int64_t srcStep, int64_t rows, int64_t cols,
                                int16_t* pDx, int64_t dxStep, int16_t* pDy, int64_t dyStep,
                                float* pHorizDiff, float* pHorizSmooth) {
  // Samples and gradients here are int16_t despite the suffix; only the buffers between the passes
  // are float.
  const FlowRows& active = activeRows();
  scharrWindow(pSrc, srcStep, rows, cols, pDx, dxStep, pDy, dyStep, pHorizDiff, pHorizSmooth,
               active.scharrAcross8u, active.scharrDown8u);
}

void opticalFlowBilinearWindow_16s(const int16_t* pSrc, int16_t* pDst, const float* pWeights,
                                   int64_t srcGap, int64_t dstGap, int64_t height, int64_t width,
                                   int64_t srcStep, int64_t dstStep) {
  (void)srcGap;
  (void)dstGap;
  // Takes the first of four copies of each weight, the spacing of w00, w10, w01 and w11 in
  // SubpixWeights32f.
  const float w[4] = {pWeights[0], pWeights[4], pWeights[8], pWeights[12]};
  const auto row = activeRows().bilinear16s;
  for (int64_t y = 0; y < height; ++y) {
    const int16_t* s0 = byteAt(pSrc, y * srcStep);
    row(s0, byteAt(s0, srcStep), byteAt(pDst, y * dstStep), width, w);
  }
}

namespace {

void bilinearRowPlain(const int16_t* s0, const int16_t* s1, int16_t* d, int64_t n, const float* w) {
  for (int64_t x = 0; x < n; ++x) {
    const float a = w[0] * static_cast<float>(s0[x]), b = w[1] * static_cast<float>(s0[x + 1]);
    const float c = w[2] * static_cast<float>(s1[x]), e = w[3] * static_cast<float>(s1[x + 1]);
    // Float addition is not associative, so regrouping this sum can change the last bit before
    // rounding.
    d[x] = round16s((a + b) + (c + e));
  }
}

void sums8uPlain(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
                 int64_t stride, int64_t rows, int64_t n, bool gram, int64_t* out) {
  int64_t xx = 0, xy = 0, yy = 0, bx = 0, by = 0;
  for (int64_t y = 0; y < rows; ++y) {
    // stride counts elements, not bytes, and is common to all four planes.
    const int64_t o = y * stride;
    for (int64_t x = o; x < o + n; ++x) {
      const int32_t dx = ix[x], dy = iy[x];
      // The samples are reread as signed, so 40000 counts as -25536.
      const int32_t diff =
          int32_t{static_cast<int16_t>(a[x])} - int32_t{static_cast<int16_t>(b[x])};
      if (gram) {
        xx += dx * dx;
        xy += dx * dy;
        yy += dy * dy;
      }
      // The product is formed in 32 bits and just fits: at most 65535 * 32768 = 2147450880, below
      // 2^31. The running sums need 64.
      bx += diff * dx;
      by += diff * dy;
    }
  }
  // Without gram the first three entries keep their old values. They depend on ix and iy alone, so
  // they stay valid while only a or b changes.
  if (gram) {
    out[0] = xx;
    out[1] = xy;
    out[2] = yy;
  }
  out[3] = bx;
  out[4] = by;
}

int64_t sqDiff8uPlain(const uint16_t* a, const uint16_t* b, int64_t stride, int64_t rows,
                      int64_t n) {
  int64_t s = 0;
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = y * stride; x < y * stride + n; ++x) {
      // Widened before squaring, since 65535 squared is 4294836225 and exceeds 32 bits signed.
      const int64_t d = int64_t{static_cast<int16_t>(a[x])} - int64_t{static_cast<int16_t>(b[x])};
      s += d * d;
    }
  return s;
}

// Entries are matched by position, so their order must follow FlowRows.
const FlowRows kPlain{bilinearRowPlain, sums8uPlain, sqDiff8uPlain, scharrAcross<int16_t>,
                      scharrDown<int16_t>};

}  // namespace

const FlowRows& plainRows() { return kPlain; }

}  // namespace oxv::flow
