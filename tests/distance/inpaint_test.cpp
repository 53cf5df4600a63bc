// Inpainting: sizes, the state's layout and tables, the check orders of the
// size query, Init and the run, the worked examples, the edge path and the
// fallback, and the invariants a fill keeps (unmasked pixels, channels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "distance/inpaint.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

using oxv::distance::InpaintHeader;
using oxv::distance::InpaintNeighbour;
using oxv::distance::loadInpaintHeader;
using oxvtest::GuardedBuffer;

// A one-channel 8u or f32 image, rows `step` elements apart.
template <typename T>
struct Image {
  // The step counts elements and not bytes, and it includes the channels and the padding. The
  // library calls take bytes, which bytes() supplies: a float map 12 wide with 3 elements of
  // padding has step 15 and 60 bytes a row.
  int w = 0, h = 0, c = 1, step = 0;
  std::vector<T> px;
  Image() = default;
  // The vector is sized from the member step, so step has to stay declared before px. The last row
  // carries its padding too.
  Image(int w_, int h_, int c_ = 1, int pad = 0, T v = T{})
      : w(w_), h(h_), c(c_), step(w_ * c_ + pad), px(static_cast<size_t>(step) * h_, v) {}
  T& at(int x, int y, int ch = 0) { return px[static_cast<size_t>(y) * step + x * c + ch]; }
  T at(int x, int y, int ch = 0) const { return px[static_cast<size_t>(y) * step + x * c + ch]; }
  int32_t bytes() const { return static_cast<int32_t>(step * sizeof(T)); }
  T* data() { return px.data(); }
};
using Mask = Image<uint8_t>;
using Dist = Image<float>;

// A map that is 1 on the mask and 0 elsewhere.
Dist flatMap(const Mask& m) {
  // All masked pixels tie at 1, so the fill order falls back to the raster order of the grid.
  // Tests that need another order overwrite single values afterwards.
  Dist d(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) d.at(x, y) = m.at(x, y) ? 1.0f : 0.0f;
  return d;
}

// Uses the library's own fast marching with radius 0, so the map's values vary with the depth of
// the mask instead of being flat.
Dist marchingMap(const Mask& m) {
  Dist d(m.w, m.h);
  int32_t bytes = 0;
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R(ImageSize{m.w, m.h}, &bytes), StatusNoError);
  std::vector<uint8_t> buf(static_cast<size_t>(bytes));
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(m.px.data(), m.step, d.data(), d.bytes(),
                                       ImageSize{m.w, m.h}, 0.0f, buf.data()),
            StatusNoError);
  return d;
}

// A state built in buffers of exactly the reported sizes, each ending at a
// guard page.
struct Built {
  // The state and the work buffer are owned here and st points into the first, so a Built has to
  // outlive each use of st or of a header loaded from it.
  GuardedBuffer state, buffer;
  InpaintState* st = nullptr;
  int32_t stateSize = 0, bufferSize = 0;
  InpaintHeader header() const { return loadInpaintHeader(st); }
};

// Runs the size query and then Init, with the same mask, radius, method and channels in both,
// because the buffers are sized from the first call. It returns void since the ASSERT macros need
// that. A failed one leaves this function and not the calling test.
void build(Built& b, const Mask& m, const Dist& d, float radius, int method, int channels) {
  ASSERT_EQ(oxviInpaintGetSize(m.px.data(), m.step, ImageSize{m.w, m.h}, radius, method, channels,
                               &b.stateSize, &b.bufferSize),
            StatusNoError);
  b.state = GuardedBuffer(static_cast<size_t>(b.stateSize));
  // An empty mask reports a work size of 0. One byte is still allocated then, but Init is handed a
  // null pointer, so that case also shows that no work buffer is needed.
  b.buffer = GuardedBuffer(static_cast<size_t>(std::max(b.bufferSize, 1)));
  uint8_t* buf = b.bufferSize > 0 ? b.buffer.data() + (b.buffer.size() - b.bufferSize) : nullptr;
  const auto init = channels == 1 ? oxviInpaintInit_8u_C1R : oxviInpaintInit_8u_C3R;
  ASSERT_EQ(init(&b.st, d.px.data(), d.bytes(), m.px.data(), m.step, ImageSize{m.w, m.h}, radius,
                 method, b.state.data(), buf),
            StatusNoError);
  // Init returns the start of the caller's buffer as the state, without moving it to an aligned
  // address. Tests that read the state at fixed byte offsets depend on this.
  ASSERT_EQ(reinterpret_cast<uint8_t*>(b.st), b.state.data());
}

// Gives the run the same pointer that build gave Init: the last bufferSize bytes of the buffer, or
// null when the size is 0.
uint8_t* workBuffer(Built& b) {
  return b.bufferSize > 0 ? b.buffer.data() + (b.buffer.size() - b.bufferSize) : nullptr;
}

// The destination starts as 0xEE, so a pixel the run skips stands out. EXPECT is used because a
// function that returns a value cannot hold an ASSERT.
Image<uint8_t> run(Built& b, const Image<uint8_t>& src, int pad = 0) {
  Image<uint8_t> dst(src.w, src.h, src.c, pad, 0xEE);
  const auto fn = src.c == 1 ? oxviInpaint_8u_C1R : oxviInpaint_8u_C3R;
  EXPECT_EQ(fn(src.px.data(), src.step, dst.data(), dst.step, ImageSize{src.w, src.h}, b.st,
               workBuffer(b)),
            StatusNoError);
  return dst;
}

// The square must lie inside the image, since at() checks no bounds.
Mask squareMask(int w, int h, int x0, int y0, int side) {
  Mask m(w, h);
  for (int y = y0; y < y0 + side; ++y)
    for (int x = x0; x < x0 + side; ++x) m.at(x, y) = 1;
  return m;
}

// ---- sizes and checks ----------------------------------------------------------

