// Chamfer row kernels: the choice between the vector and the plain kernels.
#include "distance/chamfer_kernels.h"

namespace oxv::distance {

template <class Out>
const RowKernels<Out>& rowKernels() {
  return plain::kRowKernels<Out>;
}

template const RowKernels<float>& rowKernels<float>();
template const RowKernels<uint16_t>& rowKernels<uint16_t>();
template const RowKernels<uint8_t>& rowKernels<uint8_t>();

}  // namespace oxv::distance
