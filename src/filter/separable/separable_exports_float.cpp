// Separable filter, floating-point path: the cores and the exported run
// functions of the 16u and 32f variants (32-bit and _L forms), generated
// from one table with the family's export macro.
#include "filter/separable/separable_core.h"

#define OXV_SEPARABLE_FLOAT_VARIANTS(X)   \
  X(16u, C1, uint16_t, uint16_t, 1, k32f) \
  X(16u, C3, uint16_t, uint16_t, 3, k32f) \
  X(16u, C4, uint16_t, uint16_t, 4, k32f) \
  X(32f, C1, float, float, 1, k32f)       \
  X(32f, C3, float, float, 3, k32f)       \
  X(32f, C4, float, float, 4, k32f)

OXV_SEPARABLE_FLOAT_VARIANTS(OXV_SEPARABLE_DEFINE_VARIANT)
