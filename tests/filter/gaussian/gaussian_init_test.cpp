// Gaussian specs and sizes: the filter spec contents Init writes for several kernel
// sizes and sigmas (half kernel normalised to sum 1, fixed-point prefix), the
// size worked examples, the check order of the size queries and Init
// functions, and the sizes that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filter/gaussian/gaussian_core.h"
#include "gaussian_int_support.h"

namespace {

// Compares the four bytes rather than the values, so 0.0f and -0.0f count as different and a NaN
// matches an identical NaN, neither of which == would give.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Spec addresses in these tests are often odd, so the header word is copied out with memcpy;
// reading it through an int32_t pointer would be an unaligned access.
int32_t field(const uint8_t* p, int off) {
  int32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}

// Spec of the 32-bit interface at `offset` bytes into an exactly sized
// block (addresses with every remainder modulo 64 are tried).
struct Spec32At {
  // Owns the bytes that spec points into. spec is a plain pointer, so it is valid only while this
  // vector keeps its storage.
  std::vector<uint8_t> block;
  uint8_t* spec;
  int32_t specSize = 0, bufSize = 0;
  // Queries the size, places the spec and runs Init. The Init result goes out through st because a
  // constructor cannot return it, and gtest's ASSERT macros cannot be used here for the same
  // reason; callers must check st before they read the spec.
  Spec32At(int k, float sigma, DataType t, uint32_t border, int offset, StatusCode* st) {
    EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{8, 8}, k, t, 1, &specSize, &bufSize), 0);
    // The 128 spare bytes cover both shifts: rounding up to a multiple of 64 skips at most 63
    // bytes, and an offset of up to 63 skips that many more, 126 in total. A larger offset would
    // need a larger reserve.
    block.assign(static_cast<size_t>(specSize + 128), 0xEE);
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 63) & ~uintptr_t{63});
    spec = base + offset;
    // The work buffer has exactly the size the query reported and lives only until the constructor
    // ends, so the spec must not be expected to refer to it later.
    oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
    *st = oxviFilterGaussianInit(ImageSize{8, 8}, k, sigma, BorderType(border), t, 1,
                                 reinterpret_cast<FilterGaussianSpec*>(spec), buf.data());
  }
  // Finds the prefix kernel as the first multiple of 16 at or after the 20-byte header. The
  // distance therefore depends on the address: 32 bytes when spec is a multiple of 16, but 35 when
  // it is 13 past one, since 13 + 20 = 33 rounds up to 48.
  const uint8_t* prefixKernel() const {
    return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(spec) + 20 + 15) & ~uintptr_t{15});
  }
  // Reads k consecutive int16 values, the full symmetric kernel and not just half of it.
  // Meaningful for the integer types only; a 32f prefix holds floats in this place.
  std::vector<int> fixed(int k) const {
    std::vector<int> v;
    for (int j = 0; j < k; ++j) {
      int16_t e;
      std::memcpy(&e, prefixKernel() + 2 * j, 2);
      v.push_back(e);
    }
    return v;
  }
};

// Runs the 64-bit Init and returns a copy of the k / 2 + 1 stored taps, so the result outlives the
// local block. Index 0 is the outermost tap and the last one is the centre: for k = 5 the vector
// holds 3 values.
std::vector<float> halfL(int k, float sigma, StatusCode* st, int offset = 0) {
  // 2 * k + 130 is the spec size for kernel size k, and the further 128 bytes leave room for the
  // alignment and the offset.
  std::vector<uint8_t> block(static_cast<size_t>(2 * k + 130 + 128), 0xEE);
  uint8_t* spec = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 63) & ~uintptr_t{63}) + offset;
  uint8_t init[64];
  *st = oxviFilterGaussianInit_L(ImageSizeL{3, 3}, k, sigma, BorderReplicate, DataType8u, 1,
                                 reinterpret_cast<FilterGaussianSpecL*>(spec), init);
  const float* h = gitest::halfKernelAt(spec);
  return std::vector<float>(h, h + k / 2 + 1);
}

