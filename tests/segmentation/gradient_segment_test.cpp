// Gradient segmentation: the query, the checks in order, the worked
// images, a plain reference (256 first-in first-out queues, bounds tests
// instead of the ring) on random images through guarded planes, in place,
// and OpenCV's watershed on one label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Fn = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, NormKind,
                          int32_t, uint8_t*);
Fn exportFor(int channels) {
  return channels == 3 ? oxviSegmentGradient_8u_C3IR : oxviSegmentGradient_8u_C1IR;
}

struct Image {
  int w, h, channels;
  std::vector<int> src;      // w * h * channels
  std::vector<int> markers;  // w * h
};

// Runs the export on guarded planes (rows padded by `pad` canary bytes)
// with a buffer of exactly the reported size behind a guard page.
std::vector<int> run(const Image& im, int norm, int flag, int pad = 0,
                     StatusCode want = StatusNoError) {
  const ImageSize roi{im.w, im.h};
  const int c = im.channels;
  oxvtest::GuardedPlane<uint8_t> s(im.w, im.h, c, pad > 0 ? im.w * c + pad : 0);
  oxvtest::GuardedPlane<uint8_t> m(im.w, im.h, 1, pad > 0 ? im.w + pad : 0);
  s.fill([&](int64_t x, int64_t y, int ch) { return im.src[(y * im.w + x) * c + ch]; });
  m.fill([&](int64_t x, int64_t y, int) { return im.markers[y * im.w + x]; });
  const std::vector<uint8_t> before = s.pixels();
  int32_t bytes = 0;
  EXPECT_EQ(c == 3 ? oxviSegmentGradientGetBufferSize_8u_C3R(roi, &bytes)
                   : oxviSegmentGradientGetBufferSize_8u_C1R(roi, &bytes),
            StatusNoError);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bytes));
  EXPECT_EQ(exportFor(c)(s.data(), s.step32(), m.data(), m.step32(), roi, norm, flag, buf.data()),
            want);
  EXPECT_TRUE(s.canariesIntact());
  EXPECT_TRUE(m.canariesIntact());
  EXPECT_EQ(s.pixels(), before);
  const std::vector<uint8_t> out = m.pixels();
  return std::vector<int>(out.begin(), out.end());
}

// The plain reference: neighbours by bounds tests, one std::deque per level.
std::vector<int> reference(const Image& im, int norm, int flag) {
  const int w = im.w, h = im.h, c = im.channels;
  std::vector<int> lab = im.markers;
  if (w < 3 || h < 3) return lab;
  const int dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
  const int dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
  const int reach = norm == 0 ? 8 : 4;
  const int mark = (flag & 0x80) ? 8 : (flag & 0x40) ? 4 : 0;
  const auto inner = [&](int x, int y) { return x > 0 && y > 0 && x < w - 1 && y < h - 1; };
  const auto diff = [&](int p, int q) {
    int d = 0;
    for (int k = 0; k < c; ++k) d = std::max(d, std::abs(im.src[p * c + k] - im.src[q * c + k]));
    return d;
  };
  // Ring and queued pixels read as 255 while they wait.
  std::vector<int> work = lab;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!inner(x, y)) work[y * w + x] = 255;
  std::deque<int> q[256];
  bool any = false;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const int p = y * w + x;
      if (work[p] != 0) continue;
      int level = 256;
      for (int i = 0; i < reach; ++i) {
        const int n = (y + dy[i]) * w + x + dx[i];
        if (work[n] >= 1 && work[n] <= 254) level = std::min(level, diff(p, n));
      }
      if (level < 256) {
        q[level].push_back(p);
        work[p] = 255;
        any = true;
      }
    }
  if (!any) return lab;
  int cur = 0;
  for (;;) {
    while (cur < 256 && q[cur].empty()) ++cur;
    if (cur == 256) break;
    const int p = q[cur].front();
    q[cur].pop_front();
    const int px = p % w, py = p / w;
    int best = 256, v = 0;
    for (int i = 0; i < reach; ++i) {
      const int n = (py + dy[i]) * w + px + dx[i];
      const int u = work[n];
      if (u < 1 || u > 254) continue;
      const int d = diff(p, n);
      if (d < best || (d == best && u != 254)) {
        best = d;
        v = u;
      }
    }
    for (int i = 0; i < mark; ++i) {
      const int u = work[(py + dy[i]) * w + px + dx[i]];
      if (u >= 1 && u <= 253 && u != v) v = 254;
    }
    work[p] = v;
    for (int i = 0; i < reach; ++i) {
      const int nx = px + dx[i], ny = py + dy[i];
      const int n = ny * w + nx;
      if (!inner(nx, ny) || work[n] != 0) continue;
      const int d = diff(p, n);
      q[d].push_back(n);
      work[n] = 255;
      cur = std::min(cur, d);
    }
  }
  return work;
}

