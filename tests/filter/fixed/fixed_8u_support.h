// Plumbing of the tests of the 8u filters and the 32f Laplacian: one call
// form for the four filters, work buffers of exactly the reported size
// behind a guard page.
#pragma once
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <random>
#include <vector>

#include "fixed_8u_model.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

namespace fx8 {

// `bytes` usable bytes with an inaccessible page right before the first
// (front) or right after the last (back).
class GuardedBytes {
 public:
  GuardedBytes(int64_t bytes, bool front) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (static_cast<size_t>(bytes) + page - 1) / page * page;
    size_ = body + 2 * page;
    void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    map_ = static_cast<uint8_t*>(m);
    mprotect(map_, page, PROT_NONE);
    mprotect(map_ + page + body, page, PROT_NONE);
    data_ = front ? map_ + page : map_ + page + body - static_cast<size_t>(bytes);
  }
  ~GuardedBytes() { munmap(map_, size_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() { return data_; }

 private:
  uint8_t* map_ = nullptr;
  size_t size_ = 0;
  uint8_t* data_ = nullptr;
};

// The kernel choices every kernel test runs under: plain, and vector where
// the processor has it.
struct KernelChoice {
  const char* name;
  bool vector;
};
inline std::vector<KernelChoice> kernelChoices() {
  std::vector<KernelChoice> c = {{"plain", false}};
  if (oxv::simd::enabled()) c.push_back({"vector", true});
  return c;
}

enum class Export { Laplacian32f, Laplacian8u16s, Lowpass8u, SobelCross8u16s };
inline const char* exportName(Export e) {
  switch (e) {
    case Export::Laplacian32f: return "laplacian 32f";
    case Export::Laplacian8u16s: return "laplacian 8u16s";
    case Export::Lowpass8u: return "lowpass 8u";
    default: return "sobelCross 8u16s";
  }
}
inline int srcBytes(Export e) { return e == Export::Laplacian32f ? 4 : 1; }
inline int dstBytes(Export e) {
  return e == Export::Laplacian32f ? 4 : (e == Export::Lowpass8u ? 1 : 2);
}

inline StatusCode bufferSize(Export e, ImageSize roi, int32_t mask, int32_t* size) {
  switch (e) {
    case Export::Laplacian32f: return oxviFilterLaplacianGetBufferSize_32f_C1R(roi, mask, size);
    case Export::Laplacian8u16s: return oxviFilterLaplacianGetBufferSize_8u16s_C1R(roi, mask, size);
    case Export::Lowpass8u: return oxviFilterLowpassGetBufferSize_8u_C1R(roi, mask, size);
    default: return oxviFilterSobelCrossGetBufferSize_8u16s_C1R(roi, mask, size);
  }
}

// The border value is given as a float; the 8u filters take it as u8.
inline StatusCode run(Export e, const void* s, int32_t ss, void* d, int32_t ds, ImageSize roi,
                      int32_t mask, uint32_t bt, float v, uint8_t* buf) {
  const BorderType b = BorderType(bt);
  const uint8_t v8 = uint8_t(v);
  switch (e) {
    case Export::Laplacian32f:
      return oxviFilterLaplacianBorder_32f_C1R(static_cast<const float*>(s), ss,
                                               static_cast<float*>(d), ds, roi, mask, b, v, buf);
    case Export::Laplacian8u16s:
      return oxviFilterLaplacianBorder_8u16s_C1R(static_cast<const uint8_t*>(s), ss,
                                                 static_cast<int16_t*>(d), ds, roi, mask, b, v8, buf);
    case Export::Lowpass8u:
      return oxviFilterLowpassBorder_8u_C1R(static_cast<const uint8_t*>(s), ss,
                                            static_cast<uint8_t*>(d), ds, roi, mask, b, v8, buf);
    default:
      return oxviFilterSobelCrossBorder_8u16s_C1R(static_cast<const uint8_t*>(s), ss,
                                                  static_cast<int16_t*>(d), ds, roi, mask, b, v8,
                                                  buf);
  }
}

// A work buffer of exactly the reported size, ending at a guard page.
inline oxvtest::GuardedBuffer workBuffer(Export e, ImageSize roi, int32_t mask) {
  int32_t size = 0;
  EXPECT_EQ(bufferSize(e, roi, mask, &size), StatusNoError);
  return oxvtest::GuardedBuffer(static_cast<size_t>(size));
}

inline Filter8 filterOf(Export e) {
  return e == Export::Lowpass8u ? Filter8::Lowpass
                                : (e == Export::SobelCross8u16s ? Filter8::SobelCross : Filter8::Laplacian);
}

inline void fillRandom(Plane<uint8_t>& p, uint32_t seed) {
  std::mt19937 g(seed);
  for (uint8_t& b : p.mem) b = uint8_t(g() & 0xFF);
}
inline void fillRandom(Plane<float>& p, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  for (float& f : p.mem) f = u(g);
}

// Every accepted border type: kinds 1, 3 and 6 with each subset of the four
// flags, and 0xF0.
inline std::vector<uint32_t> allBorders() {
  std::vector<uint32_t> t;
  for (uint32_t kind : {1u, 3u, 6u})
    for (uint32_t flags = 0; flags < 16; ++flags) t.push_back(kind | (flags << 4));
  t.push_back(0xF0);
  return t;
}

// Row-level border types: each kind with each left/right flag subset, top
// and bottom flags the rows ignore, and 0xF0.
inline std::vector<uint32_t> rowBorders() {
  std::vector<uint32_t> t;
  for (uint32_t kind : {1u, 3u, 6u})
    for (uint32_t flags : {0x00u, 0x40u, 0x80u, 0xC0u, 0x30u}) t.push_back(kind | flags);
  t.push_back(0xF0);
  return t;
}

}  // namespace fx8
