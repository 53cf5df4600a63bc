// Pyramids: the opening every pyramid kernel file compiled per target shares.
// Read once per target (no include guard), inside
// `namespace oxv::pyramid::HWY_NAMESPACE`, after <hwy/highway.h>:
//
//   hn              the Highway namespace of the target
//   DI, DF, VI, VF  eight 32-bit lanes (integers, floats) and their vectors;
//                   the vector kernels run on targets whose DI holds 8
//   OXV_PYRAMID_VECTOR_ENTRY(Type, entry, table, eightLanes)
//                   the per-target entry `const Type* entry()`: &table on a
//                   target with fused multiply-adds (and, with eightLanes,
//                   eight lanes in DI), else null
//   OXV_PYRAMID_VECTOR_QUERY(Type, query, entry)
//                   after HWY_AFTER_NAMESPACE, under HWY_ONCE: the dispatch
//                   table of `entry` and `const Type* query()`, null while
//                   the vector kernels are off (frame/simd.h)
//
// A kernel file reads:
//   #undef HWY_TARGET_INCLUDE
//   #define HWY_TARGET_INCLUDE "pyramid/<file>.cpp"
//   #include <hwy/foreach_target.h>
//   #include <hwy/highway.h>
//   HWY_BEFORE_NAMESPACE();
//   namespace oxv::pyramid {
//   namespace HWY_NAMESPACE {
//   #include "pyramid/pyramid_simd-inl.h"
//   #if OXV_SIMD_FMA_TARGET
//   ... kernels, kVectorPasses ...
//   #endif
//   OXV_PYRAMID_VECTOR_ENTRY(...)
//   }  }  HWY_AFTER_NAMESPACE();
//   #if HWY_ONCE
//   namespace oxv::pyramid { OXV_PYRAMID_VECTOR_QUERY(...) }
//   #endif

namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::CappedTag<int32_t, 8>;
using DF = hn::Rebind<float, DI>;
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;

#undef OXV_PYRAMID_VECTOR_ENTRY
#if OXV_SIMD_FMA_TARGET
#define OXV_PYRAMID_VECTOR_ENTRY(Type, entry, table, eightLanes)      \
  const Type* entry() {                                               \
    if ((eightLanes) && hn::Lanes(DI()) != 8) return nullptr;         \
    return &(table);                                                  \
  }
#else
#define OXV_PYRAMID_VECTOR_ENTRY(Type, entry, table, eightLanes) \
  const Type* entry() { return nullptr; }
#endif

#ifndef OXV_PYRAMID_VECTOR_QUERY
#define OXV_PYRAMID_VECTOR_QUERY(Type, query, entry) \
  HWY_EXPORT(entry);                                 \
  const Type* query() {                              \
    if (!simd::enabled()) return nullptr;            \
    return HWY_DYNAMIC_DISPATCH(entry)();            \
  }
#endif
