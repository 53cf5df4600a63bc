// Separable filter, integer path: the row passes (8u and 16s sources) and
// the column passes (16s and 8u destinations).
//
// Row arithmetic.  With r = 1 / f32(divisor) and the ring row seen as one
// stream of interleaved elements (a tap is a step of CH elements), every
// output takes one of these forms:
//   exact form  f32(S) * r, S the exact integer sum of coefficient times pixel
//               (one rounding for the conversion, one for the product);
//   block form  t = c'_0 * p_0, then t = fma(c'_k, p_k, t) for k = 1 ... kw-1,
//               with c'_k = f32(f32(c_k) * r);
//   tree form   the exact form's products added in f32 in a fixed 16/4-lane
//               tree (below), then times r; it equals the exact form while
//               255 * sum|c_k| < 2^24.
// Which outputs take the block form depends on the source type, the channel
// count and the kernel width (blockedOutputs()); all other outputs take the
// exact form, or the tree form in the any-width kernels of 8u rows with three
// and four channels.  One-channel and four-channel 16s rows and one-channel 8u
// rows take the exact form everywhere.
//
// Column arithmetic: w_k = f32(f32(c_k) * r); acc = w_0 * R_0[x], then
// acc = fma(w_k, R_k[x], acc) down the window; clamped in float to the
// destination range (NaN gives the lower bound) and rounded under MXCSR.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "filter/separable/separable_core.h"
#include "filter/separable/separable_driver.h"
#include "frame/convert.h"
#include "frame/simd.h"
#include "oxvcv.h"

namespace oxv::separable {

// ---- row passes (driver interface) ---------------------------------------------
// `vector` chooses the vector kernels (same bits); simd::enabled() asks the
// processor on every call, so drivers ask once per call and pass the answer.
//
// Filters rowCount = pRowSize->height rows (srcStep apart) of pRowSize->width
// pixels into ringRows[0 ... rowCount-1]; the left and right borders come
// from borderType (its top and bottom flags are ignored) and the border value.
// The named passes (separableRowPass_16s_C1 ... separableRowPass_8u_C4) are
// generated from this table; each calls separableRowPass<Src, CH>.
#define OXV_SEPARABLE_ROW_PASSES(X) \
  X(16s, C1, int16_t, 1)            \
  X(16s, C3, int16_t, 3)            \
  X(16s, C4, int16_t, 4)            \
  X(8u, C1, uint8_t, 1)             \
  X(8u, C3, uint8_t, 3)             \
  X(8u, C4, uint8_t, 4)
#define OXV_SEPARABLE_DECLARE_ROW_PASS(t, ch, Src, nch)                                        \
  StatusCode separableRowPass_##t##_##ch(const Src* pSrc, int64_t srcStep, float** ringRows,  \
                                         const ImageSizeL* pRowSize, const int16_t* pKernel,  \
                                         int32_t kernelWidth, int32_t borderType,             \
                                         BorderArg<Src, nch> borderValue, int32_t divisor,    \
                                         uint8_t* pScratch, bool vector = simd::enabled());
OXV_SEPARABLE_ROW_PASSES(OXV_SEPARABLE_DECLARE_ROW_PASS)
#undef OXV_SEPARABLE_DECLARE_ROW_PASS

// The one row pass (separable_kernels.cpp, instantiated for every row of the
// table): CH border values at pBorderValue.  ahead: the source row after the
// last (nullptr: none), whose lines the one-channel 16s vector rows request
// as they go.
template <typename Src, int CH>
StatusCode separableRowPass(const Src* pSrc, int64_t srcStep, float** ringRows,
                            const ImageSizeL* pRowSize, const int16_t* pKernel,
                            int32_t kernelWidth, int32_t borderType, const Src* pBorderValue,
                            int32_t divisor, uint8_t* pScratch, bool vector,
                            const Src* ahead = nullptr);

// ---- column passes (driver interface) ---------------------------------------------
// Writes size.width elements of one destination row from the window whose top
// row is ring row ringStart (tap k: ring row (ringStart + k) mod kernelHeight).
// ringBound, when the caller knows it, bounds the magnitude of every ring
// value (all finite); it only chooses how the clamp is done.
inline constexpr float kUnknownRingBound = __builtin_inff();
// stream: the destination row is written past the cache (ColumnWindow).
// separableColumnPass_16s and separableColumnPass_8u call the one column
// pass separableColumnPass<Dst> (separable_kernels.cpp, instantiated for both).
template <typename Dst>
StatusCode separableColumnPass(float* const* ringRows, Dst* pDst, ImageSizeL size,
                               const int16_t* pKernel, int32_t kernelHeight, int32_t divisor,
                               int32_t ringStart, bool vector = simd::enabled(),
                               float ringBound = kUnknownRingBound, bool stream = false);