TEST(InpaintSize, WorkedExampleAndMethods) {
  // The masked 10 x 10 square with radius 3 gets a margin of 3 + 1 on each side, hence a grid of
  // 18 x 18. That grid is the size passed to the morphology queries below, and 7 = 2 * 3 + 1 is
  // the window's side.
  const Mask m = squareMask(100, 100, 40, 40, 10);
  int32_t s = 0, b = 0;
  ASSERT_EQ(oxviInpaintGetSize(m.px.data(), 100, ImageSize{100, 100}, 3.0f, 0, 1, &s, &b),
            StatusNoError);
  EXPECT_EQ(s, 12288);
  // Spec sizes 1237 (7x7 mask) and 199 (3x3) plus the 49-byte square: bufA,
  // bufB come from the dilation's own query.
  int32_t specA, bufA, specB, bufB;
  ASSERT_EQ(oxviMorphologyBorderGetSize_8u_C1R(ImageSize{18, 18}, ImageSize{7, 7}, &specA, &bufA),
            StatusNoError);
  ASSERT_EQ(oxviMorphologyBorderGetSize_8u_C1R(ImageSize{18, 18}, ImageSize{3, 3}, &specB, &bufB),
            StatusNoError);
  EXPECT_EQ(specA, 409);
  EXPECT_EQ(specB, 193);
  // The work buffer holds both dilation buffers at the same time, plus one byte for each cell of
  // the 7 x 7 window.
  EXPECT_EQ(b, bufA + bufB + 49);
  // Method 1 has no distance-gradient plane: 18 rows of 128 bytes fewer.
  ASSERT_EQ(oxviInpaintGetSize(m.px.data(), 100, ImageSize{100, 100}, 3.0f, 1, 1, &s, &b),
            StatusNoError);
  EXPECT_EQ(s, 12288 - 18 * 128);
  // Three channels: the gradient plane's rows grow from 128 to 256 bytes.
  ASSERT_EQ(oxviInpaintGetSize(m.px.data(), 100, ImageSize{100, 100}, 3.0f, 0, 3, &s, &b),
            StatusNoError);
  // With three channels a pixel's gradients take six 16-bit values, so a row needs 18 * 12 = 216
  // bytes and rounds up to 256. With one channel it is 18 * 4 = 72, rounded up to 128.
  EXPECT_EQ(s, 12288 + 18 * 128);
}

TEST(InpaintSize, CheckOrder) {
  const Mask m = squareMask(8, 8, 3, 3, 2);
  const Mask empty(8, 8);
  const uint8_t* pm = m.px.data();
  int32_t s = -1, b = -1;
  struct Case {
    const char* what;
    const uint8_t* mask;
    int32_t step;
    ImageSize size;
    float radius;
    int32_t method, channels;
    bool nullState, nullBuffer;
    StatusCode expected;
  };
  const float nan = std::nanf("");
  // Most cases carry more than one bad argument, and the expected status belongs to the check that
  // must come first. The null mask case also has a bad step, width, radius, method and channel
  // count. For the window limit, radius 23170 gives a side of 46341 and 46341 * 46341 = 2147488281
  // cells, just above 2147483647; radius 23169 would still fit.
  const Case cases[] = {
      {"null mask first", nullptr, -1, ImageSize{0, 8}, 0.0f, 5, 2, true, false, StatusNullPointer},
      {"step before size", pm, -1, ImageSize{0, 8}, 1.0f, 0, 1, false, false, StatusStepError},
      {"size", pm, 8, ImageSize{0, 8}, 1.0f, 0, 1, false, false, StatusSizeError},
      {"height", pm, 8, ImageSize{8, 0}, 1.0f, 0, 1, false, false, StatusSizeError},
      {"null size pointer before radius", pm, 8, ImageSize{8, 8}, 0.5f, 0, 1, true, false,
       StatusNullPointer},
      {"null buffer size pointer", pm, 8, ImageSize{8, 8}, 1.0f, 0, 1, false, true,
       StatusNullPointer},
      {"radius 0.99", pm, 8, ImageSize{8, 8}, 0.99f, 5, 2, false, false, StatusBadArgument},
      {"radius NaN", pm, 8, ImageSize{8, 8}, nan, 0, 1, false, false, StatusBadArgument},
      {"method 2", pm, 8, ImageSize{8, 8}, 1.0f, 2, 2, false, false, StatusBadArgument},
      {"method -1", pm, 8, ImageSize{8, 8}, 1.0f, -1, 1, false, false, StatusBadArgument},
      {"channels 2", pm, 8, ImageSize{8, 8}, 1.0f, 0, 2, false, false, StatusChannelCountError},
      {"channels 4", pm, 8, ImageSize{8, 8}, 1.0f, 1, 4, false, false, StatusChannelCountError},
      {"channels on an empty mask", empty.px.data(), 8, ImageSize{8, 8}, 1.0f, 0, 0, false,
       false, StatusChannelCountError},
      {"window above 2^31-1", pm, 8, ImageSize{8, 8}, 23170.0f, 0, 1, false, false,
       StatusSizeTooLarge},
      {"huge radius", pm, 8, ImageSize{8, 8}, 3e38f, 0, 1, false, false, StatusSizeTooLarge},
      {"infinite radius", pm, 8, ImageSize{8, 8}, INFINITY, 1, 3, false, false,
       StatusSizeTooLarge},
  };
  for (const Case& c : cases) {
    // Both outputs are reset for each case, so the two checks after the call prove that a refused
    // query leaves them unwritten.
    s = b = -1;
    EXPECT_EQ(oxviInpaintGetSize(c.mask, c.step, c.size, c.radius, c.method, c.channels,
                                 c.nullState ? nullptr : &s, c.nullBuffer ? nullptr : &b),
              c.expected)
        << c.what;
    EXPECT_EQ(s, -1) << c.what;
    EXPECT_EQ(b, -1) << c.what;
  }
  // An empty mask: 192 and 0; radius 1.0 is accepted.
  ASSERT_EQ(oxviInpaintGetSize(empty.px.data(), 8, ImageSize{8, 8}, 1.0f, 1, 3, &s, &b),
            StatusNoError);
  // An empty mask still needs a header, hence a size above zero, but no planes, tables or work
  // space. Its arguments are checked all the same: the table above expects channel count 0 to be
  // refused on this very mask.
  EXPECT_EQ(s, 192);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(oxviInpaintGetSize(pm, 8, ImageSize{8, 8}, 1.0f, 0, 1, &s, &b), StatusNoError);
}

