// Inpainting run: checks, the copy, the band and boundary gradients, and the
// filling of the listed pixels in key order, for one or three channels and
// both methods.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "border/border.h"
#include "distance/inpaint.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "oxvcv.h"

namespace oxv::distance {

namespace {

// The run's view of a built state and the caller's destination grid.
struct RunContext {
  // A copy of the header whose pointers still lead into the caller's state, which the run writes:
  // image offsets, gradients and work flags. Two runs at once on one state would overwrite each
  // other.
  InpaintHeader h;
  uint8_t* dst;  // the grid's first pixel in the destination
  int64_t dstStep;
  int64_t W, H;
  int32_t r;
};

// Also settles the INT32_MIN that truncToInt32 returns for NaN or out-of-range values: it becomes
// 0.
inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Sets pixel p of the destination to a weighted mean of the known pixels q around it; method 0
// adds a bounded gradient term. Pixels filled earlier in the run count as known, so the result
// depends on the key order and on gradients and flags refreshed after each fill.
template <int C, int kMethod>
void fillPixel(const RunContext& rc, int32_t x, int32_t y) {
  const InpaintHeader& h = rc.h;
  const int64_t W = rc.W, H = rc.H, r = rc.r;
  const int64_t mis = h.maskImageStep, dElems = h.distanceStep / 4, gElems = h.gradientStep / 2;
  const uint8_t* work = h.workImage;
  const int64_t mp = y * mis + x, dp = y * dElems + x, gp = y * gElems + int64_t{2} * C * x;
  uint8_t* Ip = rc.dst + y * rc.dstStep + int64_t{x} * C;
  const float Tp = h.distanceImage[dp];
  int32_t Dx = 0, Dy = 0;  // method 0: p's distance-gradient pair
  if constexpr (kMethod == 0) {
    const int16_t* Dp = h.distanceGradientImage + y * (h.distanceGradientStep / 2) + 2 * int64_t{x};
    Dx = Dp[0];
    Dy = Dp[1];
  }

  float S[C] = {}, Jx[C] = {}, Jy[C] = {};
  // Method 0 weights come from position and distance alone, so one sum serves all channels; method
  // 1 weights use each channel's own gradient.
  float Wsum[kMethod == 0 ? 1 : C];
  // Starting above zero makes a pixel without any known neighbour divide 0 by 1e-30 and end as 0
  // instead of NaN.
  for (float& w : Wsum) w = 1e-30f;

  // One known neighbour q: toX, toY from q to p; `d` the table's weight, or
  // on the edge path d2 (the weight is then formed here).
  const auto take = [&](int32_t toX, int32_t toY, bool edge, float d, const uint8_t* Iq,
                        const int16_t* gq, float Tq) {
    if constexpr (kMethod == 0) {
      // Dot product of the step from q to p with the distance gradient, which is stored times
      // 4096; the 2^-12 in lev takes that out. For toX = 1, toY = 0, Dx = 4096, |Tq - Tp| = 1 and
      // dw = 1, w is 4096 * 2^-12 / 2 = 0.5. An exact 0 is replaced so that w stays positive.
      float dir = static_cast<float>(toX * Dx + toY * Dy);
      if (dir == 0.0f) dir = 2.5e-25f;
      const float lev = 0x1p-12f / (1.0f + std::fabs(Tq - Tp));
      const float dw = edge ? 1.0f / (d * std::sqrt(d)) : d;
      const float w = std::fabs(dw * lev * dir);
      for (int c = 0; c < C; ++c) {
        S[c] += w * static_cast<float>(Iq[c]);
        Jx[c] -= w * static_cast<float>(gq[2 * c]) * static_cast<float>(toX);
        Jy[c] -= w * static_cast<float>(gq[2 * c + 1]) * static_cast<float>(toY);
      }
      Wsum[0] += w;
    } else {
      for (int c = 0; c < C; ++c) {
        const int32_t gx = gq[2 * c], gy = gq[2 * c + 1];
        // Cross product of gradient and step. Divided by both lengths it is the sine of their
        // angle, so neighbours across the gradient count most. Step (1, 0), gradient (0, 20) and
        // d2 = 1 give 1/2 * 20 / 20 = 0.5. A non-zero cross implies m > 0, so the division is
        // defined.
        const int32_t cross = toY * gx - toX * gy;
        float w;
        if (cross != 0) {
          const float m = static_cast<float>(gx * gx + gy * gy);
          const float ac = static_cast<float>(cross < 0 ? -cross : cross);
          w = edge ? (1.0f / (d * d + 1.0f)) * ac / std::sqrt(d * m) : d * ac / std::sqrt(m);
        } else {
          // Flat gradient, or one parallel to the step: a token weight. A window holding nothing
          // else sums to less than 1e-4 and ends in the fallback.
          w = edge ? 1e-6f / (d * d + 1.0f) : d * 1e-6f;
        }
        S[c] += w * static_cast<float>(Iq[c]);
        Wsum[c] += w;
      }
    }
  };

  // True when the whole window fits in the grid, for example x from 3 to 6 with r = 3 and W = 10.
  // The stored offsets then need no bounds checks.
  const bool table = x - r >= 0 && x + r < W && y - r >= 0 && y + r < H;
  if (table) {
    const InpaintNeighbour* e = h.neighbours;
    for (int32_t k = 0; k < h.neighbourCount; ++k, ++e) {
      // Non-zero means pending: pixels whose turn has not come are left out, while those already
      // filled take part.
      if (work[mp + e->maskOffset] != 0) continue;
      take(e->toPixelX, e->toPixelY, false, e->weight, Ip + e->imageOffset,
           h.gradientImage + gp + e->gradientOffset, h.distanceImage[dp + e->distanceOffset]);
    }
  } else {
    const float rr = static_cast<float>(r * r);
    for (int64_t qy = y - r < 0 ? 0 : y - r; qy <= (y + r < H ? y + r : H - 1); ++qy)
      for (int64_t qx = x - r < 0 ? 0 : x - r; qx <= (x + r < W ? x + r : W - 1); ++qx) {
        if (work[qy * mis + qx] != 0) continue;
        const int32_t toX = static_cast<int32_t>(x - qx), toY = static_cast<int32_t>(y - qy);
        const float d2 = static_cast<float>(toX * toX + toY * toY);
        // (p itself is skipped even where a key names an unmasked pixel.)
        if (rr < d2 || d2 == 0.0f) continue;
        take(toX, toY, true, d2, rc.dst + qy * rc.dstStep + qx * C,
             h.gradientImage + qy * gElems + 2 * C * qx, h.distanceImage[qy * dElems + qx]);
      }
  }

  // Fallback where the weights vanished: the known direct neighbours.
  const auto fallback = [&](int c0, int c1, float& w) {
    // With pending bytes of 255, w grows by 255 per known neighbour and S carries the same factor:
    // known values 100 and 200 give 76500 / 510 = 150. The quotient is a plain mean only as long
    // as pending flags are exactly 255.
    if (table) {
      const int64_t off[4] = {-mis, -1, 1, mis};
      const int64_t img[4] = {-rc.dstStep, -C, C, rc.dstStep};
      int32_t flags = 0;
      int32_t sum[C] = {};
      for (int i = 0; i < 4; ++i) {
        flags += work[mp + off[i]];
        if (work[mp + off[i]] == 0)
          for (int c = c0; c < c1; ++c) sum[c] += Ip[img[i] + c];
      }
      for (int c = c0; c < c1; ++c) S[c] = 255.0f * static_cast<float>(sum[c]);
      w += static_cast<float>(1020 - flags);
    } else {
      const int64_t nx[4] = {x, x - 1, x + 1, x}, ny[4] = {y - 1, y, y, y + 1};
      // Near the grid's edge each neighbour is bounds-checked and counts as 1, on top of the
      // negligible sums gathered so far.
      for (int i = 0; i < 4; ++i) {
        if (nx[i] < 0 || nx[i] >= W || ny[i] < 0 || ny[i] >= H) continue;
        if (work[ny[i] * mis + nx[i]] != 0) continue;
        const uint8_t* In = rc.dst + ny[i] * rc.dstStep + nx[i] * C;
        for (int c = c0; c < c1; ++c) S[c] += static_cast<float>(In[c]);
        w += 1.0f;
      }
    }
  };

  if constexpr (kMethod == 0) {
    // The gradient term is normalised, so even vanishing weights would shift the result by up to
    // about 1.4; it is therefore cleared along with them.
    if (Wsum[0] < 1e-4f) {
      fallback(0, C, Wsum[0]);
      for (int c = 0; c < C; ++c) Jx[c] = Jy[c] = 0.0f;
    }
    for (int c = 0; c < C; ++c) {
      const double jx = Jx[c], jy = Jy[c];
      const float root = static_cast<float>(std::sqrt(jx * jx + jy * jy));
      // The last term stays within about 1.41: J = (3, 4) gives 7 / 5 = 1.4, so a mean of 100
      // becomes 101.9 and is stored as 101. The 1e-20 turns 0 / 0 into 0.
      const double v = static_cast<double>(S[c] / Wsum[0]) + 0.5 +
                       (jx + jy) / (static_cast<double>(root) + 1e-20);
      Ip[c] = clampByte(truncToInt32(v));
    }
  } else {
    for (int c = 0; c < C; ++c) {
      if (Wsum[c] < 1e-4f) fallback(c, c + 1, Wsum[c]);
      Ip[c] = clampByte(truncToInt32(S[c] / Wsum[c] + 0.5f));
    }
  }
}

// All argument checks come before the first write, so a call they refuse leaves destination and
// state as they were. Their order decides which status a call with several bad arguments gets.
template <int C>
StatusCode inpaintRun(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                      ImageSize roiSize, InpaintState* pState, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::notNull(pState));
  OXV_CHECK(check::size(roiSize.width));
  OXV_CHECK(check::size(roiSize.height));
  const InpaintHeader h = loadInpaintHeader(pState);
  if (roiSize.width != h.roiSize.width || roiSize.height != h.roiSize.height)
    return StatusSizeError;
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, C));
  OXV_CHECK(check::stepCovers(dstStep, roiSize.width, C));
  // An empty mask returns right after the copy without touching the buffer, so null is accepted
  // then.
  if (h.maskCount != 0) OXV_CHECK(check::notNull(pBuffer));
  if (h.channels != C) return StatusChannelCountError;
  // A record no Init laid at this address (never initialised, moved,
  // overwritten) would send the run anywhere through its pointers.
  if (!inpaintStateIntact(h, pState)) return StatusBadArgument;
  const int32_t r = h.maskCount != 0 ? static_cast<int32_t>(h.radius) : 0;
  // The largest imageOffset is r * dstStep + r * C and must fit the record's 32 bits. With r = 100
  // and dstStep = 30000000 it exceeds 3000000000, above 2147483647, and the call is refused before
  // step 3 forms it.
  const Checked reach = Checked(r) * dstStep + Checked(r) * C;
  if (!reach.fits() || reach.value() > kInt32Max) return StatusSizeTooLarge;
  RowSpan read, written;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, roiSize.height - 1, roiSize.width, C, 0, 0, &read));
  OXV_CHECK(
      check::planeSpan(pDst, dstStep, 0, roiSize.height - 1, roiSize.width, C, 0, 0, &written));
  // Exact in-place use skips the copy; any other overlap is refused, since copying could overwrite
  // source pixels before they are read.
  const bool samePlane = pSrc == pDst && srcStep == dstStep;
  if (!samePlane && rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;

  // 1, 2: the copy; nothing more for an empty mask.
  if (!samePlane) {
    if constexpr (C == 1)
      copyRegion_8u_C1R(pSrc, srcStep, pDst, dstStep, roiSize);
    else
      copyRegion_8u_C3R(pSrc, srcStep, pDst, dstStep, roiSize);
  }
  if (h.maskCount < 1) return StatusNoError;

  RunContext rc{h, pDst + static_cast<int64_t>(h.gridRect.y) * dstStep +
                       static_cast<int64_t>(h.gridRect.x) * C,
                dstStep, h.gridSize.width, h.gridSize.height, r};
  const ImageSize grid = h.gridSize;
  const int64_t mis = h.maskImageStep;

  // 3: image offsets, walked as Init walked the table.
  int32_t k = 0;
  forEachWindowOffset(r, h.radius, [&](int32_t dx, int32_t dy) {
    h.neighbours[k++].imageOffset = dy * dstStep + dx * C;
  });

  // 4: both gradient planes by one fill.
  std::memset(h.gradientImage, 0,
              static_cast<size_t>(int64_t{h.gradientStep + h.distanceGradientStep} * grid.height));

  // 5, 6: band and boundary (dilation minus mask) with their gradients.
  const auto ring = [&](const MorphologyBorderSpec* spec) {
    oxviDilateBorder_8u_C1R(h.maskImage, h.maskImageStep, h.workImage, h.maskImageStep, grid,
                            BorderReplicate, 0, spec, pBuffer);
    subtractScaled_8u_C1R(h.maskImage, h.maskImageStep, h.workImage, h.maskImageStep, h.workImage,
                          h.maskImageStep, grid, 0);
  };
  const bool m0 = h.method == 0;
  ring(h.windowSpec);
  if constexpr (C == 1) {
    (m0 ? inpaintBandGradient_8u_C1R : inpaintBandGradientAbs_8u_C1R)(
        rc.dst, dstStep, h.gradientImage, h.gradientStep, h.workImage, mis, grid);
  } else {
    (m0 ? inpaintBandGradient_8u_C3R : inpaintBandGradientAbs_8u_C3R)(
        rc.dst, dstStep, h.gradientImage, h.gradientStep, h.workImage, mis, grid);
  }
  // Has to follow the band step, because the boundary kernels only correct what the band kernels
  // stored.
  ring(h.crossSpec);
  if constexpr (C == 1) {
    (m0 ? inpaintBoundaryGradient_8u_C1R : inpaintBoundaryGradientAbs_8u_C1R)(
        rc.dst, dstStep, h.gradientImage, h.gradientStep, h.workImage, mis, h.maskImage, mis,
        grid);
  } else {
    (m0 ? inpaintBoundaryGradient_8u_C3R : inpaintBoundaryGradientAbs_8u_C3R)(
        rc.dst, dstStep, h.gradientImage, h.gradientStep, h.workImage, mis, h.maskImage, mis,
        grid);
  }
  // The scale factor -12 stores slopes times 4096, which the 2^-12 in fillPixel's lev cancels; the
  // two must change together.
  if (m0)
    inpaintDistanceGradient_32f16s_C1R(h.distanceImage, h.distanceStep, h.distanceGradientImage,
                                       h.distanceGradientStep, h.maskImage, mis, grid, -12);

  // 7: pending flags.
  const StatusCode status = copyRegion_8u_C1R(h.maskImage, h.maskImageStep, h.workImage,
                                              h.maskImageStep, grid);

  // 8, 9: fill in key order, then refresh the gradients around the pixel.
  const uint32_t gw = static_cast<uint32_t>(grid.width);
  for (int32_t i = 0; i < h.keyCount; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &h.orderKeys[i], sizeof bits);
    // The low 28 bits hold the raster index: in a grid 100 wide, index 250 is y = 2, x = 50.
    const uint32_t index = static_cast<uint32_t>(bits & kInpaintIndexMask);
    const int32_t y = static_cast<int32_t>(index / gw), x = static_cast<int32_t>(index % gw);
    if (m0) {
      fillPixel<C, 0>(rc, x, y);
    } else {
      fillPixel<C, 1>(rc, x, y);
    }
    // Comes after the fill, and from here on later pixels may use this one. Method 1's update
    // leaves the flag alone, so without this line its filled pixels would stay pending.
    h.workImage[y * mis + x] = 0;
    if constexpr (C == 1) {
      if (m0)
        inpaintUpdateGradient_8u_C1R(rc.dst, dstStep, h.gradientImage, h.gradientStep,
                                     h.workImage, mis, grid, y, x);
      else
        inpaintUpdateGradientAbs_8u_C1R(rc.dst, dstStep, h.gradientImage, h.gradientStep,
                                        h.workImage, mis, grid, y, x);
    } else {
      if (m0)
        inpaintUpdateGradient_8u_C3R(rc.dst, dstStep, h.gradientImage, h.gradientStep,
                                     h.workImage, mis, grid, y, x);
      else
        inpaintUpdateGradientAbs_8u_C3R(rc.dst, dstStep, h.gradientImage, h.gradientStep,
                                        h.workImage, mis, grid, y, x);
    }
  }
  return status;
}

}  // namespace

}  // namespace oxv::distance

using namespace oxv::distance;

extern "C" {

// C entry for one channel. A state built for another channel count ends in StatusChannelCountError
// once the earlier checks pass.
OXV_API StatusCode oxviInpaint_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize, InpaintState* pState,
                                      uint8_t* pBuffer) {
  return inpaintRun<1>(pSrc, srcStep, pDst, dstStep, roiSize, pState, pBuffer);
}

OXV_API StatusCode oxviInpaint_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize, InpaintState* pState,
                                      uint8_t* pBuffer) {
  return inpaintRun<3>(pSrc, srcStep, pDst, dstStep, roiSize, pState, pBuffer);
}

}  // extern "C"
