// Pyramidal Lucas-Kanade tracking: state size and Init, the image
// operations, the window kernels, the refinement and the run exports.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"
#include "optical_flow_fixture.h"
#include "tracking/optical_flow.h"
#include "tracking/optical_flow_rows.h"

using namespace oxv::flow;
using namespace oxvtest;
using namespace oxvtest::flow;

namespace {

// ---- state size and Init -------------------------------------------------------------------

TEST(OpticalFlowState, GetSizeValues) {
  struct Case {
    int32_t win;
    ImageSize roi;
    int32_t type;
    int32_t bytes;
  };
  // The values split into terms. For 32f with a window of 1 and a 1 x 1 image: 8 * 6 * 6 + 48 * 16
  // + 4 * 224 + 116 = 2068, where 6 is the side plus 5 and 16 is (1 + 2)^2 = 9 rounded up to a
  // multiple of 16. For 16u there are 4 * 6 * 6 = 144 bytes more, 2212.
  const Case cases[] = {
      {5, {640, 480}, DataType8u, 1254046},  {5, {640, 480}, DataType16u, 3788704},
      {5, {640, 480}, DataType32f, 2537404}, {1, {1, 1}, DataType8u, 970},
      {1, {1, 1}, DataType16u, 2212},        {1, {1, 1}, DataType32f, 2068},
  };
  for (const Case& c : cases) {
    // The hint must not change the size, so one expected value serves the three hints.
    for (int32_t hint : {0, 1, 2}) {
      int32_t size = -1;
      ASSERT_EQ(oxviOpticalFlowPyrLKGetSize(c.win, c.roi, c.type, hint, &size), StatusNoError);
      EXPECT_EQ(size, c.bytes) << c.win << " " << c.roi.width << " type " << c.type;
    }
  }
}

// Rows with two bad values show the order: sizes first, then the type, then the output pointer.
// The last five rows have no other flaw and are refused for their total alone.
TEST(OpticalFlowState, GetSizeChecks) {
  struct Case {
    int32_t win;
    ImageSize roi;
    int32_t type;
    bool nullOut;
    StatusCode want;
  };
  // The large rows need care with overflow: 4 * 30005^2 is about 3.6e9 and fits 64 bits, but a
  // window of 2^30 gives roughly 40 * 2^60, which does not. Multiplying in 64 bits and comparing
  // afterwards would not be enough.
  const Case cases[] = {
      {0, {10, 10}, DataType8u, true, StatusSizeError},      // sizes before the pointer
      {5, {10, 0}, 99, true, StatusSizeError},               // height, then the type
      {5, {0, 10}, DataType8u, false, StatusSizeError},
      {5, {10, 10}, DataType16s, true, StatusDataTypeError},  // the type before the pointer
      {5, {10, 10}, 0, false, StatusDataTypeError},
      {5, {10, 10}, DataType32f, true, StatusNullPointer},
      {5, {30000, 30000}, DataType8u, false, StatusSizeTooLarge},   // 4ab above 2^31 - 1
      {5, {0x7FFFFFFF, 1}, DataType32f, false, StatusSizeTooLarge},  // width + 5 wraps 32 bits
      {46000, {1, 1}, DataType16u, false, StatusSizeTooLarge},       // the window term
      {1 << 30, {1, 1}, DataType8u, false, StatusSizeTooLarge},      // 40 n beyond 64 bits
      {INT32_MAX, {1, 1}, DataType32f, false, StatusSizeTooLarge},   // 48 n beyond 64 bits
  };
  for (const Case& c : cases) {
    // A refused call must not touch the output, so 1234 has to survive.
    int32_t size = 1234;
    EXPECT_EQ(oxviOpticalFlowPyrLKGetSize(c.win, c.roi, c.type, 0, c.nullOut ? nullptr : &size),
              c.want);
    EXPECT_EQ(size, 1234);
  }
  // Just below the limit: 8 (a b) + 48 n + 4 m + 116 for 32f.
  int32_t size = 0;
  ASSERT_EQ(oxviOpticalFlowPyrLKGetSize(1, {16000, 16000}, DataType32f, 0, &size), StatusNoError);
  // Here 16005 is the side plus 5, and the 16 below is the square of the window plus 2, rounded up
  // from 9. The total is 2050049980, about 4.5 percent under 2^31 - 1.
  const int64_t a = 16005, m = 12 * 16016 + 32;
  EXPECT_EQ(size, 8 * a * a + 48 * 16 + 4 * m + 116);
}

using InitFn = StatusCode (*)(OpticalFlowPyrLKState**, ImageSize, int32_t, int32_t, uint8_t*);
// Ties each Init export to the type code it has to store in the record; the two tests below loop
// over the table.
struct InitForm {
  InitFn fn;
  int32_t type;
};
const InitForm kInits[] = {{oxviOpticalFlowPyrLKInit_8u_C1R, DataType8u},
                           {oxviOpticalFlowPyrLKInit_16u_C1R, DataType16u},
                           {oxviOpticalFlowPyrLKInit_32f_C1R, DataType32f}};

// Offsets 0 to 15 from a 64-byte boundary give Init each address modulo 16. The 256 bytes are far
// fewer than a full state for 33 x 17 needs, whose 8u planes alone take 4 * 38 * 22 = 3344, so the
// test also relies on Init writing the record and leaving the work memory alone.
TEST(OpticalFlowState, InitLaysTheRecord) {
  alignas(64) uint8_t mem[256];
  for (const InitForm& f : kInits) {
    for (int offset = 0; offset < 16; ++offset) {
      OpticalFlowPyrLKState* st = nullptr;
      ASSERT_EQ(f.fn(&st, {33, 17}, 7, 42, mem + offset), StatusNoError);
      ASSERT_EQ(static_cast<void*>(st), mem + offset);
      // The record lies at the address given, aligned or not: read its bytes.
      OpticalFlowPyrLKState rec;
      std::memcpy(&rec, mem + offset, sizeof rec);
      EXPECT_EQ(rec.roiSize.width, 33);
      EXPECT_EQ(rec.roiSize.height, 17);
      EXPECT_EQ(rec.dataType, f.type);
      EXPECT_EQ(rec.hint, 42);
      EXPECT_EQ(rec.winSize, 7);
      // The two bounds and the remainder check together pin pWork to a single address: the first
      // multiple of 16 at or after the end of the record.
      const uintptr_t end = reinterpret_cast<uintptr_t>(mem + offset) + sizeof(rec);
      const uintptr_t work = reinterpret_cast<uintptr_t>(rec.pWork);
      EXPECT_EQ(work % 16, 0u);
      EXPECT_GE(work, end);
      EXPECT_LT(work, end + 16);
    }
  }
}

// No row gets as far as laying a record, so 64 bytes suffice; the fill pattern shows that a
// refused Init leaves the buffer as it was.
TEST(OpticalFlowState, InitChecks) {
  uint8_t mem[64];
  OpticalFlowPyrLKState* st = nullptr;
  struct Case {
    int32_t win;
    ImageSize roi;
    bool nullPp, nullBuf;
    StatusCode want;
  };
  const Case cases[] = {
      {0, {8, 8}, true, true, StatusSizeError},  // sizes before pointers
      {3, {8, 0}, true, false, StatusSizeError},
      {3, {0, 8}, false, true, StatusSizeError},
      {3, {8, 8}, true, true, StatusNullPointer},
      {3, {8, 8}, false, true, StatusNullPointer},
      {3, {40000, 40000}, false, false, StatusSizeTooLarge},
  };
  for (const InitForm& f : kInits) {
    for (const Case& c : cases) {
      std::memset(mem, 0x5A, sizeof mem);
      EXPECT_EQ(f.fn(c.nullPp ? nullptr : &st, c.roi, c.win, 0, c.nullBuf ? nullptr : mem), c.want);
      for (uint8_t b : mem) ASSERT_EQ(b, 0x5A);
    }
  }
}

// ---- image operations ---------------------------------------------------------------------

int16_t mulScaleReference(int32_t src, int32_t value, int32_t sf) {
  // The product of two 16-bit values is at most 2^30 and ldexp only moves the exponent, so both
  // steps are exact and nearbyint does the sole rounding. It follows the current rounding mode,
  // which by default is to nearest, ties to even.
  const long double p = static_cast<long double>(src) * value;
  const long double scaled = std::nearbyint(std::ldexp(p, -sf));  // ties to even
  return static_cast<int16_t>(scaled > 32767 ? 32767 : (scaled < -32768 ? -32768 : scaled));
}

TEST(OpticalFlowImageOps, MulCScaleWorkedValues) {
  struct Case {
    std::vector<int16_t> src;
    int16_t value;
    int32_t sf;
    std::vector<int16_t> want;
  };
  // 3, 1, -1, -3 halved are 1.5, 0.5, -0.5, -1.5 and round to 2, 0, 0, -2. A negative scale factor
  // multiplies: 20000 at -1 is 40000, which saturates at 32767. At 31 even the largest product,
  // 2^30, is just 0.5 and rounds to 0.
  const Case cases[] = {
      {{3, 1, -1, -3}, 1, 1, {2, 0, 0, -2}},
      {{-32768, 5}, -32768, 30, {1, 0}},
      {{20000, -20000, 3}, 1, -1, {32767, -32768, 6}},
      {{1, -1, 0, 7}, 3, -15, {32767, -32768, 0, 32767}},
      {{10000, -9000, 100}, 4, 0, {32767, -32768, 400}},
      {{123, -5}, 0, 3, {0, 0}},
      {{123, -5}, 7, 31, {0, 0}},
      {{123, -5, 32767}, 1, 0, {123, -5, 32767}},
      {{5, 7, -5, -7}, 2, 2, {2, 4, -2, -4}},   // 2.5 -> 2, 3.5 -> 4
      {{3, 5}, 6, 1, {9, 15}},                  // even value halved first
  };
  for (const Case& c : cases) {
    const int32_t n = static_cast<int32_t>(c.src.size());
    std::vector<int16_t> dst(n, 77);
    ASSERT_EQ(mulCScale_16s_C1RSfs(c.src.data(), 2 * n, c.value, dst.data(), 2 * n, {n, 1}, c.sf),
              StatusNoError);
    EXPECT_EQ(dst, c.want) << "value " << c.value << " sf " << c.sf;
    // In place gives the same.
    std::vector<int16_t> in = c.src;
    ASSERT_EQ(mulCScale_16s_C1RSfs(in.data(), 2 * n, c.value, in.data(), 2 * n, {n, 1}, c.sf),
              StatusNoError);
    EXPECT_EQ(in, c.want);
  }
}

TEST(OpticalFlowImageOps, MulCScaleAgainstReference) {
  const int16_t samples[] = {-32768, -32767, -20001, -1025, -3, -2, -1, 0, 1, 2, 3, 5, 1023,
                             16384, 32767};
  const int16_t values[] = {-32768, -7, -1, 1, 2, 3, 4, 255, 32767};
  const int32_t w = 15;
  std::vector<int16_t> src(2 * 20, 0), dst(2 * 20);
  for (int i = 0; i < w; ++i) src[i] = samples[i];
  // The second row holds the negated halves in reverse order, so a mix-up of the rows shows;
  // -32768 becomes 16384 and still fits.
  for (int i = 0; i < w; ++i) src[20 + i] = static_cast<int16_t>(-samples[w - 1 - i] / 2);
  for (int16_t v : values) {
    // The range runs from -20, where any non-zero product saturates, to 34, where each result is
    // 0.
    for (int32_t sf = -20; sf <= 34; ++sf) {
      std::fill(dst.begin(), dst.end(), int16_t{0x55});
      ASSERT_EQ(mulCScale_16s_C1RSfs(src.data(), 40, v, dst.data(), 40, {w, 2}, sf),
                StatusNoError);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(dst[20 * y + x], mulScaleReference(src[20 * y + x], v, sf))
              << "v " << v << " sf " << sf << " x " << x;
        for (int x = w; x < 20; ++x) ASSERT_EQ(dst[20 * y + x], 0x55);  // gaps untouched
      }
    }
  }
}

