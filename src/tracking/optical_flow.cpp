// Pyramidal Lucas-Kanade tracking: the state size, the Init exports and the
// run exports, generated for 8u, 16u and 32f from one variant table.
//
// A run checks its arguments, copies the levels of both records (it reads
// the records' arrays no more, so outputs over them change nothing it uses),
// splits the levels at the state's size (u: the finest level searched from
// maxLev down whose width reaches the state's width or whose height reaches
// its height; -1 when none does), presets every status to maxLev + 1, then
//   level-major  levels maxLev .. u + 1: two whole-level Scharr planes per
//                level, then every point waiting for the level; positions
//                and errors are written back in level-0 coordinates after
//                each level
//   point-major  levels u .. 0: each point in turn through all of them,
//                derivatives per window, the estimate carried down by the
//                factor 1 / rate[1] and written at level 0 (or when lost
//                with its window outside the second image)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filter/gradient/gradient.h"
#include "frame/check.h"
#include "frame/check_word.h"
#include "frame/overlap.h"
#include "frame/vector.h"
#include "oxvcv.h"
#include "tracking/tracking_core.h"

namespace oxv::flow {
namespace {

constexpr int64_t round32(int64_t v) { return (v + 31) & ~int64_t{31}; }

int64_t elementBytes(int32_t dataType) { return dataType == DataType8u ? 2 : 4; }

// 64-bit state size, or -1 above 2^31 - 1.
int64_t stateSize(int32_t winSize, ImageSize roi, int32_t dataType) {
  const int64_t a = int64_t{roi.width} + 5, b = int64_t{roi.height} + 5;
  const __int128 n = (int64_t{winSize} + 3) * (int64_t{winSize} + 3);  // 48 n exceeds 64 bits
  if (a > kInt32Max || b > kInt32Max) return -1;
  const ImageSize ab{static_cast<int32_t>(a), static_cast<int32_t>(b)};
  const bool is8u = dataType == DataType8u;
  // The x and y filters share one size query: they need the same buffer.
  int32_t m = 0;
  if (gradient::scharrBorderGetBufferSize(ab, 33, is8u ? DataType8u : DataType32f,
                                          is8u ? DataType16s : DataType32f, 1,
                                          &m) != StatusNoError)
    return -1;
  const __int128 ab128 = static_cast<__int128>(a) * b;
  __int128 total;
  if (is8u) total = 4 * ab128 + 40 * n + 2 * int64_t{m} + 122;
  else if (dataType == DataType16u) total = 12 * ab128 + 48 * n + 4 * int64_t{m} + 116;
  else total = 8 * ab128 + 48 * n + 4 * int64_t{m} + 116;
  return total > kInt32Max ? -1 : static_cast<int64_t>(total);
}

StatusCode checkStateArgs(int32_t winSize, ImageSize roi) {
  OXV_CHECK(check::size(winSize, roi.height, roi.width));
  return StatusNoError;
}

// The record as the caller's memory holds it: Init lays it at the address
// given, which need not suit the record's alignment, so it is read and
// written as bytes.
OpticalFlowPyrLKState loadState(const OpticalFlowPyrLKState* p) {
  OpticalFlowPyrLKState s;
  std::memcpy(&s, static_cast<const void*>(p), sizeof s);
  return s;
}

// The four padding bytes between winSize and pWork hold a check word of the
// fields that size the work area, so that a record whose size or window was
// changed since Init (never initialised, overwritten) is told from one Init
// laid: the run would carve a larger work area than the caller's memory.
static_assert(offsetof(OpticalFlowPyrLKState, winSize) == 16 &&
              offsetof(OpticalFlowPyrLKState, pWork) == 24);
constexpr int64_t kCheckWordOffset = 20;

uint32_t checkWord(const OpticalFlowPyrLKState& s) {
  return recordCheckWord({static_cast<uint32_t>(s.roiSize.width), static_cast<uint32_t>(s.roiSize.height),
                          static_cast<uint32_t>(s.dataType), static_cast<uint32_t>(s.winSize)});
}

// Whether a record is what Init lays at its own address: a size and window
// its query accepts, the check word of them, and the work area at the first
// 16-byte boundary behind the record.
bool stateIntact(const OpticalFlowPyrLKState& s, const OpticalFlowPyrLKState* at) {
  if (checkStateArgs(s.winSize, s.roiSize) != StatusNoError) return false;
  if (stateSize(s.winSize, s.roiSize, s.dataType) < 0) return false;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(at) + kCheckWordOffset, sizeof word);
  if (word != checkWord(s)) return false;
  const uintptr_t end = reinterpret_cast<uintptr_t>(at) + sizeof(OpticalFlowPyrLKState);
  return reinterpret_cast<uintptr_t>(s.pWork) == ((end + 15) & ~uintptr_t{15});
}

struct WorkPointers {
  Windows win;
  void* planes[3];
  uint8_t* scharrBuffer;
};

WorkPointers carve(const OpticalFlowPyrLKState* st) {
  const WorkLayout l = workLayout(st->dataType, st->winSize, st->roiSize);
  uint8_t* p = static_cast<uint8_t*>(st->pWork);
  WorkPointers w{};
  void** wins[4] = {&w.win.a, &w.win.b, &w.win.ix, &w.win.iy};
  for (void** slot : wins) {
    *slot = p;
    p += l.window;
  }
  w.win.horizDiff = reinterpret_cast<float*>(p);
  p += l.scratch;
  w.win.horizSmooth = reinterpret_cast<float*>(p);
  p += l.scratch;
  for (int i = 0; i < l.planes; ++i) {
    w.planes[i] = p;
    p += l.plane;
  }
  w.scharrBuffer = p;
  return w;
}

template <typename T>
T* byteAt(T* base, int64_t bytes) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + bytes);
}

