// 8u flat morphology kernels, vector and plain, against their direct
// definitions written here: row lengths around the vector and unit sizes,
// every destination alignment, row counts 1 to 9, taps 1 to 17, sources
// ending exactly at the last byte the kernel may read and destinations
// ending exactly at a guard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "morph_mask_support.h"
#include "morph_support.h"
#include "morphology/morph_body.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_stream.h"
#include "morphology/morph_element.h"
#include "oxvcore.h"

namespace {

using namespace mtest;
using oxv::morph::MorphOp;
using oxv::morph::MorphOpDilate;
using oxv::morph::MorphOpErode;

uint8_t fold(Op op, uint8_t a, uint8_t b) { return op == kDilate ? std::max(a, b) : std::min(a, b); }
uint8_t identity(Op op) { return op == kDilate ? 0 : 255; }

const int64_t kRowBytes[] = {1,  2,  3,  5,  7,  8,  9,  15, 16,  17,  31,  32,  33,  63,  64,  65,
                             95, 96, 97, 127, 128, 129, 191, 192, 255, 256, 257, 511, 513, 1000};

#ifdef OXV_SANITIZE_BUILD
const int kAlignments[] = {0, 1, 17, 31};
#else
const int kAlignments[] = {0, 1, 2, 3, 5, 8, 13, 16, 17, 24, 31};
#endif

void fillRandom(uint8_t* p, int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int64_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
}

// A destination row of n bytes `align` bytes past a 64-byte boundary, with
// canaries on both sides; or (align < 0) ending exactly at a guard page.
class DstRow {
 public:
  DstRow(int64_t n, int align) : n_(n), buf_(static_cast<size_t>(align < 0 ? n : n + 128 + 64), align < 0 ? 1 : 64) {
    p_ = align < 0 ? buf_.data() : buf_.data() + 64 + align;
    std::memset(buf_.data(), 0xC3, buf_.size());
  }
  uint8_t* data() { return p_; }
  bool fenceIntact() const {
    for (const uint8_t* q = buf_.data(); q < p_; ++q)
      if (*q != 0xC3) return false;
    for (const uint8_t* q = p_ + n_; q < buf_.data() + buf_.size(); ++q)
      if (*q != 0xC3) return false;
    return true;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(p_, p_ + n_); }

 private:
  int64_t n_;
  GuardedBuffer buf_;
  uint8_t* p_;
};

using WalkFn = void (*)(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t,
                       int32_t, uint8_t*, int64_t);
using RowFn = void (*)(const uint8_t*, uint8_t*, int64_t, int64_t, int32_t);
using ColFn = void (*)(const uint8_t*, uint64_t, uint8_t*, int64_t, int64_t);

TEST(MorphKernels8u, RowKernel) {
  uint32_t seed = 0;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : kRowBytes)
        for (const int64_t taps : {1, 2, 3, 4, 5, 7, 8, 9, 17})
          for (const int ch : {1, 3, 4})
            for (const int align : {-1, 0, 5, 31}) {
              SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " rowBytes " << n
                                              << " taps " << taps << " ch " << ch << " align " << align);
              const int64_t need = n + (taps - 1) * ch;
              GuardedBuffer src(static_cast<size_t>(need));
              fillRandom(src.data(), need, ++seed);
              DstRow dst(n, align);
              const RowFn fn = op == kDilate ? oxv::morph::dilateRowKernel_8u : oxv::morph::erodeRowKernel_8u;
              fn(src.data(), dst.data(), n, taps, ch);
              std::vector<uint8_t> expected(static_cast<size_t>(n));
              for (int64_t i = 0; i < n; ++i) {
                uint8_t v = src.data()[i];
                for (int64_t k = 1; k < taps; ++k) v = fold(op, v, src.data()[i + k * ch]);
                expected[i] = v;
              }
              ASSERT_EQ(dst.bytes(), expected);
              ASSERT_TRUE(dst.fenceIntact());
            }
  }
}

// Tap counts of 0 or below write the identity and read nothing; row lengths
// of 0 or below touch nothing.
TEST(MorphKernels8u, DegenerateCounts) {
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode}) {
      DstRow dst(70, 3);
      const RowFn row = op == kDilate ? oxv::morph::dilateRowKernel_8u : oxv::morph::erodeRowKernel_8u;
      const ColFn col = op == kDilate ? oxv::morph::dilateColumnKernel_8u : oxv::morph::erodeColumnKernel_8u;
      row(nullptr, dst.data(), 70, 0, 1);
      EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(70, identity(op)));
      std::memset(dst.data(), 7, 70);
      col(nullptr, 96, dst.data(), 70, -1);
      EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(70, identity(op)));
      std::memset(dst.data(), 7, 70);
      row(nullptr, dst.data(), 0, 3, 1);
      row(nullptr, dst.data(), -5, 3, 1);
      col(nullptr, 96, dst.data(), 0, 3);
      EXPECT_EQ(dst.bytes(), std::vector<uint8_t>(70, 7));
      EXPECT_TRUE(dst.fenceIntact());
    }
  }
}

TEST(MorphKernels8u, ColumnKernel) {
  uint32_t seed = 100;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : kRowBytes)
        for (const int64_t taps : {1, 2, 3, 4, 5, 7, 9, 17})
          for (const bool tight : {true, false})
            for (const int align : {-1, 0, 9}) {
              SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " rowBytes " << n
                                              << " taps " << taps << (tight ? " tight" : " pitch") << " align " << align);
              const int64_t pitch = tight ? n : (n + 31) / 32 * 32;
              // The last ring row ends at the guard page.
              GuardedBuffer ring(static_cast<size_t>((taps - 1) * pitch + n));
              fillRandom(ring.data(), static_cast<int64_t>(ring.size()), ++seed);
              DstRow dst(n, align);
              const ColFn fn = op == kDilate ? oxv::morph::dilateColumnKernel_8u : oxv::morph::erodeColumnKernel_8u;
              fn(ring.data(), static_cast<uint64_t>(pitch), dst.data(), n, taps);
              std::vector<uint8_t> expected(static_cast<size_t>(n));
              for (int64_t i = 0; i < n; ++i) {
                uint8_t v = ring.data()[i];
                for (int64_t k = 1; k < taps; ++k) v = fold(op, v, ring.data()[k * pitch + i]);
                expected[i] = v;
              }
              ASSERT_EQ(dst.bytes(), expected);
              ASSERT_TRUE(dst.fenceIntact());
            }
  }
}

