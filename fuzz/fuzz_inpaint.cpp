// Inpainting on fuzzed arguments: the size query, both Inits and both runs,
// each against its own check order, in buffers of exactly the reported
// sizes, with distance maps that agree with the mask or not.
//   query: null mask -8, mask step -16, size -6, null outputs -8, radius -5,
//          method -5, channels -47, sizes -232
//   Init:  null mask -8, size -6, mask step -16, null map, then null ppState
//          -8, map step -16, -108, null state buffer -8, null work buffer with
//          a non-empty mask -8, radius -5, method -5, sizes -232
//   run:   null src, dst, state -8, size -6, another size -6, steps -16, null
//          work buffer -8, channel count -47
#include <cmath>
#include <cstring>
#include <vector>

#include "common/fuzz_hostile.h"
#include "common/fuzz_input.h"
#include "common/fuzz_memory.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

int32_t side(FuzzInput& in) {
  static const int32_t special[] = {0, -1, 1, 2, 33, 64};
  return in.byte() < 230 ? static_cast<int32_t>(1 + in.below(24)) : in.pick(special);
}

int32_t stepOf(FuzzInput& in, int32_t row, int32_t elem) {
  switch (in.below(8)) {
    case 0: return row - 1;
    case 1: return row + 1;
    case 2: return -1;
    case 3: return row + elem * static_cast<int32_t>(in.below(9));
    default: return row;
  }
}

