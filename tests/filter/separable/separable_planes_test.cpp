// The separable run functions on planes that meet, and on 64-bit geometries
// that no plane or work buffer can serve.
//
// Planes that meet: in place and with the destination shifted by whole rows,
// tight and padded steps, every border kind with and without in-memory
// flags, regions smaller than, as large as and larger than the kernel, in
// all fifteen variants and both size forms.  Each call answers -9998 with
// nothing written, or exactly the bytes of the out-of-place call; which one
// follows from the order of the ring walk (source row s is read before
// destination row s - (kh - 1 - A) is written, each row once), worked out
// here byte by byte.
//
// Huge geometries: the 64-bit size query and the run functions answer -232
// (never a wrapped size, never a walk) where the work buffer, a row offset,
// the bytes beside a row or an address leave 64 bits; checks that still
// pass at the limits are asked of the check layer, which touches no memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "filter/separable/separable_core.h"
#include "guarded.h"
#include "shared_planes.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;
using oxvtest::randomPlaneValue;

// ---- the fifteen variants ---------------------------------------------------------
template <typename S, typename D, int CH, bool F>
struct Variant {
  using Src = S;
  using Dst = D;
  static constexpr int kChannels = CH;
  static constexpr bool kFloat = F;  // 32f coefficients
  static constexpr int64_t kSrcPixel = CH * int64_t(sizeof(S));
  static constexpr int64_t kDstPixel = CH * int64_t(sizeof(D));
};

#define PLANES_VARIANT(name, types, ch, S, D, nch, F, dataType)                                 \
  struct name : Variant<S, D, nch, F> {                                                        \
    static constexpr const char* kName = #types "_" #ch;                                       \
    static constexpr DataType kDataType = dataType;                                            \
    static constexpr auto run = &oxviFilterSeparable_##types##_##ch##R;                        \
    static constexpr auto runL = &oxviFilterSeparable_##types##_##ch##R_L;                     \
  };
PLANES_VARIANT(V16sC1, 16s, C1, int16_t, int16_t, 1, false, DataType16s)
PLANES_VARIANT(V16sC3, 16s, C3, int16_t, int16_t, 3, false, DataType16s)
PLANES_VARIANT(V16sC4, 16s, C4, int16_t, int16_t, 4, false, DataType16s)
PLANES_VARIANT(V8u16sC1, 8u16s, C1, uint8_t, int16_t, 1, false, DataType8u)
PLANES_VARIANT(V8u16sC3, 8u16s, C3, uint8_t, int16_t, 3, false, DataType8u)
PLANES_VARIANT(V8u16sC4, 8u16s, C4, uint8_t, int16_t, 4, false, DataType8u)
PLANES_VARIANT(V8uC1, 8u, C1, uint8_t, uint8_t, 1, false, DataType8u)
PLANES_VARIANT(V8uC3, 8u, C3, uint8_t, uint8_t, 3, false, DataType8u)
PLANES_VARIANT(V8uC4, 8u, C4, uint8_t, uint8_t, 4, false, DataType8u)
PLANES_VARIANT(V16uC1, 16u, C1, uint16_t, uint16_t, 1, true, DataType16u)
PLANES_VARIANT(V16uC3, 16u, C3, uint16_t, uint16_t, 3, true, DataType16u)
PLANES_VARIANT(V16uC4, 16u, C4, uint16_t, uint16_t, 4, true, DataType16u)
PLANES_VARIANT(V32fC1, 32f, C1, float, float, 1, true, DataType32f)
PLANES_VARIANT(V32fC3, 32f, C3, float, float, 3, true, DataType32f)
PLANES_VARIANT(V32fC4, 32f, C4, float, float, 4, true, DataType32f)
#undef PLANES_VARIANT

