// Probabilistic Hough segments: the size query, this spec and the run.
// Edge pixels are drawn without replacement by a multiply-with-carry
// generator of fixed seed; votes, tracing and removal follow fixed rules, so
// one input always gives the same segments.  The run computes under
// round-toward-zero and restores the caller's rounding on every return.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "feature/hough_scan.h"
#include "frame/check.h"
#include "frame/vector.h"
#include "frame/vector_math.h"
#include "oxvcv.h"

namespace oxv::hough {
namespace {

constexpr double kPi = 3.14159;
constexpr int64_t kMaxSide = 65536;  // point coordinates are kept in 16 bits

struct Counts {
  int64_t nAng, nRho, center;
};

bool countsOf(ImageSize roi, float dRho, float dTheta, Counts* c) {
  const double t = kPi / static_cast<double>(dTheta);
  if (!(t < 1e15)) return false;
  const float r = static_cast<float>(2 * (int64_t{roi.width} + roi.height) + 1) / dRho;
  if (!(r < 1e15f)) return false;
  c->nAng = static_cast<int64_t>(t) + 1;
  c->nRho = static_cast<int64_t>(r);
  c->center = (c->nRho - 1) / 2;
  return true;
}

// The work buffer and spec bytes of a region and its counts, in 128 bits.
__int128 bufferBytes(ImageSize roi, const Counts& c) {
  const int64_t w = roi.width, h = roi.height;
  return __int128{h} * ((w >> 3) + 1) + 4 * (__int128{w} * h + __int128{c.nRho} * c.nAng);
}
__int128 specBytes(const Counts& c) { return 8 * __int128{c.nAng} + 12; }

struct SpecView {
  float dRho, dTheta;
  const uint8_t* tables;  // c_i, s_i pairs
  float c(int64_t i) const {
    float v;
    std::memcpy(&v, tables + 8 * i, 4);
    return v;
  }
  float s(int64_t i) const {
    float v;
    std::memcpy(&v, tables + 8 * i + 4, 4);
    return v;
  }
};

// Whether the first table entry is the one Init writes for the stored rho
// step: s_0 zero in every bit, c_0 within one unit in the last place of the
// quotient 1 / deltaRho (any rounding of it).  Called once the counts hold
// at least one rho bin, so that the quotient is a normal number.
bool specPlausible(const SpecView& spec) {
  const float c0 = spec.c(0), s0 = spec.s(0);
  uint32_t sBits;
  std::memcpy(&sBits, &s0, 4);
  if (sBits != 0 || !(c0 > 0.0f) || !std::isfinite(c0)) return false;
  const double quotient = 1.0 / static_cast<double>(spec.dRho);
  const double ulp = static_cast<double>(std::nextafter(c0, INFINITY)) - static_cast<double>(c0);
  return std::fabs(static_cast<double>(c0) - quotient) <= ulp;
}

// 32-bit words in the caller's work buffer, which may start at any address.
template <typename T>
struct Words {
  uint8_t* base;
  T operator()(int64_t i) const {
    T v;
    std::memcpy(&v, base + 4 * i, 4);
    return v;
  }
  void set(int64_t i, T v) const { std::memcpy(base + 4 * i, &v, 4); }
};

// Restores the caller's rounding field when it goes out of scope.
class RoundTowardZero {
 public:
  RoundTowardZero() : saved_(setRoundingMode(0x6000)) {}
  ~RoundTowardZero() { setRoundingMode(saved_ & 0x6000); }

 private:
  uint32_t saved_;
};

}  // namespace
}  // namespace oxv::hough

using namespace oxv;
using namespace oxv::hough;

extern "C" {

OXV_API StatusCode oxviHoughProbLineGetSize_8u_C1R(ImageSize roiSize, PolarPoint delta,
                                                   int32_t* pSpecSize, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpecSize));
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (roiSize.width > kMaxSide || roiSize.height > kMaxSide) return StatusSizeError;
  if (!(delta.rho > 0.0f) || !(delta.theta > 0.0f)) return StatusBadArgument;
  Counts c{};
  if (!countsOf(roiSize, delta.rho, delta.theta, &c)) return StatusSizeTooLarge;
  const __int128 buffer = bufferBytes(roiSize, c), spec = specBytes(c);
  if (buffer > INT32_MAX || spec > INT32_MAX) return StatusSizeTooLarge;
  *pBufferSize = static_cast<int32_t>(buffer);
  *pSpecSize = static_cast<int32_t>(spec);
  return StatusNoError;
}

