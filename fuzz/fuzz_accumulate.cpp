// Accumulation, absolute differences, motion history and the Gaussian-mixture
// background model on fuzzed arguments, against the family's check orders:
//   Add, AddSquare, AddProduct, AddWeighted: -8 sources, mask, accumulator;
//     -6 width, height; 16u: -16 source steps, -108 source steps, -16 mask
//     step, -16 accumulator step, -108 accumulator step; 8u and 32f: -16
//     source steps, mask step, accumulator step, then -108 (32f) source
//     steps and the accumulator step.
//   AbsDiff, AbsDiffC: -8; -6 (AbsDiff_8u_C3R also a width of more than
//     (2^31 - 1) / 3); -16 source steps and destination step; -108 the same;
//     the destination may be a source itself.
//   UpdateMotionHistory: -8; -6; -16 silhouette and history steps; -108 the
//     same; -11 a duration below zero (-0.0 and NaN pass).
//   FGMM: GetBufferSize -8, -6, -5 components outside 1 .. 255, -232; Init
//     -8, -6, -5 components, -5 a frame window of 0, then as GetBufferSize;
//     Foreground -8, -16 steps below 1, -6 region, -6 a region unlike the
//     state's, -5 a model of 0 or too many components or a window of 0;
//     Background -8, -16, -6, -6.  A state never initialised: zeroed, -6
//     (its region is 0 x 0); garbage under a header of the right region and
//     capacity, -5 before any plane is touched.
#include <algorithm>
#include <vector>

#include "common/fuzz_hostile.h"
#include "common/fuzz_planes.h"
#include "common/fuzz_thunk.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// ---- accumulation ------------------------------------------------------------------------
enum class Acc { Add, Square, Product, Weighted, WeightedC1R };

// A row's `op` and `masked` together decide which signature fuzzAccumulate casts `fn` back to, so
// they must agree with the signature its thunk was built with: Square with a mask needs AccIMR,
// Product with a mask Acc2IMR. Calling through any other type is undefined behaviour.
struct AccExport {
  const char* name;
  Acc op;
  // Bytes per source value. It sets the source row length and also selects the check order, since
  // 2 has an order of its own. The accumulator is 4 bytes per value whatever this is.
  int32_t elem;
  bool masked;
  void* fn;
};

using AccIR = StatusCode (*)(const void*, int32_t, float*, int32_t, ImageSize);
using AccIMR = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, float*, int32_t, ImageSize);
using Acc2IR = StatusCode (*)(const void*, int32_t, const void*, int32_t, float*, int32_t, ImageSize);
using Acc2IMR = StatusCode (*)(const void*, int32_t, const void*, int32_t, const uint8_t*, int32_t, float*, int32_t,
                               ImageSize);
using AccWIR = StatusCode (*)(const void*, int32_t, float*, int32_t, ImageSize, float);
using AccWIMR = StatusCode (*)(const void*, int32_t, const uint8_t*, int32_t, float*, int32_t, ImageSize, float);
using AccW2 = StatusCode (*)(const void*, int32_t, const void*, int32_t, float*, int32_t, ImageSize, float);

// The comma is part of the expansion, which is why the rows below stand side by side without one.
#define ACC(name, op, e, m, sig) {#name, Acc::op, e, m, OXV_FUZZ_THUNK(sig, oxvi##name)},
const AccExport kAcc[] = {
    ACC(Add_8u32f_C1IR, Add, 1, false, AccIR) ACC(Add_16u32f_C1IR, Add, 2, false, AccIR)
    ACC(Add_8u32f_C1IMR, Add, 1, true, AccIMR) ACC(Add_16u32f_C1IMR, Add, 2, true, AccIMR) ACC(Add_32f_C1IMR, Add, 4, true, AccIMR)
    ACC(AddSquare_8u32f_C1IR, Square, 1, false, AccIR) ACC(AddSquare_16u32f_C1IR, Square, 2, false, AccIR)
    ACC(AddSquare_32f_C1IR, Square, 4, false, AccIR) ACC(AddSquare_8u32f_C1IMR, Square, 1, true, AccIMR)
    ACC(AddSquare_16u32f_C1IMR, Square, 2, true, AccIMR) ACC(AddSquare_32f_C1IMR, Square, 4, true, AccIMR)
    ACC(AddProduct_8u32f_C1IR, Product, 1, false, Acc2IR) ACC(AddProduct_16u32f_C1IR, Product, 2, false, Acc2IR)
    ACC(AddProduct_32f_C1IR, Product, 4, false, Acc2IR) ACC(AddProduct_8u32f_C1IMR, Product, 1, true, Acc2IMR)
    ACC(AddProduct_16u32f_C1IMR, Product, 2, true, Acc2IMR) ACC(AddProduct_32f_C1IMR, Product, 4, true, Acc2IMR)
    ACC(AddWeighted_8u32f_C1IR, Weighted, 1, false, AccWIR) ACC(AddWeighted_16u32f_C1IR, Weighted, 2, false, AccWIR)
    ACC(AddWeighted_32f_C1IR, Weighted, 4, false, AccWIR) ACC(AddWeighted_8u32f_C1IMR, Weighted, 1, true, AccWIMR)
    ACC(AddWeighted_16u32f_C1IMR, Weighted, 2, true, AccWIMR) ACC(AddWeighted_32f_C1IMR, Weighted, 4, true, AccWIMR)
    ACC(AddWeighted_32f_C1R, WeightedC1R, 4, false, AccW2)};