template <typename V>
StatusCode runForm(bool longForm, const typename V::Src* pSrc, int64_t srcStep,
                   typename V::Dst* pDst, int64_t dstStep, int64_t W, int64_t H, int32_t border,
                   const typename V::Src* values, const FilterSeparableSpec* pSpec,
                   uint8_t* pBuffer) {
  if (longForm) {
    const ImageSizeL roi{W, H};
    if constexpr (V::kChannels == 1)
      return V::runL(pSrc, srcStep, pDst, dstStep, &roi, border, values[0], pSpec, pBuffer);
    else
      return V::runL(pSrc, srcStep, pDst, dstStep, &roi, border, values, pSpec, pBuffer);
  }
  const ImageSize roi{int32_t(W), int32_t(H)};
  if constexpr (V::kChannels == 1)
    return V::run(pSrc, int32_t(srcStep), pDst, int32_t(dstStep), roi, border, values[0], pSpec,
                  pBuffer);
  else
    return V::run(pSrc, int32_t(srcStep), pDst, int32_t(dstStep), roi, border, values, pSpec,
                  pBuffer);
}

// A filter spec and a work buffer of exactly the queried sizes.
struct Workspace {
  GuardedBuffer spec, buffer;
  const FilterSeparableSpec* get() const {
    return reinterpret_cast<const FilterSeparableSpec*>(spec.data());
  }
};

template <typename V>
Workspace makeSetup(int64_t W, int32_t kw, int32_t kh, std::mt19937& g) {
  Workspace s;
  const ImageSize k{kw, kh};
  const DataType kernelType = V::kFloat ? DataType32f : DataType16s;
  int32_t specBytes = 0;
  EXPECT_EQ(oxviFilterSeparableGetSpecSize(k, kernelType, V::kChannels, &specBytes), 0);
  s.spec = GuardedBuffer(size_t(specBytes));
  auto* spec = reinterpret_cast<FilterSeparableSpec*>(s.spec.data());
  if constexpr (V::kFloat) {
    std::vector<float> row(static_cast<size_t>(kw)), col(static_cast<size_t>(kh));
    for (float& c : row) c = std::uniform_real_distribution<float>(-0.6f, 1.0f)(g);
    for (float& c : col) c = std::uniform_real_distribution<float>(-0.6f, 1.0f)(g);
    EXPECT_EQ(oxviFilterSeparableInit_32f(row.data(), col.data(), k, V::kDataType, V::kChannels,
                                          spec), 0);
  } else {
    std::vector<int16_t> row(static_cast<size_t>(kw)), col(static_cast<size_t>(kh));
    for (int16_t& c : row) c = int16_t(int(g() % 9) - 2);
    for (int16_t& c : col) c = int16_t(int(g() % 9) - 2);
    EXPECT_EQ(oxviFilterSeparableInit_16s(row.data(), col.data(), k, 1 + int32_t(g() % 12), 0,
                                          DataType8u, V::kChannels, spec), 0);
  }
  const ImageSizeL roi{W, 1};
  int64_t bufferBytes = 0;
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&roi, k, V::kDataType, kernelType, V::kChannels,
                                               &bufferBytes), 0);
  s.buffer = GuardedBuffer(size_t(bufferBytes));
  return s;
}


// ---- the walk's order, byte by byte ----------------------------------------------
struct Geometry {
  int64_t W, H;
  int32_t kw, kh;
  int32_t border;
  int64_t stepBytes;    // of the one plane both images lie in
  int64_t regionShift;  // destination start minus source start, bytes
};

// Whether some source byte the walk reads is written before it is read.
template <typename V>
bool walkReadsWritten(const Geometry& c) {
  const int64_t A = (c.kh - 1) / 2, below = c.kh - 1 - A;
  const int64_t a = (c.kw - 1) / 2, r = c.kw - 1 - a;
  const int64_t first = (c.border & BorderInMemTop) ? -A : 0;
  const int64_t last = c.H - 1 + ((c.border & BorderInMemBottom) ? below : 0);
  const int64_t lo = (c.border & BorderInMemLeft) ? -a * V::kSrcPixel : 0;
  const int64_t hi = (c.W + ((c.border & BorderInMemRight) ? r : 0)) * V::kSrcPixel;
  for (int64_t s = first; s <= last; ++s) {
    const int64_t readAt = s - below > 0 ? s - below : 0;  // destination rows written before
    for (int64_t k = 0; k < readAt && k < c.H; ++k) {
      const int64_t w0 = c.regionShift + k * c.stepBytes, w1 = w0 + c.W * V::kDstPixel;
      const int64_t r0 = s * c.stepBytes + lo, r1 = s * c.stepBytes + hi;
      if (oxvtest::bytesMeet(r0, r1, w0, w1)) return true;
    }
  }
  return false;
}

