// Inpainting: the image gradient pairs of the band, the boundary and the
// updates after each fill, for both rules and one or three channels, and the
// distance gradient.  Pairs are (gx, gy) per channel, C3 order gx0, gy0, gx1,
// gy1, gx2, gy2.
//
// Along one axis, with I the pixel and I-, I+ its neighbours:
//   available   signed (method 0)   non-negative (method 1)
//   both        2 (I+ - I-)         |I - I-| + |I+ - I|
//   only I+     I+ - I              2 |I+ - I|
//   only I-     I - I-              2 |I - I-|
//   neither     0                   0
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "distance/inpaint.h"

namespace oxv::distance {

namespace {

// Turns up to three samples along one axis (m before the pixel, c at it, p after it) into one
// gradient component, by the signed or the non-negative rule. Byte samples keep each result within
// -510 to 510, so the casts to int16_t lose nothing.
template <bool kAbs>
struct Rule {
  static int16_t both(int m, int c, int p) {
    // For m = 10, c = 20, p = 40 the signed rule gives 2 * 30 = 60 and ignores c; the non-negative
    // one gives 10 + 20 = 30, so a lone bright pixel between equal neighbours still registers
    // there.
    return static_cast<int16_t>(kAbs ? std::abs(c - m) + std::abs(p - c) : 2 * (p - m));
  }
  // In the non-negative rule the doubling puts a single difference on the scale of the
  // two-difference sum in both(): c = 20, p = 40 gives 40, against 20 for the signed rule.
  static int16_t plus(int c, int p) { return static_cast<int16_t>(kAbs ? 2 * std::abs(p - c) : p - c); }
  static int16_t minus(int m, int c) {
    return static_cast<int16_t>(kAbs ? 2 * std::abs(c - m) : c - m);
  }
  // The component from whichever neighbours are available; 0 with none.
  static int16_t pick(bool hasMinus, bool hasPlus, int m, int c, int p) {
    // A sample whose flag is false never enters the result, so callers pass 0 for a pixel they
    // must not load.
    if (hasMinus && hasPlus) return both(m, c, p);
    if (hasPlus) return plus(c, p);
    if (hasMinus) return minus(m, c);
    return 0;
  }
};

// A grid plane of channel bytes: pixel (x, y), channel c.
struct Pixels {
  const uint8_t* base;
  int64_t step;
  int C;
  int at(int64_t x, int64_t y, int c) const { return base[y * step + x * C + c]; }
};

// The step counts bytes but pixels count 16-bit units, hence the detour through uint8_t for the
// row. With C = 3, x = 2, c = 1 the pair starts 12 + 2 = 14 units into the row.
inline int16_t* pairAt(int16_t* g, int64_t gradStep, int C, int64_t x, int64_t y, int c) {
  return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(g) + y * gradStep) + 2 * C * x +
         2 * c;
}

// First of the two gradient passes. It respects the grid's edges but not the mask, so beside the
// hole it also differences pixels still to be filled; boundaryGradient must run afterwards to
// replace those components.
template <int C, bool kAbs>
void bandGradient(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad, int64_t gradStep,
                  const uint8_t* pBand, int64_t bandStep, ImageSize grid) {
  using R = Rule<kAbs>;
  const Pixels I{pSrc, srcStep, C};
  const int64_t W = grid.width, H = grid.height;
  for (int64_t y = 0; y < H; ++y) {
    const uint8_t* band = pBand + y * bandStep;
    for (int64_t x = 0; x < W; ++x) {
      if (band[x] == 0) continue;
      const bool l = x > 0, rt = x + 1 < W, u = y > 0, dn = y + 1 < H;
      for (int c = 0; c < C; ++c) {
        int16_t* g = pairAt(pGrad, gradStep, C, x, y, c);
        const int v = I.at(x, y, c);
        // The conditional operators skip the load itself, so no pixel outside the grid is read. A
        // grid one pixel wide has neither side and gets 0.
        g[0] = R::pick(l, rt, l ? I.at(x - 1, y, c) : 0, v, rt ? I.at(x + 1, y, c) : 0);
        g[1] = R::pick(u, dn, u ? I.at(x, y - 1, c) : 0, v, dn ? I.at(x, y + 1, c) : 0);
      }
    }
  }
}

// Second pass, over the pixels flagged in pBoundary. It stores only components with a closed side
// and leaves the others as bandGradient wrote them, so the boundary must lie inside the band.
template <int C, bool kAbs>
void boundaryGradient(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad, int64_t gradStep,
                      const uint8_t* pBoundary, int64_t boundaryStep, const uint8_t* pMask,
                      int64_t maskStep, ImageSize grid) {
  using R = Rule<kAbs>;
  const Pixels I{pSrc, srcStep, C};
  const int64_t W = grid.width, H = grid.height;
  // Coordinates are tested before the mask byte is read, so a position off the grid is simply
  // closed.
  const auto open = [&](int64_t x, int64_t y) {
    return x >= 0 && x < W && y >= 0 && y < H && pMask[y * maskStep + x] == 0;
  };
  for (int64_t y = 0; y < H; ++y) {
    const uint8_t* boundary = pBoundary + y * boundaryStep;
    for (int64_t x = 0; x < W; ++x) {
      if (boundary[x] == 0) continue;
      const bool l = open(x - 1, y), rt = open(x + 1, y), u = open(x, y - 1), dn = open(x, y + 1);
      for (int c = 0; c < C; ++c) {
        int16_t* g = pairAt(pGrad, gradStep, C, x, y, c);
        const int v = I.at(x, y, c);
        // With both sides open the band's value stays. With only the right side masked, c = 20 and
        // m = 10, the signed 2 * (p - 10) gives way to 20 - 10 = 10, and the masked p no longer
        // counts.
        if (!(l && rt)) g[0] = R::pick(l, rt, l ? I.at(x - 1, y, c) : 0, v, rt ? I.at(x + 1, y, c) : 0);
        if (!(u && dn)) g[1] = R::pick(u, dn, u ? I.at(x, y - 1, c) : 0, v, dn ? I.at(x, y + 1, c) : 0);
      }
    }
  }
}

// Called once p = (x, y) has its colour: recomputes the pairs of p and of its direct neighbours,
// the only ones whose differences involve p. The work flag of p itself is not read; its neighbours
// take p as known regardless.
template <int C, bool kAbs>
void updateGradient(const uint8_t* pDst, int64_t dstStep, int16_t* pGrad, int64_t gradStep,
                    const uint8_t* pWork, int64_t workStep, ImageSize grid, int32_t y, int32_t x) {
  using R = Rule<kAbs>;
  const Pixels I{pDst, dstStep, C};
  const int64_t W = grid.width, H = grid.height;
  const auto inside = [&](int64_t qx, int64_t qy) { return qx >= 0 && qx < W && qy >= 0 && qy < H; };
  // The inside test comes first because axis also asks about pixels two steps away, which can lie
  // beyond the grid.
  const auto known = [&](int64_t qx, int64_t qy) {
    return inside(qx, qy) && pWork[qy * workStep + qx] == 0;
  };
  // One axis through p: component k of the pairs, unit step (ux, uy).
  const auto axis = [&](int k, int64_t ux, int64_t uy) {
    const auto px = [&](int t) { return x + t * ux; };
    const auto py = [&](int t) { return y + t * uy; };
    const bool km = known(px(-1), py(-1)), kp = known(px(1), py(1));
    for (int c = 0; c < C; ++c) {
      const auto v = [&](int t) { return I.at(px(t), py(t), c); };
      if (km || kp) {
        pairAt(pGrad, gradStep, C, x, y, c)[k] =
            R::pick(km, kp, km ? v(-1) : 0, v(0), kp ? v(1) : 0);
      }
      // The pixel before p has p on its plus side: two-sided if the pixel beyond it is known, else
      // one-sided if it is known itself. A neighbour still pending may get a provisional value
      // this way; fillPixel skips pending pixels, and that neighbour's own update rewrites the
      // component, since p is known by then.
      if (inside(px(-1), py(-1))) {
        int16_t* g = pairAt(pGrad, gradStep, C, px(-1), py(-1), c);
        if (known(px(-2), py(-2)))
          g[k] = R::both(v(-2), v(-1), v(0));
        else if (km)
          g[k] = R::plus(v(-1), v(0));
      }
      // Mirror case, with p on the minus side. For v(0) = 50, v(1) = 80 and v(2) not known, the
      // signed rule stores 30.
      if (inside(px(1), py(1))) {
        int16_t* g = pairAt(pGrad, gradStep, C, px(1), py(1), c);
        if (known(px(2), py(2)))
          g[k] = R::both(v(0), v(1), v(2));
        else if (kp)
          g[k] = R::minus(v(0), v(1));
      }
    }
  };
  axis(1, 0, 1);  // the column: gy
  axis(0, 1, 0);  // the row: gx
}

}  // namespace

