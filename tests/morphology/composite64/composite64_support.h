// Plumbing of the tests of the composite operations with 64-bit sizes: the
// members by type, composite records and work buffers of exactly the
// reported sizes behind guard pages, and a plain two-pass reference written
// from the documented behaviour:
//
//   a mask of even width or height is padded with a zero first column or
//   row; the first pass places that padded mask, the second pass the padded
//   mask turned by 180 degrees (after Init), both with their centre on the
//   pixel; the first pass runs from the source into an intermediate image,
//   the second from the intermediate image into the destination, each with
//   the call's border kind on the region it runs over.  A side in memory
//   widens the intermediate image by the second pass's reach there and the
//   first pass reads the source beyond the widened image; a first-pass side
//   lets the first pass read the source beyond the region there.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <memory>
#include <vector>

#include "../morph_support.h"

namespace ctest {

using mtest::GuardedBuffer;
using mtest::GuardedPlane;
using mtest::Mask;
using mtest::Op;
using mtest::Window;
using mtest::dataTypeOf;
using mtest::fieldAt;
using mtest::kDilate;
using mtest::kErode;


using mtest::defaultFor;
using mtest::differenceOf;
using mtest::paddedMask;
using mtest::regionPixels;
using mtest::turnedMask;

// ---- composite records ---------------------------------------------------------------
struct Composite {
  std::unique_ptr<GuardedBuffer> spec, buffer;
  int64_t specSize = 0, bufferSize = 0;
  MorphSpecL* get() const { return reinterpret_cast<MorphSpecL*>(spec->data()); }
  uint8_t* work() const { return buffer->data(); }
};

// Record and work buffer of exactly the reported sizes, each ending at a guard
// page; the buffer is filled with a pattern.
inline Composite makeComposite(ImageSizeL roi, const Mask& m, DataType type, int ch) {
  Composite c;
  const ImageSizeL mask{m.w, m.h};
  EXPECT_EQ(oxviMorphGetSpecSize_L(&roi, &mask, type, ch, &c.specSize), StatusNoError);
  EXPECT_EQ(oxviMorphGetBufferSize_L(&roi, &mask, type, ch, &c.bufferSize), StatusNoError);
  c.spec = std::make_unique<GuardedBuffer>(static_cast<size_t>(c.specSize));
  c.buffer = std::make_unique<GuardedBuffer>(static_cast<size_t>(c.bufferSize));
  std::memset(c.spec->data(), 0x5A, static_cast<size_t>(c.specSize));
  std::memset(c.buffer->data(), 0x3C, static_cast<size_t>(c.bufferSize));
  // The mask behind a guard page of its own: Init reads no byte past it.
  GuardedBuffer maskBytes(m.bytes.size());
  std::memcpy(maskBytes.data(), m.bytes.data(), m.bytes.size());
  EXPECT_EQ(oxviMorphInit_L(&roi, maskBytes.data(), &mask, type, ch, c.get()), StatusNoError);
  return c;
}

// ---- members ------------------------------------------------------------------------------
enum Composition { kOpen = 0, kClose = 1, kTophat = 2, kBlackhat = 3, kGradient = 4 };
inline const char* compositionName(Composition c) {
  static const char* const names[] = {"open", "close", "tophat", "blackhat", "gradient"};
  return names[c];
}
// The opening or closing a composition runs (the gradient: its passes).
inline Composition basisOf(Composition c) {
  return c == kTophat ? kOpen : c == kBlackhat ? kClose : c;
}
inline Op firstOp(Composition c) {
  return basisOf(c) == kOpen ? kErode : kDilate;
}
inline Op secondOp(Composition c) { return firstOp(c) == kErode ? kDilate : kErode; }

template <typename T, int CH>
struct Composites;

#define CTEST_COMPOSITES(T, CH, sfx)                                                          \
  MTEST_TABLE_L(Composites, T, CH, MorphSpecL, oxviMorphOpen_##sfx##_L, oxviMorphClose_##sfx##_L, \
                oxviMorphTophat_##sfx##_L, oxviMorphBlackhat_##sfx##_L, oxviMorphGradient_##sfx##_L)
MTEST_EACH_MEMBER(CTEST_COMPOSITES)
#undef CTEST_COMPOSITES


// ---- the two-pass reference ----------------------------------------------------------------
// Sides of a border word: in memory (0x10 top, 0x20 bottom, 0x40 left, 0x80
// right) and first pass only (the same sides as 0x100 .. 0x800, shifted down).
struct Sides {
  uint32_t memory = 0, firstPass = 0;
};
inline Sides sidesOf(uint32_t borderType) {
  Sides s;
  if ((borderType & 0xF0u) == 0xF0u && ((borderType & 0xFu) == 0 || (borderType & 0xFu) == 2 ||
                                        (borderType & 0xFu) == 4 || (borderType & 0xFu) > 6)) {
    s.memory = 0xF0u;
    return s;
  }
  s.memory = borderType & 0xF0u;
  s.firstPass = ((borderType >> 4) & 0xF0u) & ~s.memory;
  return s;
}

// The margins a source needs around the region for a call with `sides`.
struct Margins {
  int64_t left = 0, right = 0, top = 0, bottom = 0;
};
inline Margins sourceMargins(const Mask& m, Sides s) {
  const int64_t rx = (m.w | 1) >> 1, ry = (m.h | 1) >> 1;
  auto reach = [&](uint32_t flag, int64_t r) {
    return (s.memory & flag) ? 2 * r : (s.firstPass & flag) ? r : int64_t{0};
  };
  return Margins{reach(0x40, rx), reach(0x80, rx), reach(0x10, ry), reach(0x20, ry)};
}

// The expected destination of a composite (kind 1, 3, 5 or 6) on `src`, whose
// margins cover sourceMargins; `value` one per channel (kind 6).
template <typename T>
std::vector<T> twoPassReference(const Window<T>& src, const Mask& m, Composition c, int kind,
                                Sides s, const T* value, bool secondAsGiven = false) {
  const Mask a = paddedMask(m), b = secondAsGiven ? paddedMask(m) : turnedMask(m);
  const int ch = src.channels();
  const int64_t W = src.width(), H = src.height();
  const int64_t rx = a.w >> 1, ry = a.h >> 1;
  const int64_t l = (s.memory & 0x40) ? rx : 0, r = (s.memory & 0x80) ? rx : 0;
  const int64_t t = (s.memory & 0x10) ? ry : 0, bo = (s.memory & 0x20) ? ry : 0;
  const uint32_t firstFlags = s.memory | s.firstPass;
  auto margin = [&](uint32_t flags, uint32_t flag, int64_t reach) {
    return (flags & flag) ? reach : int64_t{0};
  };
  std::vector<T> v1(ch), v2(ch);
  for (int k = 0; k < ch; ++k) {
    v1[k] = kind == 5 ? defaultFor<T>(firstOp(c)) : value ? value[k] : T{};
    v2[k] = kind == 5 ? defaultFor<T>(secondOp(c)) : value ? value[k] : T{};
  }
  const int refKind = kind == 5 ? 6 : kind;

  // First pass over the widened region.
  const int64_t We = W + l + r, He = H + t + bo;
  Window<T> e(We, He, ch, margin(firstFlags, 0x40, rx), margin(firstFlags, 0x80, rx),
              margin(firstFlags, 0x10, ry), margin(firstFlags, 0x20, ry));
  for (int64_t y = -e.top(); y < He + e.bottom(); ++y)
    for (int64_t x = -e.left(); x < We + e.right(); ++x)
      for (int k = 0; k < ch; ++k) e.at(x, y, k) = src.at(x - l, y - t, k);
  const std::vector<T> mid = mtest::reference(e, a, firstOp(c), refKind, firstFlags, v1.data());

  // Second pass over the region, the widened parts as memory.
  Window<T> i(W, H, ch, l, r, t, bo);
  for (int64_t y = -t; y < H + bo; ++y)
    for (int64_t x = -l; x < W + r; ++x)
      for (int k = 0; k < ch; ++k)
        i.at(x, y, k) = mid[static_cast<size_t>(((y + t) * We + (x + l)) * ch + k)];
  return mtest::reference(i, b, secondOp(c), refKind, s.memory, v2.data());
}

// The expected destination of any composition after oxviMorphSetMode_L(mode)
// (0 after Init).
template <typename T>
std::vector<T> expectedOf(const Window<T>& src, const Mask& m, Composition c, int kind, Sides s,
                          const T* value, int mode = 0) {
  const bool asGiven = (mode & 1) != 0, flag = mode >= 4;
  const int ch = src.channels();
  const int64_t W = src.width(), H = src.height();
  std::vector<T> out;
  if (c == kOpen || c == kClose) return twoPassReference(src, m, c, kind, s, value, asGiven);
  if (c == kGradient) {
    const int refKind = kind == 5 ? 6 : kind;
    std::vector<T> vd(ch), ve(ch);
    for (int k = 0; k < ch; ++k) {
      vd[k] = kind == 5 ? defaultFor<T>(kDilate) : value ? value[k] : T{};
      ve[k] = kind == 5 ? defaultFor<T>(kErode) : value ? value[k] : T{};
    }
    const std::vector<T> d = mtest::reference(src, paddedMask(m), kDilate, refKind, s.memory, vd.data());
    const std::vector<T> e = mtest::reference(src, asGiven ? paddedMask(m) : turnedMask(m), kErode,
                                              refKind, s.memory, ve.data());
    for (size_t i = 0; i < d.size(); ++i) out.push_back(differenceOf(d[i], e[i], false));
    return out;
  }
  const std::vector<T> o = twoPassReference(src, m, basisOf(c), kind, s, value, asGiven);
  const bool clamp = !flag;
  size_t i = 0;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int k = 0; k < ch; ++k, ++i) {
        const T v = src.at(x, y, k);
        out.push_back(c == kTophat ? differenceOf(v, o[i], clamp) : differenceOf(o[i], v, clamp));
      }
  return out;
}

// A source window with the margins a call needs, filled with random values
// (the margins as well).
template <typename T>
Window<T> sourceFor(int64_t W, int64_t H, int ch, const Mask& m, Sides s, uint32_t seed,
                    int64_t extraStep = 0) {
  const Margins g = sourceMargins(m, s);
  Window<T> win(W, H, ch, g.left, g.right, g.top, g.bottom, extraStep);
  std::mt19937 rng(seed);
  win.fillAll([&](int64_t, int64_t, int) { return mtest::randomValue<T>(rng); });
  return win;
}

}  // namespace ctest