#define OXV_SEPARABLE_COLUMN_PASS(t, Dst)                                                      \
  inline StatusCode separableColumnPass_##t(                                                   \
      float* const* ringRows, Dst* pDst, ImageSizeL size, const int16_t* pKernel,              \
      int32_t kernelHeight, int32_t divisor, int32_t ringStart, bool vector = simd::enabled(), \
      float ringBound = kUnknownRingBound, bool stream = false) {                              \
    return separableColumnPass<Dst>(ringRows, pDst, size, pKernel, kernelHeight, divisor,      \
                                    ringStart, vector, ringBound, stream);                     \
  }
OXV_SEPARABLE_COLUMN_PASS(16s, int16_t)
OXV_SEPARABLE_COLUMN_PASS(8u, uint8_t)
#undef OXV_SEPARABLE_COLUMN_PASS

// ---- shared pieces of the row kernels ------------------------------------------------
// The three kernels of a row pass: 3 taps, 5 taps, and any other width.
enum class RowKernel { k3, k5, kAny };
constexpr RowKernel rowKernelFor(int32_t kernelWidth) {
  return kernelWidth == 3 ? RowKernel::k3 : kernelWidth == 5 ? RowKernel::k5 : RowKernel::kAny;
}

// Number of interior outputs, counted from the first (output a), that take
// the block form, for n interior outputs (n = w - kw + 1, or 0 when w < kw).
// Blocks are taken from the first interior output while more outputs remain
// than the block holds.
template <typename Src, int CH>
constexpr int64_t blockedOutputs(int64_t n, RowKernel kernel) {
  int64_t i = 0;
  if constexpr (sizeof(Src) == 2 && CH == 3) {
    while (i + 8 < n) i += 8;
    if (kernel == RowKernel::k3 && i + 4 < n) i += 4;
  } else if constexpr (sizeof(Src) == 1 && CH == 3) {
    while (i + 16 < n) i += 16;
    while (i + 8 < n) i += 8;
  } else if constexpr (sizeof(Src) == 1 && CH == 4) {
    while (i + 16 < n) i += 16;
    if (kernel != RowKernel::k3)
      while (i + 8 < n) i += 8;
  }
  return i;
}

// Scratch bytes a row pass of kw taps uses at most (behind the ring; 64-byte
// alignment, the coefficients and the pixels of one end of the row).
constexpr int64_t rowScratchBytes(int64_t kw) { return 28 * kw + 80; }

// Largest pixel magnitude of a source type (for the integer-sum bounds).
template <typename Src>
constexpr int64_t kPixelMagnitude = sizeof(Src) == 1 ? 255 : 32768;

// Per-call constants of a row kernel, kept in the scratch area.
struct RowConstants {
  float reciprocal = 0;          // r
  const int32_t* coef = nullptr; // c_k as int32
  const float* scaled = nullptr; // c'_k
  const float* coefFloat = nullptr;  // f32(c_k)
  bool sumFitsInt32 = false;     // every partial sum of products fits an int32
  bool sumExactInFloat = false;  // ... and is an integer of at most 2^24: exact in f32
  bool useTree = false;          // exact-form outputs take the tree form
  bool symmetric = false;        // c_k == c_{kw-1-k} for every k
  // A float sum of exact products may end on -0 where the integer sum gives
  // +0; false when no product can be negative (8u pixels, no coefficient
  // below 0), so that every sum is +0 or above.
  bool fixSignedZero = true;
};

inline uint8_t* alignUp(uint8_t* p, uintptr_t alignment) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((alignment - a % alignment) % alignment);
}

// ---- plain stream kernels (the reference; vector kernels give the same bits) ----
// out[e] for e = 0 ... n-1 from the taps p[e + k * stride].
template <typename Src>
void exactStreamPlain(const Src* p, int64_t n, int64_t stride, const RowConstants& rc,
                      int32_t kw, float* out) {
  for (int64_t e = 0; e < n; ++e) {
    int64_t sum = 0;
    for (int32_t k = 0; k < kw; ++k) sum += int64_t(rc.coef[k]) * p[e + k * stride];
    out[e] = static_cast<float>(sum) * rc.reciprocal;
  }
}

