// A C++17 program built against the installed library through CMake's
// find_package(oxvcv): the header compiles as C++ and the imported target
// links and runs.
#include <oxvcv.h>

#include <array>
#include <cstdio>

int main() {
  const LibraryVersion* v = oxvcvGetLibVersion();
  if (v == nullptr || v->name == nullptr) return 1;
  // Square integral of a 3 x 2 plane of twos: the sums 2 x y and the square
  // sums 4 x y, after the start values 1 and 5.
  std::array<uint8_t, 6> src{2, 2, 2, 2, 2, 2};
  std::array<int32_t, 12> sum{};
  std::array<int32_t, 12> sqr{};
  const ImageSize roi{3, 2};
  constexpr int32_t kStep = 4 * sizeof(int32_t);
  const StatusCode s =
      oxviSqrIntegral_8u32s_C1R(src.data(), 3, sum.data(), kStep, sqr.data(), kStep, roi, 1, 5);
  if (s != StatusNoError) {
    std::fprintf(stderr, "consumer: status %d\n", static_cast<int>(s));
    return 1;
  }
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 3; ++x) {
      const int i = y * 4 + x;
      if (sum[i] != 1 + 2 * x * y || sqr[i] != 5 + 4 * x * y) {
        std::fprintf(stderr, "consumer: (%d, %d): %d %d\n", x, y, sum[i], sqr[i]);
        return 1;
      }
    }
  std::printf("consumer: %s\n", v->name);
  return 0;
}