inline bool spansShare(const void* a, int64_t aBytes, const void* b, int64_t bBytes) {
  return rowSpansOverlap(RowSpan{a, 0, 0, 1, 0, aBytes}, RowSpan{b, 0, 0, 1, 0, bBytes});
}

// Whole-level derivative planes of level l (the element type's recipe).
template <int32_t DT>
StatusCode makePlanes(const LevelImages& level, const WorkPointers& w, int32_t planeStep) {
  const ImageSize size = level.size;
  const int32_t step = level.prevStep;
  const void* img = level.prev;
  constexpr uint32_t kReplicate = 1;
  if constexpr (DT == DataType8u) {
    auto* dx = static_cast<int16_t*>(w.planes[0]);
    auto* dy = static_cast<int16_t*>(w.planes[1]);
    const auto* src = static_cast<const uint8_t*>(img);
    OXV_CHECK(gradient::scharrYBorder_8u16s_C1R(src, step, dy, planeStep, size, 33, kReplicate, 0,
                                                w.scharrBuffer));
    OXV_CHECK(gradient::scharrXBorder_8u16s_C1R(src, step, dx, planeStep, size, 33, kReplicate, 0,
                                                w.scharrBuffer));
    OXV_CHECK(mulCScale_16s_C1RSfs(dy, planeStep, 4, dy, planeStep, size, 0));
    OXV_CHECK(mulCScale_16s_C1RSfs(dx, planeStep, 4, dx, planeStep, size, 0));
  } else {
    auto* dx = static_cast<float*>(w.planes[0]);
    auto* dy = static_cast<float*>(w.planes[1]);
    const float* src = static_cast<const float*>(img);
    int32_t srcStep = step;
    if constexpr (DT == DataType16u) {
      auto* conv = static_cast<float*>(w.planes[2]);
      convert_16u32f_C1R(static_cast<const uint16_t*>(img), step, conv, planeStep, size);
      mulC_32f_C1R(conv, planeStep, 0.03125f, conv, planeStep, size);
      src = conv;
      srcStep = planeStep;
    }
    gradient::scharrYBorder_32f_C1R(src, srcStep, dy, planeStep, size, 33, kReplicate, 0.0f,
                                    w.scharrBuffer);
    gradient::scharrXBorder_32f_C1R(src, srcStep, dx, planeStep, size, 33, kReplicate, 0.0f,
                                    w.scharrBuffer);
    if constexpr (DT == DataType32f) {
      mulC_32f_C1R(dy, planeStep, 0.03125f, dy, planeStep, size);
      mulC_32f_C1R(dx, planeStep, 0.03125f, dx, planeStep, size);
    }
  }
  return StatusNoError;
}

inline float toLevel0(float g, double rate) {
  return static_cast<float>(static_cast<double>(g) * (1.0 / rate));
}
inline float toLevel(float v, double rate) {
  return static_cast<float>(rate * static_cast<double>(v));
}

// The split level u: the finest level searched from maxLev down whose width
// reaches the state's width or whose height reaches its height; -1 when
// none does.
int32_t splitLevel(const ImageSize* sizes, int32_t maxLev, ImageSize state) {
  for (int32_t l = maxLev; l >= 0; --l)
    if (sizes[l].width >= state.width || sizes[l].height >= state.height) return l;
  return -1;
}