TEST(InpaintInit, CheckOrder) {
  const Mask m = squareMask(8, 8, 3, 3, 2);
  const Dist d = flatMap(m);
  // Both buffers are filled with a pattern so that the loop below can show that a refused Init
  // writes to neither.
  std::vector<uint8_t> state(4096, 0x5A), buffer(4096, 0x5A);
  // A made-up address that is compared and not followed. It must survive each refusal, so Init may
  // store the state pointer only once its checks have passed.
  InpaintState* st = reinterpret_cast<InpaintState*>(uintptr_t{0x1234});
  const uint8_t* pm = m.px.data();
  const float* pd = d.px.data();
  struct Case {
    const char* what;
    bool nullState;
    const float* dist;
    int32_t distStep;
    const uint8_t* mask;
    int32_t maskStep;
    ImageSize size;
    float radius;
    int32_t method;
    bool nullStateBuffer, nullBuffer;
    StatusCode expected;
  };
  // Init tests the size before the mask step, whereas the size query above tests the step first.
  // For a map 8 wide a row takes 32 bytes: 28 is too short and gives the step error, while 34 is
  // long enough but no multiple of 4 and gives the alignment error. Radius 0 and method 9 ride
  // along in the pointer and step cases to show that those checks come earlier.
  const Case cases[] = {
      {"null mask first", true, nullptr, 0, nullptr, -1, ImageSize{0, 0}, 0, 9, true, true,
       StatusNullPointer},
      {"size before mask step", true, nullptr, 0, pm, -1, ImageSize{0, 8}, 1, 0, false, false,
       StatusSizeError},
      {"mask step", true, nullptr, 0, pm, 7, ImageSize{8, 8}, 1, 0, false, false,
       StatusStepError},
      {"null map", true, nullptr, 3, pm, 8, ImageSize{8, 8}, 0, 9, true, true,
       StatusNullPointer},
      {"null ppState", true, pd, 3, pm, 8, ImageSize{8, 8}, 0, 9, true, true, StatusNullPointer},
      {"map step", false, pd, 28, pm, 8, ImageSize{8, 8}, 0, 9, true, true, StatusStepError},
      {"map step 4w + 2", false, pd, 34, pm, 8, ImageSize{8, 8}, 0, 9, true, true,
       StatusStepAlignmentError},
      {"null state buffer", false, pd, 32, pm, 8, ImageSize{8, 8}, 0, 9, true, true,
       StatusNullPointer},
      {"null work buffer", false, pd, 32, pm, 8, ImageSize{8, 8}, 0, 9, false, true,
       StatusNullPointer},
      {"radius 0.99", false, pd, 32, pm, 8, ImageSize{8, 8}, 0.99f, 9, false, false,
       StatusBadArgument},
      {"radius NaN", false, pd, 32, pm, 8, ImageSize{8, 8}, std::nanf(""), 0, false, false,
       StatusBadArgument},
      {"method 2", false, pd, 32, pm, 8, ImageSize{8, 8}, 1, 2, false, false, StatusBadArgument},
      {"method -1", false, pd, 32, pm, 8, ImageSize{8, 8}, 1, -1, false, false,
       StatusBadArgument},
      {"window above 2^31-1", false, pd, 32, pm, 8, ImageSize{8, 8}, 1e9f, 0, false, false,
       StatusSizeTooLarge},
  };
  // The channel count is fixed by the function and is not an argument, so one table serves both
  // Init functions.
  for (const Case& c : cases)
    for (const auto init : {oxviInpaintInit_8u_C1R, oxviInpaintInit_8u_C3R}) {
      EXPECT_EQ(init(c.nullState ? nullptr : &st, c.dist, c.distStep, c.mask, c.maskStep, c.size,
                     c.radius, c.method, c.nullStateBuffer ? nullptr : state.data(),
                     c.nullBuffer ? nullptr : buffer.data()),
                c.expected)
          << c.what;
      EXPECT_EQ(st, reinterpret_cast<InpaintState*>(uintptr_t{0x1234})) << c.what;
      EXPECT_TRUE(std::all_of(state.begin(), state.end(), [](uint8_t v) { return v == 0x5A; }))
          << c.what;
      EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t v) { return v == 0x5A; }))
          << c.what;
    }
}

// An empty mask: a header of null pointers and zero counts, built without a
// work buffer, and a run that copies the source without one.
TEST(InpaintInit, EmptyMask) {
  const Mask m(9, 5, 1, 3);
  const Dist d(9, 5);
  for (int channels : {1, 3}) {
    GuardedBuffer state(192);
    // A nonzero fill makes sure that the nulls and zeros read back below were written by Init and
    // were not left over from a fresh page.
    std::memset(state.data(), 0x77, 192);
    InpaintState* st = nullptr;
    const auto init = channels == 1 ? oxviInpaintInit_8u_C1R : oxviInpaintInit_8u_C3R;
    ASSERT_EQ(init(&st, d.px.data(), d.bytes(), m.px.data(), m.step, ImageSize{9, 5}, 2.5f, 1,
                   state.data(), nullptr),
              StatusNoError);
    const InpaintHeader h = loadInpaintHeader(st);
    EXPECT_EQ(h.maskImage, nullptr);
    EXPECT_EQ(h.workImage, nullptr);
    EXPECT_EQ(h.gradientImage, nullptr);
    EXPECT_EQ(h.distanceGradientImage, nullptr);
    EXPECT_EQ(h.distanceImage, nullptr);
    EXPECT_EQ(h.orderKeys, nullptr);
    EXPECT_EQ(h.neighbours, nullptr);
    EXPECT_EQ(h.windowSpec, nullptr);
    EXPECT_EQ(h.crossSpec, nullptr);
    EXPECT_EQ(h.roiSize.width, 9);
    EXPECT_EQ(h.roiSize.height, 5);
    EXPECT_EQ(h.gridSize.width, 0);
    EXPECT_EQ(h.gridRect.x, 0);
    EXPECT_EQ(h.gridRect.width, 0);
    EXPECT_EQ(h.channels, channels);
    EXPECT_EQ(h.method, 1);
    EXPECT_EQ(h.maskCount, 0);
    EXPECT_EQ(h.neighbourCount, 0);
    // The radius, method, channels and image size are recorded even though nothing will be filled,
    // because the run still checks its size and channels against the state.
    EXPECT_EQ(h.radius, 2.5f);
    EXPECT_EQ(h.maskImageStep + h.distanceStep + h.gradientStep + h.distanceGradientStep, 0);

    // Source and destination have different paddings, so a copy of the whole block would misplace
    // every row after the first. The rows have to be copied one by one.
    Image<uint8_t> src(9, 5, channels, 2);
    for (size_t i = 0; i < src.px.size(); ++i) src.px[i] = static_cast<uint8_t>(i * 37);
    Image<uint8_t> dst(9, 5, channels, 1, 0xEE);
    const auto fn = channels == 1 ? oxviInpaint_8u_C1R : oxviInpaint_8u_C3R;
    // The run accepts a null work buffer here, while a state with masked pixels makes it return
    // StatusNullPointer, as the run's check order test shows.
    ASSERT_EQ(fn(src.px.data(), src.step, dst.data(), dst.step, ImageSize{9, 5}, st, nullptr),
              StatusNoError);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9 * channels; ++x) EXPECT_EQ(dst.px[y * dst.step + x], src.px[y * src.step + x]);
  }
}

