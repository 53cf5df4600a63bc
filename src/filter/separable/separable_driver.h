// Separable filter: the ring walk shared by every driver (integer and float
// paths), and the side-border rule shared by every row kernel.
//
// HOW A DRIVER PLUGS IN ----------------------------------------------------------
// A driver supplies three callables and lets walkRing() decide which rows go
// where (top fill, short images, every border kind and in-memory flag, the
// bottom phase):
//
//   const FilterSeparableSpec spec = readSpec(pSpec);
//   const RingLayout ring = layoutRing(pBuffer, W, spec.kernelWidth, spec.kernelHeight, CH);
//   // Filter `count` consecutive image rows from `firstRow` (negative, or >= H,
//   // for rows taken from the caller's memory) into ring slots
//   // firstSlot ... firstSlot + count - 1 (never past the last slot).
//   auto rowPass = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
//     const ImageSizeL size{W, count};
//     myRowPass(rowAt(pSrc, srcStep, firstRow), srcStep, ring.rows + firstSlot, &size, ...,
//               ring.scratch);
//   };
//   // Write destination row `dstRow` from the window whose top row is in slot
//   // `ringStart`; tap k reads slot (ringStart + k) mod kh.
//   auto columnPass = [&](int64_t dstRow, int32_t ringStart) {
//     myColumnPass(ring.rows, rowAt(pDst, dstStep, dstRow), ..., ringStart);
//   };
//   // Fill `elements` floats of a slot with the constant row (channels
//   // interleaved); fillConstantRow() does the writing.
//   auto constantRow = [&](float* slot, int64_t elements) {
//     fillConstantRow(slot, elements, values, CH);
//   };
//   return walkRing(ring, H, borderType, rowPass, columnPass, constantRow);
//
// simd::enabled() asks the processor on every call (slow under
// virtualisation): ask it once per driver call and hand the answer to the
// passes, never per row.
// The driver never reads the source or writes the destination itself; slots
// standing for rows that are already in the ring (replicated or mirrored rows
// above the image, of a short first window and below the image) are copied
// here, which gives the same values as filtering the row again.  So every
// source row is read once, row y by the time destination row y - (kh - 1 - A)
// is written, which lets a caller filter in place (see
// checkSeparableArguments).  Constant rows and copies cover the W * ch floats
// the passes use; nothing reads the rest of a slot.  The float path computes
// its own constant values (sum of float coefficients times the border value).
// Row kernels build their row ends with sidePixel()/extendRow() below.
// ---------------------------------------------------------------------------
#pragma once
#include <cstdint>
#include <cstring>

#include "border/border_index.h"
#include "oxvcv.h"