#undef ACC

// Draws an export with its region, steps, nulls and weight, predicts the status with `order`, then
// leaves the call and its checks to checkPlanesCall. An input whose drawn step does not fit 32
// bits ends early without a call.
void fuzzAccumulate(FuzzInput& in) {
  const AccExport& e = in.pick(kAcc);
  const Region32 roi = region32(in);
  // Widened to 64 bits because the region may be huge: w * 4 for a width near 2^31 would overflow
  // int32_t.
  const int64_t w = roi.width, h = roi.height;
  // With one source, the second slot keeps step 0 and is never null, and every loop below stops at
  // `sources`, so it cannot affect the prediction.
  const int sources = e.op == Acc::Product || e.op == Acc::WeightedC1R ? 2 : 1;
  int32_t ss[2] = {0, 0}, ms = 0, os = 0;
  for (int i = 0; i < sources; ++i)
    if (!step32(in, w * e.elem, e.elem, &ss[i])) return;
  // A mask has one byte per pixel, so its row is w bytes. Without a mask `ms` stays 0, and the
  // model must look at `e.masked` before it compares that 0 with the width.
  if (e.masked && !step32(in, w, 1, &ms)) return;
  if (!step32(in, w * 4, 4, &os)) return;
  // Each pointer is null for 8 of the 256 byte values. Two or more may be null at once, which
  // gives the same status.
  bool nulls[2] = {in.byte() < 8, sources == 2 && in.byte() < 8};
  const bool nullMask = e.masked && in.byte() < 8, nullOut = in.byte() < 8;
  const float alpha = specialFloat(in);

  // Returns at the first failing test, so the sequence of the tests is itself the prediction when
  // several arguments are bad. A null pointer with a width of 0 gives StatusNullPointer, not
  // StatusSizeError.
  auto order = [&]() -> StatusCode {
    if (nulls[0] || nulls[1] || nullMask || nullOut) return StatusNullPointer;
    if (w < 1 || h < 1) return StatusSizeError;
    const bool maskShort = e.masked && ms < w;
    // For two-byte sources the alignment of the source steps is settled before the mask and
    // accumulator steps are looked at. With w = 10, a source step of 21 and an accumulator step of
    // 0, this branch gives the alignment error. In the other branch a 32f source step of 41 with
    // the same accumulator step gives StatusStepError, because 0 < 40 is tested first.
    if (e.elem == 2) {
      for (int i = 0; i < sources; ++i)
        if (ss[i] < w * 2) return StatusStepError;
      // A separate loop, because both sources must pass the length test before either is tested
      // for alignment: at w = 10, steps of 21 and 4 give StatusStepError for the second, not an
      // alignment error for the first.
      for (int i = 0; i < sources; ++i)
        if (ss[i] % 2) return StatusStepAlignmentError;
      if (maskShort || os < w * 4) return StatusStepError;
      if (os % 4) return StatusStepAlignmentError;
    } else {
      for (int i = 0; i < sources; ++i)
        if (ss[i] < w * e.elem) return StatusStepError;
      if (maskShort || os < w * 4) return StatusStepError;
      // The element size in the loop condition makes this a no-op for 8u sources, for which every
      // step is aligned.
      for (int i = 0; i < sources && e.elem == 4; ++i)
        if (ss[i] % 4) return StatusStepAlignmentError;
      if (os % 4) return StatusStepAlignmentError;
    }
    return StatusNoError;
  };
  const StatusCode expect = order();
  // Only calls expected to succeed are held to 65536 pixels, to bound the work. Calls expected to
  // be refused keep their huge regions, which checkPlanesCall can run on one-byte blocks.
  if (expect == StatusNoError && w * h > (int64_t{1} << 16)) return;
  std::vector<PlaneArg> planes;
  // The order of the planes is sources, mask, accumulator, so `im` is 1 or 2 and `io` is one more.
  // The lambda below finds its pointers by these indices.
  for (int i = 0; i < sources; ++i) planes.push_back({h, w * e.elem, ss[i], e.elem, false, nulls[i]});
  const int im = static_cast<int>(planes.size());
  planes.push_back({h, w, ms, 1, false, nullMask || !e.masked});
  const int io = static_cast<int>(planes.size());
  planes.push_back({h, w * 4, os, 4, true, nullOut});
  // An unmasked export keeps a mask slot so that the accumulator's index follows the same rule,
  // but as a null plane of a single byte. Its geometry then depends on neither the region nor the
  // `ms` of 0.
  if (!e.masked) planes[im] = {1, 1, 1, 1, false, true};
  const ImageSize r{roi.width, roi.height};
  // There are no scalar outputs, so the block size is 0 and the second argument is ignored. No
  // alias pairs are given either, so a successful call runs twice: here and on the copies
  // elsewhere.
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) -> StatusCode {
    float* out = reinterpret_cast<float*>(p[io]);
    switch (e.op) {
      case Acc::Add:
      case Acc::Square:
        return e.masked ? reinterpret_cast<AccIMR>(e.fn)(p[0], ss[0], p[im], ms, out, os, r)
                        : reinterpret_cast<AccIR>(e.fn)(p[0], ss[0], out, os, r);
      case Acc::Product:
        return e.masked ? reinterpret_cast<Acc2IMR>(e.fn)(p[0], ss[0], p[1], ss[1], p[im], ms, out, os, r)
                        : reinterpret_cast<Acc2IR>(e.fn)(p[0], ss[0], p[1], ss[1], out, os, r);
      case Acc::Weighted:
        return e.masked ? reinterpret_cast<AccWIMR>(e.fn)(p[0], ss[0], p[im], ms, out, os, r, alpha)
                        : reinterpret_cast<AccWIR>(e.fn)(p[0], ss[0], out, os, r, alpha);
      case Acc::WeightedC1R:
        return reinterpret_cast<AccW2>(e.fn)(p[0], ss[0], p[1], ss[1], out, os, r, alpha);
    }
    return StatusNoError;
  });
}

