// Reconstruction end to end: worked values, a plain reference on random and
// maze images, signed zeros and NaN for the float types, the erosion /
// dilation duality, wide steps and exact-size buffers behind guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "reconstruct_support.h"

namespace {

using namespace rtest;

template <class T>
std::vector<T> V(std::initializer_list<double> v) {
  std::vector<T> out;
  for (double d : v) out.push_back(static_cast<T>(d));
  return out;
}

// Small images whose results are worked out by hand, for every type.
template <class T>
void workedValues() {
  SCOPED_TRACE(Type<T>::kName);
  struct Case {
    const char* what;
    Op op;
    int w, h, norm;
    std::vector<T> limit, marker, want;
  };
  const Case cases[] = {
      {"1x1 dilation limits", kDilate, 1, 1, 0, V<T>({7}), V<T>({9}), V<T>({7})},
      {"1x1 dilation keeps", kDilate, 1, 1, 1, V<T>({7}), V<T>({4}), V<T>({4})},
      {"1x1 erosion limits", kErode, 1, 1, 0, V<T>({7}), V<T>({4}), V<T>({7})},
      {"1x1 erosion keeps", kErode, 1, 1, 1, V<T>({7}), V<T>({9}), V<T>({9})},
      {"one row", kDilate, 5, 1, 1, V<T>({9, 9, 9, 4, 9}), V<T>({0, 7, 0, 0, 0}),
       V<T>({7, 7, 7, 4, 4})},
      {"one row erosion", kErode, 5, 1, 0, V<T>({1, 1, 1, 6, 1}), V<T>({9, 2, 9, 9, 9}),
       V<T>({2, 2, 2, 6, 6})},
      {"limited before it spreads", kDilate, 1, 2, 1, V<T>({18, 3}), V<T>({0, 12}), V<T>({3, 3})},
      {"limited before it spreads, erosion", kErode, 1, 2, 0, V<T>({2, 30}), V<T>({40, 12}),
       V<T>({30, 30})},
      {"marker equal to limit", kDilate, 3, 2, 0, V<T>({1, 5, 2, 8, 0, 3}),
       V<T>({1, 5, 2, 8, 0, 3}), V<T>({1, 5, 2, 8, 0, 3})},
      {"marker above limit", kDilate, 3, 2, 1, V<T>({1, 5, 2, 8, 0, 3}),
       V<T>({9, 9, 9, 9, 9, 9}), V<T>({1, 5, 2, 8, 0, 3})},
      {"marker below limit, erosion", kErode, 3, 2, 1, V<T>({1, 5, 2, 8, 0, 3}),
       V<T>({0, 0, 0, 0, 0, 0}), V<T>({1, 5, 2, 8, 0, 3})},
      // A seed at the bottom right climbs up the first column of a U.
      {"up the U", kDilate, 3, 3, 1, V<T>({9, 0, 9, 9, 0, 9, 9, 9, 9}),
       V<T>({0, 0, 0, 0, 0, 0, 0, 0, 5}), V<T>({5, 0, 5, 5, 0, 5, 5, 5, 5})},
      // The diagonal: reached only 8-connected.
      {"diagonal 8", kDilate, 4, 4, 0,
       V<T>({200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200}),
       V<T>({200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       V<T>({200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200})},
      {"diagonal 4", kDilate, 4, 4, 1,
       V<T>({200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200}),
       V<T>({200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       V<T>({200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      // The anti-diagonal, seeded at the bottom left: only backward passes carry it.
      {"anti-diagonal 8", kDilate, 3, 3, 0, V<T>({0, 0, 50, 0, 50, 0, 50, 0, 0}),
       V<T>({0, 0, 0, 0, 0, 0, 50, 0, 0}), V<T>({0, 0, 50, 0, 50, 0, 50, 0, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runGuarded(c.op, c.limit, c.marker, c.w, c.h, c.norm), c.want) << c.what;
    EXPECT_EQ(reference(c.op, c.limit, c.marker, c.w, c.h, c.norm), c.want) << c.what << " (reference)";
  }
}

TEST(ReconstructRun, WorkedValues) {
  workedValues<uint8_t>();
  workedValues<uint16_t>();
  workedValues<float>();
  workedValues<double>();
}

// Random images with few levels (so plateaus and long carries occur) and a
// serpentine maze seeded at one end, against the plain reference, for both
// operations and norms, at exact and wide steps.
template <class T>
void againstReference(uint32_t seed) {
  SCOPED_TRACE(Type<T>::kName);
  std::mt19937 rng(seed);
  const int top = sizeof(T) == 2 ? 60000 : 250;
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 1}, {1, 7}, {3, 3}, {4, 2}, {7, 5}, {17, 9},
                        {33, 16}, {40, 1}, {1, 40}, {64, 3}};
  for (const Size s : sizes) {
    const size_t n = static_cast<size_t>(s.w) * s.h;
    for (int levels : {3, 40}) {
      std::vector<T> limit(n), marker(n);
      std::uniform_int_distribution<int> pick(0, levels - 1);
      for (size_t i = 0; i < n; ++i) {
        limit[i] = static_cast<T>(pick(rng) * (top / levels));
        marker[i] = static_cast<T>(pick(rng) % 2 == 0 ? 0 : pick(rng) * (top / levels));
      }
      for (Op op : {kDilate, kErode})
        for (int norm : {0, 1})
          for (int64_t extra : {int64_t{0}, int64_t{3}}) {
            std::vector<T> m = marker;
            if (op == kErode)
              for (T& v : m) v = v == 0 ? static_cast<T>(top) : v;
            const int64_t step = extra == 0 ? 0 : (s.w + extra) * int64_t{sizeof(T)};
            EXPECT_EQ(runGuarded(op, limit, m, s.w, s.h, norm, step),
                      reference(op, limit, m, s.w, s.h, norm))
                << s.w << "x" << s.h << " levels " << levels << " op " << op << " norm " << norm
                << " step " << step;
          }
    }
  }
}

TEST(ReconstructRun, RandomAgainstReference) {
  againstReference<uint8_t>(1);
  againstReference<uint16_t>(2);
  againstReference<float>(3);
  againstReference<double>(4);
}

// A serpentine corridor: each turn needs another pass in the other direction.
template <class T>
void maze() {
  SCOPED_TRACE(Type<T>::kName);
  for (const int w : {9, 21}) {
    const int h = w;
    std::vector<T> limit(static_cast<size_t>(w) * h, T(0)), marker(limit.size(), T(0));
    for (int y = 0; y < h; y += 2) {
      for (int x = 0; x < w; ++x) limit[static_cast<size_t>(y) * w + x] = T(100);
      if (y + 1 < h) limit[static_cast<size_t>(y + 1) * w + ((y / 2) % 2 == 0 ? w - 1 : 0)] = T(100);
    }
    marker[static_cast<size_t>(h - 1) * w + (((h - 1) / 2) % 2 == 0 ? w - 1 : 0)] = T(100);
    for (int norm : {0, 1}) {
      const std::vector<T> got = runGuarded(kDilate, limit, marker, w, h, norm);
      EXPECT_EQ(got, reference(kDilate, limit, marker, w, h, norm)) << w << " norm " << norm;
      if (norm == 1) EXPECT_EQ(got, limit);  // the whole corridor fills
      std::vector<T> ml(limit.size()), me(limit.size());
      for (size_t i = 0; i < limit.size(); ++i) {
        ml[i] = T(100) - limit[i];
        me[i] = T(100) - marker[i];
      }
      EXPECT_EQ(runGuarded(kErode, ml, me, w, h, norm), reference(kErode, ml, me, w, h, norm));
    }
  }
}

TEST(ReconstructRun, Maze) {
  maze<uint8_t>();
  maze<uint16_t>();
  maze<float>();
  maze<double>();
}

TEST(ReconstructRun, OddStep8u) {
  // 8u accepts any step: 3 pixels at a step of 5 bytes.
  const std::vector<uint8_t> limit = {9, 9, 9, 9, 1, 9}, marker = {0, 0, 0, 0, 0, 4};
  for (int norm : {0, 1})
    EXPECT_EQ(runGuarded(kDilate, limit, marker, 3, 2, norm, 5),
              reference(kDilate, limit, marker, 3, 2, norm));
}

// ---- floats: operand order, signed zeros, NaN -------------------------------------------
template <class T>
void floatCases() {
  SCOPED_TRACE(Type<T>::kName);
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const T nz = -T(0), pz = T(0);
  struct Case {
    const char* what;
    Op op;
    int w, h, norm;
    std::vector<T> limit, marker, want;
  };
  const Case cases[] = {
      {"NaN limit limits nothing", kDilate, 3, 1, 1, {9, nan, 2}, {5, 0, 0}, {5, 5, 2}},
      {"NaN limit limits nothing, erosion", kErode, 3, 1, 0, {1, nan, 8}, {5, 9, 9}, {5, 5, 8}},
      {"-0 under +0", kDilate, 1, 1, 0, {pz}, {nz}, {nz}},
      {"+0 under -0", kDilate, 1, 1, 1, {nz}, {pz}, {pz}},
      {"+0 over -0, erosion", kErode, 1, 1, 0, {nz}, {pz}, {pz}},
      {"-0 over +0, erosion", kErode, 1, 1, 1, {pz}, {nz}, {nz}},
      {"a run carries its zero", kDilate, 3, 1, 1, {pz, pz, pz}, {nz, pz, pz}, {nz, nz, nz}},
      {"a run carries its zero, erosion", kErode, 3, 1, 1, {nz, nz, nz}, {pz, nz, nz},
       {pz, pz, pz}},
      // A NaN marker that starts a row's run turns the row NaN; the rows
      // beside it keep their values, and the call ends.
      {"NaN marker", kDilate, 3, 2, 1, {9, 9, 9, 9, 9, 9}, {0, 0, 0, nan, 0, 0},
       {0, 0, 0, nan, nan, nan}},
      {"NaN marker, 8-connected", kDilate, 3, 2, 0, {9, 9, 9, 9, 9, 9}, {0, 0, 0, nan, 0, 0},
       {0, 0, 0, nan, nan, nan}},
      {"NaN marker inside a run", kDilate, 3, 1, 1, {9, 9, 9}, {4, nan, 0}, {4, 4, 4}},
      {"NaN marker, erosion", kErode, 2, 2, 0, {1, 1, 1, 1}, {5, 5, nan, 5}, {5, 5, nan, nan}},
  };
  for (const Case& c : cases) {
    const std::vector<T> got = runGuarded(c.op, c.limit, c.marker, c.w, c.h, c.norm);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(bits(got[i]), bits(c.want[i])) << c.what << " at " << i;
  }
}

TEST(ReconstructRun, FloatSelections) {
  floatCases<float>();
  floatCases<double>();
}

// Erosion of the negated images is the negated dilation, to the bit (signed
// zeros included), for random float data with zeros of both signs; 8u and
// 16u with 255 - v and 65535 - v.
template <class T>
void duality(uint32_t seed) {
  SCOPED_TRACE(Type<T>::kName);
  std::mt19937 rng(seed);
  const double top = sizeof(T) == 1 ? 255 : sizeof(T) == 2 ? 65535 : 0;
  auto neg = [&](T v) { return std::is_floating_point_v<T> ? static_cast<T>(-v) : static_cast<T>(top - v); };
  for (const int w : {1, 3, 4, 5, 18, 37})
    for (const int h : {1, 2, 9}) {
      const size_t n = static_cast<size_t>(w) * h;
      std::vector<T> limit(n), marker(n), nl(n), nm(n);
      std::uniform_int_distribution<int> pick(-3, 3);
      for (size_t i = 0; i < n; ++i) {
        if constexpr (std::is_floating_point_v<T>) {
          const int a = pick(rng), b = pick(rng);
          limit[i] = a == 0 ? (b < 0 ? -T(0) : T(0)) : T(a);
          marker[i] = b == 0 ? (a < 0 ? -T(0) : T(0)) : T(b) - T(1);
        } else {
          limit[i] = static_cast<T>((pick(rng) + 3) * 30);
          marker[i] = static_cast<T>((pick(rng) + 3) * 25);
        }
        nl[i] = neg(limit[i]);
        nm[i] = neg(marker[i]);
      }
      for (int norm : {0, 1}) {
        const std::vector<T> d = runGuarded(kDilate, limit, marker, w, h, norm);
        const std::vector<T> e = runGuarded(kErode, nl, nm, w, h, norm);
        for (size_t i = 0; i < n; ++i)
          ASSERT_EQ(bits(neg(d[i])), bits(e[i])) << w << "x" << h << " norm " << norm << " at " << i;
      }
    }
}

TEST(ReconstructRun, ErosionIsTheDualOfDilation) {
  duality<uint8_t>(5);
  duality<uint16_t>(6);
  duality<float>(7);
  duality<double>(8);
}

// A work buffer of exactly the reported size at every alignment of its
// start: nothing before it or after its last byte is touched (runGuarded puts
// the last byte before a guard page).
template <class T>
void bufferAlignments() {
  SCOPED_TRACE(Type<T>::kName);
  for (const int w : {1, 5, 33})
    for (const int h : {1, 3}) {
      const size_t n = static_cast<size_t>(w) * h;
      std::vector<T> limit(n, T(8)), marker(n, T(0));
      marker[n - 1] = T(6);
      const std::vector<T> want(n, T(6));
      const int32_t size = bufferSize<T>(w, h);
      std::vector<uint8_t> mem(static_cast<size_t>(size) + 128);
      uint8_t* base = mem.data() + (64 - reinterpret_cast<uintptr_t>(mem.data()) % 64) % 64;
      for (int shift = 0; shift < 32; ++shift) {
        std::fill(mem.begin(), mem.end(), uint8_t{0xEE});
        uint8_t* start = base + shift;
        std::vector<T> m = marker;
        ASSERT_EQ(call(kDilate, limit.data(), w * int32_t{sizeof(T)}, m.data(),
                       w * int32_t{sizeof(T)}, ImageSize{w, h}, start, 0),
                  0);
        EXPECT_EQ(m, want) << w << "x" << h << " shift " << shift;
        for (uint8_t* q = mem.data(); q < start; ++q) ASSERT_EQ(*q, 0xEE) << "before, shift " << shift;
        for (uint8_t* q = start + size; q < mem.data() + mem.size(); ++q)
          ASSERT_EQ(*q, 0xEE) << "after, shift " << shift;
      }
    }
}

TEST(ReconstructRun, ExactBufferAtEveryAlignment) {
  bufferAlignments<uint8_t>();
  bufferAlignments<uint16_t>();
  bufferAlignments<float>();
  bufferAlignments<double>();
}

}  // namespace