TEST(OpticalFlowImageOps, Checks) {
  int16_t s16[4] = {}, d16[4] = {};
  float f[4] = {};
  uint16_t u[4] = {};
  // The empty size goes along with the null pointer to show that the pointer is tested first.
  EXPECT_EQ(mulCScale_16s_C1RSfs(nullptr, 8, 1, d16, 8, {0, 0}, 0), StatusNullPointer);
  EXPECT_EQ(mulCScale_16s_C1RSfs(s16, 8, 1, d16, 8, {0, 1}, 0), StatusSizeError);
  EXPECT_EQ(mulCScale_16s_C1RSfs(s16, -8, 1, d16, 0, {4, 1}, 0), StatusNoError);  // steps unchecked
  EXPECT_EQ(mulC_32f_C1R(f, 16, 2.0f, nullptr, 16, {4, 1}), StatusNullPointer);
  EXPECT_EQ(mulC_32f_C1R(f, 16, 2.0f, f, 16, {4, 0}), StatusSizeError);
  EXPECT_EQ(convert_16u32f_C1R(u, 8, nullptr, 16, {0, 0}), StatusNullPointer);
  EXPECT_EQ(convert_16u32f_C1R(u, 0, f, 16, {0, 1}), StatusSizeError);
  // Unlike mulCScale, the conversion does look at its steps: 0 is refused, yet 1 is accepted
  // further down for a source row of 8 bytes. That last call has a single row, so the step is not
  // needed to reach another one.
  EXPECT_EQ(convert_16u32f_C1R(u, 0, f, 16, {4, 1}), StatusStepError);
  EXPECT_EQ(convert_16u32f_C1R(u, 8, f, 0, {4, 1}), StatusStepError);
  EXPECT_EQ(convert_16u32f_C1R(u, 1, f, 1, {4, 1}), StatusNoError);  // not compared with the row
}