namespace oxv::separable {

// The work buffer carved into ring-row pointers, ring rows and scratch.  The
// layout starts at the first 64-byte boundary of the buffer so that pointers
// and floats are aligned whatever address the caller gave; the shift (at most
// 63 bytes) comes out of the scratch, which the size query makes at least
// 256 bytes per row tap.
struct RingLayout {
  float** rows = nullptr;     // kh pointers; rows[s] is slot s
  int32_t kernelHeight = 0;   // kh
  int64_t rowElements = 0;    // L = (W + kw - 1) * ch floats per slot
  int64_t usedElements = 0;   // W * ch floats written by a row pass
  uint8_t* scratch = nullptr; // behind the last slot
};

inline constexpr uintptr_t kRingAlignment = 64;

inline RingLayout layoutRing(uint8_t* pBuffer, int64_t width, int32_t kernelWidth,
                             int32_t kernelHeight, int channels) {
  RingLayout ring;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(pBuffer);
  uint8_t* base = pBuffer + ((kRingAlignment - addr % kRingAlignment) % kRingAlignment);
  ring.rows = reinterpret_cast<float**>(base);
  ring.kernelHeight = kernelHeight;
  ring.rowElements = (width + kernelWidth - 1) * channels;
  ring.usedElements = width * channels;
  uint8_t* slot = base + 8 * static_cast<int64_t>(kernelHeight);
  for (int32_t s = 0; s < kernelHeight; ++s)
    ring.rows[s] = reinterpret_cast<float*>(slot + static_cast<int64_t>(s) * ring.rowElements * 4);
  ring.scratch = slot + static_cast<int64_t>(kernelHeight) * ring.rowElements * 4;
  return ring;
}

// The same ring with every slot on a 64-byte boundary (the pointers padded to
// 64 bytes, each slot to 16 floats), so that the column pass never loads
// across a cache line, when a work buffer of bufferBytes holds it with at
// least scratchBytes of scratch behind the last slot; otherwise layoutRing().
inline RingLayout layoutAlignedRing(uint8_t* pBuffer, int64_t bufferBytes, int64_t width,
                                    int32_t kernelWidth, int32_t kernelHeight, int channels,
                                    int64_t scratchBytes) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(pBuffer);
  const int64_t shift = static_cast<int64_t>((kRingAlignment - addr % kRingAlignment) % kRingAlignment);
  const int64_t pointerBytes = (8 * int64_t{kernelHeight} + 63) / 64 * 64;
  const int64_t rowElements = (width + kernelWidth - 1) * channels;
  const int64_t pitch = (rowElements + 15) / 16 * 16;
  const __int128 need = __int128{shift} + pointerBytes +
                        __int128{kernelHeight} * pitch * 4 + scratchBytes;
  if (need > bufferBytes) return layoutRing(pBuffer, width, kernelWidth, kernelHeight, channels);
  RingLayout ring;
  uint8_t* base = pBuffer + shift;
  ring.rows = reinterpret_cast<float**>(base);
  ring.kernelHeight = kernelHeight;
  ring.rowElements = rowElements;
  ring.usedElements = width * channels;
  uint8_t* slot = base + pointerBytes;
  for (int32_t s = 0; s < kernelHeight; ++s)
    ring.rows[s] = reinterpret_cast<float*>(slot + static_cast<int64_t>(s) * pitch * 4);
  ring.scratch = slot + static_cast<int64_t>(kernelHeight) * pitch * 4;
  return ring;
}

// The packed layout with each slot moved, inside its own L floats, to the
// first cache-line boundary (else the first 32-byte boundary) that still
// leaves it the W * ch floats the passes use: a slot has (kw - 1) * ch
// floats to spare.  The pointers, the slots' places and the scratch stay
// those of layoutRing(); the column pass's aligned loads then split no line.
inline RingLayout layoutRingAlignedInSlots(uint8_t* pBuffer, int64_t width, int32_t kernelWidth,
                                           int32_t kernelHeight, int channels) {
  RingLayout ring = layoutRing(pBuffer, width, kernelWidth, kernelHeight, channels);
  const int64_t spare = (ring.rowElements - ring.usedElements) * 4;
  for (int32_t s = 0; s < kernelHeight; ++s) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(ring.rows[s]);
    for (const uintptr_t a : {uintptr_t{64}, uintptr_t{32}}) {
      const uintptr_t shift = (a - at % a) % a;
      if (static_cast<int64_t>(shift) <= spare) {
        ring.rows[s] = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(ring.rows[s]) + shift);
        break;
      }
    }
  }
  return ring;
}

// Every element of channel c of the slot (elements, channels interleaved)
// takes values[c].
inline void fillConstantRow(float* slot, int64_t elements, const float* values, int channels) {
  if (channels == 1) {
    for (int64_t e = 0; e < elements; ++e) slot[e] = values[0];
    return;
  }
  for (int64_t e = 0; e < elements; e += channels)
    for (int c = 0; c < channels; ++c) slot[e + c] = values[c];
}

// Copies the written part of slot `from` into slot `to`.
inline void copySlot(const RingLayout& ring, int64_t to, int64_t from) {
  std::memcpy(ring.rows[to], ring.rows[from], static_cast<size_t>(ring.usedElements) * 4);
}

