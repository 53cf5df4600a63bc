// Chamfer metrics and the transforms' argument checks: status codes, their
// order, nothing written on failure, and planes that share memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "chamfer_test_util.h"

using namespace chamfertest;

namespace {

// ---- metrics ------------------------------------------------------------------

uint32_t bitsOf(float f) {
  // Copying the bytes is the defined way to read a float's bit pattern; a pointer cast would break
  // the aliasing rules. Comparing bits demands the exact rounding of each weight and leaves no
  // tolerance.
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(ChamferMetrics, TheSixRowsToTheBit) {
  const struct {
    int size, norm;
    uint32_t bits[3];
    int32_t ints[3];
  } rows[] = {{3, 0, {0x3F800000, 0x3F800000, 0}, {1, 1, 0}},
              {3, 1, {0x3F800000, 0x40000000, 0}, {1, 2, 0}},
              {3, 2, {0x3F747AE1, 0x3FAF4539, 0}, {2, 3, 0}},
              {5, 0, {0x3F800000, 0x3F800000, 0x40000000}, {1, 1, 2}},
              {5, 1, {0x3F800000, 0x40000000, 0x40400000}, {1, 2, 3}},
              {5, 2, {0x3F800000, 0x3FB33333, 0x400C9A02}, {5, 7, 11}}};
  for (const auto& r : rows) {
    // A size 3 mask has two weights and a size 5 mask three. The third entry of the size 3 rows
    // above is a filler that is not compared.
    const int n = r.size == 3 ? 2 : 3;
    // Four slots, one more than the largest mask needs, start at -7, a value no weight takes, so
    // that a write past the mask's elements shows.
    float f[4] = {-7, -7, -7, -7}, g[4] = {-7, -7, -7, -7};
    int32_t i[4] = {-7, -7, -7, -7};
    ASSERT_EQ(oxviGetDistanceTransformMask_32f(r.size, r.norm, f), StatusNoError);
    // The combined getter packs size and norm into one decimal number: size 5 with norm 2 becomes
    // 52.
    ASSERT_EQ(oxviGetDistanceTransformMask(r.size * 10 + r.norm, g), StatusNoError);
    ASSERT_EQ(oxviGetDistanceTransformMask_32s(r.size, r.norm, i), StatusNoError);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(bitsOf(f[k]), r.bits[k]) << r.size << "," << r.norm << " element " << k;
      EXPECT_EQ(bitsOf(g[k]), r.bits[k]);
      EXPECT_EQ(i[k], r.ints[k]);
    }
    for (int k = n; k < 4; ++k) {  // untouched beyond the mask's elements
      EXPECT_EQ(f[k], -7);
      EXPECT_EQ(g[k], -7);
      EXPECT_EQ(i[k], -7);
    }
  }
  // The decimal constants the float weights stand for.
  EXPECT_EQ(bitsOf(0.955f), 0x3F747AE1u);
  EXPECT_EQ(bitsOf(1.3693f), 0x3FAF4539u);
  EXPECT_EQ(bitsOf(1.4f), 0x3FB33333u);
  EXPECT_EQ(bitsOf(2.1969f), 0x400C9A02u);
}

// Each getter is given several faults at once to pin which one is reported. The split and the
// combined getters differ in their order, so the two tables must not be merged.
TEST(ChamferMetrics, CheckOrder) {
  float f[3] = {-7, -7, -7};
  int32_t i[3] = {-7, -7, -7};
  // Order for the split getters: pointer, then size, then norm. Size 4 with norm 7 reports the
  // size, and size 3 with norm 7 and a null pointer reports the pointer.
  const struct {
    int size, norm;
    bool null;
    StatusCode want;
  } split[] = {{4, 7, false, StatusSizeError}, {3, 7, false, StatusBadArgument},
               {3, -1, false, StatusBadArgument}, {3, 7, true, StatusNullPointer},
               {0, 0, true, StatusNullPointer},  {5, 3, false, StatusBadArgument},
               {-3, 0, false, StatusSizeError},   {3, INT32_MIN, false, StatusBadArgument}};
  for (const auto& c : split) {
    EXPECT_EQ(oxviGetDistanceTransformMask_32s(c.size, c.norm, c.null ? nullptr : i), c.want)
        << c.size << "," << c.norm;
    EXPECT_EQ(oxviGetDistanceTransformMask_32f(c.size, c.norm, c.null ? nullptr : f), c.want)
        << c.size << "," << c.norm;
  }
  // Here the norm digit comes first, before the pointer: 35 with null is a bad argument. Then come
  // the pointer and the size, as 40 shows with and without null. Division truncates toward zero,
  // so -1 has norm -1 and is a bad argument, while -30 has the valid norm 0 and fails on size -3.
  const struct {
    int code;
    bool null;
    StatusCode want;
  } combined[] = {{35, true, StatusBadArgument}, {35, false, StatusBadArgument},
                  {40, true, StatusNullPointer}, {40, false, StatusSizeError},
                  {3, false, StatusBadArgument}, {2, false, StatusSizeError},
                  {-1, false, StatusBadArgument}, {-1, true, StatusBadArgument},
                  {-30, false, StatusSizeError}, {-30, true, StatusNullPointer},
                  {32, true, StatusNullPointer}, {INT32_MIN, false, StatusBadArgument}};
  for (const auto& c : combined)
    EXPECT_EQ(oxviGetDistanceTransformMask(c.code, c.null ? nullptr : f), c.want) << c.code;
  for (float v : f) EXPECT_EQ(v, -7);  // nothing written by a failed call
  for (int32_t v : i) EXPECT_EQ(v, -7);
}

// ---- transform checks ----------------------------------------------------------------

// One call of any export on raw arguments; destination bytes filled with
// 0xEE so that a write on failure shows.
struct Args {
  // The defaults describe a valid call: 8 source bytes per row and 8 destination elements of 2
  // bytes, with no slack in either step. A test then changes just the fields it is about.
  int mask = 3;
  Form form = Form::k16u;
  int w = 8, h = 4;
  int srcStep = 8, dstStep = 16;  // bytes
  bool nullSrc = false, nullDst = false, nullMetrics = false;
  // Kept as double so that one field can carry integer weights as well as the float-only cases
  // such as negative zero and NaN.
  double wt[3] = {1, 2, 3};
};

// Turns an Args into a call of the export picked by form and mask and returns its status. If
// dstBytes is given, it receives the whole destination buffer after the call, so the caller can
// look for writes anywhere in it.
StatusCode call(const Args& g, std::vector<uint8_t>* dstBytes = nullptr) {
  // The buffers are static and reused by later calls. The destination is refilled on each call, as
  // a successful one leaves results in it; the source keeps its ones.
  static std::vector<uint8_t> src(4096, 1), dst(8192, 0xEE);
  std::fill(dst.begin(), dst.end(), 0xEE);
  const ImageSize roi{g.w, g.h};
  int32_t iw[3] = {int32_t(g.wt[0]), int32_t(g.wt[1]), int32_t(g.wt[2])};
  float fw[3] = {float(g.wt[0]), float(g.wt[1]), float(g.wt[2])};
  const uint8_t* s = g.nullSrc ? nullptr : src.data();
  void* d = g.nullDst ? nullptr : dst.data();
  const int32_t* im = g.nullMetrics ? nullptr : iw;
  const float* fm = g.nullMetrics ? nullptr : fw;
  StatusCode st = 0;
  const bool five = g.mask == 5;
  switch (g.form) {
    case Form::k16u:
      st = (five ? oxviDistanceTransform_5x5_8u16u_C1R : oxviDistanceTransform_3x3_8u16u_C1R)(
          s, g.srcStep, static_cast<uint16_t*>(d), g.dstStep, roi, im);
      break;
    case Form::k32f:
      st = (five ? oxviDistanceTransform_5x5_8u32f_C1R : oxviDistanceTransform_3x3_8u32f_C1R)(
          s, g.srcStep, static_cast<float*>(d), g.dstStep, roi, fm);
      break;
    case Form::k8u:
      st = (five ? oxviDistanceTransform_5x5_8u_C1R : oxviDistanceTransform_3x3_8u_C1R)(
          s, g.srcStep, static_cast<uint8_t*>(d), g.dstStep, roi, im);
      break;
    case Form::k8uInPlace:
      // The in-place export has a single plane and a single step: the destination buffer serves as
      // the source too, and nullSrc and dstStep play no part.
      st = (five ? oxviDistanceTransform_5x5_8u_C1IR : oxviDistanceTransform_3x3_8u_C1IR)(
          g.nullDst ? nullptr : static_cast<uint8_t*>(d), g.srcStep, roi, im);
      break;
  }
  if (dstBytes) *dstBytes = dst;
  return st;
}

// Bytes per destination element, used to work out the tightest valid destination step: 8 pixels
// need 16 bytes as 16u, 32 as 32f and 8 as 8u.
int elementOf(Form f) { return f == Form::k16u ? 2 : f == Form::k32f ? 4 : 1; }

// Builds a list of cases for each form and mask size. Many carry two faults, and the expected
// status tells which check runs first: pointers, sizes, steps against the row width, step
// alignment, then weights.
TEST(ChamferChecks, StatusAndOrderForEveryExport) {
  for (Form form : kAllForms)
    for (int mask : {3, 5}) {
      const int e = elementOf(form);
      const bool inPlace = form == Form::k8uInPlace;
      struct Case {
        const char* what;
        Args args;
        StatusCode want;
      };
      auto base = [&] {
        Args a;
        a.mask = mask;
        a.form = form;
        a.dstStep = inPlace ? a.srcStep : a.w * e;
        return a;
      };
      std::vector<Case> cases;
      // Each case edits a fresh copy of the valid base, so faults do not carry over from one case
      // to the next.
      auto add = [&](const char* what, auto edit, StatusCode want) {
        Args a = base();
        edit(a);
        // Repeated after the edit, because an edit may have changed srcStep and the in-place form
        // has just that one step.
        if (inPlace) a.dstStep = a.srcStep;
        cases.push_back({what, a, want});
      };
      add("valid", [](Args&) {}, StatusNoError);
      if (!inPlace) add("null source", [](Args& a) { a.nullSrc = true; }, StatusNullPointer);
      add("null destination", [](Args& a) { a.nullDst = true; }, StatusNullPointer);
      // Both the metrics pointer and the width are bad; the pointer must be reported.
      add("null metrics, width 0", [](Args& a) { a.nullMetrics = true; a.w = 0; },
          StatusNullPointer);
      // A zero source step is not a fault at width 0 that could be reported first: the size check
      // precedes the step check.
      add("width 0, source step 0", [](Args& a) { a.w = 0; a.srcStep = 0; }, StatusSizeError);
      add("height -1", [](Args& a) { a.h = -1; }, StatusSizeError);
      // Step 7 is one short of width 8. The zero weight is there to show that steps are checked
      // before weights.
      add("source step below the width, zero weight",
          [](Args& a) { a.srcStep = 7; a.wt[0] = 0; }, StatusStepError);
      add("negative source step", [](Args& a) { a.srcStep = -8; }, StatusStepError);
      if (!inPlace) {
        add("destination step one byte short", [&](Args& a) { a.dstStep = a.w * e - 1; },
            StatusStepError);
        // One byte past the row gives 17 for 16u and 33 for 32f, neither a multiple of the element
        // size. For 8u the step of 9 is valid, so the call succeeds.
        add("destination step a byte past the row", [&](Args& a) { a.dstStep = a.w * e + 1; },
            e > 1 ? StatusStepAlignmentError : StatusNoError);
        // Two extra bytes give 18 for 16u, which is aligned, so the zero weight is reported. For
        // 32f the step of 34 is not a multiple of 4, and the alignment error comes first.
        add("destination step two bytes past the row, zero weight",
            [&](Args& a) { a.dstStep = a.w * e + 2; a.wt[1] = 0; },
            e == 4 ? StatusStepAlignmentError : StatusMetricError);
      }
      add("a zero", [](Args& a) { a.wt[0] = 0; }, StatusMetricError);
      add("a negative", [](Args& a) { a.wt[0] = -1; }, StatusMetricError);
      add("b zero", [](Args& a) { a.wt[1] = 0; }, StatusMetricError);
      // A 3x3 mask uses two weights, so a bad third one must be ignored there and refused for 5x5.
      add("c zero", [](Args& a) { a.wt[2] = 0; }, mask == 5 ? StatusMetricError : StatusNoError);
      add("c negative", [](Args& a) { a.wt[2] = -1; },
          mask == 5 ? StatusMetricError : StatusNoError);
      if (isFloat(form)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        add("a negative zero", [](Args& a) { a.wt[0] = -0.0; }, StatusMetricError);
        // Comparisons with NaN are false, so a check written as "weight <= 0" would let it pass.
        // The check has to accept positive weights instead of refusing the others.
        add("a NaN", [&](Args& a) { a.wt[0] = nan; }, StatusMetricError);
        add("b NaN", [&](Args& a) { a.wt[1] = nan; }, StatusMetricError);
        add("c NaN", [&](Args& a) { a.wt[2] = nan; },
            mask == 5 ? StatusMetricError : StatusNoError);
        // 1e-45 rounds to the smallest positive float, about 1.4e-45, and not to zero, so it still
        // counts as a positive weight.
        add("tiny weights", [](Args& a) { a.wt[0] = 1e-45; a.wt[1] = 1e-45; a.wt[2] = 1e-45; },
            StatusNoError);
      }
      for (const Case& c : cases) {
        std::vector<uint8_t> after;
        EXPECT_EQ(call(c.args, &after), c.want)
            << formName(form) << " mask " << mask << ": " << c.what;
        // A refused call must leave the entire buffer at 0xEE, not just the rows of the region.
        if (c.want != StatusNoError)
          for (uint8_t v : after) ASSERT_EQ(v, 0xEE) << c.what << ": written on failure";
      }
    }
}

TEST(ChamferChecks, DestinationStepProductDoesNotWrap) {
  // Widths whose row bytes pass 2^31 fail the step test, not wrap past it.
  for (Form form : {Form::k16u, Form::k32f}) {
    Args a;
    a.form = form;
    // Row bytes are 2^30 * 2 or 2^29 * 4, both 2^31. In 32-bit arithmetic that would wrap to a
    // negative number, which the step below would pass as large enough.
    a.w = form == Form::k16u ? (1 << 30) : (1 << 29);
    a.h = 1;
    a.srcStep = INT32_MAX;
    // 2147483644 is a multiple of 4, so the step is aligned for both forms and the status can come
    // just from its being too short.
    a.dstStep = INT32_MAX - 3;
    EXPECT_EQ(call(a), StatusStepError) << formName(form);
  }
}

// ---- shared memory -------------------------------------------------------------------------

TEST(ChamferChecks, OverlappingPlanes) {
  // A buffer holds the source rows; the destination is placed at offsets
  // into it.  Only the 8u forms' same plane at the same step runs.
  const int w = 12, h = 6;
  const int32_t iw[3] = {1, 2, 3};
  const float fw[3] = {1, 2, 3};
  std::vector<uint8_t> buf(4096, 1);
  const ImageSize roi{w, h};
  // Rows take 12 of 64 bytes, which leaves gaps of 52 where another plane's rows can lie without
  // sharing a byte.
  const int step = 64;
  struct Placement {
    const char* what;
    int64_t offset;  // destination start from the source start, bytes
    int dstStep;
    // Whether the rows share at least one byte, not whether the address ranges cross. The last
    // source byte is at 5 * 64 + 11 = 331, so offset 331 overlaps and 332 does not. Offset 16 puts
    // rows in bytes 16 to 27 of each gap. At offset -48 the first row lies before the source and
    // the later ones fall in the gaps.
    bool overlaps;
  } places[] = {{"same plane, same step", 0, step, true},
                {"same pointer, other step", 0, step + 16, true},
                {"one row below", step, step, true},
                {"last byte of the last row", (h - 1) * step + w - 1, step, true},
                {"in the gaps between rows", 16, step, false},
                {"after the last row", (h - 1) * step + w, step, false},
                {"before the first row", -w * 4, step, false}};
  // Starting 1024 bytes into the buffer keeps the placement with a negative offset inside it.
  uint8_t* src = buf.data() + 1024;
  src[3 * 64 + 5] = 0;
  for (const Placement& p : places)
    for (int mask : {3, 5}) {
      uint8_t* d = src + p.offset;
      const StatusCode s8 = (mask == 3 ? oxviDistanceTransform_3x3_8u_C1R
                                       : oxviDistanceTransform_5x5_8u_C1R)(src, step, d, p.dstStep,
                                                                           roi, iw);
      // Exactly the same plane, pointer and step alike, is the one overlap that runs. The same
      // pointer with another step is refused.
      const bool inPlace = p.offset == 0 && p.dstStep == step;
      EXPECT_EQ(s8, p.overlaps && !inPlace ? StatusInPlaceNotSupported : StatusNoError)
          << "8u " << p.what;
      // A call that ran has left distances in the buffer, in the source rows themselves when in
      // place, so the input is restored before the next mask or placement.
      std::fill(buf.begin(), buf.end(), 1);
      src[3 * 64 + 5] = 0;
    }
  // 16u and 32f planes over the source rows are refused; beside them they run.
  for (int mask : {3, 5}) {
    // The 16u rows begin on source row 2 and keep the same step, so they cover later source rows.
    auto* d16 = reinterpret_cast<uint16_t*>(src + 2 * step);
    EXPECT_EQ((mask == 3 ? oxviDistanceTransform_3x3_8u16u_C1R : oxviDistanceTransform_5x5_8u16u_C1R)(
                  src, step, d16, step, roi, iw),
              StatusInPlaceNotSupported);
    auto* f32 = reinterpret_cast<float*>(src);
    // With a step of 128, the source uses bytes 0 to 11 of each row and the floats bytes 16 to 63.
    // The address ranges cross, yet no byte is shared, so the call must run.
    EXPECT_EQ((mask == 3 ? oxviDistanceTransform_3x3_8u32f_C1R : oxviDistanceTransform_5x5_8u32f_C1R)(
                  src, step * 2, f32 + 4, step * 2, roi, fw),
              StatusNoError)
        << "32f rows interleaved with the source rows";
    EXPECT_EQ((mask == 3 ? oxviDistanceTransform_3x3_8u32f_C1R : oxviDistanceTransform_5x5_8u32f_C1R)(
                  src, step, f32, step, roi, fw),
              StatusInPlaceNotSupported);
    // The in-place check comes after the metric check.
    const int32_t bad[3] = {0, 1, 1};
    // The planes overlap and the first weight is zero; the metric error must be the one reported.
    EXPECT_EQ((mask == 3 ? oxviDistanceTransform_3x3_8u16u_C1R : oxviDistanceTransform_5x5_8u16u_C1R)(
                  src, step, d16, step, roi, bad),
              StatusMetricError);
  }
}

TEST(ChamferChecks, PlanesBeyondTheAddressSpace) {
  // Rows that 64-bit addresses cannot reach answer -232, after the weight
  // check and before the overlap check; nothing is touched.
  const int32_t iw[3] = {1, 2, 3};
  const int32_t bad[3] = {1, 0, 3};
  uint8_t one = 1;
  // An address 4096 bytes below the top of the address space. With step 100, the last byte of 1000
  // rows is at offset 999 * 100 + 99 = 99999, far past the top, so a plain end-address sum would
  // wrap. The pointer must not be read, and neither may more than one byte at &one.
  auto* far = reinterpret_cast<uint8_t*>(~uintptr_t{0} - 4096);
  const ImageSize roi{100, 1000};
  EXPECT_EQ(oxviDistanceTransform_3x3_8u_C1R(&one, 100, far, 100, roi, iw), StatusSizeTooLarge);
  // Same planes with a zero second weight: the metric error shows that weights are checked before
  // the reach of the planes.
  EXPECT_EQ(oxviDistanceTransform_3x3_8u_C1R(&one, 100, far, 100, roi, bad), StatusMetricError);
  EXPECT_EQ(oxviDistanceTransform_5x5_8u_C1IR(far, 100, roi, iw), StatusSizeTooLarge);
  // Here the source is the plane that runs past the top, so both planes have to be tested. Step
  // 200 is the exact row size of 100 16-bit elements and passes the step checks.
  EXPECT_EQ(oxviDistanceTransform_5x5_8u16u_C1R(far, 100, reinterpret_cast<uint16_t*>(&one), 200,
                                                roi, iw),
            StatusSizeTooLarge);
}

}  // namespace
