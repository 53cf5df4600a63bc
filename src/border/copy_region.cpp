// Region copies: checked forms by pixel size, the 64-bit-size byte copy, the
// keep-channel-3 copies, and copyByteRows with its row kernels.
#include <cstring>

#include "border/border.h"
#include "border/border_kernels.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "frame/vector.h"

namespace oxv {
namespace {

// ---- row kernels: (src, srcStep, dst, dstStep, widthBytes, height) ----------
// Each writes exactly bytes 0 .. widthBytes-1 of every destination row and
// reads exactly those of every source row; rows are walked first to last
// unless stated.  Steps are signed.

template <size_t kPiece>
inline void movePiece(uint8_t* d, const uint8_t* s) {
  std::memcpy(d, s, kPiece);
}

// Rows of 1 to 511 bytes: one fixed sequence of moves per width, chosen once
// for all rows, overlapping moves in place of byte tails.
void copyRowsNarrow(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, int64_t w, int64_t h) {
  auto rows = [&](auto moveRow) {
    for (int64_t r = 0; r < h; ++r, s += ss, d += ds) moveRow(d, s);
  };
  if (w < 4) {
    rows([w](uint8_t* dr, const uint8_t* sr) {
      for (int64_t i = 0; i < w; ++i) dr[i] = sr[i];
    });
  } else if (w < 8) {
    rows([w](uint8_t* dr, const uint8_t* sr) {
      uint32_t a, b;
      std::memcpy(&a, sr, 4);
      std::memcpy(&b, sr + w - 4, 4);
      std::memcpy(dr, &a, 4);
      std::memcpy(dr + w - 4, &b, 4);
    });
  } else if (w < 16) {
    rows([w](uint8_t* dr, const uint8_t* sr) {
      uint64_t a, b;
      std::memcpy(&a, sr, 8);
      std::memcpy(&b, sr + w - 8, 8);
      std::memcpy(dr, &a, 8);
      std::memcpy(dr + w - 8, &b, 8);
    });
  } else if (w < 32) {
    rows([w](uint8_t* dr, const uint8_t* sr) {
      uint8_t a[16], b[16];
      std::memcpy(a, sr, 16);
      std::memcpy(b, sr + w - 16, 16);
      std::memcpy(dr, a, 16);
      std::memcpy(dr + w - 16, b, 16);
    });
  } else if (w < 64) {
    rows([w](uint8_t* dr, const uint8_t* sr) {
      uint8_t a[32], b[32];
      std::memcpy(a, sr, 32);
      std::memcpy(b, sr + w - 32, 32);
      std::memcpy(dr, a, 32);
      std::memcpy(dr + w - 32, b, 32);
    });
  } else {
    const int64_t blocks = w / 64;
    const bool tail = (w % 64) != 0;
    rows([w, blocks, tail](uint8_t* dr, const uint8_t* sr) {
      for (int64_t k = 0; k < blocks; ++k) movePiece<64>(dr + 64 * k, sr + 64 * k);
      if (tail) movePiece<64>(dr + w - 64, sr + w - 64);
    });
  }
}

// Wide rows with ordinary stores (the aligned and the unaligned kernel: the
// library's vector copy aligns the destination itself).
void copyRowsCached(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, int64_t w, int64_t h) {
  for (int64_t r = 0; r < h; ++r, s += ss, d += ds) std::memcpy(d, s, static_cast<size_t>(w));
}

// Rows from the last to the first, each from its end to its start, with
// ordinary stores: for a destination lying just above the source within a
// page.  pDst, the step and w are multiples of 32.
void copyRowsNear(const uint8_t* s, int64_t step, uint8_t* d, int64_t w, int64_t h) {
  for (int64_t r = h - 1; r >= 0; --r) {
    const uint8_t* sr = s + r * step;
    uint8_t* dr = d + r * step;
    int64_t end = w;
    const int64_t t = reinterpret_cast<uintptr_t>(dr + end) & 63;  // 0 or 32
    if (t != 0) {
      copyKernel_8u(sr + end - t, dr + end - t, t);
      end -= t;
    }
    const int64_t blocks = end & ~int64_t{63};
    const int64_t head = end - blocks;
    if (blocks > 0) copyBlocks64Backward(sr + head, dr + head, blocks);
    if (head > 0) copyKernel_8u(sr, dr, head);
  }
}

// Rows of at least 512 bytes with non-temporal stores for the whole 64-byte
// lines of the destination; heads and tails ordinary.  No fence.
void copyRowsStream(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, int64_t w, int64_t h) {
  for (int64_t r = 0; r < h; ++r, s += ss, d += ds) copyBytesStreamed(s, d, w);
}

inline bool multipleOf(int64_t v, int64_t m) { return (v & (m - 1)) == 0; }
inline bool multipleOf(const void* p, int64_t m) {
  return (reinterpret_cast<uintptr_t>(p) & static_cast<uintptr_t>(m - 1)) == 0;
}

constexpr int64_t kNarrowLimit = 512;
constexpr int64_t kStreamFloor = 0x300001;

template <int64_t kPixelBytes>
StatusCode copyRegionForm(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,
                          ImageSize roi) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  copyByteRows(pSrc, srcStep, pDst, dstStep, int64_t{roi.width} * kPixelBytes, roi.height);
  return StatusNoError;
}

template <typename T, void (*kKernel)(const T*, T*, int64_t)>
StatusCode copyRegionAC4(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roi) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t count = 4 * int64_t{roi.width};
  const int64_t rowBytes = count * static_cast<int64_t>(sizeof(T));
  if (srcStep == rowBytes && dstStep == rowBytes) {
    kKernel(pSrc, pDst, count * roi.height);
    return StatusNoError;
  }
  for (int64_t y = 0; y < roi.height; ++y)
    kKernel(rowAt(pSrc, srcStep, y), rowAt(pDst, dstStep, y), count);
  return StatusNoError;
}

}  // namespace

