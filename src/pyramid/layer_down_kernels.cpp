// Pyramids: the smoothing kernels of each layer-down member, reached through
// the dispatchers (3 taps, 5 taps, any other odd size) and, where a member
// has one, its halving kernel.  The 8u members get theirs with their
// kernels; until then their normal path answers StatusModeNotSupported (no
// export reaches it).
#include "pyramid/halve_16u.h"
#include "pyramid/layer_down.h"
#include "pyramid/smooth_16u.h"
#include "pyramid/smooth_32f.h"

namespace oxv::pyramid {

#define OXV_PYRAMID_KERNELS(form, ...)                                        \
  template <>                                                                \
  const LayerDownKernels<LayerDownForm::form>& layerDownKernels() {          \
    static constexpr LayerDownKernels<LayerDownForm::form> kTable{__VA_ARGS__}; \
    return kTable;                                                           \
  }

OXV_PYRAMID_KERNELS(k8uC1, nullptr, nullptr, nullptr, nullptr, false, nullptr)
OXV_PYRAMID_KERNELS(k8uC3, nullptr, nullptr, nullptr, nullptr, false, nullptr)
OXV_PYRAMID_KERNELS(k16uC1, &pyramidDownSmooth3_16u_C1R, &pyramidDownSmooth5_16u_C1R,
                    &pyramidDownSmoothAny_16u_C1R, &pyramidDownHalve_16u_C1R, true,
                    &pyramidDownStream_16u_C1R)
OXV_PYRAMID_KERNELS(k16uC3, &pyramidDownSmooth3_16u_C3R, &pyramidDownSmooth5_16u_C3R,
                    &pyramidDownSmoothAny_16u_C3R, &pyramidDownHalve_16u_C3R, true,
                    &pyramidDownStream_16u_C3R)
OXV_PYRAMID_KERNELS(k32fC1, &pyramidDownSmooth3_32f_C1R, &pyramidDownSmooth5_32f_C1R,
                    &pyramidDownSmoothAny_32f_C1R, &pyramidDownHalve_32f_C1R, true, nullptr)
OXV_PYRAMID_KERNELS(k32fC3, &pyramidDownSmooth3_32f_C3R, &pyramidDownSmooth5_32f_C3R,
                    &pyramidDownSmoothAny_32f_C3R, &pyramidDownHalve_32f_C3R, true, nullptr)
OXV_PYRAMID_KERNELS(k32fC1L, &pyramidDownSmooth3_32f_C1R_L, &pyramidDownSmooth5_32f_C1R_L,
                    &pyramidDownSmoothAny_32f_C1R_L, &pyramidDownHalve_32f_C1R_L, true, nullptr)

}  // namespace oxv::pyramid
