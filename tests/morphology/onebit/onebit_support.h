// One-bit test planes and a bit-level reference of dilation and erosion.
//
// A BitPlane is a region of w x h pixels at a bit offset, inside memory that
// holds exactly the bytes a call may read around it (the rows above and below,
// the pixels left and right that its in-memory sides reach) and ends at an
// inaccessible page.  The reference reads pixels one bit at a time, applies
// the border rule and ORs or ANDs over the set mask elements.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace onebit {

struct Geometry {
  int64_t w = 1, h = 1, step = 1;
  int32_t bitOffset = 0;
  int64_t leftPx = 0, rightPx = 0, above = 0, below = 0;  // memory around the region
};

class BitPlane {
 public:
  explicit BitPlane(const Geometry& g) : g_(g) {
    leftBytes_ = g.leftPx > g.bitOffset ? (g.leftPx - g.bitOffset + 7) / 8 : 0;
    const int64_t lastByte = (g.bitOffset + g.w + g.rightPx - 1) >> 3;
    total_ = leftBytes_ + (g.above + g.h - 1 + g.below) * g.step + lastByte + 1;
    buf_ = oxvtest::GuardedBuffer(static_cast<size_t>(total_));
  }
  uint8_t* origin() { return buf_.data() + leftBytes_ + g_.above * g_.step; }
  const uint8_t* origin() const { return buf_.data() + leftBytes_ + g_.above * g_.step; }
  uint8_t* bytes() { return buf_.data(); }
  const uint8_t* bytes() const { return buf_.data(); }
  int64_t size() const { return total_; }
  const Geometry& geometry() const { return g_; }
  int32_t step32() const { return static_cast<int32_t>(g_.step); }

  // Pixel (x, y) of the region's addressing; x and y may lie outside it.
  int64_t bitIndex(int64_t x, int64_t y) const {
    return (leftBytes_ + (g_.above + y) * g_.step) * 8 + g_.bitOffset + x;
  }
  bool get(int64_t x, int64_t y) const {
    const int64_t b = bitIndex(x, y);
    return (buf_.data()[b >> 3] >> (b & 7)) & 1;
  }
  void set(int64_t x, int64_t y, bool v) {
    const int64_t b = bitIndex(x, y);
    uint8_t& byte = buf_.data()[b >> 3];
    byte = v ? static_cast<uint8_t>(byte | (1u << (b & 7))) : static_cast<uint8_t>(byte & ~(1u << (b & 7)));
  }
  // Every byte random: ones with probability `density`.
  void randomise(std::mt19937& rng, double density) {
    std::bernoulli_distribution bit(density);
    for (int64_t i = 0; i < total_; ++i) {
      uint8_t v = 0;
      for (int k = 0; k < 8; ++k) v = static_cast<uint8_t>(v | (bit(rng) ? 1u << k : 0u));
      buf_.data()[i] = v;
    }
  }
  std::vector<uint8_t> snapshot() const { return {buf_.data(), buf_.data() + total_}; }

 private:
  Geometry g_;
  int64_t leftBytes_ = 0, total_ = 0;
  oxvtest::GuardedBuffer buf_;
};

struct Mask {
  int32_t w = 1, h = 1;
  std::vector<uint8_t> bytes;  // row-major, nonzero = set
  bool at(int64_t c, int64_t r) const { return bytes[static_cast<size_t>(r * w + c)] != 0; }
};

inline Mask fullMask(int32_t w, int32_t h) { return Mask{w, h, std::vector<uint8_t>(size_t(w) * h, 1)}; }
inline Mask randomMask(std::mt19937& rng, int32_t w, int32_t h, double density) {
  Mask m{w, h, std::vector<uint8_t>(size_t(w) * h)};
  std::bernoulli_distribution on(density);
  std::uniform_int_distribution<int> value(1, 255);
  for (auto& b : m.bytes) b = on(rng) ? static_cast<uint8_t>(value(rng)) : 0;
  return m;
}

// The extended source pixel: rows beyond the region come from memory (their
// side flagged), the border bit (constant) or the nearest region row
// (replicate); then pixels beyond the row by the same rules along the row.
inline bool extended(const BitPlane& s, int64_t x, int64_t y, uint32_t borderType, bool value,
                     bool dilate) {
  const int64_t w = s.geometry().w, h = s.geometry().h;
  const uint32_t kind = borderType == BorderInMem ? 0 : borderType & 0xF;
  const bool constant = kind == BorderConst || kind == BorderDefault;
  const bool bit = kind == BorderDefault ? !dilate : value;
  const uint32_t flags = borderType == BorderInMem ? 0xF0 : borderType & 0xF0;
  if (y < 0 || y >= h) {
    const bool inMem = (flags & (y < 0 ? BorderInMemTop : BorderInMemBottom)) != 0;
    if (!inMem) {
      if (constant) return bit;
      y = y < 0 ? 0 : h - 1;
    }
  }
  if (x < 0 || x >= w) {
    const bool inMem = (flags & (x < 0 ? BorderInMemLeft : BorderInMemRight)) != 0;
    if (!inMem) {
      if (constant) return bit;
      x = x < 0 ? 0 : w - 1;
    }
  }
  return s.get(x, y);
}