// ---- the state's tables ------------------------------------------------------------

struct TableCase {
  // The count covers the offsets within the radius, without the centre. For radius 1.5 the limit
  // is 2.25, so squared lengths 1 and 2 pass, four offsets each, which makes 8.
  float radius;
  int count;
  int d2;  // an offset's squared length whose weights are given
  // For an offset of length d, the weight is 1 / d^3 with method 0 and 1 / ((1 + d^4) * d) with
  // method 1. At squared length 5 these are 1 / (5 * 2.236) = 0.0894 and 1 / (26 * 2.236) =
  // 0.0172.
  float weight0, weight1;
};

TEST(InpaintInit, NeighbourTables) {
  const TableCase cases[] = {
      {1.0f, 4, 1, 1.0f, 0.5f},
      {1.5f, 8, 2, 0.35355338f, 0.14142136f},
      {2.5f, 20, 5, 0.08944272f, 0.017200522f},
      {3.0f, 28, 9, 1.0f / 27.0f, 1.0f / (82.0f * 3.0f)},
  };
  // The 2 x 2 mask lies far enough inside that even radius 3, with its margin of 4, spans columns
  // 5 to 14 of 20. No grid here is clipped, so the plain formulas for origin and width hold.
  const Mask m = squareMask(20, 20, 9, 9, 2);
  const Dist d = flatMap(m);
  for (const TableCase& c : cases)
    for (int method : {0, 1}) {
      Built b;
      build(b, m, d, c.radius, method, 3);
      const InpaintHeader h = b.header();
      ASSERT_EQ(h.neighbourCount, c.count) << c.radius;
      // The grid uses the truncated radius, so 2.5 gives a margin of 2 + 1, while the table keeps
      // offsets up to the full 2.5. Squared length 5 is in the table for that reason, although it
      // exceeds 2 * 2.
      const int r = static_cast<int>(c.radius);
      EXPECT_EQ(h.gridRect.x, 9 - r - 1);
      EXPECT_EQ(h.gridSize.width, 2 + 2 * r + 2);
      int prev = -1000000, seen = 0;
      for (int k = 0; k < h.neighbourCount; ++k) {
        const InpaintNeighbour& e = h.neighbours[k];
        // An entry stores the vector from the neighbour to the pixel being filled, so the
        // neighbour's own offset is its negative.
        const int dx = -e.toPixelX, dy = -e.toPixelY;
        // A factor of 1000 far exceeds the range of dx, so comparing ranks compares rows first and
        // then columns. A strictly rising rank also rules out duplicate entries.
        const int rank = dy * 1000 + dx;  // raster order of the offsets
        EXPECT_GT(rank, prev);
        prev = rank;
        EXPECT_LE(static_cast<float>(dx * dx + dy * dy), c.radius * c.radius);
        // Each offset is in the elements of its own plane: bytes for the mask, floats for the
        // distances and 16-bit values for the gradients. The factor 6 belongs to the three
        // channels this state was built with.
        EXPECT_EQ(e.maskOffset, dy * h.maskImageStep + dx);
        EXPECT_EQ(e.distanceOffset, dy * (h.distanceStep / 4) + dx);
        EXPECT_EQ(e.gradientOffset, dy * (h.gradientStep / 2) + 6 * dx);
        if (dx * dx + dy * dy == c.d2) {
          EXPECT_FLOAT_EQ(e.weight, method == 0 ? c.weight0 : c.weight1) << c.radius;
          ++seen;
        }
      }
      // Without this, a table that lacks the chosen length would pass with no weight compared at
      // all.
      EXPECT_GT(seen, 0);
    }
  // Radius 1: (toPixelX, toPixelY) = (0, 1), (1, 0), (-1, 0), (0, -1).
  Built b;
  build(b, m, d, 1.0f, 0, 1);
  const InpaintHeader h = b.header();
  const int want[4][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(h.neighbours[k].toPixelX, want[k][0]);
    EXPECT_EQ(h.neighbours[k].toPixelY, want[k][1]);
    EXPECT_EQ(h.neighbours[k].weight, 1.0f);
  }
}

