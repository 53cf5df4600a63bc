// The 64f reconstruction raster-pass kernels.
#include "morphology/reconstruct_passes.h"

namespace oxv::reconstruct {
OXV_RECONSTRUCT_PASSES(64f, double)
}  // namespace oxv::reconstruct