TEST(OpticalFlowImageOps, MulC32fInPlaceAndNot) {
  std::vector<float> a(3 * 7), b(3 * 7, -1.0f);
  for (size_t i = 0; i < a.size(); ++i) a[i] = 1.0f + 0.37f * static_cast<float>(i) - 3.0f;
  // Rows of 5 at a step of 7: the gaps stay.
  ASSERT_EQ(mulC_32f_C1R(a.data(), 28, 0.03125f, b.data(), 28, {5, 3}), StatusNoError);
  // 0.03125 is 2^-5, so the product is exact, ldexp gives the same value, and the comparison needs
  // no tolerance.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(b[7 * y + x], x < 5 ? std::ldexp(a[7 * y + x], -5) : -1.0f);
  std::vector<float> c = a;
  ASSERT_EQ(mulC_32f_C1R(c.data(), 28, 0.03125f, c.data(), 28, {5, 3}), StatusNoError);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(c[7 * y + x], b[7 * y + x]);
}

// 29127 * 3 = 87381 and 43691 * 2 = 87382 lie on either side of the limit. At 87382 there is one
// query for the whole image, whether its rows are packed or have gaps.
TEST(OpticalFlowImageOps, ConvertAsksTheCacheFrom87382Pixels) {
  struct Case {
    int32_t w, h;
    int32_t extraStep;  // 0: packed (one merged row)
    int64_t queries;
    FakeCache cache;
  };
  const Case cases[] = {
      {29127, 3, 0, 0, {0, 16}},     // 87381 pixels: no query
      {43691, 2, 0, 1, {0, 16}},     // 87382: one, streams
      {43691, 2, 6, 1, {0, 16}},     // row by row
      {43691, 2, 0, 1, {-1, 0}},     // failed query: ordinary stores
      {43691, 2, 2, 1, {0, 0x7FFFFFFF}},
      {5, 3, 2, 0, {0, 16}},
  };
  for (const Case& c : cases) {
    ScopedFakeCache scoped(c.cache);
    // Steps are in bytes. An extra 6 adds three 16-bit values to a source row and 12 bytes, three
    // floats, to a destination row, so both stay multiples of their element size.
    const int32_t srcStep = 2 * c.w + c.extraStep;
    const int32_t dstStep = 4 * c.w + 2 * c.extraStep;
    std::vector<uint16_t> src(static_cast<size_t>(srcStep / 2) * c.h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    // The buffer ends right after the last pixel of the last row, without a trailing gap, so a
    // store past that row hits the guard.
    GuardedBuffer dst(static_cast<size_t>(dstStep) * (c.h - 1) + 4 * c.w);
    float* d = reinterpret_cast<float*>(dst.data());
    // Reset directly before the call, so the count belongs to this conversion alone.
    resetFakeCacheQueries();
    ASSERT_EQ(convert_16u32f_C1R(src.data(), srcStep, d, dstStep, {c.w, c.h}), StatusNoError);
    EXPECT_EQ(fakeCacheQueries(), c.queries) << c.w << "x" << c.h;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(d[y * (dstStep / 4) + x], static_cast<float>(src[y * (srcStep / 2) + x]));
  }
}

// ---- window kernels ------------------------------------------------------------------------

TEST(OpticalFlowWindows, RectangleAndUntouchedPixels) {
  // 12 x 9 source; 5 x 5 windows.  Centre x = 0 places the corner at -2.
  const int32_t sw = 12, sh = 9;
  // The three sources hold the same numbers, 0 to 100, so one reference value serves the three
  // kernels.
  std::vector<float> s32(sw * sh);
  std::vector<uint16_t> s16(sw * sh);
  std::vector<uint8_t> s8(sw * sh);
  for (int i = 0; i < sw * sh; ++i) {
    s32[i] = static_cast<float>((i * 37) % 101);
    s16[i] = static_cast<uint16_t>((i * 37) % 101);
    s8[i] = static_cast<uint8_t>((i * 37) % 101);
  }
  struct Case {
    ImagePointF p;
    ImagePoint mn, mx;
  };
  // Bounds are inclusive and count window cells. For {11.5, 6.7} the corner is (9.5, 4.7);
  // interpolation needs a right and a lower neighbour, so the last usable column is 10 and the
  // last row 7, which gives cells up to (1, 3). An empty axis has its maximum below its minimum.
  const Case cases[] = {
      {{5.0f, 4.0f}, {0, 0}, {4, 4}},      // wholly inside
      {{0.25f, 4.0f}, {2, 0}, {4, 4}},     // ix = -2: columns 0, 1 keep their contents
      {{11.5f, 6.7f}, {0, 0}, {1, 3}},     // right and bottom edges
      {{14.0f, 4.0f}, {0, 0}, {-1, 4}},    // ix >= srcW: empty in x
      {{-9.0f, -9.0f}, {5, 5}, {4, 4}},    // wholly above and left
  };
  for (const Case& c : cases) {
    // The fill values cannot come from the sources: those give 0 to 100 as floats and at most
    // 12800 at scale 128, while 0xBEEF is 48879. A stray write therefore shows.
    float d32[25];
    uint16_t d16[25];
    std::fill(std::begin(d32), std::end(d32), -7.0f);
    std::fill(std::begin(d16), std::end(d16), uint16_t{0xBEEF});
    float f16[25];
    std::fill(std::begin(f16), std::end(f16), -7.0f);
    ImagePoint mn{}, mx{};
    ASSERT_EQ(opticalFlowSubpixWindow_32f(s32.data(), 4 * sw, {sw, sh}, d32, 20, {5, 5}, c.p, &mn,
                                          &mx),
              StatusNoError);
    EXPECT_EQ(mn.x, c.mn.x);
    EXPECT_EQ(mn.y, c.mn.y);
    EXPECT_EQ(mx.x, c.mx.x);
    EXPECT_EQ(mx.y, c.mx.y);
    ASSERT_EQ(opticalFlowSubpixWindow_16u32f(s16.data(), 2 * sw, {sw, sh}, f16, 20, {5, 5}, c.p,
                                             &mn, &mx),
              StatusNoError);
    EXPECT_EQ(mx.x, c.mx.x);
    ASSERT_EQ(opticalFlowSubpixWindow_8u16u(s8.data(), sw, {sw, sh}, d16, 10, {5, 5}, c.p, &mn,
                                            &mx, -7),
              StatusNoError);
    EXPECT_EQ(mn.y, c.mn.y);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= c.mn.x && x <= c.mx.x && y >= c.mn.y && y <= c.mx.y;
        if (!inside) {
          EXPECT_EQ(d32[5 * y + x], -7.0f);
          EXPECT_EQ(f16[5 * y + x], -7.0f);
          EXPECT_EQ(d16[5 * y + x], 0xBEEF);
          continue;
        }
        // Bilinear reference at (ix + x + fx, iy + y + fy).
        const float vx = c.p.x - 2.0f, vy = c.p.y - 2.0f;
        const float cx = std::floor(vx), cy = std::floor(vy);
        // The vertical fraction is kept at or above a small floor even on whole rows: y = 4.0
        // would give fy = 0 and takes 1e-6 instead. The horizontal fraction has no floor in this
        // reference.
        const float fx = vx - cx, fy = std::max(vy - cy, 1e-6f);
        const int sx = static_cast<int>(cx) + x, sy = static_cast<int>(cy) + y;
        auto at = [&](int xx, int yy) { return s32[yy * sw + xx]; };
        const float want = (1 - fx) * (1 - fy) * at(sx, sy) + fx * (1 - fy) * at(sx + 1, sy) +
                           (1 - fx) * fy * at(sx, sy + 1) + fx * fy * at(sx + 1, sy + 1);
        EXPECT_NEAR(d32[5 * y + x], want, 1e-3f);
        EXPECT_NEAR(f16[5 * y + x], want, 1e-3f);
        // Scale factor -7 multiplies by 128, so the integer is divided back, and one unit of 1 /
        // 128 is allowed for its rounding.
        EXPECT_NEAR(d16[5 * y + x] / 128.0f, want, 1.0f / 128 + 1e-3f);
      }
    }
  }
}

