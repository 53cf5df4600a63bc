// Argument checks of the Laplacian (32f, 8u16s), the 8u low-pass and the
// 8u16s Sobel cross filters and their size queries: the reported sizes, the
// codes and their order, the step rules of each type pair, 64-bit sizes
// above 2^31-1, and overlap of source and destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fixed_check_calls.h"
#include "fixed_8u_support.h"

namespace {

using fx8::Export;
const Export kExports[] = {Export::Laplacian32f, Export::Laplacian8u16s, Export::Lowpass8u,
                           Export::SobelCross8u16s};

// ---- size queries -----------------------------------------------------------------------
TEST(Fixed8uChecks, BufferSizes) {
  const fxcalls::SizeRow<Export> table[] = {
      {Export::Laplacian32f, 1, 1, 33, 192},       {Export::Laplacian32f, 1, 1, 55, 544},
      {Export::Laplacian8u16s, 1, 1, 33, 2344},    {Export::Laplacian8u16s, 1, 1, 55, 2796},
      {Export::Lowpass8u, 1, 1, 33, 1392},         {Export::Lowpass8u, 1, 1, 55, 1668},
      {Export::SobelCross8u16s, 1, 1, 33, 1392},   {Export::SobelCross8u16s, 1, 1, 55, 1668},
      {Export::Laplacian32f, 100, 50, 33, 2528},   {Export::Laplacian32f, 100, 50, 55, 7520},
      {Export::Laplacian8u16s, 100, 50, 33, 11560}, {Export::Laplacian8u16s, 100, 50, 55, 13548},
      {Export::Lowpass8u, 100, 50, 33, 6576},      {Export::Lowpass8u, 100, 50, 55, 7620},
      {Export::SobelCross8u16s, 100, 50, 33, 6576}, {Export::SobelCross8u16s, 100, 50, 55, 7620},
      // The Laplacian 32f copies the whole region when the kernel is not
      // below both sides, else strips.
      {Export::Laplacian32f, 3, 3, 33, 256},       {Export::Laplacian32f, 4, 4, 33, 224},
      {Export::Laplacian32f, 4, 3, 33, 32 + 96 + 128},
      {Export::Laplacian32f, 6, 6, 55, 32 + 12 * 32 + 6 * 10 * 4 + 16},
      {Export::Laplacian32f, 5, 40, 55, 32 + 12 * 32 + 9 * 44 * 4 + 16},
      // 32 bytes of 16-bit row hold 16 pixels; 17 take 64.
      {Export::Lowpass8u, 16, 2, 33, 21 * 32 + 12 * 16 + 672},
      {Export::Lowpass8u, 17, 2, 33, 21 * 64 + 12 * 20 + 672},
      // 64 bytes of Laplacian row hold 16 pixels.
      {Export::Laplacian8u16s, 17, 2, 55, 25 * 128 + 12 * 20 + 1148},
  };
  fxcalls::expectSizes(table, fx8::bufferSize, fx8::exportName);
}

TEST(Fixed8uChecks, BufferSizeErrors) {
  std::vector<fxcalls::SizeCall> table = fxcalls::commonSizeCalls(55);
  table.insert(table.end(), {
      {"mask 3", {10, 10}, 3, false, StatusMaskSizeError},
      {"width 2^28", {1 << 28, 1}, 33, false, StatusSizeTooLarge},
      {"width 2^31-1", {0x7FFFFFFF, 1}, 55, false, StatusSizeTooLarge},
      {"width and height 2^31-1", {0x7FFFFFFF, 0x7FFFFFFF}, 33, false, StatusSizeTooLarge},
  });
  for (Export e : kExports)
    for (const auto& r : table) fxcalls::expectSizeCode(e, r, fx8::bufferSize, fx8::exportName);
}

// The largest regions whose buffers stay within 2^31-1, and one step more.
TEST(Fixed8uChecks, SizeLimits) {
  // Low-pass 8u, 5x5: 25 x align32(2w) + 12 x align4(w) + 820.
  auto lowpass5 = [](int64_t w) {
    return 25 * ((2 * w + 31) / 32 * 32) + 12 * ((w + 3) / 4 * 4) + 820;
  };
  int64_t w = 0;
  while (lowpass5(w + 16) <= 0x7FFFFFFF) w += 16;
  // Laplacian 32f 3x3, a tall column: 32 + 3 x 32 + align32(3 x (h + 2) x 4).
  int64_t h = (0x7FFFFFFF - 32 - 96) / 12 - 2;
  h -= h % 8;
  struct Row {
    Export e;
    ImageSize roi;
    int32_t mask;
    StatusCode want;
  };
  const Row table[] = {
      {Export::Lowpass8u, {int32_t(w), 1}, 55, StatusNoError},
      {Export::Lowpass8u, {int32_t(w + 16), 1}, 55, StatusSizeTooLarge},
      {Export::SobelCross8u16s, {int32_t(w), 1}, 55, StatusNoError},
      {Export::Laplacian32f, {4, int32_t(h)}, 33, StatusNoError},
      {Export::Laplacian32f, {4, int32_t(h + 8)}, 33, StatusSizeTooLarge},
      // The whole-copy layout of a thin region: (w + 4) x (h + 4) x 4 bytes.
      {Export::Laplacian32f, {5, 0x7FFFFFFF / 40}, 55, StatusNoError},
      {Export::Laplacian32f, {5, 0x7FFFFFFF / 30}, 55, StatusSizeTooLarge},
  };
  for (const auto& r : table) {
    int32_t size = -1;
    EXPECT_EQ(fx8::bufferSize(r.e, r.roi, r.mask, &size), r.want)
        << fx8::exportName(r.e) << " " << r.roi.width << "x" << r.roi.height;
  }
}

// ---- run functions --------------------------------------------------------------------
using fxcalls::Call;

StatusCode runCall(Export e, const Call& c) {
  const int32_t w = std::max(c.w, 1);
  const int32_t ss = c.srcStep ? c.srcStep : fx8::srcBytes(e) * c.w;
  const int32_t ds = c.dstStep ? c.dstStep : fx8::dstBytes(e) * c.w;
  const int64_t rows = std::max(c.h, 1) + 6;
  const int64_t rowBytes = std::max<int64_t>({std::abs(ss), std::abs(ds), 4 * w}) + 8;
  std::vector<uint8_t> src(static_cast<size_t>(rows * rowBytes + 64), 1);
  std::vector<uint8_t> dst(src.size(), 0xEE);
  const std::vector<uint8_t> before = dst;
  int32_t size = 0;
  fx8::bufferSize(e, ImageSize{w, std::max(c.h, 1)}, 55, &size);
  std::vector<uint8_t> buf(static_cast<size_t>(size) + 64);
  const uint8_t* s = c.nullSrc ? nullptr : src.data() + 3 * rowBytes + 8;
  uint8_t* d = c.nullDst ? nullptr : dst.data() + 8;
  const StatusCode st = fx8::run(e, s, ss, d, ds, ImageSize{c.w, c.h}, c.mask, c.border, 0.0f,
                                 c.nullBuf ? nullptr : buf.data());
  if (st != StatusNoError) EXPECT_EQ(dst, before) << "written on failure: " << c.what;
  return st;
}

TEST(Fixed8uChecks, RunFunctionCodesAndOrder) {
  std::vector<Call> t;
  fxcalls::addCommonCalls(t, 55);
  auto add = [&](Call c) { t.push_back(c); };
  add({"negative src step", -16, 20, 6, -80});
  for (Export e : kExports)
    for (const auto& c : t)
      EXPECT_EQ(runCall(e, c), c.want)
          << fx8::exportName(e) << " " << c.what << " border 0x" << std::hex << c.border;
}

// The step rules of each type pair: a step below the row's bytes -16; the
// 32f Laplacian both steps multiples of 4; the 8u16s filters an even
// destination step (any source step); the 8u low-pass no alignment at all.
TEST(Fixed8uChecks, StepRules) {
  struct Row {
    Export e;
    int32_t srcStep, dstStep;
    StatusCode want;
  };
  const int32_t w = 20;
  const Row table[] = {
      {Export::Laplacian32f, 79, 80, StatusStepError},
      {Export::Laplacian32f, 80, 79, StatusStepError},
      {Export::Laplacian32f, 82, 80, StatusStepAlignmentError},
      {Export::Laplacian32f, 80, 82, StatusStepAlignmentError},
      {Export::Laplacian32f, 79, 82, StatusStepError},  // short before misaligned
      {Export::Laplacian32f, 84, 96, StatusNoError},
      {Export::Laplacian8u16s, 19, 40, StatusStepError},
      {Export::Laplacian8u16s, 20, 39, StatusStepError},
      {Export::Laplacian8u16s, 21, 40, StatusNoError},  // odd source step
      {Export::Laplacian8u16s, 20, 41, StatusStepAlignmentError},
      {Export::SobelCross8u16s, 23, 42, StatusNoError},
      {Export::SobelCross8u16s, 20, 43, StatusStepAlignmentError},
      {Export::Lowpass8u, 19, 20, StatusStepError},
      {Export::Lowpass8u, 20, 19, StatusStepError},
      {Export::Lowpass8u, 21, 23, StatusNoError},  // any step of at least the width
      {Export::Lowpass8u, 20, 20, StatusNoError},
  };
  for (const auto& r : table) {
    Call c{"step", r.want, w, 6, r.srcStep, r.dstStep};
    EXPECT_EQ(runCall(r.e, c), r.want) << fx8::exportName(r.e) << " steps " << r.srcStep << ", "
                                       << r.dstStep;
  }
}

// Regions whose work buffer would exceed 2^31-1 bytes: refused before any
// memory is touched (the planes here are never read).
TEST(Fixed8uChecks, HugeRegionsAreRefused) {
  for (Export e : kExports)
    fxcalls::expectHugeRefused<uint8_t>(e, 1 << 27, fx8::run, fx8::exportName);
  const uint8_t* fakeSrc = reinterpret_cast<const uint8_t*>(uintptr_t{1} << 40);
  uint8_t* fakeDst = reinterpret_cast<uint8_t*>(uintptr_t{1} << 44);
  uint8_t* fakeBuf = reinterpret_cast<uint8_t*>(uintptr_t{1} << 45);
  // A tall 32f Laplacian column whose strip layout passes 2^31-1.
  EXPECT_EQ(fx8::run(Export::Laplacian32f, fakeSrc, 16, fakeDst, 16, ImageSize{4, 0x7FFFFFFF / 10},
                     33, BorderReplicate, 0.0f, fakeBuf),
            StatusSizeTooLarge);
}

// Overlap of source and destination: -9998 for every overlap, the same
// address included, except the very same plane for the 8u low-pass; planes
// that interleave without a shared byte run.
TEST(Fixed8uChecks, Overlap) {
  const int32_t w = 12, h = 8;
  const int32_t s = 128;  // padded step in bytes
  struct Row {
    const char* what;
    int64_t rowsDown, rowWidths;  // destination offset: rows of s, then source rows' bytes
    int32_t srcStep, dstStep;
    uint32_t border;
    StatusCode want, wantLowpass;
  };
  const Row table[] = {
      {"same address", 0, 0, s, s, BorderMirror, -9998, 0},
      {"same address, same step, 0xF0", 0, 0, s, s, BorderInMem, -9998, 0},
      {"same address, other step", 0, 0, s, s + 8, BorderReplicate, -9998, -9998},
      {"one row down", 1, 0, s, s, BorderReplicate, -9998, -9998},
      {"one row up", -1, 0, s, s, BorderReplicate, -9998, -9998},
      {"in the row gaps", 0, 1, s, s, BorderReplicate, 0, 0},
      {"in the row gaps, right side read", 0, 1, s, s, BorderReplicate | BorderInMemRight, -9998,
       -9998},
      {"interleaved rows", 1, 0, 2 * s, 2 * s, BorderInMem, 0, 0},
      {"right below the region", h, 0, s, s, BorderReplicate, 0, 0},
      {"right below, bottom read", h, 0, s, s, BorderReplicate | BorderInMemBottom, -9998, -9998},
      {"right above the region", -h, 0, s, s, BorderMirror, 0, 0},
      {"right above, top read", -h, 0, s, s, BorderMirror | BorderInMemTop, -9998, -9998},
  };
  for (Export e : kExports)
    for (const auto& r : table) {
      const int64_t span = int64_t(h + 8) * 6 * s;
      std::vector<uint8_t> mem(static_cast<size_t>(span), 1);
      uint8_t* src = mem.data() + span / 2;
      uint8_t* dst = src + r.rowsDown * s + r.rowWidths * w * fx8::srcBytes(e);
      int32_t size = 0;
      fx8::bufferSize(e, ImageSize{w, h}, 33, &size);
      std::vector<uint8_t> buf(static_cast<size_t>(size));
      const StatusCode want = e == Export::Lowpass8u ? r.wantLowpass : r.want;
      EXPECT_EQ(fx8::run(e, src, r.srcStep, dst, r.dstStep, ImageSize{w, h}, 33, r.border, 0.0f,
                         buf.data()),
                want)
          << fx8::exportName(e) << " " << r.what;
    }
}

}  // namespace
