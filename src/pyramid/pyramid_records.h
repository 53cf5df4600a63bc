// Pyramids: the layer-down spec and its smoothing context as Init lays them
// in the caller's spec memory, and the geometry of that memory.
//
// What reads them:
//   - the layer-down run functions: every field of a spec; `ready`,
//     `dataType` and `channels` tell them whether a spec was laid for their
//     member, `srcWidth` / `srcHeight` how large a source it was laid for,
//     `pLevelSizes` which destination sizes follow from it;
//   - the smoothing kernels: the context, reached through `pContext`, and its
//     slice 0 through `pSlices[0]`, which is the context itself (its leading
//     fields are the slice's row tables and taps).
//
// Memory (normal case, k < W and k < H; h = k / 2, c channels, e bytes per
// source element, Wm = max(2k, W), Hm = max(2k, H), W4 = (c * Wm + 3) & ~3,
// W8 = (c * Wm + 7) & ~7; n the steps from W x H down to 1 x 1).  Regions in
// this order, each from a starting point, at the first 32-byte boundary at or
// after it (8-byte where marked); the next starting point is this one plus
// the region's room plus 32 unless noted:
//    1 the record                 at the memory's address as given
//    2 kernel copy                start: right behind the record (its sizeof);
//                                 room k taps
//    3 work area                  8u: 2 W8 Hm + 4 max(W4, Hm);
//                                 16u, 32f: 4 W4 Hm + 4 max(W4, Hm) + 32
//    4 slice table (8-byte)       one pointer
//    5 level sizes (8-byte)       n + 1 entries, from the slice table's start
//                                 plus 8 (8u) or 40 (16u, 32f); the next
//                                 start is this one plus 8n + 32 (16n + 32
//                                 in the _L form)
//    6 context record
//    7 pointer tables             right behind the context record (its
//                                 sizeof), not aligned further: pSrcRows,
//                                 pLeftStrips, pRightStrips, pRingRows,
//                                 k entries each
//    8 ring rows                  k rows of W4 four-byte elements, 4 W4 apart
//                                 (a multiple of 16 bytes, not always of 32)
//    9 left edge strips           k strips of (k + h - 1) c elements,
//                                 32-byte multiples apart; room
//                                 k ((k + h - 1) c e + 32)
//   10 right edge strips          the same
//   11 half taps                  16 (h + 1)
//   12 half taps as f32 (8u, 16u) 16 (h + 1);  all taps x 8 (32f): 32 k
// Small case (otherwise): regions 1 to 3 only, the work area's room
// 4 ((c W + k)(H + k) + max((c W + 3) & ~3, H)) + 32, and `pContext` the first
// 32-byte boundary at or after the work area's starting point plus that room
// plus 32
// (nothing is written there).
//
// Tables 4 and 5 sit at 8-byte boundaries so that their pointer and size
// entries can be read as such; the sizes the queries report leave room for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

// ---- smoothing context ------------------------------------------------------
// Laid only in the normal case.  The row tables hold void* entries: cast each
// to the element type of its rows.
struct PyramidDownFilterContext {
  const void** pSrcRows;  // k slots for source-row pointers; the kernels fill them on every call
  void** pLeftStrips;     // k pointers to left edge strips ((k + h - 1) c source elements each)
  void** pRightStrips;    // k pointers to right edge strips (the same)
  void** pRingRows;       // k pointers to ring rows of W4 four-byte elements (i32, or f32 for 32f)
  const void* pHalfTaps;  // h + 1 16-byte entries, centre first, then taps h + 1 .. k - 1:
                          // 8 x i16 (8u, 16u) or 4 x f32 (32f)
  const float* pHalfTapsF32;    // 8u, 16u: h + 1 entries of 4 x f32, the fixed-point taps as
                                // floats, centre first; 32f: null
  const float* pAllTapsF32x8;   // 32f: k entries of 8 x f32, taps 0 .. k - 1; 8u, 16u: null
  PyramidDownFilterContext* const* pSlices;  // slice table: one entry, this context
  int32_t extraRows;      // additional output rows per smoothing step: 0
  int32_t halvingMode;    // 1: 1.99998 < rate < 2.00002; 11: and 8u/16u kernel 1, 4, 6, ...
                          // of size 5; otherwise 0
};