// Runs one geometry out of place and on the shared plane; returns the status
// of the shared call after checking its bytes.
template <typename V>
StatusCode checkShared(const Geometry& c, int64_t leadBytes, bool longForm, uint32_t seed) {
  using S = typename V::Src;
  using D = typename V::Dst;
  std::mt19937 g(seed);
  Workspace setup = makeSetup<V>(c.W, c.kw, c.kh, g);
  S values[4];
  for (S& v : values) v = randomPlaneValue<S>(g);
  // Margin rows: the rows above and below the kernel reaches, the rows a
  // border of kw pixels spans in a tight plane, and the shift.
  const int64_t shiftRows = (c.regionShift < 0 ? -c.regionShift : c.regionShift) / c.stepBytes + 1;
  const int64_t margin = c.kh + (c.kw * V::kDstPixel) / c.stepBytes + 1 + shiftRows;
  const oxvtest::SharedPlane plane{c.W,           c.H,       V::kChannels, c.stepBytes,
                                   c.regionShift, leadBytes, margin};
  auto run = [&](const S* pSrc, int64_t srcStep, D* pDst, int64_t dstStep) {
    return runForm<V>(longForm, pSrc, srcStep, pDst, dstStep, c.W, c.H, c.border, values,
                      setup.get(), setup.buffer.data());
  };
  return oxvtest::checkSharedPlane<S, D>(plane, g, run);
}

struct Shape {
  int64_t W, H;
  int32_t kw, kh;
};

template <typename V>
void sharedPlanes() {
  SCOPED_TRACE(V::kName);
  // Small and odd regions, the worked regions of the faults found, regions
  // of the kernel's size and smaller, an even kernel.
  const Shape shapes[] = {{1, 1, 1, 1}, {3, 2, 3, 1}, {8, 12, 3, 6}, {5, 4, 5, 4},
                          {2, 3, 5, 5}, {17, 9, 7, 3}, {13, 7, 2, 2}};
  const int32_t borders[] = {BorderReplicate,
                             BorderMirror,
                             BorderConst,
                             BorderMirror | BorderInMemTop,
                             BorderMirror | BorderInMemBottom,
                             BorderMirror | BorderInMemTop | BorderInMemBottom,
                             BorderReplicate | BorderInMemLeft,
                             BorderMirror | BorderInMemRight,
                             BorderConst | BorderInMemLeft | BorderInMemRight,
                             BorderReplicate | BorderInMemTop | BorderInMemLeft,
                             BorderMirror | BorderInMemBottom | BorderInMemRight,
                             BorderInMem,
                             BorderInMem | BorderMirror};
  uint32_t seed = 1;
  int refused = 0, run = 0;
  for (const Shape& sh : shapes)
    for (int32_t border : borders)
      // Tight, one pixel of padding after the row, four before it.
      for (int pad : {0, 1, -4}) {
        const int64_t padPixels = pad < 0 ? -pad : pad;
        Geometry c{sh.W, sh.H, sh.kw, sh.kh, border, (sh.W + padPixels) * V::kDstPixel, 0};
        const int64_t lead = pad < 0 ? padPixels * V::kDstPixel : 0;
        const int64_t below = sh.kh - 1 - (sh.kh - 1) / 2;
        // In place for every case; the destination shifted by whole rows
        // (above, below within the lag, below beyond it) for two regions.
        std::vector<int64_t> shifts = {0};
        if (sh.H >= 7) shifts.insert(shifts.end(), {-1, 1, below, below + 1});
        for (int64_t shift : shifts) {
          c.regionShift = shift * c.stepBytes;
          const StatusCode want = walkReadsWritten<V>(c) ? StatusInPlaceNotSupported : StatusNoError;
          for (bool longForm : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << (longForm ? "_L " : "") << sh.W << "x" << sh.H << " kernel " << sh.kw
                         << "x" << sh.kh << " border 0x" << std::hex << border << std::dec
                         << " step " << c.stepBytes << " lead " << lead << " shift " << shift);
            ASSERT_EQ(checkShared<V>(c, lead, longForm, seed++), want);
            (want == StatusNoError ? run : refused) += 1;
          }
        }
      }
  // The table holds both outcomes.
  EXPECT_GT(run, 0);
  EXPECT_GT(refused, 0);
}