// The header's planes: binarised mask, copied map, block alignment, and the
// keys in ascending distance with ties in raster order of the grid.
TEST(InpaintInit, PlanesAndKeys) {
  // The mask and the map have different paddings, so reading either with the other's step would
  // pick up wrong pixels.
  Mask m(12, 9, 1, 5);
  Dist d(12, 9, 1, 3);
  const int pts[][2] = {{4, 3}, {6, 3}, {5, 4}, {4, 5}, {7, 5}};
  const float dist[] = {2.0f, 1.0f, 2.0f, 1.0f, 0.5f};
  for (int i = 0; i < 5; ++i) {
    // The mask values run from 3 to 243, and all must come out as 255 in the state, because
    // anything nonzero counts as masked.
    m.at(pts[i][0], pts[i][1]) = static_cast<uint8_t>(i * 60 + 3);
    d.at(pts[i][0], pts[i][1]) = dist[i];
  }
  Built b;
  build(b, m, d, 1.5f, 0, 1);
  const InpaintHeader h = b.header();
  EXPECT_EQ(h.maskCount, 5);
  EXPECT_EQ(h.keyCount, 5);
  EXPECT_EQ(h.gridRect.x, 2);
  EXPECT_EQ(h.gridRect.y, 1);
  EXPECT_EQ(h.gridSize.width, 8);   // columns 2 .. 9
  EXPECT_EQ(h.gridSize.height, 7);  // rows 1 .. 7
  // A row of eight pixels needs 8 bytes in the mask, 32 in the distances and 32 in the gradients,
  // and each rounds up to one block of 64. That is why the loops below step by 64 bytes and by 16
  // floats.
  EXPECT_EQ(h.maskImageStep, 64);
  EXPECT_EQ(h.distanceStep, 64);
  EXPECT_EQ(h.gradientStep, 64);
  EXPECT_EQ(h.distanceGradientStep, 64);
  for (const void* p : {static_cast<const void*>(h.maskImage), static_cast<const void*>(h.workImage),
                        static_cast<const void*>(h.distanceImage),
                        static_cast<const void*>(h.gradientImage),
                        static_cast<const void*>(h.distanceGradientImage),
                        static_cast<const void*>(h.orderKeys),
                        static_cast<const void*>(h.neighbours)})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
  // The window's spec starts at byte 144, which is not a multiple of 64, so it is left out of the
  // alignment loop above.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(h.windowSpec), b.state.data() + 144);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(h.maskImage[y * 64 + x], m.at(x + 2, y + 1) ? 255 : 0);
      EXPECT_EQ(h.distanceImage[y * 16 + x], d.at(x + 2, y + 1));
    }
  // Order: 0.5 at (7,5); 1.0 at (6,3) then (4,5); 2.0 at (4,3) then (5,4).
  const int order[][2] = {{7, 5}, {6, 3}, {4, 5}, {4, 3}, {5, 4}};
  for (int k = 0; k < 5; ++k) {
    uint64_t bits;
    std::memcpy(&bits, &h.orderKeys[k], 8);
    // A key is a distance as a double with the pixel's grid index in its low 28 bits. A float
    // widened to double leaves at least 29 low bits zero, so the index fits without touching the
    // distance. Sorting the keys as numbers then orders by distance first and by index among
    // equals. The pixel (7, 5) has index (5 - 1) * 8 + 7 - 2 = 37.
    const uint32_t index = static_cast<uint32_t>(bits & ((1u << 28) - 1));
    EXPECT_EQ(index, static_cast<uint32_t>((order[k][1] - 1) * 8 + order[k][0] - 2)) << k;
    const double value = static_cast<double>(dist[0]);
    (void)value;
    // The bits above the index must be those of the unchanged distance, so the run can recover
    // both parts from one key.
    EXPECT_EQ(bits >> 28, [&] {
      const double v = d.at(order[k][0], order[k][1]);
      uint64_t vb;
      std::memcpy(&vb, &v, 8);
      return vb >> 28;
    }());
  }
}

// Grids at the image's corners: no margin where the image ends.
TEST(InpaintInit, GridsAtCorners) {
  struct Case {
    int x0, y0, side;
    float radius;
    ImageRect grid;
  };
  // The margin is the truncated radius plus 1, cut where the image ends. For the single pixel at
  // (7, 0) with radius 2 it is 3: columns 4 to 10 give width 7, but rows can only extend
  // downwards, 0 to 3, and give height 4.
  const Case cases[] = {
      {0, 0, 1, 1.0f, {0, 0, 3, 3}},
      {0, 0, 2, 2.5f, {0, 0, 5, 5}},
      {13, 9, 2, 1.0f, {11, 7, 4, 4}},
      {14, 10, 1, 3.0f, {10, 6, 5, 5}},
      {7, 0, 1, 2.0f, {4, 0, 7, 4}},
  };
  for (const Case& c : cases) {
    const Mask m = squareMask(15, 11, c.x0, c.y0, c.side);
    Built b;
    // The last two checks expect the grid's size to equal its rectangle after clipping as well, so
    // the two fields have to change together.
    build(b, m, flatMap(m), c.radius, 1, 1);
    const InpaintHeader h = b.header();
    EXPECT_EQ(h.gridRect.x, c.grid.x);
    EXPECT_EQ(h.gridRect.y, c.grid.y);
    EXPECT_EQ(h.gridRect.width, c.grid.width);
    EXPECT_EQ(h.gridRect.height, c.grid.height);
    EXPECT_EQ(h.gridSize.width, c.grid.width);
    EXPECT_EQ(h.gridSize.height, c.grid.height);
  }
}

TEST(InpaintSort, AscendingOnAnyInput) {
  std::mt19937_64 rng(11);
  // The lengths run from a single element through small counts to thousands, each with four
  // patterns. Sorted, reversed and mostly equal inputs are the usual hard cases for a partitioning
  // sort.
  for (int n : {1, 2, 3, 9, 10, 11, 64, 257, 5000}) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      std::vector<double> v(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        switch (pattern) {
          case 0: v[i] = static_cast<double>(rng() % 1000000) / 7.0; break;
          case 1: v[i] = i; break;              // sorted
          case 2: v[i] = n - i; break;          // reversed
          default: v[i] = static_cast<double>(rng() % 4); break;  // many equal
        }
      }
      std::vector<double> want = v;
      std::sort(want.begin(), want.end());
      // Comparing with std::sort on a copy checks the order and also that no value is lost or
      // repeated.
      ASSERT_EQ(oxv::distance::sortAscend_64f_I(v.data(), n), StatusNoError);
      EXPECT_EQ(v, want) << n << " " << pattern;
    }
  }
  double x = 1;
  EXPECT_EQ(oxv::distance::sortAscend_64f_I(nullptr, 3), StatusNullPointer);
  EXPECT_EQ(oxv::distance::sortAscend_64f_I(&x, 0), StatusSizeError);
  // NaN patterns (an infinite distance with an index) end the sort too.
  std::vector<double> withNan = {3.0, std::nan(""), 1.0, INFINITY, 2.0, -1.0, 0.5, 7.0, 6.0,
                                 5.0, 4.0, std::nan("")};
  ASSERT_EQ(oxv::distance::sortAscend_64f_I(withNan.data(), 12), StatusNoError);
  EXPECT_EQ(withNan[0], -1.0);
  EXPECT_EQ(withNan[9], INFINITY);
}

// ---- the run -------------------------------------------------------------------------