// A destination plane of `rows` rows of n bytes, the first row `align` bytes
// past a 64-byte boundary, with canaries around every row.
class DstPlane {
 public:
  DstPlane(int64_t n, int64_t rows, int align)
      : n_(n), rows_(rows), step_(n + 40), buf_(static_cast<size_t>(rows * (n + 40) + 64 + 64), 64) {
    std::memset(buf_.data(), 0xC3, buf_.size());
    p_ = buf_.data() + 64 + align;
  }
  uint8_t* data() { return p_; }
  int64_t step() const { return step_; }
  bool fenceIntact() const {
    for (const uint8_t* q = buf_.data(); q < buf_.data() + buf_.size(); ++q) {
      const int64_t off = q - p_;
      const bool inside = off >= 0 && off / step_ < rows_ && off % step_ < n_;
      if (!inside && *q != 0xC3) return false;
    }
    return true;
  }
  std::vector<uint8_t> rows() const {
    std::vector<uint8_t> out;
    for (int64_t y = 0; y < rows_; ++y) out.insert(out.end(), p_ + y * step_, p_ + y * step_ + n_);
    return out;
  }

 private:
  int64_t n_, rows_, step_;
  GuardedBuffer buf_;
  uint8_t* p_;
};

// The fill and walk of the separable scheme: the row ring at the aligned
// body area, exactly morphRingBytes before a guard page; source rows
// exactly as long as needed.  Widths across the row-pass chunks, tap counts
// across the doubling steps (and spans too wide for them), every ring height.
TEST(MorphKernels8u, RingWalk) {
  struct Shape {
    int64_t n, rows, mW, mH;
    int ch;
    int gap = -1;  // bytes between the rows' read ranges; -1: by the seed
  };
  std::vector<Shape> shapes;
  for (const int64_t mW : {1, 2, 3, 5, 8, 9, 12, 15, 16, 17, 31, 33, 64, 65, 129})
    for (const int64_t mH : {1, 2, 3, 4, 5, 8, 15})
      for (const int ch : {1, 3, 4}) {
        const int64_t n = (mW * 37 + mH * 11 + ch) % 700 + 1;
        shapes.push_back({n, (mW + mH + ch) % 9 + 1, mW, mH, ch});
      }
  for (const int64_t n : {int64_t{511}, int64_t{512}, int64_t{513}, int64_t{1024}, int64_t{1100}})
    for (const int64_t mW : {9, 15, 40})
      shapes.push_back({n, 6, mW, 7, 1});
  // Narrow pieces with rows back to back (border strips), over several
  // blocks of rows, and one whose block would not hold the ring.
  shapes.push_back({2, 1000, 5, 5, 1, 0});
  shapes.push_back({12, 130, 15, 15, 4, 0});
  shapes.push_back({63, 70, 3, 9, 3, 0});
  shapes.push_back({1, 9, 3, 1, 1, 0});
  shapes.push_back({40, 5, 31, 31, 4, 0});
  shapes.push_back({600, 3, 700, 3, 4});   // a reach of 2796 bytes: folded directly
  shapes.push_back({1300, 2, 513, 2, 4});  // the widest span the doubling steps take
  uint32_t seed = 600;
  for (const Shape& sh : shapes)
    for (const Op op : {kDilate, kErode})
      for (const bool vector : {true, false})
        for (const bool streamed : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        // Streamed destination rows: the ring follows their alignment.
        oxv::morph::MorphStreamScope stream(streamed);
        SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " rowBytes " << sh.n
                                        << " rows " << sh.rows << " mask " << sh.mW << "x" << sh.mH << " C" << sh.ch
                                        << (streamed ? " streamed" : ""));
        const int64_t need = sh.n + (sh.mW - 1) * sh.ch, step = need + (sh.gap >= 0 ? sh.gap : seed % 2);
        const int64_t srcRows = sh.rows + sh.mH - 1;
        GuardedBuffer src(static_cast<size_t>((srcRows - 1) * step + need));
        fillRandom(src.data(), static_cast<int64_t>(src.size()), ++seed);
        const int64_t pitch = (sh.n + 31) / 32 * 32;
        GuardedBuffer ring(static_cast<size_t>(oxv::morph::morphRingBytes<uint8_t>(pitch, sh.mW, sh.mH, sh.ch)), 32);
        DstPlane dst(sh.n, sh.rows, static_cast<int>(seed % 32));
        const WalkFn fn = op == kDilate ? oxv::morph::dilateRingWalk_8u : oxv::morph::erodeRingWalk_8u;
        fn(src.data(), step, dst.data(), dst.step(), sh.n, sh.rows, sh.mW, sh.mH, sh.ch, ring.data(), pitch);
        std::vector<uint8_t> expected;
        for (int64_t y = 0; y < sh.rows; ++y)
          for (int64_t x = 0; x < sh.n; ++x) {
            uint8_t v = identity(op);
            for (int64_t r = 0; r < sh.mH; ++r)
              for (int64_t k = 0; k < sh.mW; ++k) v = fold(op, v, src.data()[(y + r) * step + x + k * sh.ch]);
            expected.push_back(v);
          }
        ASSERT_EQ(dst.rows(), expected);
        ASSERT_TRUE(dst.fenceIntact());
      }
}

using K3Fn = void (*)(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t);

