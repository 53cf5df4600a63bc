// Marker labelling: the size query, the checks in their order with nothing
// written on failure, worked examples, and random markers against a
// breadth-first reference for every form, both engines, exact-size buffers
// and padded steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "labels_test_util.h"

namespace {

using lbtest::Plane;
using lbtest::WorkBuffer;

// Six bytes per pixel and 32 more: 5 x 5 gives 150 + 32 = 182. The product is taken in 128 bits,
// so the expected value cannot wrap where a 32 bit size would.
__int128 labelBytes(int64_t w, int64_t h) { return __int128(6) * w * h + 32; }

TEST(LabelMarkersSize, ValuesAndLimits) {
  using Query = StatusCode (*)(ImageSize, int32_t*);
  // One table serves all three queries, since the size depends on the region and not on the pixel
  // type. runLabels relies on this: it asks the 8u query whatever the form.
  const Query queries[] = {oxviLabelMarkersGetBufferSize_8u_C1R,
                           oxviLabelMarkersGetBufferSize_8u32s_C1R,
                           oxviLabelMarkersGetBufferSize_16u_C1R};
  struct Row {
    ImageSize roi;
    StatusCode status;
    int32_t size;
  };
  // The limit is the largest int32_t, 2147483647. One column more than 71582787 x 5 adds 30 bytes
  // to 2147483642 and passes it. A size computed in 32 bits would miss the 65536 x 10923 row: 6wh
  // is 4295098368 there, which wraps to 131072.
  const Row rows[] = {
      {{1, 1}, StatusNoError, 38},
      {{5, 5}, StatusNoError, 182},
      {{640, 480}, StatusNoError, 1843232},
      // The largest sized region (wh = 357913935: 2147483642 bytes) and one
      // column more.
      {{71582787, 5}, StatusNoError, 2147483642},
      {{71582788, 5}, StatusSizeTooLarge, 0},
      {{0x7FFFFFFF, 1}, StatusSizeTooLarge, 0},
      // 6wh wraps in 32 bits to a small number here.
      {{65536, 10923}, StatusSizeTooLarge, 0},
      {{0, 5}, StatusSizeError, 0},
      {{5, -1}, StatusSizeError, 0},
  };
  for (Query q : queries)
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.roi.width << "x" << r.roi.height);
      // A value no size can take, so the checks see that a refused region leaves the output as it
      // was. The null call after them runs for bad regions too, which puts the null check before
      // the size check.
      int32_t n = -7;
      EXPECT_EQ(q(r.roi, &n), r.status);
      EXPECT_EQ(n, r.status == StatusNoError ? r.size : -7);
      if (r.status == StatusNoError) EXPECT_EQ(__int128(n), labelBytes(r.roi.width, r.roi.height));
      EXPECT_EQ(q(r.roi, nullptr), StatusNullPointer);
    }
}

// ---- the three forms behind one call ---------------------------------------------------

enum class Form { k8u, k16u, k8u32s };
const char* formName(Form f) { return f == Form::k8u ? "8u" : f == Form::k16u ? "16u" : "8u32s"; }

struct Result {
  StatusCode status;
  std::vector<int64_t> labels;  // the image after the call (8u32s: the destination)
  int32_t number;
};

