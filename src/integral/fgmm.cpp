// Gaussian-mixture background model: the state size, Init, Foreground (the
// checks, the rate and the rows of fgmm_pixel.h's update) and the background
// image.  Model arithmetic is single precision; the rate is formed in double.
#include "integral/fgmm.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/vector.h"
#include "integral/fgmm_pixel.h"
#include "integral/integral_core.h"

namespace oxv::integral {
namespace {

constexpr int64_t kMaxComponents = 255;  // counts are one byte

// Each table holds k eight-byte addresses, rounded up to a multiple of 32 so that the next table
// starts on a 32-byte boundary as well: k = 5 needs 40 bytes and takes 64.
int64_t tableBytes(int64_t k) { return (8 * k + 31) & ~int64_t{31}; }

uint8_t* alignedStart(uint8_t* buffer) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(buffer);
  // The negated address modulo 32 is the distance to the next boundary: an address ending in 0x24
  // moves on 28 bytes to 0x40, and an aligned one stays put. Up to 31 bytes are skipped, which the
  // state size has to cover.
  return buffer + ((0 - u) & 31u);
}

}  // namespace

// Pure address arithmetic: nothing in the buffer is read or written, so it can run before the
// header is known to be valid.
FgmmLayout fgmmLayout(uint8_t* buffer, int64_t pixels, int64_t components) {
  uint8_t* a = alignedStart(buffer);
  FgmmLayout s;
  s.header = reinterpret_cast<FgmmHeader*>(a);
  s.counts = a + sizeof(FgmmHeader);
  uint8_t* tables = s.counts + ((pixels + 31) & ~int64_t{31});
  const int64_t t = tableBytes(components);
  s.weightTable = reinterpret_cast<float**>(tables);
  s.vectorTable = reinterpret_cast<float**>(tables + t);
  s.slotTable = reinterpret_cast<int32_t**>(tables + 2 * t);
  // A component takes 24 bytes per pixel: 4 for the weight, 16 for the vector, 4 for the slot.
  // With 10 pixels and 3 components m is 30, so vectors start 120 bytes in, slots 600 bytes in,
  // and the planes end at 720; with header, counts and tables the state spans 976 bytes.
  uint8_t* planes = tables + 3 * t;
  const int64_t m = pixels * components;
  s.weights = reinterpret_cast<float*>(planes);
  s.vectors = reinterpret_cast<float*>(planes + 4 * m);
  s.slots = reinterpret_cast<int32_t*>(planes + 20 * m);
  s.bytes = (planes + 24 * m) - a;
  return s;
}

StatusCode fgmmStateSize(ImageSize roiSize, int32_t maxComponents, int32_t* size) {
  OXV_CHECK(check::notNull(size));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (maxComponents < 1 || maxComponents > kMaxComponents) return StatusBadArgument;
  const Checked p = Checked(roiSize.width) * roiSize.height;
  const Checked m = p * maxComponents;
  const int64_t a = tableBytes(maxComponents);
  // The sum is deliberately larger than the layout, to leave room for alignment. For 10 pixels and
  // 3 components it is 10 + 96 + 256 + 191 = 553, cut to 544, and the total is 544 + 480 + 256 =
  // 1280, against 976 laid out plus at most 31 skipped.
  const Checked b0 = p + 3 * a + roundUp(m * 8, 64) + 191;
  OXV_CHECK(b0.status());
  const Checked total = Checked(b0.value() & ~int64_t{31}) + roundUp(m * 16, 32) + 256;
  OXV_CHECK(total.status());
  OXV_CHECK(check::fitsInt32(total.value()));
  *size = static_cast<int32_t>(total.value());
  return StatusNoError;
}

void plainFgmmRow(const FgmmLayout& s, const FgmmParams& prm, const FgmmRates& k, int64_t p0,
                  const uint8_t* in, uint8_t* out, int64_t n) {
  fgmmRow(s, prm, k, p0, in, out, n);
}