// Defines six kernels for one channel count on top of the three templates. The signed update also
// clears p's work byte; the non-negative one takes pWork as const and leaves that to its caller.
#define OXV_INPAINT_GRADIENT_DEFINE(cn, C)                                                      \
  void inpaintBandGradient_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,        \
                                   int64_t gradStep, const uint8_t* pBand, int64_t bandStep,    \
                                   ImageSize grid) {                                            \
    bandGradient<C, false>(pSrc, srcStep, pGrad, gradStep, pBand, bandStep, grid);              \
  }                                                                                             \
  void inpaintBandGradientAbs_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,     \
                                      int64_t gradStep, const uint8_t* pBand,                   \
                                      int64_t bandStep, ImageSize grid) {                       \
    bandGradient<C, true>(pSrc, srcStep, pGrad, gradStep, pBand, bandStep, grid);               \
  }                                                                                             \
  void inpaintBoundaryGradient_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,    \
                                       int64_t gradStep, const uint8_t* pBoundary,              \
                                       int64_t boundaryStep, const uint8_t* pMask,              \
                                       int64_t maskStep, ImageSize grid) {                      \
    boundaryGradient<C, false>(pSrc, srcStep, pGrad, gradStep, pBoundary, boundaryStep, pMask,  \
                               maskStep, grid);                                                 \
  }                                                                                             \
  void inpaintBoundaryGradientAbs_8u_##cn(const uint8_t* pSrc, int64_t srcStep,                 \
                                          int16_t* pGrad, int64_t gradStep,                     \
                                          const uint8_t* pBoundary, int64_t boundaryStep,       \
                                          const uint8_t* pMask, int64_t maskStep,               \
                                          ImageSize grid) {                                     \
    boundaryGradient<C, true>(pSrc, srcStep, pGrad, gradStep, pBoundary, boundaryStep, pMask,   \
                              maskStep, grid);                                                  \
  }                                                                                             \
  void inpaintUpdateGradient_8u_##cn(const uint8_t* pDst, int64_t dstStep, int16_t* pGrad,      \
                                     int64_t gradStep, uint8_t* pWork, int64_t workStep,        \
                                     ImageSize grid, int32_t y, int32_t x) {                    \
    pWork[static_cast<int64_t>(y) * workStep + x] = 0;                                          \
    updateGradient<C, false>(pDst, dstStep, pGrad, gradStep, pWork, workStep, grid, y, x);      \
  }                                                                                             \
  void inpaintUpdateGradientAbs_8u_##cn(const uint8_t* pDst, int64_t dstStep, int16_t* pGrad,   \
                                        int64_t gradStep, const uint8_t* pWork,                 \
                                        int64_t workStep, ImageSize grid, int32_t y,            \
                                        int32_t x) {                                            \
    updateGradient<C, true>(pDst, dstStep, pGrad, gradStep, pWork, workStep, grid, y, x);       \
  }
