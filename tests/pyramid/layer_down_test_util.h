// Layer-down spec tests: one adapter over the seven members' size queries and
// Inits, and readers of the records the Inits lay.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "oxvcv.h"
#include "pyramid/pyramid_records.h"
#include "pyramid_test_util.h"

namespace pyrtest {

// The size query; *spec and *work keep their values where it writes nothing.
inline StatusCode querySizes(Form f, int64_t W, int64_t H, float rate, int32_t k, int64_t* spec,
                             int64_t* work, bool nullSpec = false, bool nullWork = false) {
  // The 64-bit form takes its region by pointer and writes 64-bit sizes, so it gets the caller's
  // addresses directly and returns before any narrowing below.
  if (f == k32fC1L) {
    const ImageSizeL roi{W, H};
    return oxviPyramidLayerDownGetSize_32f_C1R_L(&roi, rate, k, nullSpec ? nullptr : spec,
                                                 nullWork ? nullptr : work);
  }
  // The 32-bit exports write through int32_t locals seeded from the caller's values. When an
  // export writes nothing, or a null was passed, the copy back below puts the same value in place,
  // provided it fits in 32 bits. spec and work themselves must not be null even with nullSpec or
  // nullWork set, because they are read here.
  int32_t s = static_cast<int32_t>(*spec), w = static_cast<int32_t>(*work);
  const ImageSize roi{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  int32_t* ps = nullSpec ? nullptr : &s;
  int32_t* pw = nullWork ? nullptr : &w;
  StatusCode st = StatusNoError;
  switch (f) {
    case k8uC1: st = oxviPyramidLayerDownGetSize_8u_C1R(roi, rate, k, ps, pw); break;
    case k8uC3: st = oxviPyramidLayerDownGetSize_8u_C3R(roi, rate, k, ps, pw); break;
    case k16uC1: st = oxviPyramidLayerDownGetSize_16u_C1R(roi, rate, k, ps, pw); break;
    case k16uC3: st = oxviPyramidLayerDownGetSize_16u_C3R(roi, rate, k, ps, pw); break;
    case k32fC1: st = oxviPyramidLayerDownGetSize_32f_C1R(roi, rate, k, ps, pw); break;
    case k32fC3: st = oxviPyramidLayerDownGetSize_32f_C3R(roi, rate, k, ps, pw); break;
    default: break;
  }
  *spec = s;
  *work = w;
  return st;
}

// Each flag swaps one pointer argument of the Init for null. nullSizeRecord acts only on k32fC1L,
// since the other forms take the region by value.
struct InitArgs {
  bool nullOut = false, nullKernel = false, nullSizeRecord = false;
};

// Init with the taps given as doubles (converted to i16 or f32); *spec is
// the returned spec address.
inline StatusCode initSpec(Form f, void** spec, int64_t W, int64_t H, float rate,
                           const std::vector<double>& taps, int32_t k, int32_t mode, uint8_t* mem,
                           uint8_t* buf, InitArgs a = {}) {
  // Both tap types are filled whatever the form. The i16 conversion drops the fraction (2.7
  // becomes 2) and needs taps that fit in 16 bits. The vectors end with this call, so taps wanted
  // later must come from the spec's own copy.
  std::vector<int16_t> t16;
  std::vector<float> t32;
  for (double t : taps) {
    t16.push_back(static_cast<int16_t>(t));
    t32.push_back(static_cast<float>(t));
  }
  const int16_t* k16 = a.nullKernel ? nullptr : t16.data();
  const float* k32 = a.nullKernel ? nullptr : t32.data();
  if (f == k32fC1L) {
    const ImageSizeL roi{W, H};
    // Stays null unless the Init stores an address, so *spec keeps its old value when nothing is
    // stored or when nullOut is set.
    PyramidLayerDownSpecL* s = nullptr;
    const StatusCode st = oxviPyramidLayerDownInit_32f_C1R_L(
        a.nullOut ? nullptr : &s, a.nullSizeRecord ? nullptr : &roi, rate, k32, k, mode, mem, buf);
    if (s != nullptr) *spec = s;
    return st;
  }
  const ImageSize roi{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  PyramidLayerDownSpec* s = nullptr;
  PyramidLayerDownSpec** ps = a.nullOut ? nullptr : &s;
  StatusCode st = StatusNoError;
  switch (f) {
    case k8uC1: st = oxviPyramidLayerDownInit_8u_C1R(ps, roi, rate, k16, k, mode, mem, buf); break;
    case k8uC3: st = oxviPyramidLayerDownInit_8u_C3R(ps, roi, rate, k16, k, mode, mem, buf); break;
    case k16uC1: st = oxviPyramidLayerDownInit_16u_C1R(ps, roi, rate, k16, k, mode, mem, buf); break;
    case k16uC3: st = oxviPyramidLayerDownInit_16u_C3R(ps, roi, rate, k16, k, mode, mem, buf); break;
    case k32fC1: st = oxviPyramidLayerDownInit_32f_C1R(ps, roi, rate, k32, k, mode, mem, buf); break;
    case k32fC3: st = oxviPyramidLayerDownInit_32f_C3R(ps, roi, rate, k32, k, mode, mem, buf); break;
    default: break;
  }
  if (s != nullptr) *spec = s;
  return st;
}

// A spec's fields as read from possibly unaligned memory (both forms).
struct SpecFields {
  // Addresses are held as integers and the source sizes widened to 64 bits, so one record takes
  // both spec layouts.
  uintptr_t kernelCopy, work, context, levelSizes;
  int32_t lastLevel, kernelSize, dataType;
  int64_t srcWidth, srcHeight;
  int32_t mode;
  float rate;
  int32_t ready, channels;
};

// Positions come from offsetof on the chosen spec type, so they follow a change of its layout
// without edits here.
template <typename Spec>
SpecFields readSpecAs(const uint8_t* b) {
  SpecFields s;
  s.kernelCopy = loadAt<uintptr_t>(b, offsetof(Spec, pKernelCopy));
  s.work = loadAt<uintptr_t>(b, offsetof(Spec, pWork));
  s.context = loadAt<uintptr_t>(b, offsetof(Spec, pContext));
  s.levelSizes = loadAt<uintptr_t>(b, offsetof(Spec, pLevelSizes));
  s.lastLevel = loadAt<int32_t>(b, offsetof(Spec, lastLevel));
  s.kernelSize = loadAt<int32_t>(b, offsetof(Spec, kernelSize));
  s.dataType = loadAt<int32_t>(b, offsetof(Spec, dataType));
  // The load width follows the field's declared type. A fixed 8-byte load would run past a 32-bit
  // width into the bytes behind it.
  s.srcWidth = loadAt<decltype(Spec::srcWidth)>(b, offsetof(Spec, srcWidth));
  s.srcHeight = loadAt<decltype(Spec::srcHeight)>(b, offsetof(Spec, srcHeight));
  s.mode = loadAt<int32_t>(b, offsetof(Spec, mode));
  s.rate = loadAt<float>(b, offsetof(Spec, rate));
  s.ready = loadAt<int32_t>(b, offsetof(Spec, ready));
  s.channels = loadAt<int32_t>(b, offsetof(Spec, channels));
  return s;
}

// f must be the form the spec was laid with, since it alone selects the layout used for reading.
inline SpecFields readSpec(Form f, const uint8_t* b) {
  return f == k32fC1L ? readSpecAs<PyramidLayerDownSpecL>(b) : readSpecAs<PyramidLayerDownSpec>(b);
}

// The kernel copy as doubles.
inline std::vector<double> kernelCopy(Form f, const SpecFields& s) {
  // s holds only an address and a count, so the memory behind s.kernelCopy must still be alive
  // here.
  return storedTapsAt(f, s.kernelCopy, s.kernelSize);
}

// The context's fields (the context is 32-byte aligned inside its spec).
struct ContextFields {
  // Eight addresses of 8 bytes each fill offsets 0 to 56, which presumes a 64-bit build.
  uintptr_t srcRows, leftStrips, rightStrips, ringRows, halfTaps, halfTapsF32, allTapsF32x8,
      slices;
  int64_t extraRows;
  int32_t halvingMode;
};

// at is the absolute address found in SpecFields::context, not an offset into the spec.
inline ContextFields readContext(Form f, uintptr_t at) {
  const void* p = reinterpret_cast<const void*>(at);
  ContextFields c;
  // These offsets are literals, so reordering the context's fields has to be matched here by hand.
  c.srcRows = loadAt<uintptr_t>(p, 0);
  c.leftStrips = loadAt<uintptr_t>(p, 8);
  c.rightStrips = loadAt<uintptr_t>(p, 16);
  c.ringRows = loadAt<uintptr_t>(p, 24);
  c.halfTaps = loadAt<uintptr_t>(p, 32);
  c.halfTapsF32 = loadAt<uintptr_t>(p, 40);
  c.allTapsF32x8 = loadAt<uintptr_t>(p, 48);
  c.slices = loadAt<uintptr_t>(p, 56);
  // extraRows starts at 64 in both forms but is 8 bytes wide in the 64-bit one, which moves
  // halvingMode from 68 to 72.
  if (f == k32fC1L) {
    c.extraRows = loadAt<int64_t>(p, 64);
    c.halvingMode = loadAt<int32_t>(p, 72);
  } else {
    c.extraRows = loadAt<int32_t>(p, 64);
    c.halvingMode = loadAt<int32_t>(p, 68);
  }
  return c;
}

}  // namespace pyrtest
