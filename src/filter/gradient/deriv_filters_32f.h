// The eight 32f derivative filters as traits of one pass template
// (deriv_driver_32f.h): Sobel x, negated x and y with 3x3 and 5x5 masks, and
// Scharr x and y (3x3).  Each filter is a row formula and a column formula
// of gradient_kernels.h plus what its border rules and small regions do
// differently:
//
//   kRadius                       1 (3x3) or 2 (5x5)
//   kRowFormula, kColumnFormula   the row route: the row pass of every source
//                                 row into the ring, the column pass of the
//                                 ring into the destination row
//   kWholeColumn, kWholeRow       the whole-image route (separable sums)
//   kConstantRowScale             the ring row of a constant side above or
//                                 below: 0 (zeros, whatever the value) or the
//                                 value times 4 or 16
//   leftEdge, rightEdge           the first and last kRadius elements of a row
//                                 pass built by the border rules of its kind,
//                                 or from memory when the side's flag is set
//   pixelRow, pixelCombine,       the pixel route (small regions): one row-pass
//   pixelMirrorLast               value from fetched pixels p(-R .. R), one
//                                 output from the ring, and the last row of a
//                                 mirrored bottom from the ring rows of source
//                                 rows h - 2R + 1 .. h - 1 (slots 0 .. 2R - 2)
//
// Edge functions see the source row at column 0 (s) and write the row pass
// d; the right edge reads s[w - 2R .. w - 1] (and s[w ..] from memory), with
// a = s[w - 4], b = s[w - 3], c = s[w - 2], e = s[w - 1] in the 5x5 rules.
// Every step is one rounded f32 operation in the order written; std::fma
// is the one fused step, where the rules fuse.  The edge rules are each
// filter's own (their operations and their order differ from filter to
// filter and from kind to kind), so only what filters share is inherited:
// negated x from x, Scharr x from negated Sobel x, the 3x3 y column pass.
#pragma once
#include <cmath>
#include <cstdint>

#include "filter/gradient/gradient_kernels.h"
#include "oxvcv.h"

namespace oxv::gradient {

using std::fma;

// ---- 3x3 ----------------------------------------------------------------------------------------
struct SobelX3 {
  static constexpr int kRadius = 1;
  static constexpr int kRowFormula = kDiff3, kColumnFormula = kSmooth121;
  static constexpr int kWholeColumn = kSmooth121, kWholeRow = kDiff3;
  static constexpr float kConstantRowScale = 0.0f;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem)
      d[0] = s[1] - s[-1];
    else if (kind == BorderMirror)
      d[0] = 0.0f;
    else if (kind == BorderConst)
      d[0] = s[1] - v;
    else
      d[0] = s[1] - s[0];
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float* e = s + (w - 1);
    float& o = d[w - 1];
    if (mem)
      o = e[1] - e[-1];
    else if (kind == BorderMirror)
      o = 0.0f;
    else if (kind == BorderConst)
      o = v - e[-1];
    else
      o = e[0] - e[-1];
  }
  template <class P>
  static float pixelRow(const P& p) {
    return p(1) - p(-1);
  }
  static float pixelCombine(const float* const* r, int64_t x) {
    return fma(2.0f, r[1][x], r[0][x]) + r[2][x];
  }
  static float pixelMirrorLast(const float* const* r, int64_t x) {
    const float u = r[1][x] + r[0][x];
    return u + u;
  }
};

struct SobelNegX3 : SobelX3 {
  static constexpr int kRowFormula = kNegDiff3;
  static constexpr int kWholeRow = kNegDiff3;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem)
      d[0] = s[-1] - s[1];
    else if (kind == BorderMirror)
      d[0] = 0.0f;
    else if (kind == BorderConst)
      d[0] = v - s[1];
    else
      d[0] = s[0] - s[1];
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float* e = s + (w - 1);
    float& o = d[w - 1];
    if (mem)
      o = e[-1] - e[1];
    else if (kind == BorderMirror)
      o = 0.0f;
    else if (kind == BorderConst)
      o = e[-1] - v;
    else
      o = e[-1] - e[0];
  }
  template <class P>
  static float pixelRow(const P& p) {
    return p(-1) - p(1);
  }
};

// The y filters of mask 33: the column pass is the row below minus the row
// above, and a mirrored bottom's last row is zero.
struct DiffColumn3 {
  static constexpr int kRadius = 1;
  static constexpr int kColumnFormula = kDiff3, kWholeColumn = kDiff3;

  static float pixelCombine(const float* const* r, int64_t x) { return r[2][x] - r[0][x]; }
  static float pixelMirrorLast(const float* const*, int64_t) { return 0.0f; }
};