// Labels markers given as small integers (0 .. 255), in planes behind guard
// pages with `pad` extra bytes per row, and a buffer of exactly the
// reported size (`misalign` as WorkBuffer takes it).
Result runLabels(Form form, const std::vector<int>& markers, int w, int h, int32_t minLabel,
                 int32_t maxLabel, NormKind norm, int pad = 0, int misalign = -1) {
  int32_t bytes = 0;
  EXPECT_EQ(oxviLabelMarkersGetBufferSize_8u_C1R({w, h}, &bytes), StatusNoError);
  WorkBuffer buffer(bytes, misalign);
  Result r{};
  // Stays in place if the call does not write the count, which an initial 0 would hide for an
  // image without markers.
  r.number = -12345;
  if (form == Form::k16u) {
    // pad counts pixels, not bytes: doubling it keeps the 16u step even, as a step that is not a
    // multiple of the pixel size is refused. The 8u32s destination below multiplies by 4 for the
    // same reason.
    Plane<uint16_t> m(w, h, 2 * w + 2 * pad);
    m.set(std::vector<uint16_t>(markers.begin(), markers.end()));
    r.status = oxviLabelMarkers_16u_C1IR(m.data(), m.step(), {w, h}, minLabel, maxLabel, norm,
                                         &r.number, buffer.data());
    for (uint16_t v : m.get()) r.labels.push_back(v);
    EXPECT_TRUE(m.canariesIntact());
  } else {
    Plane<uint8_t> m(w, h, w + pad);
    m.set(std::vector<uint8_t>(markers.begin(), markers.end()));
    if (form == Form::k8u) {
      r.status = oxviLabelMarkers_8u_C1IR(m.data(), m.step(), {w, h}, minLabel, maxLabel, norm,
                                          &r.number, buffer.data());
      for (uint8_t v : m.get()) r.labels.push_back(v);
    } else {
      Plane<int32_t> d(w, h, 4 * w + 4 * pad);
      // Prefilled with -99 so that background pixels have to be written as 0; a call that stored
      // labels alone would leave -99 there.
      d.set(std::vector<int32_t>(size_t(w) * h, -99));
      r.status = oxviLabelMarkers_8u32s_C1R(m.data(), m.step(), d.data(), d.step(), {w, h},
                                            minLabel, maxLabel, norm, &r.number, buffer.data());
      for (int32_t v : d.get()) r.labels.push_back(v);
      EXPECT_TRUE(d.canariesIntact());
      EXPECT_EQ(m.get(), std::vector<uint8_t>(markers.begin(), markers.end()));
    }
    EXPECT_TRUE(m.canariesIntact());
  }
  EXPECT_TRUE(buffer.tailIntact());
  return r;
}

constexpr Form kForms[] = {Form::k8u, Form::k16u, Form::k8u32s};

// ---- checks ---------------------------------------------------------------------------

