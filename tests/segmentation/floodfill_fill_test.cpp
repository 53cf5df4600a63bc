// Flood fill against a breadth-first reference: random images of few values
// (big, twisty regions) seeded on every edge and inside, and drawn shapes
// (U, diagonal, spiral, combs, checkerboards, thin columns) whose fills stack
// many spans, every export, both engines, with buffers of exactly the
// reported size behind a guard page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "floodfill_test_util.h"
#include "maze.h"

namespace {

using fftest::allFills;
using fftest::FillCase;

// Pixel values of the three classes a drawn mask uses: A (the region), B and C
// (others).  Three-channel B and C differ from A in one channel only.  For
// 32f, A alternates between +0 and -0 in the plain fills.
template <typename T, int CH>
void classValue(int cls, bool range, int x, int y, T* out) {
  const int base[3] = {10, 20, 30};
  for (int c = 0; c < CH; ++c) out[c] = T(10);
  if (CH == 1) {
    out[0] = T(base[cls]);
  } else if (cls > 0) {
    out[cls] = T(base[cls]);
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (!range && cls == 0)
      for (int c = 0; c < CH; ++c) out[c] = ((x + y) & 1) ? -0.0f : 0.0f;
  }
}

template <typename T, int CH>
std::vector<T> imageFromMask(const std::vector<uint8_t>& mask, int w, int h, bool range) {
  std::vector<T> img(size_t(w) * h * CH);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      classValue<T, CH>(mask[size_t(y) * w + x], range, x, y, &img[(size_t(y) * w + x) * CH]);
  return img;
}

// Runs every export over one drawn mask from one seed, with a newVal outside
// the region's values and, for range fills, one inside the range (so that set
// pixels would pass again).  Returns the area the first export found, so that
// a caller can check a worked value too.
struct Shape {
  const char* name;
  int w, h;
  std::vector<uint8_t> mask;
  ImagePoint seed;
  int64_t area4 = -1, area8 = -1;  // worked areas where known
};

void runShape(const Shape& s) {
  SCOPED_TRACE(s.name);
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      const std::vector<T> img = imageFromMask<T, CH>(s.mask, s.w, s.h, f.range);
      T lower[CH], upper[CH], outside[CH], inside[CH];
      for (int c = 0; c < CH; ++c) {
        lower[c] = T(3);
        upper[c] = T(4);
        outside[c] = T(50);
        inside[c] = T(12);
      }
      for (int pass = 0; pass < (f.range ? 2 : 1); ++pass) {
        const T* nv = pass == 0 ? outside : inside;
        SCOPED_TRACE(pass == 0 ? "newVal outside" : "newVal inside the range");
        const fftest::Expected<T> e =
            fftest::referenceFill<T, CH>(img, s.w, s.h, s.seed, f.conn, f.range, nv, lower, upper);
        const int64_t worked = f.conn == 4 ? s.area4 : s.area8;
        if (worked >= 0) EXPECT_EQ(e.area, worked) << "reference";
        fftest::checkBothEngines<T, CH>(f, img, s.w, s.h, s.seed, nv, lower, upper);
      }
    });
  }
}

std::vector<uint8_t> maskOf(int w, int h, int fill) {
  return std::vector<uint8_t>(size_t(w) * h, uint8_t(fill));
}

TEST(FloodFillShapes, WholeImageAndOneRow) {
  for (auto [w, h] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {7, 5}, {33, 4}, {4, 33}}) {
    Shape s{"uniform", w, h, maskOf(w, h, 0), {w / 2, h - 1}, int64_t(w) * h, int64_t(w) * h};
    runShape(s);
  }
  // One row: the run around the seed, bounded by other values.
  Shape row{"one row", 40, 1, maskOf(40, 1, 0), {20, 0}, 27, 27};
  for (int x : {3, 5, 33}) row.mask[x] = 1;
  runShape(row);
  row.seed = {4, 0};  // the single pixel between two others
  row.area4 = row.area8 = 1;
  runShape(row);
  row.seed = {39, 0};
  row.area4 = row.area8 = 6;
  runShape(row);
}

TEST(FloodFillShapes, DiagonalAndCorners) {
  const int n = 23;
  Shape d{"diagonal", n, n, maskOf(n, n, 1), {11, 11}, 1, n};
  for (int i = 0; i < n; ++i) d.mask[size_t(i) * n + i] = 0;
  runShape(d);
  d.seed = {0, 0};
  runShape(d);
  d.seed = {n - 1, n - 1};
  runShape(d);
  // The anti-diagonal of a wide image touches both row ends.
  const int w = 40, h = 6;
  Shape a{"anti-diagonal", w, h, maskOf(w, h, 2), {w - 1, 0}, 1, h};
  for (int i = 0; i < h; ++i) a.mask[size_t(i) * w + (w - 1 - i)] = 0;
  runShape(a);
}