struct SobelY3 : DiffColumn3 {
  static constexpr int kRowFormula = kSmooth121, kWholeRow = kSmooth121;
  static constexpr float kConstantRowScale = 4.0f;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem) {
      d[0] = fma(2.0f, s[0], s[1]) + s[-1];
    } else if (kind == BorderMirror) {
      const float t = s[1] + s[0];
      d[0] = t + t;
    } else if (kind == BorderConst) {
      d[0] = fma(2.0f, s[0], v) + s[1];
    } else {
      d[0] = fma(3.0f, s[0], s[1]);
    }
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float* e = s + (w - 1);
    float& o = d[w - 1];
    if (mem) {
      o = fma(2.0f, e[0], e[-1]) + e[1];
    } else if (kind == BorderMirror) {
      const float t = e[0] + e[-1];
      o = t + t;
    } else if (kind == BorderConst) {
      o = fma(2.0f, e[0], e[-1] + v);
    } else {
      o = fma(3.0f, e[0], e[-1]);
    }
  }
  template <class P>
  static float pixelRow(const P& p) {
    return fma(2.0f, p(0), p(-1)) + p(1);
  }
};

// Scharr x: the ring holds negated differences (the negated Sobel x row
// pass, its edges included) and the column pass negates them back.
struct ScharrX : SobelNegX3 {
  static constexpr int kColumnFormula = kScharrSmoothNeg;
  static constexpr int kWholeColumn = kScharrSmooth, kWholeRow = kDiff3;

  template <class P>
  static float pixelRow(const P& p) {
    return p(1) - p(-1);
  }
  static float pixelCombine(const float* const* r, int64_t x) {
    return fma(r[0][x] + r[2][x], 3.0f, 10.0f * r[1][x]);
  }
  static float pixelMirrorLast(const float* const* r, int64_t x) {
    return fma(r[1][x], 10.0f, 6.0f * r[0][x]);
  }
};

struct ScharrY : DiffColumn3 {
  static constexpr int kRowFormula = kScharrSmooth, kWholeRow = kScharrSmooth;
  static constexpr float kConstantRowScale = 16.0f;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem)
      d[0] = fma(s[-1] + s[1], 3.0f, 10.0f * s[0]);
    else if (kind == BorderConst)
      d[0] = fma(s[1] + v, 3.0f, 10.0f * s[0]);
    else if (kind == BorderReplicate)
      d[0] = fma(s[1], 3.0f, 13.0f * s[0]);
    else
      d[0] = fma(s[1], 6.0f, 10.0f * s[0]);
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float* e = s + (w - 1);
    float& o = d[w - 1];
    if (mem)
      o = fma(e[-1] + e[1], 3.0f, 10.0f * e[0]);
    else if (kind == BorderConst)
      o = fma(e[-1] + v, 3.0f, 10.0f * e[0]);
    else if (kind == BorderReplicate)
      o = fma(e[0], 13.0f, 3.0f * e[-1]);
    else
      o = fma(e[0], 10.0f, 6.0f * e[-1]);
  }
  template <class P>
  static float pixelRow(const P& p) {
    return fma(p(1) + p(-1), 3.0f, 10.0f * p(0));
  }
};

// ---- 5x5 ----------------------------------------------------------------------------------------
struct SobelX5 {
  static constexpr int kRadius = 2;
  static constexpr int kRowFormula = kDiff5, kColumnFormula = kSmooth14641;
  static constexpr int kWholeColumn = kSmooth14641, kWholeRow = kDiff5;
  static constexpr float kConstantRowScale = 0.0f;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem) {
      d[0] = fma(s[1] - s[-1], 2.0f, s[2] - s[-2]);
      d[1] = fma(s[2] - s[0], 2.0f, s[3]) - s[-1];
    } else if (kind == BorderConst) {
      d[0] = fma(s[1], 2.0f, fma(v, -3.0f, s[2]));
      d[1] = fma(s[2] - s[0], 2.0f, s[3] - v);
    } else if (kind == BorderMirror) {
      d[0] = 0.0f;
      d[1] = fma(s[2] - s[0], 2.0f, s[3] - s[1]);
    } else {
      d[0] = fma(s[1], 2.0f, (-3.0f * s[0]) + s[2]);
      d[1] = fma(s[2], 2.0f, -3.0f * s[0]) + s[3];
    }
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float a = s[w - 4], b = s[w - 3], c = s[w - 2], e = s[w - 1];
    const float t = 2.0f * (e - b);
    if (mem) {
      d[w - 2] = (t - a) + s[w];
      d[w - 1] = fma(s[w] - c, 2.0f, s[w + 1] - b);
    } else if (kind == BorderConst) {
      d[w - 2] = (v - a) + t;
      d[w - 1] = fma(v - c, 2.0f, v - b);
    } else if (kind == BorderMirror) {
      d[w - 2] = (t - a) + c;
      d[w - 1] = 0.0f;
    } else {
      d[w - 2] = (e - a) + t;
      d[w - 1] = fma(e - c, 2.0f, e - b);
    }
  }
  template <class P>
  static float pixelRow(const P& p) {
    return fma(p(1) - p(-1), 2.0f, p(2) - p(-2));
  }
  static float pixelCombine(const float* const* r, int64_t x) {
    return fma(r[1][x] + r[3][x], 4.0f, fma(r[2][x], 6.0f, r[0][x]) + r[4][x]);
  }
  static float pixelMirrorLast(const float* const* r, int64_t x) {
    return fma(6.0f, r[2][x], fma(8.0f, r[1][x], r[0][x] + r[0][x]));
  }
};