template <typename Src>
void blockStreamPlain(const Src* p, int64_t n, int64_t stride, const RowConstants& rc,
                      int32_t kw, float* out) {
  for (int64_t e = 0; e < n; ++e) {
    float t = rc.scaled[0] * static_cast<float>(p[e]);
    for (int32_t k = 1; k < kw; ++k)
      t = std::fma(rc.scaled[k], static_cast<float>(p[e + k * stride]), t);
    out[e] = t;
  }
}

// Tree form: sixteen partial sums over the taps below the last multiple of
// 16 (lane j takes the taps k = j mod 16), folded 16 to 8 to 4; four lanes
// that go on over the taps below the last multiple of 4; folded as
// (u0 + u2) + (u1 + u3); the last kw mod 4 products one by one; times r.
template <typename Src>
void treeStreamPlain(const Src* p, int64_t n, int64_t stride, const RowConstants& rc,
                     int32_t kw, float* out) {
  const int32_t t16 = kw & ~15, t4 = kw & ~3;
  for (int64_t e = 0; e < n; ++e) {
    auto product = [&](int32_t k) {
      return static_cast<float>(rc.coef[k] * static_cast<int32_t>(p[e + k * stride]));
    };
    float u[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (kw >= 16) {
      float s[16] = {};
      for (int32_t k = 0; k < t16; ++k) s[k % 16] += product(k);
      for (int j = 0; j < 4; ++j) u[j] = (s[j] + s[j + 8]) + (s[j + 4] + s[j + 12]);
    }
    float sum = 0.0f;
    if (kw >= 4) {
      for (int32_t k = t16; k < t4; ++k) u[k % 4] += product(k);
      sum = (u[0] + u[2]) + (u[1] + u[3]);
    }
    for (int32_t k = t4; k < kw; ++k) sum += product(k);
    out[e] = sum * rc.reciprocal;
  }
}

// ---- vector stream kernels (separable_kernels_simd.cpp) ----------------------------
// Same bits as the plain ones; call only when simd::enabled().  The exact form
// needs rc.sumFitsInt32.
void exactStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out);
void exactStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out);
void blockStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out);
void blockStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out);

// The exact form from a row already widened to f32; needs rc.sumExactInFloat.
void exactStreamFloatVector(const float* p, int64_t n, int64_t stride, const RowConstants& rc,
                            int32_t kw, float* out);
// out[i] = f32(p[i]) for i < n.  With `ahead`, the lines of ahead[0 ... n-1]
// are requested (never read).
void widenVector(const uint8_t* p, int64_t n, float* out, const uint8_t* ahead = nullptr);
void widenVector(const int16_t* p, int64_t n, float* out, const int16_t* ahead = nullptr);
// One-channel 8u rows straight from the source row: outputs first ... end - 1,
// all of whose pixels are in the row, to out[0 ...], as far as the vector
// blocks go (the return value: the first output not written).
using RowFromSourceKernel = int64_t (*)(const uint8_t* row, int64_t first, int64_t end,
                                        const RowConstants& rc, float* out, const uint8_t* ahead);
// The kernel for rows of kw taps, symmetric or not; null where there is none.
RowFromSourceKernel rowFromSourceKernel(int32_t kw, bool symmetric);

// ---- vector column kernels (separable_columns_simd.cpp) ----------------------------
// Column window: tap k's ring row and weight, resolved once per call.
struct ColumnWindow {
  static constexpr int32_t kMaxTaps = 256;
  const float* rows[kMaxTaps];
  float weights[kMaxTaps];
  int32_t taps = 0;
  // Every sum is finite and below 2^30 in magnitude: rounding first and
  // saturating while narrowing gives the clamped result.
  bool sumsInRange = false;
  // columnVector16s / columnVector8u store the destination row's aligned
  // vectors past the cache (for destination planes much larger than it),
  // ordered before they return; columnPairVector does not read it.
  bool stream = false;
};
void columnVector16s(const ColumnWindow& win, int64_t n, int16_t* dst);
void columnVector8u(const ColumnWindow& win, int64_t n, uint8_t* dst);
// Destination rows j and j + 1 at elements x0 ... x0 + n - 1 from a window
// of kh ring rows (those of row j) and `next` (the row that enters after
// them, at next[0 ... n - 1]), which is then stored over the window's first
// row (`retire`, the same ring row) at those elements.
void columnPairVector(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                      int16_t* dst0, int16_t* dst1, float* retire);
void columnPairVector(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                      uint8_t* dst0, uint8_t* dst1, float* retire);