// ---- absolute differences -----------------------------------------------------------------
struct DiffExport {
  const char* name;
  // Bytes per channel value and values per pixel; a row is their product times the width. Steps
  // need only be multiples of `elem`, not of a whole pixel.
  int32_t elem, channels;
  // The second operand is a scalar instead of a plane. It is passed as a float when `elem` is 4
  // and as an int32_t otherwise, and the thunk in `fn` has to match that.
  bool constant;
  void* fn;
};

using Diff = StatusCode (*)(const void*, int32_t, const void*, int32_t, void*, int32_t, ImageSize);
using DiffCi = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, int32_t);
using DiffCf = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, float);

const DiffExport kDiff[] = {
    {"AbsDiff_8u_C1R", 1, 1, false, OXV_FUZZ_THUNK(Diff, oxviAbsDiff_8u_C1R)},
    {"AbsDiff_8u_C3R", 1, 3, false, OXV_FUZZ_THUNK(Diff, oxviAbsDiff_8u_C3R)},
    {"AbsDiff_16u_C1R", 2, 1, false, OXV_FUZZ_THUNK(Diff, oxviAbsDiff_16u_C1R)},
    {"AbsDiff_32f_C1R", 4, 1, false, OXV_FUZZ_THUNK(Diff, oxviAbsDiff_32f_C1R)},
    {"AbsDiffC_8u_C1R", 1, 1, true, OXV_FUZZ_THUNK(DiffCi, oxviAbsDiffC_8u_C1R)},
    {"AbsDiffC_16u_C1R", 2, 1, true, OXV_FUZZ_THUNK(DiffCi, oxviAbsDiffC_16u_C1R)},
    {"AbsDiffC_32f_C1R", 4, 1, true, OXV_FUZZ_THUNK(DiffCf, oxviAbsDiffC_32f_C1R)},
};

