// The Gaussian run functions on planes that meet, and on 64-bit geometries
// that no plane or work buffer can serve.
//
// Planes that meet: in place and with the destination shifted by whole rows,
// tight and padded steps, every border kind with and without in-memory
// flags, in all eight variants.  Each call answers -9998 with nothing
// written, or exactly the bytes of the out-of-place call.  Which one follows
// from the driver's order, worked out here byte by byte: source row s is
// made just before destination row s - r is written; without
// BorderInMemBottom the last r destination rows each re-read, just before
// they are written, the row that the vertical rule puts below the region.
//
// Huge geometries: the size query and the run functions answer -232 where
// the work buffer, a row offset, the bytes beside a row or an address leave
// 64 bits, before memory is touched; the check layer passes the limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "filter/gaussian/gaussian_core.h"
#include "filter/gaussian/gaussian_driver.h"
#include "guarded.h"
#include "shared_planes.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;
using oxvtest::randomPlaneValue;

template <typename TT, int CH>
struct Variant {
  using T = TT;
  static constexpr int kChannels = CH;
  static constexpr int64_t kPixel = CH * int64_t(sizeof(T));
};
#define PLANES_VARIANT(name, tn, cn, TT, ch, dataType)                \
  struct name : Variant<TT, ch> {                                     \
    static constexpr const char* kName = #tn "_" #cn;                 \
    static constexpr DataType kDataType = dataType;                   \
    static constexpr auto run = &oxviFilterGaussian_##tn##_##cn##R;   \
    static constexpr auto runL = &oxviFilterGaussian_##tn##_##cn##R_L; \
  };
PLANES_VARIANT(V8uC1, 8u, C1, uint8_t, 1, DataType8u)
PLANES_VARIANT(V8uC3, 8u, C3, uint8_t, 3, DataType8u)
PLANES_VARIANT(V16uC1, 16u, C1, uint16_t, 1, DataType16u)
PLANES_VARIANT(V16uC3, 16u, C3, uint16_t, 3, DataType16u)
PLANES_VARIANT(V16sC1, 16s, C1, int16_t, 1, DataType16s)
PLANES_VARIANT(V16sC3, 16s, C3, int16_t, 3, DataType16s)
PLANES_VARIANT(V32fC1, 32f, C1, float, 1, DataType32f)
PLANES_VARIANT(V32fC3, 32f, C3, float, 3, DataType32f)
#undef PLANES_VARIANT

// The filter spec and work buffer of one form, of exactly the reported sizes.
struct Workspace {
  GuardedBuffer spec, buffer;
};

template <typename V>
Workspace makeWorkspace(bool longForm, int64_t W, int64_t H, int32_t k, float sigma) {
  Workspace w;
  if (longForm) {
    int64_t specBytes = 0, initBytes = 0, bufferBytes = 0;
    EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(k, V::kDataType, V::kChannels, &specBytes, &initBytes), 0);
    w.spec = GuardedBuffer(static_cast<size_t>(specBytes));
    GuardedBuffer init(static_cast<size_t>(initBytes));
    EXPECT_EQ(oxviFilterGaussianInit_L(ImageSizeL{W, H}, k, sigma, BorderReplicate, V::kDataType,
                                       V::kChannels,
                                       reinterpret_cast<FilterGaussianSpecL*>(w.spec.data()),
                                       init.data()),
              0);
    EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{W, H}, k, V::kDataType, BorderReplicate,
                                                V::kChannels, &bufferBytes),
              0);
    w.buffer = GuardedBuffer(static_cast<size_t>(bufferBytes));
  } else {
    int32_t specBytes = 0, bufferBytes = 0;
    const ImageSize roi{int32_t(W), int32_t(H)};
    EXPECT_EQ(oxviFilterGaussianGetBufferSize(roi, k, V::kDataType, V::kChannels, &specBytes,
                                              &bufferBytes), 0);
    w.spec = GuardedBuffer(static_cast<size_t>(specBytes));
    w.buffer = GuardedBuffer(static_cast<size_t>(bufferBytes));
    EXPECT_EQ(oxviFilterGaussianInit(roi, k, sigma, BorderReplicate, V::kDataType, V::kChannels,
                                     reinterpret_cast<FilterGaussianSpec*>(w.spec.data()),
                                     w.buffer.data()),
              0);
  }
  return w;
}