// The context of the 32f one-channel form with 64-bit sizes.
struct PyramidDownFilterContextL {
  const void** pSrcRows;
  void** pLeftStrips;
  void** pRightStrips;
  void** pRingRows;
  const void* pHalfTaps;        // h + 1 entries of 4 x f32, centre first
  const float* pHalfTapsF32;    // null
  const float* pAllTapsF32x8;   // k entries of 8 x f32
  PyramidDownFilterContextL* const* pSlices;  // slice table: one entry, this context
  int64_t extraRows;            // 0
  int32_t halvingMode;          // 0 or 1
};

// ---- layer-down spec ------------------------------------------------------------
struct PyramidLayerDownSpec {
  void* pKernelCopy;       // k taps, symmetric, normalised: i16 Q13 (8u), i16 Q12 (16u), f32 (32f)
  void* pWork;             // work area: the smoothed source plane, then the resampling scratch
  PyramidDownFilterContext* pContext;  // the context (normal case); small case: where it
                                       // would lie, nothing written there
  ImageSize* pLevelSizes;  // n + 1 sizes from W x H down to 1 x 1 (normal case); small case: null
  int32_t lastLevel;       // n (normal case); not written in the small case
  int32_t kernelSize;      // k, odd, at least 3
  int32_t dataType;        // DataType8u, DataType16u or DataType32f
  int32_t srcWidth;        // W, the source size this spec was laid for
  int32_t srcHeight;       // H
  int32_t mode;            // 2
  float rate;              // the rate given to Init
  int32_t ready;           // 0 while Init works, 1 once this spec is complete
  int32_t channels;        // 1 or 3: the member this spec was laid for
};

// A spec of the 32f one-channel form with 64-bit sizes.
struct PyramidLayerDownSpecL {
  void* pKernelCopy;        // k f32 taps, symmetric, normalised to sum 1
  void* pWork;
  PyramidDownFilterContextL* pContext;
  ImageSizeL* pLevelSizes;  // n + 1 sizes (normal case); small case: null
  int32_t lastLevel;
  int32_t kernelSize;
  int32_t dataType;         // DataType32f
  int64_t srcWidth;
  int64_t srcHeight;
  int32_t mode;             // 2
  float rate;
  int32_t ready;
  int32_t channels;         // 1
};

static_assert(offsetof(PyramidLayerDownSpec, lastLevel) == 32 &&
              offsetof(PyramidLayerDownSpec, ready) == 60 &&
              offsetof(PyramidLayerDownSpec, channels) == 64 && sizeof(PyramidLayerDownSpec) == 72);
static_assert(offsetof(PyramidLayerDownSpecL, dataType) == 40 &&
              offsetof(PyramidLayerDownSpecL, srcWidth) == 48 &&
              offsetof(PyramidLayerDownSpecL, ready) == 72 &&
              offsetof(PyramidLayerDownSpecL, channels) == 76 &&
              sizeof(PyramidLayerDownSpecL) == 80);
static_assert(offsetof(PyramidDownFilterContext, pSlices) == 56 &&
              offsetof(PyramidDownFilterContext, halvingMode) == 68 &&
              sizeof(PyramidDownFilterContext) == 72);
static_assert(offsetof(PyramidDownFilterContextL, extraRows) == 64 &&
              offsetof(PyramidDownFilterContextL, halvingMode) == 72 &&
              sizeof(PyramidDownFilterContextL) == 80);