struct SobelNegX5 : SobelX5 {
  static constexpr int kRowFormula = kNegDiff5;
  static constexpr int kWholeRow = kNegDiff5;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem) {
      d[0] = fma(s[-1] - s[1], 2.0f, s[-2] - s[2]);
      d[1] = s[-1] + fma(s[0] - s[2], 2.0f, -s[3]);
    } else if (kind == BorderConst) {
      d[0] = fma(v, 3.0f, -s[2]) - (s[1] + s[1]);
      d[1] = fma(s[0] - s[2], 2.0f, v - s[3]);
    } else if (kind == BorderMirror) {
      d[0] = 0.0f;
      d[1] = fma(s[0] - s[2], 2.0f, s[1] - s[3]);
    } else {
      d[0] = ((3.0f * s[0]) - s[2]) - (s[1] + s[1]);
      d[1] = ((3.0f * s[0]) - s[3]) - (s[2] + s[2]);
    }
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float a = s[w - 4], b = s[w - 3], c = s[w - 2], e = s[w - 1];
    const float u = 2.0f * (b - e);
    if (mem) {
      d[w - 2] = (u + a) - s[w];
      d[w - 1] = fma(c - s[w], 2.0f, b - s[w + 1]);
    } else if (kind == BorderConst) {
      d[w - 2] = (a - v) + u;
      d[w - 1] = fma(c - v, 2.0f, b - v);
    } else if (kind == BorderMirror) {
      d[w - 2] = (u + a) - c;
      d[w - 1] = 0.0f;
    } else {
      d[w - 2] = (a - e) + u;
      d[w - 1] = fma(c - e, 2.0f, b - e);
    }
  }
  template <class P>
  static float pixelRow(const P& p) {
    return fma(p(-1) - p(1), 2.0f, p(-2) - p(2));
  }
};

struct SobelY5 {
  static constexpr int kRadius = 2;
  static constexpr int kRowFormula = kSmooth14641, kColumnFormula = kDiff5;
  static constexpr int kWholeColumn = kDiff5, kWholeRow = kSmooth14641;
  static constexpr float kConstantRowScale = 16.0f;

  static void leftEdge(const float* s, float* d, int kind, bool mem, float v) {
    if (mem) {
      d[0] = (fma(s[0], 6.0f, s[2]) + s[-2]) + 4.0f * (s[1] + s[-1]);
      d[1] = (fma(s[1], 6.0f, s[3]) + 4.0f * (s[0] + s[2])) + s[-1];
    } else if (kind == BorderConst) {
      d[0] = fma(s[0], 6.0f, 5.0f * v) + ((4.0f * s[1]) + s[2]);
      d[1] = fma(s[1], 6.0f, v) + (s[3] + 4.0f * (s[0] + s[2]));
    } else if (kind == BorderMirror) {
      d[0] = fma(s[2], 2.0f, fma(s[0], 6.0f, 8.0f * s[1]));
      d[1] = fma(s[0] + s[2], 4.0f, fma(s[1], 7.0f, s[3]));
    } else {
      d[0] = fma(s[0], 11.0f, 4.0f * s[1]) + s[2];
      d[1] = fma(s[2], 4.0f, fma(s[1], 6.0f, 5.0f * s[0])) + s[3];
    }
  }
  static void rightEdge(const float* s, float* d, int64_t w, int kind, bool mem, float v) {
    const float a = s[w - 4], b = s[w - 3], c = s[w - 2], e = s[w - 1];
    if (mem) {
      d[w - 2] = fma(b + e, 4.0f, fma(c, 6.0f, a)) + s[w];
      d[w - 1] = fma(e, 6.0f, fma(c + s[w], 4.0f, b + s[w + 1]));
    } else if (kind == BorderConst) {
      d[w - 2] = fma(b + e, 4.0f, fma(c, 6.0f, a + v));
      // The one rule summed in double precision: p and q rounded to f32,
      // their sum and then e * 6 plus that sum each rounded to f64.
      const double p = fma(c, 4.0f, b), q = 5.0f * v;
      d[w - 1] = static_cast<float>(std::fma(static_cast<double>(e), 6.0, p + q));
    } else if (kind == BorderMirror) {
      d[w - 2] = fma(b + e, 4.0f, fma(c, 7.0f, a));
      d[w - 1] = fma(e, 6.0f, fma(c, 8.0f, b + b));
    } else {
      d[w - 2] = fma(e, 5.0f, fma(c, 6.0f, fma(b, 4.0f, a)));
      d[w - 1] = fma(e, 11.0f, fma(c, 4.0f, b));
    }
  }
  template <class P>
  static float pixelRow(const P& p) {
    return fma(p(0), 6.0f, fma(p(-1) + p(1), 4.0f, p(-2) + p(2)));
  }
  static float pixelCombine(const float* const* r, int64_t x) {
    return fma(r[3][x] - r[1][x], 2.0f, r[4][x] - r[0][x]);
  }
  static float pixelMirrorLast(const float* const*, int64_t) { return 0.0f; }
};

}  // namespace oxv::gradient