template <typename V>
StatusCode runForm(bool longForm, const typename V::T* pSrc, int64_t srcStep, typename V::T* pDst,
                   int64_t dstStep, int64_t W, int64_t H, int32_t border,
                   const typename V::T* values, Workspace& w) {
  if (longForm)
    return V::runL(pSrc, srcStep, pDst, dstStep, ImageSizeL{W, H}, border, values,
                   reinterpret_cast<const FilterGaussianSpecL*>(w.spec.data()), w.buffer.data());
  return V::run(pSrc, int32_t(srcStep), pDst, int32_t(dstStep), ImageSize{int32_t(W), int32_t(H)},
                border, values, reinterpret_cast<const FilterGaussianSpec*>(w.spec.data()),
                w.buffer.data());
}


// ---- the driver's order, byte by byte ------------------------------------------------
struct Geometry {
  int64_t W, H;
  int32_t k;
  int32_t border;
  int64_t stepBytes;    // of the one plane both images lie in
  int64_t regionShift;  // destination start minus source start, bytes
};

// The row the vertical rule reads for row y >= H without BorderInMemBottom.
int64_t rowBelow(int64_t y, int64_t H, int32_t border) {
  if ((border & 0x0F) == BorderReplicate) return H - 1;
  if (border & BorderInMemTop) return 2 * H - 2 - y;  // may be a memory row above
  if (H == 1) return 0;
  const int64_t p = 2 * H - 2;
  const int64_t q = y % p;
  return q < H ? q : p - q;
}

template <typename V>
bool driverReadsWritten(Geometry c) {
  if ((c.border & BorderInMem) == BorderInMem) c.border = BorderInMem;
  const int64_t r = c.k / 2;
  const bool top = c.border & BorderInMemTop, bottom = c.border & BorderInMemBottom;
  const int64_t lo = (c.border & BorderInMemLeft) ? -r * V::kPixel : 0;
  const int64_t hi = (c.W + ((c.border & BorderInMemRight) ? r : 0)) * V::kPixel;
  // (row read, destination rows written before it)
  std::vector<std::pair<int64_t, int64_t>> reads;
  for (int64_t s = top ? -r : 0; s <= c.H - 1 + (bottom ? r : 0); ++s)
    reads.push_back({s, s - r > 0 ? s - r : 0});
  if (!bottom && (c.border & 0x0F) != BorderConst)
    for (int64_t y = c.H - r > 0 ? c.H - r : 0; y < c.H; ++y)
      reads.push_back({rowBelow(y + r, c.H, c.border), y});
  for (const auto& [s, written] : reads)
    for (int64_t k = 0; k < written; ++k) {
      const int64_t w0 = c.regionShift + k * c.stepBytes, w1 = w0 + c.W * V::kPixel;
      const int64_t r0 = s * c.stepBytes + lo, r1 = s * c.stepBytes + hi;
      if (oxvtest::bytesMeet(r0, r1, w0, w1)) return true;
    }
  return false;
}

template <typename V>
StatusCode checkShared(const Geometry& c, int64_t leadBytes, bool longForm, uint32_t seed) {
  using T = typename V::T;
  std::mt19937 g(seed);
  Workspace w = makeWorkspace<V>(longForm, c.W, c.H, c.k, 0.3f * float(c.k));
  T values[3];
  for (T& v : values) v = randomPlaneValue<T>(g);
  const int64_t r = c.k / 2;
  const int64_t shiftRows = (c.regionShift < 0 ? -c.regionShift : c.regionShift) / c.stepBytes + 1;
  const int64_t margin = r + (r * V::kPixel) / c.stepBytes + 1 + shiftRows;
  const oxvtest::SharedPlane plane{c.W,           c.H,       V::kChannels, c.stepBytes,
                                   c.regionShift, leadBytes, margin};
  auto run = [&](const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep) {
    return runForm<V>(longForm, pSrc, srcStep, pDst, dstStep, c.W, c.H, c.border, values, w);
  };
  return oxvtest::checkSharedPlane<T, T>(plane, g, run);
}

struct Shape {
  int64_t W, H;
  int32_t k;
};