// Draws one of the two-source or constant forms, predicts its status, and also asks
// checkPlanesCall to run accepted calls in place.
void fuzzAbsDiff(FuzzInput& in) {
  const DiffExport& e = in.pick(kDiff);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height, row = w * e.channels * e.elem;
  int32_t s1 = 0, s2 = 0, ds = 0;
  if (!step32(in, row, e.elem, &s1)) return;
  if (!e.constant && !step32(in, row, e.elem, &s2)) return;
  // checkPlanesCall skips an alias pair whose steps differ, so the destination takes the first
  // source's step for 100 of 256 byte values. Left to independent draws, the in-place runs would
  // depend on two steps happening to agree.
  if (in.byte() < 100) ds = s1;
  else if (!step32(in, row, e.elem, &ds)) return;
  const bool n1 = in.byte() < 8, n2 = !e.constant && in.byte() < 8, nd = in.byte() < 8;
  // Half of the byte values give a constant from -100 to 499, on both sides of the 8-bit range,
  // and the other half any 32-bit value. Both constants are drawn for every export, though at most
  // one is passed.
  const int32_t ivalue = in.byte() < 128 ? static_cast<int32_t>(in.below(600)) - 100 : static_cast<int32_t>(in.u32());
  const float fvalue = specialFloat(in);
  // Worked limit for three channels: a width of 715827882 makes 2147483646 values and passes the
  // size test, while 715827883 makes 2147483649 and is a size error. The product is taken in 64
  // bits, so it does not wrap before the comparison.
  StatusCode expect = StatusNoError;
  if (n1 || n2 || nd) expect = StatusNullPointer;
  // The three-channel form runs as one channel three times as wide: a width
  // whose three channels pass 2^31 - 1 is a size error.
  else if (w < 1 || h < 1 || w * e.channels > INT32_MAX) expect = StatusSizeError;
  else if (s1 < row || (!e.constant && s2 < row) || ds < row) expect = StatusStepError;
  else if (s1 % e.elem || (!e.constant && s2 % e.elem) || ds % e.elem) expect = StatusStepAlignmentError;
  if (expect == StatusNoError && w * h > (int64_t{1} << 16)) return;
  // The slots are fixed as first source, second source, destination. A constant form fills slot 1
  // with a one-byte null plane, so the destination is plane 2 for every export and the alias pairs
  // can name it directly.
  std::vector<PlaneArg> planes = {{h, row, s1, e.elem, false, n1},
                                  {e.constant ? 1 : h, e.constant ? 1 : row, e.constant ? 1 : s2, e.elem, false,
                                   e.constant || n2},
                                  {h, row, ds, e.elem, true, nd}};
  // Each pair is written plane, then source plane. The destination is laid on the second source
  // only when there is one.
  std::vector<std::pair<int, int>> aliases = {{2, 0}};
  if (!e.constant) aliases.push_back({2, 1});
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(
      in, e.name, planes, 0, expect,
      [&](uint8_t* const* p, uint8_t*) -> StatusCode {
        if (!e.constant) return reinterpret_cast<Diff>(e.fn)(p[0], s1, p[1], s2, p[2], ds, r);
        if (e.elem == 4) return reinterpret_cast<DiffCf>(e.fn)(p[0], s1, p[2], ds, r, fvalue);
        return reinterpret_cast<DiffCi>(e.fn)(p[0], s1, p[2], ds, r, ivalue);
      },
      aliases);
}

// ---- motion history --------------------------------------------------------------------------
using Motion = StatusCode (*)(const void*, int32_t, float*, int32_t, ImageSize, float, float);

