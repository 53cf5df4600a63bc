// The 8u reconstruction raster-pass kernels.
#include "morphology/reconstruct_passes.h"

namespace oxv::reconstruct {
OXV_RECONSTRUCT_PASSES(8u, uint8_t)
}  // namespace oxv::reconstruct
