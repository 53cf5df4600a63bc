// The plain engine: one pixel at a time, every test, channel count and
// connectivity, with and without marks.
#include <cstdint>

#include "segmentation/floodfill_engine.h"

namespace oxv::floodfill {
namespace plain {
#include "segmentation/floodfill_engine-inl.h"
}  // namespace plain

// The connectivity is a template argument, so the caller has to choose 4 or 8 before the call.
// Both paths wrap the job in a row view and run the same region walk; only the view's last
// argument differs.
template <int kConn, typename T, int CH, class Test>
FillOutcome plainFill(const FillJob<T, CH, Test>& job) {
  // Marks count for range tests alone: an Equal job takes the unmarked rows whatever its marks
  // pointer holds, and the marked rows are not instantiated for it.
  if constexpr (std::is_same_v<Test, InRange<T, CH>>) {
    if (job.marks != nullptr) {
      const plain::PlainRows<T, CH, Test, true> rows(job);
      return plain::fillRegion<kConn>(rows, job.height, job.seedX, job.seedY, job.codes);
    }
  }
  const plain::PlainRows<T, CH, Test, false> rows(job);
  return plain::fillRegion<kConn>(rows, job.height, job.seedX, job.seedY, job.codes);
}

// Test is passed as a bare template name and applied here, so (float, 3, InRange) instantiates
// InRange<float, 3> for both connectivities.
#define OXV_FLOODFILL_PLAIN_INSTANCE(T, CH, Test)                                            \
  template FillOutcome plainFill<4, T, CH, Test<T, CH>>(const FillJob<T, CH, Test<T, CH>>&); \
  template FillOutcome plainFill<8, T, CH, Test<T, CH>>(const FillJob<T, CH, Test<T, CH>>&);
// int32_t is listed with one channel and Equal only.
OXV_FLOODFILL_PLAIN_INSTANCE(uint8_t, 1, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(uint16_t, 1, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(int32_t, 1, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(float, 1, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(uint8_t, 3, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(uint16_t, 3, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(float, 3, Equal)
OXV_FLOODFILL_PLAIN_INSTANCE(uint8_t, 1, InRange)
OXV_FLOODFILL_PLAIN_INSTANCE(uint16_t, 1, InRange)
OXV_FLOODFILL_PLAIN_INSTANCE(float, 1, InRange)
OXV_FLOODFILL_PLAIN_INSTANCE(uint8_t, 3, InRange)
OXV_FLOODFILL_PLAIN_INSTANCE(uint16_t, 3, InRange)
OXV_FLOODFILL_PLAIN_INSTANCE(float, 3, InRange)
#undef OXV_FLOODFILL_PLAIN_INSTANCE

}  // namespace oxv::floodfill