Image uniform(int w, int h, std::vector<int> markers, int channels = 1) {
  return Image{w, h, channels, std::vector<int>(w * h * channels, 9), std::move(markers)};
}

TEST(GradientSize, Query) {
  int32_t n = -1;
  for (auto q : {oxviSegmentGradientGetBufferSize_8u_C1R, oxviSegmentGradientGetBufferSize_8u_C3R}) {
    EXPECT_EQ(q({1, 1}, &n), StatusNoError);
    EXPECT_EQ(n, 132);
    EXPECT_EQ(q({640, 480}, &n), StatusNoError);
    EXPECT_EQ(n, 640 * 480 * 17 + 115);
    EXPECT_EQ(q({126322560, 1}, &n), StatusNoError);
    EXPECT_EQ(n, 2147483635);
    n = 5;
    EXPECT_EQ(q({126322561, 1}, &n), StatusSizeTooLarge);
    EXPECT_EQ(q({40000, 40000}, &n), StatusSizeTooLarge);
    EXPECT_EQ(q({0x7FFFFFFF, 0x7FFFFFFF}, &n), StatusSizeTooLarge);  // beyond 64 bits
    EXPECT_EQ(q({0, 1}, nullptr), StatusNullPointer);
    EXPECT_EQ(q({0, 1}, &n), StatusSizeError);
    EXPECT_EQ(q({1, -3}, &n), StatusSizeError);
    EXPECT_EQ(n, 5);
  }
}

TEST(GradientChecks, OrderAndNothingWritten) {
  const int w = 5, h = 4;
  std::vector<uint8_t> src(3 * w * h, 7), mk(w * h, 0), buf(4096);
  mk[6] = 1;
  uint8_t *s = src.data(), *m = mk.data(), *b = buf.data();
  const struct {
    int channels;
    const uint8_t* s; int ss; uint8_t* m; int ms; ImageSize r; int norm; uint8_t* b;
    StatusCode want;
  } cases[] = {
      {1, nullptr, w, m, w, {w, h}, 1, b, StatusNullPointer},
      {1, s, w, nullptr, w, {w, h}, 1, b, StatusNullPointer},
      {3, s, 3 * w, m, w, {0, h}, 1, nullptr, StatusNullPointer},
      {3, s, 3 * w, m, w, {0, h}, 1, b, StatusSizeError},
      {1, s, w, m, w, {w, -2}, 1, b, StatusSizeError},
      {3, s, 3 * w - 1, m, w, {w, h}, 1, b, StatusStepError},
      {1, s, w - 1, m, w, {w, h}, 1, b, StatusStepError},
      {1, s, w, m, w - 1, {w, h}, 1, b, StatusStepError},
      {3, s, 3 * w, m, w, {w, h}, 2, b, StatusBadArgument},
      {1, s, w, m, w, {w, h}, -1, b, StatusBadArgument},
      {1, s, 40000, m, 40000, {40000, 40000}, 2, b, StatusBadArgument},
      {1, s, 40000, m, 40000, {40000, 40000}, 0, b, StatusSizeTooLarge},
      {1, s, w, m, w, {w, h}, 1, m + 3, StatusInPlaceNotSupported},
      {3, s, 3 * w, m, w, {w, h}, 1, s + 50, StatusInPlaceNotSupported},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::vector<uint8_t> keep = mk, keepSrc = src;
    EXPECT_EQ(exportFor(c.channels)(c.s, c.ss, c.m, c.ms, c.r, c.norm, 0x40, c.b), c.want)
        << "case " << i;
    EXPECT_EQ(mk, keep) << "case " << i;
    EXPECT_EQ(src, keepSrc) << "case " << i;
  }
  // 3 * width is enough, and no flag bit is refused.
  EXPECT_EQ(oxviSegmentGradient_8u_C3IR(s, 3 * w, m, w, {w, h}, 0, -1, b), StatusNoError);
}

constexpr int R = 255;  // the ring, and barriers