TEST(OpticalFlowWindows, ValuesAndFloors) {
  // A uniform 8u image of 200 gives 25600 at scale factor -7.
  std::vector<uint8_t> u(20 * 20, 200);
  std::vector<uint16_t> d(7 * 7, 1);
  ImagePoint mn{}, mx{};
  ASSERT_EQ(opticalFlowSubpixWindow_8u16u(u.data(), 20, {20, 20}, d.data(), 14, {7, 7},
                                          {9.37f, 10.81f}, &mn, &mx, -7),
            StatusNoError);
  for (uint16_t v : d) EXPECT_EQ(v, 25600);
  // 32f at an integral point: vertical weights 1 - 1e-6 and 1e-6.  Rows of
  // 0 above rows of 1e6: the row above the step takes 1e6 * 1e-6 = 1.
  std::vector<float> s(8 * 8, 0.0f);
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 8; ++x) s[8 * y + x] = 1e6f;
  // The centre (3, 2) puts the corner at (2, 1), so w[0], w[3] and w[6] begin the image rows 1, 2
  // and 3.
  float w[9];
  ASSERT_EQ(opticalFlowSubpixWindow_32f(s.data(), 32, {8, 8}, w, 12, {3, 3}, {3.0f, 2.0f}, &mn,
                                        &mx),
            StatusNoError);
  EXPECT_EQ(w[0], 0.0f);                // row 1: below it row 2 is 0 too
  EXPECT_NEAR(w[6], 1.0f, 1e-4f);       // row 3: 1e6 below it
  EXPECT_NE(w[6], 0.0f);
  // 16u32f floors at 1e-9: the same step of 65535 leaves 6.55e-5.
  std::vector<uint16_t> s16(8 * 8, 0);
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 8; ++x) s16[8 * y + x] = 65535;
  ASSERT_EQ(opticalFlowSubpixWindow_16u32f(s16.data(), 16, {8, 8}, w, 12, {3, 3}, {3.0f, 2.0f},
                                           &mn, &mx),
            StatusNoError);
  EXPECT_NEAR(w[6], 65535 * 1e-9f, 1e-9f);
  EXPECT_GT(w[6], 0.0f);
  // One column wide: empty in x wherever the window lies.
  std::vector<float> col(6, 1.0f);
  // Interpolation needs a right-hand neighbour, which a single column never has. Emptiness is
  // tested as max = min - 1, since the minimum itself depends on x.
  for (float x : {-3.0f, 0.0f, 0.5f, 4.0f}) {
    ASSERT_EQ(opticalFlowSubpixWindow_32f(col.data(), 4, {1, 6}, w, 12, {3, 3}, {x, 2.0f}, &mn,
                                          &mx),
              StatusNoError);
    EXPECT_EQ(mx.x, mn.x - 1);
  }
}