TEST(LabelMarkers, ChecksInOrder) {
  // Rows with two faults fix the order: null pointers, region size, step, step alignment, then
  // labels and norm. Step 5 for 6 pixels with minLabel 0, for example, must report the step. The
  // largest value of each label type is not a valid label, so maxLabel 254, 65534 and 2^31 - 2
  // pass and the next value up fails.
  struct Row {
    const char* what;
    Form form;
    int nullArg;  // 0 none, 1 image (8u32s: source), 2 destination, 3 buffer, 4 pNumber
    ImageSize roi;
    int32_t step;     // marker or source step; 0: tight
    int32_t dstStep;  // 8u32s; 0: tight
    int32_t minLabel, maxLabel;
    NormKind norm;
    StatusCode want;
  };
  const ImageSize r{6, 4};
  const Row rows[] = {
      {"null marker, bad size", Form::k8u, 1, {0, 4}, 0, 0, 1, 5, 1, StatusNullPointer},
      {"null buffer", Form::k16u, 3, r, 0, 0, 1, 5, 1, StatusNullPointer},
      {"null number, bad labels", Form::k8u, 4, r, 0, 0, 0, 500, 1, StatusNullPointer},
      {"null source", Form::k8u32s, 1, r, 0, 0, 1, 5, 1, StatusNullPointer},
      {"null destination", Form::k8u32s, 2, r, 0, 0, 1, 5, 1, StatusNullPointer},
      {"width 0, bad step", Form::k8u, 0, {0, 4}, 1, 0, 1, 5, 1, StatusSizeError},
      {"height 0", Form::k8u32s, 0, {6, 0}, 0, 0, 1, 5, 1, StatusSizeError},
      {"8u step width - 1, bad labels", Form::k8u, 0, r, 5, 0, 0, 5, 1, StatusStepError},
      {"8u step = width", Form::k8u, 0, r, 6, 0, 1, 5, 1, StatusNoError},
      {"16u step 2w - 1", Form::k16u, 0, r, 11, 0, 1, 5, 1, StatusStepError},
      {"16u step 2w + 1, bad labels", Form::k16u, 0, r, 13, 0, 0, 5, 1,
       StatusStepAlignmentError},
      {"8u32s source step w - 1", Form::k8u32s, 0, r, 5, 0, 1, 5, 1, StatusStepError},
      {"8u32s destination step 4w - 4", Form::k8u32s, 0, r, 0, 20, 1, 5, 1, StatusStepError},
      {"8u32s destination step 4w - 1", Form::k8u32s, 0, r, 0, 23, 1, 5, 1, StatusStepError},
      {"8u32s destination step -4", Form::k8u32s, 0, r, 0, -4, 1, 5, 1, StatusStepError},
      {"8u32s destination step 4w + 2, bad norm", Form::k8u32s, 0, r, 0, 26, 1, 5, 7,
       StatusStepAlignmentError},
      {"minLabel 0", Form::k8u, 0, r, 0, 0, 0, 5, 1, StatusBadArgument},
      {"minLabel -3", Form::k16u, 0, r, 0, 0, -3, 5, 1, StatusBadArgument},
      {"8u maxLabel 254", Form::k8u, 0, r, 0, 0, 1, 254, 1, StatusNoError},
      {"8u maxLabel 255", Form::k8u, 0, r, 0, 0, 1, 255, 1, StatusBadArgument},
      {"16u maxLabel 65534", Form::k16u, 0, r, 0, 0, 1, 65534, 1, StatusNoError},
      {"16u maxLabel 65535", Form::k16u, 0, r, 0, 0, 1, 65535, 1, StatusBadArgument},
      {"8u32s maxLabel 2^31 - 2", Form::k8u32s, 0, r, 0, 0, 1, 0x7FFFFFFE, 1, StatusNoError},
      {"8u32s maxLabel 2^31 - 1", Form::k8u32s, 0, r, 0, 0, 1, 0x7FFFFFFF, 1,
       StatusBadArgument},
      {"minLabel above maxLabel", Form::k8u32s, 0, r, 0, 0, 6, 5, 1, StatusBadArgument},
      {"minLabel = maxLabel", Form::k8u, 0, r, 0, 0, 5, 5, 1, StatusNoError},
      {"norm 2", Form::k8u, 0, r, 0, 0, 1, 5, 2, StatusBadArgument},
      {"norm -1", Form::k16u, 0, r, 0, 0, 1, 5, -1, StatusBadArgument},
      {"norm 0", Form::k16u, 0, r, 0, 0, 1, 5, 0, StatusNoError},
  };
  const std::vector<int> markers = {0, 3, 3, 0, 0, 9, 0, 0, 3, 0, 9, 9,
                                    4, 0, 0, 0, 0, 0, 4, 4, 0, 7, 7, 0};
  for (const Row& c : rows) {
    SCOPED_TRACE(std::string(formName(c.form)) + ": " + c.what);
    const int w = c.roi.width > 0 ? c.roi.width : 6;
    std::vector<uint8_t> m8(markers.begin(), markers.end());
    std::vector<uint16_t> m16(markers.begin(), markers.end());
    std::vector<uint8_t> m8big(200 * 4, 0);
    for (size_t i = 0; i < markers.size(); ++i) m8big[i] = uint8_t(markers[i]);
    std::vector<int32_t> dst(200, -99);
    std::vector<uint8_t> buffer(6 * 24 + 32, 0xEE);
    int32_t number = -12345;
    StatusCode s = 0;
    const int32_t step = c.step != 0 ? c.step : (c.form == Form::k16u ? 2 * w : w);
    const int32_t dstStep = c.dstStep != 0 ? c.dstStep : 4 * w;
    uint8_t* buf = c.nullArg == 3 ? nullptr : buffer.data();
    int32_t* num = c.nullArg == 4 ? nullptr : &number;
    if (c.form == Form::k8u)
      s = oxviLabelMarkers_8u_C1IR(c.nullArg == 1 ? nullptr : m8big.data(), step, c.roi,
                                   c.minLabel, c.maxLabel, c.norm, num, buf);
    else if (c.form == Form::k16u)
      s = oxviLabelMarkers_16u_C1IR(c.nullArg == 1 ? nullptr : m16.data(), step, c.roi,
                                    c.minLabel, c.maxLabel, c.norm, num, buf);
    else
      s = oxviLabelMarkers_8u32s_C1R(c.nullArg == 1 ? nullptr : m8.data(), step,
                                     c.nullArg == 2 ? nullptr : dst.data(),
                                     dstStep, c.roi, c.minLabel, c.maxLabel,
                                     c.norm, num, buf);
    EXPECT_EQ(s, c.want);
    if (c.want != StatusNoError) {
      // Nothing written: markers, destination, count.
      EXPECT_EQ(number, -12345);
      EXPECT_EQ(std::vector<int>(m16.begin(), m16.end()), markers);
      EXPECT_EQ(std::vector<int>(m8big.begin(), m8big.begin() + 24), markers);
      for (int32_t v : dst) EXPECT_EQ(v, -99);
    } else {
      EXPECT_GT(number, 0);
    }
  }
}

