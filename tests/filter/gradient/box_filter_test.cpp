// The 32f box filter with border: every result to the bit against a plain
// reference written here (scaled row sums, a ring of mH rows added in ring
// order every 35 rows of a piece and a running sum between, the pieces'
// rows counted from their first row) on the image padded by the border
// rule; odd and even masks, masks over the region, every kind with subsets
// of the flags; sources holding only the declared pixels, padded
// destinations, buffers of exactly the reported size at every 64-byte
// offset behind a guard page; the same call in place.  Then worked values,
// the check order, the sizes, the overlap rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filter/gradient/box_kernels.h"
#include "filter/gradient/gradient.h"
#include "frame/simd.h"
#include "gradient_test_support.h"
#include "guarded.h"

namespace {

using namespace oxv::gradient;
using Image = gradtest::SourceImageT<float>;

struct Mask {
  int64_t w, h;
  int64_t aL() const { return (w - 1) / 2; }
  int64_t aR() const { return w - 1 - aL(); }
  int64_t aT() const { return (h - 1) / 2; }
  int64_t aB() const { return h - 1 - aT(); }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Reflection about the ends of [lo, hi) without repeating them, as far as
// needed; a run of one pixel gives that pixel.
int64_t foldInto(int64_t v, int64_t lo, int64_t hi) {
  const int64_t n = hi - lo;
  if (n == 1) return lo;
  int64_t r = v - lo;
  while (r < 0 || r >= n) {
    if (r < 0) r = -r;
    if (r >= n) r = 2 * (n - 1) - r;
  }
  return lo + r;
}

// The source extended by the border: coordinates inside the region or
// beyond a flagged side (as deep as the mask reaches) are read; others are
// replicated, mirrored over that extent, or the value.
struct Padded {
  const Image& s;
  int64_t W, H;
  int64_t xlo, xhi, ylo, yhi;
  int kind;
  float value;
  Padded(const Image& img, Mask m, uint32_t border, float v)
      : s(img), W(img.width()), H(img.height()), value(v) {
    const uint32_t f = border & 0xF0;
    xlo = (f & BorderInMemLeft) ? -m.aL() : 0;
    xhi = W + ((f & BorderInMemRight) ? m.aR() : 0);
    ylo = (f & BorderInMemTop) ? -m.aT() : 0;
    yhi = H + ((f & BorderInMemBottom) ? m.aB() : 0);
    const uint32_t low = border & 7;
    kind = low == 3 ? 3 : low == 1 ? 1 : 6;
  }
  bool resolve(int64_t v, int64_t lo, int64_t hi, int64_t* out) const {
    if (v >= lo && v < hi) return *out = v, true;
    if (kind == 6) return false;
    if (kind == 1) return *out = v < lo ? lo : hi - 1, true;
    return *out = foldInto(v, lo, hi), true;
  }
  float operator()(int64_t x, int64_t y) const {
    int64_t r, c;
    if (!resolve(y, ylo, yhi, &r) || !resolve(x, xlo, xhi, &c)) return value;
    return s.at(c, r);
  }
};

// The kernel over rows [y0, y1) of the padded image, every column.
void referenceBand(const Padded& p, Mask m, int64_t y0, int64_t y1, std::vector<float>& out) {
  const float scale = static_cast<float>(1.0 / static_cast<double>(m.w * m.h));
  const int64_t W = p.W;
  auto rowSums = [&](int64_t y) {
    std::vector<float> r(static_cast<size_t>(W));
    for (int64_t x = 0; x < W; ++x) {
      float acc = p(x - m.aL(), y);
      for (int64_t i = 1; i < m.w; ++i) acc += p(x - m.aL() + i, y);
      r[size_t(x)] = acc * scale;
    }
    return r;
  };
  std::vector<std::vector<float>> ring(size_t(m.h));
  // Source row y0 - aT + i goes to ring row i mod mH.
  for (int64_t i = 0; i + 1 < m.h; ++i) ring[size_t(i % m.h)] = rowSums(y0 - m.aT() + i);
  for (int64_t j = 0; y0 + j < y1; ++j) {
    const int64_t y = y0 + j;
    const size_t slot = size_t((j + m.h - 1) % m.h);
    std::vector<float> entering = rowSums(y + m.aB());
    float* o = &out[size_t(y * W)];
    if (j % 35 == 0 || m.h == 1) {
      ring[slot] = entering;
      for (int64_t x = 0; x < W; ++x) {
        float acc = ring[0][size_t(x)];
        for (int64_t k = 1; k < m.h; ++k) acc += ring[size_t(k)][size_t(x)];
        o[x] = acc;
      }
    } else {
      for (int64_t x = 0; x < W; ++x) o[x] = (o[x - W] - ring[slot][size_t(x)]) + entering[size_t(x)];
      ring[slot] = entering;
    }
  }
}

// The pieces' rows: the top strip [0, aT) unless the top is in memory or
// not needed, the bottom strip (2 rows for a mask 2 high, else aB), the
// middle; one piece when every side is in memory or the mask reaches over
// the region.
std::vector<float> reference(const Padded& p, Mask m, uint32_t border) {
  const int64_t W = p.W, H = p.H;
  uint32_t f = border & 0xF0;
  if (m.w <= 2) f |= BorderInMemLeft;
  if (m.w == 1) f |= BorderInMemRight;
  if (m.h <= 2) f |= BorderInMemTop;
  if (m.h == 1) f |= BorderInMemBottom;
  std::vector<float> out(size_t(W * H));
  if (f == 0xF0 || m.w >= W || m.h >= H) {
    referenceBand(p, m, 0, H, out);
    return out;
  }
  const int64_t t = (f & BorderInMemTop) ? 0 : m.aT();
  const int64_t b = (f & BorderInMemBottom) ? 0 : (m.h == 2 ? 2 : m.aB());
  if (t > 0) referenceBand(p, m, 0, t, out);
  referenceBand(p, m, t, H - b, out);
  if (b > 0) referenceBand(p, m, H - b, H, out);
  return out;
}

int32_t bufferSize(int64_t w, int64_t h, Mask m) {
  int32_t size = -1;
  EXPECT_EQ(boxFilterBorderGetBufferSize(ImageSize{int32_t(w), int32_t(h)},
                                         ImageSize{int32_t(m.w), int32_t(m.h)}, DataType32f, 1,
                                         &size),
            StatusNoError);
  return size;
}

// The call with a buffer of exactly the reported size starting `misalign`
// bytes past a 64-byte boundary; the bytes around it must keep their
// canaries.  With misalign 0 the buffer ends at a guard page instead.
StatusCode runBox(const Image& src, float* dst, int32_t dstStep, Mask m, uint32_t border,
                  const float* value, size_t misalign) {
  const size_t size = static_cast<size_t>(bufferSize(src.width(), src.height(), m));
  const ImageSize roi{int32_t(src.width()), int32_t(src.height())};
  const ImageSize mask{int32_t(m.w), int32_t(m.h)};
  if (misalign == 0) {
    oxvtest::GuardedBuffer buffer(size);
    std::memset(buffer.data(), 0x7F, size);
    return boxFilterBorder_32f_C1R(src.region(), src.stepBytes(), dst, dstStep, roi, mask, border,
                                   value, buffer.data());
  }
  std::vector<uint8_t> mem(size + 192, 0x5A);
  uint8_t* base = mem.data() + (64 - reinterpret_cast<uintptr_t>(mem.data()) % 64) % 64;
  uint8_t* p = base + misalign;
  const StatusCode st = boxFilterBorder_32f_C1R(src.region(), src.stepBytes(), dst, dstStep, roi,
                                                mask, border, value, p);
  for (uint8_t* q = mem.data(); q < mem.data() + mem.size(); ++q)
    if ((q < p || q >= p + size) && *q != 0x5A) {
      ADD_FAILURE() << "buffer byte " << (q - p) << " of " << size << " written, start offset "
                    << misalign;
      break;
    }
  return st;
}

std::unique_ptr<Image> makeSource(int64_t w, int64_t h, Mask m, uint32_t border, int variant) {
  const uint32_t f = border & 0xF0;
  auto img = std::make_unique<Image>(w, h, (f & 0x10) ? m.aT() : 0, (f & 0x20) ? m.aB() : 0,
                                     (f & 0x40) ? m.aL() : 0, (f & 0x80) ? m.aR() : 0, variant % 3,
                                     variant % 2 == 1, false);
  img->fillRandom(40u + uint32_t(variant), -50.0f, 150.0f);
  return img;
}

// One case out of place against the reference, then in place: false after
// a failure.
bool checkCase(int64_t w, int64_t h, Mask m, uint32_t border, int variant) {
  const float value = 7.25f;
  auto src = makeSource(w, h, m, border, variant);
  oxvtest::GuardedPlane<float> dst(w, h, 1, (w + variant % 4) * 4);
  EXPECT_EQ(runBox(*src, dst.data(), dst.step32(), m, border, &value, size_t(variant % 64)),
            StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  const std::vector<float> want = reference(Padded(*src, m, border, value), m, border);
  int bad = 0;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      if (!sameBits(dst.at(x, y), want[size_t(y * w + x)]) && bad++ < 3)
        ADD_FAILURE() << w << "x" << h << " mask " << m.w << "x" << m.h << " border "
                      << gradtest::borderName(border) << " variant " << variant << " at (" << x
                      << ", " << y << "): " << dst.at(x, y) << " vs " << want[size_t(y * w + x)];
  // In place: the separate planes' bytes.
  EXPECT_EQ(runBox(*src, src->region(), src->stepBytes(), m, border, &value, size_t(63 - variant % 64)),
            StatusNoError);
  for (int64_t y = 0; y < h && bad == 0; ++y)
    for (int64_t x = 0; x < w; ++x)
      if (!sameBits(src->at(x, y), dst.at(x, y)) && bad++ < 3)
        ADD_FAILURE() << w << "x" << h << " mask " << m.w << "x" << m.h << " border "
                      << gradtest::borderName(border) << " in place differs at (" << x << ", "
                      << y << ")";
  return bad == 0;
}

std::vector<uint32_t> borders() {
  std::vector<uint32_t> out;
  for (uint32_t kind : {1u, 3u, 6u, 0u, 0x0Du})
    for (uint32_t flags : {0x00, 0x10, 0x20, 0x40, 0x80, 0x30, 0xC0, 0x90, 0xF0})
      out.push_back(kind | flags);
  return out;
}

TEST(BoxFilter, MatchTheReferenceOnEveryPieceAndBorderAndRunInPlace) {
  struct Size {
    int64_t w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 3}, {5, 5}, {6, 7}, {20, 20}, {9, 80}, {37, 45}};
  const Mask masks[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3},
                        {4, 4}, {5, 5}, {4, 7}, {9, 9}, {15, 3}, {2, 1}, {1, 2}};
  const bool vectors = boxVectorKernels() != nullptr;
  int variant = 0;
  for (int vector = 0; vector <= (vectors ? 1 : 0); ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    for (Size s : sizes)
      for (Mask m : masks)
        for (uint32_t border : borders())
          if (!checkCase(s.w, s.h, m, border, ++variant)) return;
  }
}

// Rows wider than a vector's multiple, tall enough for several restarts.
TEST(BoxFilter, MatchTheReferenceOnLargerImages) {
  int variant = 0;
  for (Mask m : {Mask{3, 3}, Mask{7, 7}, Mask{15, 15}, Mask{16, 2}, Mask{21, 5}})
    for (uint32_t border : {0x01u, 0x03u, 0x06u, 0xF0u, 0x53u})
      if (!checkCase(203, 110, m, border, ++variant)) return;
}

// ---- worked values -------------------------------------------------------------------------
// A constant image of 1.0 with a replicated border: 3x3 gives exactly 1.0,
// 5x5 0.99999994 (the row sums are scaled before the column sum), 4x4 1.0.
TEST(BoxFilterWorked, ConstantOne) {
  struct Case {
    Mask m;
    float want;
  };
  for (Case c : {Case{{3, 3}, 1.0f}, Case{{5, 5}, 0.99999994f}, Case{{4, 4}, 1.0f}}) {
    Image src(20, 20, 0, 0, 0, 0, 0, false, false);
    src.fill([](int64_t, int64_t) { return 1.0; });
    oxvtest::GuardedPlane<float> dst(20, 20);
    ASSERT_EQ(runBox(src, dst.data(), dst.step32(), c.m, BorderReplicate, nullptr, 0), 0);
    for (int64_t y = 0; y < 20; ++y)
      for (int64_t x = 0; x < 20; ++x)
        ASSERT_TRUE(sameBits(dst.at(x, y), c.want)) << c.m.w << " at " << x << "," << y << ": " << dst.at(x, y);
  }
  EXPECT_EQ(boxScale(3, 3), std::bit_cast<float>(0x3DE38E39u));
}

// Rows 34, 35 and 36 of a tall image: row 35 is a fresh sum of its window,
// rows 34 and 36 running sums, which differ from fresh sums here.
TEST(BoxFilterWorked, TheColumnSumRestartsEvery35Rows) {
  const int64_t w = 8, h = 60;
  const Mask m{3, 3};
  Image src(w, h, 1, 1, 1, 1, 0, false, false);
  std::mt19937 g(5);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  src.fill([&](int64_t, int64_t y) { return (y % 3 == 0 ? 3.0e4f : 1.0f) * d(g); });
  oxvtest::GuardedPlane<float> dst(w, h);
  ASSERT_EQ(runBox(src, dst.data(), dst.step32(), m, BorderInMem, nullptr, 0), 0);
  const float s = boxScale(3, 3);
  auto rowSum = [&](int64_t x, int64_t y) {
    return ((src.at(x - 1, y) + src.at(x, y)) + src.at(x + 1, y)) * s;
  };
  int differ = 0;
  for (int64_t x = 0; x < w; ++x) {
    // Ring rows hold source rows y - 1 + i in ring row i mod 3.
    auto fresh = [&](int64_t y) {
      float r[3];
      for (int64_t v = y - 1; v <= y + 1; ++v) r[(v + 1) % 3] = rowSum(x, v);
      return (r[0] + r[1]) + r[2];
    };
    const float running34 = (dst.at(x, 33) - rowSum(x, 32)) + rowSum(x, 35);
    const float running36 = (dst.at(x, 35) - rowSum(x, 34)) + rowSum(x, 37);
    EXPECT_TRUE(sameBits(dst.at(x, 34), running34)) << x;
    EXPECT_TRUE(sameBits(dst.at(x, 35), fresh(35))) << x;
    EXPECT_TRUE(sameBits(dst.at(x, 36), running36)) << x;
    differ += !sameBits(running34, fresh(34)) || !sameBits(running36, fresh(36));
  }
  EXPECT_GT(differ, 0) << "the data do not tell a running sum from a fresh one";
}

// Mask 4x4: the window of (x, y) is columns x - 1 .. x + 2 and rows y - 1 ..
// y + 2; one pixel of 16 in a region of zeros shows it.
TEST(BoxFilterWorked, EvenMaskWindow) {
  Image src(9, 9, 0, 0, 0, 0, 0, false, false);
  src.fill([](int64_t x, int64_t y) { return x == 4 && y == 4 ? 16.0 : 0.0; });
  oxvtest::GuardedPlane<float> dst(9, 9);
  const float zero = 0.0f;
  ASSERT_EQ(runBox(src, dst.data(), dst.step32(), {4, 4}, BorderConst, &zero, 0), 0);
  for (int64_t y = 0; y < 9; ++y)
    for (int64_t x = 0; x < 9; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      EXPECT_NEAR(dst.at(x, y), inside ? 1.0f : 0.0f, 1e-6) << x << "," << y;
    }
}

// Border type 0xF0 copies nothing and reads around the region; so does a
// mask 1 wide and 3 high with the flags 0x30, and 3 wide and 1 high with
// 0xC0, whatever the kind: a null value pointer passes then.  A constant
// strip needs the value: -8 for any kind but replicate and mirror.
TEST(BoxFilterWorked, SidesInMemoryNeedNoValue) {
  struct Case {
    Mask m;
    uint32_t border;
    StatusCode nullValue;
  };
  const Case cases[] = {
      {{3, 3}, 0xF0, 0},   {{3, 3}, 0xF6, 0},   {{1, 3}, 0x36, 0},   {{3, 1}, 0xC6, 0},
      {{1, 1}, 0x06, 0},   {{2, 2}, 0xA6, 0},   {{3, 3}, 0x06, -8},  {{3, 3}, 0x00, -8},
      {{3, 3}, 0x05, -8},  {{3, 3}, 0x02, -8},  {{3, 3}, 0x0E, -8},  {{3, 3}, 0x01, 0},
      {{3, 3}, 0x03, 0},   {{3, 3}, 0x0B, 0},   {{1, 3}, 0x16, -8},  {{3, 1}, 0x40, -8},
      {{2, 2}, 0x26, -8},  {{2, 2}, 0x86, -8},  {{9, 9}, 0x76, -8},  {{3, 3}, 0x1F6, 0},
  };
  for (const Case& c : cases) {
    auto src = makeSource(10, 8, c.m, c.border, 2);
    oxvtest::GuardedPlane<float> dst(10, 8);
    EXPECT_EQ(runBox(*src, dst.data(), dst.step32(), c.m, c.border, nullptr, 0), c.nullValue)
        << c.m.w << "x" << c.m.h << " border " << c.border;
  }
}

// ---- checks ----------------------------------------------------------------------------------
TEST(BoxFilterChecks, TestInOrder) {
  std::vector<float> mem(1 << 14, 1.0f);
  const float* src = mem.data() + 1024;
  float* dst = mem.data() + 8192;
  std::vector<uint8_t> buffer(1 << 16);
  const float value = 0.0f;
  struct Case {
    const char* what;
    bool nullSrc, nullDst, nullBuffer, nullValue;
    int32_t srcStep, dstStep, w, h, mW, mH;
    uint32_t border;
    StatusCode want;
  };
  const Case cases[] = {
      {"valid", false, false, false, false, 128, 128, 10, 6, 3, 3, 0x06, 0},
      {"null source", true, false, false, false, 128, 128, 10, 6, 3, 3, 0x06, -8},
      {"null destination", false, true, false, false, 128, 128, 10, 6, 3, 3, 0x06, -8},
      {"null buffer before a step", false, false, true, false, 0, 128, 10, 6, 3, 3, 0x06, -8},
      {"source step 0", false, false, false, false, 0, 128, 10, 6, 3, 3, 0x06, -16},
      {"destination step -4 before width 0", false, false, false, false, 128, -4, 0, 6, 3, 3, 0x06, -16},
      {"step 130 passes: taken as 128", false, false, false, false, 130, 131, 10, 6, 3, 3, 0x01, 0},
      {"width 0 before mask 0", false, false, false, false, 128, 128, 0, 6, 0, 3, 0x06, -6},
      {"height 0", false, false, false, false, 128, 128, 10, 0, 3, 3, 0x06, -6},
      {"mask width 0 before a null value", false, false, false, true, 128, 128, 10, 6, 0, 3, 0x06, -33},
      {"mask height -1", false, false, false, false, 128, 128, 10, 6, 3, -1, 0x06, -33},
      {"null value", false, false, false, true, 128, 128, 10, 6, 3, 3, 0x06, -8},
      {"border above 255 taken by its low bits", false, false, false, false, 128, 128, 10, 6, 3, 3, 0x301, 0},
      {"strip above 2^31 - 1 pixels before in place", false, false, false, false, 128, 256, 10, 6, 100000, 30000, 0x01, -232},
      {"in place with unequal steps", false, false, false, false, 128, 256, 10, 6, 3, 3, 0x01, -9998},
  };
  for (const Case& c : cases) {
    const bool inPlace = c.dstStep == 256;
    float* d = inPlace ? const_cast<float*>(src) : dst;
    EXPECT_EQ(boxFilterBorder_32f_C1R(c.nullSrc ? nullptr : src, c.srcStep, c.nullDst ? nullptr : d,
                                      c.dstStep, ImageSize{c.w, c.h}, ImageSize{c.mW, c.mH},
                                      c.border, c.nullValue ? nullptr : &value,
                                      c.nullBuffer ? nullptr : buffer.data()),
              c.want)
        << c.what;
  }
}

TEST(BoxFilterChecks, Overlap) {
  std::vector<float> mem(1 << 14, 1.0f);
  float* base = mem.data() + 4096;
  std::vector<uint8_t> buffer(1 << 16);
  const ImageSize roi{16, 8};
  struct Case {
    const char* what;
    int64_t dstOffset;  // floats
    int32_t srcStep, dstStep;
    uint32_t border;
    StatusCode want;
  };
  const Case cases[] = {
      {"in place", 0, 64 * 4, 64 * 4, 0x01, 0},
      {"in place, memory columns apart", 0, 64 * 4, 64 * 4, 0xF0, 0},
      {"in place, tight step", 0, 16 * 4, 16 * 4, 0x01, 0},
      {"in place, tight step, left column in memory", 0, 16 * 4, 16 * 4, 0x41, -9998},
      {"in place, unequal steps", 0, 64 * 4, 32 * 4, 0x01, -9998},
      {"destination one row down", 64, 64 * 4, 64 * 4, 0x01, -9998},
      {"planes interleaved row by row", 16, 64 * 4, 64 * 4, 0x01, 0},
      {"interleaved, right column read", 16, 64 * 4, 64 * 4, 0x81, -9998},
      {"destination after the source", 8 * 64, 64 * 4, 64 * 4, 0x01, 0},
      {"destination after, bottom row read", 8 * 64, 64 * 4, 64 * 4, 0x21, -9998},
  };
  const float value = 0.0f;
  for (const Case& c : cases)
    EXPECT_EQ(boxFilterBorder_32f_C1R(base, c.srcStep, base + c.dstOffset, c.dstStep, roi,
                                      ImageSize{3, 3}, c.border, &value, buffer.data()),
              c.want)
        << c.what;
  // Planes that 64-bit addresses cannot hold: refused before memory is touched.
  const auto* low = reinterpret_cast<const float*>(uintptr_t{64});
  EXPECT_EQ(boxFilterBorder_32f_C1R(low, 256, base, 256, roi, ImageSize{3, 3}, 0x11, &value,
                                    buffer.data()),
            -232);
  auto* high = reinterpret_cast<float*>(~uintptr_t{0} - 1023);
  EXPECT_EQ(boxFilterBorder_32f_C1R(base, 256, high, 256, roi, ImageSize{3, 3}, 0x01, &value,
                                    buffer.data()),
            -232);
}

TEST(BoxFilterChecks, Sizes) {
  struct Case {
    int32_t w, h, mW, mH, type, channels;
    StatusCode status;
    int32_t size;
  };
  const Case cases[] = {
      {64, 64, 3, 3, DataType32f, 1, 0, 5 * 896 + 3 * 256 + 64 + 64},
      {64, 64, 3, 3, DataType16s, 1, 0, 5376},
      {5, 5, 9, 9, DataType32f, 1, 0, 5 * 768 + 9 * 64 + 64 + 64},
      {0, 3, 3, 3, DataType32f, 1, -6, 0},
      {3, 3, 0, 3, DataType32f, 1, -33, 0},
      {0, 3, 0, 3, DataType32f, 1, -6, 0},
      {64, 64, 3, 3, DataType32s, 1, -59, 0},
      {64, 64, 3, 3, DataType32f, 2, -53, 0},
      {64, 64, 3, 3, DataType32f, 5, -53, 0},
      {64, 64, 3, 3, 3, 1, -59, 0},
      // A mask over the region whose bordered image exceeds 2^31 - 1 pixels.
      {100, 100, 50000, 50000, DataType32f, 1, -232, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, DataType8u, 4, -232, 0},
      // A strip that fits, a work area that does not.
      {200000000, 4, 3, 3, DataType32f, 1, -232, 0},
  };
  for (const Case& c : cases) {
    int32_t size = -7;
    EXPECT_EQ(boxFilterBorderGetBufferSize(ImageSize{c.w, c.h}, ImageSize{c.mW, c.mH}, c.type,
                                           c.channels, &size),
              c.status)
        << c.w << "x" << c.h << " mask " << c.mW << "x" << c.mH;
    if (c.status == 0) EXPECT_EQ(size, c.size) << c.w << "x" << c.h << " mask " << c.mW;
    if (c.status != 0) EXPECT_EQ(size, -7);
  }
  EXPECT_EQ(boxFilterBorderGetBufferSize(ImageSize{4, 4}, ImageSize{3, 3}, 13, 1, nullptr), -8);
  uint64_t parts[4];
  ASSERT_EQ(boxFilterRowBufferSizes(ImageSize{64, 64}, ImageSize{3, 3}, DataType32f, 1, parts), 0);
  EXPECT_EQ(parts[0], 4u * 792);
  EXPECT_EQ(parts[1], 4u * 70);
  EXPECT_EQ(parts[2], 832u);
  EXPECT_EQ(parts[3], 0u);
  ASSERT_EQ(boxFilterRowBufferSizes(ImageSize{64, 64}, ImageSize{3, 3}, DataType16s, 1, parts), 0);
  EXPECT_EQ(parts[1], 576u);
  EXPECT_EQ(parts[2], 320u);
  EXPECT_EQ(parts[3], 16u);
  EXPECT_EQ(boxFilterStripBytes(ImageSize{64, 64}, ImageSize{3, 3}, 1), 896);
  EXPECT_EQ(boxFilterStripBytes(ImageSize{100, 100}, ImageSize{50000, 50000}, 1), -1);
}

// The kernel and the row sums under their names.
TEST(BoxFilterKernels, NamedKernels) {
  std::vector<float> row{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  float out[8];
  const float s = 0.5f;
  boxFilterColumnSums_32f(row.data(), out, 8, ImageSize{3, 1}, 1, &s);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x], ((row[x] + row[x + 1]) + row[x + 2]) * 0.5f);
  // 0xF0 whole image equals the kernel on its own scratch.
  Image src(12, 9, 2, 2, 2, 2, 0, false, false);
  src.fillRandom(8);
  oxvtest::GuardedPlane<float> a(12, 9), b(12, 9);
  ASSERT_EQ(runBox(src, a.data(), a.step32(), {5, 5}, BorderInMem, nullptr, 0), 0);
  alignas(64) float scratch[16 + 5 * 16];
  boxFilterKernel_32f(src.region(), src.stepBytes(), b.data(), b.step32(), ImageSize{12, 9},
                      ImageSize{5, 5}, scratch);
  EXPECT_EQ(a.pixels(), b.pixels());
}

}  // namespace
