// The 32f reconstruction raster-pass kernels.
#include "morphology/reconstruct_passes.h"

namespace oxv::reconstruct {
OXV_RECONSTRUCT_PASSES(32f, float)
}  // namespace oxv::reconstruct
