// The vector engine of the one-channel 8u fills, compiled once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/floodfill_simd_8u.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/simd.h"
#include "segmentation/floodfill_engine.h"

// Both -inl headers are included inside the target's namespace, so each target compiles its own
// copy of the walk and rows with its own instructions.
HWY_BEFORE_NAMESPACE();
namespace oxv::floodfill {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "segmentation/floodfill_engine-inl.h"
#include "segmentation/floodfill_rows_simd-inl.h"

FillOutcome Fill8uEqual(const FillJob<uint8_t, 1, Equal<uint8_t, 1>>& job, int conn) { return fillC1(job, conn); }
FillOutcome Fill8uRange(const FillJob<uint8_t, 1, InRange<uint8_t, 1>>& job, int conn) { return fillC1(job, conn); }

}  // namespace HWY_NAMESPACE
}  // namespace oxv::floodfill
// Ends the target-specific code generation: the dispatchers below run before a target is chosen
// and must not use its instructions.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::floodfill {

// The export stands in the namespace enclosing HWY_NAMESPACE, since it looks the function up in
// each target's nested namespace.
HWY_EXPORT(Fill8uEqual);
HWY_EXPORT(Fill8uRange);

// The job's test type selects the overload at compile time; the CPU selects the target at run
// time.
FillOutcome vectorFill(const FillJob<uint8_t, 1, Equal<uint8_t, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill8uEqual)(job, conn);
}
FillOutcome vectorFill(const FillJob<uint8_t, 1, InRange<uint8_t, 1>>& job, int conn) {
  return HWY_DYNAMIC_DISPATCH(Fill8uRange)(job, conn);
}

}  // namespace oxv::floodfill
#endif  // HWY_ONCE
