// Gaussian filter: the kernel tables.
#include "filter/gaussian/gaussian_kernels.h"

namespace oxv::gaussian {
namespace {

// Constant-initialised, so static initialisers in other files can already use it.
constexpr GaussianKernelTable kPlainTable = buildGaussianKernelTable<PlainKernelSet>();

}  // namespace

const GaussianKernelTable& gaussianPlainKernels() { return kPlainTable; }

const GaussianKernelTable& gaussianKernelTable() {
  const GaussianKernelTable* vector = gaussianVectorKernels();
  // Hands out the table itself, not a copy: gaussianDriverStrips compares its address with
  // gaussianVectorKernels().
  return vector != nullptr ? *vector : kPlainTable;
}

}  // namespace oxv::gaussian
