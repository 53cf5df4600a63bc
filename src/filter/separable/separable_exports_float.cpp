// Separable filter, floating-point path: the cores and the exported run
// functions of the 16u and 32f variants (32-bit and _L forms), generated
// from one table with the family's export macro.
#include "filter/separable/separable_core.h"

OXV_SEPARABLE_FLOAT_VARIANTS(OXV_SEPARABLE_DEFINE_VARIANT)
