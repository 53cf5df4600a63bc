// Separable filter, integer path: row and column passes.
#include "filter/separable/separable_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "filter/separable/separable_16s.h"

namespace oxv::separable {
namespace {

// Scratch layout of a row kernel (from the first 64-byte boundary): int32
// coefficients [kw], f32 scaled coefficients [kw], f32 coefficients [kw],
// then (16-byte aligned) the pixels of one end of the row with its border,
// at most 2 (kw - 1) pixels: 12 kw + 16 kw + 79 bytes in all, within the
// rowScratchBytes(kw) the driver leaves behind the ring.
template <typename Src, int CH>
struct RowScratch {
  RowConstants rc;
  Src* edge = nullptr;
};

template <typename Src, int CH>
RowScratch<Src, CH> prepareRow(const int16_t* pKernel, int32_t kw, int32_t divisor,
                               RowKernel kernel, uint8_t* pScratch) {
  RowScratch<Src, CH> s;
  uint8_t* p = alignUp(pScratch, 64);
  int32_t* coef = reinterpret_cast<int32_t*>(p);
  float* scaled = reinterpret_cast<float*>(p + 4 * int64_t(kw));
  float* coefFloat = reinterpret_cast<float*>(p + 8 * int64_t(kw));
  s.edge = reinterpret_cast<Src*>(alignUp(p + 12 * int64_t(kw), 16));
  const float r = 1.0f / static_cast<float>(divisor);
  int64_t magnitude = 0;
  bool negative = false;
  for (int32_t k = 0; k < kw; ++k) {
    const int16_t c = loadCoef16s(pKernel, k);
    negative = negative || c < 0;
    coef[k] = c;
    scaled[k] = static_cast<float>(c) * r;
    coefFloat[k] = static_cast<float>(c);
    magnitude += std::abs(int32_t(c));
  }
  s.rc.reciprocal = r;
  s.rc.coef = coef;
  s.rc.scaled = scaled;
  s.rc.coefFloat = coefFloat;
  const int64_t bound = magnitude * kPixelMagnitude<Src>;
  s.rc.sumFitsInt32 = bound <= kInt32Max;
  s.rc.sumExactInFloat = bound <= (int64_t(1) << 24);
  s.rc.fixSignedZero = sizeof(Src) != 1 || negative;
  s.rc.symmetric = true;
  for (int32_t k = 0; k < kw / 2; ++k)
    s.rc.symmetric = s.rc.symmetric && coef[k] == coef[kw - 1 - k];
  // The any-width 8u kernels of three and four channels add their exact-form
  // products in a fixed tree; while every partial sum is below 2^24 that is
  // the exact form itself.
  s.rc.useTree = sizeof(Src) == 1 && CH > 1 && kernel == RowKernel::kAny && bound >= (1 << 24);
  return s;
}

template <typename Src>
void exactStream(const Src* p, int64_t n, int64_t stride, const RowConstants& rc, int32_t kw,
                 float* out, bool vector) {
  if (rc.useTree) return treeStreamPlain(p, n, stride, rc, kw, out);
  if (vector && rc.sumFitsInt32 && n >= kVectorMinElements)
    return exactStreamVector(p, n, stride, rc, kw, out);
  exactStreamPlain(p, n, stride, rc, kw, out);
}

template <typename Src>
void blockStream(const Src* p, int64_t n, int64_t stride, const RowConstants& rc, int32_t kw,
                 float* out, bool vector) {
  if (vector && n >= kVectorMinElements) return blockStreamVector(p, n, stride, rc, kw, out);
  blockStreamPlain(p, n, stride, rc, kw, out);
}

// Rows whose every output takes the exact form with partial sums exact in
// f32 are widened to f32 once, a chunk of the extended row at a time, and
// summed there by fused multiply-adds: the same exact sums, without widening
// each pixel once per tap.
inline constexpr int64_t kWideChunk = 2048;  // floats of the extended row per chunk
inline constexpr int64_t kWideMinOutputs = 512;

template <typename Src, int CH>
bool widenedRowsApply(const RowConstants& rc, int32_t kw) {
  constexpr bool exactOnly = CH == 1 || (sizeof(Src) == 2 && CH == 4);
  return exactOnly && rc.sumExactInFloat && !rc.useTree &&
         (int64_t(kw) - 1) * CH <= kWideChunk - kWideMinOutputs;
}

// The border pixels of a widened row: the left a, then the right r, in the
// edge scratch.
template <typename Src, int CH>
void widenedEdges(const Src* src, int64_t w, int32_t kw, int32_t borderType,
                  const Src* borderValues, const RowScratch<Src, CH>& s) {
  const SideReach reach = sideReach(kw);
  extendRow<Src, CH>(src, w, -reach.left, 0, reach, borderType, borderValues, s.edge);
  extendRow<Src, CH>(src, w, w, w + reach.right, reach, borderType, borderValues,
                     s.edge + reach.left * CH);
}

// The extended row of a row whose border pixels are in the edge scratch, a
// chunk of at most kWideChunk elements at a time: each chunk is copied into
// wide[] (the border pixels converted, the interior by widen(p, n, to,
// ahead), which requests the lines of `ahead`'s same span) and summed there
// by sum(wide, count, out) for its `count` outputs.  Outputs first ...
// outputs - 1 go to out[0 ...].
template <typename Src, int CH, typename Wide, class Widen, class Sum>
void widenedChunks(const Src* src, int64_t w, int32_t kw, const Src* edge, Wide* wide,
                   float* out, const Src* ahead, int64_t first, int64_t outputs,
                   const Widen& widen, const Sum& sum) {
  const SideReach reach = sideReach(kw);
  const int64_t leftEnd = reach.left * CH, rightStart = (reach.left + w) * CH;
  const int64_t extended = (w + kw - 1) * CH, span = (int64_t(kw) - 1) * CH;
  for (int64_t e0 = first; e0 < outputs; e0 += kWideChunk - span) {
    const int64_t count = std::min(kWideChunk - span, outputs - e0);
    const int64_t i0 = e0, i1 = std::min(extended, e0 + count + span);
    int64_t i = i0;
    for (; i < std::min(i1, leftEnd); ++i) wide[i - i0] = static_cast<Wide>(edge[i]);
    const int64_t interiorEnd = std::min(i1, rightStart);
    if (interiorEnd > i) {
      widen(src + (i - leftEnd), interiorEnd - i, wide + (i - i0),
            ahead != nullptr ? ahead + (i - leftEnd) : nullptr);
      i = interiorEnd;
    }
    for (; i < i1; ++i) wide[i - i0] = static_cast<Wide>(edge[leftEnd + (i - rightStart)]);
    sum(wide, count, out + (e0 - first));
  }
}

// A widened row whose border pixels are in the edge scratch: the extended row
// is widened to f32 a chunk at a time and summed there.  Outputs first ...
// first + total - 1 (all of them by default) go to out[0 ...].
template <typename Src, int CH>
void widenedInterior(const Src* src, int64_t w, int32_t kw, const RowScratch<Src, CH>& s,
                     float* out, const Src* ahead = nullptr, int64_t first = 0,
                     int64_t total = -1) {
  alignas(64) float wide[kWideChunk];
  auto widen = [](const Src* p, int64_t n, float* to, const Src* later) {
    widenVector(p, n, to, later);
  };
  auto sum = [&](const float* p, int64_t count, float* to) {
    exactStreamFloatVector(p, count, CH, s.rc, kw, to);
  };
  widenedChunks<Src, CH>(src, w, kw, s.edge, wide, out, ahead, first,
                         total < 0 ? w * CH : first + total, widen, sum);
}

// ahead: the row that comes next (nullptr: none), whose lines the widening
// requests as it goes (16s rows; the others take no request here).
template <typename Src, int CH>
void widenedRow(const Src* src, int64_t w, int32_t kw, int32_t borderType,
                const Src* borderValues, const RowScratch<Src, CH>& s, float* out,
                const Src* ahead = nullptr) {
  widenedEdges<Src, CH>(src, w, kw, borderType, borderValues, s);
  widenedInterior<Src, CH>(src, w, kw, s, out, std::is_same_v<Src, int16_t> ? ahead : nullptr);
}

// One row kernel for every source type and channel count.
template <typename Src, int CH>
StatusCode rowKernel(const Src* pSrc, int64_t srcStep, float** ringRows,
                     const ImageSizeL* pRowSize, const int16_t* pKernel, int32_t kw,
                     int32_t borderType, const Src* borderValues, int32_t divisor,
                     uint8_t* pScratch, RowKernel kernel, bool vector,
                     const Src* ahead = nullptr) {
  const int64_t w = pRowSize->width;
  const int64_t rowCount = pRowSize->height;
  if (rowCount < 1) return StatusNoError;
  const RowScratch<Src, CH> s = prepareRow<Src, CH>(pKernel, kw, divisor, kernel, pScratch);
  const SideReach reach = sideReach(kw);
  const int64_t a = reach.left, r = reach.right;
  const bool pairs16s = std::is_same_v<Src, int16_t> && CH == 1 && vector && pairRows16sApply(s.rc, kw);
  if (vector && !pairs16s && widenedRowsApply<Src, CH>(s.rc, kw)) {
    for (int64_t row = 0; row < rowCount; ++row)
      widenedRow<Src, CH>(rowAt(pSrc, srcStep, row), w, kw, borderType, borderValues, s,
                          ringRows[row], row + 1 < rowCount ? rowAt(pSrc, srcStep, row + 1) : ahead);
    return StatusNoError;
  }
  if constexpr (std::is_same_v<Src, int16_t> && CH == 1) {
    if (vector && pairRows16sApply(s.rc, kw)) {
      // The pairs take the place of the scaled and f32 coefficients (8 kw
      // bytes), which this path does not read; the pixels that of the edge.
      pairRows16s(pSrc, srcStep, ringRows, w, rowCount, kw, borderType, *borderValues, s.rc,
                  reinterpret_cast<int32_t*>(const_cast<float*>(s.rc.scaled)), s.edge, ahead);
      return StatusNoError;
    }
  }
  for (int64_t row = 0; row < rowCount; ++row) {
    const Src* src = rowAt(pSrc, srcStep, row);
    float* out = ringRows[row];
    if (w < kw) {
      // Every window reaches past an end: the whole extended row.
      extendRow<Src, CH>(src, w, -a, w + r, reach, borderType, borderValues, s.edge);
      exactStream(s.edge, w * CH, CH, s.rc, kw, out, false);
      continue;
    }
    if (a > 0) {
      extendRow<Src, CH>(src, w, -a, kw - 1, reach, borderType, borderValues, s.edge);
      exactStream(s.edge, a * CH, CH, s.rc, kw, out, false);
    }
    const int64_t n = w - kw + 1;
    const int64_t blocked = blockedOutputs<Src, CH>(n, kernel);
    blockStream(src, blocked * CH, CH, s.rc, kw, out + a * CH, vector);
    exactStream(src + blocked * CH, (n - blocked) * CH, CH, s.rc, kw, out + (a + blocked) * CH,
                vector);
    if (r > 0) {
      extendRow<Src, CH>(src, w, w - kw + 1, w + r, reach, borderType, borderValues, s.edge);
      exactStream(s.edge, r * CH, CH, s.rc, kw, out + (w - r) * CH, false);
    }
  }
  return StatusNoError;
}

// ---- column ------------------------------------------------------------------------
template <typename Dst>
constexpr float kColumnLow = sizeof(Dst) == 1 ? 0.0f : -32768.0f;
template <typename Dst>
constexpr float kColumnHigh = sizeof(Dst) == 1 ? 255.0f : 32767.0f;

template <typename Dst>
inline Dst finishColumn(float acc) {
  acc = acc > kColumnLow<Dst> ? acc : kColumnLow<Dst>;  // NaN gives the lower bound
  acc = acc < kColumnHigh<Dst> ? acc : kColumnHigh<Dst>;
  return static_cast<Dst>(roundCurrent(acc));
}

template <typename Dst>
void columnPlain(const ColumnWindow& win, int64_t from, int64_t n, Dst* dst) {
  for (int64_t x = from; x < n; ++x) {
    float acc = win.weights[0] * win.rows[0][x];
    for (int32_t k = 1; k < win.taps; ++k) acc = std::fma(win.weights[k], win.rows[k][x], acc);
    dst[x] = finishColumn<Dst>(acc);
  }
}

}  // namespace

void columnWeights(const int16_t* pKernel, int32_t kh, int32_t divisor, float ringBound,
                   ColumnWindow& win) {
  const float r = 1.0f / static_cast<float>(divisor);
  win.taps = kh;
  double weightSum = 0.0;
  for (int32_t k = 0; k < kh; ++k) {
    win.weights[k] = static_cast<float>(loadCoef16s(pKernel, k)) * r;
    weightSum += std::fabs(double(win.weights[k]));
  }
  // A margin of 1% covers every rounding of the chain.
  win.sumsInRange = double(ringBound) * weightSum * 1.01 < double(1 << 30);
}

namespace {

template <typename Dst>
StatusCode columnPass(float* const* ringRows, Dst* pDst, ImageSizeL size, const int16_t* pKernel,
                      int32_t kh, int32_t divisor, int32_t ringStart, bool vector,
                      float ringBound, bool stream) {
  const int64_t n = size.width;
  const float r = 1.0f / static_cast<float>(divisor);
  if (kh <= ColumnWindow::kMaxTaps) {
    ColumnWindow win;
    columnWeights(pKernel, kh, divisor, ringBound, win);
    columnRows(ringRows, ringStart, win);
    win.stream = stream;
    int64_t done = 0;
    if (vector && n >= kVectorMinElements) {
      if constexpr (sizeof(Dst) == 1)
        columnVector8u(win, n, pDst);
      else
        columnVector16s(win, n, pDst);
      done = n;
    }
    columnPlain(win, done, n, pDst);
    return StatusNoError;
  }
  // Tall kernels: the same arithmetic with the taps resolved per element.
  for (int64_t x = 0; x < n; ++x) {
    int32_t ring = ringStart;
    float acc = (static_cast<float>(loadCoef16s(pKernel, 0)) * r) * ringRows[ring][x];
    for (int32_t k = 1; k < kh; ++k) {
      if (++ring == kh) ring = 0;
      const float wk = static_cast<float>(loadCoef16s(pKernel, k)) * r;
      acc = std::fma(wk, ringRows[ring][x], acc);
    }
    pDst[x] = finishColumn<Dst>(acc);
  }
  return StatusNoError;
}

}  // namespace

PreparedPairRows16s::PreparedPairRows16s(const int16_t* pKernel, int32_t kernelWidth, int32_t divisor,
                                         uint8_t* pScratch, bool vector)
    : kw_(kernelWidth) {
  const RowScratch<int16_t, 1> s =
      prepareRow<int16_t, 1>(pKernel, kernelWidth, divisor, rowKernelFor(kernelWidth), pScratch);
  rc_ = s.rc;
  // As in rowKernel: the pairs in place of the scaled and f32 coefficients.
  pairs_ = reinterpret_cast<int32_t*>(const_cast<float*>(s.rc.scaled));
  pixels_ = s.edge;
  applies_ = vector && pairRows16sApply(s.rc, kernelWidth);
}

void PreparedPairRows16s::run(const int16_t* pSrc, int64_t srcStep, float** ringRows, int64_t w,
                              int64_t rowCount, int32_t borderType, int16_t borderValue,
                              const int16_t* ahead) const {
  if (rowCount < 1) return;
  pairRows16s(pSrc, srcStep, ringRows, w, rowCount, kw_, borderType, borderValue, rc_, pairs_, pixels_, ahead);
}

WidenedRows8u::WidenedRows8u(int64_t width, const int16_t* pKernel, int32_t kernelWidth,
                             int32_t borderType, uint8_t borderValue, int32_t divisor,
                             uint8_t* pScratch, bool vector)
    : width_(width), kw_(kernelWidth), borderType_(borderType), borderValue_(borderValue) {
  const RowScratch<uint8_t, 1> s = prepareRow<uint8_t, 1>(pKernel, kernelWidth, divisor,
                                                          rowKernelFor(kernelWidth), pScratch);
  rc_ = s.rc;
  edge_ = s.edge;
  applies_ = vector && widenedRowsApply<uint8_t, 1>(s.rc, kernelWidth);
  if (applies_) fromSource_ = rowFromSourceKernel(kernelWidth, s.rc.symmetric);
  // Exact in f32, so no partial sum passes 2^24 and none wraps an int32.
  pairs_ = applies_ && fromSource_ == nullptr && kernelWidth >= 4 && kernelWidth <= kMaxPairTaps;
  if (pairs_) pairWeights(s.rc.coef, kernelWidth, pairWeights_);
  const SideReach reach = sideReach(kernelWidth);
  if (reach.left + reach.right > kMaxSide) return;  // extendRow() row by row
  sideCount_ = static_cast<int32_t>(reach.left + reach.right);
  for (int32_t i = 0; i < sideCount_; ++i) {
    const int64_t m = i < reach.left ? i - reach.left : width + (i - reach.left);
    const SidePixel p = sidePixel(m, width, reach, borderType);
    sideConstant_[i] = p.constant;
    sideIndex_[i] = p.index;
  }
}

void WidenedRows8u::prepare(const uint8_t* pSrcRow) const {
  if (sideCount_ == 0 && kw_ > 1) {
    RowScratch<uint8_t, 1> s;
    s.rc = rc_;
    s.edge = edge_;
    widenedEdges<uint8_t, 1>(pSrcRow, width_, kw_, borderType_, &borderValue_, s);
  } else {
    for (int32_t i = 0; i < sideCount_; ++i)
      edge_[i] = sideConstant_[i] ? borderValue_ : pSrcRow[sideIndex_[i]];
  }
}

void WidenedRows8u::runPart(const uint8_t* pSrcRow, int64_t first, int64_t count, float* out,
                            const uint8_t* ahead) const {
  if (fromSource_ != nullptr) {
    // Pixel m of the extended row; the a left and r right border pixels are
    // in the edge scratch.
    const SideReach reach = sideReach(kw_);
    auto pixel = [&](int64_t m) -> int64_t {
      return m < 0 ? edge_[m + reach.left]
                   : m >= width_ ? edge_[reach.left + (m - width_)] : pSrcRow[m];
    };
    auto one = [&](int64_t x) {
      int64_t sum = 0;
      for (int32_t k = 0; k < kw_; ++k) sum += int64_t(rc_.coef[k]) * pixel(x - reach.left + k);
      out[x - first] = static_cast<float>(sum) * rc_.reciprocal;
    };
    const int64_t end = first + count;
    const int64_t inner = std::max(first, reach.left);
    const int64_t innerEnd = std::min(end, width_ - reach.right);
    int64_t x = first;
    for (; x < std::min(end, inner); ++x) one(x);
    if (innerEnd > inner)
      x = fromSource_(pSrcRow, inner, innerEnd, rc_, out + (inner - first), ahead);
    for (; x < end; ++x) one(x);
    return;
  }
  if (pairs_) {
    pairedInterior(pSrcRow, first, count, out, ahead);
    return;
  }
  RowScratch<uint8_t, 1> s;
  s.rc = rc_;
  s.edge = edge_;
  widenedInterior<uint8_t, 1>(pSrcRow, width_, kw_, s, out, ahead, first, count);
}

// widenedInterior's chunks, widened to 16-bit pixels and summed in pairs.
void WidenedRows8u::pairedInterior(const uint8_t* src, int64_t first, int64_t count, float* out,
                                   const uint8_t* ahead) const {
  alignas(64) int16_t wide[kWideChunk];
  auto sum = [&](int16_t* p, int64_t n, float* to) {
    pairSums16(p, n, pairWeights_, kw_, rc_.reciprocal, to);
  };
  widenedChunks<uint8_t, 1>(src, width_, kw_, edge_, wide, out, ahead, first, first + count,
                            widen8uTo16, sum);
}

// Parts of whole vector blocks that one widened chunk computes.
int64_t WidenedRows8u::partOutputs() const {
  static_assert(kMaxPart == kWideChunk);
  return (kWideChunk - (int64_t(kw_) - 1)) / 32 * 32;
}

void WidenedRows8u::run(const uint8_t* pSrcRow, float* out, const uint8_t* ahead) const {
  prepare(pSrcRow);
  runPart(pSrcRow, 0, width_, out, ahead);
}

// ---- the passes -------------------------------------------------------------------------
// Each chooses the 3-tap, 5-tap or any-width kernel by the kernel width; the
// three share one definition and differ in their block positions and in how
// the any-width kernels of 8u rows of three and four channels add up sums
// beyond 2^24.
template <typename Src, int CH>
StatusCode separableRowPass(const Src* pSrc, int64_t srcStep, float** ringRows,
                            const ImageSizeL* pRowSize, const int16_t* pKernel,
                            int32_t kernelWidth, int32_t borderType, const Src* pBorderValue,
                            int32_t divisor, uint8_t* pScratch, bool vector, const Src* ahead) {
  const ImageSizeL size = *pRowSize;
  if constexpr (std::is_same_v<Src, int16_t> && CH == 4) {
    // Four-channel 16s rows take the any-width kernel at every width, and a
    // null ring-row pointer stops the pass: the rows before it are written.
    for (int64_t i = 0; i < size.height; ++i) {
      if (ringRows[i] != nullptr) continue;
      const ImageSizeL head{size.width, i};
      rowKernel<Src, CH>(pSrc, srcStep, ringRows, &head, pKernel, kernelWidth, borderType,
                         pBorderValue, divisor, pScratch, RowKernel::kAny, vector);
      return StatusNullPointer;
    }
    return rowKernel<Src, CH>(pSrc, srcStep, ringRows, &size, pKernel, kernelWidth, borderType,
                              pBorderValue, divisor, pScratch, RowKernel::kAny, vector);
  } else {
    return rowKernel<Src, CH>(pSrc, srcStep, ringRows, &size, pKernel, kernelWidth, borderType,
                              pBorderValue, divisor, pScratch, rowKernelFor(kernelWidth), vector,
                              ahead);
  }
}

#define OXV_SEPARABLE_DEFINE_ROW_PASS(t, ch, Src, nch)                                          \
  template StatusCode separableRowPass<Src, nch>(const Src*, int64_t, float**, const ImageSizeL*, \
                                                 const int16_t*, int32_t, int32_t, const Src*,     \
                                                 int32_t, uint8_t*, bool, const Src*);             \
  StatusCode separableRowPass_##t##_##ch(const Src* pSrc, int64_t srcStep, float** ringRows,     \
                                         const ImageSizeL* pRowSize, const int16_t* pKernel,     \
                                         int32_t kernelWidth, int32_t borderType,                \
                                         BorderArg<Src, nch> borderValue, int32_t divisor,       \
                                         uint8_t* pScratch, bool vector) {                       \
    return separableRowPass<Src, nch>(pSrc, srcStep, ringRows, pRowSize, pKernel, kernelWidth,  \
                                      borderType, pixelValues<Src, nch>(borderValue), divisor,  \
                                      pScratch, vector);                                         \
  }
OXV_SEPARABLE_ROW_PASSES(OXV_SEPARABLE_DEFINE_ROW_PASS)
#undef OXV_SEPARABLE_DEFINE_ROW_PASS

template <typename Dst>
StatusCode separableColumnPass(float* const* ringRows, Dst* pDst, ImageSizeL size,
                               const int16_t* pKernel, int32_t kernelHeight, int32_t divisor,
                               int32_t ringStart, bool vector, float ringBound, bool stream) {
  return columnPass<Dst>(ringRows, pDst, size, pKernel, kernelHeight, divisor, ringStart, vector,
                         ringBound, stream);
}
template StatusCode separableColumnPass<int16_t>(float* const*, int16_t*, ImageSizeL,
                                                 const int16_t*, int32_t, int32_t, int32_t, bool,
                                                 float, bool);
template StatusCode separableColumnPass<uint8_t>(float* const*, uint8_t*, ImageSizeL,
                                                 const int16_t*, int32_t, int32_t, int32_t, bool,
                                                 float, bool);

}  // namespace oxv::separable