TEST(SeparablePlanes, SharedPlanesIntegerPath) {
  sharedPlanes<V16sC1>();
  sharedPlanes<V16sC3>();
  sharedPlanes<V16sC4>();
  sharedPlanes<V8u16sC1>();
  sharedPlanes<V8u16sC3>();
  sharedPlanes<V8u16sC4>();
  sharedPlanes<V8uC1>();
  sharedPlanes<V8uC3>();
  sharedPlanes<V8uC4>();
}

TEST(SeparablePlanes, SharedPlanesFloatPath) {
  sharedPlanes<V16uC1>();
  sharedPlanes<V16uC3>();
  sharedPlanes<V16uC4>();
  sharedPlanes<V32fC1>();
  sharedPlanes<V32fC3>();
  sharedPlanes<V32fC4>();
}

// 32f planes of 4 MiB and more are written past the cache only when they
// share no byte with the source bytes the driver reads (the region, and the
// rows and pixels beside it only where that border lies in memory).  Planes
// that meet keep their behaviour (-9998 or exactly the out-of-place bytes);
// the planes right beside the bytes read, above, below or between the rows,
// are the streamed ones.  Both forms, tight and padded steps.
TEST(SeparablePlanes, LargeFloatPlanesThatMeet) {
  const int64_t W = 1024, H = 1025;
  const int32_t left = BorderReplicate | BorderInMemLeft;
  struct Case {
    int32_t kw, kh, border;
    int64_t shiftRows, shiftPixels;
    int64_t pad;  // pixels after each row
  } cases[] = {
      {3, 3, BorderConst, 0, 0, 0},                         // in place
      {5, 5, BorderMirror, -1, 0, 2},                       // one row up
      {3, 3, BorderMirror, H, 0, 0},                        // right below: streamed
      {5, 5, BorderReplicate | BorderInMemBottom, H, 0, 1},  // below, its top rows read
      {3, 4, BorderMirror | BorderInMemBottom, H + 2, 0, 0},  // below the rows read: streamed
      {3, 3, BorderReplicate | BorderInMemTop, -H, 0, 0},     // above, its last row read
      {5, 4, BorderConst | BorderInMemTop, -H - 1, 0, 3},     // above the row read: streamed
      {5, 5, BorderConst | BorderInMemLeft | BorderInMemRight, -H, 0, 0},  // its last pixels read
      {3, 3, BorderMirror, 0, W, W},                        // between the rows: streamed
      {3, 3, left, 0, W, W},                                // between, the left pixel read
      {3, 1, left, 0, W, W},                                // the same, read after written
  };
  uint32_t seed = 950;
  int refused = 0, run = 0;
  for (const Case& c : cases) {
    Geometry g{W, H, c.kw, c.kh, c.border, (W + c.pad) * V32fC1::kDstPixel, 0};
    g.regionShift = c.shiftRows * g.stepBytes + c.shiftPixels * V32fC1::kDstPixel;
    const StatusCode want =
        walkReadsWritten<V32fC1>(g) ? StatusInPlaceNotSupported : StatusNoError;
    for (bool longForm : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << (longForm ? "_L " : "") << "kernel " << c.kw << "x" << c.kh << " border 0x"
                   << std::hex << c.border << std::dec << " shift " << c.shiftRows << " rows "
                   << c.shiftPixels << " pixels, pad " << c.pad);
      ASSERT_EQ(checkShared<V32fC1>(g, 0, longForm, seed++), want);
      (want == StatusNoError ? run : refused) += 1;
    }
  }
  EXPECT_GT(run, 0);
  EXPECT_GT(refused, 0);
}