template <typename V>
void sharedPlanes() {
  SCOPED_TRACE(V::kName);
  const Shape shapes[] = {{6, 48, 5},  {1, 1, 3},  {3, 2, 3}, {5, 5, 5}, {2, 3, 7},
                          {20, 9, 5},  {23, 8, 9}, {4, 2, 9}, {40, 6, 3}};
  const int32_t borders[] = {BorderReplicate,
                             BorderMirror,
                             BorderConst,
                             BorderMirror | BorderInMemTop,
                             BorderMirror | BorderInMemBottom,
                             BorderMirror | BorderInMemTop | BorderInMemBottom,
                             BorderReplicate | BorderInMemLeft,
                             BorderMirror | BorderInMemLeft,
                             BorderReplicate | BorderInMemRight,
                             BorderMirror | BorderInMemTop | BorderInMemRight,
                             BorderConst | BorderInMemLeft | BorderInMemRight,
                             BorderReplicate | BorderInMemBottom | BorderInMemRight,
                             BorderMirror | BorderInMemTop | BorderInMemLeft,
                             BorderInMem,
                             BorderInMem | BorderMirror};
  uint32_t seed = 1;
  int refused = 0, run = 0;
  for (const Shape& sh : shapes)
    for (int32_t border : borders)
      for (int pad : {0, 1, -(sh.k / 2 + 1)}) {  // tight, padded after, padded before
        const int64_t padPixels = pad < 0 ? -pad : pad;
        Geometry c{sh.W, sh.H, sh.k, border, (sh.W + padPixels) * V::kPixel, 0};
        const int64_t lead = pad < 0 ? padPixels * V::kPixel : 0;
        const int64_t r = sh.k / 2;
        std::vector<int64_t> shifts = {0};
        if (sh.H >= 8) shifts.insert(shifts.end(), {-1, 1, r, r + 1});
        for (int64_t shift : shifts) {
          c.regionShift = shift * c.stepBytes;
          const StatusCode want = driverReadsWritten<V>(c) ? StatusInPlaceNotSupported : StatusNoError;
          for (bool longForm : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << (longForm ? "_L " : "") << sh.W << "x" << sh.H << " k " << sh.k
                         << " border 0x" << std::hex << border << std::dec << " step "
                         << c.stepBytes << " lead " << lead << " shift " << shift);
            ASSERT_EQ(checkShared<V>(c, lead, longForm, seed++), want);
            (want == StatusNoError ? run : refused) += 1;
          }
        }
      }
  EXPECT_GT(run, 0);
  EXPECT_GT(refused, 0);
}

TEST(GaussianPlanes, SharedPlanesInteger) {
  sharedPlanes<V8uC1>();
  sharedPlanes<V8uC3>();
  sharedPlanes<V16sC1>();
  sharedPlanes<V16sC3>();
}

TEST(GaussianPlanes, SharedPlanesFloatPath) {
  sharedPlanes<V16uC1>();
  sharedPlanes<V16uC3>();
  sharedPlanes<V32fC1>();
  sharedPlanes<V32fC3>();
}

