// The two ends of a table of vector kernels compiled once per target
// through hwy/foreach_target.h.  Read once per target (no include guard),
// inside the kernel file's `namespace HWY_NAMESPACE`, before its kernels:
//
//   OXV_SIMD_VECTOR_ENTRY(Type, entry, table, condition)
//       the per-target entry `const Type* entry()`: &table on a target with
//       fused multiply-adds (OXV_SIMD_FMA_TARGET, where `table` is defined)
//       while `condition` holds, else null;
//   OXV_SIMD_VECTOR_QUERY(Type, query, entry)
//       after HWY_AFTER_NAMESPACE, under HWY_ONCE, in the entry's enclosing
//       namespace: its dispatch table and `const Type* query()`, null while
//       the vector kernels are off (simd::enabled).
//
//   namespace HWY_NAMESPACE {
//   #include "frame/simd_entry-inl.h"
//   #if OXV_SIMD_FMA_TARGET
//   ... kernels, constexpr table kTable ...
//   #endif
//   OXV_SIMD_VECTOR_ENTRY(Table, VectorKernels, kTable, true)
//   }  // namespace HWY_NAMESPACE
//   HWY_AFTER_NAMESPACE();
//   #if HWY_ONCE
//   OXV_SIMD_VECTOR_QUERY(Table, vectorKernels, VectorKernels)
//   #endif

#undef OXV_SIMD_VECTOR_ENTRY
#if OXV_SIMD_FMA_TARGET
#define OXV_SIMD_VECTOR_ENTRY(Type, entry, table, condition) \
  const Type* entry() {                                      \
    if (!(condition)) return nullptr;                        \
    return &(table);                                         \
  }
#else
#define OXV_SIMD_VECTOR_ENTRY(Type, entry, table, condition) \
  const Type* entry() { return nullptr; }
#endif

#ifndef OXV_SIMD_VECTOR_QUERY
#define OXV_SIMD_VECTOR_QUERY(Type, query, entry)  \
  HWY_EXPORT(entry);                               \
  const Type* query() {                            \
    if (!::oxv::simd::enabled()) return nullptr;   \
    return HWY_DYNAMIC_DISPATCH(entry)();          \
  }
#endif