TEST(FloodFillShapes, UTurns) {
  // A U seeded at the top of either arm, and an S whose spans turn back twice.
  const int w = 21, h = 15;
  Shape u{"U", w, h, maskOf(w, h, 1), {1, 0}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 3 || x >= w - 3 || y >= h - 3) u.mask[size_t(y) * w + x] = 0;
  u.area4 = u.area8 = int64_t(3) * h * 2 + int64_t(w - 6) * 3;
  runShape(u);
  u.seed = {w - 1, 0};
  runShape(u);
  Shape sh{"S", w, h, maskOf(w, h, 0), {0, 0}};
  for (int x = 0; x < w - 2; ++x) sh.mask[size_t(4) * w + x + 2] = 1;
  for (int x = 0; x < w - 2; ++x) sh.mask[size_t(9) * w + x] = 1;
  runShape(sh);
  sh.seed = {w - 1, h - 1};
  runShape(sh);
}

TEST(FloodFillShapes, Spiral) {
  for (int n : {9, 30}) {
    Shape s{"spiral", n + 3, n, maskOf(n + 3, n, 1), {0, 0}};
    // Walls of class 1, a corridor of class 0 winding inwards.
    int x0 = 0, y0 = 0, x1 = s.w - 1, y1 = n - 1;
    auto set = [&](int x, int y) { s.mask[size_t(y) * s.w + x] = 0; };
    while (x0 <= x1 && y0 <= y1) {
      for (int x = x0; x <= x1; ++x) set(x, y0);
      for (int y = y0; y <= y1; ++y) set(x1, y);
      if (y1 - 2 >= y0)
        for (int x = x1; x >= x0; --x) set(x, y1);
      if (x0 + 2 <= x1)
        for (int y = y1; y >= y0 + 2; --y) set(x0, y);
      if (x0 + 2 <= x1 && y0 + 2 <= y1) set(x0 + 1, y0 + 2);
      x0 += 2;
      y0 += 2;
      x1 -= 2;
      y1 -= 2;
    }
    runShape(s);
    s.seed = {s.w - 1, n - 1};
    runShape(s);
  }
}

TEST(FloodFillShapes, CombsAndCheckerboards) {
  // Full rows with single pixels between them: every row between two full rows
  // holds ceil(w / 2) one-pixel spans.
  for (auto [w, h] : {std::pair{9, 9}, {2, 9}, {3, 10}, {31, 17}}) {
    Shape c{"comb", w, h, maskOf(w, h, 1), {0, 0}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (y % 2 == 0 || x % 2 == 0) c.mask[size_t(y) * w + x] = 0;
    runShape(c);
    c.seed = {w - 1, h - 1};
    runShape(c);
  }
  // Checkerboards: one-pixel spans everywhere, joined only at corners (not at
  // all in one row or column).
  for (auto [w, h] : {std::pair{8, 8}, {3, 11}, {2, 13}, {1, 5}, {13, 2}, {65, 33}}) {
    const int64_t cells = (int64_t(w) * h + 1) / 2;
    Shape c{"checkerboard", w, h, maskOf(w, h, 1), {0, 0}, 1, w == 1 || h == 1 ? 1 : cells};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x + y) % 2 == 0) c.mask[size_t(y) * w + x] = 0;
    runShape(c);
    c.seed = {w - 1, h - 1};
    if (((w - 1) + (h - 1)) % 2 == 0) runShape(c);
  }
}

TEST(FloodFillShapes, ThinColumns) {
  for (auto [w, h] : {std::pair{1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}, {1, 300}, {2, 41}}) {
    Shape s{"column", w, h, maskOf(w, h, 0), {0, h - 1}, int64_t(w) * h, int64_t(w) * h};
    runShape(s);
    s.seed = {w - 1, 0};
    runShape(s);
    if (h > 2) {
      // A break across the column: only the part above it.
      for (int x = 0; x < w; ++x) s.mask[size_t(h / 2) * w + x] = 2;
      s.area4 = s.area8 = int64_t(w) * (h / 2);
      runShape(s);
    }
  }
}

