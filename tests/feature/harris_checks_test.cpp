// Harris and line suppression: the order of the checks of the three run
// functions and the size query, the tile plan, the buffer sizes, and the
// refusals of shared memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "feature/harris.h"
#include "filter/gradient/gradient.h"
#include "harris_support.h"

namespace harristest {
namespace {

// ---- check order -----------------------------------------------------------------
struct Args {
  // The defaults make a call that all three run functions accept, so a case names only what it
  // changes. A step of 64 bytes holds exactly one row of 16 floats and leaves padding after a row
  // of 16 bytes.
  bool nullSrc = false, nullDst = false, nullBuffer = false, nullFeature = false;
  ImageSize roi{16, 12};
  int32_t srcStep = 64, dstStep = 64, featureStep = 64;
  // Kind, mask and border are plain integers so that a case can pass values the enums do not have.
  int32_t kind = DerivativeFilterSobel, mask = MaskSize3x3, w = 3;
  uint32_t border = BorderReplicate;
};

// One set of arguments has three expected codes because the functions differ: only 32f needs an
// aligned source step, only suppression has a feature plane, and only suppression refuses the
// mirror border.
struct CheckCase {
  const char* what;
  Args args;
  StatusCode want32f, want8u, wantSuppression;
};

// Takes a plain function pointer, to which a lambda without captures converts. The edit works on a
// fresh Args, so no case inherits a change from another.
Args with(void (*edit)(Args&)) {
  Args a;
  edit(a);
  return a;
}

// The three runners share one layout inside mem: source at 1024, feature plane at 4096,
// destination at 8192 and work buffer from 16384 to the end. The 1024 bytes before the source
// leave room for the rows above it, which BorderInMem reads. Planes of 12 rows of 64 bytes take
// 768 bytes and do not meet.
StatusCode run32f(const Args& a, std::vector<uint8_t>& mem) {
  auto* src = reinterpret_cast<const float*>(mem.data() + 1024);
  auto* dst = reinterpret_cast<float*>(mem.data() + 8192);
  return oxviHarrisCorner_32f_C1R(a.nullSrc ? nullptr : src, a.srcStep, a.nullDst ? nullptr : dst,
                                  a.dstStep, a.roi, a.kind, a.mask, a.w, 0.04f, 1.0f,
                                  static_cast<BorderType>(a.border), 0.0f,
                                  a.nullBuffer ? nullptr : mem.data() + 16384);
}
StatusCode run8u(const Args& a, std::vector<uint8_t>& mem) {
  auto* dst = reinterpret_cast<float*>(mem.data() + 8192);
  return oxviHarrisCorner_8u32f_C1R(a.nullSrc ? nullptr : mem.data() + 1024, a.srcStep,
                                    a.nullDst ? nullptr : dst, a.dstStep, a.roi, a.kind, a.mask,
                                    a.w, 0.04f, 1.0f, static_cast<BorderType>(a.border), 0,
                                    a.nullBuffer ? nullptr : mem.data() + 16384);
}
// The feature plane is the extra input here. Source and destination are bytes, so no step of this
// function has an alignment to keep.
StatusCode runSuppression(const Args& a, std::vector<uint8_t>& mem) {
  return oxviLineSuppression_8u_C1R(
      a.nullSrc ? nullptr : mem.data() + 1024, a.srcStep, a.nullFeature ? nullptr : mem.data() + 4096,
      a.featureStep, a.nullDst ? nullptr : mem.data() + 8192, a.dstStep, a.roi, a.kind, a.mask,
      a.w, 4.0f, static_cast<BorderType>(a.border), 0,
      a.nullBuffer ? nullptr : mem.data() + 16384);
}

TEST(HarrisChecks, OrderOfTheRunFunctions) {
  constexpr StatusCode ok = StatusNoError;
  // Rows with two faults fix the order: null pointers, roi, step alignment, kind, mask, border,
  // window, and last the sign of the steps. A source step of 63 with kind 0 gives the alignment
  // code for 32f, but the kind's code for the two functions with 8u sources. A step of -64 is a
  // multiple of 4, so it passes the alignment check and is refused only after the window.
  const CheckCase cases[] = {
      {"valid", Args{}, ok, ok, ok},
      {"null source", with([](Args& a) { a.nullSrc = true; a.roi.width = 0; }), StatusNullPointer,
       StatusNullPointer, StatusNullPointer},
      {"null destination", with([](Args& a) { a.nullDst = true; a.kind = 0; }), StatusNullPointer,
       StatusNullPointer, StatusNullPointer},
      {"null buffer", with([](Args& a) { a.nullBuffer = true; }), StatusNullPointer,
       StatusNullPointer, StatusNullPointer},
      {"null feature", with([](Args& a) { a.nullFeature = true; a.roi.height = 0; }),
       StatusSizeError, StatusSizeError, StatusNullPointer},
      {"width 0 before a bad step", with([](Args& a) { a.roi.width = 0; a.srcStep = 3; }),
       StatusSizeError, StatusSizeError, StatusSizeError},
      {"height -1", with([](Args& a) { a.roi.height = -1; a.kind = 1; }), StatusSizeError,
       StatusSizeError, StatusSizeError},
      {"odd source step before the kind", with([](Args& a) { a.srcStep = 63; a.kind = 0; }),
       StatusStepAlignmentError, StatusFilterTypeError, StatusFilterTypeError},
      {"odd destination step", with([](Args& a) { a.dstStep = 66; a.mask = 44; }),
       StatusStepAlignmentError, StatusStepAlignmentError, StatusMaskSizeError},
      {"odd 8u steps run", with([](Args& a) { a.srcStep = 33; a.featureStep = 17; }),
       StatusStepAlignmentError, ok, ok},
      {"kind 0", with([](Args& a) { a.kind = 0; a.mask = 44; }), StatusFilterTypeError,
       StatusFilterTypeError, StatusFilterTypeError},
      {"kind 9", with([](Args& a) { a.kind = 9; }), StatusFilterTypeError, StatusFilterTypeError,
       StatusFilterTypeError},
      {"kind 3", with([](Args& a) { a.kind = 3; }), StatusFilterTypeError, StatusFilterTypeError,
       StatusFilterTypeError},
      {"kind -2", with([](Args& a) { a.kind = -2; }), StatusFilterTypeError,
       StatusFilterTypeError, StatusFilterTypeError},
      {"mask 44 before the border", with([](Args& a) { a.mask = 44; a.border = 5; }),
       StatusMaskSizeError, StatusMaskSizeError, StatusMaskSizeError},
      {"Scharr with 55", with([](Args& a) { a.kind = 5; a.mask = 55; }), StatusMaskSizeError,
       StatusMaskSizeError, StatusMaskSizeError},
      {"central with 55", with([](Args& a) { a.kind = 8; a.mask = 55; }), StatusMaskSizeError,
       StatusMaskSizeError, StatusMaskSizeError},
      {"Sobel with 55", with([](Args& a) { a.mask = 55; }), ok, ok, ok},
      {"BorderDefault before the window", with([](Args& a) { a.border = 5; a.w = 0; }),
       StatusBorderError, StatusBorderError, StatusBorderError},
      {"0x70 without a kind", with([](Args& a) { a.border = 0x70; }), StatusBorderError,
       StatusBorderError, StatusBorderError},
      {"kind 0 with partial flags", with([](Args& a) { a.border = 0x30; }), StatusBorderError,
       StatusBorderError, StatusBorderError},
      {"above 255", with([](Args& a) { a.border = 0x101; }), StatusBorderError,
       StatusBorderError, StatusBorderError},
      {"kind 2", with([](Args& a) { a.border = 2; }), StatusBorderError, StatusBorderError,
       StatusBorderError},
      {"BorderInMem", with([](Args& a) { a.border = BorderInMem; }), ok, ok, ok},
      {"mirror", with([](Args& a) { a.border = BorderMirror; }), ok, ok, StatusBorderError},
      {"mirror with all flags", with([](Args& a) { a.border = 0xF3; }), ok, ok,
       StatusBorderError},
      {"constant with flags", with([](Args& a) { a.border = 0x56; }), ok, ok, ok},
      {"window 0 before a negative step", with([](Args& a) { a.w = 0; a.srcStep = -64; }),
       StatusSizeError, StatusSizeError, StatusSizeError},
      {"window -3", with([](Args& a) { a.w = -3; }), StatusSizeError, StatusSizeError,
       StatusSizeError},
      {"negative source step", with([](Args& a) { a.srcStep = -64; }), StatusStepError,
       StatusStepError, StatusStepError},
      {"zero source step", with([](Args& a) { a.srcStep = 0; }), StatusStepError,
       StatusStepError, StatusStepError},
      {"zero destination step", with([](Args& a) { a.dstStep = 0; }), StatusStepError,
       StatusStepError, StatusStepError},
      {"zero feature step", with([](Args& a) { a.featureStep = 0; }), ok, ok, StatusStepError},
      {"negative feature step", with([](Args& a) { a.featureStep = -1; }), ok, ok,
       StatusStepError},
  };
  for (const CheckCase& cs : cases) {
    // Each case starts from fresh memory, because an accepted call changes the destination and the
    // work buffer.
    std::vector<uint8_t> mem(1 << 20, 0x11);
    const std::vector<uint8_t> before = mem;
    EXPECT_EQ(run32f(cs.args, mem), cs.want32f) << cs.what << " (32f)";
    EXPECT_EQ(run8u(cs.args, mem), cs.want8u) << cs.what << " (8u32f)";
    EXPECT_EQ(runSuppression(cs.args, mem), cs.wantSuppression) << cs.what << " (suppression)";
    // The three calls share mem, so it can be compared only when all of them refuse; a single
    // accepted call would write its result there.
    if (cs.want32f != StatusNoError && cs.want8u != StatusNoError &&
        cs.wantSuppression != StatusNoError)
      EXPECT_EQ(mem, before) << cs.what << ": written on a refusal";
  }
}

// -232 after the family's checks: a roi whose buffer no query can report,
// and planes 64-bit offsets cannot reach; -9998 last.
TEST(HarrisChecks, HugeGeometriesAndSharedMemory) {
  // The block has 64 KiB, far less than the geometries below claim. The calls must therefore be
  // refused from their arguments alone, before a pixel is read or written.
  std::vector<uint8_t> mem(1 << 16);
  float* dst = reinterpret_cast<float*>(mem.data() + 4096);
  uint8_t* buffer = mem.data() + 8192;
  // Tiles of 8w = 72000 on a 60000 x 60000 roi need more than 2^31 - 1 bytes.
  EXPECT_EQ(oxviHarrisCorner_8u32f_C1R(mem.data(), 60000, dst, 240000, {60000, 60000}, 2, 33, 9000,
                                       0.04f, 1.0f, BorderReplicate, 0, buffer),
            StatusSizeTooLarge);
  // A window beyond any buffer: the whole roi in one bordered run of
  // width roi + w - 1.
  EXPECT_EQ(oxviHarrisCorner_32f_C1R(reinterpret_cast<float*>(mem.data()), 64, dst, 64, {16, 12},
                                     2, 33, 0x7FFFFFFF, 0.04f, 1.0f, BorderReplicate, 0.0f, buffer),
            StatusSizeTooLarge);
  // A destination whose rows run past the end of the address space.
  float* high = reinterpret_cast<float*>(~uintptr_t{0} - 4095);
  // The pointer lies 4096 bytes below the top of the address space, so the first row of 64 bytes
  // still fits. The step of 2^30 takes the second row past the end.
  EXPECT_EQ(oxviHarrisCorner_8u32f_C1R(mem.data(), 16, high, 1 << 30, {16, 12}, 2, 33, 3, 0.04f,
                                       1.0f, BorderReplicate, 0, buffer),
            StatusSizeTooLarge);
  // The family's codes come first.
  EXPECT_EQ(oxviHarrisCorner_8u32f_C1R(mem.data(), 30000, dst, 120000, {30000, 30000}, 2, 33, 0,
                                       0.04f, 1.0f, BorderReplicate, 0, buffer),
            StatusSizeError);
}

TEST(HarrisChecks, SharedMemoryIsRefusedOrGivesTheSeparateBytes) {
  const ImageSize roi{20, 16};
  const int32_t w = 3;
  // One buffer serves the 32f and the 8u calls, so it takes the larger of the two reported sizes.
  const int32_t bufferBytes =
      std::max(querySize(roi, 33, w, DataType32f), querySize(roi, 33, w, DataType8u));
  // A row is 20 floats, or 80 bytes, so the offsets below count rows. The source takes rows 0 to
  // 15, and + 20 * 15 shares its last row. The 3x3 mask and the window of 3 each reach one row
  // further, to rows 16 and 17. A destination at + 20 * 17 therefore meets the source only when
  // the bottom rows are read from memory.
  std::vector<float> plane(4096, 0.0f);
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferBytes) + 64);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<float>((i * 37) % 251);
  // 32f source = destination: -9998.
  EXPECT_EQ(oxviHarrisCorner_32f_C1R(plane.data(), 80, plane.data(), 80, roi, 2, 33, w, 0.04f, 1.0f,
                                     BorderReplicate, 0.0f, buffer.data()),
            StatusInPlaceNotSupported);
  // A destination one row below the source: overlaps the rows read.
  EXPECT_EQ(oxviHarrisCorner_32f_C1R(plane.data(), 80, plane.data() + 20 * 15, 80, roi, 2, 33, w,
                                     0.04f, 1.0f, BorderReplicate, 0.0f, buffer.data()),
            StatusInPlaceNotSupported);
  // The rows below the ones read, with in-memory bottom rows: the reach
  // (2 rows) meets the destination.
  EXPECT_EQ(oxviHarrisCorner_32f_C1R(plane.data(), 80, plane.data() + 20 * 17, 80, roi, 2, 33, w,
                                     0.04f, 1.0f, BorderReplicate | BorderInMemBottom, 0.0f,
                                     buffer.data()),
            StatusInPlaceNotSupported);
  // 8u source inside the destination's bytes.
  std::vector<uint8_t> bytes(8192, 9);
  // The source rows are 20 bytes wide and start 40 bytes into destination rows of 80 bytes, so
  // each lies wholly inside one.
  EXPECT_EQ(oxviHarrisCorner_8u32f_C1R(bytes.data() + 40, 80, reinterpret_cast<float*>(bytes.data()),
                                       80, roi, 2, 33, w, 0.04f, 1.0f, BorderReplicate, 0,
                                       buffer.data()),
            StatusInPlaceNotSupported);
  // The work buffer over the source or the destination.
  EXPECT_EQ(oxviHarrisCorner_32f_C1R(plane.data(), 80, plane.data() + 2000, 80, roi, 2, 33, w,
                                     0.04f, 1.0f, BorderReplicate, 0.0f,
                                     reinterpret_cast<uint8_t*>(plane.data() + 100)),
            StatusInPlaceNotSupported);
  // Interleaved rows (source on even rows, destination on odd rows of one
  // plane): nothing shared, the bytes of separate planes.
  {
    // With a step of 160 bytes the byte ranges of the two planes interleave, though no row is
    // shared. A test of only the first and last address would refuse this call; the rows
    // themselves have to be compared.
    std::vector<float> shared(2 * 20 * 16);
    std::vector<float> src(20 * 16), dst(20 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) shared[(2 * y) * 20 + x] = src[y * 20 + x] = plane[y * 20 + x];
    // The run on separate planes comes first and gives the reference for the interleaved run.
    ASSERT_EQ(oxviHarrisCorner_32f_C1R(src.data(), 80, dst.data(), 80, roi, 2, 33, w, 0.04f, 1.0f,
                                       BorderReplicate, 0.0f, buffer.data()),
              StatusNoError);
    ASSERT_EQ(oxviHarrisCorner_32f_C1R(shared.data(), 160, shared.data() + 20, 160, roi, 2, 33, w,
                                       0.04f, 1.0f, BorderReplicate, 0.0f, buffer.data()),
              StatusNoError);
    // The comparison is by bytes, 80 for each row of 20 floats, so even a difference in the sign
    // of a zero would fail.
    for (int y = 0; y < 16; ++y)
      ASSERT_EQ(std::memcmp(&shared[(2 * y + 1) * 20], &dst[y * 20], 80), 0) << y;
  }
  // Line suppression: destination over the feature plane or the source,
  // -9998; source = feature runs and equals separate planes.
  std::vector<uint8_t> src8(20 * 16), out(20 * 16), out2(20 * 16);
  for (size_t i = 0; i < src8.size(); ++i) src8[i] = static_cast<uint8_t>((i * 53) % 256);
  // The feature plane is a copy of the source. The last two runs thus see the same input, once
  // from two planes and once from one, and must give the same output.
  std::vector<uint8_t> feature = src8;
  EXPECT_EQ(oxviLineSuppression_8u_C1R(src8.data(), 20, feature.data(), 20, feature.data(), 20,
                                       roi, 2, 33, w, 4.0f, BorderReplicate, 0, buffer.data()),
            StatusInPlaceNotSupported);
  // A shift of 19 bytes still shares memory with the feature plane, starting at the last pixel of
  // its first row.
  EXPECT_EQ(oxviLineSuppression_8u_C1R(src8.data(), 20, feature.data(), 20, feature.data() + 19,
                                       20, roi, 2, 33, w, 4.0f, BorderReplicate, 0, buffer.data()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviLineSuppression_8u_C1R(src8.data(), 20, feature.data(), 20, src8.data(), 20, roi,
                                       2, 33, w, 4.0f, BorderReplicate, 0, buffer.data()),
            StatusInPlaceNotSupported);
  ASSERT_EQ(oxviLineSuppression_8u_C1R(src8.data(), 20, feature.data(), 20, out.data(), 20, roi, 2,
                                       33, w, 30.0f, BorderReplicate, 0, buffer.data()),
            StatusNoError);
  // Both inputs are only read, so passing one plane for the two of them is accepted.
  ASSERT_EQ(oxviLineSuppression_8u_C1R(src8.data(), 20, src8.data(), 20, out2.data(), 20, roi, 2,
                                       33, w, 30.0f, BorderReplicate, 0, buffer.data()),
            StatusNoError);
  EXPECT_EQ(out, out2);
}

// ---- the size query ----------------------------------------------------------------
TEST(HarrisChecks, OrderOfTheSizeQuery) {
  // The window is unsigned here, unlike in the run functions, so a case can pass 2^31 itself and
  // not just a negative number.
  struct Case {
    const char* what;
    bool nullSize;
    ImageSize roi;
    int32_t mask;
    uint32_t w;
    int32_t type, channels;
    StatusCode want;
  };
  // Each refused row keeps the faults that later checks would find, which fixes the order: null
  // pointer, roi, mask, type, channels, window. Only then is the size computed, and it may prove
  // too large. The 40000 x 40000 roi shows that the window decides here: 5000 asks for tiles of 8
  // * 5000 = 40000, the whole roi, while 3 keeps the tiles small.
  const Case cases[] = {
      {"null size first", true, {0, 0}, 44, 0, 2, 3, StatusNullPointer},
      {"width", false, {0, 5}, 44, 0, 2, 3, StatusSizeError},
      {"height", false, {5, 0}, 44, 0, 2, 3, StatusSizeError},
      {"mask", false, {5, 5}, 44, 0, 2, 3, StatusMaskSizeError},
      {"type", false, {5, 5}, 33, 0, 2, 3, StatusDataTypeError},
      {"16s type", false, {5, 5}, 33, 0, DataType16s, 3, StatusDataTypeError},
      {"channels", false, {5, 5}, 33, 0, 13, 3, StatusChannelsNotSupported},
      {"window 0", false, {5, 5}, 33, 0, 13, 1, StatusSizeError},
      {"window above 2^31 - 1", false, {5, 5}, 33, 0x80000000u, 13, 1, StatusSizeError},
      {"window 2^31 - 1: the buffer is too large", false, {5, 5}, 33, 0x7FFFFFFFu, 1, 1,
       StatusSizeTooLarge},
      {"window too large for the roi", false, {40000, 40000}, 33, 5000, 13, 1,
       StatusSizeTooLarge},
      {"a large roi tiles into a small buffer", false, {40000, 40000}, 33, 3, 13, 1,
       StatusNoError},
      {"8u", false, {5, 5}, 55, 3, 1, 1, StatusNoError},
      {"32f", false, {640, 480}, 33, 16, 13, 1, StatusNoError},
  };
  for (const Case& c : cases) {
    int32_t size = -77;
    EXPECT_EQ(oxviHarrisCornerGetBufferSize(c.roi, c.mask, c.w, c.type, c.channels,
                                            c.nullSize ? nullptr : &size),
              c.want)
        << c.what;
    // The output holds -77 before the call, so any write on a refusal shows.
    if (c.want != StatusNoError) EXPECT_EQ(size, -77) << c.what;
  }
  // One function under both names.
  EXPECT_EQ(reinterpret_cast<void*>(&oxviHarrisCornerGetBufferSize),
            reinterpret_cast<void*>(&oxviLineSuppressionGetBufferSize));
}

// ---- tile plan ---------------------------------------------------------------------
TEST(HarrisPlan, PlanTable) {
  using namespace oxv::harris;
  // One row holds the expected tile of both source types for a window, since the two plans differ
  // from w = 1 on.
  struct Row {
    int32_t w;
    TilePlan u8, f32;
  };
  // A larger window shrinks the tile at first, as the 8u heights fall from 91 to 76. At w = 16 the
  // floor of 8 * 16 = 128 takes over in both directions and for both types.
  const Row rows[] = {{1, {96, 91}, {96, 74}},  {3, {96, 88}, {96, 70}},
                      {5, {96, 84}, {80, 80}},  {7, {96, 80}, {80, 76}},
                      {9, {96, 76}, {80, 72}},  {16, {128, 128}, {128, 128}}};
  // The roi is far larger than any tile in the table, so clamping plays no part in these numbers.
  const ImageSize big{100000, 100000};
  for (const Row& r : rows) {
    const TilePlan a = harrisTilePlan_8u(big, r.w), b = harrisTilePlan_32f(big, r.w);
    EXPECT_EQ(a.tileW, r.u8.tileW) << r.w;
    EXPECT_EQ(a.tileH, r.u8.tileH) << r.w;
    EXPECT_EQ(b.tileW, r.f32.tileW) << r.w;
    EXPECT_EQ(b.tileH, r.f32.tileH) << r.w;
    // The size query plans through harrisTilePlanSize and the runs through the function of their
    // type. If the two disagreed, a run could use tiles that the reported buffer was not sized
    // for.
    const TilePlan q8 = harrisTilePlanSize(big, r.w, DataType8u),
                   q32 = harrisTilePlanSize(big, r.w, DataType32f);
    EXPECT_EQ(q8.tileW, a.tileW);
    EXPECT_EQ(q8.tileH, a.tileH);
    EXPECT_EQ(q32.tileW, b.tileW);
    EXPECT_EQ(q32.tileH, b.tileH);
  }
  // Before the 8w floor: w = 16 gives 80 x 77 (8u) and 80 x 59 (32f); the
  // floor 128 decides.  From w = 11 (32f) or 13 (8u) on, 8w decides both.
  EXPECT_EQ(harrisTilePlan_32f(big, 11).tileW, 88);
  EXPECT_EQ(harrisTilePlan_32f(big, 11).tileH, 88);
  EXPECT_EQ(harrisTilePlan_8u(big, 13).tileW, 104);
  EXPECT_EQ(harrisTilePlan_8u(big, 13).tileH, 104);
  // At w = 12 the floor of 8 * 12 = 96 only equals the width that smaller windows already have, so
  // the width starts to grow at 13.
  EXPECT_EQ(harrisTilePlan_8u(big, 12).tileW, 96);
  // Clamped to the region.
  EXPECT_EQ(harrisTilePlan_8u(ImageSize{50, 7}, 3).tileW, 50);
  // A roi smaller than a tile is planned as one tile of its own size, in each direction
  // separately.
  EXPECT_EQ(harrisTilePlan_8u(ImageSize{50, 7}, 3).tileH, 7);
}

TEST(HarrisPlan, Example640x480) {
  using namespace oxv::harris;
  // The mask reaches one pixel and the window one more, so a frame two pixels wide needs border
  // handling. Inside it 636 x 476 pixels are left for the tiles, and that is the size the plan
  // callback receives.
  const Geometry g = geometryOf(3, MaskSize3x3);
  std::vector<Region> regions;
  ASSERT_EQ(driveRegions(ImageSize{640, 480}, g, BorderReplicate,
                         [](ImageSize inner) { return harrisTilePlan_8u(inner, 3); },
                         [&](const Region& r) {
                           // The callback only records the region, so the split is tested without
                           // pixels or a work buffer.
                           regions.push_back(r);
                           return StatusNoError;
                         }),
            StatusNoError);
  // Four strips come first, then six rows of seven tiles: 636 = 6 * 96 + 60 and 476 = 5 * 88 + 36.
  ASSERT_EQ(regions.size(), 4u + 6 * 7);
  // The flags mark the sides on which a strip adjoins pixels of the roi, which are read from
  // memory and not made up. The top strip has only its bottom side there, 0x20. The left strip has
  // top, bottom and right, 0x10 + 0x20 + 0x80 = 0xB0, and the right strip has 0x40 for its left
  // side in place of 0x80.
  const Region strips[4] = {{0, 0, {640, 2}, true, BorderReplicate | 0x20},
                            {0, 2, {2, 476}, true, BorderReplicate | 0xB0},
                            {638, 2, {2, 476}, true, BorderReplicate | 0x70},
                            {0, 478, {640, 2}, true, BorderReplicate | 0x10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(regions[i].x, strips[i].x) << i;
    EXPECT_EQ(regions[i].y, strips[i].y) << i;
    EXPECT_EQ(regions[i].size.width, strips[i].size.width) << i;
    EXPECT_EQ(regions[i].size.height, strips[i].size.height) << i;
    EXPECT_TRUE(regions[i].bordered);
    EXPECT_EQ(regions[i].borderType, strips[i].borderType) << i;
  }
  // Five rows of six 96 x 88 tiles and one 60 x 88, then 96 x 36 and 60 x 36.
  size_t i = 4;
  // The index runs on from the strips, so the loop also fixes the order of the tiles, row by row.
  // The last column starts at 2 + 576 = 578 and ends at 638, where the right strip begins.
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 7; ++col, ++i) {
      const Region& r = regions[i];
      EXPECT_FALSE(r.bordered);
      EXPECT_EQ(r.x, 2 + 96 * col) << i;
      EXPECT_EQ(r.y, 2 + 88 * row) << i;
      EXPECT_EQ(r.size.width, col < 6 ? 96 : 60) << i;
      EXPECT_EQ(r.size.height, row < 5 ? 88 : 36) << i;
    }
  // The size query plans the whole roi: 96 x 88 with remainders 64 and 40.
  const TilePlan q = harrisTilePlanSize(ImageSize{640, 480}, 3, DataType8u);
  EXPECT_EQ(q.tileW, 96);
  EXPECT_EQ(q.tileH, 88);
  EXPECT_EQ(640 % q.tileW, 64);
  EXPECT_EQ(480 % q.tileH, 40);
  int64_t want = 0;
  // A tile is either full or a remainder in each direction, which makes four sizes. The query must
  // cover the largest need among them.
  for (const ImageSize t : {ImageSize{96, 88}, ImageSize{96, 40}, ImageSize{64, 88}, ImageSize{64, 40}}) {
    int64_t b = 0;
    ASSERT_EQ(harrisTileBufferSize(t, 33, 3, DataType8u, &b), StatusNoError);
    want = std::max(want, b);
  }
  // The side strip is taken at the full height of 480, not 476, because a run whose top and bottom
  // rows are in memory has no strips there to shorten it.
  for (const ImageSize s : {ImageSize{640, 2}, ImageSize{2, 480}}) {
    int64_t b = 0;
    ASSERT_EQ(harrisBorderedBufferSize(s, 33, 3, DataType8u, &b), StatusNoError);
    want = std::max(want, b);
  }
  EXPECT_EQ(querySize({640, 480}, 33, 3, DataType8u), want);
}

// Worked size rules: the tile rule on 96 x 88 (8u, mask 33, w = 3): W' = 98,
// H' = 90, planes 90 * (3 * 416 + 2 * 224) = 152640, + max(g, b) + 64.
TEST(HarrisPlan, TileRuleWorked) {
  using namespace oxv::harris;
  // The gradient works on the tile grown by w - 1 in both directions, the box filter on the tile
  // itself. Their needs enter the sum as the larger of the two, so one area serves both steps.
  int32_t g = 0, b = 0;
  ASSERT_EQ(oxv::gradient::gradientVectorGetBufferSize({98, 90}, 33, DataType8u, 1, &g),
            StatusNoError);
  ASSERT_EQ(oxv::gradient::boxFilterBorderGetBufferSize({96, 88}, {3, 3}, DataType32f, 1, &b),
            StatusNoError);
  int64_t bytes = 0;
  ASSERT_EQ(harrisTileBufferSize({96, 88}, 33, 3, DataType8u, &bytes), StatusNoError);
  // A row of 98 floats is 392 bytes, rounded up to 416. A row of 98 two-byte values is 196 bytes,
  // rounded up to 224.
  EXPECT_EQ(bytes, 152640 + std::max(g, b) + 64);
  // 32f, 5x5, w = 5 on 80 x 80: W' = H' = 84, rows of align32(336) = 352.
  ASSERT_EQ(oxv::gradient::gradientVectorGetBufferSize({84, 84}, 55, DataType32f, 1, &g),
            StatusNoError);
  ASSERT_EQ(oxv::gradient::boxFilterBorderGetBufferSize({80, 80}, {5, 5}, DataType32f, 1, &b),
            StatusNoError);
  ASSERT_EQ(harrisTileBufferSize({80, 80}, 55, 5, DataType32f, &bytes), StatusNoError);
  // For a 32f source all five rows are rows of floats, so a single row size of 352 bytes enters
  // the product.
  EXPECT_EQ(bytes, 84 * 5 * 352 + std::max(g, b) + 64);
}

// Every strip and tile a run hands out fits the size the query reports,
// for every flag set (the query knows no border type).
TEST(HarrisPlan, EveryRegionOfARunFitsTheReportedSize) {
  using namespace oxv::harris;
  // The list holds rois with no room for an inner part, and others that leave a remainder of a few
  // pixels beside full tiles.
  const ImageSize rois[] = {{1, 1},   {3, 50},  {4, 4},    {5, 5},    {6, 6},   {9, 200},
                            {97, 13}, {100, 94}, {101, 95}, {197, 181}, {640, 480}, {333, 7}};
  for (int32_t type : {DataType8u, DataType32f})
    for (int32_t mask : {33, 55})
      for (int32_t w : {1, 2, 3, 4, 5, 7, 9, 16})
        for (const ImageSize roi : rois) {
          // The size is asked for once, outside the loop over the flags, and must hold for all 16
          // sets of them.
          const int32_t reported = querySize(roi, mask, w, type);
          const Geometry g = geometryOf(w, mask);
          // The flags are the upper four bits of the border type, one for each side, so steps of
          // 0x10 from 0 to 0xF0 visit every combination.
          for (uint32_t flags = 0; flags <= 0xF0; flags += 0x10) {
            auto plan = [&](ImageSize inner) {
              return type == DataType8u ? harrisTilePlan_8u(inner, w) : harrisTilePlan_32f(inner, w);
            };
            // The regions come from the same driver and plan functions as in the tests above, and
            // each is measured by the rule for its kind. A bordered strip and a tile of equal size
            // need not have equal needs.
            ASSERT_EQ(driveRegions(roi, g, BorderReplicate | flags, plan,
                                   [&](const Region& r) {
                                     int64_t need = 0;
                                     const StatusCode st =
                                         r.bordered ? harrisBorderedBufferSize(r.size, mask, w, type, &need)
                                                    : harrisTileBufferSize(r.size, mask, w, type, &need);
                                     EXPECT_EQ(st, StatusNoError);
                                     EXPECT_LE(need, reported)
                                         << "roi " << roi.width << "x" << roi.height << " w " << w
                                         << " mask " << mask << " type " << type << " flags "
                                         << flags << " region " << r.size.width << "x"
                                         << r.size.height << (r.bordered ? " bordered" : " tile");
                                     return StatusNoError;
                                   }),
                      StatusNoError);
          }
        }
}

// Runs with buffers of exactly the reported size behind a guard page, at
// the plan's remainders and the small rois where strips meet.
TEST(HarrisPlan, RunsInExactlyTheReportedBuffer) {
  struct Case {
    ImageSize roi;
    int32_t mask, w;
    uint32_t border;
  };
  // With w = 3 and a 3x3 mask the frame is two pixels wide. A 4x4 roi is then all frame, 5x5
  // leaves one pixel, and 100x92 leaves exactly one 8u tile of 96 x 88. 101x93 leaves one pixel
  // more in each direction, for remainders of 1. The last roi is narrower than the filter's reach,
  // but BorderInMem takes its neighbours from memory.
  const Case cases[] = {{{4, 4}, 33, 3, BorderReplicate},  {{5, 5}, 33, 3, BorderMirror},
                        {{5, 5}, 55, 1, BorderConst},      {{100, 92}, 33, 3, BorderReplicate},
                        {{101, 93}, 33, 3, BorderConst},   {{196, 180}, 55, 5, BorderMirror | 0x50},
                        {{64, 3}, 33, 4, BorderReplicate}, {{1, 60}, 55, 2, BorderInMem}};
  uint32_t seed = 40;
  for (const Case& cs : cases)
    for (int32_t kind : {2, 5, 8}) {
      // Kinds 5 and 8 have no 5x5 mask and would be refused with StatusMaskSizeError, as the check
      // table above shows.
      if (cs.mask == 55 && kind != 2) continue;
      Call c;
      c.kind = kind;
      c.mask = cs.mask;
      c.w = cs.w;
      c.border = cs.border;
      Source<uint8_t> s8(cs.roi.width, cs.roi.height, cs.border, cs.w, cs.mask);
      // The seed rises with each plane, so no two runs get the same pixels while the whole test
      // stays repeatable.
      s8.fillRandom(seed++);
      runHarris(s8, c);
      Source<float> s32(cs.roi.width, cs.roi.height, cs.border, cs.w, cs.mask);
      s32.fillRandom(seed++);
      runHarris(s32, c);
      // Line suppression with its buffer at the guard page too.
      GuardedBuffer buffer(static_cast<size_t>(querySize(cs.roi, cs.mask, cs.w, DataType8u)));
      std::vector<uint8_t> feature(static_cast<size_t>(cs.roi.width) * cs.roi.height, 1);
      // The step is five bytes longer than a row, which leaves padding that the run must not
      // write; the canaries are checked at the end.
      GuardedPlane<uint8_t> dst(cs.roi.width, cs.roi.height, 1, cs.roi.width + 5);
      // Line suppression refuses the mirror border, so those cases run with replication. The upper
      // four bits are kept, so BorderMirror | 0x50 becomes BorderReplicate | 0x50 and the same
      // sides are read from memory.
      const uint32_t lsBorder = (cs.border & 15) == BorderMirror ? (cs.border & 0xF0) | BorderReplicate
                                                                 : cs.border;
      // The source is built again with lsBorder, because the constructor takes the border type and
      // the one above was made for the original.
      Source<uint8_t> ls(cs.roi.width, cs.roi.height, lsBorder, cs.w, cs.mask);
      ls.fillRandom(seed++);
      EXPECT_EQ(oxviLineSuppression_8u_C1R(ls.roi(), ls.step(), feature.data(), cs.roi.width,
                                           dst.data(), dst.step32(), cs.roi, kind, cs.mask, cs.w,
                                           4.5f, static_cast<BorderType>(lsBorder), 3,
                                           buffer.data()),
                StatusNoError);
      EXPECT_TRUE(dst.canariesIntact());
    }
}

}  // namespace
}  // namespace harristest
