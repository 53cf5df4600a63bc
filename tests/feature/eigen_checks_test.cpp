// Eigenvalue maps: the order of the argument checks of every run function
// (single faults and pairs), the border types accepted, nothing written on
// a failure, and the size queries (worked sizes, both names, errors and the
// 2^31 - 1 limit).
#include <gtest/gtest.h>

#include <vector>

#include "eigen_support.h"
#include "guarded.h"

namespace eigentest {
namespace {

// One call's arguments, starting from a valid call on a 10 x 6 region.
struct Args {
  bool nullSrc = false, nullDst = false, nullBuffer = false;
  ImageSize roi{10, 6};
  int32_t srcStepDelta = 0, dstStepDelta = 0;  // added to the tight steps
  int32_t dstStep = 0;                         // replaces the destination step when set
  int32_t kernelType = 0, aperture = 3, block = 3;
  int32_t border = BorderReplicate;
};

struct OrderCase {
  const char* what;
  Args args;
  StatusCode want;       // bordered variants
  StatusCode wantPlain;  // the variants without border (no border test)
};

// Runs the case on a source and destination of 16 x 8 pixels (so that steps
// may grow) with a generous buffer; the destination must stay untouched on
// a failure.
StatusCode runCase(const Variant& v, const Args& a) {
  const int32_t srcPixel = v.source8u ? 1 : 4, dstPixel = 4 * v.fields();
  static std::vector<uint8_t> src(64 * 1024, 3);
  static std::vector<float> dst(64 * 1024);
  static std::vector<uint8_t> buffer(64 * 1024);
  std::fill(dst.begin(), dst.end(), -7.0f);
  const int32_t srcStep = a.roi.width * srcPixel + a.srcStepDelta;
  const int32_t dstStep = a.dstStep != 0 ? a.dstStep : a.roi.width * dstPixel + a.dstStepDelta;
  const StatusCode s = callEigen(v, a.nullSrc ? nullptr : src.data() + 64, srcStep,
                                 a.nullDst ? nullptr : dst.data() + 16, dstStep, a.roi,
                                 a.kernelType, a.aperture, a.block, a.border, 0,
                                 a.nullBuffer ? nullptr : buffer.data());
  if (s != StatusNoError)
    for (float f : dst) EXPECT_EQ(f, -7.0f) << "written on failure";
  return s;
}

TEST(EigenChecks, OrderOfChecks) {
  const auto with = [](auto f) {
    Args a;
    f(a);
    return a;
  };
  const StatusCode ok = StatusNoError;
  const OrderCase cases[] = {
      {"valid", Args{}, ok, ok},
      {"null source", with([](Args& a) { a.nullSrc = true; }), -8, -8},
      {"null destination", with([](Args& a) { a.nullDst = true; }), -8, -8},
      {"null buffer", with([](Args& a) { a.nullBuffer = true; }), -8, -8},
      {"null buffer, width 0", with([](Args& a) { a.nullBuffer = true; a.roi = {0, 6}; }), -8, -8},
      {"width 0", with([](Args& a) { a.roi = {0, 6}; }), -6, -6},
      {"height -1", with([](Args& a) { a.roi = {10, -1}; }), -6, -6},
      {"width 0, bad source step", with([](Args& a) { a.roi = {0, 6}; a.srcStepDelta = -1; }), -6, -6},
      {"source step one short", with([](Args& a) { a.srcStepDelta = -1; }), -16, -16},
      {"destination step one float short", with([](Args& a) { a.dstStepDelta = -4; }), -16, -16},
      {"destination step 0", with([](Args& a) { a.dstStep = -1; }), -16, -16},
      {"destination step 2 past the row", with([](Args& a) { a.dstStepDelta = 2; }), -108, -108},
      {"destination step short, kernel type 3",
       with([](Args& a) { a.dstStepDelta = -4; a.kernelType = 3; }), -16, -16},
      {"destination step misaligned, kernel type 3",
       with([](Args& a) { a.dstStepDelta = 2; a.kernelType = 3; }), -108, -108},
      {"kernel type 3", with([](Args& a) { a.kernelType = 3; }), -5, -5},
      {"kernel type -1", with([](Args& a) { a.kernelType = -1; }), -5, -5},
      {"kernel type 3, aperture 7", with([](Args& a) { a.kernelType = 3; a.aperture = 7; }), -5, -5},
      {"kernel type 1, aperture 5", with([](Args& a) { a.kernelType = 1; a.aperture = 5; }), -6, -6},
      {"kernel type 0, aperture 5", with([](Args& a) { a.aperture = 5; }), ok, ok},
      {"kernel type 2, aperture 5", with([](Args& a) { a.kernelType = 2; a.aperture = 5; }), ok, ok},
      {"kernel type 1, aperture 3", with([](Args& a) { a.kernelType = 1; }), ok, ok},
      {"aperture 4", with([](Args& a) { a.aperture = 4; }), -6, -6},
      {"aperture 1", with([](Args& a) { a.aperture = 1; }), -6, -6},
      {"block 4", with([](Args& a) { a.block = 4; }), -6, -6},
      {"block 7", with([](Args& a) { a.block = 7; }), -6, -6},
      {"block 5", with([](Args& a) { a.block = 5; }), ok, ok},
      {"block 4, border 5", with([](Args& a) { a.block = 4; a.border = 5; }), -6, -6},
      {"kernel type 5, border 5", with([](Args& a) { a.kernelType = 5; a.border = 5; }), -5, -5},
      {"border 5", with([](Args& a) { a.border = BorderDefault; }), -225, ok},
      {"border 256", with([](Args& a) { a.border = 256; }), -225, ok},
      {"border 0x101", with([](Args& a) { a.border = 0x101; }), -225, ok},
      {"border 4096", with([](Args& a) { a.border = 4096; }), -225, ok},
      {"border -1", with([](Args& a) { a.border = -1; }), -225, ok},
      {"border 0", with([](Args& a) { a.border = 0; }), -225, ok},
      {"border 0x10", with([](Args& a) { a.border = 0x10; }), -225, ok},
      {"border 0x70", with([](Args& a) { a.border = 0x70; }), -225, ok},
      {"border 2", with([](Args& a) { a.border = 2; }), -225, ok},
      {"border 4", with([](Args& a) { a.border = 4; }), -225, ok},
      {"border 7", with([](Args& a) { a.border = 7; }), -225, ok},
      {"border 0xF2", with([](Args& a) { a.border = 0xF2; }), -225, ok},
      {"border 0xF5", with([](Args& a) { a.border = 0xF5; }), -225, ok},
      {"border 0xFF", with([](Args& a) { a.border = 0xFF; }), -225, ok},
      {"border 0x1F0", with([](Args& a) { a.border = 0x1F0; }), -225, ok},
      {"border 0x1F1", with([](Args& a) { a.border = 0x1F1; }), -225, ok},
      {"border 0x15", with([](Args& a) { a.border = 0x15; }), -225, ok},
      {"border 3", with([](Args& a) { a.border = BorderMirror; }), ok, ok},
      {"border 6", with([](Args& a) { a.border = BorderConst; }), ok, ok},
      {"border 0xF0", with([](Args& a) { a.border = BorderInMem; }), ok, ok},
      {"border 0x13", with([](Args& a) { a.border = 0x13; }), ok, ok},
      {"border 0x96", with([](Args& a) { a.border = 0x96; }), ok, ok},
      {"border 0xF1", with([](Args& a) { a.border = 0xF1; }), ok, ok},
      {"border 0xF6", with([](Args& a) { a.border = 0xF6; }), ok, ok},
      {"border 0x23", with([](Args& a) { a.border = 0x23; }), ok, ok},
  };
  for (const Variant& v : allVariants())
    for (const OrderCase& c : cases) {
      // In-memory sides read the pixels around the region: the region then
      // starts inside the source and destination arrays, which have room.
      EXPECT_EQ(runCase(v, c.args), v.bordered ? c.want : c.wantPlain) << v.name() << ": " << c.what;
    }

  // Steps: 32f sources test both steps for a multiple of 4, 8u sources only
  // the destination's; 24 bytes a pixel is the smallest EigenValsVecs step.
  for (const Variant& v : allVariants()) {
    Args a;
    a.srcStepDelta = 1;
    EXPECT_EQ(runCase(v, a), v.source8u ? StatusNoError : StatusStepAlignmentError) << v.name();
    a.srcStepDelta = 2;
    a.dstStepDelta = -4;
    EXPECT_EQ(runCase(v, a), StatusStepError) << v.name();
    Args b;
    b.dstStep = 4 * b.roi.width;
    EXPECT_EQ(runCase(v, b), v.map == MapKind::kValsVecs ? StatusStepError : StatusNoError);
  }
}

// A region whose work buffer would pass 2^31 - 1 bytes: -232 before any
// memory is touched (the pointers are never dereferenced), after the
// family's own codes.
TEST(EigenChecks, RegionsBeyondTheBuffer) {
  auto* fake = reinterpret_cast<float*>(uintptr_t{1} << 40);
  auto* fakeBytes = reinterpret_cast<uint8_t*>(uintptr_t{1} << 41);
  for (const Variant& v : allVariants()) {
    const ImageSize roi{100000, 1400};  // 16 or 20 * aw * h > 2^31
    const int32_t srcStep = v.source8u ? 100000 : 400000;
    const int32_t dstStep = 4 * v.fields() * 100000;
    EXPECT_EQ(callEigen(v, fake, srcStep, fake, dstStep, roi, 0, 3, 3, BorderReplicate, 0,
                        fakeBytes),
              StatusSizeTooLarge)
        << v.name();
    EXPECT_EQ(callEigen(v, fake, srcStep, fake, dstStep, roi, 0, 3, 4, BorderReplicate, 0,
                        fakeBytes),
              StatusSizeError);
    if (v.bordered)
      EXPECT_EQ(callEigen(v, fake, srcStep, fake, dstStep, roi, 0, 3, 3, BorderDefault, 0,
                          fakeBytes),
                StatusBorderError);
  }
  // Planes that 64-bit addresses cannot hold: -232, also ahead of a buffer
  // over the source (-9998 comes last).
  auto* top = reinterpret_cast<float*>(~uintptr_t{0} - 39);  // 40 bytes below 2^64
  for (const Variant& v : allVariants()) {
    const ImageSize roi{10, 6};
    const int32_t srcStep = v.source8u ? 10 : 40, dstStep = 40 * v.fields();
    EXPECT_EQ(callEigen(v, top, srcStep, fake, dstStep, roi, 0, 3, 3, BorderReplicate, 0, fakeBytes),
              StatusSizeTooLarge)
        << v.name();
    EXPECT_EQ(callEigen(v, fake, srcStep, top, dstStep, roi, 0, 3, 3, BorderReplicate, 0, fakeBytes),
              StatusSizeTooLarge)
        << v.name();
    EXPECT_EQ(callEigen(v, top, srcStep, fake, dstStep, roi, 0, 3, 3, BorderReplicate, 0,
                        reinterpret_cast<uint8_t*>(top)),
              StatusSizeTooLarge)
        << v.name();
    EXPECT_EQ(callEigen(v, fake, srcStep, fake + 4096, dstStep, roi, 0, 3, 3, BorderReplicate, 0,
                        reinterpret_cast<uint8_t*>(fake)),
              StatusInPlaceNotSupported)
        << v.name();
  }
}

// The sizes worked from the layout: the larger of the derivative filters'
// buffer (32f: 12 or 20 per column of the width rounded up to 16, plus 32;
// 8u: 32) and the low-pass filter's (21 x align64(4w) + 888 for block 3,
// 25 x align64(4w) + 1192 for block 5), plus 20 (32f) or 16 (8u) bytes for
// each of aw x h pixels, plus 224.
int64_t workedSize(bool source8u, int64_t w, int64_t h, int aperture, int block) {
  const int64_t aw = (w + 15) / 16 * 16, row64 = (4 * w + 63) / 64 * 64;
  const int64_t deriv = source8u ? 32 : (aperture == 3 ? 12 : 20) * aw + 32;
  const int64_t mean = block == 3 ? 21 * row64 + 888 : 25 * row64 + 1192;
  return std::max(deriv, mean) + (source8u ? 16 : 20) * aw * h + 224;
}

TEST(EigenChecks, BufferSizes) {
  // Worked by hand: 1 x 1, aperture 3, block 3: 32f 2232 + 320 + 224; 8u
  // 2232 + 256 + 224.  100 x 50, aperture 5, block 5: 32f 12392 + 112000 +
  // 224.
  struct Worked {
    bool s8;
    ImageSize roi;
    int aperture, block;
    int32_t want;
  };
  const Worked worked[] = {{false, {1, 1}, 3, 3, 2776},
                           {true, {1, 1}, 3, 3, 2712},
                           {false, {100, 50}, 5, 5, 124616},
                           {true, {100, 50}, 5, 5, 102216}};
  for (const Worked& c : worked)
    for (bool other : {false, true}) {
      int32_t size = -1;
      const Variant v{MapKind::kMinimum, c.s8, true};
      ASSERT_EQ(querySize(v, c.roi, c.aperture, c.block, &size, other), StatusNoError);
      EXPECT_EQ(size, c.want) << c.roi.width << "x" << c.roi.height;
    }
  for (bool s8 : {false, true})
    for (int32_t w : {1, 15, 16, 17, 100, 641, 1920})
      for (int32_t h : {1, 2, 480})
        for (int aperture : {3, 5})
          for (int block : {3, 5}) {
            int32_t a = -1, b = -1;
            ASSERT_EQ(querySize({MapKind::kValsVecs, s8, true}, {w, h}, aperture, block, &a),
                      StatusNoError);
            ASSERT_EQ(querySize({MapKind::kMinimum, s8, true}, {w, h}, aperture, block, &b),
                      StatusNoError);
            EXPECT_EQ(a, workedSize(s8, w, h, aperture, block));
            EXPECT_EQ(a, b);
          }
  // Each query is one function under both maps' names.
  EXPECT_EQ(&oxviMinEigenValGetBufferSize_32f_C1R, &oxviEigenValsVecsGetBufferSize_32f_C1R);
  EXPECT_EQ(&oxviMinEigenValGetBufferSize_8u32f_C1R, &oxviEigenValsVecsGetBufferSize_8u32f_C1R);
  // Errors, in order; nothing written.
  for (const Variant& v : {Variant{MapKind::kMinimum, false, true}, Variant{MapKind::kValsVecs, true, true}})
    for (bool other : {false, true}) {
      int32_t size = 99;
      EXPECT_EQ(querySize(v, {10, 10}, 3, 3, nullptr, other), StatusNullPointer);
      EXPECT_EQ(querySize(v, {0, 10}, 4, 3, nullptr, other), StatusNullPointer);
      EXPECT_EQ(querySize(v, {0, 10}, 3, 3, &size, other), StatusSizeError);
      EXPECT_EQ(querySize(v, {10, -2}, 3, 3, &size, other), StatusSizeError);
      EXPECT_EQ(querySize(v, {10, 10}, 4, 3, &size, other), StatusSizeError);
      EXPECT_EQ(querySize(v, {10, 10}, 3, 7, &size, other), StatusSizeError);
      EXPECT_EQ(querySize(v, {10, 10}, 1, 3, &size, other), StatusSizeError);
      EXPECT_EQ(size, 99);
    }
}

// The largest region of a width whose buffer fits in 2^31 - 1 bytes, and
// the next row: -232 (the sum is formed in 64 bits, so it never wraps).
TEST(EigenChecks, BufferSizeLimit) {
  for (bool s8 : {false, true})
    for (int32_t w : {1, 4096, 10000, 65535})
      for (int aperture : {3, 5})
        for (int block : {3, 5}) {
          const int64_t aw = (w + 15) / 16 * 16, perRow = (s8 ? 16 : 20) * aw;
          const int64_t fixed = workedSize(s8, w, 1, aperture, block) - perRow;
          const int64_t hMax = (int64_t{0x7FFFFFFF} - fixed) / perRow;
          if (hMax > 0x7FFFFFFF) continue;
          const Variant v{MapKind::kValsVecs, s8, true};
          int32_t size = -1;
          ASSERT_EQ(querySize(v, {w, static_cast<int32_t>(hMax)}, aperture, block, &size),
                    StatusNoError)
              << w;
          EXPECT_EQ(size, fixed + perRow * hMax);
          EXPECT_EQ(querySize(v, {w, static_cast<int32_t>(hMax + 1)}, aperture, block, &size),
                    StatusSizeTooLarge)
              << w;
        }
  // Square regions just past the limit (20 * 10400^2 and 16 * 11600^2 pass
  // 2^31 - 1), and sums a 32-bit unsigned sum would wrap.
  int32_t size = -1;
  EXPECT_EQ(oxviEigenValsVecsGetBufferSize_32f_C1R({10400, 10400}, 3, 3, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviMinEigenValGetBufferSize_8u32f_C1R({11600, 11600}, 3, 3, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviMinEigenValGetBufferSize_32f_C1R({16384, 16384}, 5, 5, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviEigenValsVecsGetBufferSize_8u32f_C1R({16384, 16400}, 5, 5, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviMinEigenValGetBufferSize_8u32f_C1R({0x7FFFFFFF, 1}, 3, 3, &size), StatusSizeTooLarge);
  EXPECT_EQ(size, -1);
}

}  // namespace
}  // namespace eigentest