// Same scheme as above for one source (the silhouette) and the history plane, with two extra
// floats, of which only the duration can cause a refusal.
void fuzzMotion(FuzzInput& in) {
  static const struct {
    const char* name;
    int32_t elem;
    Motion fn;
  } kMotion[] = {
      {"UpdateMotionHistory_8u32f", 1, reinterpret_cast<Motion>(OXV_FUZZ_THUNK(Motion, oxviUpdateMotionHistory_8u32f_C1IR))},
      {"UpdateMotionHistory_16u32f", 2, reinterpret_cast<Motion>(OXV_FUZZ_THUNK(Motion, oxviUpdateMotionHistory_16u32f_C1IR))},
      {"UpdateMotionHistory_32f", 4, reinterpret_cast<Motion>(OXV_FUZZ_THUNK(Motion, oxviUpdateMotionHistory_32f_C1IR))},
  };
  const auto& e = in.pick(kMotion);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height;
  int32_t ss = 0, hs = 0;
  if (!step32(in, w * e.elem, e.elem, &ss) || !step32(in, w * 4, 4, &hs)) return;
  const bool ns = in.byte() < 8, nh = in.byte() < 8;
  const float timestamp = specialFloat(in), duration = specialFloat(in);
  // The duration comes last, so a negative one together with a short step is still a step error.
  // NaN passes because every ordered comparison with it is false, and -0.0 because it compares
  // equal to zero.
  StatusCode expect = StatusNoError;
  if (ns || nh) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < w * e.elem || hs < w * 4) expect = StatusStepError;
  else if (ss % e.elem || hs % 4) expect = StatusStepAlignmentError;
  else if (duration < 0.0f) expect = StatusOutOfRange;
  if (expect == StatusNoError && w * h > (int64_t{1} << 16)) return;
  // The history is marked written although the call also reads it: checkPlanesCall copies the
  // starting bytes of every plane's rows to the second run, so both runs begin from the same
  // history.
  const std::vector<PlaneArg> planes = {{h, w * e.elem, ss, e.elem, false, ns}, {h, w * 4, hs, 4, true, nh}};
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) {
    return e.fn(p[0], ss, reinterpret_cast<float*>(p[1]), hs, r, timestamp, duration);
  });
}

// ---- Gaussian-mixture background model ---------------------------------------------------------
FGMMModel drawModel(FuzzInput& in, int32_t maxComponents) {
  // Zeroed first, so that any field not drawn below has a fixed value.
  FGMMModel m{};
  // Usually 1 to 200. The other 16 byte values give 0, 1 or 2, so that the refused window of 0
  // turns up often enough.
  m.frameWindow = in.byte() < 240 ? 1 + in.below(200) : in.u32() % 3;
  // `maxComponents` may be zero or negative here, since the caller also draws bad capacities. The
  // guard turns those into 1, where a plain cast would make -1 a huge unsigned range. The rarer
  // branch gives 0 to 299, reaching both 0 and counts above the capacity.
  m.componentCount = in.byte() < 230 ? 1 + in.below(static_cast<uint32_t>(maxComponents > 0 ? maxComponents : 1))
                                     : in.u32() % 300;
  // For 200 of 256 byte values the result is the usual value times 0.25 to 2.0 in quarter steps,
  // so 15 becomes 3.75 to 30. Fields are drawn independently and need not be consistent: an
  // initial variance of 3.75 can meet a minimum of 8.
  auto value = [&](float usual) { return in.byte() < 200 ? usual * (0.25f + in.below(8) * 0.25f) : specialFloat(in); };
  m.initialVariance = value(15.0f);
  m.minVariance = value(4.0f);
  m.maxVariance = value(75.0f);
  m.backgroundThreshold = value(16.0f);
  m.backgroundRatio = value(0.9f);
  m.matchThreshold = value(9.0f);
  m.complexityReduction = value(0.05f);
  m.shadowValue = in.byte();
  m.shadowDetection = in.byte();
  m.reserved[0] = in.byte();
  m.shadowTau = value(0.5f);
  return m;
}