// Mazes of one-pixel corridors (cells at odd coordinates, walls between them
// carved by a randomised depth-first walk): runs of one to a few dozen
// pixels that turn every few pixels, the rows beyond a span mostly wall.  The
// corridors of a perfect maze are one region of 2 * cells - 1 pixels in
// either connectivity; the walls, seeded at a corner, are one region too.
std::vector<uint8_t> mazeMask(int w, int h, uint32_t seed) {
  std::vector<uint8_t> mask = maskOf(w, h, 1);
  std::mt19937 rng(seed);
  carveMaze(mask.data(), w, h, rng);
  return mask;
}

TEST(FloodFillShapes, Mazes) {
  const std::pair<int, int> sizes[] = {{3, 3}, {5, 3}, {9, 7}, {10, 8}, {31, 17}, {66, 9}, {131, 13}};
  uint32_t seed = 7;
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int64_t cells = int64_t((w - 1) / 2) * ((h - 1) / 2);
    Shape s{"maze corridors", w, h, mazeMask(w, h, seed++), {1, 1}, 2 * cells - 1, 2 * cells - 1};
    runShape(s);
    // The last cell, near the far corner.
    s.seed = {2 * ((w - 1) / 2) - 1, 2 * ((h - 1) / 2) - 1};
    runShape(s);
    // The walls from each corner: every wall pixel touches the frame of walls.
    s.name = "maze walls";
    s.area4 = s.area8 = int64_t(w) * h - (2 * cells - 1);
    for (const ImagePoint corner : {ImagePoint{0, 0}, ImagePoint{w - 1, 0}, ImagePoint{0, h - 1},
                                    ImagePoint{w - 1, h - 1}}) {
      s.seed = corner;
      runShape(s);
    }
  }
}

// ---- random images -------------------------------------------------------------------------

// Few values, the first much more frequent, so regions are big and twisty.
// Range images vary a little inside the first class.  32f images of the
// plain fills hold +0 and -0 for the first class, and a few NaNs.
template <typename T, int CH>
std::vector<T> randomImage(std::mt19937& rng, int w, int h, bool range) {
  std::vector<T> img(size_t(w) * h * CH);
  std::uniform_int_distribution<int> pick(0, 9);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const int r = pick(rng);
    const int cls = r < 6 ? 0 : r < 9 ? 1 : 2;
    T* p = &img[i * CH];
    for (int c = 0; c < CH; ++c) p[c] = T(range ? 10 + int(rng() % 4) : 10);
    if (cls > 0) {
      if (CH == 1)
        p[0] = T(range ? 10 + cls * 4 : 10 + cls);
      else
        p[cls] = T(range ? 20 : 11);
    }
    if constexpr (std::is_floating_point_v<T>) {
      if (!range && cls == 0)
        for (int c = 0; c < CH; ++c) p[c] = (rng() & 1) ? -0.0f : 0.0f;
      if (cls == 2 && (rng() & 3) == 0) p[rng() % CH] = std::nanf("");
    }
  }
  return img;
}

TEST(FloodFillRandom, MatchesReference) {
  std::mt19937 rng(48);
  const std::pair<int, int> sizes[] = {{1, 1},  {1, 9},   {9, 1},   {2, 2},  {3, 5}, {17, 9},
                                       {5, 17}, {33, 12}, {40, 25}, {64, 3}, {70, 1}};
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::vector<T> img = randomImage<T, CH>(rng, w, h, f.range);
        const ImagePoint seeds[] = {
            {0, 0},         {w - 1, 0},     {0, h - 1},
            {w - 1, h - 1}, {w / 2, 0},     {w / 2, h - 1},
            {0, h / 2},     {w - 1, h / 2}, {int(rng() % w), int(rng() % h)}};
        for (const ImagePoint seed : seeds) {
          SCOPED_TRACE(testing::Message() << "seed " << seed.x << "," << seed.y);
          T nv[CH], lower[CH], upper[CH];
          // The range fills: newVal inside the range or not; the plain fills:
          // another class's value or a value the image lacks.
          const bool inside = rng() & 1;
          for (int c = 0; c < CH; ++c) {
            nv[c] = T(inside ? 11 : 3);
            lower[c] = T(rng() % 3);
            upper[c] = T(rng() % 3);
          }
          fftest::checkBothEngines<T, CH>(f, img, w, h, seed, nv, lower, upper,
                                          int(rng() % 3) * f.elementBytes);
        }
      }
    });
  }
}