namespace {

// The region size Init recorded, and a sane capacity.
StatusCode stateMatches(const FgmmHeader& h, ImageSize roi) {
  if (h.width != roi.width || h.height != roi.height) return StatusSizeError;
  // The capacity comes from caller memory and scales every plane offset, so it is bounded here
  // before a full layout is formed from it.
  if (h.maxComponents < 1 || h.maxComponents > kMaxComponents) return StatusBadArgument;
  return StatusNoError;
}

// The component count is left out because the callers treat it differently: Init takes the whole
// capacity, Foreground the model's own count.
void copyModel(FgmmHeader& h, const FGMMModel& m) {
  h.frameWindow = m.frameWindow;
  h.initialVariance = m.initialVariance;
  h.minVariance = m.minVariance;
  h.maxVariance = m.maxVariance;
  h.backgroundThreshold = m.backgroundThreshold;
  h.backgroundRatio = m.backgroundRatio;
  h.matchThreshold = m.matchThreshold;
  h.complexityReduction = m.complexityReduction;
  h.shadowValue = m.shadowValue;
  h.shadowDetection = m.shadowDetection;
  h.shadowTau = m.shadowTau;
}

// The addresses Init stored, taken relative to one another, and the count of
// components in use: memory no Init laid out for this region and capacity
// (whose planes and counts would lead the update past the state) is refused.
// A copy of a state keeps the relations.
StatusCode stateLaidOut(const FgmmHeader& h, const FgmmLayout& s) {
  if (h.componentCount < 1 || h.componentCount > h.maxComponents) return StatusBadArgument;
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  // Only differences are compared, in unsigned arithmetic that wraps harmlessly. The update and
  // the background image work from addresses computed afresh by fgmmLayout, so the absolute values
  // stored in a copied state are not followed.
  if (at(h.weightPlanes) - at(h.counts) != at(s.weightTable) - at(s.counts) ||
      at(h.vectorPlanes) - at(h.weightPlanes) != at(s.vectorTable) - at(s.weightTable) ||
      at(h.slotPlanes) - at(h.vectorPlanes) != at(s.slotTable) - at(s.vectorTable))
    return StatusBadArgument;
  return StatusNoError;
}

// -9998 when a plane of rows shares a byte with the state.
StatusCode apartFromState(const RowSpan& plane, const FgmmLayout& s) {
  // The state counts as a single row from its aligned start to the end of the last slot plane;
  // bytes skipped before that start are not part of it.
  const RowSpan state{s.header, 0, 0, 1, 0, s.bytes};
  return rowSpansOverlap(plane, state) ? StatusInPlaceNotSupported : StatusNoError;
}

}  // namespace
}  // namespace oxv::integral

using namespace oxv;
using namespace oxv::integral;

extern "C" OXV_API StatusCode oxviFGMMGetBufferSize_8u_C3R(ImageSize roiSize,
                                                           int32_t maxComponents,
                                                           int32_t* pSize) {
  return fgmmStateSize(roiSize, maxComponents, pSize);
}