// The expected values follow from exp(-d * d / (2 * sigma * sigma)) divided by the sum over all k
// taps. For k = 3 and sigma 1 the side weight is 0.60653, the sum 1 + 2 * 0.60653 = 2.21306, and
// the taps 0.27407 and 0.45186.
TEST(GaussianSpec, HalfKernelValues) {
  StatusCode st;
  auto h = halfL(3, 1.0f, &st);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(sameBits(h[0], 0.274068624f)) << h[0];
  EXPECT_TRUE(sameBits(h[1], 0.451862752f)) << h[1];
  h = halfL(5, 1.0f, &st);
  EXPECT_NEAR(h[0], 0.0544887, 1e-6);
  EXPECT_NEAR(h[1], 0.244201, 1e-6);
  EXPECT_NEAR(h[2], 0.402620, 1e-6);
  // Box kernels for sigma infinite or overflowing sigma * sigma.
  for (float sigma : {INFINITY, 1e30f}) {
    // With sigma * sigma infinite each exponent becomes 0 and each weight 1, so all seven taps
    // equal 1 / 7. 1e30f gets there because its square, 1e60, is beyond the range of float.
    h = halfL(7, sigma, &st);
    ASSERT_EQ(st, 0);
    for (float v : h) EXPECT_NEAR(v, 1.0 / 7, 1e-7);
  }
  // Here the side weight is exp(-8) = 0.000335, so the centre is 1 / 1.00067 = 0.99933.
  h = halfL(3, 0.25f, &st);
  EXPECT_NEAR(h[0], 0.000335, 1e-6);
  EXPECT_NEAR(h[1], 0.99933, 1e-5);
  // Every side tap underflows: {0, 1}.
  h = halfL(3, 0.05f, &st);
  // The side weight would be exp(-200), about 1e-87 and far below the smallest float, so exact
  // comparison is right: the side is a true zero and the centre is 1 / 1.
  EXPECT_EQ(h[0], 0.0f);
  EXPECT_EQ(h[1], 1.0f);
  // Normalised to sum 1 for many sizes and sigmas.
  for (int k : {3, 9, 31, 131}) {
    for (float sigma : {0.5f, 1.0f, 3.0f, 20.0f}) {
      h = halfL(k, sigma, &st);
      ASSERT_EQ(st, 0);
      // The centre tap counts once and each stored side tap twice, as it stands for both sides of
      // the kernel.
      double sum = h.back();
      for (size_t j = 0; j + 1 < h.size(); ++j) {
        // The bound j + 1 < size leaves out the centre, already in sum, and keeps h[j + 1] in
        // range for the comparison below. Equal neighbours are allowed, since far taps may both
        // round to zero.
        sum += 2.0 * h[j];
        EXPECT_LE(h[j], h[j + 1]) << "taps grow towards the centre";
      }
      // The tolerance grows with k because each tap carries its own float rounding: 6e-6 for k =
      // 3, 2.6e-4 for k = 131.
      EXPECT_NEAR(sum, 1.0, 2e-6 * k) << "k=" << k << " sigma=" << sigma;
    }
  }
}

TEST(GaussianSpec, HeaderAndAlignment) {
  StatusCode st;
  // The same coefficients at every remainder modulo 64, the header intact.
  const auto ref = halfL(11, 2.0f, &st);
  // Offsets 44 and 45 are the extremes of the padding: behind a 20-byte header, 44 + 20 = 64 is
  // already a multiple of 64, while 45 + 20 = 65 needs 63 more bytes to reach 128.
  for (int offset : {0, 1, 13, 20, 44, 45, 63}) {
    std::vector<uint8_t> block(static_cast<size_t>(2 * 11 + 130 + 192), 0xEE);
    // Adding 64 before rounding keeps at least 64 filler bytes in front of the spec, so that
    // spec[-1] can be read below. At worst the spec starts 190 bytes in and its 152 bytes end at
    // 342 of the 344 allocated.
    uint8_t* spec = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 64 + 63) & ~uintptr_t{63}) + offset;
    uint8_t init[64];
    // Region, border, data type and channel count all differ from those behind ref, yet the taps
    // must match bit for bit: they depend on kernel size and sigma alone.
    ASSERT_EQ(oxviFilterGaussianInit_L(ImageSizeL{1, 1}, 11, 2.0f, 0xF5, DataType16s, 3,
                                       reinterpret_cast<FilterGaussianSpecL*>(spec), init),
              0);
    EXPECT_EQ(field(spec, 0), 11);
    EXPECT_EQ(field(spec, 4), 64);
    EXPECT_EQ(field(spec, 8), DataType16s);
    EXPECT_EQ(field(spec, 16), 0);
    const float* h = gitest::halfKernelAt(spec);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 64, 0u);
    for (int j = 0; j < 6; ++j) EXPECT_TRUE(sameBits(h[j], ref[static_cast<size_t>(j)])) << offset;
    // Nothing written past 2k + 85 bytes nor before the record.
    const uint8_t* end = reinterpret_cast<const uint8_t*>(h + 6);
    // The bound 2k + 85 is 20 header bytes, at most 63 of padding and 2k + 2 of taps. For k = 11
    // that is 20 + 63 + 24 = 107 of the 152 bytes in the record, and what follows the last tap
    // must still hold the filler.
    for (const uint8_t* p = end; p < spec + 2 * 11 + 130; ++p) EXPECT_EQ(*p, 0xEE);
    EXPECT_EQ(spec[-1], 0xEE);
    // In the 32-bit header the word at offset 12 holds the border type; in this one it stays as
    // the caller left it, so nothing may read a border type from it.
    EXPECT_EQ(spec[12], 0xEE) << "the reserved word is not written";
  }
}

