// Image statistics (means and standard deviations, norms, minimum and
// maximum with positions) on fuzzed arguments, every type and layout, against
// the family's check orders:
//   Mean, Mean_StdDev: -8 null source or mask (and mean for Mean); -6 width,
//     height; -16 source step; 8u/32f: -16 mask step, then -108 32f source
//     step; 16u: -108 odd source step, then -16 mask step; -52 coi.
//   Norm: -8; -6; -16 source step; -108; -16 mask step; -52.
//   NormDiff, NormRel: -8; -6; -16 either source step or the mask step;
//     -108 either source step; -52.
//   MinMaxIndx: -8; -6; -16 source step, then mask step; -108; -52.
// Results are written only on success (optional outputs never).
#include <vector>

#include "common/fuzz_planes.h"
#include "common/fuzz_thunk.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// The value chosen here decides both the check order and the function pointer type used in
// fuzzOne. Mean and Norm are called alike but refuse in a different order, so they stay separate.
enum class Op { Mean, MeanStdDev, Norm, NormDiff, NormRel, MinMax };

// The flags op, c3 and masked together name the real type of fn. A row whose flags disagree with
// its thunk would be called through the wrong signature.
struct Export {
  const char* name;
  Op op;
  // Bytes of one channel value. It scales the row length and is also the divisor of the step
  // alignment check.
  int32_t elem;
  bool c3, masked;
  void* fn;
};

// One signature per layout (pixel pointers as void*), called through thunks.
using MeanC1 = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, double*);
using MeanC3 = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, int32_t, double*);
using SdC1 = StatusCode (*)(const void*, int32_t, ImageSize, double*, double*);
using SdC3 = StatusCode (*)(const void*, int32_t, ImageSize, int32_t, double*, double*);
using SdC1M = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, double*, double*);
using SdC3M = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, int32_t, double*, double*);
using NormC1 = MeanC1;
using NormC3 = MeanC3;
using DiffC1 = StatusCode (*)(const void*, int32_t, const void*, int32_t, const uint8_t*, int32_t, ImageSize,
                              double*);
using DiffC3 = StatusCode (*)(const void*, int32_t, const void*, int32_t, const uint8_t*, int32_t, ImageSize,
                              int32_t, double*);
using MmC1 = StatusCode (*)(const void*, int32_t, ImageSize, float*, float*, ImagePoint*, ImagePoint*);
using MmC3 = StatusCode (*)(const void*, int32_t, ImageSize, int32_t, float*, float*, ImagePoint*, ImagePoint*);
using MmC1M = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, float*, float*,
                             ImagePoint*, ImagePoint*);
using MmC3M = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, ImageSize, int32_t, float*, float*,
                             ImagePoint*, ImagePoint*);

