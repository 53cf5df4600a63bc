// Shared plumbing of the flat morphology tests: masks, specs and work buffers
// of exactly the reported sizes behind guard pages, source planes with
// readable memory around the region on the sides flagged in memory, the
// exported members per element type, and a plain reference of the whole
// operation written from the documented behaviour only:
//
//   destination (x, y, c) = max (dilation) or min (erosion) over the caller's
//   mask elements (i, j) that are nonzero of source (x + i - (mW - 1) / 2,
//   y + j - (mH - 1) / 2, c), integer halves rounded down;
//
//   a source coordinate outside the region is, along each axis on its own:
//   read from memory on a side flagged in memory (the plane there reaches as
//   far as the mask's odd-sized copy: (mW | 1) / 2 pixels, (mH | 1) / 2
//   rows); else by the kind within the run of pixels readable along that
//   axis (the region plus the memory side opposite): the nearest one
//   (replicate), the reflection about the edge pixel without repeating it,
//   folding back and forth (mirror), or the border value when either axis
//   asks for a border (constant).
//
// Nothing here shares code with the library.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace mtest {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

enum Op { kDilate = 0, kErode = 1 };
inline const char* opName(Op op) { return op == kDilate ? "dilate" : "erode"; }

// The bits of a value (floats as stored, integers zero-extended) and of each
// element of a vector: comparisons that tell NaN payloads and zero signs apart.
template <typename T>
uint32_t bitsOf(T v) {
  if constexpr (sizeof(T) == 4) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  } else {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(v));
  }
}
template <typename T>
std::vector<uint32_t> bitsOf(const std::vector<T>& v) {
  std::vector<uint32_t> out;
  for (T x : v) out.push_back(bitsOf(x));
  return out;
}
inline float floatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// ---- masks -----------------------------------------------------------------------
struct Mask {
  std::string name;
  int w = 1, h = 1;
  std::vector<uint8_t> bytes;  // w x h, row after row
  ImageSize size() const { return ImageSize{w, h}; }
  uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * w + x]; }
  int count() const {
    int n = 0;
    for (uint8_t b : bytes) n += b != 0;
    return n;
  }
  // Reach of the odd-sized copy the library builds.
  int reachX() const { return (w | 1) >> 1; }
  int reachY() const { return (h | 1) >> 1; }
};

// From rows of '1' / '0' ('.' also 0); any other character is a nonzero byte.
inline Mask maskFrom(std::string name, std::initializer_list<const char*> rows) {
  Mask m;
  m.name = std::move(name);
  m.h = static_cast<int>(rows.size());
  m.w = static_cast<int>(std::strlen(*rows.begin()));
  for (const char* r : rows)
    for (int x = 0; x < m.w; ++x) m.bytes.push_back(r[x] == '0' || r[x] == '.' ? 0 : (r[x] == '1' ? 1 : 0xFF));
  return m;
}

inline Mask rectMask(int w, int h, uint8_t value = 1) {
  Mask m;
  m.name = "rect" + std::to_string(w) + "x" + std::to_string(h) + (value ? "" : "-zero");
  m.w = w;
  m.h = h;
  m.bytes.assign(static_cast<size_t>(w) * h, value);
  return m;
}

// Random bytes (zero with probability 1 - density; nonzero values of any size).
inline Mask randomMask(int w, int h, uint32_t seed, double density) {
  Mask m;
  m.name = "random" + std::to_string(w) + "x" + std::to_string(h) + "s" + std::to_string(seed);
  m.w = w;
  m.h = h;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> v(1, 255);
  for (int i = 0; i < w * h; ++i) m.bytes.push_back(u(rng) < density ? static_cast<uint8_t>(v(rng)) : 0);
  if (m.count() == 0) m.bytes[0] = 1;
  return m;
}

inline Mask cross3() { return maskFrom("cross3", {"010", "111", "010"}); }
inline Mask diamond5() { return maskFrom("diamond5", {"00100", "01110", "11111", "01110", "00100"}); }
inline Mask disk7() {
  return maskFrom("disk7", {"0001000", "0111110", "0111110", "1111111", "0111110", "0111110", "0001000"});
}

// ---- specs and buffers of the reported sizes -------------------------------------------
using GetSizeFn = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);

struct Sizes {
  int32_t spec = 0, buffer = 0;
};