TEST(OpticalFlowWindows, Checks) {
  std::vector<float> s(16, 0.0f);
  float d[16];
  // Marks that must survive: no refused call in this test may write the lower bounds.
  ImagePoint mn{-5, -5}, mx{-5, -5};
  const ImagePointF p{1.0f, 1.0f};
  struct Case {
    const float* src;
    int32_t srcStep;
    ImageSize sr;
    float* dst;
    int32_t dstStep;
    ImageSize dr;
    ImagePoint* pMax;
    ImagePointF p;
    StatusCode want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows follow the order of the checks: null pointers, sizes, steps shorter than a row, steps
  // that are no multiple of 4, then the position. Four floats take 16 bytes, so a step of 12 is
  // too short; three take 12, so a window step of 18 is long enough and fails on alignment alone.
  const Case cases[] = {
      {nullptr, 0, {0, 0}, d, 0, {0, 0}, &mx, p, StatusNullPointer},
      {s.data(), 16, {4, 4}, d, 16, {4, 4}, nullptr, p, StatusNullPointer},
      {s.data(), 0, {4, 0}, d, 0, {4, 4}, &mx, p, StatusSizeError},
      {s.data(), 0, {4, 4}, d, 0, {0, 4}, &mx, p, StatusSizeError},
      {s.data(), 12, {4, 4}, d, 2, {4, 4}, &mx, p, StatusStepError},
      {s.data(), 16, {4, 4}, d, 12, {4, 4}, &mx, p, StatusStepError},
      {s.data(), 18, {4, 4}, d, 15, {3, 3}, &mx, p, StatusStepAlignmentError},
      {s.data(), 16, {4, 4}, d, 18, {3, 3}, &mx, p, StatusStepAlignmentError},
      {s.data(), 16, {4, 4}, d, 16, {4, 4}, &mx, {nan, 1.0f}, StatusBadArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opticalFlowSubpixWindow_32f(c.src, c.srcStep, c.sr, c.dst, c.dstStep, c.dr, c.p, &mn,
                                          c.pMax),
              c.want);
    EXPECT_EQ(mn.x, -5);
  }
  // 8u16u: only an odd window step is misaligned; 16u32f: an odd source step.
  std::vector<uint8_t> s8(16, 0);
  uint16_t d16[16];
  EXPECT_EQ(opticalFlowSubpixWindow_8u16u(s8.data(), 5, {4, 4}, d16, 9, {3, 3}, p, &mn, &mx, -7),
            StatusStepAlignmentError);
  // The odd source step of 5 gets through here, as bytes need no alignment, and the call goes on
  // to refuse the NaN position.
  EXPECT_EQ(opticalFlowSubpixWindow_8u16u(s8.data(), 5, {4, 4}, d16, 8, {3, 3}, {nan, nan}, &mn,
                                          &mx, -7),
            StatusBadArgument);
  std::vector<uint16_t> u16(20, 0);
  EXPECT_EQ(opticalFlowSubpixWindow_16u32f(u16.data(), 9, {4, 4}, d, 12, {3, 3}, p, &mn, &mx),
            StatusStepAlignmentError);
  EXPECT_EQ(mn.x, -5);
}

TEST(OpticalFlowWindows, ScharrWindows) {
  struct Case {
    int rows, cols;
    int kind;  // 0 constant, 1 ramp (value = column), 2 rows ramp, 3 random
  };
  // The output is two smaller than the source in each dimension, so 2 x 5 and 5 x 2 produce
  // nothing and must leave both outputs alone, while 3 x 3 yields a single value.
  const Case cases[] = {{2, 5, 0}, {5, 2, 1}, {3, 3, 0}, {4, 7, 1}, {6, 5, 2}, {9, 11, 3}};
  for (const Case& c : cases) {
    std::vector<float> src(c.rows * c.cols);
    std::vector<int16_t> src16(c.rows * c.cols);
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.cols; ++x) {
        const int v = c.kind == 0 ? 9 : c.kind == 1 ? x : c.kind == 2 ? 3 * y
                                                         : (x * 7919 + y * 104729) % 251;
        src[y * c.cols + x] = static_cast<float>(v);
        // The 16-bit source is the same value at the 8u windows' scale of 128; the largest here,
        // 250 * 128 = 32000, still fits.
        src16[y * c.cols + x] = static_cast<int16_t>(v * 128);
      }
    std::vector<float> dx(c.rows * c.cols, -99.0f), dy(c.rows * c.cols, -99.0f);
    std::vector<int16_t> ex(c.rows * c.cols, -99), ey(c.rows * c.cols, -99);
    std::vector<float> diff(c.rows * c.cols), smooth(c.rows * c.cols);
    opticalFlowScharrWindow_32f(src.data(), 4 * c.cols, c.rows, c.cols, dx.data(), 4 * c.cols,
                                dy.data(), 4 * c.cols, diff.data(), smooth.data());
    opticalFlowScharrWindow_8u(src16.data(), 2 * c.cols, c.rows, c.cols, ex.data(), 2 * c.cols,
                               ey.data(), 2 * c.cols, diff.data(), smooth.data());
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.cols; ++x) {
        const bool written = y < c.rows - 2 && x < c.cols - 2;
        if (!written) {
          EXPECT_EQ(dx[y * c.cols + x], -99.0f);
          EXPECT_EQ(ey[y * c.cols + x], -99);
          continue;
        }
        auto s = [&](int yy, int xx) { return static_cast<double>(src[yy * c.cols + xx]); };
        // The output at (y, x) takes the 3 x 3 block that starts there, so it is the gradient of
        // the source pixel one row down and one column to the right.
        double gx = 0, gy = 0;
        const double k[3] = {3, 10, 3};
        for (int i = 0; i < 3; ++i) {
          gx += k[i] * (s(y + i, x + 2) - s(y + i, x));
          gy += k[i] * (s(y + 2, x + i) - s(y, x + i));
        }
        // Dividing by 32 normalises: the weights add up to 16 and the difference spans two pixels,
        // so a ramp of 1 per column gives exactly 1. The 16-bit output starts from values 128
        // times as large, hence the factor 128 / 32 = 4 below.
        EXPECT_NEAR(dx[y * c.cols + x], gx / 32, 1e-4) << c.kind;
        EXPECT_NEAR(dy[y * c.cols + x], gy / 32, 1e-4);
        EXPECT_NEAR(ex[y * c.cols + x], gx * 4, 0.5);
        EXPECT_NEAR(ey[y * c.cols + x], gy * 4, 0.5);
        if (c.kind == 1) {
          EXPECT_EQ(dx[y * c.cols + x], 1.0f);
          EXPECT_EQ(dy[y * c.cols + x], 0.0f);
        }
      }
    }
  }
}