void copyByteRows(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                  int64_t widthBytes, int64_t height) {
  const auto* s = static_cast<const uint8_t*>(pSrc);
  auto* d = static_cast<uint8_t*>(pDst);
  // A plane copied onto itself stays as it is.
  if (s == d && srcStep == dstStep) return;
  // Regions too large to exist fall in the first case without wrapping.
  int64_t total = 0;
  if (__builtin_mul_overflow(widthBytes, height, &total)) total = INT64_MAX;

  auto streamRows = [&] {
    copyRowsStream(s, srcStep, d, dstStep, widthBytes, height);
    borderk::storeFence();
  };

  if (total > kInt32Max) {
    if (widthBytes < kNarrowLimit) return copyRowsNarrow(s, srcStep, d, dstStep, widthBytes, height);
    return streamRows();
  }
  if (widthBytes == srcStep && widthBytes == dstStep) {
    copyBytesLarge(s, d, total);
    return;
  }
  if (widthBytes < kNarrowLimit) return copyRowsNarrow(s, srcStep, d, dstStep, widthBytes, height);
  if (total >= kStreamFloor) {
    int32_t cache = 0;
    if (queryMaxCacheSize(&cache) && (cache >> 1) <= total) return streamRows();
  }
  if (!multipleOf(d, 32) || !multipleOf(dstStep, 32) || !multipleOf(widthBytes, 32))
    return copyRowsCached(s, srcStep, d, dstStep, widthBytes, height);
  const uint32_t pageGap = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d) & 4095) -
                           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s) & 4095);
  if (srcStep == dstStep && pageGap < 160) return copyRowsNear(s, srcStep, d, widthBytes, height);
  copyRowsCached(s, srcStep, d, dstStep, widthBytes, height);
}

#define OXV_DEFINE_COPY_REGION(name, pixelBytes)                                         \
  StatusCode copyRegion_##name(const void* pSrc, int32_t srcStep, void* pDst,         \
                               int32_t dstStep, ImageSize roiSize) {                  \
    return copyRegionForm<pixelBytes>(pSrc, srcStep, pDst, dstStep, roiSize);         \
  }
OXV_COPY_REGION_FORMS(OXV_DEFINE_COPY_REGION)
#undef OXV_DEFINE_COPY_REGION

StatusCode copyRegion_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                        const ImageSizeL* pSize) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSize));
  const int64_t w = pSize->width;
  const int64_t h = pSize->height;
  OXV_CHECK(check::size(w, h));
  if (pSrc == pDst && srcStep == dstStep) return StatusNoError;
  constexpr int64_t kPiece = 0x40000000;
  const auto* s = static_cast<const uint8_t*>(pSrc);
  auto* d = static_cast<uint8_t*>(pDst);
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* sr = s + y * srcStep;
    uint8_t* dr = d + y * dstStep;
    for (int64_t done = 0; done < w;) {
      const int64_t piece = w - done < kPiece ? w - done : kPiece;
      copyVector_8u(sr + done, dr + done, static_cast<int32_t>(piece));
      done += piece;
    }
  }
  return StatusNoError;
}

StatusCode copyRegion_8u_AC4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                              int32_t dstStep, ImageSize roiSize) {
  return copyRegionAC4<uint8_t, borderk::copyAC4_8u>(pSrc, srcStep, pDst, dstStep, roiSize);
}

StatusCode copyRegion_16u_AC4R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                               int32_t dstStep, ImageSize roiSize) {
  return copyRegionAC4<uint16_t, borderk::copyAC4_16u>(pSrc, srcStep, pDst, dstStep, roiSize);
}

}  // namespace oxv