// Rows outside the image, vertically: the in-memory flag of a side decides
// before the kind; a mirrored side folds about rows 0 and H-1 without
// repeating them (an image one row high repeats its row).
inline constexpr int32_t kBorderKindMask = 0x0F;

enum class RowSource { kImage, kMemory, kConstant, kBad };

struct RowChoice {
  RowSource source;
  int64_t row;  // image row (kImage) or memory row (kMemory)
};

inline RowChoice chooseRow(int64_t y, int64_t height, int32_t borderType) {
  if (y >= 0 && y < height) return {RowSource::kImage, y};
  const bool inMemory = y < 0 ? (borderType & BorderInMemTop) != 0
                              : (borderType & BorderInMemBottom) != 0;
  if (inMemory) return {RowSource::kMemory, y};
  switch (borderType & kBorderKindMask) {
    case BorderReplicate: return {RowSource::kImage, replicateIndex(y, height)};
    case BorderMirror: return {RowSource::kImage, mirrorIndex(y, height)};
    case BorderConst: return {RowSource::kConstant, 0};
    default: return {RowSource::kBad, 0};
  }
}

// A walk without paired steps.
struct NoPairedSteps {
  bool operator()(int64_t, int32_t, int64_t) const { return false; }
};

// The ring walk.  Slot (y + A) mod kh holds row y while y is in the window,
// A = (kh - 1) / 2; destination row j uses rows j - A ... j - A + kh - 1.
// Where destination rows j and j + 1 both follow and the row that enters for
// j + 1 is read from the source, pairPass(j, j mod kh, that row) may write
// both: it fills the row into slot j mod kh once destination row j no longer
// needs the row there, or returns false to leave both to the single steps.
template <typename RowPass, typename ColumnPass, typename ConstantRow,
          typename PairPass = NoPairedSteps>
StatusCode walkRing(const RingLayout& ring, int64_t height, int32_t borderType,
                    RowPass&& rowPass, ColumnPass&& columnPass, ConstantRow&& constantRow,
                    PairPass&& pairPass = NoPairedSteps{}) {
  const int32_t kh = ring.kernelHeight;
  const int64_t anchor = (kh - 1) / 2;
  const int64_t below = kh - 1 - anchor;  // rows under the centre row
  const bool inTop = (borderType & BorderInMemTop) != 0;
  const bool inBottom = (borderType & BorderInMemBottom) != 0;
  const int32_t kind = borderType & kBorderKindMask;
  const bool kindBuilds = kind == BorderReplicate || kind == BorderMirror || kind == BorderConst;

  // Initial window: rows -A ... below.  Rows from H on are read only from
  // memory; otherwise the first run stops at the last image row.
  int64_t lastRead = below;
  if (!inBottom && lastRead > height - 1) lastRead = height - 1;
  if (inTop) {
    rowPass(-anchor, 0, lastRead + anchor + 1);
  } else {
    if (anchor > 0 && !kindBuilds) return StatusBorderError;
    rowPass(0, static_cast<int32_t>(anchor), lastRead + 1);
    // Rows above the image: replicate and mirror name image rows 0 ... A, all
    // of which the run above has just filtered; their slots are copied.
    for (int64_t s = 0; s < anchor; ++s) {
      const RowChoice c = chooseRow(s - anchor, height, borderType);
      if (c.source == RowSource::kConstant)
        constantRow(ring.rows[s], ring.usedElements);
      else
        copySlot(ring, s, c.row + anchor);
    }
  }
  // Short image: the rows of the first window below the image that were not
  // read from memory take the content of the rows they stand for.
  if (lastRead < below) {
    if (!kindBuilds) return StatusBorderError;
    for (int64_t y = lastRead + 1; y <= below; ++y) {
      float* slot = ring.rows[y + anchor];
      const RowChoice c = chooseRow(y, height, borderType);
      if (c.source == RowSource::kConstant)
        constantRow(slot, ring.usedElements);
      else
        copySlot(ring, y + anchor, c.row + anchor);
    }
  }
  columnPass(0, 0);

  // Steady state and bottom phase: row j + below enters the slot that row
  // j - 1 - A has just left.
  for (int64_t j = 1; j < height; ++j) {
    const int64_t y = j + below;
    const int32_t slot = static_cast<int32_t>((j - 1) % kh);
    if (y < height || inBottom) {
      rowPass(y, slot, 1);
    } else {
      const RowChoice c = chooseRow(y, height, borderType);
      if (c.source == RowSource::kBad) return StatusBorderError;
      if (c.source == RowSource::kConstant) {
        constantRow(ring.rows[slot], ring.usedElements);
      } else {
        // A replicated or mirrored row below the image is an image row of
        // the window (rows j - 1 - A ... j - 1 + below): its slot is copied,
        // so no source row is read after destination rows are written.
        const int32_t from = static_cast<int32_t>((c.row + anchor) % kh);
        if (from != slot) copySlot(ring, slot, from);
      }
    }
    const int32_t start = static_cast<int32_t>(j % kh);
    if (j + 1 < height && (y + 1 < height || inBottom) && pairPass(j, start, y + 1)) {
      ++j;
      continue;
    }
    columnPass(j, start);
  }
  return StatusNoError;
}