// Row elements of the whole-level derivative planes: those of level u + 1,
// the finest level of the level-major stage, and 5.
int64_t planeRowElements(const ImageSize* sizes, int32_t u) { return int64_t{sizes[u + 1].width} + 5; }

template <int32_t DT>
StatusCode checkRun(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2,
                    const ImagePointF* pPrev, const ImagePointF* pNext, const int8_t* pStatus,
                    const float* pError, int32_t numFeat, int32_t winSize, int32_t maxLev,
                    int32_t maxIter, float threshold, const OpticalFlowPyrLKState* pState) {
  OXV_CHECK(check::notNull(pPyr1, pPyr2));
  OXV_CHECK(check::notNull(pState));
  OXV_CHECK(check::notNull(pPrev, pNext));
  OXV_CHECK(check::notNull(pStatus, pError));
  const OpticalFlowPyrLKState state = loadState(pState);
  if (numFeat < 1 || winSize < 1 || winSize != state.winSize) return StatusSizeError;
  if (maxLev < 0 || maxIter < 1 || !(threshold >= 0.0f)) return StatusBadArgument;
  if (state.dataType != DT) return StatusDataTypeError;
  // A record no Init laid at this address (never initialised, moved,
  // overwritten) would carve its work area anywhere.
  if (!stateIntact(state, pState)) return StatusBadArgument;
  if (maxLev > pPyr1->level || maxLev > pPyr2->level || maxLev > 126) return StatusBadArgument;
  const PyramidRecord* pyrs[2] = {pPyr1, pPyr2};
  for (const PyramidRecord* r : pyrs) {
    OXV_CHECK(check::notNull(r->pImage, r->pRoi));
    OXV_CHECK(check::notNull(r->pStep));
  }
  OXV_CHECK(check::notNull(pPyr1->pRate));
  for (int32_t l = 0; l <= maxLev; ++l)
    for (const PyramidRecord* r : pyrs) OXV_CHECK(check::notNull(r->pImage[l]));
  for (int32_t l = 0; l <= maxLev; ++l) {
    const ImageSize s = pPyr1->pRoi[l], s2 = pPyr2->pRoi[l];
    OXV_CHECK(check::size(s.width, s.height));
    if (s2.width != s.width || s2.height != s.height) return StatusSizeError;
  }
  constexpr int64_t kBytes = DT == DataType8u ? 1 : (DT == DataType16u ? 2 : 4);
  for (int32_t l = 0; l <= maxLev; ++l)
    for (const PyramidRecord* r : pyrs)
      OXV_CHECK(check::stepCovers(r->pStep[l], pPyr1->pRoi[l].width, kBytes));
  for (int32_t l = 0; l <= maxLev; ++l)
    for (const PyramidRecord* r : pyrs) OXV_CHECK(check::stepAligned(r->pStep[l], kBytes));
  // The outputs may not share bytes with the points or with one another.
  const int64_t n = numFeat;
  const int64_t pointBytes = n * int64_t{sizeof(ImagePointF)}, errorBytes = n * 4;
  if (spansShare(pNext, pointBytes, pPrev, pointBytes) || spansShare(pStatus, n, pPrev, pointBytes) ||
      spansShare(pError, errorBytes, pPrev, pointBytes) ||
      spansShare(pStatus, n, pNext, pointBytes) ||
      spansShare(pError, errorBytes, pNext, pointBytes) || spansShare(pStatus, n, pError, errorBytes))
    return StatusInPlaceNotSupported;
  // A level of the level-major stage wider than the planes' rows (a pyramid
  // whose levels grow again above level u + 1): its derivative rows would
  // overlap one another.  Refused as the planes' step below its row.
  const int32_t u = splitLevel(pPyr1->pRoi, maxLev, state.roiSize);
  if (u < maxLev) {
    const int64_t planeRow = planeRowElements(pPyr1->pRoi, u);
    for (int32_t l = u + 2; l <= maxLev; ++l)
      if (pPyr1->pRoi[l].width > planeRow) return StatusStepError;
  }
  // The run writes the whole work area before it reads the points, the
  // level images and the estimates again: none may share bytes with it.
  const int64_t workBytes = workLayout(DT, state.winSize, state.roiSize).total;
  const RowSpan work{state.pWork, 0, 0, 1, 0, workBytes};
  const auto inWork = [&](const void* p, int64_t bytes) {
    return rowSpansOverlap(RowSpan{p, 0, 0, 1, 0, bytes}, work);
  };
  if (inWork(pPrev, pointBytes) || inWork(pNext, pointBytes) || inWork(pStatus, n) ||
      inWork(pError, errorBytes))
    return StatusInPlaceNotSupported;
  for (int32_t l = 0; l <= maxLev; ++l)
    for (const PyramidRecord* r : pyrs) {
      const ImageSize s = pPyr1->pRoi[l];
      if (rowSpansOverlap(RowSpan{r->pImage[l], r->pStep[l], 0, s.height, 0, s.width * kBytes}, work))
        return StatusInPlaceNotSupported;
    }
  return StatusNoError;
}

