// The 16u reconstruction raster-pass kernels.
#include "morphology/reconstruct_passes.h"

namespace oxv::reconstruct {
OXV_RECONSTRUCT_PASSES(16u, uint16_t)
}  // namespace oxv::reconstruct
