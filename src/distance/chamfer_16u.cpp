// Chamfer distance transforms with 16u output: the routes of chamfer_body.h.
#include "distance/chamfer_body.h"

namespace oxv::distance {

template void chamferTransform<uint16_t>(int mask, const Plane<uint16_t>& P,
                                      const Arith<uint16_t>::V* w);

}  // namespace oxv::distance
