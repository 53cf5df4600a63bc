// Hough line transform: the size query, the whole-plane and region exports.
// The accumulator is a ring of three counter rows (angles one after the
// other); the edge pixels are gathered once into per-row lists of x.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/check.h"
#include "frame/vector.h"
#include "oxvcv.h"

namespace oxv::hough {
namespace {

constexpr double kPi = 3.14159;  // the angle range's end, as a double constant

// Angle and rho bin counts of a geometry and step.
struct Counts {
  int64_t nAng, nRho, center;
};

// nAng = trunc(3.14159 / dTheta) + 1 in double, nRho = trunc(F / dRho) in
// single precision, F = 2 (w + h) + 1; false when they cannot be counted.
bool countsOf(ImageSize roi, PolarPoint delta, Counts* c) {
  const double t = kPi / static_cast<double>(delta.theta);
  if (!(t < 1e15)) return false;
  const float f = static_cast<float>(2 * (int64_t{roi.width} + roi.height) + 1);
  const float r = f / delta.rho;
  if (!(r < 1e15f)) return false;
  c->nAng = static_cast<int64_t>(t) + 1;
  c->nRho = static_cast<int64_t>(r);
  c->center = (c->nRho - 1) / 2;
  return true;
}

constexpr int64_t align(int64_t v, int64_t a) { return (v + a - 1) & -a; }

// The work buffer: a ring of three counter rows (four guard counters before
// bin 0 and four after the last, rows on 32-byte boundaries), the line list
// (16-byte entries), the fixed-point angle tables, the peak row and the edge
// row lists (16-byte headers holding the count, then the x positions).
struct Layout {
  int64_t rowBytes;                 // one counter row
  int64_t ring, list, tables, edges, edgeStride;
  int64_t end;                      // bytes used from the buffer start
};

Layout layoutOf(uintptr_t base, ImageSize roi, const Counts& c, int64_t maxLines) {
  Layout l;
  l.rowBytes = align(4 * (c.nRho + 8), 32);
  const auto at = [&](int64_t offset, int64_t a) {
    return static_cast<int64_t>(align(static_cast<int64_t>(base) + offset, a) - static_cast<int64_t>(base));
  };
  l.ring = at(0, 32);
  l.list = at(l.ring + 3 * l.rowBytes, 32);
  l.tables = at(l.list + 16 * maxLines, 8);
  l.edges = at(l.tables + 8 * c.nAng, 16);
  l.edgeStride = align(4 * (int64_t{roi.width} + 4), 16);
  l.end = l.edges + int64_t{roi.height} * l.edgeStride;
  return l;
}

// The bytes a call needs at the worst alignment of its buffer, or -1 when
// they do not fit 64 bits.
int64_t bufferBytes(ImageSize roi, const Counts& c, int64_t maxLines) {
  const __int128 worst = 31 + 3 * __int128{align(4 * (c.nRho + 8), 32)} + 31 + 16 * __int128{maxLines} + 7 +
                         8 * __int128{c.nAng} + 15 + __int128{roi.height} * align(4 * (int64_t{roi.width} + 4), 16);
  return worst > INT64_MAX ? -1 : static_cast<int64_t>(worst);
}

// The documented size: h (4 w + 64) + 16 maxLines + 8 nAng + 16 nRho + 288,
// raised to what the layout uses at the worst alignment.
int64_t reportedBytes(ImageSize roi, const Counts& c, int64_t maxLines) {
  const __int128 formula = __int128{roi.height} * (4 * __int128{roi.width} + 64) + 16 * __int128{maxLines} +
                           8 * __int128{c.nAng} + 16 * __int128{c.nRho} + 288;
  const int64_t used = bufferBytes(roi, c, maxLines);
  if (formula > INT64_MAX || used < 0) return -1;
  return std::max<int64_t>(static_cast<int64_t>(formula), used);
}

struct Line {
  int32_t rho, theta, votes;
};

// The list, strongest first, equal votes in the order of arrival.
struct LineList {
  Line* e;
  int64_t cap, n = 0;
  void offer(int32_t rho, int32_t theta, int32_t votes) {
    int64_t k = 0;
    while (k < n && e[k].votes >= votes) ++k;
    if (k == cap) return;
    const int64_t last = n < cap ? n : cap - 1;
    for (int64_t i = last; i > k; --i) e[i] = e[i - 1];
    e[k] = {rho, theta, votes};
    if (n < cap) ++n;
  }
};

// Counters of one angle: bins 0 .. nRho - 1 at row + 4; guard counters
// around them take the votes that fall just outside and count as zero.
inline int32_t counter(const int32_t* row, int64_t b, int64_t nRho) {
  return (b < 0 || b >= nRho) ? 0 : row[4 + b];
}

struct Plane {
  const uint8_t* src;
  int64_t step;
  ImageSize roi;
};

StatusCode checkRun(const uint8_t* pSrc, const void* pLine, const int32_t* pLineCount,
                    const uint8_t* pBuffer, int32_t srcStep, ImageSize roi, PolarPoint delta,
                    int32_t threshold, int32_t maxLineCount) {
  OXV_CHECK(check::notNull(pSrc, pLine, pLineCount, pBuffer));
  if (srcStep < 1) return StatusStepError;
  if (roi.width < 1 || roi.height < 1 || maxLineCount < 1) return StatusSizeError;
  const float span = static_cast<float>(int64_t{roi.width} + roi.height);
  if (!(delta.rho > 0.0f) || delta.rho > span || !(delta.theta > 0.0f) ||
      static_cast<double>(delta.theta) > kPi || threshold < 1)
    return StatusBadArgument;
  // The fixed-point products 1024 (w + h) / deltaRho + 512 must stay in 32 bits.
  if (1024.0 * static_cast<double>(span) / static_cast<double>(delta.rho) + 512.0 > 2147483647.0)
    return StatusBadArgument;
  return StatusNoError;
}

// The counts of a run that passed its checks; -232 when its work buffer
// size could not be reported.
StatusCode runCounts(ImageSize roi, PolarPoint delta, int32_t maxLineCount, Counts* c) {
  if (!countsOf(roi, delta, c)) return StatusSizeTooLarge;
  const int64_t bytes = reportedBytes(roi, *c, maxLineCount);
  if (bytes < 0 || bytes > INT32_MAX) return StatusSizeTooLarge;
  return StatusNoError;
}

// Gathers the edge pixels, builds the tables and runs the angle loop:
// `votes(i, row, low, high)` accumulates angle i; an angle takes part when
// `active(i)`.
template <typename Votes, typename Active>
void transform(const Plane& p, const Counts& c, PolarPoint delta, int32_t threshold,
               uint8_t* buf, const Layout& l, LineList& list, const Votes& votes, const Active& active) {
  int32_t* rows[3];
  for (int k = 0; k < 3; ++k) rows[k] = reinterpret_cast<int32_t*>(buf + l.ring + k * l.rowBytes);
  auto* cosTab = reinterpret_cast<int32_t*>(buf + l.tables);
  int32_t* sinTab = cosTab + c.nAng;
  // Tables: unit normals in units of deltaRho / 1024, angles by a running sum.
  const double r = static_cast<double>(1.0f / delta.rho);
  float theta = 0.0f;
  for (int64_t i = 0; i < c.nAng; ++i) {
    cosTab[i] = static_cast<int32_t>(r * (1024.0 * std::cos(static_cast<double>(theta))));
    sinTab[i] = static_cast<int32_t>(r * (1024.0 * std::sin(static_cast<double>(theta))));
    theta = theta + delta.theta;
  }
  // Edge row lists.
  for (int64_t y = 0; y < p.roi.height; ++y) {
    const uint8_t* row = p.src + y * p.step;
    auto* list32 = reinterpret_cast<int32_t*>(buf + l.edges + y * l.edgeStride);
    int32_t n = 0;
    for (int32_t x = 0; x < p.roi.width; ++x)
      if (row[x] != 0) list32[4 + n++] = x;
    list32[0] = n;
  }
  const int64_t nRho = c.nRho;
  zeroBytesUnchecked(buf + l.ring, 3 * l.rowBytes);
  int64_t lowOf[3] = {0, 0, 0}, highOf[3] = {0, 0, 0};
  bool activeOf[3] = {false, false, false};
  // Peak search of angle j, its neighbours' rows given.
  const auto search = [&](int64_t j, const int32_t* cur, const int32_t* next, const int32_t* prev) {
    const int64_t k = j % 3;
    if (!activeOf[k]) return;
    const int64_t first = std::max<int64_t>(lowOf[k], 0), last = std::min<int64_t>(highOf[k], nRho - 1);
    for (int64_t b = first; b <= last; ++b) {
      const int32_t v = cur[4 + b];
      if (v > threshold && v > counter(cur, b - 1, nRho) && v >= counter(cur, b + 1, nRho) &&
          v > prev[4 + b] && v >= next[4 + b])
        list.offer(static_cast<int32_t>(b), static_cast<int32_t>(j), v);
    }
  };
  for (int64_t i = 0; i < c.nAng; ++i) {
    int32_t* row = rows[i % 3];
    zeroBytesUnchecked(row, l.rowBytes);
    int64_t low = nRho - 1, high = 0;
    activeOf[i % 3] = active(i);
    if (activeOf[i % 3]) votes(cosTab[i], sinTab[i], row, &low, &high);
    lowOf[i % 3] = low;
    highOf[i % 3] = high;
    if (i >= 1) search(i - 1, rows[(i - 1) % 3], row, rows[(i + 1) % 3]);
  }
  int32_t* after = rows[c.nAng % 3];
  zeroBytesUnchecked(after, l.rowBytes);
  search(c.nAng - 1, rows[(c.nAng - 1) % 3], after, rows[(c.nAng + 1) % 3]);
}

// Votes of one angle: s = x cos + y sin in single precision, converted to
// an integer under the caller's rounding, bin ((v + 512) >> 10) + center.
struct FloatVotes {
  const Plane* p;
  const Layout* l;
  const uint8_t* buf;
  int64_t center, nRho;
  void operator()(int32_t ct, int32_t st, int32_t* row, int64_t* low, int64_t* high) const {
    const float fc = static_cast<float>(ct), fs = static_cast<float>(st);
    for (int64_t y = 0; y < p->roi.height; ++y) {
      const auto* e = reinterpret_cast<const int32_t*>(buf + l->edges + y * l->edgeStride);
      const float ys = static_cast<float>(y) * fs;
      for (int32_t k = 0; k < e[0]; ++k) {
        const float s = static_cast<float>(e[4 + k]) * fc + ys;
        const int32_t v = static_cast<int32_t>(std::lrintf(s));
        const int64_t b = ((v + 512) >> 10) + center;
        if (b < -4 || b >= nRho + 4) continue;  // beyond the guard counters: outside any line
        ++row[4 + b];
        *low = std::min(*low, b);
        *high = std::max(*high, b);
      }
    }
  }
};

void writeLines(const LineList& list, const Counts& c, PolarPoint delta, PolarPoint* out,
                int32_t* count) {
  for (int64_t k = 0; k < list.n; ++k) {
    out[k].rho = static_cast<float>(list.e[k].rho - c.center) * delta.rho;
    out[k].theta = static_cast<float>(list.e[k].theta) * delta.theta;
  }
  *count = static_cast<int32_t>(list.n);
}

}  // namespace

StatusCode houghLineRegionCore(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, PolarPoint delta,
                               const PolarPoint* dstRoi, int32_t threshold, PolarPoint* pLine,
                               int32_t maxLineCount, int32_t* pLineCount, uint8_t* pBuffer) {
  Counts c{};
  OXV_CHECK(runCounts(roi, delta, maxLineCount, &c));
  const Layout l = layoutOf(reinterpret_cast<uintptr_t>(pBuffer), roi, c, maxLineCount);
  LineList list{reinterpret_cast<Line*>(pBuffer + l.list), maxLineCount};
  const Plane p{pSrc, srcStep, roi};
  // Bin range in single precision, truncated (saturated beyond 32 bits).
  const auto bin = [&](float rho) {
    const float v = rho / delta.rho + static_cast<float>(c.center);
    if (!(v > -2147483648.0f)) return int64_t{INT32_MIN};
    if (!(v < 2147483648.0f)) return int64_t{INT32_MAX};
    return static_cast<int64_t>(static_cast<int32_t>(v));
  };
  const int64_t binLo = bin(dstRoi[0].rho), binHi = bin(dstRoi[1].rho);
  const float thetaMin = dstRoi[0].theta, thetaMax = dstRoi[1].theta;
  const auto votes = [&](int32_t ct, int32_t st, int32_t* row, int64_t* low, int64_t* high) {
    for (int64_t y = 0; y < roi.height; ++y) {
      const auto* e = reinterpret_cast<const int32_t*>(pBuffer + l.edges + y * l.edgeStride);
      for (int32_t k = 0; k < e[0]; ++k) {
        const int64_t b = ((int64_t{e[4 + k]} * ct + y * st + 512) >> 10) + c.center;
        if (b < binLo || b > binHi || b < -4 || b >= c.nRho + 4) continue;
        ++row[4 + b];
        *low = std::min(*low, b);
        *high = std::max(*high, b);
      }
    }
  };
  const auto active = [&](int64_t i) {
    const float t = static_cast<float>(i) * delta.theta;
    return thetaMin <= t && t <= thetaMax;
  };
  transform(p, c, delta, threshold, pBuffer, l, list, votes, active);
  writeLines(list, c, delta, pLine, pLineCount);
  return StatusNoError;
}

}  // namespace oxv::hough