// Every width 1 .. 70: scans of a few columns meet both row ends at every
// position, whatever the vector length.
TEST(FloodFillRandom, EveryWidth) {
  std::mt19937 rng(4911);
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (int w = 1; w <= 70; ++w) {
        const int h = 3 + w % 4;
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::vector<T> img = randomImage<T, CH>(rng, w, h, f.range);
        const int corner = w % 5;
        const ImagePoint seed = corner == 0   ? ImagePoint{0, 0}
                                : corner == 1 ? ImagePoint{w - 1, h - 1}
                                : corner == 2 ? ImagePoint{w - 1, 0}
                                              : ImagePoint{int(rng() % w), int(rng() % h)};
        T nv[CH], lower[CH], upper[CH];
        for (int c = 0; c < CH; ++c) {
          nv[c] = T(w % 2 ? 11 : 3);
          lower[c] = T(rng() % 3);
          upper[c] = T(rng() % 3);
        }
        fftest::checkBothEngines<T, CH>(f, img, w, h, seed, nv, lower, upper,
                                        int(w % 3) * f.elementBytes);
        if (HasFailure()) return;
      }
    });
  }
}

// A work buffer of exactly the reported size at every start alignment, on
// fills that stack many spans.
TEST(FloodFillRandom, BufferAtEveryAlignment) {
  const int w = 37, h = 23;
  std::vector<uint8_t> mask(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask[size_t(y) * w + x] = ((x + y) % 2 == 0 || y % 4 == 0) ? 0 : 1;
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      const std::vector<T> img = imageFromMask<T, CH>(mask, w, h, f.range);
      T nv[CH], lower[CH], upper[CH];
      for (int c = 0; c < CH; ++c) {
        nv[c] = T(f.range ? 11 : 77);
        lower[c] = upper[c] = T(2);
      }
      const auto e =
          fftest::referenceFill<T, CH>(img, w, h, {0, 0}, f.conn, f.range, nv, lower, upper);
      for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        fftest::expectMatches<T, CH>(
            fftest::runFill<T, CH>(f, img, w, h, {0, 0}, nv, lower, upper, 0, 0, offset), e, nv);
      }
    });
  }
}

}  // namespace

namespace {

// Wide regions: span codes with 15-bit columns, runs across many vectors.
TEST(FloodFillShapes, WideRegions) {
  for (int h : {8, 9, 12}) {
    const int w = 16385;
    Shape s{"wide", w, h, maskOf(w, h, 1), {w - 1, h / 2}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (y % 3 == 0 || (x + y) % 5 < 2 || x % 997 == 0) s.mask[size_t(y) * w + x] = 0;
    SCOPED_TRACE(h);
    for (const FillCase& f : allFills()) {
      if (f.elem != fftest::Elem::k8u && f.elem != fftest::Elem::k32f) continue;
      SCOPED_TRACE(f.name);
      fftest::withTypes(f, [&]<typename T, int CH>() {
        const std::vector<T> img = imageFromMask<T, CH>(s.mask, s.w, s.h, f.range);
        T nv[CH], lower[CH], upper[CH];
        for (int c = 0; c < CH; ++c) {
          nv[c] = T(f.range ? 12 : 50);
          lower[c] = T(3);
          upper[c] = T(4);
        }
        fftest::checkBothEngines<T, CH>(f, img, s.w, s.h, s.seed, nv, lower, upper);
      });
    }
  }
}

}  // namespace

namespace {

// The most spans a region can have at once: 8-connected checkerboards and
// combs tall and narrow or square, seeded at a corner and in the middle, with
// the buffer of exactly the reported size (and the bitmap of set pixels in
// it where newVal lies inside the range).
TEST(FloodFillShapes, StackStress) {
#ifdef OXV_SANITIZE_BUILD
  const int big = 1201;
#else
  const int big = 3001;
#endif
  const std::pair<int, int> sizes[] = {{3, big}, {2, big}, {1, big}, {5, 401}, {255, 255}};
  for (auto [w, h] : sizes) {
    for (int pattern = 0; pattern < 2; ++pattern) {
      Shape s{pattern == 0 ? "checkerboard" : "comb", w, h, maskOf(w, h, 1), {0, 0}};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool in = pattern == 0 ? (x + y) % 2 == 0 : (y % 2 == 0 || x % 2 == 0);
          if (in) s.mask[size_t(y) * w + x] = 0;
        }
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      runShape(s);
      s.seed = {(w / 2) & ~1, (h / 2) & ~1};
      runShape(s);
    }
  }
}

}  // namespace
