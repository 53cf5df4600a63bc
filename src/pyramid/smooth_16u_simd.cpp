#include "pyramid/smooth_16u.h"
namespace oxv::pyramid { const Smooth16uRowPasses* smooth16uVectorPasses() { return nullptr; } }
