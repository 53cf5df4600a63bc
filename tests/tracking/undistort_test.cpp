// Lens undistortion: sizes, checks and their order, the identity model,
// every kernel against a reference that follows its order under round
// toward zero, MXCSR restored, the camera maps (models, buffer, store paths,
// agreement with the positions the 32f undistortion samples), OpenCV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"
#include "undistort_calls.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

// The size follows 24 * W4 + 32, where W4 is the width rounded up to a multiple of 4, and the
// height plays no part. Widths 1, 2 and 4 all round to 4 and give 24 * 4 + 32 = 128; 5 rounds to 8
// and gives 224; 641 rounds to 644 and gives 15488.
TEST(Undistort, BufferSizes) {
  int32_t size = 0;
  for (auto [w, want] : {std::pair{1, 128}, {2, 128}, {4, 128}, {5, 224}, {640, 15392}, {641, 15488}}) {
    for (int h : {1, 1000}) {
      ASSERT_EQ(oxviUndistortGetSize({w, h}, &size), StatusNoError);
      EXPECT_EQ(size, want) << w;
    }
  }
  EXPECT_EQ(oxviUndistortGetSize({0, 5}, &size), StatusSizeError);
  EXPECT_EQ(oxviUndistortGetSize({5, 5}, nullptr), StatusNullPointer);
  // Rounding this width up to a multiple of 4 already yields 2^31, so the refusal has to come
  // before any 32-bit arithmetic wraps.
  EXPECT_EQ(oxviUndistortGetSize({0x7FFFFFFF, 1}, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviUndistortGetSize({89478484, 1}, &size), StatusSizeTooLarge);  // 24 * W4 + 32 > 2^31 - 1
  // The widest multiple of 4 that still fits: 24 * 89478480 + 32 = 2147483552, which is 95 below
  // 2^31 - 1.
  EXPECT_EQ(oxviUndistortGetSize({89478480, 1}, &size), StatusNoError);
}

using undistortcall::radial;

// Several rows of the table break two rules at once, and the status expected there tells which
// check runs first: null pointers, then size, then short steps, then step alignment, then focal
// lengths. Reordering the checks in the library changes what callers see and fails here.
TEST(Undistort, ChecksInOrder) {
  std::vector<float> s(4096), d(4096);
  auto* s8 = reinterpret_cast<uint8_t*>(s.data());
  auto* d8 = reinterpret_cast<uint8_t*>(d.data());
  auto* s16 = reinterpret_cast<uint16_t*>(s.data());
  auto* d16 = reinterpret_cast<uint16_t*>(d.data());
  const ImageSize r{10, 4};
  // The call is made while the table is being built, so got already holds its result when the loop
  // below compares the two.
  struct Case {
    const char* what;
    StatusCode got, want;
  };
  // Steps are in bytes. A row of 10 pixels takes 10 bytes for 8u C1, 60 for 16u C3, 40 for 32f C1
  // and 120 for 32f C3, so 58 is short for 16u C3. A step of 42 is long enough for 32f C1 but not
  // a multiple of 4, while 38 is both short and misaligned and must report the short step.
  const Case cases[] = {
      {"ok", oxviUndistortRadial_8u_C1R(s8, 10, d8, 10, r, 5, 5, 4, 2, 0.1f, 0, nullptr), StatusNoError},
      {"odd 8u steps", oxviUndistortRadial_8u_C3R(s8, 31, d8, 33, r, 5, 5, 4, 2, 0.1f, 0, nullptr), StatusNoError},
      {"null source", oxviUndistortRadial_8u_C1R(nullptr, 10, d8, 10, r, 5, 5, 4, 2, 0, 0, nullptr),
       StatusNullPointer},
      {"null destination before size", oxviUndistortRadial_8u_C1R(s8, 10, nullptr, 10, {0, 0}, 0, 0, 0, 0, 0, 0,
                                                                   nullptr),
       StatusNullPointer},
      {"size before step", oxviUndistortRadial_16u_C1R(s16, 1, d16, 1, {0, 3}, 5, 5, 0, 0, 0, 0, nullptr),
       StatusSizeError},
      {"source step short", oxviUndistortRadial_16u_C3R(s16, 58, d16, 60, r, 5, 5, 0, 0, 0, 0, nullptr),
       StatusStepError},
      {"16u step 2W+1", oxviUndistortRadial_16u_C1R(s16, 21, d16, 20, r, 5, 5, 0, 0, 0, 0, nullptr),
       StatusStepAlignmentError},
      {"32f step 4W+2", oxviUndistortRadial_32f_C1R(s.data(), 40, d.data(), 42, r, 5, 5, 0, 0, 0, 0, nullptr),
       StatusStepAlignmentError},
      {"short before misaligned", oxviUndistortRadial_32f_C1R(s.data(), 38, d.data(), 42, r, 5, 5, 0, 0, 0, 0,
                                                              nullptr),
       StatusStepError},
      {"fx -0.0", oxviUndistortRadial_32f_C3R(s.data(), 120, d.data(), 120, r, -0.0f, 5, 0, 0, 0, 0, nullptr),
       StatusBadArgument},
      {"fy 0", oxviUndistortRadial_8u_C1R(s8, 10, d8, 10, r, 5, 0.0f, 0, 0, 0, 0, nullptr), StatusBadArgument},
      {"fx NaN", oxviUndistortRadial_8u_C1R(s8, 10, d8, 10, r, NAN, 5, 0, 0, 0, 0, nullptr), StatusBadArgument},
      {"misaligned before fx", oxviUndistortRadial_16u_C1R(s16, 21, d16, 20, r, 0, 0, 0, 0, 0, 0, nullptr),
       StatusStepAlignmentError},
      {"in place", oxviUndistortRadial_8u_C1R(s8, 10, s8, 10, r, 5, 5, 0, 0, 0, 0, nullptr),
       StatusInPlaceNotSupported},
      {"map ok", oxviCreateMapCameraUndistort_32f_C1R(s.data(), 40, d.data(), 40, r, 5, 5, 0, 0, 0, 0, 0, 0,
                                                      nullptr),
       StatusNoError},
      {"map null y", oxviCreateMapCameraUndistort_32f_C1R(s.data(), 40, nullptr, 40, r, 5, 5, 0, 0, 0, 0, 0, 0,
                                                          nullptr),
       StatusNullPointer},
      {"map step 4W-4", oxviCreateMapCameraUndistort_32f_C1R(s.data(), 36, d.data(), 40, r, 5, 5, 0, 0, 0, 0, 0,
                                                             0, nullptr),
       StatusStepError},
      {"map step 4W+2", oxviCreateMapCameraUndistort_32f_C1R(s.data(), 40, d.data(), 42, r, 5, 5, 0, 0, 0, 0, 0,
                                                             0, nullptr),
       StatusStepAlignmentError},
      {"map fy NaN", oxviCreateMapCameraUndistort_32f_C1R(s.data(), 40, d.data(), 40, r, 5, NAN, 0, 0, 0, 0, 0,
                                                          0, nullptr),
       StatusBadArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A work buffer sharing a byte with the source, the destination or a map
// would be read after the call changed it: -9998 (the last check), nothing
// written; a buffer right before or after a plane is accepted.  10 x 4
// regions, a buffer of 24 x 12 + 32 = 320 bytes.
TEST(Undistort, WorkBufferSharingAPlane) {
  // Offsets into one arena, spaced so that a buffer placed against one plane stays clear of the
  // others. The source covers bytes 1024 to 1081, so a buffer at 1024 - 320 = 704 ends at 1023 and
  // touches nothing, and one at 705 covers byte 1024.
  constexpr int64_t kBuffer = 320, kSrc = 1024, kDst = 2048, kMapX = 3072, kMapY = 4096;
  const ImageSize r{10, 4};
  int32_t size = 0;
  ASSERT_EQ(oxviUndistortGetSize(r, &size), StatusNoError);
  // The offsets in the table are computed from kBuffer, so a different size would shift the edges
  // being probed; the test stops here instead of probing the wrong bytes.
  ASSERT_EQ(size, kBuffer);
  struct Case {
    const char* what;
    bool map;
    int64_t buffer;  // offset into the arena
    StatusCode want;
  };
  // Radial 8u C1 with steps 16 (rows of 10 bytes); maps with steps 48 (rows
  // of 40 bytes).  The last byte of a plane: 3 x step + row - 1.
  const Case cases[] = {
      {"apart", false, 6000, StatusNoError},
      {"ending right before the source", false, kSrc - kBuffer, StatusNoError},
      {"over the source's first byte", false, kSrc - kBuffer + 1, StatusInPlaceNotSupported},
      {"from the source's last byte", false, kSrc + 3 * 16 + 9, StatusInPlaceNotSupported},
      {"right after the source", false, kSrc + 3 * 16 + 10, StatusNoError},
      {"over the destination's first byte", false, kDst - kBuffer + 1, StatusInPlaceNotSupported},
      {"from the destination's last byte", false, kDst + 3 * 16 + 9, StatusInPlaceNotSupported},
      {"map: apart", true, 6000, StatusNoError},
      {"map: over the x map's first byte", true, kMapX - kBuffer + 1, StatusInPlaceNotSupported},
      {"map: right after the x map", true, kMapX + 3 * 48 + 40, StatusNoError},
      {"map: from the y map's last byte", true, kMapY + 3 * 48 + 39, StatusInPlaceNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh arena, because an accepted call changes the destination or the maps
    // and would spoil the comparison of the next one.
    std::vector<uint8_t> arena(8192);
    // Neighbouring bytes differ by 7 modulo 256 and the pattern repeats only after 256 bytes, so a
    // stray write of a constant or a shifted copy shows up.
    for (size_t i = 0; i < arena.size(); ++i) arena[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<uint8_t> before = arena;
    uint8_t* const buffer = arena.data() + c.buffer;
    StatusCode st;
    if (!c.map) {
      st = oxviUndistortRadial_8u_C1R(arena.data() + kSrc, 16, arena.data() + kDst, 16, r, 5, 5, 4.5f, 1.5f, 0.1f,
                                      0.01f, buffer);
    } else {
      st = oxviCreateMapCameraUndistort_32f_C1R(reinterpret_cast<float*>(arena.data() + kMapX), 48,
                                                reinterpret_cast<float*>(arena.data() + kMapY), 48, r, 5, 5, 4.5f,
                                                1.5f, 0.1f, 0.01f, 0, 0, buffer);
    }
    EXPECT_EQ(st, c.want);
    // Only refused calls are compared: an accepted one is expected to write. The whole arena is
    // checked, so a write to the buffer counts as much as one to a plane.
    if (c.want != StatusNoError) EXPECT_TRUE(arena == before) << "a refused call wrote";
  }
}

// Zero coefficients: every pixel but the last column and row is its source
// pixel; those keep their values; one-pixel regions write nothing.
TEST(Undistort, IdentityModel) {
  const int w = 13, h = 7;
  for (bool buffer : {false, true}) {
    GuardedPlane<uint16_t> src(w, h, 3), dst(w, h, 3, 3 * 2 * w + 6);
    // Within a channel 17x + 3y is different for every pixel of this 13 x 7 region and stays at or
    // below 222, while channels lie 1000 apart. A sample taken from the wrong column, row or
    // channel therefore cannot match by chance.
    src.fill([](int64_t x, int64_t y, int c) { return 1000 * c + 17 * x + 3 * y; });
    // No source sample equals 7, so a 7 in the result means the pixel was not written.
    dst.fill([](int64_t, int64_t, int) { return 7; });
    GuardedBuffer buf(224);
    // With k1 = k2 = 0 the radial term is zero and each position is exactly (x, y). All the weight
    // falls on the upper left neighbour and the result is the source value without rounding.
    ASSERT_EQ(oxviUndistortRadial_16u_C3R(src.data(), src.step32(), dst.data(), dst.step32(), {w, h}, 300,
                                          250, 6.5f, 3.25f, 0, 0, buffer ? buf.data() : nullptr),
              StatusNoError);
    EXPECT_TRUE(dst.canariesIntact());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(dst.at(x, y, c), (x < w - 1 && y < h - 1) ? src.at(x, y, c) : 7) << x << "," << y;
  }
  // 8u three channels, 17 pixels a row: a whole vector block (8 or 16
  // lanes) reaches the last pixel pair of the last row, whose bytes end at
  // the guard, on the vector and the plain kernels.
  for (bool vector : {true, false})
    for (bool buffer : {false, true}) {
      const int w8 = 17, h8 = 5;
      // The choice holds for the rest of this loop body, so the call below runs on the selected
      // kernels and the next pass makes its own choice.
      oxv::simd::ScopedKernelChoice choice(vector);
      GuardedPlane<uint8_t> src(w8, h8, 3), dst(w8, h8, 3);
      src.fill([](int64_t x, int64_t y, int c) { return uint8_t(80 * c + 13 * x + 7 * y); });
      dst.fill([](int64_t, int64_t, int) { return 7; });
      int32_t size = 0;
      ASSERT_EQ(oxviUndistortGetSize({w8, h8}, &size), StatusNoError);
      GuardedBuffer buf{static_cast<size_t>(size)};
      ASSERT_EQ(oxviUndistortRadial_8u_C3R(src.data(), src.step32(), dst.data(), dst.step32(), {w8, h8}, 300,
                                           250, 8.5f, 2.25f, 0, 0, buffer ? buf.data() : nullptr),
                StatusNoError);
      for (int y = 0; y < h8; ++y)
        for (int x = 0; x < w8; ++x)
          for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, y, c), (x < w8 - 1 && y < h8 - 1) ? src.at(x, y, c) : 7)
                << x << "," << y << " vector " << vector << " buffer " << buffer;
    }
  // A position counts only when 0 <= u < width - 1 and 0 <= v < height - 1. With a width or height
  // of 1 one of these ranges is empty, so nothing may be written whatever the coefficients, here
  // 0.3 and 0.1.
  for (ImageSize r : {ImageSize{1, 5}, ImageSize{5, 1}}) {
    GuardedPlane<float> src(r.width, r.height, 1), dst(r.width, r.height, 1);
    src.fill([](int64_t, int64_t, int) { return 1.0f; });
    dst.fill([](int64_t, int64_t, int) { return -2.0f; });
    ASSERT_EQ(oxviUndistortRadial_32f_C1R(src.data(), src.step32(), dst.data(), dst.step32(), r, 10, 10, 0,
                                          0, 0.3f, 0.1f, nullptr),
              StatusNoError);
    for (float v : dst.pixels()) EXPECT_EQ(v, -2.0f);
  }
}

// An 8u blend of 10 and 11 at a = 0.5 stores 11, at a = 0.25 stores 10
// (round half up of s + 0.5 truncated).
TEST(Undistort, EightBitRounding) {
  // k1 = k2 = 0 and fx huge: positions are exact; shift them by sampling a
  // source placed half a pixel over through cx... a pure shift needs rad:
  // with dx = x - cx and rad constant per row, u = x + dx * rad.
  // Use a 3 x 2 image and pick k1 so that pixel (0, 0) lands at u = a.
  for (auto [a, want] : {std::pair{0.5f, 11}, {0.25f, 10}}) {
    // Both rows are equal, so the vertical weight cannot influence the result and only the
    // fraction a along the row matters.
    const uint8_t src[6] = {10, 11, 12, 10, 11, 12};
    uint8_t dst[6] = {0, 0, 0, 0, 0, 0};
    // dx = -1 at x = 0 with cx = 1; u = 0 + (-1) * rad = a needs rad = -a;
    // rad = k1 * (dx^2 / fx^2 + dy^2 / fy^2) with dy = 0 at y = 0 (cy = 0).
    ASSERT_EQ(oxviUndistortRadial_8u_C1R(src, 3, dst, 3, {3, 2}, 1.0f, 1.0f, 1.0f, 0.0f, -a, 0.0f, nullptr),
              StatusNoError);
    // At a = 0.5 the blend is 10.5, and adding 0.5 gives 11.0, stored as 11. At a = 0.25 it is
    // 10.25, and 10.75 truncates to 10.
    EXPECT_EQ(dst[0], want) << a;
  }
}

// ---- against a reference that follows each kernel's order ----------------------------

enum Order { kIntegerBuffer, kNoBuffer, kFloatBuffer };

// Float addition and multiplication are not associative, so a bit-exact comparison needs the
// grouping of each kernel. Order selects it: without a buffer, with a buffer for 8u and 16u, or
// with a buffer for 32f. The parentheses below are the substance of this function, and regrouping
// them changes last bits. The result starts as a copy of initial, so pixels whose position falls
// outside the source keep the destination's old values.
template <typename T>
std::vector<T> reference(const GuardedPlane<T>& src, const std::vector<T>& initial, int channels, float fx,
                         float fy, float cx, float cy, float k1, float k2, Order o) {
  const int w = int(src.width()), h = int(src.height());
  // Constants under the caller's rounding.
  float ifx2 = 1.0f / (fx * fx), ify2 = 1.0f / (fy * fy), k2x2 = k2 + k2;
  // Formed here, not after the rounding changes below.
  asm volatile("" : "+x"(ifx2), "+x"(ify2), "+x"(k2x2));
  // These are exclusive limits. Bilinear sampling reads column i + 1 and row j + 1, so a position
  // must lie strictly before the last column and row.
  const float wl = float(w - 1), hl = float(h - 1);
  std::vector<T> out = initial;
  // Setting both rounding bits selects round toward zero whatever mode the caller had, and the OR
  // leaves the other MXCSR bits, such as flush-to-zero, as they were. The object lives until the
  // function returns, so the whole loop runs in this mode.
  auto scope = oxvtest::ScopedMxcsr(oxvtest::currentMxcsr() | 0x6000u);
  for (int y = 0; y < h; ++y) {
    // fx0 and fy0 are the pixel's own coordinates as floats, not focal lengths; fx and fy enter
    // only through ifx2 and ify2.
    const float fy0 = float(y), dy = fy0 - cy;
    // Only the buffered float kernel squares dy first. The integer kernels with a buffer square dx
    // first but not dy, so the condition here differs from the one for x2 on purpose.
    const float y2 = o == kFloatBuffer ? (dy * dy) * ify2 : (ify2 * dy) * dy;
    // With r2 = x2 + y2, k1 * r2 + k2 * r2^2 splits into a part in x2 alone (rx), a part in y2
    // alone (ry) and the cross term 2 * k2 * x2 * y2. ry and c depend on the row only, which is
    // why they are formed outside the inner loop.
    const float c = k2x2 * y2, ry = ((y2 * k2) + k1) * y2;
    for (int x = 0; x < w; ++x) {
      const float fx0 = float(x), dx = fx0 - cx;
      const float x2 = o == kNoBuffer ? (ifx2 * dx) * dx : (dx * dx) * ifx2;
      const float rx = ((x2 * k2) + k1) * x2;
      // The product of c and x2 is the same both ways; what differs is the sum. The buffered float
      // order adds rx and ry first, the others add the cross term to ry and then to rx.
      const float rad = o == kFloatBuffer ? (x2 * c) + (rx + ry) : rx + ((c * x2) + ry);
      const float u = (dx * rad) + fx0, v = (dy * rad) + fy0;
      // Written as a negated conjunction so that a NaN position, which fails every comparison, is
      // skipped too. Past this line i + 1 <= w - 1 and j + 1 <= h - 1, so the four reads below
      // stay inside the source.
      if (!(u >= 0 && u < wl && v >= 0 && v < hl)) continue;
      const int i = int(u), j = int(v);
      const float a = u - float(i), b = v - float(j);
      const float w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
      for (int ch = 0; ch < channels; ++ch) {
        const float p00 = float(src.at(i, j, ch)), p10 = float(src.at(i + 1, j, ch));
        const float p01 = float(src.at(i, j + 1, ch)), p11 = float(src.at(i + 1, j + 1, ch));
        // out is packed without row padding: w * channels elements a row, the layout in which
        // pixels() hands over the destination.
        T& d = out[size_t(y * w + x) * channels + ch];
        if constexpr (std::is_same_v<T, float>) {
          // In the buffered three-channel float case the last w % 4 pixels of a row add their four
          // products from left to right instead of in pairs. For w = 37 that is x = 36 alone, for
          // w = 64 none.
          const bool chain = channels == 3 && o == kFloatBuffer && x >= w - w % 4;
          d = chain ? ((p00 * w00 + p10 * w10) + p01 * w01) + p11 * w11
                    : (p00 * w00 + p10 * w10) + (p01 * w01 + p11 * w11);
        } else {
          // Integer kernels pair the products by column, p00 with p01, where the float ones pair
          // by row. Rounding toward zero keeps the blend of non-negative samples at or below the
          // largest of them, so a 16u sum ends at most at 65535.5 and truncates to 65535 without a
          // clamp.
          d = T(int((p00 * w00 + p01 * w01) + (p10 * w10 + p11 * w11) + 0.5f));
        }
      }
    }
  }
  return out;
}

// Runs one sample type through both channel counts, three sizes, the rounding modes and both
// buffer choices, and demands the reference's bits in every destination element.
template <typename T>
void kernelsAgainstReference() {
  // The seed is fixed for each type, so a failure repeats with the same samples.
  std::mt19937 rng(sizeof(T));
  for (int channels : {1, 3})
    for (auto [w, h] : {std::pair{9, 6}, {37, 21}, {64, 48}})
      for (auto mode : oxvtest::kAllRoundingModes)
        for (bool buffer : {false, true}) {
          // The source step is one element longer than the row, so a kernel that took rows to be
          // contiguous would drift by one element a row.
          GuardedPlane<T> src(w, h, channels, (w * channels + 1) * sizeof(T));
          src.fill([&](int64_t, int64_t, int) {
            // The float samples run from -300 to about 431. Negative values matter, because
            // truncation and rounding down agree on positive numbers only.
            if constexpr (std::is_same_v<T, float>) return float(rng() % 10000) * 0.0731f - 300.0f;
            else return T(rng() % (sizeof(T) == 1 ? 256 : 65536));
          });
          GuardedPlane<T> dst(w, h, channels);
          dst.fill([](int64_t, int64_t, int) { return T(3); });
          // Taken before the call: the reference needs the old values for the pixels that the
          // kernel leaves alone.
          const std::vector<T> initial = dst.pixels();
          int32_t size = 0;
          ASSERT_EQ(oxviUndistortGetSize({w, h}, &size), StatusNoError);
          GuardedBuffer buf{static_cast<size_t>(size)};
          // The centre is off the middle by a fraction and k1 and k2 have opposite signs, so
          // positions have fractional parts and no symmetry hides swapped axes.
          const float fx = 0.9f * w, fy = 1.1f * h, cx = 0.5f * w - 0.3f, cy = 0.5f * h + 0.2f;
          const float k1 = 0.21f, k2 = -0.057f;
          // The rounding modes are multiples of 0x2000, so the parity alternates between them and
          // each size meets both the vector and the plain kernels. For w = 37, mode 0 gives 37 and
          // the plain ones, mode 0x2000 gives 38 and the vector ones.
          oxv::simd::ScopedKernelChoice choice((w + mode / 0x2000) % 2 == 0);
          auto scope = oxvtest::ScopedMxcsr::rounding(mode);
          // Flush-to-zero and denormals-are-zero as the caller left them.
          auto ftz = oxvtest::ScopedMxcsr(oxvtest::currentMxcsr() | 0x8040u);
          // Read after both scopes above have taken effect, so the check after the call demands
          // the caller's rounding and flush bits back, not the defaults.
          const uint32_t before = oxvtest::currentMxcsr();
          ASSERT_EQ(radial<T>(channels, src.data(), src.step32(), dst.data(), dst.step32(), {w, h}, fx, fy, cx,
                              cy, k1, k2, buffer ? buf.data() : nullptr),
                    StatusNoError);
          EXPECT_EQ(oxvtest::currentMxcsr(), before);
          const Order o = !buffer ? kNoBuffer : std::is_same_v<T, float> ? kFloatBuffer : kIntegerBuffer;
          // The reference must run while the caller's rounding and flush settings are still
          // active, since it forms ifx2, ify2 and k2x2 under them just as the call did.
          const std::vector<T> want = reference(src, initial, channels, fx, fy, cx, cy, k1, k2, o);
          const std::vector<T> got = dst.pixels();
          ASSERT_EQ(got.size(), want.size());
          // Compared as bytes, so 0.0 against -0.0 counts as a difference. Only the first one is
          // printed; the check after the loop adds the configuration.
          for (size_t q = 0; q < got.size(); ++q)
            if (std::memcmp(&got[q], &want[q], sizeof(T)) != 0) {
              ADD_FAILURE() << "first difference at element " << q << ": " << double(got[q]) << " vs "
                            << double(want[q]);
              break;
            }
          EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
              << channels << " " << w << " mode " << mode << " buffer " << buffer;
        }
}

TEST(Undistort, Kernels8uAgainstReference) { kernelsAgainstReference<uint8_t>(); }
TEST(Undistort, Kernels16uAgainstReference) { kernelsAgainstReference<uint16_t>(); }
TEST(Undistort, Kernels32fAgainstReference) { kernelsAgainstReference<float>(); }

// ---- maps ------------------------------------------------------------------------------

struct Maps {
  // For each destination pixel, x holds the source column and y the source row to sample: absolute
  // positions in pixels, not offsets.
  GuardedPlane<float> x, y;
};

// Focal lengths and centre derive from w and h, so two calls with the same size describe the same
// camera and their maps can be compared directly. pad widens each row by that many floats.
// Failures use EXPECT because ASSERT needs a function returning void. The maps are built under the
// rounding mode and kernel choice in force at the call.
Maps makeMaps(int w, int h, float k1, float k2, float p1, float p2, bool buffer, int pad = 0) {
  Maps m{GuardedPlane<float>(w, h, 1, 4 * (w + pad)), GuardedPlane<float>(w, h, 1, 4 * (w + pad))};
  int32_t size = 0;
  EXPECT_EQ(oxviUndistortGetSize({w, h}, &size), StatusNoError);
  GuardedBuffer buf{static_cast<size_t>(size)};
  EXPECT_EQ(oxviCreateMapCameraUndistort_32f_C1R(m.x.data(), m.x.step32(), m.y.data(), m.y.step32(), {w, h},
                                                 0.8f * w, 0.9f * h, 0.5f * w, 0.45f * h, k1, k2, p1, p2,
                                                 buffer ? buf.data() : nullptr),
            StatusNoError);
  return m;
}

TEST(CameraMap, ZeroCoefficientsGiveThePositions) {
  for (float p : {0.0f, -0.0f}) {
    // A width of 23 leaves a remainder of 3 after groups of four. The comparison below is exact,
    // as a zero distortion term adds nothing to x or y.
    Maps m = makeMaps(23, 11, 0, 0, p, 0, true);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 23; ++x) {
        EXPECT_EQ(m.x.at(x, y), float(x));
        EXPECT_EQ(m.y.at(x, y), float(y));
      }
  }
}

TEST(CameraMap, ModelChoiceAndBuffer) {
  const int w = 41, h = 17;
  // p1 = -0.0 with p2 = 0 takes the radial model: equal to p1 = p2 = 0.
  Maps a = makeMaps(w, h, 0.3f, -0.1f, -0.0f, 0.0f, false), b = makeMaps(w, h, 0.3f, -0.1f, 0.0f, 0.0f, true);
  EXPECT_EQ(a.x.pixels(), b.x.pixels());
  EXPECT_EQ(a.y.pixels(), b.y.pixels());
  // A NaN p2 takes the full model: every element NaN.
  Maps n = makeMaps(w, h, 0.3f, -0.1f, 0.0f, NAN, false);
  // The radial model ignores p2 and would give a finite number here, so a NaN shows that the full
  // model ran.
  EXPECT_TRUE(std::isnan(n.x.at(3, 3)));
  // Tangential maps with and without a buffer are identical, and against a
  // double-precision model of the distortion within float rounding.
  Maps t1 = makeMaps(w, h, 0.3f, -0.1f, 0.01f, -0.02f, false), t2 = makeMaps(w, h, 0.3f, -0.1f, 0.01f, -0.02f, true);
  EXPECT_EQ(t1.x.pixels(), t2.x.pixels());
  EXPECT_EQ(t1.y.pixels(), t2.y.pixels());
  // The products are formed in float exactly as in makeMaps and only then widened, so the double
  // model sees the same camera as the maps.
  const double fx = 0.8f * w, fy = 0.9f * h, cx = 0.5f * w, cy = 0.45f * h;
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 5) {
      // The model works on coordinates relative to the centre and divided by the focal lengths;
      // the checks below scale the result back to pixels with fx * xd + cx.
      const double xn = (x - cx) / fx, yn = (y - cy) / fy, r2 = xn * xn + yn * yn;
      const double rad = 1 + 0.3 * r2 - 0.1 * r2 * r2;
      const double xd = xn * rad + 2 * 0.01 * xn * yn + -0.02 * (r2 + 2 * xn * xn);
      const double yd = yn * rad + 0.01 * (r2 + 2 * yn * yn) + 2 * -0.02 * xn * yn;
      // Floats between 32 and 64 are about 3.8e-6 apart, so 1e-4 allows some 26 steps at the right
      // edge: room for accumulated rounding, too little for a wrong term.
      EXPECT_NEAR(t1.x.at(x, y), fx * xd + cx, 1e-4);
      EXPECT_NEAR(t1.y.at(x, y), fy * yd + cy, 1e-4);
    }
}

// The vector map rows give the plain rows' bits, streamed or not.
TEST(CameraMap, VectorMatchesPlain) {
  for (auto [w, h] : {std::pair{37, 9}, {512, 260}})
    for (float p : {0.0f, 0.004f}) {
      // The lambda confines the plain choice to the first map. Were it declared in the loop body,
      // b would be built by the plain rows as well and the comparison would prove nothing.
      Maps a = [&] {
        oxv::simd::ScopedKernelChoice plain(false);
        return makeMaps(w, h, 0.2f, -0.07f, p, -p, true);
      }();
      Maps b = makeMaps(w, h, 0.2f, -0.07f, p, -p, false);
      // a was built with a work buffer and b without one, so equal bits also show that the buffer
      // does not change the map.
      EXPECT_EQ(std::memcmp(a.x.pixels().data(), b.x.pixels().data(), 4 * size_t(w) * h), 0) << w << " " << p;
      EXPECT_EQ(std::memcmp(a.y.pixels().data(), b.y.pixels().data(), 4 * size_t(w) * h), 0) << w << " " << p;
    }
}

// Maps of at least 2^17 elements: aligned rows (non-temporal stores) and
// unaligned ones hold the same values.
TEST(CameraMap, StorePathsAgree) {
  // 512 * 260 = 133120 elements, just above 2^17 = 131072. A smaller region would no longer reach
  // the non-temporal stores.
  const int w = 512, h = 260;
  Maps a = makeMaps(w, h, 0.2f, 0.05f, 0.003f, 0.001f, true);       // rows 16-byte aligned
  // One extra float makes the step 2052 bytes, 4 more than a multiple of 16, so three rows in four
  // start off a 16-byte boundary relative to the first. The pad of 3 below shifts each row by 12
  // bytes instead.
  Maps b = makeMaps(w, h, 0.2f, 0.05f, 0.003f, 0.001f, true, 1);    // unaligned rows
  // With p1 = p2 = 0 this pair takes the radial model, whereas the pair above takes the full one,
  // so both are compared across the store paths.
  Maps c = makeMaps(w, h, 0.2f, 0.05f, 0.0f, 0.0f, false);
  Maps d = makeMaps(w, h, 0.2f, 0.05f, 0.0f, 0.0f, false, 3);
  EXPECT_EQ(a.x.pixels(), b.x.pixels());
  EXPECT_EQ(a.y.pixels(), b.y.pixels());
  EXPECT_EQ(c.x.pixels(), d.x.pixels());
  EXPECT_EQ(c.y.pixels(), d.y.pixels());
  EXPECT_TRUE(b.x.canariesIntact());
}

// A radial map built under round toward zero holds the positions at which
// the 32f undistortion with a buffer samples: sampling with the map gives
// the same bits.
TEST(CameraMap, RadialMapIsTheUndistortionsPositions) {
  const int w = 50, h = 30;
  const float fx = 40, fy = 27, cx = 24.5f, cy = 15.25f, k1 = 0.17f, k2 = -0.04f;
  GuardedPlane<float> src(w, h, 1), dst(w, h, 1), mx(w, h, 1), my(w, h, 1);
  std::mt19937 rng(2);
  src.fill([&](int64_t, int64_t, int) { return float(rng() % 1000) * 0.37f; });
  // Source samples are never negative, so -1 marks a pixel that was not written.
  dst.fill([](int64_t, int64_t, int) { return -1.0f; });
  int32_t size = 0;
  ASSERT_EQ(oxviUndistortGetSize({w, h}, &size), StatusNoError);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  ASSERT_EQ(oxviUndistortRadial_32f_C1R(src.data(), src.step32(), dst.data(), dst.step32(), {w, h}, fx, fy, cx,
                                        cy, k1, k2, buf.data()),
            StatusNoError);
  {
    // The undistortion rounds toward zero inside whatever the caller's mode, while the map follows
    // the caller's mode. Without this scope the two positions could differ in the last bit.
    auto rz = oxvtest::ScopedMxcsr::rounding(oxvtest::kRoundTowardZero);
    ASSERT_EQ(oxviCreateMapCameraUndistort_32f_C1R(mx.data(), mx.step32(), my.data(), my.step32(), {w, h}, fx,
                                                   fy, cx, cy, k1, k2, 0, 0, buf.data()),
              StatusNoError);
  }
  // The blend below is computed here and not by the library, so it needs the same rounding to
  // reproduce the stored bits.
  auto rz = oxvtest::ScopedMxcsr::rounding(oxvtest::kRoundTowardZero);
  int sampled = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = mx.at(x, y), v = my.at(x, y);
      if (!(u >= 0 && u < float(w - 1) && v >= 0 && v < float(h - 1))) {
        EXPECT_EQ(dst.at(x, y), -1.0f);
        continue;
      }
      const int i = int(u), j = int(v);
      const float a = u - float(i), b = v - float(j);
      // Products are paired by row, as for the single-channel float case in reference(); another
      // grouping could change the last bit and fail the exact comparison.
      const float want = (src.at(i, j) * ((1 - a) * (1 - b)) + src.at(i + 1, j) * (a * (1 - b))) +
                         (src.at(i, j + 1) * ((1 - a) * b) + src.at(i + 1, j + 1) * (a * b));
      EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
      ++sampled;
    }
  // Guards against a vacuous pass: if the maps pointed outside the source, every pixel would take
  // the early branch. More than 750 of the 1500 must really be sampled.
  EXPECT_GT(sampled, w * h / 2);
}

#ifdef OXV_HAVE_OPENCV
TEST(CameraMap, OpenCvAgrees) {
  const int w = 640, h = 480;
  const float fx = 500, fy = 480, cx = 320.5f, cy = 239.5f, k1 = -0.21f, k2 = 0.05f, p1 = 0.001f, p2 = -0.002f;
  cv::Mat K = (cv::Mat_<double>(3, 3) << fx, 0, cx, 0, fy, cy, 0, 0, 1);
  cv::Mat D = (cv::Mat_<double>(1, 4) << k1, k2, p1, p2);
  cv::Mat m1, m2;
  // The empty matrix means no rectification, and passing K again as the new camera keeps the
  // output in the same pixel coordinates as ours. CV_32FC1 asks for two separate float maps, x in
  // m1 and y in m2.
  cv::initUndistortRectifyMap(K, D, cv::Mat(), K, {w, h}, CV_32FC1, m1, m2);
  cv::Mat ox(h, w, CV_32F), oy(h, w, CV_32F);
  ASSERT_EQ(oxviCreateMapCameraUndistort_32f_C1R(ox.ptr<float>(), int(ox.step), oy.ptr<float>(), int(oy.step),
                                                 {w, h}, fx, fy, cx, cy, k1, k2, p1, p2, nullptr),
            StatusNoError);
  // The infinity norm is the largest single difference, so the bound of 0.002 pixel holds for
  // every element and not just on average.
  EXPECT_LT(cv::norm(ox, m1, cv::NORM_INF), 2e-3);
  EXPECT_LT(cv::norm(oy, m2, cv::NORM_INF), 2e-3);
  // 8u undistortion against cv::undistort on a smooth image, away from the
  // edges (OpenCV quantises positions to 1/32 pixel).
  cv::Mat img(h, w, CV_8U);
  // Values stay between 28 and 228, clear of 8-bit wrapping, and change by at most 2 a column or 3
  // a row. A position off by 1/64 pixel then moves the result by well under one level.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at<uint8_t>(y, x) = uint8_t(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03));
  cv::Mat peer, ours = cv::Mat::zeros(h, w, CV_8U);
  // The radial undistortion takes no tangential coefficients, so the peer gets zeros for them.
  cv::Mat D2 = (cv::Mat_<double>(1, 4) << k1, k2, 0, 0);
  cv::undistort(img, peer, K, D2, K);
  ASSERT_EQ(oxviUndistortRadial_8u_C1R(img.data, int(img.step), ours.data, int(ours.step), {w, h}, fx, fy, cx,
                                       cy, k1, k2, nullptr),
            StatusNoError);
  int worst = 0;
  // The 8-pixel margin leaves out the edges, where OpenCV blends with its border value while our
  // call leaves pixels without four neighbours untouched.
  for (int y = 8; y < h - 8; ++y)
    for (int x = 8; x < w - 8; ++x) worst = std::max(worst, std::abs(int(ours.at<uint8_t>(y, x)) - peer.at<uint8_t>(y, x)));
  // One level covers values that the slightly different positions push across a rounding boundary.
  EXPECT_LE(worst, 1);
}
#endif

}  // namespace