OXV_API StatusCode oxviHoughProbLineInit_8u32f_C1R(ImageSize roiSize, PolarPoint delta, int32_t hint,
                                                   HoughProbLineSpec* pSpec) {
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (!(delta.rho > 0.0f) || !(delta.theta > 0.0f)) return StatusBadArgument;
  OXV_CHECK(check::notNull(pSpec));
  Counts c{};
  if (!countsOf(roiSize, delta.rho, delta.theta, &c)) return StatusSizeTooLarge;
  // A spec the size query cannot report is never written.
  if (specBytes(c) > INT32_MAX) return StatusSizeTooLarge;
  auto* s = reinterpret_cast<uint8_t*>(pSpec);
  std::memcpy(s, &delta.rho, 4);
  std::memcpy(s + 4, &delta.theta, 4);
  std::memcpy(s + 8, &hint, 4);
  const double r = static_cast<double>(1.0f / delta.rho);
  float theta = 0.0f;
  for (int64_t i = 0; i < c.nAng; ++i) {
    const float ci = static_cast<float>(r * std::cos(static_cast<double>(theta)));
    const float si = static_cast<float>(r * std::sin(static_cast<double>(theta)));
    std::memcpy(s + 12 + 8 * i, &ci, 4);
    std::memcpy(s + 16 + 8 * i, &si, 4);
    theta = theta + delta.theta;
  }
  return StatusNoError;
}