inline Sizes querySizes(GetSizeFn fn, ImageSize roi, ImageSize mask) {
  Sizes s;
  EXPECT_EQ(fn(roi, mask, &s.spec, &s.buffer), StatusNoError);
  return s;
}

// Memory of exactly `bytes` bytes ending at a guard page (its start has
// whatever alignment the size leaves).
class SpecMemory {
 public:
  explicit SpecMemory(int32_t bytes) : mem_(static_cast<size_t>(bytes)) {}
  MorphologyBorderSpec* spec() { return reinterpret_cast<MorphologyBorderSpec*>(mem_.data()); }
  uint8_t* bytes() { return mem_.data(); }

 private:
  GuardedBuffer mem_;
};

struct BuiltSpec {
  Sizes sizes;
  std::unique_ptr<SpecMemory> memory;
  MorphologyBorderSpec* spec() const { return memory->spec(); }
};

inline BuiltSpec buildSpec(GetSizeFn getSize, ImageSize roi, const Mask& m) {
  BuiltSpec b;
  b.sizes = querySizes(getSize, roi, m.size());
  b.memory = std::make_unique<SpecMemory>(b.sizes.spec);
  uint8_t initBuffer[1] = {0};
  EXPECT_EQ(oxviMorphologyBorderInit_8u_C1R(roi, m.bytes.data(), m.size(), b.memory->spec(), initBuffer),
            StatusNoError);
  return b;
}

// ---- planes with memory around the region ------------------------------------------------
// The region of W x H pixels with `left`, `right` pixels and `top`, `bottom`
// rows of readable memory around it; the last byte of the last row (bottom
// margin included) touches the guard page.  Rows are `step` bytes apart
// (0: exactly the width with margins).
template <typename T>
class Window {
 public:
  Window(int64_t W, int64_t H, int ch, int64_t left, int64_t right, int64_t top, int64_t bottom,
         int64_t extraStep = 0)
      : W_(W), H_(H), ch_(ch), l_(left), r_(right), t_(top), b_(bottom),
        plane_(left + W + right, top + H + bottom, ch,
               (left + W + right) * ch * static_cast<int64_t>(sizeof(T)) + extraStep) {}

  const T* region() const { return plane_.row(t_) + l_ * ch_; }
  T* region() { return plane_.row(t_) + l_ * ch_; }
  int32_t step() const { return plane_.step32(); }
  int64_t width() const { return W_; }
  int64_t height() const { return H_; }
  int channels() const { return ch_; }
  // Region coordinates; margins at negative x or y or beyond W, H.
  T& at(int64_t x, int64_t y, int c) { return plane_.at(x + l_, y + t_, c); }
  const T& at(int64_t x, int64_t y, int c) const { return plane_.at(x + l_, y + t_, c); }
  int64_t left() const { return l_; }
  int64_t right() const { return r_; }
  int64_t top() const { return t_; }
  int64_t bottom() const { return b_; }

  template <typename F>
  void fillAll(F f) {
    for (int64_t y = -t_; y < H_ + b_; ++y)
      for (int64_t x = -l_; x < W_ + r_; ++x)
        for (int c = 0; c < ch_; ++c) at(x, y, c) = static_cast<T>(f(x, y, c));
  }

 private:
  int64_t W_, H_;
  int ch_;
  int64_t l_, r_, t_, b_;
  GuardedPlane<T> plane_;
};

template <typename T>
T randomValue(std::mt19937& rng) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng));
  } else {
    return static_cast<T>(std::uniform_int_distribution<int64_t>(std::numeric_limits<T>::lowest(),
                                                                 std::numeric_limits<T>::max())(rng));
  }
}