inline bool referencePixel(const BitPlane& s, const Mask& m, int64_t X, int64_t Y, uint32_t bt,
                           bool value, bool dilate) {
  const int64_t aX = (m.w - 1) >> 1, aY = (m.h - 1) >> 1;
  bool any = false;
  for (int64_t j = 0; j < m.h; ++j)
    for (int64_t i = 0; i < m.w; ++i) {
      if (!m.at(i, j)) continue;
      any = true;
      const bool p = extended(s, X + i - aX, Y + j - aY, bt, value, dilate);
      if (dilate && p) return true;
      if (!dilate && !p) return false;
    }
  if (!any) return s.get(X, Y);  // all-zero mask: the region is copied
  return !dilate;
}

// The destination bytes a call must leave: the bytes as they were with the
// region's bits replaced by the reference.
inline std::vector<uint8_t> expectedDestination(const BitPlane& src, BitPlane& dst, const Mask& m,
                                                uint32_t bt, uint8_t value, bool dilate) {
  const std::vector<uint8_t> before = dst.snapshot();
  std::vector<uint8_t> region;
  const int64_t w = src.geometry().w, h = src.geometry().h;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      region.push_back(referencePixel(src, m, x, y, bt, value != 0, dilate));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) dst.set(x, y, region[static_cast<size_t>(y * w + x)] != 0);
  std::vector<uint8_t> out = dst.snapshot();
  std::memcpy(dst.bytes(), before.data(), before.size());
  return out;
}

// Spec and work buffer for a mask and a region width, each exactly the
// reported size behind a guard page.
struct Spec1u {
  oxvtest::GuardedBuffer spec, buffer;
  StatusCode status = StatusNoError;
  MorphologyBorder1uSpec* get() { return reinterpret_cast<MorphologyBorder1uSpec*>(spec.data()); }
};

inline Spec1u makeSpec(const Mask& m, int32_t roiWidth, int32_t roiHeight = 1) {
  Spec1u s;
  int32_t specSize = 0, bufferSize = 0;
  s.status = oxviMorphologyBorderGetSize_1u_C1R({roiWidth, roiHeight}, {m.w, m.h}, &specSize, &bufferSize);
  if (s.status != StatusNoError) return s;
  s.spec = oxvtest::GuardedBuffer(static_cast<size_t>(specSize));
  s.buffer = oxvtest::GuardedBuffer(static_cast<size_t>(bufferSize));
  s.status = oxviMorphologyBorderInit_1u_C1R({roiWidth, roiHeight}, m.bytes.data(), {m.w, m.h},
                                             s.get(), s.buffer.data());
  return s;
}

inline StatusCode run1u(bool dilate, const uint8_t* src, int32_t srcStep, int32_t sbit, uint8_t* dst,
                        int32_t dstStep, int32_t dbit, ImageSize roi, uint32_t bt, uint8_t value,
                        const MorphologyBorder1uSpec* spec, uint8_t* buffer) {
  return dilate ? oxviDilateBorder_1u_C1R(src, srcStep, sbit, dst, dstStep, dbit, roi,
                                          static_cast<BorderType>(bt), value, spec, buffer)
                : oxviErodeBorder_1u_C1R(src, srcStep, sbit, dst, dstStep, dbit, roi,
                                         static_cast<BorderType>(bt), value, spec, buffer);
}

// Memory the border needs around the source: the mask's reach on sides read
// from memory.
inline Geometry sourceGeometry(int64_t w, int64_t h, int64_t step, int32_t bitOffset, const Mask& m,
                               uint32_t bt) {
  const uint32_t flags = bt == BorderInMem ? 0xF0 : bt & 0xF0;
  const int64_t aX = (m.w - 1) >> 1, aY = (m.h - 1) >> 1;
  Geometry g{w, h, step, bitOffset, 0, 0, 0, 0};
  if (flags & BorderInMemLeft) g.leftPx = aX;
  if (flags & BorderInMemRight) g.rightPx = m.w - 1 - aX;
  if (flags & BorderInMemTop) g.above = aY;
  if (flags & BorderInMemBottom) g.below = m.h - 1 - aY;
  return g;
}

}  // namespace onebit