// ---- side borders of one row (all row kernels) ---------------------------------
// Extended row of a row of w pixels for a kernel of kw taps: anchor a =
// (kw - 1) / 2 pixels on the left, r = kw - 1 - a on the right.
struct SideReach {
  int64_t left;   // a
  int64_t right;  // r
};
constexpr SideReach sideReach(int64_t kernelWidth) {
  return {(kernelWidth - 1) / 2, kernelWidth - 1 - (kernelWidth - 1) / 2};
}

// Where pixel m of the extended row (m < 0 or m >= w) comes from: an index
// relative to the row start, inside the row or in the caller's memory beside
// it (as far as that side's flag allows), or the border value.
//  - BorderInMemLeft / BorderInMemRight (also BorderInMem): that side reads memory.
//  - BorderConst: the border value.
//  - BorderReplicate: the end pixel.
//  - BorderMirror: reflection without repeating the end pixel; a reflection that
//    leaves a row shorter than the kernel reads the other side's memory when
//    that side is flagged (within its depth), else folds with period 2w - 2;
//    a one-pixel row repeats its pixel.
struct SidePixel {
  bool constant;
  int64_t index;
};

inline SidePixel sidePixel(int64_t m, int64_t w, SideReach reach, int32_t borderType) {
  const bool left = m < 0;
  const bool memLeft = (borderType & BorderInMemLeft) != 0;
  const bool memRight = (borderType & BorderInMemRight) != 0;
  if (left ? memLeft : memRight) return {false, m};
  switch (borderType & kBorderKindMask) {
    case BorderConst: return {true, 0};
    case BorderMirror: {
      const int64_t reflected = left ? -m : (w - 1) + (w - 1 - m);
      if (reflected >= 0 && reflected < w) return {false, reflected};
      if (reflected >= w && memRight && reflected <= w - 1 + reach.right) return {false, reflected};
      if (reflected < 0 && memLeft && reflected >= -reach.left) return {false, reflected};
      return {false, mirrorIndex(m, w)};
    }
    default:  // BorderReplicate
      return {false, left ? 0 : w - 1};
  }
}

// Writes pixels from ... to-1 of the extended row (CH interleaved elements
// each) to out.  row points at pixel 0; borderValues holds CH values.
template <typename T, int CH>
void extendRow(const T* row, int64_t w, int64_t from, int64_t to, SideReach reach,
               int32_t borderType, const T* borderValues, T* out) {
  for (int64_t m = from; m < to; ++m, out += CH) {
    if (m >= 0 && m < w) {
      for (int c = 0; c < CH; ++c) out[c] = row[m * CH + c];
      continue;
    }
    const SidePixel p = sidePixel(m, w, reach, borderType);
    for (int c = 0; c < CH; ++c) out[c] = p.constant ? borderValues[c] : row[p.index * CH + c];
  }
}

}  // namespace oxv::separable