// The faults found: a tight 32f plane with its left border in memory, whose
// last row is made again after the row above it is written; a mirrored
// reflection into the memory row above, whose right border is row 0.
// Strips decline planes that share a byte with the source reach (the region,
// r rows above and below, r pixels either side), and only those: interleaved
// planes whose rows lie between the reaches of the source rows take them.
// Addresses only; nothing is read.
TEST(GaussianPlanes, StripsDeclineOnlyPlanesThatShareAByte) {
  const int64_t W = 100, H = 6, r = 4, line = 2 * W + 2 * r;
  std::vector<uint8_t> memory(static_cast<size_t>((3 * H + 2 * r + 2) * line));
  std::vector<uint8_t> elsewhere(static_cast<size_t>(H * W));
  uint8_t* src = memory.data() + (H + r + 1) * line + r;
  auto meets = [&](uint8_t* dst, int64_t dstStep, uint32_t border = BorderReplicate | BorderInMem) {
    const oxv::gaussian::GaussianDriverArgs<uint8_t> a{
        src, line, dst, dstStep, ImageSizeL{W, H}, border, nullptr, nullptr, nullptr};
    return oxv::gaussian::gaussianPlanesMayOverlap<uint8_t, 1>(a, r);
  };
  // Every border in memory: the region with r rows and pixels around it.
  uint8_t* between = src + W + r;  // right after a row's reach
  EXPECT_FALSE(meets(between, line));
  EXPECT_TRUE(meets(between - 1, line));      // the last byte of the reach
  EXPECT_TRUE(meets(between + W + 1, line));  // into the next row's reach
  EXPECT_TRUE(meets(src, line));              // in place
  EXPECT_TRUE(meets(between, line / 2));      // other rows cross the reach
  EXPECT_FALSE(meets(elsewhere.data(), W));
  // Destination rows ending right above the reach, and reaching into it;
  // starting right below it, and on its last row.
  EXPECT_FALSE(meets(src - (H + r) * line, line));
  EXPECT_TRUE(meets(src - (H + r - 1) * line, line));
  EXPECT_FALSE(meets(src + (H + r) * line, line));
  EXPECT_TRUE(meets(src + (H + r - 1) * line, line));
  // No border in memory: the region only.
  const uint32_t none = BorderReplicate;
  EXPECT_FALSE(meets(src + W, line, none));
  EXPECT_TRUE(meets(src + W - 1, line, none));
  EXPECT_FALSE(meets(src - W, line, none));
  EXPECT_TRUE(meets(src - W + 1, line, none));
  EXPECT_FALSE(meets(src - H * line, line, none));
  EXPECT_TRUE(meets(src - (H - 1) * line, line, none));
  EXPECT_FALSE(meets(src + H * line, line, none));
  EXPECT_TRUE(meets(src + (H - 1) * line, line, none));
  EXPECT_TRUE(meets(src, line, none));
  // One side in memory at a time: its r rows or pixels only.
  EXPECT_TRUE(meets(src - H * line, line, BorderMirror | BorderInMemTop));
  EXPECT_FALSE(meets(src + H * line, line, BorderMirror | BorderInMemTop));
  EXPECT_TRUE(meets(src + H * line, line, BorderMirror | BorderInMemBottom));
  EXPECT_FALSE(meets(src - H * line, line, BorderMirror | BorderInMemBottom));
  EXPECT_TRUE(meets(src - W, line, BorderConst | BorderInMemLeft));
  EXPECT_FALSE(meets(src - W - r, line, BorderConst | BorderInMemLeft));
  EXPECT_FALSE(meets(src + W, line, BorderConst | BorderInMemLeft));
  EXPECT_TRUE(meets(src + W + r - 1, line, BorderConst | BorderInMemRight));
  EXPECT_FALSE(meets(src + W + r, line, BorderConst | BorderInMemRight));
  EXPECT_FALSE(meets(src - W, line, BorderConst | BorderInMemRight));
}

TEST(GaussianPlanes, WorkedFaults) {
  const Geometry left{6, 48, 5, BorderReplicate | BorderInMemLeft, 24, 0};
  EXPECT_EQ(checkShared<V32fC1>(left, 0, true, 5), StatusInPlaceNotSupported);
  // Two pixels of padding: the left border is padding, never written.
  const Geometry padded{6, 48, 5, BorderReplicate | BorderInMemLeft, 32, 0};
  EXPECT_EQ(checkShared<V32fC1>(padded, 8, true, 6), StatusNoError);
  // H = 2, k = 5: just before destination row 1 the driver makes row 1 + 2,
  // which the mirror with the top in memory reads as row 2H - 2 - 3 = -1; in
  // a tight plane that row's right border is row 0, already written.
  const Geometry mirror{7, 2, 5, BorderMirror | BorderInMemTop | BorderInMemRight, 7, 0};
  EXPECT_EQ(checkShared<V8uC1>(mirror, 0, true, 7), StatusInPlaceNotSupported);
  const Geometry mirrorPadded{7, 2, 5, BorderMirror | BorderInMemTop | BorderInMemRight, 9, 0};
  EXPECT_EQ(checkShared<V8uC1>(mirrorPadded, 0, true, 8), StatusNoError);
}

