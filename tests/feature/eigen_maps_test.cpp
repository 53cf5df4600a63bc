// Eigenvalue maps through the exports: every variant against the bit-exact
// reference over kernel types, apertures, block sizes, borders (in-memory
// sides holding exactly the pixels that may be read) and small and odd
// sizes, with destinations padded by canaries and work buffers of exactly
// the reported size behind a guard page; then the worked cases (constant
// images, straight edges, fixed vectors, signs of the kernel types), the
// equalities between variants, shared memory, and buffers that overlap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "eigen_support.h"
#include "frame/simd.h"
#include "guarded.h"

namespace eigentest {
namespace {

using oxvtest::GuardedPlane;

struct KernelSetting {
  int kernelType, aperture;
};
const KernelSetting kSettings[] = {{0, 3}, {0, 5}, {1, 3}, {2, 3}, {2, 5}};

std::vector<int32_t> bordersOf(const Variant& v) {
  if (!v.bordered) return {BorderReplicate};
  return {BorderReplicate, BorderMirror, BorderConst, 0xF0, 0x13, 0x96, 0xF1,
          0x41,            0xA3,         0x26,        0xC6, 0xF6};
}

// One run of a variant on `img` with a destination of the reported shape
// (rows padded by canaries) and a buffer of exactly the reported size at
// `offset` bytes from a mapping's start.  Returns the maps row by row.
template <class T>
std::vector<float> runMaps(const Variant& v, SourceImage<T>& img, int kernelType, int aperture,
                           int block, int32_t border, float value, int64_t offset,
                           StatusCode* status) {
  const int32_t w = img.width(), h = img.height();
  int32_t bytes = 0;
  EXPECT_EQ(querySize(v, {w, h}, aperture, block, &bytes, offset % 2 == 1), StatusNoError);
  WorkBuffer buffer(bytes, offset);
  GuardedPlane<float> dst(int64_t{w} * v.fields(), h, 1, int64_t{w} * v.fields() * 4 + 12);
  *status = callEigen(v, img.region(), img.step(), dst.data(), dst.step32(), {w, h}, kernelType,
                      aperture, block, border, value, buffer.data());
  EXPECT_TRUE(dst.canariesIntact());
  EXPECT_TRUE(buffer.leadIntact());
  return dst.pixels();
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

template <class T>
void fillTextured(SourceImage<T>& img, uint32_t seed) {
  img.fill([&](int64_t x, int64_t y) { return texturedPixel(x, y, seed); });
}

// runMaps on a w x h source of the variant's type (margin pixels around it)
// filled with pixel(x, y).
template <class Pixel>
std::vector<float> runMapsOf(const Variant& v, int32_t w, int32_t h, int32_t margin, Pixel pixel, int kernelType,
                             int aperture, int block, int32_t border, float value, int64_t offset,
                             StatusCode* status) {
  const auto run = [&](auto& img) {
    img.fill(pixel);
    return runMaps(v, img, kernelType, aperture, block, border, value, offset, status);
  };
  if (v.source8u) {
    SourceImage<uint8_t> img(w, h, border, margin);
    return run(img);
  }
  SourceImage<float> img(w, h, border, margin);
  return run(img);
}

// Every variant, setting, block size, border and size against the reference,
// with the plain kernels and with the vector kernels.
TEST(EigenMaps, AgainstReference) {
  const ImageSize sizes[] = {{1, 1}, {2, 3}, {1, 6}, {6, 1}, {9, 7}, {17, 5}, {40, 4}, {33, 9}};
  std::vector<bool> choices = {false};
  if (oxv::simd::enabled()) choices.push_back(true);
  int64_t caseNo = 0;
  for (bool vector : choices) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Variant& v : allVariants())
      for (const KernelSetting& k : kSettings)
        for (int block : {3, 5})
          for (int32_t border : bordersOf(v))
            for (ImageSize s : sizes) {
              ++caseNo;
              const float value = border == 0x26 ? 250.0f : 7.0f;
              const auto check = [&](auto& img) {
                fillTextured(img, static_cast<uint32_t>(caseNo));
                StatusCode status = 1;
                const auto got = runMaps(v, img, k.kernelType, k.aperture, block, border, value,
                                         caseNo % 41, &status);
                ASSERT_EQ(status, StatusNoError);
                const auto want =
                    referenceMaps(v, img, k.kernelType, k.aperture, block, border, value);
                ASSERT_TRUE(sameBits(got, want))
                    << v.name() << " type " << k.kernelType << " aperture " << k.aperture
                    << " block " << block << " border " << borderName(border) << " " << s.width
                    << "x" << s.height << (vector ? " vector" : " plain");
              };
              if (v.source8u) {
                SourceImage<uint8_t> img(s.width, s.height, border, k.aperture / 2, 3);
                check(img);
              } else {
                SourceImage<float> img(s.width, s.height, border, k.aperture / 2, 8);
                check(img);
              }
              if (::testing::Test::HasFatalFailure()) return;
            }
  }
}

// A constant image: a = b = c = 0 is not degenerate, the vectors come out
// zero through the norm floor; the minimum is 0.  A straight edge (a
// gradient across x only) has min(a, c) = 0 < t: six zeros, and a minimum
// of 0 although lambda1 would be large.
TEST(EigenMaps, ConstantImageAndStraightEdge) {
  for (const Variant& v : allVariants())
    for (const KernelSetting& k : kSettings)
      for (int32_t border : {BorderReplicate, BorderMirror}) {
        if (!v.bordered && border != BorderReplicate) continue;
        for (int image = 0; image < 2; ++image) {
          const auto pixel = [&](int64_t x, int64_t) { return image == 0 ? 77.0 : (x < 6 ? 10.0 : 210.0); };
          StatusCode status = 1;
          const std::vector<float> got =
              runMapsOf(v, 13, 8, 2, pixel, k.kernelType, k.aperture, 3, border, 0, 0, &status);
          ASSERT_EQ(status, StatusNoError);
          for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], 0.0f) << v.name() << " image " << image << " at " << i;
        }
      }
}