TEST(GaussianSpec, PrefixContents) {
  struct Case {
    int k;
    float sigma;
    DataType type;
    std::vector<int> fixed;
  };
  // Each entry is the normalised tap times 4096 for 8u or 32768 for the 16-bit types, rounded to
  // nearest. For k = 3 and sigma 1, 0.274069 * 4096 = 1122.6 gives 1123 and 0.451863 * 4096 =
  // 1850.8 gives 1851. The entries are not corrected afterwards: these three add up to 4097, not
  // 4096.
  const Case cases[] = {
      {3, 1.0f, DataType8u, {1123, 1851, 1123}},
      {3, 1.0f, DataType16u, {8981, 14807, 8981}},
      {3, 1.0f, DataType16s, {8981, 14807, 8981}},
      {5, 1.0f, DataType8u, {223, 1000, 1649, 1000, 223}},
      {5, 1.0f, DataType16s, {1785, 8002, 13193, 8002, 1785}},
      {7, 2.0f, DataType8u, {287, 537, 781, 885, 781, 537, 287}},
      {3, 0.25f, DataType8u, {1, 4093, 1}},
      {3, 0.25f, DataType16s, {11, 32746, 11}},
      {3, 0.05f, DataType8u, {0, 4096, 0}},
  };
  for (const auto& c : cases) {
    // The three offsets put the prefix kernel 32, 25 and 35 bytes behind the start of the spec, so
    // a kernel written at a fixed distance from the header would be found only by chance.
    for (int offset : {0, 7, 13}) {
      StatusCode st;
      Spec32At s(c.k, c.sigma, c.type, 0x31, offset, &st);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(s.fixed(c.k), c.fixed) << "k=" << c.k << " sigma=" << c.sigma;
      EXPECT_EQ(field(s.spec, 0), c.k);
      EXPECT_EQ(field(s.spec, 4), 20);
      EXPECT_EQ(field(s.spec, 8), c.type);
      EXPECT_EQ(field(s.spec, 12), 0x31);
      // The last header word is the number of fraction bits of the fixed-point taps: 1 << 12 =
      // 4096 and 1 << 15 = 32768.
      EXPECT_EQ(field(s.spec, 16), c.type == DataType8u ? 12 : 15);
      // The L part behind the prefix.
      const uint8_t* specL = s.spec + 16 * c.k + 36;
      EXPECT_EQ(field(specL, 0), c.k);
      EXPECT_EQ(field(specL, 4), 64);
      StatusCode st2;
      const auto ref = halfL(c.k, c.sigma, &st2);
      // The float taps must equal those of a stand-alone 64-bit Init bit for bit, although the L
      // part lies at a different alignment here.
      for (int j = 0; j <= c.k / 2; ++j) EXPECT_TRUE(sameBits(gitest::halfKernelAt(specL)[j], ref[static_cast<size_t>(j)]));
    }
  }
  // 32f: blocks of eight copies of the normalised coefficients, inside the
  // prefix whatever the address.
  for (int offset = 0; offset < 16; ++offset) {
    StatusCode st;
    Spec32At s(3, 1.0f, DataType32f, 6, offset, &st);
    ASSERT_EQ(st, 0);
    const float want[3] = {0.274069f, 0.451863f, 0.274069f};
    // Each coefficient fills 32 bytes, so the three need 96 bytes from here.
    const uint8_t* kp = s.prefixKernel();
    for (int j = 0; j < 3; ++j)
      for (int c = 0; c < 8; ++c) {
        // The prefix ends at byte 128 for k = 3. At offset 13 the kernel starts at byte 35 and
        // would end at 131, so the last copy of the last coefficient does not fit and is not
        // compared; at offset 0 it starts at 32 and all 24 copies fit exactly.
        if (kp + 32 * j + 4 * c + 4 > s.spec + 32 * 3 + 32) break;
        float v;
        std::memcpy(&v, kp + 32 * j + 4 * c, 4);
        EXPECT_NEAR(v, want[j], 1e-6) << offset;
      }
    EXPECT_EQ(field(s.spec, 16), 0);
    // A copy written past the prefix would land on these header words, so they show that the
    // kernel was cut off at the boundary.
    EXPECT_EQ(field(s.spec + 32 * 3 + 32, 0), 3) << "the L part's header survives";
    EXPECT_EQ(field(s.spec + 32 * 3 + 32, 4), 64);
  }
}