OXV_INPAINT_GRADIENT_DEFINE(C1R, 1)
OXV_INPAINT_GRADIENT_DEFINE(C3R, 3)
#undef OXV_INPAINT_GRADIENT_DEFINE

void inpaintDistanceGradient_32f16s_C1R(const float* pDist, int64_t distStep, int16_t* pGrad,
                                        int64_t gradStep, const uint8_t* pMask, int64_t maskStep,
                                        ImageSize grid, int32_t scaleFactor) {
  // A negative scaleFactor magnifies: -12 gives factor 4096 and half 2048, so a slope of 1 per
  // pixel is stored as 4096, from a one-pixel difference of 1 or a two-pixel difference of 2
  // alike.
  const float factor = std::ldexp(1.0f, -scaleFactor);
  const float half = factor * 0.5f;
  const int64_t W = grid.width, H = grid.height;
  const auto T = [&](int64_t x, int64_t y) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(pDist) +
                                          y * distStep)[x];
  };
  // Keeps the low bits instead of saturating: 32768 is stored as -32768, and the INT32_MIN that
  // truncToInt32 returns for NaN becomes 0.
  const auto low16 = [](int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); };
  for (int64_t y = 0; y < H; ++y) {
    const uint8_t* mask = pMask + y * maskStep;
    int16_t* g = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(pGrad) + y * gradStep);
    for (int64_t x = 0; x < W; ++x) {
      // The mask selects which pairs are written, not which distances are read: neighbours count
      // whether masked or not. Other pairs keep what the plane held.
      if (mask[x] == 0) continue;
      int32_t dx = 0, dy = 0;
      // With a single column T(1, y) would leave the grid, so dx stays 0.
      if (W > 1) {
        if (x == 0)
          dx = truncToInt32((T(1, y) - T(0, y)) * factor);
        else if (x == W - 1)
          dx = truncToInt32((T(x, y) - T(x - 1, y)) * factor);
        else
          dx = truncToInt32(static_cast<double>(T(x + 1, y) - T(x - 1, y)) *
                            static_cast<double>(half));
      }
      if (H > 1) {
        if (y == 0)
          dy = truncToInt32((T(x, 1) - T(x, 0)) * factor);
        else if (y == H - 1)
          dy = truncToInt32((T(x, y) - T(x, y - 1)) * factor);
        else
          dy = truncToInt32((T(x, y + 1) - T(x, y - 1)) * half);
      }
      g[2 * x] = low16(dx);
      g[2 * x + 1] = low16(dy);
    }
  }
}

}  // namespace oxv::distance
