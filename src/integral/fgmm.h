// Gaussian-mixture background model: the state header, its layout, the
// state size and the per-pixel update.
//
// The state lives in the caller's buffer from its first 32-byte boundary A:
// a 128-byte header (FgmmHeader), one component count per pixel, three
// tables of plane addresses, and per component a weight plane (rank k), a
// vector plane (slot s: mean R, G, B and variance) and a slot plane (rank k
// -> slot).  Reordering ranks swaps weights and slots; vectors never move.
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

namespace oxv::integral {

struct FgmmHeader {
  uint32_t frameCount;          // 0x00: Foreground calls since Init
  int32_t width, height;        // 0x04: the region size Init laid out
  uint8_t zero0[20];            // 0x0C
  uint8_t* counts;              // 0x20: A + 0x80
  uint32_t frameWindow;         // 0x28
  float initialVariance;        // 0x2C
  float minVariance;            // 0x30
  float maxVariance;            // 0x34
  float backgroundThreshold;    // 0x38
  float backgroundRatio;        // 0x3C
  float matchThreshold;         // 0x40
  float complexityReduction;    // 0x44
  uint32_t componentCount;      // 0x48: components in use
  uint8_t shadowValue;          // 0x4C
  uint8_t shadowDetection;      // 0x4D
  uint8_t pad[2];               // 0x4E
  float shadowTau;              // 0x50
  uint32_t maxComponents;       // 0x54: capacity
  float** weightPlanes;         // 0x58
  float** vectorPlanes;         // 0x60
  int32_t** slotPlanes;         // 0x68
  uint8_t zero1[16];            // 0x70
};
static_assert(sizeof(FgmmHeader) == 128, "header layout");
static_assert(offsetof(FgmmHeader, counts) == 0x20 && offsetof(FgmmHeader, frameWindow) == 0x28 &&
                  offsetof(FgmmHeader, componentCount) == 0x48 &&
                  offsetof(FgmmHeader, shadowTau) == 0x50 &&
                  offsetof(FgmmHeader, weightPlanes) == 0x58 &&
                  offsetof(FgmmHeader, slotPlanes) == 0x68,
              "header offsets");

// Where everything lies for P pixels and K components, from A.
struct FgmmLayout {
  FgmmHeader* header;
  uint8_t* counts;
  float** weightTable;
  float** vectorTable;
  int32_t** slotTable;
  float* weights;  // plane k at weights + k * P
  float* vectors;  // plane s at vectors + 4 * s * P
  int32_t* slots;  // plane k at slots + k * P
  int64_t bytes;   // from A to the end of the last slot plane
};

// The layout of a state buffer; pixels and components already checked.
FgmmLayout fgmmLayout(uint8_t* buffer, int64_t pixels, int64_t components);

// The buffer size for a region and capacity: null size -8, width or height
// below 1 -6, maxComponents below 1 or above 255 -5, a size above 2^31 - 1
// -232 (formed in 64 bits).
StatusCode fgmmStateSize(ImageSize roiSize, int32_t maxComponents, int32_t* size);

// The per-call values of the update.
struct FgmmRates {
  float a, b, q, limit;
};

struct FgmmParams {
  int64_t pixels;
  uint32_t components;  // N, components in use (1 .. capacity)
  float initialVariance, minVariance, maxVariance;
  float backgroundThreshold, backgroundRatio, matchThreshold;
  uint8_t shadowValue, shadowDetection;
  float shadowTau;
  int64_t capacity;  // maxComponents of the state
};

// One row of n pixels from pixel index p0: update and mask bytes.
using FgmmRowFn = void (*)(const FgmmLayout&, const FgmmParams&, const FgmmRates&, int64_t p0,
                           const uint8_t* in, uint8_t* out, int64_t n);
void plainFgmmRow(const FgmmLayout& s, const FgmmParams& prm, const FgmmRates& k, int64_t p0,
                  const uint8_t* in, uint8_t* out, int64_t n);
// The row compiled for a target that fuses multiply-adds, or null.
FgmmRowFn vectorFgmmRow();

}  // namespace oxv::integral
