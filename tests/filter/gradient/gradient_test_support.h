// Shared plumbing of the 32f derivative-filter tests: the filters as test
// cases, an independent border rule and double-precision reference, source
// images that hold exactly the pixels a border type declares readable (a
// guard page right before or right after them, NaN in every gap), and one
// call with a work buffer of exactly the reported size.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "filter/gradient/gradient.h"
#include "guarded.h"
#include "oxvcv.h"

namespace gradtest {

using Entry = StatusCode (*)(const float*, int32_t, float*, int32_t, ImageSize, int32_t, uint32_t,
                             float, uint8_t*);

inline const std::vector<double> kDiff3{-1, 0, 1}, kNegDiff3{1, 0, -1}, kSmooth121{1, 2, 1};
inline const std::vector<double> kDiff5{-1, -2, 0, 2, 1}, kNegDiff5{1, 2, 0, -2, -1};
inline const std::vector<double> kSmooth14641{1, 4, 6, 4, 1}, kScharr{3, 10, 3};

// A derivative filter of one source type (its entry) as a test case.
template <typename EntryT, typename W>
struct FilterOf {
  const char* name;
  EntryT entry;
  int32_t mask;
  // Separable weights over offsets -r .. r: along the row (x) and down the
  // rows (y); d(x, y) = sum wy[j] * wx[i] * P(x + i, y + j).
  std::vector<W> wx, wy;
  int radius() const { return mask == MaskSize5x5 ? 2 : 1; }
  bool scharr() const { return is(wx, kScharr) || is(wy, kScharr); }
  // The derivative down the rows (else along them).
  bool alongY() const { return is(wy, kDiff3) || is(wy, kDiff5); }
  // -1 for the negated x derivative, else 1.
  double sign() const { return is(wx, kNegDiff3) || is(wx, kNegDiff5) ? -1.0 : 1.0; }