TEST(MorphKernels8u, Full3x3) {
  const int64_t lengths[] = {1, 2, 5, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 255, 256, 257};
  uint32_t seed = 200;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int ch : {1, 3, 4}) {
        const K3Fn fn = op == kDilate ? (ch == 1 ? oxv::morph::dilate3x3_8u_C1R
                                         : ch == 3 ? oxv::morph::dilate3x3_8u_C3R : oxv::morph::dilate3x3_8u_C4R)
                                      : (ch == 1 ? oxv::morph::erode3x3_8u_C1R
                                         : ch == 3 ? oxv::morph::erode3x3_8u_C3R : oxv::morph::erode3x3_8u_C4R);
        for (const int64_t n : lengths)
          for (int64_t rows = 1; rows <= 9; ++rows)
            for (int align = 0; align < 32; align += (vector ? 1 : 7)) {
              SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " C" << ch
                                              << " rowBytes " << n << " rows " << rows << " align " << align);
              // Source rows exactly as long as needed, the last one ending at the guard.
              const int64_t need = n + 2 * ch, step = need + (rows % 2) * 3;
              GuardedBuffer src(static_cast<size_t>((rows + 1) * step + need));
              fillRandom(src.data(), static_cast<int64_t>(src.size()), ++seed);
              DstPlane dst(n, rows, align);
              fn(src.data(), step, dst.data(), dst.step(), n, rows);
              std::vector<uint8_t> expected;
              for (int64_t y = 0; y < rows; ++y)
                for (int64_t x = 0; x < n; ++x) {
                  uint8_t v = src.data()[y * step + x];
                  for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) v = fold(op, v, src.data()[(y + r) * step + x + c * ch]);
                  expected.push_back(v);
                }
              ASSERT_EQ(dst.rows(), expected);
              ASSERT_TRUE(dst.fenceIntact());
            }
      }
  }
}

// Dilation of an image and erosion of its complement are complements.
TEST(MorphKernels8u, Full3x3Duality) {
  const int64_t n = 200, rows = 7, step = n + 8;
  std::vector<uint8_t> src(static_cast<size_t>((rows + 2) * step)), inv(src.size());
  fillRandom(src.data(), static_cast<int64_t>(src.size()), 5);
  for (size_t i = 0; i < src.size(); ++i) inv[i] = static_cast<uint8_t>(255 - src[i]);
  std::vector<uint8_t> a(static_cast<size_t>(rows * n)), b(a.size());
  oxv::morph::dilate3x3_8u_C3R(src.data(), step, a.data(), n, n, rows);
  oxv::morph::erode3x3_8u_C3R(inv.data(), step, b.data(), n, n, rows);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], 255 - b[i]) << i;
}

// ---- arbitrary masks ----------------------------------------------------------------------
using MaskFn = void (*)(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t,
                        const uint8_t*, int32_t);
using DispatchFn = void (*)(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t,
                            const uint8_t*, uint32_t, int32_t);

// Runs `call` on a source that ends exactly at the last byte the mask's
// taps reach, and compares with the direct definition.
template <class Call>
void checkMask(const MaskBlock& b, Op op, int64_t n, int64_t rows, int ch, uint32_t seed, const Call& call) {
  const uint8_t* copy = b.copy;
  int64_t lastRow = -1, lastByte = -1;
  for (int r = 0; r < b.h1; ++r)
    for (int c = 0; c < b.w1; ++c)
      if (copy[r * b.w1 + c] != 0) {
        lastRow = std::max<int64_t>(lastRow, r);
      }
  for (int c = 0; c < b.w1; ++c)
    if (copy[lastRow * b.w1 + c] != 0) lastByte = std::max<int64_t>(lastByte, n - 1 + int64_t{c} * ch);
  const int64_t step = n + (b.w1 - 1) * ch + (seed % 3);
  // Every row before the last one needs at most the row's full reach.
  const int64_t bytes = (rows - 1 + lastRow) * step + lastByte + 1;
  GuardedBuffer src(static_cast<size_t>(bytes));
  fillRandom(src.data(), bytes, seed);
  DstPlane dst(n, rows, static_cast<int>(seed % 32));
  call(src.data(), step, dst.data(), dst.step());
  const std::vector<uint8_t> expected = maskReference<uint8_t>(
      b, src.data(), step, n, rows, ch, identity(op), [op](uint8_t a, uint8_t v) { return fold(op, a, v); });
  ASSERT_EQ(dst.rows(), expected);
  ASSERT_TRUE(dst.fenceIntact());
}

std::vector<Mask> genericMasks() {
  std::vector<Mask> masks = tapCountMasks();
  masks.push_back(maskFrom("empty top and right", {"00000", "11100", "10100", "01100", "11100"}));
  masks.push_back(maskFrom("empty bottom and left", {"00111", "01010", "01111", "00000", "00000"}));
  masks.push_back(cross3());
  masks.push_back(diamond5());
  masks.push_back(disk7());
  masks.push_back(maskFrom("plus r1 c3", {"00010", "11111", "00010", "00010", "00010"}));
  masks.push_back(maskFrom("runs", {"01110", "00000", "00011", "11000", "00100"}));
  masks.push_back(randomMask(7, 5, 31, 0.4));
  masks.push_back(rectMask(4, 2));  // even: padded, an empty edge
  // Four destination rows share loads: one row and one column with holes
  // (nothing shared), a tall and a dense mask (most loads serve several rows).
  masks.push_back(maskFrom("one row with holes", {"1101011"}));
  masks.push_back(maskFrom("one column with holes", {"1", "0", "1", "1", "0", "1"}));
  masks.push_back(randomMask(3, 11, 32, 0.5));
  masks.push_back(randomMask(9, 9, 33, 0.7));
  return masks;
}

TEST(MorphKernels8u, GenericMask) {
  const int64_t lengths[] = {1, 2, 31, 63, 64, 65, 127, 128, 129, 255, 256, 257};
  uint32_t seed = 300;
  for (const Mask& m : genericMasks()) {
    const MaskBlock b = maskBlock(m);
    for (const bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      for (const Op op : {kDilate, kErode})
        for (const int ch : {1, 3, 4})
          for (const int64_t n : lengths)
            for (int64_t rows = 1; rows <= 9; ++rows) {
              SCOPED_TRACE(testing::Message() << m.name << (vector ? " vector " : " plain ") << opName(op) << " C"
                                              << ch << " rowBytes " << n << " rows " << rows);
              const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
              checkMask(b, op, n, rows, ch, ++seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
                fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, ch);
              });
            }
    }
  }
}

