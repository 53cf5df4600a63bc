// One-bit dilation and erosion with 64-bit sizes: the check order (with its
// -9998/-8 pair), and results equal to the 32-bit forms and the reference.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "onebit_support.h"
#include "oxvcv.h"

namespace {

using namespace onebit;

// Owns the memory behind the spec, so the pointer from get() is good only while this object lives.
// Check status first: after a failed size query both buffers are still default-constructed.
struct SpecL {
  oxvtest::GuardedBuffer spec, buffer;
  StatusCode status = StatusNoError;
  const DilateErodeSpecL* get() { return reinterpret_cast<const DilateErodeSpecL*>(spec.data()); }
};

// Asks for both sizes, allocates exactly those, then initialises, returning at the first failure.
// The size and Init calls are the erosion ones and the buffer size is the dilation one, yet runL
// hands the result to either operation, so the tests rely on one record serving both.
SpecL makeSpecL(const Mask& m, int64_t roiWidth, int64_t roiHeight) {
  SpecL s;
  const ImageSizeL roi{roiWidth, roiHeight}, mask{m.w, m.h};
  int64_t specSize = 0, bufferSize = 0;
  s.status = oxviErodeGetSpecSize_L(&roi, &mask, &specSize);
  if (s.status != StatusNoError) return s;
  s.status = oxviDilateGetBufferSize_L(&roi, &mask, DataType1u, 1, &bufferSize);
  if (s.status != StatusNoError) return s;
  s.spec = oxvtest::GuardedBuffer(static_cast<size_t>(specSize));
  s.buffer = oxvtest::GuardedBuffer(static_cast<size_t>(bufferSize));
  s.status = oxviErodeInit_L(&roi, m.bytes.data(), &mask, reinterpret_cast<DilateErodeSpecL*>(s.spec.data()));
  return s;
}

// One entry for both operations. The border is a raw number so that invalid values such as 0xF3
// can be passed, and the constant is a pointer so that it can be null.
StatusCode runL(bool dilate, const uint8_t* src, int64_t srcStep, int32_t sbit, uint8_t* dst, int64_t dstStep,
                int32_t dbit, const ImageSizeL* roi, uint32_t bt, const uint8_t* value, const DilateErodeSpecL* spec,
                uint8_t* buffer) {
  return (dilate ? oxviDilate_1u_C1R_L : oxviErode_1u_C1R_L)(src, srcStep, sbit, dst, dstStep, dbit, roi,
                                                             static_cast<BorderType>(bt), value, spec, buffer);
}

TEST(OneBitRunL, CheckOrder) {
  const Mask m = fullMask(3, 3);
  SpecL spec = makeSpecL(m, 64, 8);
  ASSERT_EQ(spec.status, StatusNoError);
  std::vector<uint8_t> src(4096, 0x5A), dst(4096, 0xA5);
  // Starting 1024 bytes in leaves room on both sides, so pixels that an in-memory border reads
  // around the region stay inside the vector.
  uint8_t* S = src.data() + 1024;
  uint8_t* D = dst.data() + 1024;
  uint8_t* B = spec.buffer.data();
  const DilateErodeSpecL* P = spec.get();
  const uint8_t one = 1;
  // The sizes straddle the 32-bit limit: 0x7FFFFFFF still passes the size check, 0x80000000 does
  // not.
  const ImageSizeL roi{16, 4}, wide{0x7FFFFFFF, 4}, wider{0x80000000LL, 4}, tall{16, 0x80000000LL},
      zero{0, 4}, negative{16, -1};
  struct Case {
    const char* what;
    const uint8_t* src;
    int64_t srcStep;
    int32_t sbit;
    uint8_t* dst;
    int64_t dstStep;
    int32_t dbit;
    const ImageSizeL* roi;
    uint32_t border;
    const uint8_t* value;
    const DilateErodeSpecL* spec;
    uint8_t* buffer;
    StatusCode dilate, erode;
  };
  uint8_t* SD = const_cast<uint8_t*>(S);
  // Many rows break several rules at once, and the expected status shows which check comes first:
  // null pointers, sizes, steps, then the border type. Width 0x7FFFFFFF needs 268435456 bytes a
  // row, so a step of 8 fails. In the overlap row the destination starts one step into the source.
  // Three steps of 2^62 exceed a signed 64-bit offset. The operations differ in one row, same
  // pointer with no value: dilation reports the overlap first, erosion the null pointer.
  const Case cases[] = {
      {"null src", nullptr, 8, 0, D, 8, 0, &roi, 1, &one, P, B, StatusNullPointer, StatusNullPointer},
      {"null dst", S, 8, 0, nullptr, 8, 0, &roi, 1, &one, P, B, StatusNullPointer, StatusNullPointer},
      {"null roi", S, 8, -1, D, 8, 0, nullptr, 1, &one, P, B, StatusNullPointer, StatusNullPointer},
      {"null spec", S, 8, 0, D, 8, 0, &roi, 1, &one, nullptr, B, StatusNullPointer, StatusNullPointer},
      {"null buffer", S, 8, 0, D, 8, 0, &roi, 1, &one, P, nullptr, StatusNullPointer, StatusNullPointer},
      {"negative offset vs small step", S, 0, -1, D, 0, 0, &roi, 3, &one, P, B, StatusSizeError, StatusSizeError},
      {"width 0", S, 8, 0, D, 8, 0, &zero, 1, &one, P, B, StatusSizeError, StatusSizeError},
      {"height -1", S, 8, 0, D, 8, 0, &negative, 1, &one, P, B, StatusSizeError, StatusSizeError},
      {"width 0x7FFFFFFF: the step decides", S, 8, 0, D, 8, 0, &wide, 1, &one, P, B, StatusStepError,
       StatusStepError},
      {"width 0x80000000", S, 1, 0, D, 1, 0, &wider, 3, &one, P, B, StatusSizeTooLarge, StatusSizeTooLarge},
      {"height 0x80000000", S, 1, 0, D, 1, 0, &tall, 3, &one, P, B, StatusSizeTooLarge, StatusSizeTooLarge},
      {"step", S, 1, 0, D, 2, 0, &roi, 3, &one, P, B, StatusStepError, StatusStepError},
      {"mirror", S, 8, 0, D, 8, 0, &roi, BorderMirror, &one, P, B, StatusBorderError, StatusBorderError},
      {"0xF3", S, 8, 0, D, 8, 0, &roi, 0xF3, &one, P, B, StatusBorderError, StatusBorderError},
      {"0x10 alone", S, 8, 0, D, 8, 0, &roi, 0x10, &one, P, B, StatusBorderError, StatusBorderError},
      {"border before null value", S, 8, 0, D, 8, 0, &roi, 0x1003, nullptr, P, B, StatusBorderError,
       StatusBorderError},
      {"0xF0 without value", S, 8, 0, D, 8, 0, &roi, 0xF0, nullptr, P, B, StatusNoError, StatusNoError},
      {"replicate without value", S, 8, 0, D, 8, 0, &roi, 1, nullptr, P, B, StatusNoError, StatusNoError},
      {"default without value", S, 8, 0, D, 8, 0, &roi, 5, nullptr, P, B, StatusNoError, StatusNoError},
      {"const without value", S, 8, 0, D, 8, 0, &roi, 6 | 0x40, nullptr, P, B, StatusNullPointer,
       StatusNullPointer},
      {"same pointer", S, 8, 0, SD, 8, 9, &roi, 6, &one, P, B, StatusInPlaceNotSupported,
       StatusInPlaceNotSupported},
      {"same pointer and no value", S, 8, 0, SD, 8, 9, &roi, 6, nullptr, P, B, StatusInPlaceNotSupported,
       StatusNullPointer},
      {"overlapping rows", S, 8, 0, SD + 8, 8, 0, &roi, 1, nullptr, P, B, StatusInPlaceNotSupported,
       StatusInPlaceNotSupported},
      {"planes beyond 64 bits", S, int64_t{1} << 62, 0, D, 8, 0, &roi, 1, nullptr, P, B, StatusSizeTooLarge,
       StatusSizeTooLarge},
  };
  for (const Case& c : cases)
    for (bool dilate : {true, false}) {
      // Taken afresh for each call, because the rows that succeed do change dst.
      const std::vector<uint8_t> before = dst, sbefore = src;
      EXPECT_EQ(runL(dilate, c.src, c.srcStep, c.sbit, c.dst, c.dstStep, c.dbit, c.roi, c.border, c.value, c.spec,
                     c.buffer),
                dilate ? c.dilate : c.erode)
          << c.what << " dilate " << dilate;
      // A rejected call must leave both images untouched; src matters too, since some rows use it
      // as the destination.
      if ((dilate ? c.dilate : c.erode) != StatusNoError) {
        EXPECT_EQ(dst, before) << c.what;
        EXPECT_EQ(src, sbefore) << c.what;
      }
    }
}

// The same image, mask and border through both size conventions and the
// reference; a bit offset of 11 is the pointer a byte on with offset 3.
TEST(OneBitRunL, MatchesThirtyTwoBitForms) {
  std::mt19937 rng(104);
#ifdef OXV_SANITIZE_BUILD
  const int kCases = 300;
#else
  const int kCases = 1500;
#endif
  // Plain types mixed with in-memory flags: 0x41 is type 1 with the left side from memory. 0x1F5
  // also sets a bit above the low byte and must still be accepted.
  const uint32_t borders[] = {BorderReplicate, BorderDefault, BorderConst, BorderInMem, 0x41, 0x96, 0x25, 0x1F5};
  std::uniform_int_distribution<int> width(1, 80), height(1, 12), mw(1, 10), mh(1, 9), bit(0, 11);
  for (int i = 0; i < kCases; ++i) {
    oxv::simd::ScopedKernelChoice choice(i % 2 == 0);
    const bool dilate = i % 3 != 0;
    const int64_t w = width(rng), h = height(rng);
    int32_t mW = mw(rng);
    // Makes the mask wider than the image, so at every position part of it falls in the border: a
    // width of 5 gets a 7-column mask.
    if (i % 13 == 0) mW = static_cast<int32_t>(w) + 2;
    Mask m = randomMask(rng, mW, mh(rng), i % 5 == 0 ? 1.0 : 0.5);
    // Clears every flag but keeps the mask size, to cover a mask that selects nothing.
    if (i % 41 == 0) m.bytes.assign(m.bytes.size(), 0);
    const uint32_t bt = borders[i % std::size(borders)];
    const uint8_t value = static_cast<uint8_t>(i % 4 == 0 ? 0 : 77);
    const int32_t sbit = bit(rng), dbit = bit(rng);
    // The step covers the width but not the bit offset. For w = 8, sbit = 3 and step 1, the first
    // row is bits 3 to 10 and the next starts at 11, so source rows can share a byte.
    const int64_t step = ((w + 7) >> 3) + i % 3;
    BitPlane src(sourceGeometry(w, h, step, sbit, m, bt));
    BitPlane dst(Geometry{w, h, step + 1, dbit, 0, 0, 0, 0});
    src.randomise(rng, i % 4 == 1 ? 0.1 : i % 4 == 2 ? 0.9 : 0.5);
    dst.randomise(rng, 0.5);
    // Has to be computed before the run, because it takes dst as it stands and the call overwrites
    // it.
    const std::vector<uint8_t> want = expectedDestination(src, dst, m, bt, value, dilate);
    // Every fourth spec is made for a region 50 pixels wider than the image, so a spec must also
    // work for narrower images than it was sized for.
    SpecL specL = makeSpecL(m, i % 4 == 0 ? w + 50 : w, h);
    ASSERT_EQ(specL.status, StatusNoError);
    const ImageSizeL roi{w, h};
    // The outer ASSERT covers the status alone; the pixels are compared separately below.
    ASSERT_EQ(runL(dilate, src.origin(), step, sbit, dst.origin(), step + 1, dbit, &roi, bt, &value, specL.get(),
                   specL.buffer.data()),
              StatusNoError)
        << i;
    ASSERT_EQ(dst.snapshot(), want) << "case " << i << " " << w << "x" << h << " mask " << m.w << "x" << m.h
                                    << " border " << bt << " bits " << sbit << "/" << dbit;
    // The 32-bit form on the same data.
    std::vector<uint8_t> before = want;
    Spec1u spec = makeSpec(m, static_cast<int32_t>(w));
    // Fresh contents keep the 64-bit result from passing as the 32-bit one. The expected image
    // depends on them and is worked out again.
    dst.randomise(rng, 0.5);
    const std::vector<uint8_t> want2 = expectedDestination(src, dst, m, bt, value, dilate);
    // The narrowing casts lose nothing, as widths stay within 80 and heights within 12. This form
    // takes the constant by value, not through a pointer.
    ASSERT_EQ(run1u(dilate, src.origin(), static_cast<int32_t>(step), sbit, dst.origin(), static_cast<int32_t>(step + 1),
                    dbit, {static_cast<int32_t>(w), static_cast<int32_t>(h)}, bt, value, spec.get(),
                    spec.buffer.data()),
              StatusNoError);
    // Each form is held to its own reference image instead of to the other's output, since the two
    // runs start from different destination contents.
    ASSERT_EQ(dst.snapshot(), want2) << i;
  }
}

}  // namespace