TEST(InpaintRun, CheckOrder) {
  const Mask m = squareMask(6, 5, 2, 2, 1);
  // One state for each channel count, so that the table can pair a run with the other kind of
  // state.
  Built b1, b3;
  build(b1, m, flatMap(m), 1.0f, 0, 1);
  build(b3, m, flatMap(m), 1.0f, 0, 3);
  // The one-channel plane takes 30 of the 64 bytes. The C3 cases describe rows of 18 bytes, 90 in
  // all, so they have to be refused before a pixel is touched; a C3 case meant to succeed would
  // need larger vectors.
  std::vector<uint8_t> src(64, 9), dst(64, 0xEE);
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  uint8_t* buf1 = workBuffer(b1);
  struct Case {
    const char* what;
    bool c3;
    const uint8_t* src;
    int32_t srcStep;
    uint8_t* dst;
    int32_t dstStep;
    ImageSize size;
    InpaintState* st;
    uint8_t* buf;
    StatusCode expected;
  };
  // The early cases pass zero steps and null buffers along with the argument under test, which
  // fixes the order: plane and state pointers, size, steps, work buffer. The size has to match the
  // state exactly, and a smaller one is refused too. The last two cases show that in-place use
  // needs the same start and the same step.
  const Case cases[] = {
      {"null src", false, nullptr, 0, nullptr, 0, ImageSize{0, 0}, nullptr, nullptr,
       StatusNullPointer},
      {"null dst", false, s, 0, nullptr, 0, ImageSize{0, 0}, nullptr, nullptr, StatusNullPointer},
      {"null state", false, s, 0, d, 0, ImageSize{0, 0}, nullptr, nullptr, StatusNullPointer},
      {"width", false, s, 0, d, 0, ImageSize{0, -1}, b1.st, nullptr, StatusSizeError},
      {"height", false, s, 0, d, 0, ImageSize{6, 0}, b1.st, nullptr, StatusSizeError},
      {"smaller size", false, s, 6, d, 6, ImageSize{5, 5}, b1.st, buf1, StatusSizeError},
      {"other height", false, s, 6, d, 6, ImageSize{6, 4}, b1.st, buf1, StatusSizeError},
      {"src step", false, s, 5, d, 4, ImageSize{6, 5}, b1.st, nullptr, StatusStepError},
      {"dst step", false, s, 6, d, 5, ImageSize{6, 5}, b1.st, nullptr, StatusStepError},
      {"C3 dst step 3w - 1", true, s, 18, d, 17, ImageSize{6, 5}, b3.st, nullptr,
       StatusStepError},
      {"C3 src step", true, s, 17, d, 18, ImageSize{6, 5}, b3.st, nullptr, StatusStepError},
      {"null buffer", false, s, 6, d, 6, ImageSize{6, 5}, b1.st, nullptr, StatusNullPointer},
      {"C3 run, C1 state", true, s, 18, d, 18, ImageSize{6, 5}, b1.st, buf1,
       StatusChannelCountError},
      {"C1 run, C3 state", false, s, 6, d, 6, ImageSize{6, 5}, b3.st, workBuffer(b3),
       StatusChannelCountError},
      {"shifted overlap", false, d + 1, 6, d, 6, ImageSize{6, 5}, b1.st, buf1,
       StatusInPlaceNotSupported},
      {"same plane, other step", false, d, 7, d, 6, ImageSize{6, 5}, b1.st, buf1,
       StatusInPlaceNotSupported},
  };
  for (const Case& c : cases) {
    // Two cases use the destination's bytes as their source as well, so the pattern is laid again
    // before each call.
    std::fill(dst.begin(), dst.end(), 0xEE);
    const auto fn = c.c3 ? oxviInpaint_8u_C3R : oxviInpaint_8u_C1R;
    EXPECT_EQ(fn(c.src, c.srcStep, c.dst, c.dstStep, c.size, c.st, c.buf), c.expected) << c.what;
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xEE; }))
        << c.what;
  }
  // The C1 run accepts dstStep = width.
  EXPECT_EQ(oxviInpaint_8u_C1R(s, 6, d, 6, ImageSize{6, 5}, b1.st, buf1), StatusNoError);
}

// The 7 x 7 examples: a uniform image stays v, the ramp 10x gives 30 at the
// single masked pixel, with both methods, through both runs.
TEST(InpaintRun, WorkedExamples) {
  // With radius 1 the masked pixel has four neighbours of equal weight. On the ramp they hold 20,
  // 40, 30 and 30, and their mean is 120 / 4 = 30, which both methods must give.
  const Mask m = squareMask(7, 7, 3, 3, 1);
  const Dist d = flatMap(m);
  struct Case {
    int kind;  // 0 uniform v, 1 ramp 10x
    int v;
    int expected;
  };
  const Case cases[] = {{0, 0, 0}, {0, 77, 77}, {0, 255, 255}, {1, 0, 30}};
  for (int channels : {1, 3})
    for (int method : {0, 1})
      for (const Case& c : cases) {
        Built b;
        build(b, m, d, 1.0f, method, channels);
        Image<uint8_t> src(7, 7, channels, 3);
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 7; ++x)
            for (int ch = 0; ch < channels; ++ch)
              src.at(x, y, ch) = static_cast<uint8_t>(c.kind == 0 ? c.v : 10 * x);
        // The value is set in the first channel alone. If it leaked into the fill, that channel
        // would miss the expected result.
        src.at(3, 3, 0) = 201;  // the masked pixel's own value never counts
        const Image<uint8_t> out = run(b, src, 2);
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 7; ++x)
            for (int ch = 0; ch < channels; ++ch) {
              const int want = (x == 3 && y == 3) ? c.expected : src.at(x, y, ch);
              EXPECT_EQ(out.at(x, y, ch), want)
                  << "method " << method << " channels " << channels << " at " << x << "," << y;
            }
      }
}

// Method 1, radius 2.5: the mask is the disc d2 <= 4 around p and p comes
// first, so only the eight offsets with d2 = 5 hold known pixels.  An inner
// p (table path, disc of 2.5) takes their value; p one column from the
// image's edge (edge path, disc of the truncated radius 2) finds no known
// pixel and no known direct neighbour and becomes 0.
TEST(InpaintRun, EdgePathUsesTruncatedRadius) {
  for (int px : {10, 1}) {
    const int py = 10;
    Mask m(20, 20);
    Dist d(20, 20);
    Image<uint8_t> src(20, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int d2 = (x - px) * (x - px) + (y - py) * (y - py);
        m.at(x, y) = d2 <= 4;
        // The centre gets 0.25 and the other masked pixels 2, 3 or 5, so the centre has the
        // smallest key and is filled while the whole disc around it is still unknown.
        d.at(x, y) = d2 <= 4 ? (d2 == 0 ? 0.25f : 1.0f + d2) : 0.0f;
        // Each zone has its own value, so the result tells which pixels were read: 7 is the mask
        // itself, 100 the ring at squared length 5, and 180 anything farther out.
        src.at(x, y) = d2 <= 4 ? 7 : d2 == 5 ? 100 : 180;
      }
    Built b;
    build(b, m, d, 2.5f, 1, 1);
    const Image<uint8_t> out = run(b, src);
    // All eight ring pixels hold 100, so their weighted mean is 100 whatever the weights are. On
    // the edge path the squared limit is 2 * 2 = 4, which leaves the ring outside.
    EXPECT_EQ(out.at(px, py), px == 10 ? 100 : 0) << px;
  }
}

