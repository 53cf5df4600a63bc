// Composite morphology tests: the exported members per type, records and
// work buffers of exactly the reported sizes behind guard pages, and a
// reference of every composite built from the flat reference passes of
// tests/morphology/morph_support.h:
//
//   opening   = dilate_B(erode_A(src)),  closing = erode_B(dilate_A(src))
//   A the caller's mask (centre ((w - 1) / 2, (h - 1) / 2)), B the mask turned
//   by 180 degrees with a zero column / row appended to an even size (so its
//   centre is the turned centre of A); the first pass reads the caller's
//   border (flags included), the second the kind alone (BorderInMem alone:
//   the type's default constant); top-hat src - opening, black-hat
//   closing - src, gradient dilate_A - erode_A, both with the caller's border;
//   8u and 16u differences saturate at 0, 16s keeps its sign (saturating),
//   32f is raised to 0 where 0 > value.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "../morph_support.h"
#include "frame/simd.h"
#include "oxvcv.h"

namespace ctest {

using namespace mtest;

enum Kind { kOpen, kClose, kTophat, kBlackhat, kGradient };
inline const char* kindName(Kind k) {
  static const char* names[] = {"open", "close", "tophat", "blackhat", "gradient"};
  return names[k];
}
inline constexpr Kind kAllKinds[] = {kOpen, kClose, kTophat, kBlackhat, kGradient};

template <typename T, int CH>
struct Composites;

#define CTEST_FNS(T, sfx, VALUE)                                                                \
  using Fn = StatusCode (*)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, VALUE,       \
                            const MorphAdvSpec*, uint8_t*);                                     \
  static constexpr GetSizeFn getSize = oxviMorphAdvGetSize_##sfx;                               \
  static constexpr auto init = oxviMorphAdvInit_##sfx;                                          \
  static Fn fn(Kind k) {                                                                        \
    static const Fn fns[] = {oxviMorphOpenBorder_##sfx, oxviMorphCloseBorder_##sfx,             \
                             oxviMorphTophatBorder_##sfx, oxviMorphBlackhatBorder_##sfx,        \
                             oxviMorphGradientBorder_##sfx};                                    \
    return fns[k];                                                                              \
  }
#define CTEST_C1(T, sfx)                                                                        \
  template <>                                                                                   \
  struct Composites<T, 1> {                                                                     \
    CTEST_FNS(T, sfx, T)                                                                        \
    static StatusCode run(Kind k, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,      \
                          uint32_t b, const T* v, const MorphAdvSpec* spec, uint8_t* buf) {     \
      return fn(k)(s, ss, d, ds, roi, static_cast<BorderType>(b), v ? v[0] : T{}, spec, buf);   \
    }                                                                                           \
  };
#define CTEST_CN(T, CH, sfx)                                                                    \
  template <>                                                                                   \
  struct Composites<T, CH> {                                                                    \
    CTEST_FNS(T, sfx, const T*)                                                                 \
    static StatusCode run(Kind k, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,      \
                          uint32_t b, const T* v, const MorphAdvSpec* spec, uint8_t* buf) {     \
      return fn(k)(s, ss, d, ds, roi, static_cast<BorderType>(b), v, spec, buf);                \
    }                                                                                           \
  };
CTEST_C1(uint8_t, 8u_C1R)
CTEST_CN(uint8_t, 3, 8u_C3R)
CTEST_CN(uint8_t, 4, 8u_C4R)
CTEST_C1(uint16_t, 16u_C1R)
CTEST_C1(int16_t, 16s_C1R)
CTEST_C1(float, 32f_C1R)
CTEST_CN(float, 3, 32f_C3R)
CTEST_CN(float, 4, 32f_C4R)
#undef CTEST_C1
#undef CTEST_CN
#undef CTEST_FNS
using C8u1 = Composites<uint8_t, 1>;
using C8u3 = Composites<uint8_t, 3>;
using C8u4 = Composites<uint8_t, 4>;
using C16u1 = Composites<uint16_t, 1>;
using C16s1 = Composites<int16_t, 1>;
using C32f1 = Composites<float, 1>;
using C32f3 = Composites<float, 3>;
using C32f4 = Composites<float, 4>;

// A record and a work buffer, each exactly the reported size behind a guard page.
struct AdvSpec {
  Sizes sizes;
  GuardedBuffer spec, buffer;
  MorphAdvSpec* get() { return reinterpret_cast<MorphAdvSpec*>(spec.data()); }
};

template <typename T, int CH>
std::unique_ptr<AdvSpec> makeAdv(ImageSize roi, const Mask& m) {
  using C = Composites<T, CH>;
  auto a = std::make_unique<AdvSpec>();
  a->sizes = querySizes(C::getSize, roi, m.size());
  a->spec = GuardedBuffer(static_cast<size_t>(a->sizes.spec));
  a->buffer = GuardedBuffer(static_cast<size_t>(a->sizes.buffer));
  EXPECT_EQ(C::init(roi, m.bytes.data(), m.size(), a->get(), a->buffer.data()),
            StatusNoError);
  return a;
}

// b - a: 8u and 16u saturate at 0, 16s keeps its sign (saturating), 32f is
// raised to 0 where 0 > value.
template <typename T>
T diffOf(T b, T a) {
  return differenceOf(b, a, std::is_floating_point_v<T>);
}

// The flat reference pass for a caller's border word (kind 5 as its default
// constant; 8u C1 dilation reading bits 0x100..0x800 as in-memory flags).
template <typename T, int CH>
std::vector<T> flatPass(const Window<T>& src, const Mask& m, Op op, uint32_t border,
                        const T* value) {
  uint32_t flags = border == BorderInMem ? 0xF0u : border & 0xF0u;
  if (std::is_same_v<T, uint8_t> && CH == 1 && op == kDilate && border != BorderInMem)
    flags |= (border >> 4) & 0xF0u;
  int kind = border == BorderInMem ? BorderReplicate : static_cast<int>(border & 0xF);
  std::vector<T> def(CH, defaultFor<T>(op));
  const T* v = value;
  if (kind == BorderDefault) {
    kind = BorderConst;
    v = def.data();
  }
  return reference(src, m, op, kind, flags, v);
}

template <typename T>
Window<T> windowOf(const std::vector<T>& px, int64_t W, int64_t H, int ch) {
  Window<T> w(W, H, ch, 0, 0, 0, 0);
  size_t i = 0;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) w.at(x, y, c) = px[i++];
  return w;
}

