// Plumbing of the fixed-kernel filter tests: memory with guard pages on
// either side, random rows, the kernel choices to run under, and calls of
// the 32f exports with a work buffer of exactly the reported size.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "fixed_model.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

namespace fxtest {

// `count` usable elements with an inaccessible page right before the first
// (front) or right after the last (back).
template <typename T>
class GuardedArray {
 public:
  GuardedArray(int64_t count, bool front) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    const size_t body = (bytes + page - 1) / page * page;
    size_ = body + 2 * page;
    void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    map_ = static_cast<uint8_t*>(m);
    mprotect(map_, page, PROT_NONE);
    mprotect(map_ + page + body, page, PROT_NONE);
    data_ = reinterpret_cast<T*>(front ? map_ + page : map_ + page + body - bytes);
  }
  ~GuardedArray() { munmap(map_, size_); }
  GuardedArray(const GuardedArray&) = delete;
  GuardedArray& operator=(const GuardedArray&) = delete;
  T* data() { return data_; }

 private:
  uint8_t* map_ = nullptr;
  size_t size_ = 0;
  T* data_ = nullptr;
};
using GuardedFloats = GuardedArray<float>;

// The kernel choices every kernel test runs under: plain, and vector where
// the processor has it.
struct KernelChoice {
  const char* name;
  bool vector;
};
inline std::vector<KernelChoice> kernelChoices() {
  std::vector<KernelChoice> c = {{"plain", false}};
  if (oxv::simd::enabled()) c.push_back({"vector", true});  // the processor's answer
  return c;
}

inline float randomValue(std::mt19937& g) {
  return std::uniform_real_distribution<float>(-100.0f, 100.0f)(g);
}

// Border types exercised by the row-level tests: every accepted kind with
// each combination of left and right flags, and top and bottom flags that
// the rows ignore.
inline std::vector<uint32_t> rowBorderTypes() {
  std::vector<uint32_t> t;
  for (uint32_t kind : {1u, 3u, 6u})
    for (uint32_t flags : {0x00u, 0x40u, 0x80u, 0xC0u, 0x30u}) t.push_back(kind | flags);
  t.push_back(0xF0);
  return t;
}

// Every accepted border type the driver tests run: kinds with each subset
// of the four flags, and 0xF0.
inline std::vector<uint32_t> allBorderTypes() {
  std::vector<uint32_t> t;
  for (uint32_t kind : {1u, 3u, 6u})
    for (uint32_t flags = 0; flags < 16; ++flags) t.push_back(kind | (flags << 4));
  t.push_back(0xF0);
  return t;
}

// ---- exports -------------------------------------------------------------------------
enum class Filter { Lowpass, SobelCross };
inline const char* filterName(Filter f) { return f == Filter::Lowpass ? "lowpass" : "sobelCross"; }

inline StatusCode bufferSize(Filter f, ImageSize roi, int32_t mask, int32_t* size) {
  return f == Filter::Lowpass ? oxviFilterLowpassGetBufferSize_32f_C1R(roi, mask, size)
                              : oxviFilterSobelCrossGetBufferSize_32f_C1R(roi, mask, size);
}

inline StatusCode run(Filter f, const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi,
                      int32_t mask, uint32_t bt, float v, uint8_t* buf) {
  return f == Filter::Lowpass
             ? oxviFilterLowpassBorder_32f_C1R(s, ss, d, ds, roi, mask, BorderType(bt), v, buf)
             : oxviFilterSobelCrossBorder_32f_C1R(s, ss, d, ds, roi, mask, BorderType(bt), v, buf);
}

// A work buffer of exactly the reported size, ending at a guard page.
inline oxvtest::GuardedBuffer workBuffer(Filter f, ImageSize roi, int32_t mask) {
  int32_t size = 0;
  EXPECT_EQ(bufferSize(f, roi, mask, &size), StatusNoError);
  return oxvtest::GuardedBuffer(size_t(size));
}

// The model's destination of a filter.
inline std::vector<std::vector<float>> model(Filter f, int32_t mask, const fxmodel::Image& src,
                                             uint32_t bt, float v) {
  if (f == Filter::Lowpass) return fxmodel::separableModel(fxmodel::lowpass(mask == 33 ? 3 : 5), src, bt, v);
  if (mask == 55) return fxmodel::separableModel(fxmodel::sobelCross5(), src, bt, v);
  return fxmodel::sobelCross3Model(src, bt, v);
}

inline void fillRandom(fxmodel::Image& img, uint32_t seed) {
  std::mt19937 g(seed);
  for (float& p : img.mem) p = randomValue(g);
}

}  // namespace fxtest
