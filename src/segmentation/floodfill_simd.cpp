// The vector engine of the plain and range fills, compiled once per target.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path must be
// this file's own and be set before that include.
#define HWY_TARGET_INCLUDE "segmentation/floodfill_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/simd.h"
#include "segmentation/floodfill_engine.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::floodfill {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "segmentation/floodfill_engine-inl.h"
#include "segmentation/floodfill_rows_simd-inl.h"

// The name is pasted into Fill##name, so each entry of the list needs a distinct one. The
// connectivity stays a run-time argument down to fillJob.
#define OXV_FLOODFILL_TARGET_FILL(name, T, CH, Test)                         \
  FillOutcome Fill##name(const FillJob<T, CH, Test<T, CH>>& job, int conn) { \
    return fillJob(job, conn);                                               \
  }
OXV_FLOODFILL_VECTOR_FILLS(OXV_FLOODFILL_TARGET_FILL)
#undef OXV_FLOODFILL_TARGET_FILL

}  // namespace HWY_NAMESPACE
}  // namespace oxv::floodfill
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::floodfill {

// The export builds a table of the per-target functions, and the dispatch calls the entry for the
// running CPU. HWY_ONCE keeps these definitions to a single pass; repeated per target, they would
// collide.
#define OXV_FLOODFILL_DISPATCH(name, T, CH, Test)                            \
  HWY_EXPORT(Fill##name);                                                    \
  FillOutcome vectorFill(const FillJob<T, CH, Test<T, CH>>& job, int conn) { \
    return HWY_DYNAMIC_DISPATCH(Fill##name)(job, conn);                      \
  }
OXV_FLOODFILL_VECTOR_FILLS(OXV_FLOODFILL_DISPATCH)
#undef OXV_FLOODFILL_DISPATCH

}  // namespace oxv::floodfill
#endif  // HWY_ONCE