// A wide mirrored region in place, through the vector paths: the bottom rows
// reflect onto rows already overwritten unless they come from the ring.
TEST(SeparablePlanes, WideMirrorInPlace) {
  const Geometry c16{194, 37, 3, 3, BorderMirror, 194 * 8, 0};
  EXPECT_EQ(checkShared<V16sC4>(c16, 0, false, 7), StatusNoError);
  EXPECT_EQ(checkShared<V16sC4>(c16, 0, true, 8), StatusNoError);
  const Geometry c8{301, 23, 5, 7, BorderMirror | BorderInMemTop, 301, 0};
  EXPECT_EQ(checkShared<V8uC1>(c8, 0, true, 9), StatusNoError);
  const Geometry c32{129, 19, 9, 4, BorderMirror | BorderInMemRight, 129 * 12, 0};
  EXPECT_EQ(checkShared<V32fC3>(c32, 0, true, 10), StatusNoError);
}

// Worked by hand: a 3 x 1 kernel of ones over a 3 x 2 region with its left
// border in memory, step 3.  Row 1's left border is row 0's last pixel.
TEST(SeparablePlanes, WorkedLeftBorderInPlace) {
  // Memory: one byte before the plane, then row 0 = (9, 30, 20), row 1 =
  // (30, 70, 50).  Out of place row 1 is (20+30+70, 30+70+50, 70+50+50).
  std::vector<uint8_t> memory = {4, 9, 30, 20, 30, 70, 50};
  const int16_t ones[3] = {1, 1, 1}, one[1] = {1};
  int32_t specBytes = 0;
  ASSERT_EQ(oxviFilterSeparableGetSpecSize({3, 1}, DataType16s, 1, &specBytes), 0);
  GuardedBuffer spec(static_cast<size_t>(specBytes));
  auto* pSpec = reinterpret_cast<FilterSeparableSpec*>(spec.data());
  ASSERT_EQ(oxviFilterSeparableInit_16s(ones, one, {3, 1}, 1, 0, DataType8u, 1, pSpec), 0);
  int32_t bufferBytes = 0;
  ASSERT_EQ(oxviFilterSeparableGetBufferSize({3, 2}, {3, 1}, DataType8u, DataType16s, 1,
                                             &bufferBytes), 0);
  GuardedBuffer buffer(static_cast<size_t>(bufferBytes));
  uint8_t out[6] = {};
  const int32_t border = BorderReplicate | BorderInMemLeft;
  ASSERT_EQ(oxviFilterSeparable_8u_C1R(memory.data() + 1, 3, out, 3, {3, 2}, border, 0, pSpec,
                                       buffer.data()), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{43, 59, 70, 120, 150, 170}));
  // In place row 1 would read 70 (row 0's new last pixel) for 20.
  const std::vector<uint8_t> before = memory;
  EXPECT_EQ(oxviFilterSeparable_8u_C1R(memory.data() + 1, 3, memory.data() + 1, 3, {3, 2}, border,
                                       0, pSpec, buffer.data()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(memory, before);
  // One byte of padding per row keeps the border clear of row 0's pixels.
  std::vector<uint8_t> padded = {4, 9, 30, 20, 20, 30, 70, 50};
  uint8_t out2[8] = {};
  ASSERT_EQ(oxviFilterSeparable_8u_C1R(padded.data() + 1, 4, out2, 4, {3, 2}, border, 0, pSpec,
                                       buffer.data()), 0);
  ASSERT_EQ(oxviFilterSeparable_8u_C1R(padded.data() + 1, 4, padded.data() + 1, 4, {3, 2}, border,
                                       0, pSpec, buffer.data()), 0);
  EXPECT_EQ(std::vector<uint8_t>(padded.begin() + 5, padded.end()),
            (std::vector<uint8_t>{120, 150, 170}));
}

TEST(SeparablePlanes, InPlaceIsTheLastCheck) {
  std::mt19937 g(3);
  Workspace setup = makeSetup<V8uC1>(3, 3, 1, g);
  std::vector<uint8_t> plane(16, 1);
  const ImageSizeL roi{3, 2};
  uint8_t* p = plane.data() + 1;
  const int32_t border = BorderReplicate | BorderInMemLeft;
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(p, 3, p, 3, &roi, border, 0, setup.get(),
                                         setup.buffer.data()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(p, 3, p, 3, &roi, 0x04 | BorderInMemLeft, 0, setup.get(),
                                         setup.buffer.data()),
            StatusBorderError);
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(p, 3, p, 2, &roi, border, 0, setup.get(),
                                         setup.buffer.data()),
            StatusStepError);
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(p, 3, p, 3, &roi, border, 0, setup.get(), nullptr),
            StatusNullPointer);
}