extern "C" OXV_API StatusCode oxviFGMMInit_8u_C3R(ImageSize roiSize, int32_t maxComponents,
                                                  const FGMMModel* pModel, uint8_t* pState) {
  OXV_CHECK(check::notNull(pModel, pState));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (maxComponents < 1 || maxComponents > 255) return StatusBadArgument;
  // A window of 0 makes the automatic rate infinite.
  if (pModel->frameWindow == 0) return StatusBadArgument;
  int32_t size = 0;
  OXV_CHECK(fgmmStateSize(roiSize, maxComponents, &size));
  FGMMModel model;
  std::memcpy(&model, pModel, sizeof model);  // the model may lie in the buffer
  // Zeroed counts mean that no pixel has a component yet, so the first Foreground call creates one
  // of weight 1 for each. The zeroed frame count also makes that call use the automatic rate.
  zeroVector_8u(pState, size);
  const int64_t pixels = int64_t{roiSize.width} * roiSize.height;
  const FgmmLayout s = fgmmLayout(pState, pixels, maxComponents);
  FgmmHeader& h = *s.header;
  h.width = roiSize.width;
  h.height = roiSize.height;
  h.counts = s.counts;
  copyModel(h, model);
  h.componentCount = static_cast<uint32_t>(maxComponents);
  h.maxComponents = static_cast<uint32_t>(maxComponents);
  h.weightPlanes = s.weightTable;
  h.vectorPlanes = s.vectorTable;
  h.slotPlanes = s.slotTable;
  for (int64_t k = 0; k < maxComponents; ++k) {
    s.weightTable[k] = s.weights + k * pixels;
    s.vectorTable[k] = s.vectors + 4 * k * pixels;
    s.slotTable[k] = s.slots + k * pixels;
    // Ranks start out mapped to the slot of the same number. The update only swaps entries within
    // a pixel, so they stay a permutation and no two ranks share a vector.
    int32_t* plane = s.slots + k * pixels;
    for (int64_t p = 0; p < pixels; ++p) plane[p] = static_cast<int32_t>(k);
  }
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviFGMMForeground_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                                        uint8_t* pDst, int32_t dstStep,
                                                        ImageSize roiSize, uint8_t* pState,
                                                        const FGMMModel* pModel,
                                                        double learningRate) {
  OXV_CHECK(check::notNull(pSrc, pDst, pState));
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  // The header's place does not depend on the sizes, so a layout for zero pixels is enough to
  // reach it and read the capacity that the real layout needs.
  const FgmmLayout probe = fgmmLayout(pState, 0, 0);
  FgmmHeader& h = *probe.header;
  OXV_CHECK(stateMatches(h, roiSize));
  const int64_t w = roiSize.width, ht = roiSize.height, pixels = w * ht;
  const FgmmLayout s = fgmmLayout(pState, pixels, h.maxComponents);
  OXV_CHECK(stateLaidOut(h, s));
  FGMMModel model{};
  if (pModel != nullptr) {
    model = *pModel;
    if (model.componentCount > h.maxComponents || model.componentCount == 0 ||
        model.frameWindow == 0)
      return StatusBadArgument;
  }
  RowSpan src, dst;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, ht - 1, w, 3, 0, 0, &src));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, ht - 1, w, 1, 0, 0, &dst));
  OXV_CHECK(apartFromState(src, s));
  OXV_CHECK(apartFromState(dst, s));
  if (rowSpansOverlap(src, dst)) return StatusInPlaceNotSupported;

  // Everything above only reads, so a refused call leaves the state and the mask unchanged. A
  // model given here is stored and stays in force for later calls that pass null.
  if (pModel != nullptr) {
    copyModel(h, model);
    h.componentCount = model.componentCount;
  }
  h.frameCount = h.frameCount + 1;
  double rate = learningRate;
  // The negated comparison sends NaN, as well as negative rates, to the automatic rate. With a
  // frameWindow of 500 that is 1/2 on the first frame, 1/20 on the tenth and 1/500 from frame 250
  // on.
  if (!(learningRate >= 0.0) || h.frameCount <= 1) {
    const uint64_t twice = 2 * uint64_t{h.frameCount};
    const uint64_t window = twice < h.frameWindow ? twice : h.frameWindow;
    rate = 1.0 / static_cast<double>(window);
  }
  FgmmRates k;
  k.a = static_cast<float>(rate);
  k.b = 1.0f - k.a;
  // Each weight becomes w * b + q, and a component falling below limit is dropped. With rate 0.01
  // and complexityReduction 0.05, q is -0.0005: a weight of 0.001 that is not matched falls to
  // 0.00049 and goes.
  k.q = static_cast<float>(-rate * static_cast<double>(h.complexityReduction));
  k.limit = -k.q;
  // The initialisers are positional and must follow the field order of FgmmParams; two floats
  // exchanged would still compile.
  FgmmParams prm{pixels,
                 h.componentCount,
                 h.initialVariance,
                 h.minVariance,
                 h.maxVariance,
                 h.backgroundThreshold,
                 h.backgroundRatio,
                 h.matchThreshold,
                 h.shadowValue,
                 h.shadowDetection,
                 h.shadowTau,
                 h.maxComponents};
  FgmmRowFn row = vectorFgmmRow();
  if (row == nullptr) row = plainFgmmRow;
  // The planes are packed without row padding, so a row's first pixel index is y * w whatever the
  // image steps are.
  for (int64_t y = 0; y < ht; ++y) row(s, prm, k, y * w, rowAt(pSrc, srcStep, y), rowAt(pDst, dstStep, y), w);
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviFGMMBackground_8u_C3R(uint8_t* pDst, int32_t dstStep,
                                                        ImageSize roiSize, uint8_t* pState) {
  OXV_CHECK(check::notNull(pDst, pState));
  OXV_CHECK(check::stepPositive(dstStep));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  const FgmmHeader& h = *fgmmLayout(pState, 0, 0).header;
  OXV_CHECK(stateMatches(h, roiSize));
  const int64_t w = roiSize.width, ht = roiSize.height, P = w * ht;
  const FgmmLayout s = fgmmLayout(pState, P, h.maxComponents);
  OXV_CHECK(stateLaidOut(h, s));
  RowSpan dst;
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, ht - 1, w, 3, 0, 0, &dst));
  OXV_CHECK(apartFromState(dst, s));
  const float ratio = h.backgroundRatio;
  const int64_t capacity = h.maxComponents;
  const auto toByte = [](float v) -> uint8_t {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
    // Out-of-range values were handled above, so the conversion fits a byte; in the default
    // rounding mode ties go to even, 2.5 giving 2.
    return static_cast<uint8_t>(std::lrintf(v));
  };
  for (int64_t y = 0; y < ht; ++y) {
    uint8_t* out = rowAt(pDst, dstStep, y);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t p = y * w + x;
      int64_t n = s.counts[p];
      if (n > capacity) n = capacity;
      float sum = 0.0f, m[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int64_t rank = 0; rank < n; ++rank) {
        const float wt = s.weights[rank * P + p];
        const float* v = s.vectors + 4 * (int64_t{s.slots[rank * P + p]} * P + p);
        sum = sum + wt;
        for (int c = 0; c < 4; ++c) m[c] = std::fma(wt, v[c], m[c]);
        // The update moves heavier components to lower ranks, so the sum stops once the leading
        // ones exceed the ratio. With ratio 0.9 and weights 0.6, 0.35 and 0.05 the first two are
        // used; means of 100 and 50 give 77.5 / 0.95, stored as 82.
        if (sum > ratio) break;
      }
      // Dividing by the weight actually summed makes up for the ranks left out. A pixel without
      // components, as before the first Foreground call, is written as black.
      for (int c = 0; c < 3; ++c) out[3 * x + c] = n == 0 ? 0 : toByte(m[c] / sum);
    }
  }
  return StatusNoError;
}
