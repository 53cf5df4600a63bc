// Gaussian-mixture background model: the state size, Init, the per-pixel
// update with its mask (Foreground) and the background image.  All model
// arithmetic is single precision with the fused steps named in fgmm.h's
// comments below; the rate is formed in double.
#include "integral/fgmm.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/vector.h"

namespace oxv::integral {
namespace {

constexpr int64_t kMaxComponents = 255;  // counts are one byte

int64_t tableBytes(int64_t k) { return (8 * k + 31) & ~int64_t{31}; }

uint8_t* alignedStart(uint8_t* buffer) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(buffer);
  return buffer + ((0 - u) & 31u);
}

// x86 maxss / minss: the second operand where either is NaN.
float maxLike(float a, float b) { return a > b ? a : b; }
float minLike(float a, float b) { return a < b ? a : b; }

}  // namespace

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
  const Checked b0 = p + 3 * a + roundUp(m * 8, 64) + 191;
  OXV_CHECK(b0.status());
  const Checked total = Checked(b0.value() & ~int64_t{31}) + roundUp(m * 16, 32) + 256;
  OXV_CHECK(total.status());
  OXV_CHECK(check::fitsInt32(total.value()));
  *size = static_cast<int32_t>(total.value());
  return StatusNoError;
}

uint8_t fgmmUpdatePixel(const FgmmLayout& s, const FgmmParams& prm, const FgmmRates& k, int64_t p,
                        float r, float g, float bl) {
  const int64_t P = prm.pixels;
  float* W = s.weights + p;  // W[rank * P]
  int32_t* slot = s.slots + p;
  const auto vec = [&](int64_t rank) { return s.vectors + 4 * (slot[rank * P] * P + p); };
  const int64_t N = prm.components;
  int64_t n = s.counts[p];
  const int64_t capacity = s.header->maxComponents;
  if (n > capacity) n = capacity;
  float total = 0.0f;
  bool background = false, matched = false;
  for (int64_t rank = 0; rank < n; ++rank) {
    float w = std::fma(W[rank * P], k.b, k.q);
    bool matchedHere = false;
    if (!matched) {
      float* v = vec(rank);
      const float dR = v[0] - r, dG = v[1] - g, dB = v[2] - bl;
      const float D = std::fma(dB, dB, std::fma(dR, dR, dG * dG));
      const float var = v[3];
      if (prm.backgroundRatio > total && prm.backgroundThreshold * var > D) background = true;
      if (prm.matchThreshold * var > D) {
        matched = matchedHere = true;
        w = w + k.a;
        const float rho = k.a / w;
        W[rank * P] = w;
        v[0] = std::fma(-rho, dR, v[0]);
        v[1] = std::fma(-rho, dG, v[1]);
        v[2] = std::fma(-rho, dB, v[2]);
        float nv = std::fma(D - var, rho, var);
        nv = minLike(maxLike(nv, prm.minVariance), prm.maxVariance);
        v[3] = nv;
        for (int64_t i = rank; i > 0 && w >= W[(i - 1) * P]; --i) {
          std::swap(W[i * P], W[(i - 1) * P]);
          std::swap(slot[i * P], slot[(i - 1) * P]);
        }
      }
    }
    if (k.limit > w) {
      n = n - 1;
      w = 0.0f;
      if (!matchedHere) W[rank * P] = 0.0f;
    } else if (!matchedHere) {
      W[rank * P] = w;
    }
    total = total + w;
  }
  if (n > 0) {
    const float t = total == 0.0f ? 1.0f : total;
    for (int64_t rank = 0; rank < n; ++rank) W[rank * P] = W[rank * P] / t;
  }
  int64_t count = n;
  if (!matched) {
    int64_t j, created;
    if (n < N) {
      j = n, created = n + 1;
    } else {
      j = N - 1, created = N;
    }
    W[j * P] = created == 1 ? 1.0f : k.a;
    for (int64_t rank = 0; rank < j; ++rank) W[rank * P] = W[rank * P] * k.b;
    float* v = vec(j);
    v[0] = r, v[1] = g, v[2] = bl, v[3] = prm.initialVariance;
    for (int64_t i = created - 1; i >= 1; --i) {
      if (W[(i - 1) * P] <= k.a) {
        std::swap(W[i * P], W[(i - 1) * P]);
        std::swap(slot[i * P], slot[(i - 1) * P]);
      }
    }
    count = created;
  }
  s.counts[p] = static_cast<uint8_t>(count);

  if (background) return 0;
  if (prm.shadowDetection == 0) return 255;
  float sum = 0.0f;
  for (int64_t rank = 0; rank < count; ++rank) {
    const float* v = vec(rank);
    const float m2 = std::fma(v[2], v[2], std::fma(v[1], v[1], v[0] * v[0]));
    const float mx = std::fma(v[2], bl, std::fma(v[1], g, v[0] * r));
    if (m2 == 0.0f) return 255;
    if (m2 >= mx && mx >= prm.shadowTau * m2) {
      const float ar = mx / m2;
      const float eR = ar * v[0] - r, eG = ar * v[1] - g, eB = ar * v[2] - bl;
      const float e = std::fma(eB, eB, std::fma(eR, eR, eG * eG));
      if (ar * ar * (prm.backgroundThreshold * v[3]) > e) return prm.shadowValue;
    }
    sum = sum + W[rank * P];
    if (sum > prm.backgroundRatio) return 255;
  }
  return 255;
}