// ---- huge geometries -------------------------------------------------------------------
constexpr int64_t k31 = int64_t{1} << 31, k59 = int64_t{1} << 59, k61 = int64_t{1} << 61,
                  k62 = int64_t{1} << 62;

TEST(SeparableHuge, BufferSizeQuery) {
  // size = 256 kw + 8 kh + 4 ch (c kw + (W + kw - 1) kh), c = 2 (16s) or 4 (32f).
  struct Case {
    int64_t W;
    int32_t kw, kh, ch;
    DataType kernelType;
    int64_t expect;  // bytes, or -232
  };
  const Case cases[] = {
      {INT64_MAX, 5, 2, 1, DataType16s, -232},  // answered 0 with 1488 bytes
      {k31, 3, 3, 1, DataType16s, 840 + 12 * k31},
      {k59 + 1, 1, 1, 1, DataType16s, k61 + 276},
      {k59 + 1, 5, 5, 4, DataType32f, -232},
      {k61 - 69, 1, 1, 1, DataType16s, INT64_MAX - 3},
      {k61 - 68, 1, 1, 1, DataType16s, -232},
      {k62, 1, 1, 1, DataType16s, -232},
      {INT64_MAX, 0x7FFFFFFF, 0x7FFFFFFF, 4, DataType32f, -232},
  };
  for (const Case& c : cases) {
    const ImageSizeL roi{c.W, 1};
    int64_t size = -1;
    const StatusCode st = oxviFilterSeparableGetBufferSize_L(&roi, {c.kw, c.kh}, DataType8u,
                                                             c.kernelType, c.ch, &size);
    if (c.expect < 0) {
      EXPECT_EQ(st, StatusSizeTooLarge) << c.W << " " << c.kw << "x" << c.kh;
      EXPECT_EQ(size, -1) << "written although refused";
    } else {
      EXPECT_EQ(st, StatusNoError) << c.W;
      EXPECT_EQ(size, c.expect) << c.W;
    }
  }
}