template <int32_t DT>
StatusCode track(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2, const ImagePointF* pPrev,
                 ImagePointF* pNext, int8_t* pStatus, float* pError, int32_t numFeat,
                 int32_t winSize, int32_t maxLev, int32_t maxIter, float threshold,
                 OpticalFlowPyrLKState* pState) {
  OXV_CHECK(checkRun<DT>(pPyr1, pPyr2, pPrev, pNext, pStatus, pError, numFeat, winSize, maxLev,
                         maxIter, threshold, pState));
  const OpticalFlowPyrLKState state = loadState(pState);
  // The levels as the checks saw them, copied before anything is written:
  // the outputs and the work area may share bytes with the records' arrays
  // (the run then reads neither again).
  LevelImages levels[127];
  double rate[127];
  for (int32_t l = 0; l <= maxLev; ++l) {
    levels[l] = LevelImages{pPyr1->pImage[l], pPyr1->pStep[l], pPyr2->pImage[l], pPyr2->pStep[l],
                            pPyr1->pRoi[l], nullptr, nullptr, 0};
    rate[l] = pPyr1->pRate[l];
  }
  ImageSize sizes[127];
  for (int32_t l = 0; l <= maxLev; ++l) sizes[l] = levels[l].size;
  const int32_t u = splitLevel(sizes, maxLev, state.roiSize);
  setVector_8u(static_cast<uint8_t>(maxLev + 1), reinterpret_cast<uint8_t*>(pStatus), numFeat);
  const WorkPointers work = carve(&state);

  // Level-major stage.
  if (u < maxLev) {
    const int32_t planeStep = static_cast<int32_t>(planeRowElements(sizes, u) * elementBytes(DT));
    for (int32_t l = maxLev; l > u; --l) {
      const StatusCode st = makePlanes<DT>(levels[l], work, planeStep);
      if (DT == DataType8u && st != StatusNoError) return st;
      LevelImages L = levels[l];
      L.dx = work.planes[0];
      L.dy = work.planes[1];
      L.planeStep = planeStep;
      for (int64_t i = 0; i < numFeat; ++i) {
        if (pStatus[i] != l + 1) continue;
        pStatus[i] = static_cast<int8_t>(l);
        const ImagePointF p{toLevel(pPrev[i].x, rate[l]), toLevel(pPrev[i].y, rate[l])};
        const float gx = toLevel(pNext[i].x, rate[l]), gy = toLevel(pNext[i].y, rate[l]);
        const Refinement r = refineLevel(DT, L, p, gx, gy, work.win, winSize, maxIter, threshold);
        switch (r.outcome) {
          case Outcome::kTracked:
            pNext[i] = ImagePointF{toLevel0(r.gx, rate[l]), toLevel0(r.gy, rate[l])};
            pError[i] = r.error;
            if (l == 0) pStatus[i] = 0;
            break;
          case Outcome::kLostEmpty:
            pNext[i] = ImagePointF{toLevel0(r.gx, rate[l]), toLevel0(r.gy, rate[l])};
            [[fallthrough]];
          default:  // next window, singular, previous window (a NaN point)
            pStatus[i] = static_cast<int8_t>(l + 1);
            pError[i] = 0.0f;
            break;
        }
      }
    }
  }
  if (u < 0) return StatusNoError;

  // Point-major stage.
  const double r1 = u >= 1 ? 1.0 / rate[1] : 1.0;
  for (int64_t i = 0; i < numFeat; ++i) {
    if (pStatus[i] != u + 1) continue;
    float gx = toLevel(pNext[i].x, rate[u]), gy = toLevel(pNext[i].y, rate[u]);
    for (int32_t l = u; l >= 0; --l) {
      pStatus[i] = static_cast<int8_t>(l);
      const ImagePointF p{toLevel(pPrev[i].x, rate[l]), toLevel(pPrev[i].y, rate[l])};
      const Refinement r =
          refineLevel(DT, levels[l], p, gx, gy, work.win, winSize, maxIter, threshold);
      if (r.outcome == Outcome::kTracked) {
        if (l > 0) {
          gx = static_cast<float>(static_cast<double>(r.gx) * r1);
          gy = static_cast<float>(static_cast<double>(r.gy) * r1);
          continue;
        }
        pStatus[i] = 0;
        pNext[i] = ImagePointF{r.gx, r.gy};
        pError[i] = r.error;
        break;
      }
      if (r.outcome == Outcome::kLostEmpty)
        pNext[i] = ImagePointF{toLevel0(r.gx, rate[l]), toLevel0(r.gy, rate[l])};
      pStatus[i] = static_cast<int8_t>(l + 1);
      pError[i] = 0.0f;
      break;
    }
  }
  return StatusNoError;
}

