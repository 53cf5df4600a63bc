#include "pyramid/resample.h"
namespace oxv::pyramid {
const ResampleRowPasses<int16_t, uint8_t>* resampleVectorPasses8u() { return nullptr; }
const ResampleRowPasses<int32_t, uint16_t>* resampleVectorPasses16u() { return nullptr; }
const ResampleRowPasses<float, float>* resampleVectorPasses32f() { return nullptr; }
}
