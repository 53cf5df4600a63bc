// Work-buffer size formulas of the morphology family.
//
// morphWorkBufferSize sizes the bordered image and the row windows of a flat
// dilation or erosion of a roi with a mask; morphRowsBufferSize sizes the row
// pointers and row copies of a strip of `rowFactor` x maskHeight rows.  The
// one-bit size query and the kernel-data block of the 64-bit-size spec call
// both with DataType8u and one channel.
//
// Both are formed in 64 bits: a size above 2^31 - 1 is StatusSizeTooLarge and
// nothing is written.
#pragma once
#include <cstdint>

#include "morphology/morph_element.h"
#include "oxvcv.h"

namespace oxv::morph {

// Checks, in order: pSize null -8; roi width or height below 1 -6; mask width
// or height below 1 -33; channels not 1, 3 or 4 -53; dataType not 8u, 16u,
// 16s or 32f -59; a size above 2^31 - 1 -232.
StatusCode morphWorkBufferSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                               int32_t channels, int32_t* pSize);
// The same function under its second name.
StatusCode morphWorkBufferSizeForward(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                      int32_t channels, int32_t* pSize);

// No argument checks beyond pSize null (-8) and a size that does not fit
// (-232, which also covers negative arguments that would form one).  Only the
// mask height is used.
StatusCode morphRowsBufferSize(int32_t width, ImageSize maskSize, int32_t rowFactor,
                               int32_t dataType, int32_t channels, int32_t* pSize);

}  // namespace oxv::morph
