// FAST-N keypoints: detection in one tile of an image, with scores,
// suppression over the 3 x 3 neighbourhood (neighbours beyond the tile
// tested too, so that tiles agree with one whole-image call) and
// orientation bins.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "border/border.h"
#include "feature/fast.h"
#include "frame/check.h"
#include "frame/vector.h"

namespace oxv::fast {
namespace {

struct Detector {
  const uint8_t* src;
  int64_t srcStep;
  Params p;
  int64_t off[52];  // ring offsets dy * step + dx, in 64 bits
  RowCornersFn vec;

  // Corner code (0 if none) and score of the pixel at column X of row ptr.
  int test(const uint8_t* row, int64_t X, int32_t* score) const {
    const uint8_t* c = row + X;
    const int32_t ip = *c, t = p.threshold;
    const auto passes = [&](int k) {
      const int32_t d = c[off[k]] - ip;
      return d > t || d < -t;
    };
    // Any arc of more than half the ring holds a point of each antipodal pair.
    const int32_t q = p.len >> 2;
    if (!(passes(q) || passes(3 * q)) || !(passes(0) || passes(2 * q))) return 0;
    int32_t v[52];
    for (int32_t k = 0; k < p.len; ++k) v[k] = c[off[k]];
    return segmentTest(v, ip, p.len, p.N, t, score);
  }

  // Calls f(X, code, score) for the corners among the columns X0 .. X1 of
  // row Y (the score only when wanted).
  template <typename F>
  void corners(int64_t Y, int64_t X0, int64_t X1, bool wantScore, F&& f) const {
    const uint8_t* row = src + Y * srcStep;
    int64_t X = X0;
    if (vec != nullptr && X1 - X0 + 1 >= kRowCornersMin) {
      // Runs of up to kRun centres; a last run shorter than the vector
      // minimum starts earlier, its first centres already done.
      constexpr int64_t kRun = 512;
      uint64_t bright[kRun / 64], dark[kRun / 64];
      uint8_t score[kRun];
      for (; X <= X1; X += kRun) {
        const int64_t left = X1 - X + 1;
        const int64_t n = left < kRun ? (left < kRowCornersMin ? kRowCornersMin : left) : kRun;
        const int64_t start = left < kRowCornersMin ? X1 - (kRowCornersMin - 1) : X;
        vec(row + start, n, off, p.threshold, bright, dark, wantScore ? score : nullptr);
        const int64_t skip = X - start;
        for (int64_t w = 0; w < (n + 63) >> 6; ++w) {
          uint64_t m = bright[w] | dark[w];
          if (w == 0) m &= ~uint64_t{0} << skip;
          for (; m != 0; m &= m - 1) {
            const int bit = __builtin_ctzll(m);
            const int64_t x = start + w * 64 + bit;
            const int code = (bright[w] >> bit) & 1 ? FastNCornerBright : FastNCornerDark;
            f(x, code, wantScore ? int32_t{score[x - start]} : 0);
          }
        }
      }
      return;
    }
    for (; X <= X1; ++X) {
      int32_t s = 0;
      if (const int code = test(row, X, wantScore ? &s : nullptr)) f(X, code, s);
    }
  }

