// Norms under a mask: the named kernels, each the vector kernel where the
// processor has one, else the plain kernel.
#include "statistics/norm_kernels.h"

#include "statistics/norm_kernels_simd.h"

namespace oxv::stats::norms {
namespace {

// Any type other than uint8_t and uint16_t falls through to the 32f table, so a further element
// type needs its own branch.
template <typename T>
const VectorKernels* vectorKernels() {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return vectorKernels8u();
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    return vectorKernels16u();
  } else {
    return vectorKernels32f();
  }
}

// The branches are resolved at compile time because Rel kernels return a Pair and the others a
// double.
template <Family F>
Kernel<F> pick(const VectorKernels& v, Measure m, Layout l) {
  // The enumerator values are the table indices, matching fillForms: L2 with C3C reads [2][1].
  // Reordering Measure would select wrong kernels without a compile error.
  const int i = static_cast<int>(m), j = l == Layout::C3C ? 1 : 0;
  if constexpr (F == Family::Norm) {
    return v.norm[i][j];
  } else if constexpr (F == Family::Diff) {
    return v.diff[i][j];
  } else {
    return v.rel[i][j];
  }
}

template <Family F, Measure M, typename T, Layout L>
Result<F> run(const Planes& p) {
  // One null table sends all 18 family, measure and layout combinations of T to the plain
  // template.
  if (const VectorKernels* v = vectorKernels<T>()) return pick<F>(*v, M, L)(p);
  return plain::norms<F, M, T, L>(p);
}

}  // namespace

// n and L are both pasted into names and used as enumerators, so (L2, 32f, float, C3C) gives
// normRelL2Kernel_32f_C3CMR.
#define OXV_DEFINE_NORM_KERNELS(n, tn, T, L)                           \
  double norm##n##Kernel_##tn##_##L##MR(const Planes& p) {              \
    return run<Family::Norm, Measure::n, T, Layout::L>(p);              \
  }                                                                     \
  double normDiff##n##Kernel_##tn##_##L##MR(const Planes& p) {          \
    return run<Family::Diff, Measure::n, T, Layout::L>(p);              \
  }                                                                     \
  Pair normRel##n##Kernel_##tn##_##L##MR(const Planes& p) {             \
    return run<Family::Rel, Measure::n, T, Layout::L>(p);               \
  }
OXV_NORM_KERNEL_FORMS(OXV_DEFINE_NORM_KERNELS)
#undef OXV_DEFINE_NORM_KERNELS

}  // namespace oxv::stats::norms