// A pixel filled first with no known pixel in reach: in the table path the
// fallback finds no known direct neighbour and stores 0 (both methods).
TEST(InpaintRun, FallbackWithoutKnownNeighbour) {
  for (int method : {0, 1}) {
    const Mask m = squareMask(11, 11, 4, 4, 3);
    Dist d = flatMap(m);
    // Lowering the centre's distance puts it ahead of the other eight masked pixels, which tie at
    // 1. Its four neighbours at radius 1 are all masked and not yet filled.
    d.at(5, 5) = 0.5f;
    // The masked pixels hold 200 as well, so a fill that wrongly read them would give 200 at the
    // centre and not 0.
    Image<uint8_t> src(11, 11, 1, 0, 200);
    Built b;
    build(b, m, d, 1.0f, method, 1);
    const Image<uint8_t> out = run(b, src);
    EXPECT_EQ(out.at(5, 5), 0) << method;
    // This corner comes first among the tied pixels. Its left and upper neighbours are known and
    // hold 200, while the other two are still unfilled and must not count.
    EXPECT_EQ(out.at(4, 4), 200) << method;  // a corner with two known neighbours
  }
}

// Method 0's correction can push a mean of 255 past 255 and one of 0 below
// 0: the stored values are clamped, never wrapped.
TEST(InpaintRun, MethodZeroClamps) {
  for (int level : {0, 255}) {
    Mask m(24, 24);
    Image<uint8_t> src(24, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const int dx = x - 12, dy = y - 11;
        // The ellipse reaches 5 columns and 3 rows from its centre. With the margin of 5 for
        // radius 4, the grid spans columns 2 to 22 and rows 3 to 19, clear of the image's edges.
        m.at(x, y) = dx * dx + 2 * dy * dy <= 30;
        // Known pixels at the level; a ramp across the mask steers the
        // gradients (its masked values feed the band's pairs).
        src.at(x, y) = m.at(x, y) ? static_cast<uint8_t>(level == 0 ? 255 - 10 * x % 256 : 10 * x % 256)
                                  : static_cast<uint8_t>(level);
      }
    Built b;
    // The marching map fills from the rim inwards, so the inner pixels are computed from values
    // that were themselves filled and possibly clamped.
    build(b, m, marchingMap(m), 4.0f, 0, 1);
    const Image<uint8_t> out = run(b, src);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        if (m.at(x, y)) {
          // A level of 1 is tolerated as rounding. A negative result that wrapped round would land
          // near 255 here, and one above 255 would land near 0 in the next check, so both fail
          // clearly.
          if (level == 0) EXPECT_LE(out.at(x, y), 1) << x << "," << y;
          if (level == 255) EXPECT_GE(out.at(x, y), 254) << x << "," << y;
        }
  }
}

// Random images and masks: unmasked pixels equal the source, in place gives
// the out-of-place bytes, a second run on the same state the same bytes, and
// every channel of a three-channel run equals the one-channel run on it.
TEST(InpaintRun, InvariantsAndChannels) {
  // The seed is fixed, so a failure comes back with the same images on each run. Adding or moving
  // a case changes the random data of those after it.
  std::mt19937 rng(5);
  struct Case {
    int w, h;
    float radius;
  };
  // The 1 x 1 image is masked entirely, so its fill has no known pixel to use. The one-row and
  // one-column images have grids cut by the image's edge on two opposite sides.
  const Case cases[] = {{1, 1, 1.0f}, {5, 1, 1.5f}, {1, 6, 2.0f}, {17, 13, 2.5f},
                        {31, 9, 3.0f}, {40, 37, 5.0f}};
  for (const Case& c : cases)
    for (int method : {0, 1}) {
      Mask m(c.w, c.h, 1, 3);
      // About one pixel in five is masked. Setting the lowest bit keeps the value nonzero after
      // the cast to a byte, so none of the chosen pixels turns into an unmasked one.
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) m.at(x, y) = (rng() % 5 == 0) ? static_cast<uint8_t>(rng() | 1) : 0;
      // Masks at least one pixel, so the empty-mask path, which needs no work buffer, cannot occur
      // here by chance.
      m.at(c.w / 2, c.h / 2) = 1;
      const Dist d = marchingMap(m);
      Image<uint8_t> src3(c.w, c.h, 3, 4);
      for (auto& v : src3.px) v = static_cast<uint8_t>(rng());
      Built b3;
      build(b3, m, d, c.radius, method, 3);
      const Image<uint8_t> out3 = run(b3, src3, 5);
      // The paddings 5 and 1 differ by 4 bytes a row, hence 4 * h in all. The call also runs the
      // three-channel state a second time before it is used in place below.
      EXPECT_EQ(run(b3, src3, 1).px.size(), out3.px.size() - 4 * c.h);
      for (int ch = 0; ch < 3; ++ch) {
        Image<uint8_t> src1(c.w, c.h, 1, 2);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) src1.at(x, y) = src3.at(x, y, ch);
        Built b1;
        build(b1, m, d, c.radius, method, 1);
        const Image<uint8_t> out1 = run(b1, src1, 1);
        // The same state is run again with another destination step. Equal results show that a run
        // keeps nothing in the state that would change the next one.
        const Image<uint8_t> again = run(b1, src1, 0);
        // In-place use passes the same pointer and step for source and destination. The run must
        // therefore take what it needs from the source before it overwrites it.
        Image<uint8_t> inPlace = src1;
        ASSERT_EQ(oxviInpaint_8u_C1R(inPlace.data(), inPlace.step, inPlace.data(), inPlace.step,
                                     ImageSize{c.w, c.h}, b1.st, workBuffer(b1)),
                  StatusNoError);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x) {
            if (!m.at(x, y)) EXPECT_EQ(out1.at(x, y), src1.at(x, y));
            // Channels are filled independently over the same mask and order, so each must match
            // its own one-channel run exactly and not just closely.
            EXPECT_EQ(out3.at(x, y, ch), out1.at(x, y)) << x << "," << y << " ch " << ch;
            EXPECT_EQ(again.at(x, y), out1.at(x, y));
            EXPECT_EQ(inPlace.at(x, y), out1.at(x, y));
          }
      }
      // Three-channel in place.
      Image<uint8_t> inPlace3 = src3;
      ASSERT_EQ(oxviInpaint_8u_C3R(inPlace3.data(), inPlace3.step, inPlace3.data(), inPlace3.step,
                                   ImageSize{c.w, c.h}, b3.st, workBuffer(b3)),
                StatusNoError);
      // Each image is indexed with its own step, since the in-place one has a padding of 4 and the
      // other one of 5. The padding itself is not compared.
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < 3 * c.w; ++x)
          EXPECT_EQ(inPlace3.px[y * inPlace3.step + x], out3.px[y * out3.step + x]);
    }
}