// ---- Init checks ------------------------------------------------------------------------------
TEST(GaussianSpec, InitCheckOrder) {
  std::vector<uint8_t> spec(4096), buf(4096);
  auto* s32 = reinterpret_cast<FilterGaussianSpec*>(spec.data());
  auto* sL = reinterpret_cast<FilterGaussianSpecL*>(spec.data());
  // One row gives the arguments of both Init functions and the status wanted from each. A row
  // named "x before y" has both arguments wrong, and the status tells which check came first.
  struct Case {
    const char* what;
    int64_t w, h;
    int k;
    float sigma;
    uint32_t border;
    DataType type;
    int ch;
    bool nullSpec, nullBuf;
    StatusCode want32, wantL;
  };
  // The checks run in the order null pointers, region, kernel size, data type, channels, sigma,
  // border type. The two functions differ only in the rows for borders 0xF5 and 0xFF, which the
  // 64-bit Init accepts and the 32-bit one refuses with -225.
  const Case cases[] = {
      {"valid", 4, 4, 3, 1.0f, 1, DataType8u, 1, false, false, 0, 0},
      {"null spec", 4, 4, 3, 1.0f, 1, DataType8u, 1, true, false, -8, -8},
      {"null buffer", 4, 4, 3, 1.0f, 1, DataType8u, 1, false, true, -8, -8},
      {"null before size", 0, 4, 3, 1.0f, 1, DataType8u, 1, false, true, -8, -8},
      {"height 0", 4, 0, 3, 1.0f, 1, DataType8u, 1, false, false, -6, -6},
      {"width 0", 0, 4, 3, 1.0f, 1, DataType8u, 1, false, false, -6, -6},
      {"size before kernel", 0, 4, 4, 1.0f, 1, DataType8u, 1, false, false, -6, -6},
      {"kernel 1", 4, 4, 1, 1.0f, 1, DataType8u, 1, false, false, -5, -5},
      {"kernel 4", 4, 4, 4, 1.0f, 1, DataType8u, 1, false, false, -5, -5},
      {"kernel -3", 4, 4, -3, 1.0f, 1, DataType8u, 1, false, false, -5, -5},
      {"kernel before type", 4, 4, 4, 1.0f, 1, DataType32s, 1, false, false, -5, -5},
      {"type 11", 4, 4, 3, 1.0f, 1, DataType32s, 1, false, false, -59, -59},
      {"type 2", 4, 4, 3, 1.0f, 1, 2, 1, false, false, -59, -59},
      {"type before channels", 4, 4, 3, 1.0f, 1, 2, 2, false, false, -59, -59},
      {"channels 2", 4, 4, 3, 1.0f, 1, DataType16u, 2, false, false, -47, -47},
      {"channels 4", 4, 4, 3, 1.0f, 1, DataType32f, 4, false, false, -47, -47},
      {"channels before sigma", 4, 4, 3, 0.0f, 1, DataType32f, 4, false, false, -47, -47},
      {"sigma 0", 4, 4, 3, 0.0f, 1, DataType8u, 1, false, false, -5, -5},
      {"sigma -1", 4, 4, 3, -1.0f, 1, DataType8u, 1, false, false, -5, -5},
      {"sigma NaN", 4, 4, 3, NAN, 1, DataType8u, 1, false, false, -5, -5},
      {"sigma before border", 4, 4, 3, -1.0f, 5, DataType8u, 1, false, false, -5, -5},
      {"border 0xF5", 4, 4, 3, 1.0f, 0xF5, DataType8u, 1, false, false, -225, 0},
      {"border 0xFF", 4, 4, 3, 1.0f, 0xFF, DataType8u, 1, false, false, -225, 0},
      {"border 0xF0", 4, 4, 3, 1.0f, 0xF0, DataType8u, 1, false, false, 0, 0},
      {"border 0x31", 4, 4, 3, 1.0f, 0x31, DataType8u, 1, false, false, 0, 0},
      {"border 0xB6", 4, 4, 3, 1.0f, 0xB6, DataType8u, 1, false, false, 0, 0},
      {"border 0x105", 4, 4, 3, 1.0f, 0x105, DataType8u, 1, false, false, -225, -225},
      {"border 0x1F0", 4, 4, 3, 1.0f, 0x1F0, DataType8u, 1, false, false, -225, -225},
      {"border 5", 4, 4, 3, 1.0f, 5, DataType8u, 1, false, false, -225, -225},
      {"border 0x10", 4, 4, 3, 1.0f, 0x10, DataType8u, 1, false, false, -225, -225},
      {"border 0", 4, 4, 3, 1.0f, 0, DataType8u, 1, false, false, -225, -225},
  };
  for (const auto& c : cases) {
    // The filler is renewed before each call, since an accepted row leaves a spec behind that
    // would look like a write in the next refused one.
    std::fill(spec.begin(), spec.end(), 0xEE);
    const StatusCode a = oxviFilterGaussianInit(ImageSize{int32_t(c.w), int32_t(c.h)}, c.k, c.sigma,
                                                BorderType(c.border), c.type, c.ch,
                                                c.nullSpec ? nullptr : s32, c.nullBuf ? nullptr : buf.data());
    EXPECT_EQ(a, c.want32) << c.what;
    if (a != 0)
      for (auto v : spec) ASSERT_EQ(v, 0xEE) << c.what << ": nothing written";
    std::fill(spec.begin(), spec.end(), 0xEE);
    const StatusCode b = oxviFilterGaussianInit_L(ImageSizeL{c.w, c.h}, c.k, c.sigma,
                                                  BorderType(c.border), c.type, c.ch,
                                                  c.nullSpec ? nullptr : sL, c.nullBuf ? nullptr : buf.data());
    EXPECT_EQ(b, c.wantL) << c.what;
    if (b != 0)
      for (auto v : spec) ASSERT_EQ(v, 0xEE) << c.what << ": nothing written";
  }
}

