// The reconstruction exports by element type, for the reconstruction tests
// and benchmarks: the type's code and name, and one call for both
// operations.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace rtest {

enum Op { kDilate = 0, kErode = 1 };

template <class T> struct Type;

#define RTEST_TYPE(T, code, name)                \
  template <> struct Type<T> {                   \
    static constexpr int32_t kCode = code;       \
    static constexpr const char* kName = name;   \
  };
RTEST_TYPE(uint8_t, DataType8u, "8u")
RTEST_TYPE(uint16_t, DataType16u, "16u")
RTEST_TYPE(float, DataType32f, "32f")
RTEST_TYPE(double, DataType64f, "64f")
#undef RTEST_TYPE

#define RTEST_CALL(T, sfx)                                                                       \
  inline StatusCode call(Op op, const T* l, int32_t ls, T* m, int32_t ms, ImageSize r, uint8_t* b, \
                         int32_t n) {                                                            \
    return op == kDilate ? oxviMorphReconstructDilate_##sfx(l, ls, m, ms, r, b, n)               \
                         : oxviMorphReconstructErode_##sfx(l, ls, m, ms, r, b, n);               \
  }
RTEST_CALL(uint8_t, 8u_C1IR)
RTEST_CALL(uint16_t, 16u_C1IR)
RTEST_CALL(float, 32f_C1IR)
RTEST_CALL(double, 64f_C1IR)
#undef RTEST_CALL

}  // namespace rtest