TEST(GradientRun, WorkedImages) {
  Image levels{7, 3, 1, {0, 0, 0, 0, 0, 0, 0,  //
                         0, 0, 10, 13, 10, 0, 0,  //
                         0, 0, 0, 0, 0, 0, 0},
               {0, 0, 0, 0, 0, 0, 0,  //
                0, 1, 0, 0, 0, 2, 0,  //
                0, 0, 0, 0, 0, 0, 0}};
  // The largest channel difference: left 15, right 10 (a sum would give 15 and 20).
  Image colour{5, 3, 3, std::vector<int>(45, 0), {0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0}};
  const int mid[3][3] = {{10, 10, 25}, {10, 10, 10}, {0, 0, 10}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) colour.src[(5 + 1 + i) * 3 + k] = mid[i][k];
  const struct {
    const char* name;
    Image im;
    std::vector<int> norms, flags;
    std::vector<int> want;
  } cases[] = {
      {"5x3, 0x40", uniform(5, 3, {3, 3, 3, 3, 3, 3, 1, 0, 2, 3, 3, 3, 3, 3, 3}), {0, 1},
       {0x40, 0xC0, 0x80, 0x1C0},
       {R, R, R, R, R, R, 1, 254, 2, R, R, R, R, R, R}},
      {"5x3, no marking", uniform(5, 3, {0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0}), {0, 1},
       {0, 0x3F}, {R, R, R, R, R, R, 1, 2, 2, R, R, R, R, R, R}},
      // Equal differences: the last neighbour that is not 254 (right 7),
      // else the left 5.
      {"tie 5 7", uniform(5, 3, {0, 0, 0, 0, 0, 0, 5, 0, 7, 0, 0, 0, 0, 0, 0}), {1}, {0},
       {R, R, R, R, R, R, 5, 7, 7, R, R, R, R, R, R}},
      {"tie 5 254", uniform(5, 3, {0, 0, 0, 0, 0, 0, 5, 0, 254, 0, 0, 0, 0, 0, 0}), {1}, {0},
       {R, R, R, R, R, R, 5, 5, 254, R, R, R, R, R, R}},
      {"only 254", uniform(5, 3, {0, 0, 0, 0, 0, 0, 254, 0, 0, 0, 0, 0, 0, 0, 0}), {1}, {0x40},
       {R, R, R, R, R, R, 254, 254, 254, R, R, R, R, R, R}},
      // Level 10 queues its neighbour at difference 3, processed before the
      // other pixel waiting at 10.
      {"level lowered", levels, {1}, {0}, {R, R, R, R, R, R, R,  //
                                           R, 1, 1, 1, 1, 2, R,  //
                                           R, R, R, R, R, R, R}},
      {"largest channel", colour, {1}, {0}, {R, R, R, R, R, R, 1, 2, 2, R, R, R, R, R, R}},
      // Labels on the ring seed nothing; ring labels come back 255.
      {"ring labels", uniform(5, 4, {4, 4, 4, 4, 4,  //
                                     4, 0, 0, 1, 4,  //
                                     4, 0, 0, 0, 4,  //
                                     4, 4, 4, 4, 4}),
       {0, 1}, {0, 0x40},
       {R, R, R, R, R, R, 1, 1, 1, R, R, 1, 1, 1, R, R, R, R, R, R}},
      // A row of 255 separates above from below; a closed box of 255
      // without labels keeps its 0.
      {"barrier", uniform(7, 7, {0, 0, 0, 0, 0, 0, 0,  //
                                 0, 1, 0, 0, 0, 0, 0,  //
                                 R, R, R, R, R, R, R,  //
                                 0, 0, 0, R, R, R, 0,  //
                                 0, 0, 0, R, 0, R, 0,  //
                                 0, 0, 2, R, R, R, 0,  //
                                 0, 0, 0, 0, 0, 0, 0}),
       {0, 1}, {0, 0xC0},
       {R, R, R, R, R, R, R,  //
        R, 1, 1, 1, 1, 1, R,  //
        R, R, R, R, R, R, R,  //
        R, 2, 2, R, R, R, R,  //
        R, 2, 2, R, 0, R, R,  //
        R, 2, 2, R, R, R, R,  //
        R, R, R, R, R, R, R}},
      // Growth over 4 neighbours, boundary marking over 8: worked by hand.
      {"norm 1, 0x80", uniform(5, 5, {0, 0, 0, 0, 0,  //
                                      0, 1, 0, 0, 0,  //
                                      0, 0, 0, 0, 0,  //
                                      0, 0, 0, 2, 0,  //
                                      0, 0, 0, 0, 0}),
       {1}, {0x80},
       {R, R, R, R, R,  //
        R, 1, 1, 1, R,  //
        R, 1, 254, 254, R,  //
        R, 1, 254, 2, R,  //
        R, R, R, R, R}},
      {"norm 1, 0x40", uniform(5, 5, {0, 0, 0, 0, 0,  //
                                      0, 1, 0, 0, 0,  //
                                      0, 0, 0, 0, 0,  //
                                      0, 0, 0, 2, 0,  //
                                      0, 0, 0, 0, 0}),
       {1}, {0x40},
       {R, R, R, R, R,  //
        R, 1, 1, 254, R,  //
        R, 1, 254, 2, R,  //
        R, 254, 2, 2, R,  //
        R, R, R, R, R}},
  };
  for (const auto& c : cases)
    for (int norm : c.norms)
      for (int flag : c.flags)
        for (int pad : {0, 5}) {
          EXPECT_EQ(run(c.im, norm, flag, pad), c.want)
              << c.name << " norm " << norm << " flag " << flag << " pad " << pad;
          EXPECT_EQ(reference(c.im, norm, flag), c.want) << c.name << " (reference)";
        }
}