OXV_API StatusCode oxviHoughProbLine_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                               ImageSize roiSize, int32_t threshold,
                                               int32_t lineLength, int32_t lineGap,
                                               ImagePoint* pLine, int32_t maxLineCount,
                                               int32_t* pLineCount, uint8_t* pBuffer,
                                               const HoughProbLineSpec* pSpec) {
  OXV_CHECK(check::notNull(pSrc, pLine, pLineCount, pBuffer, pSpec));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (roiSize.width > kMaxSide || roiSize.height > kMaxSide) return StatusSizeError;
  if (threshold < 1 || lineLength < 0 || lineGap < 0) return StatusBadArgument;
  const auto* sp = reinterpret_cast<const uint8_t*>(pSpec);
  SpecView spec;
  std::memcpy(&spec.dRho, sp, 4);
  std::memcpy(&spec.dTheta, sp + 4, 4);
  spec.tables = sp + 12;
  Counts c{};
  // Steps Init refuses (a record it never wrote), and a spec whose rho step
  // leaves no bin for this region, which cannot vote.
  if (!(spec.dRho > 0.0f) || !(spec.dTheta > 0.0f)) return StatusBadArgument;
  if (!countsOf(roiSize, spec.dRho, spec.dTheta, &c) || c.nRho < 1) return StatusBadArgument;
  // Steps whose spec or buffer the size query refuses: no caller holds them.
  if (specBytes(c) > INT32_MAX || bufferBytes(roiSize, c) > INT32_MAX) return StatusSizeTooLarge;
  // Init writes c_0 = 1 / deltaRho (rounded to single precision under the
  // caller's rounding) and s_0 = +0: a record without them (never
  // initialised, or bytes of something else) is refused before its tables
  // are walked.
  if (!specPlausible(spec)) return StatusBadArgument;
  *pLineCount = 0;
  const RoundTowardZero rounding;

  const int64_t w = roiSize.width, h = roiSize.height, nAng = c.nAng, nRho = c.nRho;
  const Words<int32_t> acc{pBuffer};
  uint8_t* mask = pBuffer + 4 * nAng * nRho;
  const int64_t maskRow = (w >> 3) + 1;
  const Words<uint32_t> points{mask + h * maskRow};  // {u16 x, u16 y}
  zeroBytesUnchecked(mask, h * maskRow);
  // The edge pixels: each row's bits, then its points in ascending x.
  int64_t n = 0;
  const int64_t rowBytes = (w + 7) >> 3;
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* bits = mask + y * maskRow;
    edgeBits(pSrc + y * int64_t{srcStep}, w, bits);
    for (int64_t b = 0; b < rowBytes; b += 8) {
      uint64_t word = 0;
      for (int64_t k = 0; k < 8 && b + k < rowBytes; ++k) word |= uint64_t{bits[b + k]} << (8 * k);
      for (; word != 0; word &= word - 1) {
        const int64_t x = 8 * b + __builtin_ctzll(word);
        points.set(n++, static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
      }
    }
  }
  if (n == 0) return StatusNoError;
  // 32-bit counters throughout (the room reserved for them; 16-bit counters
  // below 32767 edge pixels would give the same counts).
  zeroBytesUnchecked(pBuffer, 4 * nAng * nRho);

  const auto isSet = [&](int64_t x, int64_t y) {
    return (mask[y * maskRow + (x >> 3)] >> (x & 7)) & 1;
  };
  const auto clearBit = [&](int64_t x, int64_t y) {
    mask[y * maskRow + (x >> 3)] &= static_cast<uint8_t>(~(1u << (x & 7)));
  };
  // The bin of angle i for pixel (x, y): trunc(fma(x, c_i, y s_i)) + center.
  const auto binOf = [&](int64_t i, int64_t x, int64_t y) {
    const float r = std::fma(static_cast<float>(x), spec.c(i), static_cast<float>(y) * spec.s(i));
    return static_cast<int64_t>(static_cast<int32_t>(r)) + c.center;
  };
  const auto vote = [&](int64_t x, int64_t y, int32_t delta) {
    for (int64_t i = 0; i < nAng; ++i) {
      const int64_t r = binOf(i, x, y);
      if (r >= 0 && r < nRho) acc.set(i * nRho + r, acc(i * nRho + r) + delta);
    }
  };

  uint64_t state = ~uint64_t{0};
  int64_t remaining = n, count = 0;
  while (remaining > 0) {
    state = (state & 0xFFFFFFFFu) * 4164903690u + (state >> 32);
    const uint32_t idx = static_cast<uint32_t>(state) % static_cast<uint32_t>(remaining);
    const uint32_t seed = points(idx);
    points.set(idx, points(remaining - 1));
    --remaining;
    const int64_t x0 = seed & 0xFFFF, y0 = seed >> 16;
    if (!isSet(x0, y0)) continue;
    // Votes; the best angle takes the largest counter, the lowest on ties.
    int64_t best = -1;
    int32_t bestVotes = INT32_MIN;
    for (int64_t i = 0; i < nAng; ++i) {
      const int64_t r = binOf(i, x0, y0);
      if (r < 0 || r >= nRho) continue;
      const int32_t v = acc(i * nRho + r) + 1;
      acc.set(i * nRho + r, v);
      if (v > bestVotes) bestVotes = v, best = i;
    }
    if (best < 0 || bestVotes < threshold) continue;
    // The direction (-s, c): one axis by whole pixels, the other in 16.16.
    const float cb = spec.c(best), sb = spec.s(best);
    const bool xMajor = std::fabs(sb) > std::fabs(cb);
    int64_t stepX, stepY;  // 16.16 on the minor axis, whole pixels on the major
    if (xMajor) {
      stepX = sb < 0.0f ? 1 : -1;
      stepY = static_cast<int32_t>(cb * 65536.0f / std::fabs(sb));
    } else {
      stepY = cb > 0.0f ? 1 : -1;
      stepX = static_cast<int32_t>(-sb * 65536.0f / std::fabs(cb));
    }
    const auto walk = [&](int dir, auto&& visit) {
      int64_t px = xMajor ? x0 : x0 * 65536 + 32768;
      int64_t py = xMajor ? y0 * 65536 + 32768 : y0;
      int64_t ex = x0, ey = y0, gap = 0;
      for (;;) {
        const int64_t x = xMajor ? px : px >> 16, y = xMajor ? py >> 16 : py;
        if (x < 0 || x >= w || y < 0 || y >= h) break;
        if (!visit(x, y, ex, ey, gap)) break;
        px += dir * stepX;
        py += dir * stepY;
      }
      return std::pair{ex, ey};
    };
    const auto trace = [&](int dir) {
      return walk(dir, [&](int64_t x, int64_t y, int64_t& ex, int64_t& ey, int64_t& gap) {
        if (isSet(x, y)) {
          ex = x, ey = y, gap = 0;
          return true;
        }
        if (gap >= lineGap) return false;
        ++gap;
        return true;
      });
    };
    const auto [x1, y1] = trace(+1);
    const auto [x2, y2] = trace(-1);
    const bool accepted = std::abs(x1 - x2) >= lineLength || std::abs(y1 - y2) >= lineLength;
    // Removal up to and including each end.
    const auto remove = [&](int dir, int64_t endX, int64_t endY) {
      walk(dir, [&](int64_t x, int64_t y, int64_t&, int64_t&, int64_t&) {
        if (isSet(x, y)) {
          if (accepted) vote(x, y, -1);
          clearBit(x, y);
        }
        return !(x == endX && y == endY);
      });
    };
    remove(+1, x1, y1);
    remove(-1, x2, y2);
    if (!accepted) continue;
    if (count >= maxLineCount) return StatusWarningOutputFull;
    pLine[2 * count] = {static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
    pLine[2 * count + 1] = {static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
    *pLineCount = static_cast<int32_t>(++count);
  }
  return StatusNoError;
}

}  // extern "C"