TEST(OpticalFlowWindows, BilinearWindow16s) {
  const int sw = 9, sh = 6;
  std::vector<int16_t> src(sw * sh);
  for (int i = 0; i < sw * sh; ++i) src[i] = static_cast<int16_t>((i * 3001) % 20001 - 10000);
  for (int height : {1, 2, 3, 5}) {
    const int width = 7;
    alignas(16) float wts[16];
    const float w4[4] = {0.375f, 0.125f, 0.375f, 0.125f};
    // Each of the four weights is repeated four times, one 16-byte group per weight, in the order
    // top left, top right, bottom left, bottom right.
    for (int i = 0; i < 16; ++i) wts[i] = w4[i / 4];
    std::vector<int16_t> dst(8 * 6, 555);
    // The first two distances run from the end of a row to the start of the next, in bytes: 2 * (9
    // - 7) = 4 and 2 * (8 - 7) = 2. The last two are the whole steps, 18 and 16, and both forms
    // must describe the same layout.
    opticalFlowBilinearWindow_16s(src.data(), dst.data(), wts, 2 * (sw - width), 2 * (8 - width),
                                  height, width, 2 * sw, 16);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        if (y >= height || x >= width) {
          EXPECT_EQ(dst[8 * y + x], 555);
          continue;
        }
        // The weights are multiples of 1/8, so v is exact and true ties can occur, which nearbyint
        // takes to the even neighbour.
        const double v = 0.375 * src[y * sw + x] + 0.125 * src[y * sw + x + 1] +
                         0.375 * src[(y + 1) * sw + x] + 0.125 * src[(y + 1) * sw + x + 1];
        EXPECT_EQ(dst[8 * y + x], static_cast<int16_t>(std::nearbyint(v)));
      }
  }
}

// ---- refinement ----------------------------------------------------------------------------

TEST(OpticalFlowRefine, GramSums8uOfAStrongEdge) {
  // A 0 / 255 horizontal edge across a window of 21: Iy = 4 * 4080 along the
  // edge rows, so one row's sum of Iy^2 is 21 * 16320^2 > 2^32.
  const int w = 21, dw = w + 2;
  // The planes are 23 wide: the window of 21 plus a border of one on each side, which the sums
  // have to leave out.
  std::vector<uint16_t> a(dw * dw), b(dw * dw);
  std::vector<int16_t> ix(dw * dw), iy(dw * dw);
  for (int y = 0; y < dw; ++y)
    for (int x = 0; x < dw; ++x) {
      const int i = y * dw + x;
      const bool low = y > dw / 2 + (x % 3 == 0 ? 1 : 0);
      a[i] = low ? 255 * 128 : 0;
      // a - b is 128 below the edge and -5 above it, so the products with the derivatives take
      // both signs.
      b[i] = static_cast<uint16_t>(low ? 254 * 128 : 5);
      iy[i] = (y == dw / 2 || y == dw / 2 + 1) ? 16320 : static_cast<int16_t>(-(x * y) % 700);
      ix[i] = static_cast<int16_t>(x % 2 ? 16320 : -16320);
    }
  const GramSums s = windowSums8u(a.data(), b.data(), ix.data(), iy.data(), dw, {0, 0}, {20, 20});
  // The sums are integers far below 2^53, so a double holds them exactly and the results are
  // compared without a tolerance.
  long double gxx = 0, gxy = 0, gyy = 0, bx = 0, by = 0;
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = (y + 1) * dw + x + 1;
      const long double dx = ix[i], dy = iy[i];
      const long double diff = static_cast<long double>(a[i]) - b[i];
      gxx += dx * dx;
      gxy += dx * dy;
      gyy += dy * dy;
      bx += diff * dx;
      by += diff * dy;
    }
  EXPECT_EQ(s.gxx, static_cast<double>(gxx));
  EXPECT_EQ(s.gxy, static_cast<double>(gxy));
  EXPECT_EQ(s.gyy, static_cast<double>(gyy));
  EXPECT_EQ(s.bx, static_cast<double>(bx));
  EXPECT_EQ(s.by, static_cast<double>(by));
  // Confirms that the input really passes 2^32; a sum kept in 32 bits would have wrapped.
  EXPECT_GT(s.gyy, 4294967296.0);
}

// One level of a given pair of 8u / 16u / 32f images, refined directly.
template <typename T>
Refinement refineOnce(int32_t type, const Image<T>& i1, const Image<T>& i2, ImagePointF p,
                      ImagePointF g, int32_t w, int32_t maxIter, float threshold) {
  WindowMemory mem(type, w);
  const LevelImages L{i1.data(), i1.step(), i2.data(), i2.step(), {i1.w, i1.h},
                      nullptr, nullptr, 0};
  return refineLevel(type, L, p, g.x, g.y, mem.windows(), w, maxIter, threshold);
}

TEST(OpticalFlowRefine, Outcomes8u) {
  const Image<uint8_t> flat = Image<uint8_t>::filled(40, 40, 90);
  const Image<uint8_t> tex = texture8u(40, 40, 0.0f, 0.0f);
  // Uniform: singular in the first iteration.
  Refinement r = refineOnce<uint8_t>(DataType8u, flat, flat, {20, 20}, {20, 20}, 9, 10, 0.01f);
  // A flat image has zero gradients, so the 2 x 2 system for the step has no unique solution.
  EXPECT_EQ(r.outcome, Outcome::kLostSingular);
  // Identical windows: error exactly 0, no motion.
  r = refineOnce<uint8_t>(DataType8u, tex, tex, {20, 20}, {20, 20}, 9, 10, 0.01f);
  EXPECT_EQ(r.outcome, Outcome::kTracked);
  EXPECT_EQ(r.error, 0.0f);
  EXPECT_NEAR(r.gx, 20.0f, 1e-3f);
  // One intensity step everywhere: with one iteration the error is that of
  // the windows before the step, exactly 1.
  Image<uint8_t> plus = tex;
  // The cast wraps 255 to 0, so the exact error of 1 below holds only while the texture stays
  // under 255 in the window.
  for (auto& v : plus.px) v = static_cast<uint8_t>(v + 1);
  r = refineOnce<uint8_t>(DataType8u, tex, plus, {20, 20}, {20, 20}, 9, 1, 0.0f);
  EXPECT_EQ(r.outcome, Outcome::kTracked);
  EXPECT_EQ(r.error, 1.0f);
  // Far estimate: lost with that estimate.
  r = refineOnce<uint8_t>(DataType8u, tex, tex, {20, 20}, {500.5f, -300}, 9, 10, 0.01f);
  // The estimate comes back unchanged, although the window around it holds no pixel of the image.
  EXPECT_EQ(r.outcome, Outcome::kLostEmpty);
  EXPECT_EQ(r.gx, 500.5f);
  EXPECT_EQ(r.gy, -300.0f);
  // A window wholly outside the first image: D empty, so R empty.
  r = refineOnce<uint8_t>(DataType8u, tex, tex, {-30, 20}, {20, 20}, 9, 10, 0.01f);
  EXPECT_EQ(r.outcome, Outcome::kLostEmpty);
  // A NaN point: the previous window is refused.
  r = refineOnce<uint8_t>(DataType8u, tex, tex, {std::nanf(""), 20}, {20, 20}, 9, 10, 0.01f);
  EXPECT_EQ(r.outcome, Outcome::kPrevFailed);
  // A NaN estimate: the next window is refused.
  r = refineOnce<uint8_t>(DataType8u, tex, tex, {20, 20}, {20, std::nanf("")}, 9, 10, 0.01f);
  EXPECT_EQ(r.outcome, Outcome::kLostNext);
}