// ---- sizes ---------------------------------------------------------------------------------------
TEST(GaussianSizes, WorkedExamples) {
  struct Case {
    int32_t w, h;
    int k;
    DataType type;
    int ch;
    int64_t lBuffer;
    int32_t spec32, buf32;
  };
  // The L buffer is k + 1 rows of floats, each rounded up to a multiple of 64 bytes, plus 12 * k +
  // 64. For width 100 and k = 3 a row of 400 bytes becomes 448, and 4 * 448 + 36 + 64 = 1892. The
  // 32-bit spec is prefix plus L part: 84 + 136 = 220 for the integer types, 128 + 136 = 264 for
  // 32f.
  const Case cases[] = {
      {100, 50, 3, DataType8u, 1, 1892, 220, 3712},
      {100, 50, 3, DataType32f, 1, 1892, 264, 4496},
      {10, 4, 3, DataType8u, 3, 612, 220, 1708},
      {1, 1, 3, DataType16u, 1, 356, 220, 800},
  };
  for (const auto& c : cases) {
    int64_t lb = 0;
    ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{c.w, c.h}, c.k, c.type, 1, c.ch, &lb), 0);
    EXPECT_EQ(lb, c.lBuffer);
    int32_t spec = 0, buf = 0;
    ASSERT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{c.w, c.h}, c.k, c.type, c.ch, &spec, &buf), 0);
    EXPECT_EQ(spec, c.spec32);
    EXPECT_EQ(buf, c.buf32);
    int32_t prefix = 0, area = 0;
    ASSERT_EQ(oxv::gaussian::gaussianSpecPrefixSizes(ImageSize{c.w, c.h}, c.k, c.type, c.ch,
                                                     &prefix, &area),
              0);
    EXPECT_EQ(prefix, c.type == DataType32f ? 128 : 84);
    EXPECT_EQ(area, c.buf32);
  }
  // The L buffer depends on neither height, type nor border.
  int64_t a = 0, b = 0, c = 0;
  ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{640, 1}, 7, DataType8u, 1, 3, &a), 0);
  ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{640, 10000}, 7, DataType32f, 0xF5, 3, &b), 0);
  ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{640, 10000}, 7, DataType16s, 6, 3, &c), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // A row is 640 * 3 * 4 = 7680 bytes, already a multiple of 64, and k = 7 needs 8 of them.
  EXPECT_EQ(a, 8 * 7680 + 12 * 7 + 64);
  // Spec sizes.
  int64_t specL = 0, initL = 0;
  ASSERT_EQ(oxviFilterGaussianGetSpecSize_L(9, DataType16s, 3, &specL, &initL), 0);
  EXPECT_EQ(specL, 2 * 9 + 130);
  EXPECT_EQ(initL, 64);
  int32_t spec32 = 0, init32 = 0;
  ASSERT_EQ(oxviFilterGaussianGetSpecSize(9, DataType32f, 1, &spec32, &init32), 0);
  // This is the L part's 2 * 9 + 130 without any prefix, unlike the spec size the 32-bit buffer
  // query reports.
  EXPECT_EQ(spec32, 148);
  EXPECT_EQ(init32, 64);
}

