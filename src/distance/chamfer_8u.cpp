// Chamfer distance transforms with 8u output: the routes of chamfer_body.h.
#include "distance/chamfer_body.h"

namespace oxv::distance {

template void chamferTransform<uint8_t>(int mask, const Plane<uint8_t>& P,
                                      const Arith<uint8_t>::V* w);

}  // namespace oxv::distance