// 31x31 with one zero: far past the table, the list path throughout.
TEST(MorphKernels8u, GenericMaskManyTaps) {
  Mask m = rectMask(31, 31);
  m.bytes[480] = 0;
  const MaskBlock b = maskBlock(m);
  uint32_t seed = 400;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : {int64_t{3}, int64_t{64}, int64_t{130}})
        for (const int64_t rows : {int64_t{1}, int64_t{5}}) {
          SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " rowBytes " << n
                                          << " rows " << rows);
          const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
          checkMask(b, op, n, rows, 1, ++seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
            fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, 1);
          });
        }
  }
}

// The shared-load groups of the four-row generic kernel take their taps in
// unrolled runs of up to eight: masks of k equal rows (k = 1 .. 4) of w taps
// give every group of rows it forms exactly w taps (or a multiple), for w
// from 1 to 9 and past two runs of eight; the taps contiguous or one column
// apart.  Row lengths below a vector, between one vector and a block of
// them, and several blocks with a partial last one; 1 to 13 rows; half the
// cases under a reported cache of 0 bytes (the rows ahead requested).  The
// bytes are the direct definition's.
TEST(MorphKernels8u, GenericMaskGroupTaps) {
  const int64_t lengths[] = {1, 5, 33, 97, 191, 257, 300};
  const int64_t rowCounts[] = {1, 3, 4, 5, 7, 8, 12, 13};
  uint32_t seed = 4200;
  oxv::simd::ScopedKernelChoice choice(true);
  for (const int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18})
    for (const int k : {1, 2, 4})
      for (const bool gaps : {false, true}) {
        Mask m;
        m.w = gaps ? 2 * w - 1 : w;
        m.h = k;
        for (int r = 0; r < k; ++r)
          for (int x = 0; x < m.w; ++x) m.bytes.push_back(!gaps || x % 2 == 0 ? 1 : 0);
        const MaskBlock b = maskBlock(m);
        for (const Op op : {kDilate, kErode})
          for (const int ch : {1, 3, 4})
            for (const int64_t n : lengths)
              for (const int64_t rows : rowCounts) {
                ++seed;
                SCOPED_TRACE(testing::Message() << k << " rows of " << w << (gaps ? " gapped" : "") << " taps "
                                                << opName(op) << " C" << ch << " rowBytes " << n << " rows " << rows);
                std::unique_ptr<oxvtest::ScopedFakeCache> scoped;
                if (seed % 2 == 0) scoped = std::make_unique<oxvtest::ScopedFakeCache>(oxvtest::FakeCache{0, 0});
                const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
                checkMask(b, op, n, rows, ch, seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
                  fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, ch);
                });
              }
      }
}

// Lists that select nothing write the identity and read nothing; counts of 0
// or below touch nothing.
TEST(MorphKernels8u, GenericMaskDegenerate) {
  const MaskBlock b = maskBlock(rectMask(3, 3, 0));
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode}) {
      const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
      DstPlane dst(70, 5, 3);
      fn(nullptr, 100, dst.data(), dst.step(), 70, 5, b.w1, b.h1, b.copy, 1);
      EXPECT_EQ(dst.rows(), std::vector<uint8_t>(350, identity(op)));
      DstPlane untouched(70, 5, 3);
      fn(nullptr, 100, untouched.data(), untouched.step(), 0, 5, b.w1, b.h1, b.copy, 1);
      fn(nullptr, 100, untouched.data(), untouched.step(), 70, 0, b.w1, b.h1, b.copy, 1);
      fn(nullptr, 100, untouched.data(), untouched.step(), 70, -2, b.w1, b.h1, b.copy, 1);
      EXPECT_TRUE(untouched.fenceIntact());
      EXPECT_EQ(untouched.rows(), std::vector<uint8_t>(350, 0xC3));
    }
  }
}

// The dispatcher: whichever kernel a mask's flags choose, the bytes are the
// direct definition's; flags with none of the shape bits, whatever else they
// hold, take the generic kernel.
TEST(MorphKernels8u, DispatchByFlags) {
  struct Case {
    Mask mask;
    uint32_t flags;  // 0: its spec's own
  };
  const std::vector<Case> cases = {
      {cross3(), 0},  // 0x130: pattern first
      {diamond5(), 0},
      {disk7(), 0},
      {maskFrom("centred 5x5 cross", {"00100", "00100", "11111", "00100", "00100"}), 0},  // 0x30
      {maskFrom("T", {"111", "010", "010"}), 0},
      {maskFrom("L", {"11111", "10000", "10000", "10000", "10000"}), 0},
      {maskFrom("runs with empty rows", {"01110", "00000", "00011", "11000", "00000"}), 0},
      {randomMask(5, 5, 8, 0.5), 0},
      {randomMask(5, 5, 9, 0.5), 0x2 | 0x8 | 0x200 | 0x400 | 0x80000000u},  // no shape bit
  };
  uint32_t seed = 500;
  for (const Case& c : cases) {
    const MaskBlock b = maskBlock(c.mask);
    const uint32_t flags = c.flags != 0 ? c.flags : b.flags;
    for (const bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      for (const Op op : {kDilate, kErode})
        for (const int ch : {1, 3, 4})
          for (const int64_t n : {int64_t{1}, int64_t{63}, int64_t{64}, int64_t{65}, int64_t{129}, int64_t{192}, int64_t{257}})
            for (const int64_t rows : {int64_t{1}, int64_t{4}, int64_t{9}}) {
              SCOPED_TRACE(testing::Message() << c.mask.name << " flags 0x" << std::hex << flags << std::dec
                                              << (vector ? " vector " : " plain ") << opName(op) << " C" << ch
                                              << " rowBytes " << n << " rows " << rows);
              const DispatchFn fn = op == kDilate ? oxv::morph::dilateMask_8u : oxv::morph::erodeMask_8u;
              checkMask(b, op, n, rows, ch, ++seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
                fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, flags, ch);
              });
            }
    }
  }
}