TEST(GaussianSizes, CheckOrder) {
  int32_t s = 77, b = 78;
  // Resets both outputs before each call, so the later checks for 77 and 78 speak about the call
  // just before them.
  auto q32 = [&](ImageSize roi, int k, DataType t, int ch, bool nullSpec, bool nullBuf) {
    s = 77;
    b = 78;
    return oxviFilterGaussianGetBufferSize(roi, k, t, ch, nullSpec ? nullptr : &s, nullBuf ? nullptr : &b);
  };
  EXPECT_EQ(q32({4, 4}, 3, DataType8u, 1, true, false), -8);
  EXPECT_EQ(q32({4, 4}, 3, DataType8u, 1, false, true), -8);
  EXPECT_EQ(q32({4, 0}, 4, DataType8u, 1, false, false), -6);
  EXPECT_EQ(q32({0, 4}, 4, DataType8u, 1, false, false), -6);
  EXPECT_EQ(q32({4, 4}, -1, DataType8u, 1, false, false), -5);
  EXPECT_EQ(s, 77);
  EXPECT_EQ(b, 78);
  EXPECT_EQ(q32({4, 4}, 4, DataType8u, 1, false, false), -5);
  EXPECT_EQ(q32({4, 4}, 3, DataType32s, 5, false, false), -59);
  EXPECT_EQ(q32({4, 4}, 3, DataType16u, 5, false, false), -47);
  EXPECT_EQ(s, 77);
  EXPECT_EQ(b, 78);

  int64_t lb = 99;
  auto qL = [&](ImageSizeL roi, int k, DataType t, uint32_t border, int ch, bool nullOut) {
    return oxviFilterGaussianGetBufferSize_L(roi, k, t, BorderType(border), ch, nullOut ? nullptr : &lb);
  };
  // Starts with every argument wrong and then repairs them one check at a time, so each status
  // names the next check in line. qL does not reset lb, so the single test for 99 below covers all
  // the refusals.
  EXPECT_EQ(qL({0, 0}, 4, 2, 0x105, 2, true), -8);
  EXPECT_EQ(qL({4, 0}, 4, 2, 0x105, 2, false), -6);
  EXPECT_EQ(qL({0, 4}, 4, 2, 0x105, 2, false), -6);
  EXPECT_EQ(qL({4, 4}, 4, 2, 0x105, 2, false), -5);
  EXPECT_EQ(qL({4, 4}, 3, 2, 0x105, 2, false), -59);
  EXPECT_EQ(qL({4, 4}, 3, DataType8u, 0x105, 2, false), -47);
  EXPECT_EQ(qL({4, 4}, 3, DataType8u, 0x105, 1, false), -225);
  EXPECT_EQ(qL({4, 4}, 3, DataType8u, 5, 1, false), -225);
  EXPECT_EQ(lb, 99);
  EXPECT_EQ(qL({4, 4}, 3, DataType8u, 0xF5, 1, false), 0);
  const int64_t withF5 = lb;
  EXPECT_EQ(qL({4, 4}, 3, DataType8u, 1, 1, false), 0);
  EXPECT_EQ(lb, withF5);

  int64_t sp = 5, ib = 6;
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(3, DataType8u, 1, nullptr, &ib), -8);
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(3, DataType8u, 1, &sp, nullptr), -8);
  for (int k : {1, 4, -3}) EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(k, DataType8u, 1, &sp, &ib), -5);
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(3, 2, 1, &sp, &ib), -59);
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(3, DataType8u, 4, &sp, &ib), -47);
  int32_t sp32 = 5, ib32 = 6;
  EXPECT_EQ(oxviFilterGaussianGetSpecSize(-3, 2, 4, &sp32, &ib32), -5);
  EXPECT_EQ(oxviFilterGaussianGetSpecSize(3, 2, 4, &sp32, &ib32), -59);
  EXPECT_EQ(sp, 5);
  EXPECT_EQ(sp32, 5);
}