TEST(OpticalFlowRefine, ErrorOfOneIterationIsThatOfTheStartWindows) {
  // Integral p and g: the windows hold exact pixels, so the error after one
  // iteration is the RMS difference of the two images over the rectangle
  // minus its last row and column.
  const Image<uint8_t> i1 = texture8u(30, 30, 0.0f, 0.0f);
  const Image<uint8_t> i2 = texture8u(30, 30, 0.6f, -0.3f);
  const Image<float> f1 = toFloat(i1), f2 = toFloat(i2);
  struct Case {
    ImagePointF p;
    int w;
    int x0, y0, x1, y1;  // error range in image coordinates, inclusive
  };
  // The second window, centred at x = 2 and reaching 3 to each side, covers columns -1 to 5;
  // column -1 does not exist and the last is dropped, which leaves 0 to 4. The third covers rows
  // 24 to 32, is cut at 28, the last row with a lower neighbour, and then loses that one too.
  const Case cases[] = {{{15, 15}, 7, 12, 12, 17, 17}, {{2, 15}, 7, 0, 12, 4, 17},
                        {{15, 28}, 9, 11, 24, 18, 27}};
  for (const Case& c : cases) {
    double s = 0;
    for (int y = c.y0; y <= c.y1; ++y)
      for (int x = c.x0; x <= c.x1; ++x) {
        const double d = double(i1.at(x, y)) - double(i2.at(x, y));
        s += d * d;
      }
    const float want =
        static_cast<float>(std::sqrt(s / ((c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1))));
    Refinement r = refineOnce<uint8_t>(DataType8u, i1, i2, c.p, c.p, c.w, 1, 0.0f);
    ASSERT_EQ(r.outcome, Outcome::kTracked);
    EXPECT_NEAR(r.error, want, 1e-6f) << c.p.x << "," << c.p.y;
    r = refineOnce<float>(DataType32f, f1, f2, c.p, c.p, c.w, 1, 0.0f);
    ASSERT_EQ(r.outcome, Outcome::kTracked);
    // 32f windows at integral rows carry the 1e-6 floor of fy.
    EXPECT_NEAR(r.error, want, 2e-3f);
    // One step was taken: a second one moves the estimate further.
    const Refinement r2 = refineOnce<float>(DataType32f, f1, f2, c.p, c.p, c.w, 2, 0.0f);
    EXPECT_NE(r2.gx, r.gx);
  }
}

}  // namespace