// Planes past the cache: with the cache query failing, tiny or huge, the
// dispatcher's vector kernels (pattern, row and column, generic; streamed
// stores where the plane exceeds the reported cache) give the plain kernels'
// bytes, on destinations whose first row is aligned or not.
TEST(MorphKernels8u, LargePlanesUnderEveryCache) {
  const std::vector<Mask> masks = {
      cross3(), maskFrom("centred 9x9 cross", {"000010000", "000010000", "000010000", "000010000", "111111111",
                                               "000010000", "000010000", "000010000", "000010000"}),
      randomMask(7, 7, 41, 0.5)};
  const int64_t n = 2048, rows = 2050;  // 4.3 MB destination rows at a step of n + 40
  uint32_t seed = 700;
  for (const Mask& m : masks) {
    const MaskBlock b = maskBlock(m);
    for (const int ch : {1, 3})
      for (const Op op : {kDilate, kErode}) {
        const int64_t step = n + (b.w1 - 1) * ch + 3;
        std::vector<uint8_t> src(static_cast<size_t>((rows + b.h1 - 1) * step));
        fillRandom(src.data(), static_cast<int64_t>(src.size()), ++seed);
        const DispatchFn fn = op == kDilate ? oxv::morph::dilateMask_8u : oxv::morph::erodeMask_8u;
        DstPlane plain(n, rows, 0);
        {
          oxv::simd::ScopedKernelChoice choice(false);
          fn(src.data(), step, plain.data(), plain.step(), n, rows, b.w1, b.h1, b.copy, b.flags, ch);
        }
        const std::vector<uint8_t> expected = plain.rows();
        for (const oxvtest::FakeCache cache : oxvtest::kCacheScenarios)
          for (const int align : {0, 7}) {
            SCOPED_TRACE(testing::Message() << m.name << " " << opName(op) << " C" << ch << " cache "
                                            << cache.status << "/" << cache.sizeBytes << " align " << align);
            oxvtest::ScopedFakeCache scoped(cache);
            oxv::simd::ScopedKernelChoice choice(true);
            DstPlane got(n, rows, align);
            fn(src.data(), step, got.data(), got.step(), n, rows, b.w1, b.h1, b.copy, b.flags, ch);
            ASSERT_EQ(got.rows(), expected);
            ASSERT_TRUE(got.fenceIntact());
          }
      }
  }
}

}  // namespace