// A map with fewer positive pixels than the mask: Init records the keys it
// found, the run fills those and leaves the other masked pixels as the
// source, within state and work buffers of exactly the reported sizes.
TEST(InpaintRun, TooFewPositiveMapPixels) {
  for (int method : {0, 1}) {
    const Mask m = squareMask(9, 8, 6, 5, 3);  // touches the right and bottom edges
    Dist d(9, 8);
    // Two of the nine masked pixels get a positive distance. Pixel (8, 7) has the smaller value,
    // so it is filled before (7, 6).
    d.at(7, 6) = 2.0f;
    d.at(8, 7) = 1.0f;
    Image<uint8_t> src(9, 8, 1, 0, 40);
    // The masked pixels hold 250 against 40 around them, so one left unfilled is easily told from
    // one the run has filled.
    for (int y = 5; y < 8; ++y)
      for (int x = 6; x < 9; ++x) src.at(x, y) = 250;
    Built b;
    build(b, m, d, 1.5f, method, 1);
    // The mask count keeps all nine pixels while the key count says how many the run will fill. A
    // run that looped over the mask count would read seven keys that Init did not record.
    EXPECT_EQ(b.header().maskCount, 9);
    EXPECT_EQ(b.header().keyCount, 2);
    uint8_t raw[4];
    // Reads the key count at its byte position in the state, the last four bytes before the
    // window's spec at 144. This pins the layout itself and not just the struct's own view of it.
    std::memcpy(raw, b.state.data() + 140, 4);
    int32_t stored;
    std::memcpy(&stored, raw, 4);
    EXPECT_EQ(stored, 2);
    const Image<uint8_t> out = run(b, src);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 9; ++x) {
        // The two filled pixels are left out on purpose; the test is about the other seven and
        // everything outside the mask.
        const bool filled = (x == 7 && y == 6) || (x == 8 && y == 7);
        if (!filled) EXPECT_EQ(out.at(x, y), src.at(x, y)) << x << "," << y;
      }
  }
}

#ifdef OXV_HAVE_OPENCV
// Peer: OpenCV's fast-marching inpainting fills the same kind of way as
// method 0 (not with its bits).  On smooth images with small masks both stay
// within a few grey levels of the hidden truth.
TEST(InpaintPeer, SmoothImagesNearTruth) {
  // The truth stays between 120 - 100 = 20 and 120 + 100 = 220, so no value is cut when stored as
  // a byte.
  const int w = 96, h = 80;
  cv::Mat truth(h, w, CV_8UC1), mask = cv::Mat::zeros(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      truth.at<uint8_t>(y, x) = static_cast<uint8_t>(
          std::lround(120 + 60 * std::sin(x * 0.05) + 40 * std::cos(y * 0.07)));
  // Each entry is centre x, centre y and radius. The blobs lie apart from each other and from the
  // border, so each is filled from a full ring of known pixels.
  const int blobs[][3] = {{20, 20, 3}, {60, 30, 4}, {40, 60, 2}, {80, 65, 3}};
  for (const auto& bl : blobs)
    cv::circle(mask, cv::Point(bl[0], bl[1]), bl[2], cv::Scalar(255), -1);
  cv::Mat src = truth.clone();
  // The hidden pixels are set to 0, so neither method can gain from reading the true value under
  // the mask.
  src.setTo(cv::Scalar(0), mask);
  cv::Mat theirs;
  cv::inpaint(src, mask, theirs, 3, cv::INPAINT_TELEA);

  // OpenCV's at() takes the row first and Image's at() the column first, hence the swapped
  // arguments in the copies below.
  Mask m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at(x, y) = mask.at<uint8_t>(y, x);
  Image<uint8_t> s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.at(x, y) = src.at<uint8_t>(y, x);
  Built b;
  // Method 0 runs with radius 3, the same radius given to OpenCV, on distances from this library's
  // own marching.
  build(b, m, marchingMap(m), 3.0f, 0, 1);
  const Image<uint8_t> ours = run(b, s);
  int worstOurs = 0, worstTheirs = 0;
  double sumOurs = 0, sumTheirs = 0;
  // Counts the masked pixels for the two means. The four circles make it nonzero, so the divisions
  // below are defined.
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m.at(x, y)) {
        const int t = truth.at<uint8_t>(y, x);
        worstOurs = std::max(worstOurs, std::abs(ours.at(x, y) - t));
        worstTheirs = std::max(worstTheirs, std::abs(theirs.at<uint8_t>(y, x) - t));
        sumOurs += std::abs(ours.at(x, y) - t);
        sumTheirs += std::abs(theirs.at<uint8_t>(y, x) - t);
        ++n;
      }
  std::printf("inpaint peer: worst error ours %d, OpenCV %d; mean ours %.2f, OpenCV %.2f\n",
              worstOurs, worstTheirs, sumOurs / n, sumTheirs / n);
  // The limits are in grey levels: 12 for the worst pixel of either method and 5 for our mean
  // error. The mean may also exceed OpenCV's by at most 1, which ties the result to the peer
  // without asking for equal pixels.
  EXPECT_LE(worstOurs, 12);
  EXPECT_LE(worstTheirs, 12);
  EXPECT_LE(sumOurs / n, 5.0);
  EXPECT_LE(sumOurs / n, sumTheirs / n + 1.0);
}
#endif

}  // namespace
