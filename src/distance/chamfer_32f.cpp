// Chamfer distance transforms with 32f output: the routes of chamfer_body.h.
#include "distance/chamfer_body.h"

namespace oxv::distance {

template void chamferTransform<float>(int mask, const Plane<float>& P,
                                      const Arith<float>::V* w);

}  // namespace oxv::distance