template <typename T, int CH>
std::vector<T> compositeReference(Kind k, const Window<T>& src, const Mask& m, uint32_t border,
                                  const T* value) {
  const int64_t W = src.width(), H = src.height();
  std::vector<T> srcPx;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c) srcPx.push_back(src.at(x, y, c));
  std::vector<T> out;
  if (k == kGradient) {
    const auto d = flatPass<T, CH>(src, m, kDilate, border, value);
    const auto e = flatPass<T, CH>(src, m, kErode, border, value);
    for (size_t i = 0; i < d.size(); ++i) out.push_back(diffOf(d[i], e[i]));
    return out;
  }
  const bool erodeFirst = k == kOpen || k == kTophat;
  const auto first = flatPass<T, CH>(src, m, erodeFirst ? kErode : kDilate, border, value);
  const uint32_t second = border == BorderInMem ? uint32_t{BorderDefault} : border & 0xFu;
  const auto inter = windowOf(first, W, H, CH);
  const auto pass2 = flatPass<T, CH>(inter, turnedMask(m), erodeFirst ? kDilate : kErode, second, value);
  if (k == kOpen || k == kClose) return pass2;
  for (size_t i = 0; i < pass2.size(); ++i)
    out.push_back(k == kTophat ? diffOf(srcPx[i], pass2[i]) : diffOf(pass2[i], srcPx[i]));
  return out;
}

// The first pass's in-memory sides of a border word for a member (8u C1
// dilation also reads bits 0x100..0x800).
template <typename T, int CH>
uint32_t memorySides(uint32_t border) {
  if (border == BorderInMem) return 0xF0u;
  uint32_t f = border & 0xF0u;
  if (std::is_same_v<T, uint8_t> && CH == 1) f |= (border >> 4) & 0xF0u;
  return f;
}

// f.template operator()<T, CH>() for every member type, under the vector
// kernels and the plain ones (the sanitizer build leaves out 8u C4 and 32f
// C3, the slowest there); a fatal failure ends the walk.
template <class F>
void eachType(F f) {
  auto one = [&]<typename T, int CH>() {
    if (!::testing::Test::HasFatalFailure()) f.template operator()<T, CH>();
  };
  one.template operator()<uint8_t, 1>();
  one.template operator()<uint8_t, 3>();
  one.template operator()<uint16_t, 1>();
  one.template operator()<int16_t, 1>();
  one.template operator()<float, 1>();
  one.template operator()<float, 4>();
#ifndef OXV_SANITIZE_BUILD
  one.template operator()<uint8_t, 4>();
  one.template operator()<float, 3>();
#endif
}

template <class F>
void eachTypeBothKernels(F f) {
  for (bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    eachType(f);
  }
}

}  // namespace ctest
