// An independent model of the 32f fixed-kernel filters, written from their
// definitions: the border pixels of a row, the row sums and differences of
// the short and the long path, the column kernels with their row pairs, the
// block plan of the separable driver, the 3x3 Sobel cross with its interior
// differences, and a double-precision evaluation of the masks.  The tests
// compare the library with it bit for bit (the model) or within a bound
// (double precision).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "oxvcv.h"

namespace fxmodel {

inline bool sameBits(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;  // which NaN is open
  return std::memcmp(&a, &b, 4) == 0;
}

enum Row { Sobel3 = 0, Sobel5, SecondDiff5, Binomial5, Box3, Box5, Laplacian3 };
inline int radiusOf(int kind) { return (kind == Sobel3 || kind == Box3 || kind == Laplacian3) ? 1 : 2; }
inline int thresholdOf(int kind) { return kind == Sobel3 ? 20 : (kind == Laplacian3 ? 255 : 10); }

// ---- border pixels of one row ---------------------------------------------------------
// Pixel i of a row s[0 .. w-1] whose neighbouring memory is readable.
// Long rows (w above the threshold, so w > radius) use the plain rule;
// short rows reflect as often as needed.
inline float rowPixel(const float* s, int64_t w, int64_t i, uint32_t bt, float v, bool longRow) {
  if (i >= 0 && i < w) return s[i];
  const bool leftSide = i < 0;
  const uint32_t flag = leftSide ? BorderInMemLeft : BorderInMemRight;
  if (bt & flag) return s[i];
  const uint32_t kind = bt & 15;
  if (kind == BorderReplicate) return leftSide ? s[0] : s[w - 1];
  if (kind != BorderMirror) return v;
  if (longRow) return leftSide ? s[-i] : s[2 * (w - 1) - i];
  int64_t j = leftSide ? -i : 2 * (w - 1) - i;
  if (j >= 0 && j < w) return s[j];
  // Carried past the opposite end: that side's memory when it is flagged,
  // else the reflection goes on (a one-pixel row gives its pixel).
  if (bt & (leftSide ? BorderInMemRight : BorderInMemLeft)) return s[j];
  if (w == 1) return s[0];
  while (j < 0 || j >= w) j = j < 0 ? -j : 2 * (w - 1) - j;
  return s[j];
}

// ---- the row kernels -------------------------------------------------------------------
// Output x of a row of kind k: path chosen by width; `second` receives the
// eight-fold centre of the Laplacian row pass.
inline const char* box5Orders(int64_t w) {
  static const char* kTable[] = {"",        "A",        "AA",        "AAD",
                                 "AADD",    "AACDD",    "AACADD",    "AACAADD",
                                 "AABBBBDD", "AABBBBCDD", "AABBBBCADD"};
  return kTable[w];
}

inline std::vector<float> rowModel(int kind, const float* s, int64_t w, uint32_t bt, float v,
                                   std::vector<float>* second = nullptr) {
  const bool longRow = w > thresholdOf(kind);
  const uint32_t slotKind = bt & 15;
  const bool memRight = (bt & BorderInMemRight) != 0;
  std::vector<float> out(static_cast<size_t>(w));
  if (second) second->assign(size_t(w), 0.0f);
  for (int64_t x = 0; x < w; ++x) {
    auto I = [&](int64_t i) { return rowPixel(s, w, i, bt, v, longRow); };
    float r = 0.0f;
    switch (kind) {
      case Sobel3:
        r = I(x - 1) - I(x + 1);
        if (longRow && slotKind == BorderMirror && !memRight && x == w - 1) r = 0.0f;
        break;
      case Sobel5: {
        const float d1 = I(x - 1) - I(x + 1), d2 = I(x - 2) - I(x + 2);
        r = longRow ? (d1 + d1) + d2 : std::fma(d1, 2.0f, d2);
        break;
      }
      case SecondDiff5:
        r = longRow ? (I(x - 2) + I(x + 2)) - (I(x) + I(x)) : (I(x - 2) - (I(x) + I(x))) + I(x + 2);
        break;
      case Binomial5:
        if (longRow) {
          r = ((I(x - 2) + I(x + 2)) + I(x) * 6.0f) + (I(x - 1) + I(x + 1)) * 4.0f;
        } else {
          const float t = std::fma(I(x - 1) + I(x + 1), 4.0f, I(x - 2));
          r = std::fma(I(x), 6.0f, t) + I(x + 2);
        }
        break;
      case Box3:
        r = longRow ? (I(x - 1) + I(x + 1)) + I(x) : (I(x - 1) + I(x)) + I(x + 1);
        break;
      case Box5: {
        const float a = I(x - 2), b = I(x - 1), c = I(x), d = I(x + 1), e = I(x + 2);
        if (longRow) {
          const bool slot0 = !(slotKind >= 1 && slotKind <= 4);
          if (memRight && slot0 && x == w - 1) {
            r = ((a + d) + c) + (b + e);
          } else if (memRight && slotKind == BorderMirror && x == w - 2) {
            r = ((a + c) + e) + (b + d);
          } else {
            r = ((a + e) + c) + (b + d);
          }
        } else {
          switch (box5Orders(w)[x]) {
            case 'A': r = ((a + b) + (c + d)) + e; break;
            case 'B': r = ((a + b) + e) + (c + d); break;
            case 'C': r = (a + b) + ((c + d) + e); break;
            default: r = (((a + b) + c) + d) + e; break;
          }
        }
        break;
      }
      case Laplacian3:
        r = I(x + 1) + I(x - 1);
        if (second) (*second)[size_t(x)] = I(x) * 8.0f;
        break;
    }
    out[size_t(x)] = r;
  }
  return out;
}

// ---- the column kernels ----------------------------------------------------------------
enum Column { ColSobel3 = 0, ColSobel5, ColSecondDiff5, ColLaplacian3, ColBinomial5Acc, ColBox3, ColBox5 };
inline int tapsOf(int kind) {
  return (kind == ColSobel3 || kind == ColLaplacian3 || kind == ColBox3) ? 3 : 5;
}

// One call of a column kernel: rows[j .. j + taps - 1] give output row j of
// rowCount; `acc` holds the destination before the call (kind 4); the
// Laplacian reads second halves from `halves` (same indexing as rows).
inline std::vector<std::vector<float>> columnModel(
    int kind, const std::vector<const float*>& rows, int64_t w, int64_t rowCount,
    const std::vector<std::vector<float>>* acc = nullptr,
    const std::vector<const float*>* halves = nullptr) {
  const float k9 = 0.11111111f, k25 = 0.04f;
  std::vector<std::vector<float>> out(static_cast<size_t>(rowCount), std::vector<float>(static_cast<size_t>(w)));
  const int64_t groups = w / 8 * 8;
  for (int64_t j = 0; j < rowCount; ++j) {
    const bool paired = (j % 2 == 0) ? (j + 1 < rowCount) : true;
    const bool firstOfPair = j % 2 == 0;
    for (int64_t x = 0; x < w; ++x) {
      auto S = [&](int i) { return rows[size_t(j + i)][x]; };
      float r = 0.0f;
      switch (kind) {
        case ColSobel3: r = S(2) - S(0); break;
        case ColSobel5: {
          const float d = S(3) - S(1);
          r = (S(4) - S(0)) + (d + d);
          break;
        }
        case ColSecondDiff5: r = (S(0) + S(4)) - (S(2) + S(2)); break;
        case ColLaplacian3: {
          const float t = S(0) + S(2);
          r = (t + t) - (*halves)[size_t(j + 1)][x];
          break;
        }
        case ColBinomial5Acc: {
          const float a = S(1) + S(3), e = S(0) + S(4);
          r = std::fma(S(2), 6.0f, std::fma(a, 4.0f, e)) + (*acc)[size_t(j)][size_t(x)];
          break;
        }
        case ColBox3: r = ((S(0) + S(1)) + S(2)) * k9; break;
        case ColBox5: {
          if (x < groups && paired) {
            // C from the four rows the pair shares; the outer row of this one.
            const int64_t top = firstOfPair ? j : j - 1;
            auto T = [&](int i) { return rows[size_t(top + i)][x]; };
            const float c = (T(1) + T(2)) + (T(3) + T(4));
            r = (c + (firstOfPair ? T(0) : T(5))) * k25;
          } else if (x < groups) {
            r = (((S(1) + S(2)) + S(0)) + (S(3) + S(4))) * k25;
          } else if (paired) {
            r = (((S(0) + S(1)) + (S(2) + S(3))) + S(4)) * k25;
          } else {
            r = ((((S(0) + S(1)) + S(2)) + S(3)) + S(4)) * k25;
          }
          break;
        }
      }
      out[size_t(j)][size_t(x)] = r;
    }
  }
  return out;
}

// ---- images ------------------------------------------------------------------------------
// A region of w x h floats with `pad` readable pixels on every side.
struct Image {
  int64_t w = 0, h = 0, pad = 0, stride = 0;
  std::vector<float> mem;
  Image() = default;
  Image(int64_t w_, int64_t h_, int64_t pad_ = 3, int64_t extra = 0)
      : w(w_), h(h_), pad(pad_), stride(w_ + 2 * pad_ + extra),
        mem(size_t(stride * (h_ + 2 * pad_)), 0.0f) {}
  float* row(int64_t y) { return mem.data() + (y + pad) * stride + pad; }
  const float* row(int64_t y) const { return mem.data() + (y + pad) * stride + pad; }
  float& at(int64_t x, int64_t y) { return row(y)[x]; }
  float at(int64_t x, int64_t y) const { return row(y)[x]; }
  int32_t stepBytes() const { return int32_t(stride * 4); }
};

// The source row a row y beyond the top or bottom edge is filtered from
// (mirror), reflecting as often as needed unless the far side is in memory.
inline int64_t mirrorRow(int64_t y, int64_t h, uint32_t bt) {
  const bool above = y < 0;
  int64_t m = above ? -y : 2 * (h - 1) - y;
  if (m >= 0 && m < h) return m;
  if (bt & (above ? BorderInMemBottom : BorderInMemTop)) return m;
  if (h == 1) return 0;
  while (m < 0 || m >= h) m = m < 0 ? -m : 2 * (h - 1) - m;
  return m;
}

// The separable filters (low-pass 3x3 / 5x5, Sobel cross 5x5): row kind,
// column kind, kernel sum for the constant rows.
struct Separable {
  int rowKind, columnKind, k;
  float sum;
};
inline Separable lowpass(int k) {
  return k == 3 ? Separable{Box3, ColBox3, 3, 3.0f} : Separable{Box5, ColBox5, 5, 5.0f};
}
inline Separable sobelCross5() { return Separable{Sobel5, ColSobel5, 5, 0.0f}; }

// The destination of a separable filter: rows -ay .. h-1+ay filtered by the
// vertical border rule, then the column calls of the driver's block plan.
inline std::vector<std::vector<float>> separableModel(const Separable& f, const Image& src,
                                                       uint32_t bt, float v) {
  const int64_t w = src.w, h = src.h, ay = f.k / 2;
  const uint32_t kind = bt & 15;
  std::vector<std::vector<float>> filtered(size_t(h + 2 * ay));
  auto F = [&](int64_t y) -> std::vector<float>& { return filtered[size_t(y + ay)]; };
  for (int64_t y = 0; y < h; ++y) F(y) = rowModel(f.rowKind, src.row(y), w, bt, v);
  for (int64_t y = -ay; y < 0; ++y) {
    if (bt & BorderInMemTop) F(y) = rowModel(f.rowKind, src.row(y), w, bt, v);
    else if (kind == BorderReplicate) F(y) = F(0);
    else if (kind == BorderMirror) F(y) = rowModel(f.rowKind, src.row(mirrorRow(y, h, bt)), w, bt, v);
    else F(y) = std::vector<float>(size_t(w), f.sum * v);
  }
  for (int64_t y = h; y < h + ay; ++y) {
    if (bt & BorderInMemBottom) F(y) = rowModel(f.rowKind, src.row(y), w, bt, v);
    else if (kind == BorderReplicate) F(y) = F(h - 1);
    else if (kind == BorderMirror) F(y) = rowModel(f.rowKind, src.row(mirrorRow(y, h, bt)), w, bt, v);
    else F(y) = std::vector<float>(size_t(w), f.sum * v);
  }
  // Block plan: 16 rows once 16 + ay source rows exist (else h - ay), then
  // blocks of up to 16, then the last min(ay, h) rows.
  std::vector<int64_t> calls;
  const int64_t firstBlock = 16 + ay;
  calls.push_back(h >= firstBlock ? 16 : std::max<int64_t>(h - ay, 0));
  for (int64_t filled = std::min(h, firstBlock); filled < h; filled += std::min<int64_t>(h - filled, 16))
    calls.push_back(std::min<int64_t>(h - filled, 16));
  calls.push_back(std::min(ay, h));
  std::vector<std::vector<float>> out;
  int64_t y0 = 0;
  for (int64_t n : calls) {
    std::vector<const float*> rows;
    for (int64_t i = 0; i < n + f.k - 1; ++i) rows.push_back(F(y0 - ay + i).data());
    for (auto& r : columnModel(f.columnKind, rows, w, n)) out.push_back(r);
    y0 += n;
  }
  return out;
}

// Interior differences of the 3x3 Sobel cross: x(-1) and x(w) of the row.
inline std::vector<float> interiorDifferences(const float* s, int64_t w, uint32_t bt, float v) {
  const uint32_t kind = bt & 15;
  const bool ml = (bt & BorderInMemLeft) != 0, mr = (bt & BorderInMemRight) != 0;
  float xl, xr;
  if (kind == BorderConst) {
    xl = ml ? s[-1] : v;
    xr = mr ? s[w] : v;
  } else if (w == 1 && kind == BorderMirror && ml != mr) {
    xl = xr = ml ? s[-1] : s[1];
  } else if (w == 1) {
    xl = ml ? s[-1] : s[0];
    xr = mr ? s[1] : s[0];
  } else if (kind == BorderMirror) {
    xl = ml ? s[-1] : s[1];
    xr = mr ? s[w] : s[w - 2];
  } else {  // replicate, and 0xF0 with both sides read
    xl = ml ? s[-1] : s[0];
    xr = mr ? s[w] : s[w - 1];
  }
  std::vector<float> d(static_cast<size_t>(w));
  for (int64_t x = 0; x < w; ++x) {
    const float a = x == 0 ? xl : s[x - 1];
    const float b = x == w - 1 ? xr : s[x + 1];
    d[size_t(x)] = a - b;
  }
  return d;
}

// The 3x3 Sobel cross: rows 0 .. h-2 from the interior differences, the
// last from the row below (the row kernel) minus D(h - 2).
inline std::vector<std::vector<float>> sobelCross3Model(const Image& src, uint32_t bt, float v) {
  const int64_t w = src.w, h = src.h;
  const uint32_t kind = bt & 15;
  auto filterRow = [&](int64_t y) { return rowModel(Sobel3, src.row(y), w, bt, v); };
  std::vector<float> above;
  if (bt & BorderInMemTop) above = filterRow(-1);
  else if (kind == BorderReplicate) above = filterRow(0);
  else if (kind == BorderMirror) above = filterRow(mirrorRow(-1, h, bt));
  else above = std::vector<float>(size_t(w), 0.0f * v);
  std::vector<std::vector<float>> D(static_cast<size_t>(h));
  if (h >= 2) {
    for (int64_t y = 0; y < h; ++y) D[size_t(y)] = interiorDifferences(src.row(y), w, bt, v);
  } else {
    D[0] = filterRow(0);
  }
  std::vector<float> below;
  if (bt & BorderInMemBottom) below = filterRow(h);
  else if (kind == BorderReplicate) below = D[size_t(h - 1)];
  else if (kind == BorderMirror) below = filterRow(mirrorRow(h, h, bt));
  else below = std::vector<float>(size_t(w), 0.0f * v);
  std::vector<std::vector<float>> out(static_cast<size_t>(h), std::vector<float>(static_cast<size_t>(w)));
  for (int64_t y = 0; y < h; ++y) {
    const std::vector<float>& up = y == 0 ? above : D[size_t(y - 1)];
    const std::vector<float>& down = y == h - 1 ? below : D[size_t(y + 1)];
    for (int64_t x = 0; x < w; ++x) out[size_t(y)][size_t(x)] = down[size_t(x)] - up[size_t(x)];
  }
  return out;
}

// ---- double precision -------------------------------------------------------------------
// The source extended by the border rule in both directions, as the
// separable filters see it: rows beyond the top and bottom by the vertical
// rule (a constant row is v everywhere), then columns by the row rule.
inline double extended(const Image& src, int64_t x, int64_t y, uint32_t bt, float v) {
  const int64_t w = src.w, h = src.h;
  const uint32_t kind = bt & 15;
  int64_t yy = y;
  if (y < 0 || y >= h) {
    const bool mem = (bt & (y < 0 ? BorderInMemTop : BorderInMemBottom)) != 0;
    if (!mem) {
      if (kind == BorderReplicate) yy = y < 0 ? 0 : h - 1;
      else if (kind == BorderMirror) yy = mirrorRow(y, h, bt);
      else return v;
    }
  }
  return rowPixel(src.row(yy), w, x, bt, v, false);
}

// The mean of the k x k block, or the Sobel cross (mask of the row weights
// times the column weights), in double.
inline double maskAt(const Image& src, int64_t x, int64_t y, int k, bool sobel, uint32_t bt,
                     float v) {
  static const double kS3[3] = {1, 0, -1}, kS5[5] = {1, 2, 0, -2, -1};
  const int r = k / 2;
  double sum = 0.0;
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      const double p = extended(src, x + i, y + j, bt, v);
      if (sobel) {
        const double wx = k == 3 ? kS3[i + r] : kS5[i + r];
        const double wy = k == 3 ? -kS3[j + r] : -kS5[j + r];
        if (wx != 0.0 && wy != 0.0) sum += wx * wy * p;
      } else {
        sum += p;
      }
    }
  return sobel ? sum : sum / (k * k);
}

}  // namespace fxmodel