// Spoils an FGMM state of `bytes` bytes as `spoil` asks, the garbage already
// in place: zeroed; garbage under a header that names the region and
// capacity (and `inUse` components); or the byte before the header replaced.
void spoilFgmmHeader(SpecState spoil, uint8_t* st, int64_t bytes, ImageSize roi, int32_t components,
                     uint32_t inUse, uint8_t firstByte) {
  // Rounds up to the next multiple of 32, where the header is taken to begin: an address of 69 has
  // 69 mod 32 = 5, so 27 is added to reach 96. An address already aligned gets 0, and the slack
  // never exceeds 31 bytes.
  uint8_t* a = st + ((0 - reinterpret_cast<uintptr_t>(st)) & 31u);
  if (spoil == SpecState::Zeroed) std::memset(st, 0, static_cast<size_t>(bytes));
  // These offsets repeat the layout of the state's header by hand and must follow it. The region
  // has to be right for the garbage to get past the region check, which would otherwise answer
  // with a size error.
  if (spoil == SpecState::Garbage) {
    std::memcpy(a + 4, &roi.width, 4);
    std::memcpy(a + 8, &roi.height, 4);
    std::memcpy(a + 0x54, &components, 4);
    std::memcpy(a + 0x48, &inUse, 4);
  }
  if (spoil == SpecState::FirstByte && a > st) st[0] = firstByte;  // the slack before the header
}
void spoilFgmmState(FuzzInput& in, SpecState spoil, uint8_t* st, int64_t bytes, ImageSize roi,
                    int32_t components, uint32_t inUse) {
  // The fill covers the whole state, header included, so it has to come before the header fields
  // are written.
  if (spoil == SpecState::Garbage) in.fill(st, static_cast<size_t>(bytes));
  spoilFgmmHeader(spoil, st, bytes, roi, components, inUse, 0);
}