  int32_t orientation(const uint8_t* c) const {
    int32_t d[52];
    for (int32_t k = 0; k < p.len; ++k) d[k] = c[off[k]] - *c;
    return orientationGeneral(d, p.len, p.bins, p.binScale);
  }
};

}  // namespace

StatusCode fastN(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                 uint8_t* pScore, int32_t scoreStep, int32_t* pNumCorner, ImagePoint offset,
                 ImageSize size, const uint8_t* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer, pNumCorner));
  OXV_CHECK(check::size(size.width, size.height));
  const uint8_t* rec = recordOf(pSpec);
  if (rec == nullptr || get<uint32_t>(rec, field::kId) != kSpecId) return StatusSpecMismatch;
  if (get<uint32_t>(rec, field::kDataType) != 1) return StatusDataTypeError;
  if (get<uint32_t>(rec, field::kChannels) != 1) return StatusChannelsNotSupported;
  Params P;
  P.width = get<int32_t>(rec, field::kWidth);
  P.height = get<int32_t>(rec, field::kHeight);
  OXV_CHECK(check::size(P.width, P.height));
  P.options = get<int32_t>(rec, field::kOptions);
  if (!optionsValid(P.options)) return StatusBadArgument;
  P.bins = get<int32_t>(rec, field::kBins);
  const bool orient = (P.options & FastNOrientationFlag) != 0;
  const bool scores = (P.options & FastNScoreFlag) != 0;
  const bool suppress = (P.options & FastNSuppressionFlag) != 0;
  if (orient && (P.bins < 1 || P.bins > 64)) return StatusOutOfRange;
  if (scores && pScore == nullptr) return StatusNullPointer;
  P.radius = get<int32_t>(rec, field::kRadius);
  P.N = get<int32_t>(rec, field::kN);
  P.ring = ringOf(P.radius, &P.len);
  if (P.ring == nullptr) return StatusBadArgument;
  if (P.N < ((P.len >> 1) | 1) || P.N > P.len) return StatusOutOfRange;
  P.threshold = get<int32_t>(rec, field::kThresholdInt);
  P.binScale = get<float>(rec, field::kSin + 8 * P.len);

  // The tile, trimmed to the image.
  int64_t x = offset.x, y = offset.y, w = size.width, h = size.height;
  if (x >= P.width || y >= P.height) return StatusWarningRegionOutside;
  bool trimmed = false;
  if (x < 0) w += x, x = 0, trimmed = true;
  if (y < 0) h += y, y = 0, trimmed = true;
  if (w <= 0 || h <= 0) return StatusWarningRegionOutside;
  if (x + w > P.width) w = P.width - x, trimmed = true;
  if (y + h > P.height) h = P.height - y, trimmed = true;
  const StatusCode status = trimmed ? StatusWarningRegionOutside : StatusNoError;
  const ImageSize tile{static_cast<int32_t>(w), static_cast<int32_t>(h)};

  fillImage_8u_C1R(0, pDst, dstStep, tile);
  if (scores) fillImage_8u_C1R(0, pScore, scoreStep, tile);

  Detector det{pSrc, srcStep, P, {}, nullptr};
  for (int32_t k = 0; k < P.len; ++k) det.off[k] = int64_t{P.ring[k].dy} * srcStep + P.ring[k].dx;
  if (P.radius == 3 && P.N == 9 && P.threshold < 255) det.vec = vectorCorners();
  const bool fastOrientation = P.radius == 3 && P.N == 9;

  // The detection area and the tested pixels.
  const int64_t r = P.radius, areaX1 = P.width - 1 - r, areaY1 = P.height - 1 - r;
  const int64_t X0 = std::max(x, r), X1 = std::min(x + w - 1, areaX1);
  const int64_t Y0 = std::max(y, r), Y1 = std::min(y + h - 1, areaY1);
  int32_t count = 0;
  if (X0 > X1 || Y0 > Y1 || P.threshold >= 255) {
    *pNumCorner = 0;
    return status;
  }
  OrientationBatch batch;
  const auto emit = [&](int64_t X, int64_t Y, int code, int32_t score) {
    uint8_t* out = pDst + (Y - y) * dstStep + (X - x);
    *out = static_cast<uint8_t>(code);
    if (scores) pScore[(Y - y) * scoreStep + (X - x)] = static_cast<uint8_t>(score);
    ++count;
    if (!orient) return;
    const uint8_t* c = pSrc + Y * srcStep + X;
    if (!fastOrientation) {
      *out |= static_cast<uint8_t>(det.orientation(c));
      return;
    }
    batch.centre[batch.count] = c;
    batch.out[batch.count] = out;
    if (++batch.count == 8) flushOrientation(batch, srcStep, P.bins, P.binScale);
  };

  if (!suppress) {
    for (int64_t Y = Y0; Y <= Y1; ++Y) {
      det.corners(Y, X0, X1, scores, [&](int64_t X, int code, int32_t s) { emit(X, Y, code, s); });
    }
  } else {
    // Three rows of codes and scores for columns x - 1 .. x + w (one byte of
    // margin each side), in the work buffer after the ring arrays, and the
    // number of corners each holds (a row without any is still all zero).
    const int64_t rowBytes = w + 2;
    uint8_t* rows = pBuffer + 12 * int64_t{P.len};
    zeroBytesUnchecked(rows, 6 * rowBytes);
    int64_t found[3] = {0, 0, 0};
    const auto slot = [](int64_t Y) { return (Y + 3) % 3; };
    const auto codes = [&](int64_t Y) { return rows + slot(Y) * 2 * rowBytes; };
    const auto scoreRow = [&](int64_t Y) { return codes(Y) + rowBytes; };
    const int64_t CX0 = std::max(x - 1, r), CX1 = std::min(x + w, areaX1);
    for (int64_t Yc = y - 1; Yc <= y + h; ++Yc) {
      uint8_t* cr = codes(Yc);
      uint8_t* sr = scoreRow(Yc);
      int64_t& n = found[slot(Yc)];
      if (n != 0) zeroBytesUnchecked(cr, 2 * rowBytes);
      n = 0;
      if (Yc >= r && Yc <= areaY1 && Yc >= Y0 - 1 && Yc <= Y1 + 1) {
        det.corners(Yc, CX0, CX1, true, [&](int64_t X, int code, int32_t s) {
          cr[X - x + 1] = static_cast<uint8_t>(code);
          sr[X - x + 1] = static_cast<uint8_t>(s);
          ++n;
        });
      }
      const int64_t R = Yc - 1;  // the row whose neighbours are all known now
      if (R < Y0 || R > Y1 || found[slot(R)] == 0) continue;
      const uint8_t* above = scoreRow(R - 1);
      const uint8_t* mid = scoreRow(R);
      const uint8_t* below = scoreRow(R + 1);
      const uint8_t* code = codes(R);
      const int64_t jEnd = X1 - x + 2;
      for (int64_t j = nextCorner(code, X0 - x + 1, jEnd); j < jEnd; j = nextCorner(code, j + 1, jEnd)) {
        // Kept unless a neighbour scores higher (one test of their largest).
        const uint8_t s = mid[j];
        const auto top = [](const uint8_t* q) { return std::max(std::max(q[-1], q[0]), q[1]); };
        const uint8_t most = std::max(std::max(top(above + j), top(below + j)), std::max(mid[j - 1], mid[j + 1]));
        if (s < most) continue;
        emit(x - 1 + j, R, code[j], s);
      }
    }
  }
  if (orient && fastOrientation) flushOrientation(batch, srcStep, P.bins, P.binScale);
  *pNumCorner = count;
  return status;
}

}  // namespace oxv::fast

extern "C" OXV_API StatusCode oxviFastN_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                               int32_t dstStep, uint8_t* pScore, int32_t scoreStep,
                                               int32_t* pNumCorner, ImagePoint srcRoiOffset,
                                               ImageSize dstRoiSize, const uint8_t* pSpec,
                                               uint8_t* pBuffer) {
  return oxv::fast::fastN(pSrc, srcStep, pDst, dstStep, pScore, scoreStep, pNumCorner,
                          srcRoiOffset, dstRoiSize, pSpec, pBuffer);
}
