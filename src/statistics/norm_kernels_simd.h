// Norms under a mask: the vector kernels (norm_int_simd.cpp for 8u and 16u,
// norm_float_simd.cpp for 32f; one build per target), reached through
// tables that are null where the vector kernels do not run.  Same arguments
// and bits as the plain kernels of norm_kernels.h.
#pragma once
#include "statistics/norm_kernels.h"

namespace oxv::stats::norms {

// One element type's kernels, [measure: Inf, L1, L2][layout: C1, C3C].
struct VectorKernels {
  Kernel<Family::Norm> norm[3][2];
  Kernel<Family::Diff> diff[3][2];
  Kernel<Family::Rel> rel[3][2];
};

// The table of one element type's kernels Forms::of<F, M, L>.
template <class Forms, Family F>
constexpr void fillForms(Kernel<F> (&k)[3][2]) {
  k[0][0] = Forms::template of<F, Measure::Inf, Layout::C1>;
  k[0][1] = Forms::template of<F, Measure::Inf, Layout::C3C>;
  k[1][0] = Forms::template of<F, Measure::L1, Layout::C1>;
  k[1][1] = Forms::template of<F, Measure::L1, Layout::C3C>;
  k[2][0] = Forms::template of<F, Measure::L2, Layout::C1>;
  k[2][1] = Forms::template of<F, Measure::L2, Layout::C3C>;
}
template <class Forms>
constexpr VectorKernels tableOf() {
  VectorKernels v{};
  fillForms<Forms, Family::Norm>(v.norm);
  fillForms<Forms, Family::Diff>(v.diff);
  fillForms<Forms, Family::Rel>(v.rel);
  return v;
}

const VectorKernels* vectorKernels8u();
const VectorKernels* vectorKernels16u();
const VectorKernels* vectorKernels32f();

}  // namespace oxv::stats::norms