// A bowl: at its centre the block mean of dx·dy is exactly 0 (|b| < t) while
// a = c > 0: lambda1 = lambda2 = a and the fixed vectors (0, 1), (1, 0).
TEST(EigenMaps, FixedVectorsAtTheCentreOfABowl) {
  for (const Variant& v : allVariants()) {
    if (v.map != MapKind::kValsVecs) continue;
    for (const KernelSetting& k : kSettings) {
      const auto pixel = [](int64_t x, int64_t y) { return double((x - 7) * (x - 7) + (y - 7) * (y - 7)); };
      StatusCode status = 1;
      const std::vector<float> got =
          runMapsOf(v, 15, 15, 0, pixel, k.kernelType, k.aperture, 3, BorderReplicate, 0, 0, &status);
      ASSERT_EQ(status, StatusNoError);
      const float* c = &got[6 * (7 * 15 + 7)];
      EXPECT_GT(c[0], 0.0f) << v.name();
      EXPECT_EQ(c[0], c[1]) << v.name();
      EXPECT_EQ(c[2], 0.0f);
      EXPECT_EQ(c[3], 1.0f);
      EXPECT_EQ(c[4], 1.0f);
      EXPECT_EQ(c[5], 0.0f);
    }
  }
}

// Kernel types 0 and 2 differ only in the sign of dx: the same eigenvalues
// and y components, opposite x components.  Type 1's x components take the
// sign of type 0's (both show +b of a right-minus-left derivative) on a
// smooth image, where the Sobel and Scharr derivatives agree in sign.
TEST(EigenMaps, SignsOfTheKernelTypes) {
  const auto smooth = [](int64_t x, int64_t y) {
    return std::round(128 + 60 * std::sin(x / 3.1 + y / 4.7) + 50 * std::cos(x / 5.3 - y / 2.9));
  };
  for (bool s8 : {false, true})
    for (bool bordered : {false, true}) {
      const Variant v{MapKind::kValsVecs, s8, bordered};
      std::vector<float> maps[3];
      for (int type = 0; type < 3; ++type) {
        StatusCode status = 1;
        maps[type] = runMapsOf(v, 24, 16, 1, smooth, type, 3, 3, BorderMirror, 0, 3, &status);
        ASSERT_EQ(status, StatusNoError);
      }
      int computed = 0;
      for (size_t p = 0; p < maps[0].size(); p += 6) {
        const float* m0 = &maps[0][p];
        const float* m1 = &maps[1][p];
        const float* m2 = &maps[2][p];
        for (int i : {0, 1, 3, 5}) ASSERT_EQ(m0[i], m2[i]) << p;
        const bool fixed = m0[0] != 0.0f && m0[2] == 0.0f && m0[3] == 1.0f && m0[4] == 1.0f;
        ASSERT_EQ(m0[2], fixed ? m2[2] : -m2[2]) << p;
        ASSERT_EQ(m0[4], fixed ? m2[4] : -m2[4]) << p;
        if (std::fabs(m0[2]) > 0.2f && std::fabs(m1[2]) > 0.2f) {
          EXPECT_EQ(std::signbit(m0[2]), std::signbit(m1[2])) << p;
          EXPECT_EQ(std::signbit(m0[4]), std::signbit(m1[4])) << p;
          ++computed;
        }
      }
      EXPECT_GT(computed, 20);
    }
}