// Works in stages, each returning early on a refusal: GetBufferSize against its model, Init on a
// probe state, calls on a spoiled probe, and finally a Foreground or Background call through
// checkPlanesCall on a state that was initialised and fed a few frames.
void fuzzFgmm(FuzzInput& in) {
  // How the state of the run is spoiled, drawn first so that short inputs
  // reach it.
  const SpecState spoil = specState(in);
  const uint8_t inUseByte = in.byte(), firstByte = in.byte();
  ImageSize roi{dimension(in), dimension(in)};
  // For 200 of 256 byte values the region is at most 24 x 12, small enough for the later stages;
  // otherwise the drawn dimensions stand, including empty and huge ones.
  if (in.byte() < 200) roi = {static_cast<int32_t>(1 + in.below(24)), static_cast<int32_t>(1 + in.below(12))};
  static const int32_t specialComponents[] = {0, -1, 255, 256, INT32_MAX, INT32_MIN};
  // Mostly 1 to 6. The special values sit on both sides of the accepted range: 255 is its last
  // member, 0 and 256 fall just outside.
  const int32_t components = in.byte() < 220 ? static_cast<int32_t>(1 + in.below(6)) : in.pick(specialComponents);
  const FGMMModel model = drawModel(in, components);
  const bool bigEnough = roi.width >= 1 && roi.height >= 1;

  // A marker for "not written": a refused GetBufferSize must leave it as it is.
  int32_t size = -77;
  const StatusCode q = oxviFGMMGetBufferSize_8u_C3R(roi, components, in.byte() < 8 ? nullptr : &size);
  if (q != StatusNoError) FUZZ_CHECK(size == -77, "FGMM GetBufferSize refused with %d but wrote", q);
  StatusCode qExpect = StatusNoError;
  if (size == -77 && q == StatusNullPointer) qExpect = StatusNullPointer;
  else if (!bigEnough) qExpect = StatusSizeError;
  else if (components < 1 || components > 255) qExpect = StatusBadArgument;
  // The model does not predict when a size is too large, so that status is tolerated, but only
  // where the model would otherwise expect success. For an empty region or a bad component count
  // it still fails the check.
  if (qExpect != StatusNoError || q != StatusSizeTooLarge)
    FUZZ_CHECK(q == qExpect, "FGMM GetBufferSize: status %d, the order gives %d", q, qExpect);
  if (q == StatusNullPointer) return;  // the size pointer was null: nothing known
  if (q != StatusNoError) {
    // Init refuses alike (after its own checks); nothing written.
    Block state(64);
    const std::vector<uint8_t> before = state.snapshot();
    const StatusCode st = oxviFGMMInit_8u_C3R(roi, components, &model, state.data());
    // Init tests the frame window before it works out the size, so a window of 0 turns an expected
    // StatusSizeTooLarge into StatusBadArgument. An empty region still comes first and stays a
    // size error.
    StatusCode iExpect = q;
    if (iExpect != StatusSizeError && model.frameWindow == 0 && components >= 1 && components <= 255)
      iExpect = StatusBadArgument;
    if (iExpect == StatusSizeTooLarge && model.frameWindow == 0) iExpect = StatusBadArgument;
    FUZZ_CHECK(st == iExpect, "FGMM Init: status %d, the order gives %d", st, iExpect);
    FUZZ_CHECK(state.same(before), "FGMM Init refused with %d but wrote", st);
    return;
  }
  // Beyond this point the region is at least 1 x 1 and `components` is 1 to 255, so taking a
  // remainder by it is defined. The cap of 4096 pixels also keeps the plain int products below,
  // such as 3 * width * height, at no more than 12288.
  if (int64_t{roi.width} * roi.height > 4096 || size > (1 << 22)) return;
  // Drawn once, outside the lambda, so that the probe and the state of every run are made with the
  // same shift.
  const int64_t stateShift = in.below(64);
  const bool nullModelInit = in.byte() < 8;
  {
    Block probe(size, 0xCD, stateShift);
    const StatusCode st = oxviFGMMInit_8u_C3R(roi, components, nullModelInit ? nullptr : &model, probe.data());
    StatusCode iExpect = StatusNoError;
    if (nullModelInit) iExpect = StatusNullPointer;
    else if (model.frameWindow == 0) iExpect = StatusBadArgument;
    FUZZ_CHECK(st == iExpect, "FGMM Init: status %d, the order gives %d", st, iExpect);
    // Getting past this line means Init accepted this region, capacity and model. The lambda of
    // the run depends on that when it requires its own Init to succeed.
    if (st != StatusNoError) return;
    if (spoil == SpecState::Zeroed || spoil == SpecState::Garbage) {
      // A state never initialised, on a frame of the state's region: refused
      // before a plane is touched.
      spoilFgmmState(in, spoil, probe.data(), size, roi, components, 1 + inUseByte % components);
      // The outputs start as all 9, so any other value afterwards shows that a refused call wrote
      // to them.
      const int64_t pixels = int64_t{roi.width} * roi.height;
      std::vector<uint8_t> frame(static_cast<size_t>(3 * pixels), 7), mask(static_cast<size_t>(pixels), 9),
          back(static_cast<size_t>(3 * pixels), 9);
      const StatusCode want = spoil == SpecState::Zeroed ? StatusSizeError : StatusBadArgument;
      const StatusCode f = oxviFGMMForeground_8u_C3R(frame.data(), 3 * roi.width, mask.data(), roi.width, roi,
                                                     probe.data(), nullptr, -1.0);
      const StatusCode b = oxviFGMMBackground_8u_C3R(back.data(), 3 * roi.width, roi, probe.data());
      FUZZ_CHECK(f == want && b == want, "FGMM on a state never initialised: %d and %d, not %d", f, b, want);
      FUZZ_CHECK(std::all_of(mask.begin(), mask.end(), [](uint8_t v) { return v == 9; }) &&
                     std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 9; }),
                 "FGMM wrote through a state never initialised");
      return;
    }
  }
  // A run: a fresh state of exactly the reported size, Init, some frames,
  // then the call under test.
  const int frames = static_cast<int>(in.below(3));
  const bool background = in.byte() < 64;
  ImageSize runRoi = roi;
  // Now and then the width is one less, equal or one more than the state's. A width of 1 may drop
  // to 0, which is a size error just as a mismatch is.
  if (in.byte() < 16) runRoi = {roi.width + static_cast<int32_t>(in.below(3)) - 1, roi.height};
  const int64_t w = runRoi.width, h = runRoi.height;
  const bool passModel = in.byte() < 128;
  const FGMMModel runModel = in.byte() < 200 ? model : drawModel(in, components);
  // The rate plays no part in the expected status, so -1, fractions from 0 to 0.99 and the special
  // floats must all be accepted.
  const double rate = in.byte() < 128 ? -1.0 : (in.byte() < 200 ? in.below(100) / 100.0 : double(specialFloat(in)));
  int32_t ss = 0, ds = 0;
  if (!step32(in, 3 * w, 1, &ss) || !step32(in, background ? 3 * w : w, 1, &ds)) return;
  const bool nullSrc = !background && in.byte() < 8, nullDst = in.byte() < 8, nullState = in.byte() < 8;
  const uint32_t inUse = 1 + inUseByte % static_cast<uint32_t>(components);
  // Warm-up frames have the state's region, not `runRoi`, which may differ from it. They are drawn
  // once so that every invocation trains its state on the same pixels.
  std::vector<uint8_t> warm(static_cast<size_t>(3 * roi.width * roi.height));
  in.fill(warm.data(), warm.size());

  // Unlike the families above, steps come before the region and need only be at least 1: a step of
  // 1 for a 24-byte row is still expected to succeed. The model passed with the call is judged
  // last, against the state's capacity, so a count of 4 on a state made for 3 is a bad argument.
  StatusCode expect = StatusNoError;
  if (nullSrc || nullDst || nullState) expect = StatusNullPointer;
  else if ((!background && ss < 1) || ds < 1) expect = StatusStepError;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (runRoi.width != roi.width || runRoi.height != roi.height) expect = StatusSizeError;
  else if (!background && passModel &&
           (runModel.componentCount > static_cast<uint32_t>(components) || runModel.componentCount == 0 ||
            runModel.frameWindow == 0))
    expect = StatusBadArgument;

  // The same spoiled bytes at every address the call runs at.
  std::vector<uint8_t> garbage(static_cast<size_t>(size));
  in.fill(garbage.data(), garbage.size());
  if (expect == StatusNoError || expect == StatusBadArgument) {
    if (spoil == SpecState::Zeroed) expect = StatusSizeError;
    if (spoil == SpecState::Garbage) expect = StatusBadArgument;
  }
  const auto spoilState = [&](uint8_t* st) {
    if (spoil == SpecState::Garbage) std::memcpy(st, garbage.data(), garbage.size());
    spoilFgmmHeader(spoil, st, size, roi, components, inUse, firstByte);
  };

  // Background has a single plane, its destination, at index 0; Foreground has the source at 0 and
  // the mask at 1. The lambda picks its pointers accordingly.
  std::vector<PlaneArg> planes;
  if (background) planes = {{h, 3 * w, ds, 1, true, nullDst}};
  else planes = {{h, 3 * w, ss, 1, false, nullSrc}, {h, w, ds, 1, true, nullDst}};
  checkPlanesCall(in, background ? "FGMMBackground" : "FGMMForeground", planes, 0, expect,
                  [&](uint8_t* const* p, uint8_t*) -> StatusCode {
                    // The state is built anew in each invocation. checkPlanesCall runs a
                    // successful call twice and requires equal bytes, and a state kept from the
                    // first run would already have taken in an extra frame. Init and the warm-up
                    // frames also run under the drawn rounding mode, because the guard is set
                    // before the lambda is called.
                    Block state(size, 0x5A, stateShift);
                    FUZZ_CHECK(oxviFGMMInit_8u_C3R(roi, components, &model, state.data()) == StatusNoError,
                               "FGMM Init failed the second time");
                    std::vector<uint8_t> mask(static_cast<size_t>(roi.width * roi.height));
                    for (int f = 0; f < frames; ++f)
                      FUZZ_CHECK(oxviFGMMForeground_8u_C3R(warm.data(), 3 * roi.width, mask.data(), roi.width,
                                                           roi, state.data(), nullptr, -1.0) == StatusNoError,
                                 "an FGMM frame failed");
                    // Done after Init and the frames, which need an intact state. Replacing the
                    // first byte touches only the slack before the header, so the expected status
                    // stays the same and both runs must still agree.
                    spoilState(state.data());
                    // The null takes effect only here, since the preparation above needs the real
                    // state.
                    uint8_t* s = nullState ? nullptr : state.data();
                    if (background) return oxviFGMMBackground_8u_C3R(p[0], ds, runRoi, s);
                    return oxviFGMMForeground_8u_C3R(p[0], ss, p[1], ds, runRoi, s,
                                                     passModel ? &runModel : nullptr, rate);
                  });
}

}  // namespace

// The first draw chooses the family: accumulation for 3 of 8 values, differences for 2, motion
// history for 1, the mixture model for the remaining 2. Changing the cases or the order of draws
// inside a family changes what saved inputs exercise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.below(8)) {
    case 0:
    case 1:
    case 2:
      fuzzAccumulate(in);
      break;
    case 3:
    case 4:
      fuzzAbsDiff(in);
      break;
    case 5:
      fuzzMotion(in);
      break;
    default:
      fuzzFgmm(in);
      break;
  }
  return 0;
}