// 32f planes of 4 MiB and more are written past the cache only when they
// share no byte with the source bytes read; planes that meet keep their
// behaviour (-9998 or exactly the out-of-place bytes), and planes that
// touch the source's rows without sharing a byte are streamed right beside
// them.  Both forms, tight and padded steps.
TEST(GaussianPlanes, LargeFloatPlanesThatMeet) {
  const int64_t W = 1024, H = 1025;
  struct Case {
    int32_t k, border;
    int64_t shiftRows;
    int64_t pad;  // pixels after each row
  } cases[] = {
      {3, BorderConst, 0, 0},                      // in place
      {5, BorderMirror, -1, 2},                    // one row up
      {5, BorderReplicate, 3, 0},                  // r + 1 rows down
      {3, BorderMirror, H, 0},                     // right below the region: streamed
      {5, BorderReplicate | BorderInMemBottom, H, 1},  // below, its top rows read
      {3, BorderReplicate | BorderInMemTop, -H, 0},    // right above, its bottom rows read
      {5, BorderConst, -H, 3},                     // right above: streamed
  };
  uint32_t seed = 900;
  int refused = 0, run = 0;
  for (const Case& c : cases) {
    const Geometry g{W, H, c.k, c.border, (W + c.pad) * V32fC1::kPixel, 0};
    Geometry shifted = g;
    shifted.regionShift = c.shiftRows * g.stepBytes;
    const StatusCode want =
        driverReadsWritten<V32fC1>(shifted) ? StatusInPlaceNotSupported : StatusNoError;
    for (bool longForm : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (longForm ? "_L " : "") << "k " << c.k << " border 0x"
                                        << std::hex << c.border << std::dec << " shift "
                                        << c.shiftRows << " pad " << c.pad);
      ASSERT_EQ(checkShared<V32fC1>(shifted, 0, longForm, seed++), want);
      (want == StatusNoError ? run : refused) += 1;
    }
  }
  EXPECT_GT(run, 0);
  EXPECT_GT(refused, 0);
}

// ---- huge geometries ------------------------------------------------------------------------
constexpr int64_t k31 = int64_t{1} << 31, k57 = int64_t{1} << 57, k59 = int64_t{1} << 59,
                  k60 = int64_t{1} << 60, k61 = int64_t{1} << 61, k62 = int64_t{1} << 62;

TEST(GaussianHuge, BufferSizeQuery) {
  // (k + 1) * ringStep + 12 k + 64, ringStep = 4 W ch rounded up to 64.
  struct Case {
    int64_t W;
    int32_t k, ch;
    DataType type;
    int64_t expect;  // bytes, or -232
  };
  const Case cases[] = {
      {k31, 3, 1, DataType8u, 4 * (4 * k31) + 100},
      {k57, 3, 3, DataType8u, 4 * (12 * k57) + 100},
      {k57, 5, 3, DataType16s, -232},
      {k59 - 64, 3, 1, DataType16u, 4 * (4 * (k59 - 64)) + 100},
      {k59 + 1, 3, 1, DataType8u, -232},
      {k60 + 3, 3, 1, DataType16u, -232},
      {k62, 3, 1, DataType32f, -232},
      {INT64_MAX, 3, 3, DataType32f, -232},
  };
  for (const Case& c : cases) {
    int64_t size = -1;
    const StatusCode st = oxviFilterGaussianGetBufferSize_L(ImageSizeL{c.W, 1}, c.k, c.type,
                                                            BorderReplicate, c.ch, &size);
    if (c.expect < 0) {
      EXPECT_EQ(st, StatusSizeTooLarge) << c.W << " k " << c.k;
      EXPECT_EQ(size, -1);
    } else {
      EXPECT_EQ(st, StatusNoError) << c.W;
      EXPECT_EQ(size, c.expect) << c.W;
    }
  }
}