namespace oxv::pyramid {

// ---- members and the geometry of their spec memory -------------------------------------
// The seven members, in the order of the export table.
enum class LayerDownForm : int32_t { k8uC1, k8uC3, k16uC1, k16uC3, k32fC1, k32fC3, k32fC1L };

// What a member is, and the constants of its spec-size formulas:
//   normal  halfCoefficient h + k (2 c e (k + h) + 4 W4 + kernelCoefficient)
//           + work + 4 max(W4, Hm) [+ 4k for 32f] + normalConstant + 8n (16n _L),
//           work = 2 W8 Hm (8u) or 4 W4 Hm;
//   small   with V = (c W + 7) & ~7 (8u, 16u) or (c W + 3) & ~3 (32f):
//           k (2 c e (k + h) + 4 V + 72) + 4 (c max(V, H) + (V + k)(H + k))
//           + 2k (8u, 16u) or 4k (32f) + smallConstant.
struct LayerDownMember {
  int32_t dataType;           // DataType8u, DataType16u, DataType32f
  int32_t channels;           // 1 or 3
  bool sizesL;                // 64-bit sizes
  int32_t halfCoefficient;
  int32_t kernelCoefficient;
  int32_t normalConstant;
  int32_t smallConstant;
  constexpr int32_t elementBytes() const {
    return dataType == DataType8u ? 1 : dataType == DataType16u ? 2 : 4;
  }
  constexpr int32_t tapBytes() const { return dataType == DataType32f ? 4 : 2; }
  constexpr int64_t recordBytes() const {
    return sizesL ? int64_t{sizeof(PyramidLayerDownSpecL)} : int64_t{sizeof(PyramidLayerDownSpec)};
  }
  constexpr int64_t contextBytes() const {
    return sizesL ? int64_t{sizeof(PyramidDownFilterContextL)}
                  : int64_t{sizeof(PyramidDownFilterContext)};
  }
};

const LayerDownMember& layerDownMember(LayerDownForm form);

// Byte offsets from the start of a spec's memory of the regions Init lays,
// with their rooms.  Offsets depend on the memory's address modulo 32.
struct LayerDownLayout {
  bool normal;                      // k < W and k < H
  int64_t kernelCopy;               // region 2
  int64_t work, workRoom;           // region 3 and its room in bytes
  int64_t context;                  // pContext (normal: region 6; small: the unwritten address)
  // normal case only:
  int64_t sliceTable;               // region 4
  int64_t levelSizes;               // region 5
  int64_t pointerTables;            // region 7: pSrcRows, pLeftStrips, pRightStrips, pRingRows
  int64_t ringRows, ringStride;     // region 8, bytes from one ring row to the next
  int64_t leftStrips, rightStrips;  // regions 9, 10
  int64_t stripStride;              // bytes from one strip to the next
  int64_t halfTaps;                 // region 11
  int64_t lastTaps;                 // region 12: the half taps as f32, or all taps x 8
  int64_t end;                      // one past the last byte laid
};

// The layout for a source W x H, kernel size k, n steps to 1 x 1, spec memory
// at `address`.  Only for sizes the member's query accepts.
LayerDownLayout layerDownLayout(const LayerDownMember& m, int64_t W, int64_t H, int32_t k,
                                int64_t n, uintptr_t address);

// Whether a record is what Init lays at its own address: a member of its data
// type and channel count, mode 2, sizes its query accepts, and its kernel
// copy, work area, context and level table at the offsets of that layout.
// False for memory no Init wrote, a spec moved since, or a record
// overwritten: the runs then refuse it before they follow a pointer out of it.
bool layerDownSpecIntact(const PyramidLayerDownSpec& s, const void* pSpec);
bool layerDownSpecIntact(const PyramidLayerDownSpecL& s, const void* pSpec);

// The room of the work area (region 3) in bytes.
int64_t layerDownWorkRoom(const LayerDownMember& m, int64_t W, int64_t H, int32_t k);

// A spec size as the query reports it (W, H >= 1, k odd >= 3); -1 above 2^63 - 1.
int64_t layerDownSpecSize(const LayerDownMember& m, int64_t W, int64_t H, int32_t k, int64_t n);

}  // namespace oxv::pyramid