// 8u and 32f sources with the same values (and border value) give the same
// bits; the variants without border give the bordered variants' result
// under BorderReplicate; BorderInMem gives mirrored block means.
TEST(EigenMaps, EqualitiesBetweenVariants) {
  for (MapKind map : {MapKind::kValsVecs, MapKind::kMinimum})
    for (const KernelSetting& k : kSettings)
      for (int block : {3, 5})
        for (int32_t border : {1, 3, 6, 0xF0, 0xF3, 0x56}) {
          std::vector<float> r[2][2];
          for (int s8 = 0; s8 < 2; ++s8)
            for (int bordered = 0; bordered < 2; ++bordered) {
              const Variant v{map, s8 == 1, bordered == 1};
              const int32_t b = bordered ? border : BorderReplicate;
              StatusCode status = 1;
              const auto textured = [](int64_t x, int64_t y) { return texturedPixel(x, y, 9); };
              r[s8][bordered] = runMapsOf(v, 21, 11, k.aperture / 2, textured, k.kernelType, k.aperture, block, b,
                                          250, 5, &status);
              ASSERT_EQ(status, StatusNoError);
            }
          EXPECT_TRUE(sameBits(r[0][1], r[1][1])) << borderName(border);
          EXPECT_TRUE(sameBits(r[0][0], r[1][0]));
          EXPECT_EQ(sameBits(r[0][0], r[0][1]), border == BorderReplicate) << borderName(border);
        }
  // 0xF0 and 0xF3 read every derivative pixel from memory and mirror the
  // block means: the same bits; 0xF1 replicates the means.
  const Variant v{MapKind::kMinimum, true, true};
  std::vector<float> r[3];
  const int32_t borders[3] = {0xF0, 0xF3, 0xF1};
  for (int i = 0; i < 3; ++i) {
    SourceImage<uint8_t> img(21, 11, borders[i], 1);
    fillTextured(img, 2);
    StatusCode status = 1;
    r[i] = runMaps(v, img, 2, 3, 5, borders[i], 0, 0, &status);
    ASSERT_EQ(status, StatusNoError);
  }
  EXPECT_TRUE(sameBits(r[0], r[1]));
  EXPECT_FALSE(sameBits(r[0], r[2]));
}