// Every export as one untyped entry; the call casts back by op and layout.
#define S_MEAN(tn, T, e)                                                               \
  {"Mean_" #tn "_C1MR", Op::Mean, e, false, true, OXV_FUZZ_THUNK(MeanC1, oxviMean_##tn##_C1MR)},        \
  {"Mean_" #tn "_C3CMR", Op::Mean, e, true, true, OXV_FUZZ_THUNK(MeanC3, oxviMean_##tn##_C3CMR)},       \
  {"Mean_StdDev_" #tn "_C1R", Op::MeanStdDev, e, false, false, OXV_FUZZ_THUNK(SdC1, oxviMean_StdDev_##tn##_C1R)},  \
  {"Mean_StdDev_" #tn "_C3CR", Op::MeanStdDev, e, true, false, OXV_FUZZ_THUNK(SdC3, oxviMean_StdDev_##tn##_C3CR)}, \
  {"Mean_StdDev_" #tn "_C1MR", Op::MeanStdDev, e, false, true, OXV_FUZZ_THUNK(SdC1M, oxviMean_StdDev_##tn##_C1MR)}, \
  {"Mean_StdDev_" #tn "_C3CMR", Op::MeanStdDev, e, true, true, OXV_FUZZ_THUNK(SdC3M, oxviMean_StdDev_##tn##_C3CMR)}, \
  {"MinMaxIndx_" #tn "_C1R", Op::MinMax, e, false, false, OXV_FUZZ_THUNK(MmC1, oxviMinMaxIndx_##tn##_C1R)},       \
  {"MinMaxIndx_" #tn "_C3CR", Op::MinMax, e, true, false, OXV_FUZZ_THUNK(MmC3, oxviMinMaxIndx_##tn##_C3CR)},      \
  {"MinMaxIndx_" #tn "_C1MR", Op::MinMax, e, false, true, OXV_FUZZ_THUNK(MmC1M, oxviMinMaxIndx_##tn##_C1MR)},      \
  {"MinMaxIndx_" #tn "_C3CMR", Op::MinMax, e, true, true, OXV_FUZZ_THUNK(MmC3M, oxviMinMaxIndx_##tn##_C3CMR)},

// Each row ends in a comma, so expansions can stand side by side in S_NORMS and kExports with no
// separator. The Norm rows use MeanC1 and MeanC3, which are the same types as NormC1 and NormC3.
#define S_NORM(n, tn, e)                                                                          \
  {"Norm_" #n "_" #tn "_C1MR", Op::Norm, e, false, true, OXV_FUZZ_THUNK(MeanC1, oxviNorm_##n##_##tn##_C1MR)},        \
  {"Norm_" #n "_" #tn "_C3CMR", Op::Norm, e, true, true, OXV_FUZZ_THUNK(MeanC3, oxviNorm_##n##_##tn##_C3CMR)},       \
  {"NormDiff_" #n "_" #tn "_C1MR", Op::NormDiff, e, false, true, OXV_FUZZ_THUNK(DiffC1, oxviNormDiff_##n##_##tn##_C1MR)},  \
  {"NormDiff_" #n "_" #tn "_C3CMR", Op::NormDiff, e, true, true, OXV_FUZZ_THUNK(DiffC3, oxviNormDiff_##n##_##tn##_C3CMR)}, \
  {"NormRel_" #n "_" #tn "_C1MR", Op::NormRel, e, false, true, OXV_FUZZ_THUNK(DiffC1, oxviNormRel_##n##_##tn##_C1MR)},    \
  {"NormRel_" #n "_" #tn "_C3CMR", Op::NormRel, e, true, true, OXV_FUZZ_THUNK(DiffC3, oxviNormRel_##n##_##tn##_C3CMR)},
#define S_NORMS(n) S_NORM(n, 8u, 1) S_NORM(n, 16u, 2) S_NORM(n, 32f, 4)

// Three S_MEAN blocks of 10 rows and nine S_NORM blocks of 6 give 84 rows, 54 of them norms.
const Export kExports[] = {S_MEAN(8u, uint8_t, 1) S_MEAN(16u, uint16_t, 2) S_MEAN(32f, float, 4)
                               S_NORMS(Inf) S_NORMS(L1) S_NORMS(L2)};

// Channels count from 1. The bad values lie just outside 1 to 3 or at the ends of the int32_t
// range, and are chosen for 36 of the 256 byte values.
int32_t channelOfInterest(FuzzInput& in) {
  static const int32_t bad[] = {0, 4, -1, INT32_MIN, INT32_MAX};
  return in.byte() < 220 ? 1 + static_cast<int32_t>(in.below(3)) : in.pick(bad);
}

// Draws one call, predicts its status, then hands the planes and a call lambda to checkPlanesCall.
// Each draw consumes input, so adding or moving one changes what a saved input means.
void fuzzOne(FuzzInput& in) {
  const Export& e = in.pick(kExports);
  const Region32 roi = region32(in);
  // Widened to 64 bits so that the products below cannot overflow on extreme int32_t sizes.
  const int64_t w = roi.width, h = roi.height;
  // A 16u C3 region 10 pixels wide has rows of 10 * 3 * 2 = 60 bytes.
  const int64_t rowBytes = w * (e.c3 ? 3 : 1) * e.elem;
  const bool two = e.op == Op::NormDiff || e.op == Op::NormRel;
  int32_t s1 = 0, s2 = 0, ms = 0;
  if (!step32(in, rowBytes, e.elem, &s1)) return;
  // For half the byte values the second source reuses the first step. The comma expression assigns
  // s2 and yields true, so step32 is asked only in the other half.
  if (two && !(in.byte() < 128 ? (s2 = s1, true) : step32(in, rowBytes, e.elem, &s2))) return;
  // The mask has one byte per pixel in each layout, so its row is w bytes even for C3 and wider
  // elements.
  if (e.masked && !step32(in, w, 1, &ms)) return;
  const int32_t coi = e.c3 ? channelOfInterest(in) : 1;
  // The short circuits mean that an argument the export does not have costs no input byte and can
  // never count as null.
  const bool null1 = in.byte() < 8, null2 = two && in.byte() < 8, nullMask = e.masked && in.byte() < 8;
  const uint8_t outs = in.byte();  // which outputs are null
  // One value in eight has its low three bits clear: 0x08 gives a null output, 0x01 does not.
  const bool nullOut = (outs & 7) == 0;

  // The order.
  StatusCode expect = kSucceeds;
  // These operations have a single result that must not be null. For the others a null output
  // leaves the expected status alone.
  const bool requiredOut = e.op == Op::Mean || e.op == Op::Norm || e.op == Op::NormDiff || e.op == Op::NormRel;
  // Returns at the first failing check, so when several arguments are bad the order of the
  // statements decides the prediction.
  auto order = [&]() -> StatusCode {
    if (null1 || null2 || nullMask || (requiredOut && nullOut)) return StatusNullPointer;
    if (w < 1 || h < 1) return StatusSizeError;
    const bool maskShort = e.masked && ms < w;
    switch (e.op) {
      case Op::Mean:
      case Op::MeanStdDev:
        // The comparison is signed, so a negative step is refused here and never reaches the
        // remainder tests.
        if (s1 < rowBytes) return StatusStepError;
        // The two branches differ only when both faults are present. With a source step of
        // rowBytes + 1 and a short mask, 16u expects the alignment error, while 32f expects the
        // step error.
        if (e.elem == 2) {
          if (s1 % 2) return StatusStepAlignmentError;
          if (maskShort) return StatusStepError;
        } else {
          if (maskShort) return StatusStepError;
          if (s1 % e.elem) return StatusStepAlignmentError;
        }
        break;
      case Op::Norm:
        if (s1 < rowBytes) return StatusStepError;
        // Alignment comes before the mask step for each element size here, unlike Mean, where only
        // 16u does so.
        if (s1 % e.elem) return StatusStepAlignmentError;
        if (maskShort) return StatusStepError;
        break;
      case Op::NormDiff:
      case Op::NormRel:
        // These three faults share one status, so their order among themselves cannot be seen, but
        // all of them come before alignment.
        if (s1 < rowBytes || s2 < rowBytes || maskShort) return StatusStepError;
        if (s1 % e.elem || s2 % e.elem) return StatusStepAlignmentError;
        break;
      case Op::MinMax:
        // The mask step precedes alignment even for 16u, the reverse of Mean.
        if (s1 < rowBytes || maskShort) return StatusStepError;
        if (s1 % e.elem) return StatusStepAlignmentError;
        break;
    }
    // Tested last, so a bad channel shows only when everything else is acceptable. The C1
    // signatures take no channel.
    if (e.c3 && (coi < 1 || coi > 3)) return StatusChannelOfInterestError;
    return kSucceeds;
  };
  // The prediction comes before any plane is built, so a large accepted region can be dropped at
  // no cost.
  expect = order();
  // Every pixel is visited: keep the regions small enough to run often.
  if (expect == kSucceeds && w * h > (int64_t{1} << 16)) return;

  // The push order fixes the indexes used in the lambda: first source, second source if there is
  // one, then the mask.
  std::vector<PlaneArg> planes;
  planes.push_back({h, rowBytes, s1, e.elem, false, null1});
  if (two) planes.push_back({h, rowBytes, s2, e.elem, false, null2});
  if (e.masked) planes.push_back({h, w, ms, 1, false, nullMask});
  const int ip = two ? 2 : 1;  // index of the mask plane
  // MinMax needs the most room: two floats in bytes 0 to 7, then two 8-byte points at offsets 8
  // and 16. Mean_StdDev uses the first 16 bytes.
  const int64_t outBytes = 24;
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(in, e.name, planes, outBytes, expect, [&](uint8_t* const* p, uint8_t* out) -> StatusCode {
    double* d0 = reinterpret_cast<double*>(out);
    double* d1 = reinterpret_cast<double*>(out + 8);
    // Without a mask no plane was pushed at index ip, so p[ip] must not be read.
    const uint8_t* mask = e.masked ? p[ip] : nullptr;
    switch (e.op) {
      case Op::Mean:
      case Op::Norm:
        if (nullOut) d0 = nullptr;
        return e.c3 ? reinterpret_cast<MeanC3>(e.fn)(p[0], s1, mask, ms, r, coi, d0)
                    : reinterpret_cast<MeanC1>(e.fn)(p[0], s1, mask, ms, r, d0);
      case Op::MeanStdDev: {
        // The two bits are independent: with outs equal to 2 only the deviation is requested, and
        // it still goes to offset 8.
        double* mean = (outs & 1) ? d0 : nullptr;
        double* sd = (outs & 2) ? d1 : nullptr;
        if (e.masked)
          return e.c3 ? reinterpret_cast<SdC3M>(e.fn)(p[0], s1, mask, ms, r, coi, mean, sd)
                      : reinterpret_cast<SdC1M>(e.fn)(p[0], s1, mask, ms, r, mean, sd);
        return e.c3 ? reinterpret_cast<SdC3>(e.fn)(p[0], s1, r, coi, mean, sd)
                    : reinterpret_cast<SdC1>(e.fn)(p[0], s1, r, mean, sd);
      }
      case Op::NormDiff:
      case Op::NormRel:
        if (nullOut) d0 = nullptr;
        return e.c3 ? reinterpret_cast<DiffC3>(e.fn)(p[0], s1, p[1], s2, mask, ms, r, coi, d0)
                    : reinterpret_cast<DiffC1>(e.fn)(p[0], s1, p[1], s2, mask, ms, r, d0);
      case Op::MinMax: {
        // Four separate bits choose the outputs. With outs equal to 5 the call gets the minimum
        // and its position, and null for both maximum arguments.
        float* mn = (outs & 1) ? reinterpret_cast<float*>(out) : nullptr;
        float* mx = (outs & 2) ? reinterpret_cast<float*>(out + 4) : nullptr;
        ImagePoint* imn = (outs & 4) ? reinterpret_cast<ImagePoint*>(out + 8) : nullptr;
        ImagePoint* imx = (outs & 8) ? reinterpret_cast<ImagePoint*>(out + 16) : nullptr;
        if (e.masked)
          return e.c3 ? reinterpret_cast<MmC3M>(e.fn)(p[0], s1, mask, ms, r, coi, mn, mx, imn, imx)
                      : reinterpret_cast<MmC1M>(e.fn)(p[0], s1, mask, ms, r, mn, mx, imn, imx);
        return e.c3 ? reinterpret_cast<MmC3>(e.fn)(p[0], s1, r, coi, mn, mx, imn, imx)
                    : reinterpret_cast<MmC1>(e.fn)(p[0], s1, r, mn, mx, imn, imx);
      }
    }
    // Each case above returns, so this line only gives the lambda a value on the path after the
    // switch.
    return StatusNoError;
  });
}

}  // namespace

// Returns 0 for dropped cases too, as libFuzzer gives other return values a meaning of their own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  fuzzOne(in);
  return 0;
}