// A window with margins of exactly the mask's reach on the sides flagged in
// memory (none elsewhere), filled with random values.
template <typename T>
Window<T> windowFor(int64_t W, int64_t H, int ch, const Mask& m, uint32_t flags, uint32_t seed,
                    int64_t extraStep = 0) {
  Window<T> win(W, H, ch, (flags & 0x40) ? m.reachX() : 0, (flags & 0x80) ? m.reachX() : 0,
                (flags & 0x10) ? m.reachY() : 0, (flags & 0x20) ? m.reachY() : 0, extraStep);
  std::mt19937 rng(seed);
  win.fillAll([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
  return win;
}

// ---- the reference --------------------------------------------------------------------------
// Where coordinate v is read from along an axis of n region pixels with
// `lo` pixels of memory before it and `hi` after; false: the border value.
inline bool mapAxis(int64_t v, int64_t n, int64_t lo, int64_t hi, int kind, int64_t* out) {
  const int64_t first = -lo, last = n - 1 + hi;
  if (v >= first && v <= last) {
    *out = v;
    return true;
  }
  if (kind == BorderConst) return false;
  if (kind == BorderReplicate) {
    *out = v < first ? first : last;
    return true;
  }
  // Mirror: reflect at the ends again and again until inside.
  if (first == last) {
    *out = first;
    return true;
  }
  int64_t p = v;
  while (p < first || p > last) {
    if (p < first) p = first + (first - p);
    if (p > last) p = last - (p - last);
  }
  *out = p;
  return true;
}

// `kind` 1, 3 or 6 (5 is the caller's business: pass 6 with the default);
// `flags` the in-memory sides (0x10 top, 0x20 bottom, 0x40 left, 0x80 right).
template <typename T>
std::vector<T> reference(const Window<T>& src, const Mask& m, Op op, int kind, uint32_t flags,
                         const T* value) {
  const int64_t W = src.width(), H = src.height();
  const int ch = src.channels();
  const int64_t ox = (m.w - 1) / 2, oy = (m.h - 1) / 2;
  const int64_t rx = m.reachX(), ry = m.reachY();
  const int64_t lo = (flags & 0x40) ? rx : 0, hi = (flags & 0x80) ? rx : 0;
  const int64_t to = (flags & 0x10) ? ry : 0, bo = (flags & 0x20) ? ry : 0;
  std::vector<T> out;
  out.reserve(static_cast<size_t>(W * H * ch));
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) {
        bool any = false;
        T acc{};
        for (int j = 0; j < m.h; ++j)
          for (int i = 0; i < m.w; ++i) {
            if (m.at(i, j) == 0) continue;
            int64_t sx = 0, sy = 0;
            const bool okX = mapAxis(x + i - ox, W, lo, hi, kind, &sx);
            const bool okY = mapAxis(y + j - oy, H, to, bo, kind, &sy);
            const T v = okX && okY ? src.at(sx, sy, c) : value[c];
            if (!any) acc = v;
            else acc = op == kDilate ? std::max(acc, v) : std::min(acc, v);
            any = true;
          }
        // A mask without an element copies the source.
        out.push_back(any ? acc : src.at(x, y, c));
      }
  return out;
}

template <typename T>
std::vector<T> regionPixels(const GuardedPlane<T>& p) { return p.pixels(); }

// A field of a record at a byte offset (records lie at any alignment).
template <typename V>
V fieldAt(const void* base, int64_t offset) {
  V v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

template <typename T>
constexpr DataType dataTypeOf() {
  return std::is_same_v<T, uint8_t>    ? DataType8u
         : std::is_same_v<T, uint16_t> ? DataType16u
         : std::is_same_v<T, int16_t>  ? DataType16s
                                       : DataType32f;
}

// ---- exported members ------------------------------------------------------------------------
// The element types and channel counts the flat, 64-bit and composite
// families export: X(type, channels, export suffix) for each.
#define MTEST_EACH_MEMBER(X) \
  X(uint8_t, 1, 8u_C1R)      \
  X(uint8_t, 3, 8u_C3R)      \
  X(uint8_t, 4, 8u_C4R)      \
  X(uint16_t, 1, 16u_C1R)    \
  X(int16_t, 1, 16s_C1R)     \
  X(float, 1, 32f_C1R)       \
  X(float, 3, 32f_C3R)       \
  X(float, 4, 32f_C4R)

// The value argument as a member takes it: one value (C1, the type's zero
// where none is given) or one a channel.
template <int CH, typename T>
auto valueArg(const T* value) {
  if constexpr (CH == 1) return value ? value[0] : T{};
  else return value;
}

template <typename T, int CH>
struct Members;

#define MTEST_MEMBERS(T_, CH, sfx)                                                              \
  template <>                                                                                   \
  struct Members<T_, CH> {                                                                      \
    using T = T_;                                                                               \
    static GetSizeFn getSize() { return oxviMorphologyBorderGetSize_##sfx; }                    \
    static StatusCode run(Op op, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,       \
                          uint32_t border, const T* value, const MorphologyBorderSpec* spec,    \
                          uint8_t* buf) {                                                       \
      const BorderType b = static_cast<BorderType>(border);                                     \
      const auto v = valueArg<CH>(value);                                                       \
      return op == kDilate ? oxviDilateBorder_##sfx(s, ss, d, ds, roi, b, v, spec, buf)         \
                           : oxviErodeBorder_##sfx(s, ss, d, ds, roi, b, v, spec, buf);         \
    }                                                                                           \
  };
MTEST_EACH_MEMBER(MTEST_MEMBERS)
#undef MTEST_MEMBERS

// The 64-bit-size members of one signature as a table: `Name<T, CH>::run`
// calls the export that `which` (an Op, a composition) picks from the list.
#define MTEST_TABLE_L(Name, T, CH, Spec, ...)                                                   \
  template <>                                                                                   \
  struct Name<T, CH> {                                                                          \
    static StatusCode run(int which, const T* s, int64_t ss, T* d, int64_t ds,                  \
                          const ImageSizeL* roi, uint32_t border, const T* value,               \
                          const Spec* spec, uint8_t* buf) {                                     \
      using Fn = StatusCode (*)(const T*, int64_t, T*, int64_t, const ImageSizeL*, BorderType,  \
                                const T*, const Spec*, uint8_t*);                               \
      static const Fn fns[] = {__VA_ARGS__};                                                    \
      return fns[which](s, ss, d, ds, roi, static_cast<BorderType>(border), value, spec, buf);  \
    }                                                                                           \
  };

// Any member (a name without a comma, for the test macros).
template <typename T, int CH>
StatusCode runMember(Op op, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,
                     uint32_t border, const T* value, const MorphologyBorderSpec* spec,
                     uint8_t* buf) {
  return Members<T, CH>::run(op, s, ss, d, ds, roi, border, value, spec, buf);
}

// The 8u member of CH channels (a name without a comma, for the test macros).
template <int CH>
StatusCode run8u(Op op, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize roi,
                 uint32_t border, const uint8_t* value, const MorphologyBorderSpec* spec,
                 uint8_t* buf) {
  return Members<uint8_t, CH>::run(op, s, ss, d, ds, roi, border, value, spec, buf);
}

// The border value a constant border takes by default: the type's lowest for
// dilation, its highest for erosion.
template <typename T>
constexpr T defaultFor(Op op) {
  return op == kDilate ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}
template <typename T, Op op>
constexpr T defaultBorderValue() {
  return defaultFor<T>(op);
}

// The mask a composite's first pass places: odd sizes, a zero first column /
// row added to an even width / height.
inline Mask paddedMask(const Mask& m) {
  Mask p;
  p.name = m.name + "/padded";
  p.w = m.w | 1;
  p.h = m.h | 1;
  p.bytes.assign(static_cast<size_t>(p.w) * p.h, 0);
  const int dx = p.w - m.w, dy = p.h - m.h;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) p.bytes[static_cast<size_t>(y + dy) * p.w + x + dx] = m.at(x, y);
  return p;
}

// The padded mask turned by 180 degrees about its centre (the same bytes as
// the caller's mask turned, a zero column / row appended to an even size).
inline Mask turnedMask(const Mask& m) {
  Mask t = paddedMask(m);
  t.name = m.name + "/turned";
  std::reverse(t.bytes.begin(), t.bytes.end());
  return t;
}

// b - a as the composites form it: 8u and 16u (and one-bit pixels 0/1)
// saturate at 0, 16s saturates to its range, 32f subtracts; `clamp` raises
// what is below 0 to 0.
template <typename T>
T differenceOf(T b, T a, bool clamp) {
  if constexpr (std::is_floating_point_v<T>) {
    const T d = b - a;
    return clamp && d < 0 ? T{0} : d;
  } else {
    int64_t d = int64_t{b} - int64_t{a};
    d = std::min<int64_t>(std::max<int64_t>(d, std::numeric_limits<T>::lowest()),
                          std::numeric_limits<T>::max());
    return static_cast<T>(clamp && d < 0 ? 0 : d);
  }
}

}  // namespace mtest