// The destination may share memory with the source (it is written after the
// last read): the bytes of separate planes.  A work buffer that shares a
// byte with the source read or the destination is refused (-9998, after
// every other check); one that only touches them runs.
TEST(EigenMaps, SharedMemory) {
  const int32_t w = 19, h = 7;
  // 8u sources: the source rows (with their memory border, two pixels deep
  // for aperture 5) lie at the start of the destination rows.
  for (const Variant& v : allVariants()) {
    if (!v.source8u) continue;
    for (int32_t border : {1, 0xF0, 0x53}) {
      if (!v.bordered && border != BorderReplicate) continue;
      SourceImage<uint8_t> img(w, h, border, 2);
      fillTextured(img, 8);
      StatusCode status = 1;
      const auto want = runMaps(v, img, 2, 5, 3, border, 0, 0, &status);
      ASSERT_EQ(status, StatusNoError);
      const int32_t fields = v.fields();
      const int32_t step = w * fields * 4 + 8;
      std::vector<float> plane(static_cast<size_t>(step / 4) * (h + 4));
      uint8_t* region = reinterpret_cast<uint8_t*>(plane.data()) + 2 * step + 4;
      for (int y = -2; y < h + 2; ++y)
        for (int x = -2; x < w + 2; ++x)
          if (img.holds(x, y)) region[y * step + x] = img.at(x, y);
      int32_t size = 0;
      ASSERT_EQ(querySize(v, {w, h}, 5, 3, &size), StatusNoError);
      std::vector<uint8_t> buffer(static_cast<size_t>(size));
      ASSERT_EQ(callEigen(v, region, step, reinterpret_cast<float*>(region), step, {w, h}, 2, 5, 3,
                          border, 0, buffer.data()),
                StatusNoError);
      for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(region + y * step, &want[static_cast<size_t>(y) * w * fields],
                              static_cast<size_t>(w) * fields * 4),
                  0)
            << v.name() << " " << borderName(border) << " row " << y;
    }
  }
  for (const Variant& v : allVariants()) {
    if (v.source8u) continue;
    for (int32_t border : {1, 0xF0, 0x53}) {
      if (!v.bordered && border != BorderReplicate) continue;
      SourceImage<float> img(w, h, border, 1);
      fillTextured(img, 4);
      StatusCode status = 1;
      const auto want = runMaps(v, img, 0, 3, 3, border, 0, 0, &status);
      ASSERT_EQ(status, StatusNoError);
      // The source's own rows, padded to the destination's row: the region
      // and its memory border inside one plane.
      const int32_t fields = v.fields();
      const int32_t step = std::max(img.step(), w * fields * 4 + 8);
      std::vector<float> plane(static_cast<size_t>(step / 4) * (h + 2));
      float* region = plane.data() + step / 4 + 1;
      for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x)
          if (img.holds(x, y)) region[y * (step / 4) + x] = img.at(x, y);
      int32_t bytes = 0;
      ASSERT_EQ(querySize(v, {w, h}, 3, 3, &bytes), StatusNoError);
      std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
      ASSERT_EQ(callEigen(v, region, step, region, step, {w, h}, 0, 3, 3, border, 0, buffer.data()),
                StatusNoError);
      for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(region + y * (step / 4), &want[static_cast<size_t>(y) * w * fields],
                              static_cast<size_t>(w) * fields * 4),
                  0)
            << v.name() << " " << borderName(border) << " row " << y;
    }
  }

  // Buffers over the source, over the destination, and touching both.
  for (const Variant& v : allVariants()) {
    const int32_t fields = v.fields();
    int32_t bytes = 0;
    ASSERT_EQ(querySize(v, {w, h}, 3, 3, &bytes), StatusNoError);
    const int32_t srcStep = v.source8u ? w : 4 * w, dstStep = 4 * w * fields;
    const int64_t srcBytes = int64_t{srcStep} * h, dstBytes = int64_t{dstStep} * h;
    // The destination starts at the first float boundary after the source.
    const int64_t srcSpan = (srcBytes + 3) & ~int64_t{3};
    std::vector<uint8_t> mem(static_cast<size_t>(srcSpan + dstBytes + 2 * bytes + 64));
    uint8_t* base = mem.data() + (64 - reinterpret_cast<uintptr_t>(mem.data()) % 64) % 64;
    // Layout: buffer, source, destination, buffer.
    uint8_t* src = base + bytes;
    auto* dst = reinterpret_cast<float*>(src + srcSpan);
    uint8_t* after = src + srcSpan + dstBytes;
    for (int64_t i = 0; i < srcBytes; ++i) src[i] = v.source8u ? uint8_t(i * 7) : 0;
    if (!v.source8u)
      for (int64_t i = 0; i < srcBytes / 4; ++i) reinterpret_cast<float*>(src)[i] = float(i % 13);
    const struct {
      uint8_t* buffer;
      StatusCode want;
    } cases[] = {
        {base, StatusNoError},                  // ends where the source begins
        {after, StatusNoError},                 // starts where the destination ends
        {base + 1, StatusInPlaceNotSupported},  // one byte over the source
        {after - 4, StatusInPlaceNotSupported}, // over the destination's last pixel
        {src + srcBytes / 2, StatusInPlaceNotSupported},
    };
    for (const auto& c : cases)
      EXPECT_EQ(callEigen(v, src, srcStep, dst, dstStep, {w, h}, 0, 3, 3, BorderReplicate, 0,
                          c.buffer),
                c.want)
          << v.name();
    // The overlap test comes last: a bad block size first.
    EXPECT_EQ(callEigen(v, src, srcStep, dst, dstStep, {w, h}, 0, 3, 4, BorderReplicate, 0, src),
              StatusSizeError);
  }
}

}  // namespace
}  // namespace eigentest
