// The vector engine of the one-channel 16u, 32s and 32f fills, compiled once per target.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each extra target, so it has to name this very
// file; if the file moves, the string moves with it.
#define HWY_TARGET_INCLUDE "segmentation/floodfill_simd_wide.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/simd.h"
#include "segmentation/floodfill_engine.h"

// From here to HWY_AFTER_NAMESPACE the code is compiled with the current target's instruction set.
// The two engine headers are included inside the target namespace so that each target gets its own
// copy of them.
HWY_BEFORE_NAMESPACE();
namespace oxv::floodfill {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "segmentation/floodfill_engine-inl.h"
#include "segmentation/floodfill_rows_simd-inl.h"

// One plain function per job type gives HWY_EXPORT a name to take; fillC1 is instantiated from the
// type of the job.
FillOutcome Fill16uEqual(const FillJob<uint16_t, 1, Equal<uint16_t, 1>>& job, int conn) { return fillC1(job, conn); }
FillOutcome Fill16uRange(const FillJob<uint16_t, 1, InRange<uint16_t, 1>>& job, int conn) { return fillC1(job, conn); }
FillOutcome Fill32sEqual(const FillJob<int32_t, 1, Equal<int32_t, 1>>& job, int conn) { return fillC1(job, conn); }
FillOutcome Fill32fEqual(const FillJob<float, 1, Equal<float, 1>>& job, int conn) { return fillC1(job, conn); }
FillOutcome Fill32fRange(const FillJob<float, 1, InRange<float, 1>>& job, int conn) { return fillC1(job, conn); }

}  // namespace HWY_NAMESPACE
}  // namespace oxv::floodfill
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::floodfill {

// Each table lists one function per compiled target, so it is built in the single HWY_ONCE pass,
// after all targets are defined.
HWY_EXPORT(Fill16uEqual);
HWY_EXPORT(Fill16uRange);
HWY_EXPORT(Fill32sEqual);
HWY_EXPORT(Fill32fEqual);
HWY_EXPORT(Fill32fRange);

// The job's element type and predicate select the overload at compile time; the dispatch then
// selects the target at run time from what the CPU supports.
FillOutcome vectorFill(const FillJob<uint16_t, 1, Equal<uint16_t, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill16uEqual)(job, conn);
}
FillOutcome vectorFill(const FillJob<uint16_t, 1, InRange<uint16_t, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill16uRange)(job, conn);
}
FillOutcome vectorFill(const FillJob<int32_t, 1, Equal<int32_t, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill32sEqual)(job, conn);
}
FillOutcome vectorFill(const FillJob<float, 1, Equal<float, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill32fEqual)(job, conn);
}
FillOutcome vectorFill(const FillJob<float, 1, InRange<float, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill32fRange)(job, conn);
}

}  // namespace oxv::floodfill
#endif  // HWY_ONCE
