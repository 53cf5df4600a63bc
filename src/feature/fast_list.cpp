// FAST-N keypoints: the point list of a corner map (and score map), in
// raster order, up to the caller's capacity, counting every corner.
#include <cstdint>
#include <cstring>

#include "feature/fast.h"
#include "frame/check.h"

using namespace oxv;
using namespace oxv::fast;

// Turns a map of corner bytes into an array of points, scanning row by row and jumping over zero
// bytes with nextCorner. The spec record decides what is read: scores and orientation bins are
// used only when its options enable them, and the matching output fields are -1 otherwise. Corners
// beyond maxLen are counted but not stored, so the reported total can exceed the number of entries
// written.
extern "C" OXV_API StatusCode oxviFastN2DToVec_8u(const uint8_t* pCorners, int32_t cornerStep,
                                                  const uint8_t* pScores, int32_t scoreStep,
                                                  FastNCorner* pDst, ImageSize roiSize,
                                                  int32_t maxLen, int32_t* pNumCorners,
                                                  const uint8_t* pSpec) {
  OXV_CHECK(check::notNull(pCorners, pDst, pNumCorners, pSpec));
  if (roiSize.width < 1 || roiSize.height < 1 || maxLen < 0) return StatusSizeError;
  const uint8_t* rec = recordOf(pSpec);
  if (rec == nullptr || get<uint32_t>(rec, field::kId) != kSpecId) return StatusSpecMismatch;
  if (get<uint32_t>(rec, field::kDataType) != 1) return StatusDataTypeError;
  if (get<uint32_t>(rec, field::kChannels) != 1) return StatusChannelsNotSupported;
  const int32_t options = get<int32_t>(rec, field::kOptions);
  if (!optionsValid(options)) return StatusBadArgument;
  const int32_t bins = get<int32_t>(rec, field::kBins);
  const bool orient = (options & FastNOrientationFlag) != 0;
  const bool scores = (options & FastNScoreFlag) != 0;
  if (orient && (bins < 1 || bins > 64)) return StatusOutOfRange;
  if (scores && pScores == nullptr) return StatusNullPointer;
  const float binStep = orient ? 360.0f / static_cast<float>(bins) : 0.0f;
  int64_t count = 0;
  for (int64_t y = 0; y < roiSize.height; ++y) {
    const uint8_t* row = pCorners + y * int64_t{cornerStep};
    const uint8_t* srow = scores ? pScores + y * int64_t{scoreStep} : nullptr;
    for (int64_t x = nextCorner(row, 0, roiSize.width); x < roiSize.width;
         x = nextCorner(row, x + 1, roiSize.width)) {
      // With maxLen 0 the call only counts, though pDst must still not be null.
      if (count < maxLen) {
        const uint8_t b = row[x];
        FastNCorner& c = pDst[count];
        c.x = static_cast<int32_t>(x);
        c.y = static_cast<int32_t>(y);
        // The top bit tells the kinds apart, 1 for dark (0x80) and 0 for bright (0x40). With 36
        // bins, a byte of 0x85 gives type 1, bin 5 and an angle of 50 degrees.
        c.cornerType = (b >> 7) & 1;
        c.orientationBin = orient ? (b & 63) : -1;
        c.angle = orient ? binStep * static_cast<float>(b & 63) : -1.0f;
        c.score = scores ? static_cast<float>(srow[x]) : -1.0f;
      }
      ++count;
    }
  }
  *pNumCorners = static_cast<int32_t>(count < INT32_MAX ? count : INT32_MAX);
  return StatusNoError;
}