// Nothing queued: the plane comes back untouched, ring included.
TEST(GradientRun, NothingQueuedLeavesPlane) {
  const struct { const char* name; int w, h; std::vector<int> markers; } cases[] = {
      {"1x1", 1, 1, {0}},
      {"2 wide", 2, 4, {1, 0, 0, 2, 0, 0, 3, 0}},
      {"2 high", 5, 2, {1, 0, 0, 2, 0, 0, 3, 0, 0, 0}},
      {"1 wide", 1, 5, {0, 1, 0, 0, 2}},
      {"no labels", 4, 4, std::vector<int>(16, 0)},
      {"labels on the ring only", 4, 4, {1, 2, 3, 4, 5, 0, 0, 6, 7, 0, 0, 8, 9, 1, 2, 3}},
      {"labels walled in", 5, 5, {0, 0, 0, 0, 0, 0, 1, R, 0, 0, 0, R, R, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0}},
      {"inner all set", 4, 3, {0, 0, 0, 0, 0, 3, 9, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    for (int channels : {1, 3})
      for (int flag : {0, 0xC0}) {
        Image im{c.w, c.h, channels, std::vector<int>(c.w * c.h * channels, 0), c.markers};
        for (size_t i = 0; i < im.src.size(); ++i) im.src[i] = static_cast<int>(i * 37 % 251);
        for (int norm : {0, 1})
          EXPECT_EQ(run(im, norm, flag, 3), c.markers) << c.name << " C" << channels;
      }
}

// Every channel count, norm and flag on a w x h image that `make` fills
// (source and markers, zero before), through guarded planes, against the
// reference.
template <typename Make>
void expectAsReference(int w, int h, Make make) {
  for (int channels : {1, 3})
    for (int norm : {0, 1})
      for (int flag : {0, 0x40, 0x80, 0xC0}) {
        Image im{w, h, channels, std::vector<int>(w * h * channels), std::vector<int>(w * h, 0)};
        make(im);
        EXPECT_EQ(run(im, norm, flag, flag % 7), reference(im, norm, flag))
            << w << "x" << h << " C" << channels << " norm " << norm << " flag " << flag;
      }
}

TEST(GradientRun, ReferenceOnRandomImages) {
  std::mt19937 rng(108);
  const struct { int w, h, levels, seeds; } shapes[] = {
      {3, 3, 4, 1}, {4, 3, 256, 2}, {3, 9, 3, 3}, {17, 11, 8, 7}, {33, 21, 256, 20},
      {64, 3, 2, 5}, {8, 40, 16, 6}};
  for (const auto& sh : shapes)
    expectAsReference(sh.w, sh.h, [&](Image& im) {
      for (int& v : im.src) v = static_cast<int>(rng() % sh.levels) * (255 / std::max(1, sh.levels - 1));
      for (int i = 0; i < sh.seeds; ++i) {
        const int r = static_cast<int>(rng() % 10);
        im.markers[rng() % im.markers.size()] =
            r == 0 ? 254 : r == 1 ? 255 : 1 + static_cast<int>(rng() % 253);
      }
    });
}

// Flat plateaus and dense markers from a few values: most pixels meet one
// label value (taken without comparing differences), the rest meet two or
// a label and 254 on equal differences, where the later neighbour that is
// not 254 wins; with the 8-neighbour marking on the 4-neighbour norm the
// diagonals alone can turn a pixel into 254.  Sparse markers on wide rows
// leave stretches with no label near them.
TEST(GradientRun, ReferenceOnPlateausAndTies) {
  std::mt19937 rng(73);
  const struct { int w, h, plateau, density; std::vector<int> values; } shapes[] = {
      {3, 3, 1, 3, {5, 7}},         {5, 3, 2, 2, {5, 254}},    {3, 7, 3, 4, {5, 7, 254}},
      {13, 9, 4, 6, {5, 7}},        {31, 17, 5, 8, {5, 7, 254}}, {9, 29, 64, 5, {5}},
      {47, 33, 3, 20, {1, 253, 254}}, {2, 9, 1, 2, {5, 7}},      {9, 2, 1, 2, {5, 7}},
      {70, 23, 4, 60, {5, 7, 254}}, {19, 40, 2, 90, {5, 7}}};
  for (const auto& sh : shapes)
    expectAsReference(sh.w, sh.h, [&](Image& im) {
      // Constant squares of `plateau` pixels, each channel its own value out
      // of three, so neighbouring squares often tie.
      for (int y = 0; y < sh.h; ++y)
        for (int x = 0; x < sh.w; ++x)
          for (int c = 0; c < im.channels; ++c)
            im.src[(y * sh.w + x) * im.channels + c] =
                40 * static_cast<int>(((x / sh.plateau) * 7 + (y / sh.plateau) * 3 + c) % 3);
      for (int& m : im.markers)
        if (static_cast<int>(rng() % sh.density) == 0) m = sh.values[rng() % sh.values.size()];
    });
}

// A source sharing its bytes with the markers reads as it was before.
TEST(GradientRun, SourceIsTheMarkerPlane) {
  std::mt19937 rng(9);
  const int w = 19, h = 13;
  Image im{w, h, 1, std::vector<int>(w * h), std::vector<int>(w * h, 0)};
  for (int i = 0; i < 8; ++i) im.markers[rng() % (w * h)] = 1 + static_cast<int>(rng() % 200);
  im.src = im.markers;
  for (int norm : {0, 1})
    for (int flag : {0, 0xC0}) {
      std::vector<uint8_t> plane(im.markers.begin(), im.markers.end());
      int32_t bytes = 0;
      ASSERT_EQ(oxviSegmentGradientGetBufferSize_8u_C1R({w, h}, &bytes), StatusNoError);
      oxvtest::GuardedBuffer buf(static_cast<size_t>(bytes));
      ASSERT_EQ(oxviSegmentGradient_8u_C1IR(plane.data(), w, plane.data(), w, {w, h}, norm, flag,
                                            buf.data()),
                StatusNoError);
      const std::vector<int> want = reference(im, norm, flag);
      EXPECT_EQ(std::vector<int>(plane.begin(), plane.end()), want);
    }
}

#ifdef OXV_HAVE_OPENCV
// With one label there are no boundaries: cv::watershed on the same 8UC3
// image gives every inner pixel the label and its ring of -1 where this
// export writes 255.
TEST(GradientPeer, OpenCvWatershedOneLabel) {
  std::mt19937 rng(4);
  for (int rep = 0; rep < 4; ++rep) {
    const int w = 31 + rep * 7, h = 23 + rep * 3;
    cv::Mat img(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
          img.at<cv::Vec3b>(y, x)[k] = static_cast<uint8_t>((x * 7 + y * 3 * (k + 1) + rng() % 20) % 256);
    std::vector<uint8_t> mk(w * h, 0);
    cv::Mat cvm(h, w, CV_32S, cv::Scalar(0));
    const int sx = 1 + static_cast<int>(rng() % (w - 2)), sy = 1 + static_cast<int>(rng() % (h - 2));
    mk[sy * w + sx] = 9;
    cvm.at<int>(sy, sx) = 9;
    cv::watershed(img, cvm);
    int32_t bytes = 0;
    ASSERT_EQ(oxviSegmentGradientGetBufferSize_8u_C3R({w, h}, &bytes), StatusNoError);
    std::vector<uint8_t> buf(bytes);
    ASSERT_EQ(oxviSegmentGradient_8u_C3IR(img.data, static_cast<int32_t>(img.step), mk.data(), w,
                                          {w, h}, NormKindL1, 0x40, buf.data()),
              StatusNoError);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int c = cvm.at<int>(y, x);
        ASSERT_EQ(int(mk[y * w + x]), c == -1 ? 255 : c) << x << "," << y;
      }
  }
}
#endif

}  // namespace