namespace {

// The region size Init recorded, and a sane capacity.
StatusCode stateMatches(const FgmmHeader& h, ImageSize roi) {
  if (h.width != roi.width || h.height != roi.height) return StatusSizeError;
  if (h.maxComponents < 1 || h.maxComponents > kMaxComponents) return StatusBadArgument;
  return StatusNoError;
}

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

// -9998 when a plane of rows shares a byte with the state.
StatusCode apartFromState(const RowSpan& plane, const FgmmLayout& s) {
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
  const FgmmLayout probe = fgmmLayout(pState, 0, 0);
  FgmmHeader& h = *probe.header;
  OXV_CHECK(stateMatches(h, roiSize));
  FGMMModel model{};
  if (pModel != nullptr) {
    model = *pModel;
    if (model.componentCount > h.maxComponents || model.componentCount == 0 ||
        model.frameWindow == 0)
      return StatusBadArgument;
  }
  const int64_t w = roiSize.width, ht = roiSize.height, pixels = w * ht;
  const FgmmLayout s = fgmmLayout(pState, pixels, h.maxComponents);
  RowSpan src, dst;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, ht - 1, w, 3, 0, 0, &src));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, ht - 1, w, 1, 0, 0, &dst));
  OXV_CHECK(apartFromState(src, s));
  OXV_CHECK(apartFromState(dst, s));
  if (rowSpansOverlap(src, dst)) return StatusInPlaceNotSupported;

  if (pModel != nullptr) {
    copyModel(h, model);
    h.componentCount = model.componentCount;
  }
  h.frameCount = h.frameCount + 1;
  double rate = learningRate;
  if (!(learningRate >= 0.0) || h.frameCount <= 1) {
    const uint64_t twice = 2 * uint64_t{h.frameCount};
    const uint64_t window = twice < h.frameWindow ? twice : h.frameWindow;
    rate = 1.0 / static_cast<double>(window);
  }
  FgmmRates k;
  k.a = static_cast<float>(rate);
  k.b = 1.0f - k.a;
  k.q = static_cast<float>(-rate * static_cast<double>(h.complexityReduction));
  k.limit = -k.q;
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
                 h.shadowTau};
  for (int64_t y = 0; y < ht; ++y) {
    const uint8_t* in = rowAt(pSrc, srcStep, y);
    uint8_t* out = rowAt(pDst, dstStep, y);
    for (int64_t x = 0; x < w; ++x)
      out[x] = fgmmUpdatePixel(s, prm, k, y * w + x, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
  }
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
  RowSpan dst;
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, ht - 1, w, 3, 0, 0, &dst));
  OXV_CHECK(apartFromState(dst, s));
  const float ratio = h.backgroundRatio;
  const int64_t capacity = h.maxComponents;
  const auto toByte = [](float v) -> uint8_t {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 255.0f) return 255;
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
        if (sum > ratio) break;
      }
      for (int c = 0; c < 3; ++c) out[3 * x + c] = n == 0 ? 0 : toByte(m[c] / sum);
    }
  }
  return StatusNoError;
}