// Planes at made-up addresses: every case is refused before memory is read.
TEST(SeparableHuge, RunFunctionsRefuseBeforeTouchingMemory) {
  std::mt19937 g(11);
  auto at = [](uint64_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); };
  const uint64_t base = uint64_t{1} << 40;
  struct Case {
    const char* name;
    uint64_t src, dst;
    int64_t W, H, srcStep, dstStep;
    int32_t kw, kh, border;
    StatusCode expect;
  };
  const Case cases[] = {
      {"width and steps INT64_MAX", base, base, INT64_MAX, 1, INT64_MAX, INT64_MAX, 3, 3, 1, -232},
      {"ring fits, work buffer does not", base, base, k61 - 3, 1, k61, k61, 1, 1, 1, -232},
      {"four rows at step 2^62", base, base + k59, k59 + 1, 4, k62, k59 + 1, 1, 1, 1, -232},
      {"2^32 + 1 rows of 2^31 bytes", base, base, k31, (int64_t{1} << 32) + 1, k31, k31, 1, 1, 1,
       -232},
      {"destination rows beyond 2^63", base, base, 1, int64_t{1} << 40, 1, int64_t{1} << 24, 3, 3,
       1, -232},
      {"rows above below address 0", base, base, 1, 1, k62, 1, 1, 5, BorderReplicate | 0x10, -232},
      {"row below the last beyond 2^63", base, base, 1, 2, k62, 1, 1, 3, BorderReplicate | 0x20,
       -232},
      {"left border below address 0", 2, base, 1, 1, 16, 16, 11, 1, BorderReplicate | 0x40, -232},
      // Rows of one byte: the walk would form row H - 1 + 2 past INT64_MAX.
      {"row index past INT64_MAX", base, base, 1, INT64_MAX, 1, 1, 1, 5, BorderReplicate, -232},
  };
  for (const Case& c : cases) {
    Workspace setup = makeSetup<V8uC1>(1, c.kw, c.kh, g);
    const ImageSizeL roi{c.W, c.H};
    EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(at(c.src), c.srcStep, at(c.dst), c.dstStep, &roi,
                                           c.border, 0, setup.get(), at(base)),
              c.expect)
        << c.name;
  }
  // Four-channel float rows: a row of 2^59 + 1 pixels is 2^63 + 16 bytes.
  Workspace setup = makeSetup<V32fC4>(1, 3, 3, g);
  const float values[4] = {};
  const ImageSizeL roi{k59 + 1, 2};
  EXPECT_EQ(oxviFilterSeparable_32f_C4R_L(reinterpret_cast<float*>(base), INT64_MAX,
                                          reinterpret_cast<float*>(base), INT64_MAX, &roi, 1,
                                          values, setup.get(), at(base)),
            StatusStepError);
  const ImageSizeL roi2{k59 / 4, 3};
  EXPECT_EQ(oxviFilterSeparable_32f_C4R_L(reinterpret_cast<float*>(base), k62,
                                          reinterpret_cast<float*>(base + k61), k62, &roi2, 1,
                                          values, setup.get(), at(base)),
            StatusSizeTooLarge);
}

// The limits that still pass: the check layer answers 0 there without
// touching memory (a run would walk made-up planes).
TEST(SeparableHuge, ChecksPassAtTheLimits) {
  using oxv::separable::CoefPair;
  using oxv::separable::checkSeparableArguments;
  std::mt19937 g(12);
  auto at = [](uint64_t address) { return reinterpret_cast<const uint8_t*>(uintptr_t(address)); };
  const uint64_t base = uint64_t{1} << 40;
  struct Case {
    const char* name;
    uint64_t src;
    int64_t W, H, srcStep, dstStep;
    int32_t kw, kh, border;
  };
  const Case cases[] = {
      {"work buffer 2^63 - 4 bytes", base, k61 - 69, 1, k61, k61, 1, 1, 1},
      {"two rows at step 2^62", base, k59 + 1, 2, k62, k59 + 1, 1, 1, 1},
      {"2^31 - 1 rows of 2^31 bytes", base, k31, k31 - 1, k31, k31, 1, 1, 1},
      {"rows above without their flag", base, 1, 1, k62, 1, 1, 5, BorderReplicate},
      {"bottom row without its flag", base, 1, 2, k62, 1, 1, 3, BorderReplicate},
      {"left border without its flag", 2, 1, 1, 16, 16, 11, 1, BorderReplicate},
      {"left border at address 0", 5, 1, 1, 16, 16, 11, 1, BorderReplicate | 0x40},
  };
  for (const Case& c : cases) {
    Workspace setup = makeSetup<V8uC1>(1, c.kw, c.kh, g);
    const ImageSizeL roi{c.W, c.H};
    // The destination lies 3 * 2^61 above the source: clear of every source row.
    EXPECT_EQ((checkSeparableArguments<uint8_t, uint8_t, 1, CoefPair::k16s>(
                  at(c.src), c.srcStep, at(base + k62 + k61), c.dstStep, roi, c.border, 0,
                  setup.get(), at(base))),
              StatusNoError)
        << c.name;
  }
}

}  // namespace