namespace {

// ---- the kernels of recognised shapes ---------------------------------------------------------
// n bytes starting exactly after an inaccessible page.
class FrontGuarded {
 public:
  explicit FrontGuarded(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    bytes_ = page + (n + page - 1) / page * page;
    map_ = static_cast<uint8_t*>(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (map_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    if (mprotect(map_, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = map_ + page;
  }
  ~FrontGuarded() { munmap(map_, bytes_); }
  FrontGuarded(const FrontGuarded&) = delete;
  FrontGuarded& operator=(const FrontGuarded&) = delete;
  uint8_t* data() { return data_; }

 private:
  uint8_t* map_;
  uint8_t* data_;
  size_t bytes_;
};

enum class Shape { kPattern, kRowColumn, kRowRuns };

// The bytes of source row r a window row reads for a destination row of n
// bytes: the selected columns of mask row r.
struct RowReach {
  int64_t first = -1, last = -1;  // columns; -1: none
};

// Runs the shape's kernel and the generic kernel on the same source and
// compares both with the direct definition.  The source either begins
// exactly at the first byte any tap reads (a guard page before it) or ends
// exactly at the last one (a guard page after it).
void checkShape(Shape shape, const MaskBlock& b, Op op, int64_t n, int64_t rows, int ch, uint32_t seed,
                bool guardFront) {
  std::vector<RowReach> reach(static_cast<size_t>(b.h1));
  for (int r = 0; r < b.h1; ++r)
    for (int c = 0; c < b.w1; ++c)
      if (b.copy[r * b.w1 + c] != 0) {
        if (reach[r].first < 0) reach[r].first = c;
        reach[r].last = c;
      }
  int64_t firstRow = -1, lastRow = -1;
  for (int r = 0; r < b.h1; ++r)
    if (reach[r].first >= 0) {
      if (firstRow < 0) firstRow = r;
      lastRow = r;
    }
  const int64_t step = n + (b.w1 - 1) * ch + (seed % 3);
  // Bytes from the window pointer: the first the taps read and one past the last.
  const int64_t firstByte = firstRow * step + reach[firstRow].first * ch;
  const int64_t endByte = (rows - 1 + lastRow) * step + n + reach[lastRow].last * ch;
  const int64_t span = endByte - firstByte;
  std::unique_ptr<FrontGuarded> front;
  std::unique_ptr<GuardedBuffer> back;
  uint8_t* mem;
  if (guardFront) {
    front = std::make_unique<FrontGuarded>(static_cast<size_t>(span));
    mem = front->data();
  } else {
    back = std::make_unique<GuardedBuffer>(static_cast<size_t>(span));
    mem = back->data();
  }
  fillRandom(mem, span, seed);
  const uint8_t* src = mem - firstByte;  // the window pointer (never read below firstByte)
  DstPlane got(n, rows, static_cast<int>(seed % 32)), generic(n, rows, static_cast<int>((seed / 3) % 32));
  const bool dil = op == kDilate;
  switch (shape) {
    case Shape::kPattern:
      (dil ? oxv::morph::dilateMaskPattern_8u : oxv::morph::erodeMaskPattern_8u)(
          src, step, got.data(), got.step(), n, rows, b.w1, b.h1, b.copy, b.flags, ch);
      break;
    case Shape::kRowColumn:
      (dil ? oxv::morph::dilateMaskRowColumn_8u : oxv::morph::erodeMaskRowColumn_8u)(
          src, step, got.data(), got.step(), n, rows, b.w1, b.h1, b.copy, ch);
      break;
    case Shape::kRowRuns:
      (dil ? oxv::morph::dilateMaskRowRuns_8u : oxv::morph::erodeMaskRowRuns_8u)(
          src, step, got.data(), got.step(), n, rows, b.w1, b.h1, b.copy, ch);
      break;
  }
  (dil ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u)(
      src, step, generic.data(), generic.step(), n, rows, b.w1, b.h1, b.copy, ch);
  std::vector<uint8_t> expected;
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < n; ++x) {
      uint8_t v = identity(op);
      for (int r = 0; r < b.h1; ++r)
        for (int c = 0; c < b.w1; ++c)
          if (b.copy[r * b.w1 + c] != 0) v = fold(op, v, src[(y + r) * step + x + int64_t{c} * ch]);
      expected.push_back(v);
    }
  ASSERT_EQ(got.rows(), expected);
  ASSERT_EQ(generic.rows(), expected);
  ASSERT_TRUE(got.fenceIntact());
}

// A disk of radius r in a (2r + 1)-square: one run per row, nested.
Mask diskMask(int r) {
  Mask m = rectMask(2 * r + 1, 2 * r + 1, 0);
  m.name = "disk r" + std::to_string(r);
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) m.bytes[(y + r) * m.w + x + r] = 1;
  return m;
}

TEST(MorphKernels8u, ShapeKernels) {
  struct Case {
    Mask mask;
    Shape shape;
    uint32_t needs;  // the flag this spec must carry for the kernel
  };
  Mask tall = rectMask(3, 71, 0);  // more rows than the run plan holds
  tall.name = "3x71 runs";
  for (int y = 0; y < 71; ++y) tall.bytes[y * 3 + y % 3] = 1;
  const std::vector<Case> cases = {
      {cross3(), Shape::kPattern, 0x100},
      {diamond5(), Shape::kPattern, 0x300},
      {disk7(), Shape::kPattern, 0x500},
      {maskFrom("centred 5x5 cross", {"00100", "00100", "11111", "00100", "00100"}), Shape::kRowColumn, 0x20},
      {maskFrom("T", {"11111", "00100", "00100", "00100", "00100"}), Shape::kRowColumn, 0x20},
      {maskFrom("L", {"10000", "10000", "10000", "10000", "11111"}), Shape::kRowColumn, 0x20},
      {maskFrom("9x9 cross", {"000010000", "000010000", "000010000", "000010000", "111111111", "000010000",
                              "000010000", "000010000", "000010000"}),
       Shape::kRowColumn, 0x20},
      {maskFrom("3x3 plus at the corner", {"111", "100", "100"}), Shape::kRowColumn, 0x20},
      {maskFrom("runs with empty rows", {"01110", "00000", "00011", "11000", "00000"}), Shape::kRowRuns, 0x10},
      {maskFrom("nested and disjoint runs", {"0011100", "0111110", "1100000", "0000011", "0111110", "0001000",
                                             "1111111"}),
       Shape::kRowRuns, 0x10},
      {maskFrom("even, padded", {"0110", "1111", "0110", "0000"}), Shape::kRowRuns, 0x10},
      {diskMask(4), Shape::kRowRuns, 0x10},
      {diskMask(6), Shape::kRowRuns, 0x10},   // a ring of narrower chunks
      {diskMask(8), Shape::kRowRuns, 0x10},   // narrower still
      {diskMask(15), Shape::kRowRuns, 0x10},  // its ring would not fit: runs taken directly
      {tall, Shape::kRowRuns, 0x10},
  };
  const int64_t lengths[] = {1, 2, 63, 64, 65, 127, 128, 129, 191, 192, 255, 256, 257};
  uint32_t seed = 700;
  for (const Case& c : cases) {
    const MaskBlock b = maskBlock(c.mask);
    ASSERT_EQ(b.flags & c.needs, c.needs) << c.mask.name;
    for (const bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      for (const Op op : {kDilate, kErode})
        for (const int ch : {1, 3, 4})
          for (const int64_t n : lengths)
            for (int64_t rows = 1; rows <= 9; ++rows) {
              // The large masks: a few lengths and row counts.
              if (c.mask.h > 9 && ((rows > 1 && rows < 9) || (n != 1 && n != 65 && n != 257))) continue;
              ++seed;
              SCOPED_TRACE(testing::Message() << c.mask.name << (vector ? " vector " : " plain ") << opName(op)
                                              << " C" << ch << " rowBytes " << n << " rows " << rows);
              checkShape(c.shape, b, op, n, rows, ch, seed, seed % 2 == 0);
            }
      // Rows across the row-run kernels' chunks (up to 1024 bytes wide) and
      // their last, partial chunk.
      if (c.shape == Shape::kRowRuns)
        for (const Op op : {kDilate, kErode})
          for (const int64_t n : {int64_t{511}, int64_t{513}, int64_t{1023}, int64_t{1025}, int64_t{2100}})
            for (const int64_t rows : {int64_t{1}, int64_t{6}}) {
              ++seed;
              const int ch = static_cast<int>(seed % 3 == 0 ? 1 : seed % 3 == 1 ? 3 : 4);
              SCOPED_TRACE(testing::Message() << c.mask.name << (vector ? " vector " : " plain ") << opName(op)
                                              << " C" << ch << " rowBytes " << n << " rows " << rows);
              checkShape(c.shape, b, op, n, rows, ch, seed, seed % 2 == 0);
            }
    }
  }
}

// A bright pixel in a dark image, dilated with the diamond, becomes the
// diamond; eroding that leaves the pixel.  Images of 255 erode to 255 and
// images of 0 dilate to 0 with every shape kernel.
TEST(MorphKernels8u, ShapeKernelsWorked) {
  const MaskBlock diamond = maskBlock(diamond5());
  const int64_t W = 40, H = 20, pad = 2;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    std::vector<uint8_t> src(static_cast<size_t>((W + 2 * pad) * (H + 2 * pad)), 0);
    const int64_t step = W + 2 * pad;
    src[(pad + 9) * step + pad + 17] = 200;
    std::vector<uint8_t> dil(static_cast<size_t>(W * H)), back(dil.size());
    oxv::morph::dilateMaskPattern_8u(src.data(), step, dil.data(), W, W, H, 5, 5, diamond.copy, diamond.flags, 1);
    int lit = 0;
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x) {
        const bool inside = std::abs(static_cast<int>(x) - 17) + std::abs(static_cast<int>(y) - 9) <= 2;
        EXPECT_EQ(dil[y * W + x], inside ? 200 : 0) << x << "," << y;
        lit += dil[y * W + x] != 0;
      }
    EXPECT_EQ(lit, 13);
    std::vector<uint8_t> padded(src.size(), 0);
    for (int64_t y = 0; y < H; ++y) std::memcpy(&padded[(y + pad) * step + pad], &dil[y * W], W);
    oxv::morph::erodeMaskPattern_8u(padded.data(), step, back.data(), W, W, H, 5, 5, diamond.copy, diamond.flags, 1);
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x) EXPECT_EQ(back[y * W + x], (x == 17 && y == 9) ? 200 : 0) << x << "," << y;