// ---- vector rows -----------------------------------------------------------------------------
namespace {

TEST(OpticalFlowRows, VectorRowsMatchThePlainOnes) {
  const FlowRows* vec = vectorRows();
  if (vec == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  const FlowRows& plain = plainRows();
  uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat with short periods, so they are shifted out. The
    // fixed seed makes each run use the same data.
    return seed >> 8;
  };
  // Lengths from 1 to 70 cover rows shorter than a vector, whole vectors and remainders of
  // different sizes.
  for (int64_t n = 1; n <= 70; ++n) {
    // Rows end at a guard page, so a read past n + 1 elements faults.
    GuardedBuffer s0b(2 * (n + 1)), s1b(2 * (n + 1)), dvb(2 * n), dpb(2 * n);
    auto* s0 = reinterpret_cast<int16_t*>(s0b.data());
    auto* s1 = reinterpret_cast<int16_t*>(s1b.data());
    // Each output needs its right neighbour, hence n + 1 inputs. The range of +-16320 is that of
    // the 8u derivatives, 4 * 16 * 255.
    for (int64_t i = 0; i <= n; ++i) {
      s0[i] = static_cast<int16_t>(static_cast<int32_t>(next() % 32641) - 16320);
      s1[i] = static_cast<int16_t>(static_cast<int32_t>(next() % 32641) - 16320);
    }
    const float w[4] = {0.3f * 0.6f, 0.7f * 0.6f, 0.3f * 0.4f, 0.7f * 0.4f};
    auto* dv = reinterpret_cast<int16_t*>(dvb.data());
    auto* dp = reinterpret_cast<int16_t*>(dpb.data());
    vec->bilinear16s(s0, s1, dv, n, w);
    plain.bilinear16s(s0, s1, dp, n, w);
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(dv[i], dp[i]) << n << " " << i;

    // Gradient window rows: the source row of n + 2 values and every output
    // row end at a guard page; the values span the 16s window range.
    {
      GuardedBuffer srcb(2 * (n + 2)), hdv(4 * n), hsv(4 * n), hdp(4 * n), hsp(4 * n);
      auto* src = reinterpret_cast<int16_t*>(srcb.data());
      // Indices divisible by 6 take the extremes: 32640, which is 255 * 128, when also divisible
      // by 4 (0, 12, 24), and 0 otherwise (6, 18).
      for (int64_t i = 0; i < n + 2; ++i)
        src[i] = static_cast<int16_t>(i % 6 == 0 ? 32640 * (i % 4 == 0) : next() % 32641);
      auto* hd = reinterpret_cast<float*>(hdv.data());
      auto* hs = reinterpret_cast<float*>(hsv.data());
      auto* hdr = reinterpret_cast<float*>(hdp.data());
      auto* hsr = reinterpret_cast<float*>(hsp.data());
      vec->scharrAcross8u(src, hd, hs, n);
      plain.scharrAcross8u(src, hdr, hsr, n);
      for (int64_t i = 0; i < n; ++i) {
        ASSERT_EQ(hd[i], float(src[i + 2]) - float(src[i])) << n << " " << i;
        ASSERT_EQ(hdr[i], hd[i]) << n << " " << i;
        // Compared byte by byte, because == would accept -0.0 for 0.0.
        ASSERT_EQ(std::memcmp(&hs[i], &hsr[i], 4), 0) << n << " " << i;
      }
      std::vector<float> rowsIn(5 * static_cast<size_t>(n));
      // The factor 0.75 gives the inputs fractions, so that rounding to 16 bits can depend on the
      // mode set below.
      for (float& v : rowsIn) v = static_cast<float>(static_cast<int32_t>(next() % 65281) - 32640) * 0.75f;
      const float* r = rowsIn.data();
      GuardedBuffer xv(2 * n), yv(2 * n), xp(2 * n), yp(2 * n);
      auto* ox = reinterpret_cast<int16_t*>(xv.data());
      auto* oy = reinterpret_cast<int16_t*>(yv.data());
      auto* oxr = reinterpret_cast<int16_t*>(xp.data());
      auto* oyr = reinterpret_cast<int16_t*>(yp.data());
      for (int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        const int saved = std::fegetround();
        std::fesetround(mode);
        vec->scharrDown8u(r, r + n, r + 2 * n, r + 3 * n, r + 4 * n, ox, oy, n);
        plain.scharrDown8u(r, r + n, r + 2 * n, r + 3 * n, r + 4 * n, oxr, oyr, n);
        // The mode goes back before the checks: a failing ASSERT leaves the function at once, and
        // the changed mode would then reach later tests.
        std::fesetround(saved);
        for (int64_t i = 0; i < n; ++i) {
          ASSERT_EQ(ox[i], oxr[i]) << n << " " << i << " " << mode;
          ASSERT_EQ(oy[i], oyr[i]) << n << " " << i << " " << mode;
        }
      }
    }

    // Blocks of 1 to 3 rows, 3 elements apart beyond the row; the last row
    // ends at the guard page.
    for (int64_t rows = 1; rows <= 3; ++rows) {
      const int64_t stride = n + 3, count = (rows - 1) * stride + n;
      GuardedBuffer ab(2 * count), bb(2 * count), xb(2 * count), yb(2 * count);
      auto* a = reinterpret_cast<uint16_t*>(ab.data());
      auto* b = reinterpret_cast<uint16_t*>(bb.data());
      auto* ix = reinterpret_cast<int16_t*>(xb.data());
      auto* iy = reinterpret_cast<int16_t*>(yb.data());
      for (int64_t i = 0; i < count; ++i) {
        a[i] = static_cast<uint16_t>(next() % 32641);
        b[i] = static_cast<uint16_t>(i % 5 == 0 ? 32640 - a[i] : next() % 32641);
        ix[i] = static_cast<int16_t>(i % 7 == 0 ? -16320 : static_cast<int32_t>(next() % 32641) - 16320);
        iy[i] = static_cast<int16_t>(i % 4 == 0 ? 16320 : static_cast<int32_t>(next() % 32641) - 16320);
      }
      // One squared difference can reach 32640^2, about 1.07e9, so a few of them already exceed 32
      // bits and the reference adds in 64.
      int64_t ref[6] = {0, 0, 0, 0, 0, 0};
      for (int64_t y = 0; y < rows; ++y)
        for (int64_t i = y * stride; i < y * stride + n; ++i) {
          const int64_t dx = ix[i], dy = iy[i], diff = int64_t{a[i]} - b[i];
          ref[0] += dx * dx;
          ref[1] += dx * dy;
          ref[2] += dy * dy;
          ref[3] += diff * dx;
          ref[4] += diff * dy;
          ref[5] += diff * diff;
        }
      for (bool gram : {true, false}) {
        // With gram false only the last two of the five sums are written, so the sevens must stay
        // in the first three.
        int64_t ov[5] = {7, 7, 7, 7, 7}, op[5] = {7, 7, 7, 7, 7};
        vec->sums8u(a, b, ix, iy, stride, rows, n, gram, ov);
        plain.sums8u(a, b, ix, iy, stride, rows, n, gram, op);
        for (int k = 0; k < 5; ++k) {
          const bool set = gram || k >= 3;
          ASSERT_EQ(op[k], set ? ref[k] : 7) << n << " " << rows << " " << k;
          ASSERT_EQ(ov[k], set ? ref[k] : 7) << n << " " << rows << " " << k;
        }
      }
      ASSERT_EQ(vec->sqDiff8u(a, b, stride, rows, n), ref[5]);
      ASSERT_EQ(plain.sqDiff8u(a, b, stride, rows, n), ref[5]);
    }
  }
}

TEST(OpticalFlowRows, TrackingIsTheSameWithPlainKernels) {
  const Image<uint8_t> a = texture8u(120, 90, 0, 0), b = texture8u(120, 90, 1.4f, 0.9f);
  Pyramid<uint8_t> p1(a, 2), p2(b, 2);
  std::vector<ImagePointF> prev;
  // The points run diagonally from (10, 12) to about (102.4, 78.7), which keeps the level 0
  // windows, 10 pixels to each side, just within 120 x 90 at the start.
  for (int i = 0; i < 40; ++i) prev.push_back({10.0f + 2.37f * i, 12.0f + 1.71f * i});
  std::vector<ImagePointF> out[2];
  std::vector<float> err[2];
  for (int k = 0; k < 2; ++k) {
    // The kernel choice lasts until the end of the pass, so it must be made before the tracking
    // call and stay in scope around it.
    oxv::simd::ScopedKernelChoice choice(k == 1);
    State st(DataType8u, {120, 90}, 21);
    out[k] = prev;
    err[k].assign(prev.size(), 0.0f);
    std::vector<int8_t> status(prev.size());
    ASSERT_EQ(oxviOpticalFlowPyrLK_8u_C1R(p1.rec, p2.rec, prev.data(), out[k].data(), status.data(),
                                          err[k].data(), 40, 21, 2, 30, 0.01f, st.st),
              StatusNoError);
  }
  // Equality is exact because the kernels must agree bit for bit; a single rounding difference
  // would be carried on by the iterations and from level to level.
  for (size_t i = 0; i < prev.size(); ++i) {
    EXPECT_EQ(out[0][i].x, out[1][i].x);
    EXPECT_EQ(out[0][i].y, out[1][i].y);
    EXPECT_EQ(err[0][i], err[1][i]);
  }
}

}  // namespace