void fuzzOne(FuzzInput& in) {
  const int32_t w = side(in), h = side(in);
  const ImageSize roi{w, h};
  const bool valid = w > 0 && h > 0;
  const int32_t maskStep = stepOf(in, w > 0 ? w : 0, 1);
  static const float radii[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 0.99f, 0.0f, -1.0f,
                                NAN,  INFINITY, 1e9f, 23170.0f};
  const float radius = in.byte() < 200 ? radii[in.below(6)] : in.pick(radii);
  static const int32_t methods[] = {0, 1, 0, 1, 2, -1};
  const int32_t method = in.pick(methods);
  static const int32_t channelCounts[] = {1, 3, 1, 3, 2, 4, 0};
  const int32_t channels = in.pick(channelCounts);
  const int32_t density = static_cast<int32_t>(in.below(5));  // 0: empty mask

  // The mask plane (rows as the step says; nothing allocated for refused
  // geometry that the scan would not read).
  const bool maskReadable = valid && maskStep >= w;
  const int64_t maskBytes = maskReadable ? int64_t{h - 1} * maskStep + w : 1;
  Block mask(maskBytes, 0);
  int32_t count = 0;
  if (maskReadable && density > 0)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool on = in.below(8) < static_cast<uint32_t>(density);
        mask.data()[int64_t{y} * maskStep + x] = on ? static_cast<uint8_t>(in.byte() | 1) : 0;
        count += on;
      }
  const bool nullMask = in.byte() < 6;
  const bool nullSizes = in.byte() < 6;

  int32_t stateSize = -77, bufferSize = -77;
  const StatusCode q = oxviInpaintGetSize(nullMask ? nullptr : mask.data(), maskStep, roi, radius,
                                          method, channels, nullSizes ? nullptr : &stateSize,
                                          nullSizes ? nullptr : &bufferSize);
  StatusCode expect = StatusNoError;
  if (nullMask) expect = StatusNullPointer;
  else if (maskStep < w) expect = StatusStepError;
  else if (!valid) expect = StatusSizeError;
  else if (nullSizes) expect = StatusNullPointer;
  else if (!(radius >= 1.0f) || (method != 0 && method != 1)) expect = StatusBadArgument;
  else if (channels != 1 && channels != 3) expect = StatusChannelCountError;
  else if (count > 0 && !(radius < 16384.0f)) expect = StatusSizeTooLarge;
  FUZZ_CHECK(q == expect, "query %dx%d step %d radius %g method %d channels %d: %d, the order gives %d",
             w, h, maskStep, radius, method, channels, q, expect);
  if (q != StatusNoError) {
    FUZZ_CHECK(stateSize == -77 && bufferSize == -77, "a refused query wrote a size");
    return;
  }
  if (count == 0) FUZZ_CHECK(stateSize == 192 && bufferSize == 0, "empty mask: %d %d", stateSize, bufferSize);
  if (stateSize > (1 << 22) || bufferSize > (1 << 22)) return;

  // The distance map: 1 + a fuzzed amount on the mask, or anything.
  const int32_t distStep = stepOf(in, 4 * w, 4);
  const bool agree = in.byte() < 200;
  const bool mapReadable = distStep >= 4 * w && distStep % 4 == 0;
  Block dist(mapReadable ? int64_t{h - 1} * distStep + 4 * w : 4, 0);
  if (mapReadable)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool on = mask.data()[int64_t{y} * maskStep + x] != 0;
        float v = 0.0f;
        if (agree) v = on ? 1.0f + static_cast<float>(in.below(16)) * 0.25f : 0.0f;
        else if (in.byte() < 100) v = static_cast<float>(in.below(8)) - 2.0f;
        std::memcpy(dist.data() + int64_t{y} * distStep + 4 * x, &v, 4);
      }

  // Init, with the state's channel count (or the other one).
  const bool c3 = channels == 3;
  Block state(stateSize, 0xCD, in.below(64));
  Block buffer(bufferSize > 0 ? bufferSize : 1, 0xCD, in.below(64));
  const bool nullDist = in.byte() < 6, nullPP = in.byte() < 6, nullState = in.byte() < 6;
  const bool nullBuffer = in.byte() < (count == 0 ? 128 : 6);
  const std::vector<uint8_t> stateBefore = state.snapshot(), bufferBefore = buffer.snapshot();
  InpaintState* st = reinterpret_cast<InpaintState*>(uintptr_t{8});
  const auto init = c3 ? oxviInpaintInit_8u_C3R : oxviInpaintInit_8u_C1R;
  const StatusCode i = init(nullPP ? nullptr : &st, nullDist ? nullptr : reinterpret_cast<float*>(dist.data()),
                            distStep, mask.data(), maskStep, roi, radius, method,
                            nullState ? nullptr : state.data(), nullBuffer ? nullptr : buffer.data());
  expect = StatusNoError;
  if (nullDist || nullPP) expect = StatusNullPointer;
  else if (distStep < 4 * w) expect = StatusStepError;
  else if (distStep % 4 != 0) expect = StatusStepAlignmentError;
  else if (nullState || (count > 0 && nullBuffer)) expect = StatusNullPointer;
  FUZZ_CHECK(i == expect, "Init %dx%d map step %d: %d, the order gives %d", w, h, distStep, i, expect);
  if (i != StatusNoError) {
    FUZZ_CHECK(state.same(stateBefore) && buffer.same(bufferBefore), "a refused Init wrote");
    FUZZ_CHECK(st == reinterpret_cast<InpaintState*>(uintptr_t{8}), "a refused Init stored a state");
    return;
  }
  FUZZ_CHECK(reinterpret_cast<uint8_t*>(st) == state.data(), "Init stored another address");

  // Runs: the state's channel count mostly, sometimes the other one.
  for (int round = 0; round < 2; ++round) {
    const bool runC3 = in.byte() < 16 ? !c3 : c3;
    const int32_t k = runC3 ? 3 : 1;
    const int32_t srcStep = stepOf(in, k * w, 1), dstStepPick = stepOf(in, k * w, 1);
    const bool inPlace = in.byte() < 40 && srcStep >= k * w;
    const int32_t dstStep = inPlace ? srcStep : dstStepPick;
    const bool sizeOff = in.byte() < 10;
    const ImageSize runRoi{sizeOff ? w + 1 : w, h};
    const bool nullSrc = in.byte() < 4, nullDst = in.byte() < 4, nullSt = in.byte() < 4;
    const bool nullBuf = in.byte() < (count == 0 ? 128 : 6);
    const int64_t srcBytes = srcStep >= k * w ? int64_t{h - 1} * srcStep + k * w : 1;
    const int64_t dstBytes = dstStep >= k * w ? int64_t{h - 1} * dstStep + k * w : 1;
    Block src(srcBytes, 0, in.below(64));
    for (int64_t b = 0; b < srcBytes; ++b) src.data()[b] = in.byte();
    Block dst(dstBytes, 0xEE, in.below(64));
    uint8_t* d = inPlace ? src.data() : dst.data();
    const std::vector<uint8_t> srcCopy = src.snapshot(), dstBefore = dst.snapshot();
    const auto runFn = runC3 ? oxviInpaint_8u_C3R : oxviInpaint_8u_C1R;
    const StatusCode r = runFn(nullSrc ? nullptr : src.data(), srcStep, nullDst ? nullptr : d, dstStep, runRoi,
                               nullSt ? nullptr : st, nullBuf ? nullptr : buffer.data());
    expect = StatusNoError;
    if (nullSrc || nullDst || nullSt) expect = StatusNullPointer;
    else if (sizeOff) expect = StatusSizeError;
    else if (srcStep < k * w || dstStep < k * w) expect = StatusStepError;
    else if (count > 0 && nullBuf) expect = StatusNullPointer;
    else if (runC3 != c3) expect = StatusChannelCountError;
    FUZZ_CHECK(r == expect, "run C%d %dx%d steps %d %d: %d, the order gives %d", k, w, h, srcStep, dstStep, r,
               expect);
    if (r != StatusNoError) {
      FUZZ_CHECK(src.same(srcCopy) && dst.same(dstBefore), "a refused run wrote");
      continue;
    }
    // Unmasked pixels keep the source's values.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (mask.data()[int64_t{y} * maskStep + x] != 0) continue;
        if (!agree) continue;  // a disagreeing map may list unmasked pixels
        for (int32_t c = 0; c < k; ++c)
          FUZZ_CHECK(d[int64_t{y} * dstStep + k * x + c] == srcCopy[int64_t{y} * srcStep + k * x + c],
                     "unmasked pixel %d,%d changed", x, y);
      }
  }

  // A state no Init laid: never initialised, or its first byte changed.  A
  // non-empty one is refused before the run follows a pointer or an offset
  // out of it (an empty one holds no pointers the run reads).
  const Spoiling spoil = Spoiling::draw(in, stateSize);
  if (!spoil.spoils() || nullBuffer) return;
  Block state2(stateSize, 0xCD, in.below(64));
  InpaintState* st2 = nullptr;
  if (init(&st2, reinterpret_cast<float*>(dist.data()), distStep, mask.data(), maskStep, roi, radius, method,
           state2.data(), buffer.data()) != StatusNoError)
    return;
  const bool changed = spoil.apply(state2.data(), stateSize);
  const int32_t k = c3 ? 3 : 1;
  Block src(int64_t{h} * k * w, 0x44), dst(int64_t{h} * k * w, 0xEE);
  const std::vector<uint8_t> dstBefore = dst.snapshot();
  const StatusCode r = (c3 ? oxviInpaint_8u_C3R : oxviInpaint_8u_C1R)(src.data(), k * w, dst.data(), k * w, roi,
                                                                      st2, buffer.data());
  if (changed && count > 0) {
    FUZZ_CHECK(r < 0, "a state no Init laid (state %d) gave %d", int(spoil.state), r);
    FUZZ_CHECK(dst.same(dstBefore), "a refused spoiled state wrote");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  fuzzOne(in);
  return 0;
}