    for (const Mask& m : {cross3(), disk7(), maskFrom("plus", {"010", "111", "010"}),
                          maskFrom("runs", {"110", "011", "000"})}) {
      const MaskBlock b = maskBlock(m);
      for (const uint8_t value : {uint8_t{0}, uint8_t{255}}) {
        std::vector<uint8_t> flat(static_cast<size_t>(70 * 12), value), out(static_cast<size_t>(64 * 6), 7);
        const Op op = value == 0 ? kDilate : kErode;
        (op == kDilate ? oxv::morph::dilateMask_8u : oxv::morph::erodeMask_8u)(flat.data(), 70, out.data(), 64, 64, 6,
                                                                               b.w1, b.h1, b.copy, b.flags, 1);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), value)) << m.name;
      }
    }
  }
}

// No rows or no bytes: nothing written.
TEST(MorphKernels8u, ShapeKernelsEmpty) {
  for (const Mask& m : {cross3(), maskFrom("T", {"111", "010", "010"}), maskFrom("runs", {"011", "000", "110"})}) {
    const MaskBlock b = maskBlock(m);
    for (const bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      DstPlane untouched(70, 5, 3);
      for (const int64_t rows : {int64_t{0}, int64_t{-1}}) {
        oxv::morph::dilateMask_8u(nullptr, 100, untouched.data(), untouched.step(), 70, rows, b.w1, b.h1, b.copy,
                                  b.flags, 1);
        oxv::morph::erodeMask_8u(nullptr, 100, untouched.data(), untouched.step(), 0, 5, b.w1, b.h1, b.copy, b.flags, 1);
      }
      EXPECT_EQ(untouched.rows(), std::vector<uint8_t>(350, 0xC3));
      EXPECT_TRUE(untouched.fenceIntact());
    }
  }
}

}  // namespace

// Destination planes too large to stay in the cache beside their source
// (half the largest cache the library reports, at least 4 MiB): the kernels
// write them past the cache where a store is vector-aligned, with the same
// bytes.  Rows 4096 bytes apart, so that four rows in a step share their
// alignment, and first rows on and off a 64-byte boundary.
TEST(MorphKernels8u, PlanesPastTheCache) {
  int32_t cache = 0;
  const int64_t share = oxvGetMaxCacheSizeB(&cache) == 0 ? int64_t{cache} / 2 : 0;
  const int64_t n = 4056;  // DstPlane's step: n + 40 = 4096
  const int64_t rows = std::min<int64_t>(std::max<int64_t>(share, int64_t{4} << 20), int64_t{48} << 20) / n + 5;
  // The fold of the mW x mH window at every (y, x), separably (exact for bytes).
  auto rect = [&](Op op, const uint8_t* s, int64_t step, int64_t mW, int64_t mH, int ch) {
    const int64_t srcRows = rows + mH - 1;
    std::vector<uint8_t> across(static_cast<size_t>(srcRows * n)), out(static_cast<size_t>(rows * n));
    for (int64_t y = 0; y < srcRows; ++y)
      for (int64_t x = 0; x < n; ++x) {
        uint8_t v = identity(op);
        for (int64_t k = 0; k < mW; ++k) v = fold(op, v, s[y * step + x + k * ch]);
        across[y * n + x] = v;
      }
    for (int64_t y = 0; y < rows; ++y)
      for (int64_t x = 0; x < n; ++x) {
        uint8_t v = identity(op);
        for (int64_t r = 0; r < mH; ++r) v = fold(op, v, across[(y + r) * n + x]);
        out[y * n + x] = v;
      }
    return out;
  };
  struct Case {
    int64_t mW, mH;
    int ch;
  };
  uint32_t seed = 900;
  for (const Case& c : {Case{3, 3, 4}, Case{5, 4, 3}, Case{15, 15, 1}})
    for (const Op op : {kDilate, kErode})
      for (const int align : {0, 3}) {
        SCOPED_TRACE(testing::Message() << opName(op) << " mask " << c.mW << "x" << c.mH << " C" << c.ch
                                        << " align " << align);
        const int64_t step = n + (c.mW - 1) * c.ch + 5;
        GuardedBuffer src(static_cast<size_t>((rows + c.mH - 1) * step));
        fillRandom(src.data(), static_cast<int64_t>(src.size()), ++seed);
        DstPlane dst(n, rows, align);
        if (c.mW == 3 && c.mH == 3) {
          (op == kDilate ? oxv::morph::dilate3x3_8u_C4R : oxv::morph::erode3x3_8u_C4R)(
              src.data(), step, dst.data(), dst.step(), n, rows);
        } else {
          const int64_t pitch = (n + 31) / 32 * 32;
          GuardedBuffer ring(static_cast<size_t>(oxv::morph::morphRingBytes<uint8_t>(pitch, c.mW, c.mH, c.ch)), 32);
          (op == kDilate ? oxv::morph::dilateRingWalk_8u : oxv::morph::erodeRingWalk_8u)(
              src.data(), step, dst.data(), dst.step(), n, rows, c.mW, c.mH, c.ch, ring.data(), pitch);
        }
        ASSERT_EQ(dst.rows(), rect(op, src.data(), step, c.mW, c.mH, c.ch));
        ASSERT_TRUE(dst.fenceIntact());
      }
  // An arbitrary mask through the generic kernel.
  const MaskBlock b = maskBlock(randomMask(5, 5, 12, 0.5));
  for (const Op op : {kDilate, kErode}) {
    SCOPED_TRACE(testing::Message() << "generic " << opName(op));
    const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
    checkMask(b, op, n, rows, 4, ++seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
      fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, 4);
    });
  }
}