using namespace oxv;
using namespace oxv::hough;

extern "C" {

OXV_API StatusCode oxviHoughLineGetSize_8u_C1R(ImageSize roiSize, PolarPoint delta,
                                               int32_t maxLineCount, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (!(delta.rho > 0.0f) || !(delta.theta > 0.0f)) return StatusBadArgument;
  Counts c{};
  if (!countsOf(roiSize, delta, &c)) return StatusSizeTooLarge;
  const int64_t bytes = reportedBytes(roiSize, c, maxLineCount > 0 ? maxLineCount : 0);
  if (bytes < 0) return StatusSizeTooLarge;
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

OXV_API StatusCode oxviHoughLine_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                           PolarPoint delta, int32_t threshold, PolarPoint* pLine,
                                           int32_t maxLineCount, int32_t* pLineCount,
                                           uint8_t* pBuffer) {
  OXV_CHECK(checkRun(pSrc, pLine, pLineCount, pBuffer, srcStep, roiSize, delta, threshold,
                     maxLineCount));
  Counts c{};
  OXV_CHECK(runCounts(roiSize, delta, maxLineCount, &c));
  const Layout l = layoutOf(reinterpret_cast<uintptr_t>(pBuffer), roiSize, c, maxLineCount);
  LineList list{reinterpret_cast<Line*>(pBuffer + l.list), maxLineCount};
  const Plane p{pSrc, srcStep, roiSize};
  const FloatVotes votes{&p, &l, pBuffer, c.center, c.nRho};
  transform(p, c, delta, threshold, pBuffer, l, list, votes, [](int64_t) { return true; });
  writeLines(list, c, delta, pLine, pLineCount);
  return StatusNoError;
}

OXV_API StatusCode oxviHoughLine_Region_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  ImageSize roiSize, PolarPoint* pLine,
                                                  PolarPoint dstRoi[2], int32_t maxLineCount,
                                                  int32_t* pLineCount, PolarPoint delta,
                                                  int32_t threshold, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pLine, pLineCount, pBuffer, dstRoi));
  OXV_CHECK(checkRun(pSrc, pLine, pLineCount, pBuffer, srcStep, roiSize, delta, threshold,
                     maxLineCount));
  if (!(dstRoi[1].theta >= dstRoi[0].theta && dstRoi[1].rho >= dstRoi[0].rho)) {
    *pLineCount = 0;
    return StatusRangeError;
  }
  Counts c{};
  OXV_CHECK(runCounts(roiSize, delta, maxLineCount, &c));
  for (int k = 0; k < 2; ++k) {
    float& t = dstRoi[k].theta;
    t = static_cast<double>(t) < kPi ? (t > 0.0f ? t : 0.0f) : static_cast<float>(kPi);
  }
  return houghLineRegionCore(pSrc, srcStep, roiSize, delta, dstRoi, threshold, pLine, maxLineCount,
                             pLineCount, pBuffer);
}

}  // extern "C"