// Regions too large for a buffer are refused after the label checks, before
// memory is touched; so are 8u32s planes that share bytes, last.
TEST(LabelMarkers, SizeTooLargeAndOverlap) {
  // Single variables take the place of whole planes up to the overlap rows, so these calls must
  // return from arithmetic on their arguments alone; reading a second pixel would already leave
  // the object.
  uint8_t byte = 1;
  int32_t word = 0, number = -5;
  uint8_t buffer[64];
  const ImageSize big{71582788, 5};
  EXPECT_EQ(oxviLabelMarkers_8u_C1IR(&byte, big.width, big, 1, 5, 1, &number, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviLabelMarkers_8u_C1IR(&byte, big.width, big, 0, 5, 1, &number, buffer),
            StatusBadArgument);
  uint16_t half = 1;
  EXPECT_EQ(oxviLabelMarkers_16u_C1IR(&half, 2 * 50000, {50000, 50000}, 1, 5, 0, &number, buffer),
            StatusSizeTooLarge);
  // 0x7FFFFFFC is 4 * 0x1FFFFFFF, the tight destination step for this width and the largest
  // multiple of 4 an int32_t holds, so the steps pass and the size of the region is what gets
  // refused.
  EXPECT_EQ(oxviLabelMarkers_8u32s_C1R(&byte, 0x7FFFFFFF, &word, 0x7FFFFFFC, {0x1FFFFFFF, 2}, 1,
                                       5, 1, &number, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(number, -5);

  // Planes and buffers that would run past the end of the address space
  // are refused before they are walked, after the label checks.
  uint8_t* const top = reinterpret_cast<uint8_t*>(~uintptr_t{0} - 4095);
  EXPECT_EQ(oxviLabelMarkers_8u_C1IR(top, 100, {100, 50}, 1, 5, 1, &number, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviLabelMarkers_8u_C1IR(top, 100, {100, 50}, 1, 500, 1, &number, buffer),
            StatusBadArgument);
  EXPECT_EQ(oxviLabelMarkers_16u_C1IR(reinterpret_cast<uint16_t*>(top), 200, {100, 50}, 1, 5, 1,
                                      &number, buffer),
            StatusSizeTooLarge);
  // For 1 x 2000 the buffer size would be 12032 bytes, well under the limit, so the refusal comes
  // from the destination: 2000 rows of 4 bytes are 8000, and 4096 are left from top on.
  EXPECT_EQ(oxviLabelMarkers_8u32s_C1R(&byte, 1, reinterpret_cast<int32_t*>(top), 4, {1, 2000},
                                       1, 5, 1, &number, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviLabelMarkers_8u_C1IR(&byte, 1, {1, 1}, 1, 5, 1, &number, top + 4090),
            StatusSizeTooLarge);  // 38 buffer bytes from 6 below the end
  EXPECT_EQ(number, -5);

  // 8u32s in place and overlapping.
  std::vector<int32_t> plane(64, 0);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(plane.data());
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i % 3);
  const std::vector<int32_t> before = plane;
  struct Row {
    const char* what;
    int dstWord;  // destination at plane.data() + dstWord
    int32_t dstStep;
    StatusCode want;
  };
  // The source fills bytes 0 to 15. A destination at word 3 starts at byte 12, inside the last
  // source row, and is refused; at word 4 it starts at byte 16 and is accepted, so the planes may
  // touch but not share a byte.
  const Row rows[] = {
      {"same address", 0, 16, StatusInPlaceNotSupported},
      {"destination rows meet the source's last row", 3, 16, StatusInPlaceNotSupported},
      {"destination after the source", 4, 16, StatusNoError},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The accepted row writes labels into the plane, so each row starts again from the saved
    // contents.
    plane = before;
    WorkBuffer b(6 * 4 * 4 + 32);
    number = -5;
    // Source: 4 rows of 4 bytes at the plane's start, step 4.
    EXPECT_EQ(oxviLabelMarkers_8u32s_C1R(bytes, 4, plane.data() + r.dstWord, r.dstStep, {4, 4},
                                         1, 9, 1, &number, b.data()),
              r.want);
    if (r.want != StatusNoError) {
      EXPECT_EQ(plane, before);
      EXPECT_EQ(number, -5);
    }
  }
}

// ---- worked examples ------------------------------------------------------------------------

TEST(LabelMarkers, WorkedExamples) {
  // A U of markers 1 round a marker 3, closed or with a gap in its base,
  // rows of one-digit values split by '/'.
  auto grid = [](const char* rows) {
    std::vector<int> v;
    for (const char* p = rows; *p; ++p)
      if (*p != '/') v.push_back(*p - '0');
    return v;
  };
  struct Row {
    const char* what;
    int w, h;
    std::vector<int> markers;
    int32_t minLabel, maxLabel;
    NormKind norm;
    std::vector<int> want;
    int32_t number;
  };
  // Components are numbered in the order a row-by-row scan meets their first pixel, and labels run
  // from minLabel to maxLabel and then start again: three components with the range 1 to 2 get 1,
  // 2, 1, while the count stays 3. A nonzero value is a marker whatever its size, and different
  // values do not separate components, so 7 beside 200 is one.
  const Row rows[] = {
      {"zeros", 3, 2, {0, 0, 0, 0, 0, 0}, 1, 9, 1, {0, 0, 0, 0, 0, 0}, 0},
      {"diagonal pair, 8-connected", 2, 2, {5, 0, 0, 5}, 1, 9, 0, {1, 0, 0, 1}, 1},
      {"diagonal pair, 4-connected", 2, 2, {5, 0, 0, 5}, 1, 9, 1, {1, 0, 0, 2}, 2},
      {"anti-diagonal pair, 8-connected", 2, 2, {0, 5, 5, 0}, 1, 9, 0, {0, 1, 1, 0}, 1},
      {"7 beside 200", 3, 1, {7, 200, 0}, 1, 9, 1, {1, 1, 0}, 1},
      {"labels 1, 2, 1", 5, 1, {1, 0, 1, 0, 1}, 1, 2, 1, {1, 0, 2, 0, 1}, 3},
      {"minLabel = maxLabel", 5, 1, {1, 0, 1, 0, 1}, 7, 7, 1, {7, 0, 7, 0, 7}, 3},
      {"labels from 254", 5, 1, {9, 0, 9, 0, 9}, 253, 254, 0, {253, 0, 254, 0, 253}, 3},
      // The arms rise to row 0 at columns 0 and 4; the marker between them
      // lies lower down and gets the next label.
      {"U shape", 5, 4, grid("10001/10001/10301/11111"), 1, 9, 1, grid("10001/10001/10101/11111"), 1},
      {"U shape with a gap", 5, 4, grid("10001/10001/10301/11011"), 1, 9, 1,
       grid("10002/10002/10302/11022"), 3},
      {"U shape with a gap, 8-connected", 5, 4, grid("10001/10001/10301/11011"), 1, 9, 0,
       grid("10001/10001/10101/11011"), 1},
  };
  for (const Row& r : rows)
    for (Form form : kForms) {
      SCOPED_TRACE(std::string(formName(form)) + ": " + r.what);
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        // One expectation serves the three forms because no label range in the table goes above
        // 254, the tightest limit of the three.
        const Result got = runLabels(form, r.markers, r.w, r.h, r.minLabel, r.maxLabel, r.norm);
        ASSERT_EQ(got.status, StatusNoError);
        EXPECT_EQ(got.number, r.number);
        EXPECT_EQ(got.labels, std::vector<int64_t>(r.want.begin(), r.want.end()));
      }
    }
}

// ---- random markers against the reference --------------------------------------------------

struct Shape {
  int w, h;
};

// Holds both engines to one reference result. conn is the neighbour count, 4 or 8, and is turned
// into the norm the call takes: 8 gives 0 and 4 gives 1. The markers must lie in 0 to 255, because
// runLabels narrows them to bytes for the 8u and 8u32s forms.
void checkAgainstReference(Form form, const std::vector<int>& markers, int w, int h, int conn,
                           int32_t minLabel, int32_t maxLabel, int pad, int misalign) {
  int64_t count = 0;
  const std::vector<int64_t> want =
      lbtest::referenceLabels(markers, w, h, conn, minLabel, maxLabel, &count);
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector engine" : "plain engine");
    oxv::simd::ScopedKernelChoice choice(vector);
    const Result got =
        runLabels(form, markers, w, h, minLabel, maxLabel, conn == 8 ? 0 : 1, pad, misalign);
    ASSERT_EQ(got.status, StatusNoError);
    EXPECT_EQ(got.number, count);
    // A failed ASSERT returns from this function alone: the engine still to come is skipped, but
    // the caller goes on with its next case.
    ASSERT_EQ(got.labels, want);
  }
}

TEST(LabelMarkers, RandomAgainstReference) {
  std::mt19937 rng(21);
  std::vector<Shape> shapes = {{1, 1},   {1, 2},   {2, 1},  {1, 37},  {37, 1}, {2, 9},
                               {3, 3},   {7, 5},   {63, 3}, {64, 4},  {65, 5}, {66, 2},
                               {127, 3}, {128, 2}, {129, 3}, {200, 7}, {31, 40}};
#ifndef OXV_SANITIZE_BUILD
  shapes.push_back({641, 33});
  shapes.push_back({4100, 3});
#endif
  int round = 0;
  for (const Shape& s : shapes)
    for (int density : {10, 45, 70, 100}) {
      std::vector<int> markers(size_t(s.w) * s.h);
      // density is a percentage: 10 gives scattered pixels, and 100 fills the region, which must
      // come out as one component. Marker values go up to 255, above the largest 8u label of 254,
      // so an input value need not be a valid label.
      for (auto& v : markers) v = int(rng() % 100) < density ? 1 + int(rng() % 255) : 0;
      for (Form form : kForms)
        for (int conn : {4, 8}) {
          SCOPED_TRACE(testing::Message() << formName(form) << " " << s.w << "x" << s.h
                                          << " density " << density << " conn " << conn);
          // Label ranges that wrap often, rarely and never.
          const int32_t limit = form == Form::k8u ? 254 : form == Form::k16u ? 65534 : 0x7FFFFFFE;
          // With 3 to 5 the first four components get 3, 4, 5, 3. The last range holds the two top
          // labels of the form, which tries the arithmetic at the end of the type: for 8u32s they
          // are 2147483645 and 2147483646, and stepping two past the latter before wrapping would
          // overflow an int32_t.
          const int32_t ranges[3][2] = {{3, 5}, {1, limit}, {limit - 1, limit}};
          const auto& range = ranges[round % 3];
          checkAgainstReference(form, markers, s.w, s.h, conn, range[0], range[1], round % 4,
                                round % 9 - 1);
          // round runs on across all the loops, so range, padding (0 to 3) and misalign (-1 to 7)
          // change from call to call. Adding a shape or reordering the loops shifts the settings
          // of the cases after it.
          ++round;
        }
    }
}

// The most runs a buffer must hold: a checkerboard (every other pixel a
// run of its own), and rows of single pixels between full rows.
TEST(LabelMarkers, DensestRunsFitTheBuffer) {
  // Odd widths hold the most runs for their size: 5 pixels of a checkerboard row make 3 runs, more
  // than half the pixels, and in 1 x 1 the one pixel is a run. runLabels passes a buffer of just
  // the queried size, so run storage that needed more would not fit.
  for (const Shape& s : std::vector<Shape>{{1, 1}, {2, 2}, {3, 2}, {5, 2}, {9, 9}, {1, 64},
                                           {64, 1}, {65, 3}, {130, 31}}) {
    // In a 5 x 2 region pattern 0 has 5 markers, each its own component with conn 4 and all joined
    // into one with conn 8. Pattern 1 is one component for either conn, since the single pixels
    // tie the full rows together, and so it makes the labelling merge many runs.
    for (int pattern = 0; pattern < 2; ++pattern) {
      std::vector<int> markers(size_t(s.w) * s.h);
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
          markers[size_t(y) * s.w + x] = pattern == 0 ? (x + y + 1) % 2 : (y % 2 == 0 || x % 2 == 0);
      for (Form form : kForms)
        for (int conn : {4, 8}) {
          SCOPED_TRACE(testing::Message() << formName(form) << " " << s.w << "x" << s.h
                                          << " pattern " << pattern << " conn " << conn);
          // Labels start again after 200: the 130 x 31 checkerboard has 2015 components with conn
          // 4, so the 201st gets label 1 once more.
          checkAgainstReference(form, markers, s.w, s.h, conn, 1, 200, 0, -1);
        }
    }
  }
}

}  // namespace