// The row-run kernel's strips with source rows hinted ahead (a reported
// cache of 0 bytes): planes of four to thirteen rows (the last rows of each
// strip with nothing left to hint), rows across the strips of 1024 bytes and
// of 256 (a mask of twelve distinct runs), one, three and four channels.  The
// bytes are the generic kernel's; the source ends (or begins) exactly at the
// taps' reach.
TEST(MorphKernels8u, RowRunsHintedAhead) {
  const auto scoped = oxvtest::ScopedFakeCache::ofSize(0);
  Mask steps;  // row j: the run of j + 1 columns from column j mod 4
  steps.name = "twelve distinct runs";
  steps.w = 15;
  steps.h = 12;
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k < 15; ++k) steps.bytes.push_back(k >= j % 4 && k < j % 4 + j + 1 ? 1 : 0);
  const std::vector<Mask> masks = {
      maskFrom("ellipse 9x9", {"000010000", "001111100", "011111110", "011111110", "111111111", "011111110",
                               "011111110", "001111100", "000010000"}),
      maskFrom("runs with an empty row", {"0011100", "0000000", "1111111", "0111000", "0001110"}),
      steps,
  };
  uint32_t seed = 1500;
  oxv::simd::ScopedKernelChoice choice(true);
  for (const Mask& m : masks) {
    const MaskBlock b = maskBlock(m);
    ASSERT_NE(b.flags & 0x10u, 0u) << m.name;
    for (const Op op : {kDilate, kErode})
      for (const int ch : {1, 3, 4})
        for (const int64_t n : {int64_t{5}, int64_t{65}, int64_t{257}, int64_t{1031}, int64_t{2100}})
          for (const int64_t rows : {int64_t{4}, int64_t{5}, int64_t{7}, int64_t{8}, int64_t{11}, int64_t{13}}) {
            ++seed;
            SCOPED_TRACE(testing::Message() << m.name << " " << opName(op) << " C" << ch << " rowBytes " << n
                                            << " rows " << rows);
            checkShape(Shape::kRowRuns, b, op, n, rows, ch, seed, seed % 2 == 0);
          }
  }
}

// Source rows hinted ahead: under a reported cache of 0 bytes every plane
// takes the hinting loops of the four-row kernels (shared loads and row and
// column): planes of four rows (nothing to hint), of five to thirteen (the
// last four rows hinting fewer rows than four), rows narrower than a vector.  The bytes are the direct
// definition's; the source ends (or begins) exactly at the taps' reach.
TEST(MorphKernels8u, SourceRowsHintedAhead) {
  const auto scoped = oxvtest::ScopedFakeCache::ofSize(0);
  struct Case {
    Mask mask;
    bool rowColumn;  // the row-and-column kernel, else the generic one
  };
  const std::vector<Case> cases = {
      {randomMask(7, 7, 51, 0.5), false},
      {maskFrom("holes, empty edge rows", {"0000000", "1010011", "0111010", "1000001", "0000000"}), false},
      {maskFrom("one row with holes", {"1101011"}), false},
      {maskFrom("one column with holes", {"1", "0", "1", "1", "0", "1", "1"}), false},
      {maskFrom("corner taps", {"10001", "00000", "00000", "10001"}), false},
      {maskFrom("9x9 cross", {"000010000", "000010000", "000010000", "000010000", "111111111", "000010000",
                              "000010000", "000010000", "000010000"}),
       true},
      {maskFrom("plus at the bottom right", {"00001", "00001", "00001", "00001", "11111"}), true},
  };
  const int64_t lengths[] = {1, 5, 31, 33, 63, 64, 65, 129, 257};
  uint32_t seed = 900;
  for (const Case& c : cases) {
    const MaskBlock b = maskBlock(c.mask);
    if (c.rowColumn) ASSERT_NE(b.flags & 0x20u, 0u) << c.mask.name;
    oxv::simd::ScopedKernelChoice choice(true);
    for (const Op op : {kDilate, kErode})
      for (const int ch : {1, 3, 4})
        for (const int64_t n : lengths)
          for (const int64_t rows : {int64_t{4}, int64_t{5}, int64_t{7}, int64_t{8}, int64_t{11}, int64_t{13}}) {
            ++seed;
            SCOPED_TRACE(testing::Message() << c.mask.name << " " << opName(op) << " C" << ch << " rowBytes " << n
                                            << " rows " << rows);
            if (c.rowColumn) {
              checkShape(Shape::kRowColumn, b, op, n, rows, ch, seed, seed % 2 == 0);
            } else {
              const MaskFn fn = op == kDilate ? oxv::morph::dilateMaskGeneric_8u : oxv::morph::erodeMaskGeneric_8u;
              checkMask(b, op, n, rows, ch, seed, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds) {
                fn(s, ss, d, ds, n, rows, b.w1, b.h1, b.copy, ch);
              });
            }
          }
  }
}
