// Pyramids, layer up: the line kernels of the fixed-weight doubling, as one
// set of entries per implementation (plain, or vector for the running
// target).  Arguments as the functions of the same names in
// pyramid_up_rate2.h; `double*` write the dstW pixels of one doubled line.
#pragma once
#include <cstdint>

namespace oxv::pyramid {

struct Rate2Lines {
  void (*double8u)(const uint8_t* s, int64_t n, uint8_t* out, int64_t dstW);
  void (*double32f)(const float* s, int64_t n, float* out, int64_t dstW);
  void (*double32fFused)(const float* s, int64_t n, float* out, int64_t dstW);
  void (*verticalSums8u)(const uint8_t* up, const uint8_t* cur, const uint8_t* down, int64_t w,
                         uint16_t* E, uint16_t* O);
  void (*horizontal8u)(const uint16_t* T, int64_t dstW, uint8_t* dst);
  void (*filterRow32f)(const float* s, int64_t w, float* F);
  void (*filterRow32fFused)(const float* s, int64_t w, float* F);
  void (*column32f)(const float* A, const float* B, const float* D, int64_t w, bool odd,
                    int64_t dstW, float* dst);
  void (*column32fFused)(const float* A, const float* B, const float* D, int64_t w, bool odd,
                         int64_t dstW, float* dst);
};

const Rate2Lines& plainRate2Lines();
// Null where the processor has no fused-multiply-add vectors.
const Rate2Lines* vectorRate2Lines();

}  // namespace oxv::pyramid
