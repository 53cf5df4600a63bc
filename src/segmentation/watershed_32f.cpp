// Watershed of 32f sources: the buffer size, the argument checks, the
// plane layout and the initialisation; the sweeps are in
// watershed_32f_sweeps.cpp.
//
// Layout from pBuffer rounded up to 64, N = wpad * h, wpad = w rounded up
// to 4: the level plane (N f32), the count plane (N i32), the state plane
// (N bytes) and the row flags F[-1] .. F[h] (h + 2 bytes).
#include <cstdint>
#include <cstring>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "segmentation/watershed_32f.h"

namespace oxv::watershed {

namespace {

int64_t paddedWidth(int64_t w) { return (w + 3) & ~int64_t{3}; }

}  // namespace

StatusCode bufferSize32f(ImageSize roi, int64_t* bytes) {
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t h = roi.height;
  const Checked n = Checked(h) + Checked(9) * h * paddedWidth(roi.width) + 66;
  OXV_CHECK(n.status());
  OXV_CHECK(check::fitsInt32(n.value()));
  *bytes = n.value();
  return StatusNoError;
}

StatusCode segmentWatershed_32f16u_C1IR(const float* pSrc, int32_t srcStep, uint16_t* pMarker,
                                        int32_t markerStep, ImageSize roi, NormKind norm,
                                        int32_t flag, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pMarker, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, 4));
  OXV_CHECK(check::stepCovers(markerStep, roi.width, 2));
  OXV_CHECK(check::stepAligned(srcStep, 4));
  OXV_CHECK(check::stepAligned(markerStep, 2));
  if ((flag & WatershedFlagQueue) != 0) return StatusModeNotSupported;
  if ((flag & WatershedFlagDistance) == 0) return StatusBadArgument;
  if (static_cast<uint32_t>(norm) > 3u) return StatusBadArgument;
  int64_t bytes = 0;
  OXV_CHECK(bufferSize32f(roi, &bytes));
  RowSpan src, marker, buffer;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, roi.height - 1, roi.width, 4, 0, 0, &src));
  OXV_CHECK(
      check::planeSpan(pMarker, markerStep, 0, roi.height - 1, roi.width, 2, 0, 0, &marker));
  OXV_CHECK(check::planeSpan(pBuffer, bytes, 0, 0, bytes, 1, 0, 0, &buffer));
  // The planes are written before the source and the markers are last
  // read, and labels are written while the source is still read.
  if (rowSpansOverlap(buffer, src) || rowSpansOverlap(buffer, marker) ||
      rowSpansOverlap(src, marker))
    return StatusInPlaceNotSupported;

  const int64_t w = roi.width, h = roi.height, wpad = paddedWidth(w), n = wpad * h;
  uint8_t* const base = pBuffer + ((64 - reinterpret_cast<uintptr_t>(pBuffer) % 64) % 64);
  Planes32f p{};
  p.src = reinterpret_cast<const uint8_t*>(pSrc);
  p.srcStep = srcStep;
  p.label = pMarker;
  p.labelPitch = markerStep / 2;
  p.level = reinterpret_cast<float*>(base);
  p.count = reinterpret_cast<int32_t*>(base + 4 * n);
  p.state = base + 8 * n;
  p.wpad = wpad;
  p.flag = base + 9 * n + 1;
  p.width = w;
  p.height = h;
  const int64_t m = p.labelPitch;
  const int64_t workAt[10] = {0, 1, 1 - wpad, -wpad, -wpad - 1, -1, wpad - 1, wpad, wpad + 1, 0};
  const int64_t labelAt[10] = {0, 1, 1 - m, -m, -m - 1, -1, m - 1, m, m + 1, 0};
  std::memcpy(p.workAt, workAt, sizeof workAt);
  std::memcpy(p.labelAt, labelAt, sizeof labelAt);

  float unreached;
  std::memcpy(&unreached, &kUnreachedLevelBits, 4);
  for (int64_t y = 0; y < h; ++y) {
    const float* s = rowAt(pSrc, srcStep, y);
    const uint16_t* l = pMarker + y * m;
    float* v = p.level + y * wpad;
    uint8_t* d = p.state + y * wpad;
    for (int64_t x = 0; x < w; ++x) {
      const bool marker = l[x] != 0;
      // A NaN source value takes part as +infinity (the sweeps read it so).
      const float sv = s[x] != s[x] ? __builtin_inff() : s[x];
      v[x] = marker ? sv : unreached;
      d[x] = marker ? 0 : kStateUnreached32f;
    }
  }
  std::memset(p.count, 0, static_cast<size_t>(4 * n));
  std::memset(p.flag - 1, 0, static_cast<size_t>(h + 2));
  // Relaxation takes about one round per turn of the longest best path;
  // the cap only ends inputs that would never settle.
  segmentWatershed32f(p, norm, flag, 2 * w * h + 2);
  return StatusNoError;
}

}  // namespace oxv::watershed
