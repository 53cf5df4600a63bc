// Gradient segmentation of 8u sources (one or three channels) on 8u
// markers: a priority flood over 256 first-in first-out levels of the
// pixel difference (the absolute difference, or the largest of the three
// channels' absolute differences).
//
// Buffer, from pBuffer rounded up to 16: w * h queue nodes of 16 bytes
// (segmentation/level_queues.h), then the work copy of the markers, rows
// of exactly w bytes, whose outer ring is set to 255.  Only inner pixels
// holding 0 are queued (turning them to 255), so neighbours never leave
// the copy and no pixel is queued twice.
//
// Neighbours, in this order: left, right, up, down, then for NormKindInf
// up-left, up-right, down-left, down-right.  Values: 0 unlabelled, 1..253
// labels, 254 the boundary value (a label that loses ties), 255 a barrier.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "segmentation/level_queues.h"
#include "segmentation/watershed_32f.h"

namespace oxv::watershed {
namespace {

using segmentation::kQueueLevels;
using segmentation::LevelQueues;
using segmentation::QueueNode;

inline bool isLabel(uint8_t v) { return v >= 1 && v <= 254; }

// Bits of a word of 8 copy bytes, nonzero in the bytes holding a label: a
// byte is 0 or 255 exactly when its eight bits are equal.
inline uint64_t labelBits(uint64_t word) {
  return (word ^ (word >> 1)) & 0x7F7F7F7F7F7F7F7Full;
}
inline uint64_t load8(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

template <int kChannels>
inline int difference(const uint8_t* a, const uint8_t* b) {
  int d = std::abs(int{a[0]} - int{b[0]});
  for (int c = 1; c < kChannels; ++c) {
    const int e = std::abs(int{a[c]} - int{b[c]});
    d = e > d ? e : d;
  }
  return d;
}

template <int kChannels, int kReach>
void flood(const uint8_t* src, int64_t srcStep, uint8_t* copy, int64_t w, int64_t h,
           int32_t flag, LevelQueues& q) {
  const int64_t at[8] = {-1, 1, -w, w, -w - 1, -w + 1, w - 1, w + 1};
  const int64_t s = srcStep, c = kChannels;
  const int64_t srcAt[8] = {-c, c, -s, s, -s - c, -s + c, s - c, s + c};

  // Seeding, in raster order over the inner pixels; eight pixels whose
  // neighbours hold no label are passed over at once.
  for (int64_t y = 1; y + 1 < h; ++y) {
    const uint8_t* const up = copy + (y - 1) * w;
    const uint8_t* const row = copy + y * w;
    const uint8_t* const down = copy + (y + 1) * w;
    for (int64_t x = 1; x + 1 < w;) {
      int64_t stop = x + 1;
      if (x + 9 <= w) {  // bytes x - 1 .. x + 8 are in the rows
        uint64_t any = labelBits(load8(row + x - 1)) | labelBits(load8(row + x + 1)) |
                       labelBits(load8(up + x)) | labelBits(load8(down + x));
        if constexpr (kReach == 8)
          any |= labelBits(load8(up + x - 1)) | labelBits(load8(up + x + 1)) |
                 labelBits(load8(down + x - 1)) | labelBits(load8(down + x + 1));
        if (any == 0) {
          x += 8;
          continue;
        }
        stop = x + 8;
      }
      for (; x < stop; ++x) {
        const int64_t i = y * w + x;
        if (copy[i] != 0) continue;
        const int64_t si = y * s + x * c;
        int level = 256;
        for (int k = 0; k < kReach; ++k) {
          if (!isLabel(copy[i + at[k]])) continue;
          const int d = difference<kChannels>(src + si, src + si + srcAt[k]);
          level = d < level ? d : level;
        }
        if (level == 256) continue;
        q.push(level, static_cast<uint32_t>(i), si);
        copy[i] = 255;
      }
    }
  }
  if (q.used == 0) return;

  const int markReach = (flag & WatershedFlagBorder8) != 0   ? 8
                        : (flag & WatershedFlagBorder4) != 0 ? 4
                                                              : 0;
  int level = 0;
  for (;;) {
    while (level < kQueueLevels && q.empty(level)) ++level;
    if (level == kQueueLevels) break;
    const QueueNode node = q.pop(level);
    const int64_t i = node.index;
    const uint8_t* const ps = src + node.src;
    // The neighbours as the bytes of one word; one label value (or none)
    // when every label byte equals the first.
    uint8_t v[kReach];
    uint64_t word = 0;
    for (int k = 0; k < kReach; ++k) {
      v[k] = copy[i + at[k]];
      word |= uint64_t{v[k]} << (8 * k);
    }
    const uint64_t bits = labelBits(word);
    const unsigned firstLabel =
        static_cast<uint8_t>(word >> (__builtin_ctzll(bits | uint64_t{1} << 63) & ~7));
    const uint64_t labelBytes =
        ((((bits + 0x7F7F7F7F7F7F7F7Full) | bits) & 0x8080808080808080ull) >> 7) * 0xFF;
    uint8_t chosen;
    int markFrom = 0;
    if (((word ^ (firstLabel * 0x0101010101010101ull)) & labelBytes) == 0) {
      // No label, or one label value: it wins whatever the differences, and
      // no neighbour it was chosen among holds another label.
      chosen = bits == 0 ? 0 : static_cast<uint8_t>(firstLabel);
      markFrom = kReach;
    } else {
      // The smallest difference wins; among equal ones the last that is not 254.
      int best = 256;
      chosen = 0;
      for (int k = 0; k < kReach; ++k) {
        if (!isLabel(v[k])) continue;
        const int d = difference<kChannels>(ps, ps + srcAt[k]);
        if (d < best || (d == best && v[k] != 254)) {
          best = d;
          chosen = v[k];
        }
      }
    }
    for (int k = markFrom; k < markReach; ++k) {
      const uint8_t m = copy[i + at[k]];
      if (m >= 1 && m <= 253 && m != chosen) {
        chosen = 254;
        break;
      }
    }
    copy[i] = chosen;
    for (int k = 0; k < kReach; ++k) {
      if (v[k] != 0) continue;
      const int64_t n = i + at[k];
      const int d = difference<kChannels>(ps, ps + srcAt[k]);
      q.push(d, static_cast<uint32_t>(n), node.src + srcAt[k]);
      copy[n] = 255;
      level = d < level ? d : level;
    }
  }
}

}  // namespace

StatusCode gradientBufferSize(ImageSize roi, int64_t* bytes) {
  OXV_CHECK(check::size(roi.width, roi.height));
  const Checked n = Checked(roi.width) * roi.height * 17 + 115;
  OXV_CHECK(n.status());
  OXV_CHECK(check::fitsInt32(n.value()));
  *bytes = n.value();
  return StatusNoError;
}

StatusCode segmentGradient_8u_IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                 int32_t markerStep, ImageSize roi, NormKind norm, int32_t flag,
                                 uint8_t* pBuffer, int channels) {
  OXV_CHECK(check::notNull(pSrc, pMarker, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, channels));
  OXV_CHECK(check::stepCovers(markerStep, roi.width, 1));
  if (static_cast<uint32_t>(norm) > 1u) return StatusBadArgument;
  int64_t bytes = 0;
  OXV_CHECK(gradientBufferSize(roi, &bytes));
  RowSpan src, marker, buffer;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, roi.height - 1, roi.width, channels, 0, 0, &src));
  OXV_CHECK(check::planeSpan(pMarker, markerStep, 0, roi.height - 1, roi.width, 1, 0, 0, &marker));
  OXV_CHECK(check::planeSpan(pBuffer, bytes, 0, 0, bytes, 1, 0, 0, &buffer));
  // The copy is written before the markers are all read and before the
  // source is read.  The markers are written only after the last source
  // read, so a source sharing bytes with them reads as separate planes.
  if (rowSpansOverlap(buffer, src) || rowSpansOverlap(buffer, marker))
    return StatusInPlaceNotSupported;

  const int64_t w = roi.width, h = roi.height;
  uint8_t* const start = pBuffer + ((16 - reinterpret_cast<uintptr_t>(pBuffer) % 16) % 16);
  LevelQueues q(reinterpret_cast<QueueNode*>(start));
  uint8_t* const copy = start + 16 * w * h;
  for (int64_t y = 0; y < h; ++y) std::memcpy(copy + y * w, rowAt(pMarker, markerStep, y), w);
  std::memset(copy, 255, w);
  std::memset(copy + (h - 1) * w, 255, w);
  for (int64_t y = 1; y + 1 < h; ++y) copy[y * w] = copy[y * w + w - 1] = 255;
  if (w >= 3 && h >= 3) {
    const bool eight = norm == NormKindInf;
    if (channels == 3)
      eight ? flood<3, 8>(pSrc, srcStep, copy, w, h, flag, q)
            : flood<3, 4>(pSrc, srcStep, copy, w, h, flag, q);
    else
      eight ? flood<1, 8>(pSrc, srcStep, copy, w, h, flag, q)
            : flood<1, 4>(pSrc, srcStep, copy, w, h, flag, q);
  }
  if (q.used == 0) return StatusNoError;
  for (int64_t y = 0; y < h; ++y) std::memcpy(rowAt(pMarker, markerStep, y), copy + y * w, w);
  return StatusNoError;
}

}  // namespace oxv::watershed