 private:
  static bool is(const std::vector<W>& w, const std::vector<double>& k) {
    return std::equal(w.begin(), w.end(), k.begin(), k.end());
  }
};

// The five filters with both masks where they have two, from the entries of
// one source type, the weights in W.
template <typename W, typename EntryT>
std::vector<FilterOf<EntryT, W>> filtersOf(EntryT sobelX, EntryT sobelNegX, EntryT sobelY,
                                           EntryT scharrX, EntryT scharrY) {
  auto w = [](const std::vector<double>& k) { return std::vector<W>(k.begin(), k.end()); };
  return {
      {"SobelX3", sobelX, MaskSize3x3, w(kDiff3), w(kSmooth121)},
      {"SobelNegX3", sobelNegX, MaskSize3x3, w(kNegDiff3), w(kSmooth121)},
      {"SobelY3", sobelY, MaskSize3x3, w(kSmooth121), w(kDiff3)},
      {"SobelX5", sobelX, MaskSize5x5, w(kDiff5), w(kSmooth14641)},
      {"SobelNegX5", sobelNegX, MaskSize5x5, w(kNegDiff5), w(kSmooth14641)},
      {"SobelY5", sobelY, MaskSize5x5, w(kSmooth14641), w(kDiff5)},
      {"ScharrX", scharrX, MaskSize3x3, w(kDiff3), w(kScharr)},
      {"ScharrY", scharrY, MaskSize3x3, w(kScharr), w(kDiff3)},
  };
}

// The filter of that name among those AllFilters() gives.
template <auto AllFilters>
const auto& filterNamed(const char* name) {
  static const auto all = AllFilters();
  for (const auto& f : all)
    if (std::strcmp(f.name, name) == 0) return f;
  throw std::runtime_error(name);
}

using Filter = FilterOf<Entry, double>;

inline std::vector<Filter> allFilters() {
  using namespace oxv::gradient;
  return filtersOf<double>(&sobelXBorder_32f_C1R, &sobelNegXBorder_32f_C1R, &sobelYBorder_32f_C1R,
                           &scharrXBorder_32f_C1R, &scharrYBorder_32f_C1R);
}

// The border types of the derivative sweeps: all four sides in memory, and
// each kind with the sides in memory alone and in combinations.
inline std::vector<uint32_t> derivBorders() {
  std::vector<uint32_t> out{0xF0};
  for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
    for (uint32_t flags : {0x00, 0x10, 0x20, 0x40, 0x80, 0x30, 0xC0, 0x50, 0xA0, 0x70, 0xD0, 0xF0})
      out.push_back(kind | flags);
  return out;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::string borderName(uint32_t b) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

// ---- border rule, written from the rule's description ---------------------------------------
// Reflection about the edge pixel without repeating it, carried on as far as
// needed; a run of one pixel gives that pixel.
inline int64_t fold(int64_t r, int64_t n) {
  if (n == 1) return 0;
  while (r < 0 || r >= n) {
    if (r < 0) r = -r;
    if (r >= n) r = 2 * (n - 1) - r;
  }
  return r;
}

// Resolves one axis; false when the position takes the constant.
inline bool resolve(int64_t v, int64_t n, bool memLow, bool memHigh, int kind, int64_t* out) {
  if (v >= 0 && v < n) return *out = v, true;
  if (v < 0 && memLow) return *out = v, true;
  if (v >= n && memHigh) return *out = v, true;
  if (kind == BorderConst) return false;
  if (kind == BorderReplicate) return *out = (v < 0 ? 0 : n - 1), true;
  // mirror
  if (v < 0) {
    const int64_t r = -v;
    *out = memHigh ? r : fold(r, n);
  } else {
    const int64_t r = 2 * (n - 1) - v;
    *out = memLow ? r : fold(r, n);
  }
  return true;
}

// ---- bytes between guard pages ---------------------------------------------------------
// `bytes` usable bytes with a PROT_NONE page on each side of the mapping,
// placed right after the front page or right before the back page.
class GuardedSpan {
 public:
  GuardedSpan(size_t bytes, bool atFront) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (bytes + page - 1) / page * page + (bytes == 0 ? page : 0);
    mapBytes_ = body + 2 * page;
    void* m = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    map_ = static_cast<uint8_t*>(m);
    if (mprotect(map_, page, PROT_NONE) != 0 || mprotect(map_ + page + body, page, PROT_NONE) != 0)
      throw std::runtime_error("mprotect failed");
    data_ = atFront ? map_ + page : map_ + page + body - bytes;
  }
  ~GuardedSpan() { munmap(map_, mapBytes_); }
  GuardedSpan(const GuardedSpan&) = delete;
  GuardedSpan& operator=(const GuardedSpan&) = delete;
  uint8_t* data() { return data_; }
  template <class T>
  T* as() {
    return reinterpret_cast<T*>(data_);
  }

 private:
  uint8_t* map_ = nullptr;
  size_t mapBytes_ = 0;
  uint8_t* data_ = nullptr;
};

// ---- a source image holding what a border type declares readable -----------------------------
// The region is w x h; the memory holds rows -top .. h - 1 + bottom and
// columns -left .. w - 1 + right (each r deep on a side whose flag is set),
// row step `stepElems` (at least the held width; the gap holds NaN, or 0xEE
// bytes for 8u images).  The held bytes touch a PROT_NONE page after their
// last byte, or before their first.
template <class T>
class SourceImageT {
 public:
  SourceImageT(int64_t w, int64_t h, int r, uint32_t border, int64_t padElems = 0,
               bool guardFront = false, bool negativeStep = false)
      : SourceImageT(w, h, (border & BorderInMemTop) ? r : 0, (border & BorderInMemBottom) ? r : 0,
                     (border & BorderInMemLeft) ? r : 0, (border & BorderInMemRight) ? r : 0,
                     padElems, guardFront, negativeStep) {}
  // Memory of the given depth beyond each side.
  SourceImageT(int64_t w, int64_t h, int64_t top, int64_t bottom, int64_t left, int64_t right,
               int64_t padElems, bool guardFront, bool negativeStep)
      : w_(w), h_(h), top_(top), bottom_(bottom), left_(left), right_(right) {
    heldW_ = w + left_ + right_;
    heldH_ = h + top_ + bottom_;
    stride_ = heldW_ + padElems;
    const int64_t elems = (heldH_ - 1) * stride_ + heldW_;
    mem_ = std::make_unique<GuardedSpan>(static_cast<size_t>(elems) * sizeof(T), guardFront);
    T* first = mem_->as<T>();
    std::fill(first, first + elems, gap());
    // Memory row k (0 = the top held row) starts at first + k * stride, or,
    // with a negative step, at first + (heldH - 1 - k) * stride.
    step_ = negativeStep ? -stride_ : stride_;
    row0_ = negativeStep ? first + (heldH_ - 1 - top_) * stride_ + left_
                         : first + top_ * stride_ + left_;
  }
  SourceImageT(const SourceImageT&) = delete;
  SourceImageT& operator=(const SourceImageT&) = delete;

  static T gap() {
    if constexpr (std::is_floating_point_v<T>)
      return std::numeric_limits<T>::quiet_NaN();
    else
      return static_cast<T>(0xEE);
  }
  bool held(int64_t x, int64_t y) const {
    return x >= -left_ && x < w_ + right_ && y >= -top_ && y < h_ + bottom_;
  }
  T& at(int64_t x, int64_t y) { return row0_[y * step_ + x]; }
  T at(int64_t x, int64_t y) const { return row0_[y * step_ + x]; }

  template <class Fn>
  void fill(Fn f) {
    for (int64_t y = -top_; y < h_ + bottom_; ++y)
      for (int64_t x = -left_; x < w_ + right_; ++x) at(x, y) = static_cast<T>(f(x, y));
  }
  void fillRandom(uint32_t seed, float lo = -100.0f, float hi = 100.0f) {
    std::mt19937 g(seed);
    if constexpr (std::is_floating_point_v<T>) {
      std::uniform_real_distribution<float> d(lo, hi);
      fill([&](int64_t, int64_t) { return d(g); });
    } else {
      std::uniform_int_distribution<int> d(0, 255);
      fill([&](int64_t, int64_t) { return d(g); });
    }
  }