template <int32_t DT>
StatusCode initState(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int32_t winSize,
                     int32_t hint, uint8_t* pStateBuf) {
  OXV_CHECK(checkStateArgs(winSize, roiSize));
  OXV_CHECK(check::notNull(ppState));
  OXV_CHECK(check::notNull(pStateBuf));
  if (stateSize(winSize, roiSize, DT) < 0) return StatusSizeTooLarge;
  const uintptr_t end = reinterpret_cast<uintptr_t>(pStateBuf) + sizeof(OpticalFlowPyrLKState);
  OpticalFlowPyrLKState st{};
  st.roiSize = roiSize;
  st.dataType = DT;
  st.hint = hint;
  st.winSize = winSize;
  st.pWork = pStateBuf + (((end + 15) & ~uintptr_t{15}) - reinterpret_cast<uintptr_t>(pStateBuf));
  std::memcpy(pStateBuf, &st, sizeof st);
  const uint32_t word = checkWord(st);
  std::memcpy(pStateBuf + kCheckWordOffset, &word, sizeof word);
  *ppState = reinterpret_cast<OpticalFlowPyrLKState*>(pStateBuf);
  return StatusNoError;
}

}  // namespace

WorkLayout workLayout(int32_t dataType, int32_t winSize, ImageSize roiSize) {
  const int64_t e = elementBytes(dataType), dw = int64_t{winSize} + 2;
  WorkLayout l{};
  l.window = round32(dw * dw * e);
  l.scratch = round32(dw * winSize * 4);
  l.plane = round32((int64_t{roiSize.width} + 5) * (int64_t{roiSize.height} + 5) * e);
  l.planes = dataType == DataType16u ? 3 : 2;
  const int64_t scharr = dataType == DataType8u ? 32 : 12 * ((int64_t{roiSize.width} + 5 + 15) & ~int64_t{15}) + 32;
  l.total = 4 * l.window + 2 * l.scratch + l.planes * l.plane + scharr;
  return l;
}

}  // namespace oxv::flow

using namespace oxv;
using namespace oxv::flow;

extern "C" OXV_API StatusCode oxviOpticalFlowPyrLKGetSize(int32_t winSize, ImageSize roiSize,
                                                          int32_t dataType, int32_t hint,
                                                          int32_t* pStateSize) {
  (void)hint;
  OXV_CHECK(checkStateArgs(winSize, roiSize));
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType32f)
    return StatusDataTypeError;
  OXV_CHECK(check::notNull(pStateSize));
  const int64_t size = stateSize(winSize, roiSize, dataType);
  if (size < 0) return StatusSizeTooLarge;
  *pStateSize = static_cast<int32_t>(size);
  return StatusNoError;
}

// (name, data type)
#define OXV_OPTICAL_FLOW_VARIANTS(X) \
  X(8u, DataType8u)                  \
  X(16u, DataType16u)                \
  X(32f, DataType32f)

#define OXV_OPTICAL_FLOW_EXPORTS(tn, dt)                                                         \
  extern "C" OXV_API StatusCode oxviOpticalFlowPyrLKInit_##tn##_C1R(                             \
      OpticalFlowPyrLKState** ppState, ImageSize roiSize, int32_t winSize, int32_t hint,         \
      uint8_t* pStateBuf) {                                                                      \
    return initState<dt>(ppState, roiSize, winSize, hint, pStateBuf);                            \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviOpticalFlowPyrLK_##tn##_C1R(                                 \
      const PyramidRecord* pPyr1, const PyramidRecord* pPyr2, const ImagePointF* pPrev,          \
      ImagePointF* pNext, int8_t* pStatus, float* pError, int32_t numFeat, int32_t winSize,      \
      int32_t maxLev, int32_t maxIter, float threshold, OpticalFlowPyrLKState* pState) {         \
    return track<dt>(pPyr1, pPyr2, pPrev, pNext, pStatus, pError, numFeat, winSize, maxLev,      \
                     maxIter, threshold, pState);                                                \
  }
OXV_OPTICAL_FLOW_VARIANTS(OXV_OPTICAL_FLOW_EXPORTS)