// Sizes that do not fit their types are refused, never wrapped.
TEST(GaussianSizes, TooLarge) {
  const int32_t kMax = 2147483647;
  int32_t s32 = 1, i32 = 1;
  EXPECT_EQ(oxviFilterGaussianGetSpecSize(kMax, DataType8u, 1, &s32, &i32), StatusSizeTooLarge);
  // 2 * 1073741757 + 130 = 2147483644 still fits an int32_t. The next odd size gives 2147483648,
  // one more than the maximum, and must be refused.
  EXPECT_EQ(oxviFilterGaussianGetSpecSize(1073741757, DataType8u, 1, &s32, &i32), 0);
  EXPECT_EQ(s32, 2147483644);
  EXPECT_EQ(oxviFilterGaussianGetSpecSize(1073741759, DataType8u, 1, &s32, &i32), StatusSizeTooLarge);
  int64_t s64 = 0, i64 = 0;
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(kMax, DataType8u, 1, &s64, &i64), 0);
  EXPECT_EQ(s64, 2 * int64_t{kMax} + 130);

  int32_t spec = 1, buf = 1;
  EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{kMax, 1}, 3, DataType32f, 3, &spec, &buf),
            StatusSizeTooLarge);
  // Here the spec would fit, as 18 * 100001 + 166 is about 1.8 million, but 100002 rows of 80000
  // bytes come to 8 billion. Neither output may be written when only one of the two is too large.
  EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{20000, 1}, 100001, DataType8u, 1, &spec, &buf),
            StatusSizeTooLarge);
  // The prefix alone exceeds the range: 16 * 134217727 + 36 = 2147483668.
  EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{8, 8}, 134217727, DataType8u, 1, &spec, &buf),
            StatusSizeTooLarge);
  EXPECT_EQ(spec, 1);
  EXPECT_EQ(buf, 1);

  int64_t lb = 7;
  // The two refusals overflow at different steps: 12 * 2^61 bytes for one row is already beyond
  // int64_t, whereas a row of 12 * 2^40 fits and only its product with the number of rows does
  // not.
  EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{int64_t{1} << 61, 1}, 3, DataType8u, 1, 3, &lb),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{int64_t{1} << 40, 1}, kMax, DataType8u, 1, 3, &lb),
            StatusSizeTooLarge);
  EXPECT_EQ(lb, 7);
  EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{int64_t{1} << 40, 1}, 3, DataType8u, 1, 1, &lb), 0);
  EXPECT_EQ(lb, 4 * (int64_t{4} << 40) + 36 + 64);

  // Init refuses a spec its 32-bit size query cannot describe.
  std::vector<uint8_t> small(64);
  // Both pointers are non-null, so the null check cannot answer first. The 64 bytes behind them
  // are far too few for this kernel, so the refusal has to come before anything is written.
  EXPECT_EQ(oxviFilterGaussianInit(ImageSize{8, 8}, 134217727, 1.0f, 1, DataType8u, 1,
                                   reinterpret_cast<FilterGaussianSpec*>(small.data()), small.data()),
            StatusSizeTooLarge);
}

}  // namespace