  const T* region() const { return row0_; }
  T* region() { return row0_; }
  int32_t stepBytes() const { return static_cast<int32_t>(step_ * sizeof(T)); }
  int64_t width() const { return w_; }
  int64_t height() const { return h_; }

 private:
  int64_t w_, h_, top_ = 0, bottom_ = 0, left_ = 0, right_ = 0, heldW_, heldH_, stride_, step_;
  T* row0_ = nullptr;
  std::unique_ptr<GuardedSpan> mem_;
};

using SourceImage = SourceImageT<float>;

// P(x, y) under the border rule: rows first, then the column within the row.
template <class T>
double refPixel(const SourceImageT<T>& s, int64_t x, int64_t y, uint32_t border, double value) {
  const uint32_t f = border & 0xF0;
  if (f == 0xF0) return s.at(x, y);
  const int kind = static_cast<int>(border & 0x0F);
  int64_t r, c;
  if (!resolve(y, s.height(), f & BorderInMemTop, f & BorderInMemBottom, kind, &r)) return value;
  if (!resolve(x, s.width(), f & BorderInMemLeft, f & BorderInMemRight, kind, &c)) return value;
  return s.at(c, r);
}

struct RefValue {
  double value;
  double absSum;  // sum of |weight * pixel| over the window
};

inline RefValue reference(const Filter& f, const SourceImage& s, int64_t x, int64_t y,
                          uint32_t border, float value) {
  const int r = f.radius();
  RefValue out{0.0, 0.0};
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      const double wgt = f.wy[j + r] * f.wx[i + r];
      if (wgt == 0.0) continue;
      const double t = wgt * refPixel(s, x + i, y + j, border, value);
      out.value += t;
      out.absSum += std::fabs(t);
    }
  return out;
}

// A result of a few f32 roundings of partial sums bounded by the absolute sum.
inline bool closeToReference(float got, const RefValue& ref, double ulps = 16.0) {
  if (std::isnan(got)) return false;
  const double tol = ulps * std::ldexp(ref.absSum, -24);
  return std::fabs(static_cast<double>(got) - ref.value) <= tol;
}

// ---- a call -------------------------------------------------------------------------------
inline int32_t bufferSize(const Filter& f, int64_t w) {
  int32_t size = -1;
  const ImageSize roi{static_cast<int32_t>(w), 1};
  const StatusCode st = f.scharr()
                            ? oxv::gradient::scharrBorderGetBufferSize(roi, f.mask, DataType32f,
                                                                       DataType32f, 1, &size)
                            : oxv::gradient::derivBorderGetBufferSize(roi, f.mask, DataType32f,
                                                                      DataType32f, 1, &size);
  EXPECT_EQ(st, StatusNoError);
  return size;
}

// A work buffer of exactly the reported size.  With misalign 0 it ends at a
// guard page; otherwise it starts `misalign` bytes past a 32-byte boundary
// and the bytes around it keep a canary that intact() verifies.
class WorkBuffer {
 public:
  static constexpr uint8_t kCanary = 0x7F;  // NaN patterns: stale data must not matter
  WorkBuffer(const Filter& f, int64_t w, size_t misalign = 0)
      : size_(static_cast<size_t>(bufferSize(f, w))), buf_(size_ + (misalign == 0 ? 0 : 64)) {
    std::memset(buf_.data(), kCanary, buf_.size());
    const uintptr_t a = reinterpret_cast<uintptr_t>(buf_.data());
    data_ = buf_.data() + (misalign == 0 ? 0 : (misalign % 32 + 32 - a % 32) % 32);
  }
  uint8_t* data() { return data_; }
  bool intact() const {
    for (const uint8_t* q = buf_.data(); q < buf_.data() + buf_.size(); ++q)
      if ((q < data_ || q >= data_ + size_) && *q != kCanary) return false;
    return true;
  }

 private:
  size_t size_;
  oxvtest::GuardedBuffer buf_;
  uint8_t* data_;
};

inline StatusCode run(const Filter& f, const SourceImage& src, float* dst, int32_t dstStep,
                      uint32_t border, float value, size_t misalign = 0) {
  WorkBuffer wb(f, src.width(), misalign);
  const ImageSize roi{static_cast<int32_t>(src.width()), static_cast<int32_t>(src.height())};
  const StatusCode st = f.entry(src.region(), src.stepBytes(), dst, dstStep, roi, f.mask, border,
                                value, wb.data());
  EXPECT_TRUE(wb.intact()) << f.name << ": bytes beside the work buffer written";
  return st;
}

}  // namespace gradtest
