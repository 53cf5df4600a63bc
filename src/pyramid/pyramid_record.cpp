// Pyramids: size query and Init of the pyramid record, both conventions.
#include <cstring>
#include <limits>

#include "frame/check.h"
#include "pyramid/pyramid_core.h"
#include "pyramid/pyramid_sizes.h"

namespace oxv::pyramid {
namespace {

// The record of each size convention.  Arrays of the record buffer, in
// memory order: sizes, image pointers, scales, steps; each but the last
// followed by one spare entry (8 bytes; 16 behind the 64-bit sizes, which
// start at a 16-byte boundary).
template <typename Record>
struct RecordForm;

template <>
struct RecordForm<PyramidRecord> {
  using Size = ImageSize;
  using Step = int32_t;
};

template <>
struct RecordForm<PyramidRecordL> {
  using Size = ImageSizeL;
  using Step = int64_t;
};

template <typename Record>
using CountOf = typename SizeConvention<typename RecordForm<Record>::Size>::Count;

static_assert(offsetof(PyramidRecord, level) + sizeof(int32_t) == kPyramidRecordFieldBytes &&
              offsetof(PyramidRecordL, level) + sizeof(int32_t) == kPyramidRecordFieldBytes);

// Work-buffer and record sizes and the level count of one query or Init:
// -232 where either size exceeds what the results hold or a level size does
// not fit.
template <typename Record>
StatusCode recordSizes(int32_t level, const typename RecordForm<Record>::Size& roi, float rate,
                       int64_t* pWork, int64_t* pRecord, int64_t* pLevels) {
  int64_t work = 0, n = 0;
  // The record holds at most `level` steps: the chain is not walked further.
  OXV_CHECK(chainSizes(roi, rate, &work, &n, level));
  const int64_t levels = static_cast<uint32_t>(level) < n ? level : n;
  const int64_t record = pyramidRecordSize(levels);
  if (record > std::numeric_limits<CountOf<Record>>::max()) return StatusSizeTooLarge;
  *pWork = work;
  *pRecord = record;
  *pLevels = levels;
  return StatusNoError;
}

template <typename Record>
StatusCode getSizeT(CountOf<Record>* pPyrSize, CountOf<Record>* pBufSize, int32_t level,
                    const typename RecordForm<Record>::Size& roi, float rate) {
  using Count = CountOf<Record>;
  OXV_CHECK(check::notNull(pPyrSize));
  OXV_CHECK(check::notNull(pBufSize));
  OXV_CHECK(check::size(roi.height, roi.width));
  if (level < 1) return StatusBadArgument;
  if (!rateAccepted(rate)) return StatusBadArgument;
  int64_t work = 0, record = 0, levels = 0;
  OXV_CHECK(recordSizes<Record>(level, roi, rate, &work, &record, &levels));
  *pBufSize = static_cast<Count>(work);  // the work-buffer size first
  *pPyrSize = static_cast<Count>(record);
  return StatusNoError;
}

template <typename T>
void store(uint8_t* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}

uint8_t* alignUp(uint8_t* p, uintptr_t alignment) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((alignment - a % alignment) % alignment);
}

template <typename Record>
StatusCode initT(Record** ppPyr, int32_t level, const typename RecordForm<Record>::Size& roi,
                 float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer) {
  using F = RecordForm<Record>;
  using Size = typename F::Size;
  using Step = typename F::Step;
  OXV_CHECK(check::notNull(ppPyr));
  OXV_CHECK(check::notNull(pPyrBuffer));
  OXV_CHECK(check::notNull(pBuffer));
  OXV_CHECK(check::size(roi.height, roi.width));
  if (!rateAccepted(rate)) return StatusBadArgument;
  if (level < 1) return StatusBadArgument;
  int64_t work = 0, record = 0, levels = 0;
  OXV_CHECK(recordSizes<Record>(level, roi, rate, &work, &record, &levels));

  // The whole chain down to 1 x 1 in the work buffer.
  writeLevelChain(roi, rate, pBuffer);
  const double q = 1.0 / static_cast<double>(rate);
  const int64_t count = levels + 1;

  uint8_t* const sizes = alignUp(pPyrBuffer + kPyramidRecordFieldBytes, sizeof(Size));
  uint8_t* const images = sizes + (count + 1) * int64_t{sizeof(Size)};
  uint8_t* const scales = images + (count + 1) * int64_t{sizeof(void*)};
  uint8_t* const steps = scales + (count + 1) * int64_t{sizeof(double)};

  Record r;
  std::memset(&r, 0, sizeof r);
  r.pImage = reinterpret_cast<void**>(images);
  r.pRoi = reinterpret_cast<Size*>(sizes);
  r.pRate = reinterpret_cast<double*>(scales);
  r.pStep = reinterpret_cast<Step*>(steps);
  r.pState = nullptr;
  r.level = static_cast<int32_t>(levels);
  // Only the fields: the size array may begin right at their end.
  std::memcpy(pPyrBuffer, &r, kPyramidRecordFieldBytes);

  double scale = 1.0;
  for (int64_t i = 0; i < count; ++i) {
    std::memcpy(sizes + i * int64_t{sizeof(Size)}, pBuffer + i * int64_t{sizeof(Size)},
                sizeof(Size));
    store(scales + i * int64_t{sizeof(double)}, scale);
    scale = scale * q;
    store(images + i * int64_t{sizeof(void*)}, static_cast<void*>(nullptr));
    store(steps + i * int64_t{sizeof(Step)}, Step{0});
  }
  *ppPyr = reinterpret_cast<Record*>(pPyrBuffer);
  return StatusNoError;
}

}  // namespace

StatusCode pyramidGetSizeCore(int32_t* pPyrSize, int32_t* pBufSize, int32_t level,
                              const ImageSize& roi, float rate) {
  return getSizeT<PyramidRecord>(pPyrSize, pBufSize, level, roi, rate);
}

StatusCode pyramidGetSizeCore_L(int64_t* pPyrSize, int64_t* pBufSize, int32_t level,
                                const ImageSizeL* pRoi, float rate) {
  OXV_CHECK(check::notNull(pRoi));
  return getSizeT<PyramidRecordL>(pPyrSize, pBufSize, level, *pRoi, rate);
}

StatusCode pyramidInitCore(PyramidRecord** ppPyr, int32_t level, const ImageSize& roi,
                           float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer) {
  return initT<PyramidRecord>(ppPyr, level, roi, rate, pPyrBuffer, pBuffer);
}

StatusCode pyramidInitCore_L(PyramidRecordL** ppPyr, int32_t level, const ImageSizeL* pRoi,
                             float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pRoi));
  return initT<PyramidRecordL>(ppPyr, level, *pRoi, rate, pPyrBuffer, pBuffer);
}

}  // namespace oxv::pyramid