// The weights of a window of at most ColumnWindow::kMaxTaps taps, and whether
// its sums stay in range for ring values bounded by ringBound.
void columnWeights(const int16_t* pKernel, int32_t kh, int32_t divisor, float ringBound,
                   ColumnWindow& win);
// Tap k of the window reads ring row (ringStart + k) mod win.taps.
inline void columnRows(float* const* ringRows, int32_t ringStart, ColumnWindow& win) {
  for (int32_t k = 0, ring = ringStart; k < win.taps; ++k) {
    win.rows[k] = ringRows[ring];
    if (++ring == win.taps) ring = 0;
  }
}

// ---- one-channel 8u rows, prepared once per call ------------------------------------
// The row pass of separableRowPass_8u_C1 where every output takes the exact
// form, summed from the row widened once (to f32, or to 16-bit pixels summed
// in int32 lanes) or from the source row itself, with its constants and the
// source of every border pixel resolved once per call instead of once per row.
class WidenedRows8u {
 public:
  static constexpr int32_t kMaxSide = 64;  // border pixels resolved up front
  // Writes the row constants into the scratch area, as the row pass does.
  WidenedRows8u(int64_t width, const int16_t* pKernel, int32_t kernelWidth, int32_t borderType,
                uint8_t borderValue, int32_t divisor, uint8_t* pScratch, bool vector);
  // False where the row pass takes another form (or the plain kernels).
  bool applies() const { return applies_; }
  // The ring row of the source row at pSrcRow: the row pass's exact values.
  // `ahead`, when given, is the row read next: its lines are requested (never
  // read) along the way.
  void run(const uint8_t* pSrcRow, float* out, const uint8_t* ahead = nullptr) const;
  // The same row a part at a time: prepare() resolves its border pixels,
  // then runPart() writes outputs first ... first + count - 1 to out[0 ...]
  // (count at most partOutputs()).
  void prepare(const uint8_t* pSrcRow) const;
  void runPart(const uint8_t* pSrcRow, int64_t first, int64_t count, float* out,
               const uint8_t* ahead = nullptr) const;
  static constexpr int64_t kMaxPart = 2048;
  int64_t partOutputs() const;

 private:
  void pairedInterior(const uint8_t* pSrcRow, int64_t first, int64_t count, float* out,
                      const uint8_t* ahead) const;

  RowConstants rc_;
  uint8_t* edge_ = nullptr;
  int64_t width_ = 0;
  int32_t kw_ = 0;
  int32_t borderType_ = 0;
  uint8_t borderValue_ = 0;
  bool applies_ = false;
  RowFromSourceKernel fromSource_ = nullptr;  // summed from the source row itself
  // Rows of 4 .. kMaxPairTaps taps not summed from the source: widened to
  // 16-bit pixels and summed as pairs of products in int32 lanes
  // (separable_16s.h), the same exact sums.
  static constexpr int32_t kMaxPairTaps = 64;
  bool pairs_ = false;
  int32_t pairWeights_[kMaxPairTaps / 2 + 2] = {};
  // Border pixel i (the left a, then the right r): the border value, or the
  // pixel at sideIndex_[i] from the row start.
  int32_t sideCount_ = 0;
  bool sideConstant_[kMaxSide] = {};
  int64_t sideIndex_[kMaxSide] = {};
};

// ---- one-channel 16s pair rows, prepared once per call ------------------------------
// The row pass of separableRowPass_16s_C1 where it takes the pairwise integer
// sums (pairRows16sApply, separable_16s.h), with its row constants written
// into the scratch area once per call instead of once per row.
class PreparedPairRows16s {
 public:
  PreparedPairRows16s(const int16_t* pKernel, int32_t kernelWidth, int32_t divisor, uint8_t* pScratch,
                      bool vector);
  // False where the row pass takes another form (or the plain kernels).
  bool applies() const { return applies_; }
  // rowCount rows of w pixels from pSrc (srcStep bytes apart) into ringRows,
  // the row pass's values; `ahead` as in separableRowPass.
  void run(const int16_t* pSrc, int64_t srcStep, float** ringRows, int64_t w, int64_t rowCount,
           int32_t borderType, int16_t borderValue, const int16_t* ahead) const;

 private:
  RowConstants rc_;
  int32_t kw_ = 0;
  int32_t* pairs_ = nullptr;
  int16_t* pixels_ = nullptr;
  bool applies_ = false;
};

// Elements from which a vector kernel is worth calling.
inline constexpr int64_t kVectorMinElements = 16;

}  // namespace oxv::separable
