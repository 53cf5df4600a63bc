#include "pyramid/halve_16u.h"
namespace oxv::pyramid { const Halve16uRowPasses* halve16uVectorPasses() { return nullptr; } }