// Planes at made-up addresses: every case is refused before memory is read.
TEST(GaussianHuge, RunFunctionsRefuseBeforeTouchingMemory) {
  const uint64_t base = uint64_t{1} << 40;
  auto at16 = [](uint64_t a) { return reinterpret_cast<uint16_t*>(uintptr_t(a)); };
  auto at8 = [](uint64_t a) { return reinterpret_cast<uint8_t*>(uintptr_t(a)); };
  Workspace w16 = makeWorkspace<V16uC1>(true, 8, 8, 3, 1.0f);
  Workspace w8 = makeWorkspace<V8uC1>(true, 8, 8, 5, 1.0f);
  const auto* spec16 = reinterpret_cast<const FilterGaussianSpecL*>(w16.spec.data());
  const auto* spec8 = reinterpret_cast<const FilterGaussianSpecL*>(w8.spec.data());
  // 16u, width 2^60 + 3, steps 2^61 + 6: its own buffer query refuses it
  // (the run stored misaligned floats and crashed).
  EXPECT_EQ(oxviFilterGaussian_16u_C1R_L(at16(base), k61 + 6, at16(base), k61 + 6,
                                         ImageSizeL{k60 + 3, 1}, BorderReplicate, nullptr, spec16,
                                         at8(base)),
            StatusSizeTooLarge);
  struct Case {
    const char* name;
    uint64_t src;
    int64_t W, H, srcStep, dstStep;
    int32_t border;
    StatusCode expect;
  };
  // k = 5 (r = 2), 8u, one channel; the destination lies 3 * 2^61 above.
  const Case cases[] = {
      {"width 2^59 + 1: no buffer", base, k59 + 1, 1, k62, k62, BorderReplicate, -232},
      {"2^32 + 1 rows of 2^31 bytes", base, k31, (int64_t{1} << 32) + 1, k31, k31, BorderReplicate,
       -232},
      {"three rows at step 2^62", base, 1, 3, k62, 1, BorderReplicate, -232},
      {"rows above below address 0", base, 1, 1, k62, 1, BorderReplicate | BorderInMemTop, -232},
      {"rows below beyond 2^63", base, 1, 1, k62, 1, BorderReplicate | BorderInMemBottom, -232},
      {"left border below address 0", 1, 1, 1, 16, 16, BorderReplicate | BorderInMemLeft, -232},
      {"destination rows beyond 2^63", base, 1, int64_t{1} << 40, 1, int64_t{1} << 24,
       BorderReplicate, -232},
      {"row bytes first: -16", base, 16, 1, 15, 16, BorderReplicate, -16},
      // Rows of one byte: the driver would make row H - 1 + 2 past INT64_MAX.
      {"row index past INT64_MAX", base, 1, INT64_MAX, 1, 1, BorderReplicate, -232},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oxviFilterGaussian_8u_C1R_L(at8(c.src), c.srcStep, at8(base + k62 + k61), c.dstStep,
                                          ImageSizeL{c.W, c.H}, c.border, nullptr, spec8, at8(base)),
              c.expect)
        << c.name;
}

TEST(GaussianHuge, ChecksPassAtTheLimits) {
  using oxv::gaussian::checkGaussianCall_L;
  const uint64_t base = uint64_t{1} << 40;
  auto at8 = [](uint64_t a) { return reinterpret_cast<const uint8_t*>(uintptr_t(a)); };
  // k = 3 (r = 1); the destination lies 3 * 2^61 above.
  Workspace w8 = makeWorkspace<V8uC1>(true, 8, 8, 3, 1.0f);
  const auto* spec8 = reinterpret_cast<const FilterGaussianSpecL*>(w8.spec.data());
  struct Case {
    const char* name;
    uint64_t src;
    int64_t W, H, srcStep, dstStep;
    int32_t border;
  };
  const Case cases[] = {
      {"width 2^59 - 64", base, k59 - 64, 1, k59, k59, BorderReplicate},
      {"two rows at step 2^62", base, 1, 2, k62, 1, BorderReplicate},
      {"2^31 - 1 rows of 2^31 bytes", base, k31, k31 - 1, k31, k31, BorderReplicate},
      {"rows above without their flag", base, 1, 1, k62, 1, BorderReplicate},
      {"left border at address 0", 1, 1, 1, 16, 16, BorderReplicate | BorderInMemLeft},
  };
  for (const Case& c : cases) {
    uint32_t border = uint32_t(c.border);
    EXPECT_EQ((checkGaussianCall_L<uint8_t, 1>(at8(c.src), c.srcStep, at8(base + k62 + k61),
                                               c.dstStep, ImageSizeL{c.W, c.H}, &border, nullptr,
                                               spec8, at8(base))),
              StatusNoError)
        << c.name;
  }
}

}  // namespace
