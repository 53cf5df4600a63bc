// Test memory that catches writes and reads outside what a call may touch.
//
// GuardedBuffer: n bytes ending exactly at an inaccessible page.
// GuardedPlane<T>: an image plane whose last row ends right before an
//   inaccessible page; when the step exceeds the row, the gap bytes after
//   every row hold canaries that canariesIntact() verifies.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace oxvtest {

class GuardedBuffer {
 public:
  GuardedBuffer() = default;
  // `bytes` usable bytes whose end touches a PROT_NONE page.  With
  // `alignment` > 1 the start is rounded down to it, leaving up to
  // alignment-1 slack bytes before the guard.
  explicit GuardedBuffer(size_t bytes, size_t alignment = 1) { allocate(bytes, alignment); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  GuardedBuffer(GuardedBuffer&& o) noexcept { *this = std::move(o); }
  GuardedBuffer& operator=(GuardedBuffer&& o) noexcept {
    release();
    map_ = o.map_; mapBytes_ = o.mapBytes_; data_ = o.data_; bytes_ = o.bytes_;
    o.map_ = nullptr; o.mapBytes_ = 0; o.data_ = nullptr; o.bytes_ = 0;
    return *this;
  }
  ~GuardedBuffer() { release(); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return bytes_; }
  // First byte that may not be touched.
  const uint8_t* guard() const { return guard_; }

 private:
  void allocate(size_t bytes, size_t alignment) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (bytes + alignment + page - 1) / page * page;
    mapBytes_ = body + page;
    void* m = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    map_ = static_cast<uint8_t*>(m);
    guard_ = map_ + body;
    if (mprotect(guard_, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    uintptr_t start = reinterpret_cast<uintptr_t>(guard_) - bytes;
    if (alignment > 1) start -= start % alignment;
    data_ = reinterpret_cast<uint8_t*>(start);
    bytes_ = bytes;
    std::memset(map_, 0xA5, body);
  }
  void release() {
    if (map_ != nullptr) munmap(map_, mapBytes_);
    map_ = nullptr;
  }

  uint8_t* map_ = nullptr;
  size_t mapBytes_ = 0;
  uint8_t* data_ = nullptr;
  uint8_t* guard_ = nullptr;
  size_t bytes_ = 0;
};

template <typename T>
class GuardedPlane {
 public:
  static constexpr uint8_t kCanary = 0xCD;

  // width pixels of `channels` elements per row, `height` rows, row step
  // `stepBytes` (0: exactly the row's bytes).  The last row ends at the guard.
  GuardedPlane(int64_t width, int64_t height, int channels = 1, int64_t stepBytes = 0,
               size_t alignment = 1)
      : width_(width), height_(height), channels_(channels) {
    rowBytes_ = width * channels * static_cast<int64_t>(sizeof(T));
    step_ = stepBytes > 0 ? stepBytes : rowBytes_;
    const int64_t total = height > 0 ? (height - 1) * step_ + rowBytes_ : 0;
    buf_ = GuardedBuffer(static_cast<size_t>(total > 0 ? total : 1), alignment);
    std::memset(buf_.data(), kCanary, buf_.size());
  }

  T* data() { return reinterpret_cast<T*>(buf_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(buf_.data()); }
  T* row(int64_t y) { return reinterpret_cast<T*>(buf_.data() + y * step_); }
  const T* row(int64_t y) const { return reinterpret_cast<const T*>(buf_.data() + y * step_); }
  T& at(int64_t x, int64_t y, int c = 0) { return row(y)[x * channels_ + c]; }
  const T& at(int64_t x, int64_t y, int c = 0) const { return row(y)[x * channels_ + c]; }

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  int channels() const { return channels_; }
  int64_t step() const { return step_; }
  int32_t step32() const { return static_cast<int32_t>(step_); }
  int64_t rowBytes() const { return rowBytes_; }
  uint8_t* bytes() { return buf_.data(); }

  // Fill the region (not the gaps) with f(x, y, c).
  template <typename F>
  void fill(F f) {
    for (int64_t y = 0; y < height_; ++y)
      for (int64_t x = 0; x < width_; ++x)
        for (int c = 0; c < channels_; ++c) at(x, y, c) = static_cast<T>(f(x, y, c));
  }

  // The gap bytes between rows still hold their canaries.
  bool canariesIntact() const {
    for (int64_t y = 0; y + 1 < height_; ++y) {
      const uint8_t* gap = buf_.data() + y * step_ + rowBytes_;
      for (int64_t i = 0; i < step_ - rowBytes_; ++i)
        if (gap[i] != kCanary) return false;
    }
    return true;
  }

  // The region as one vector, row by row (for comparisons).
  std::vector<T> pixels() const {
    std::vector<T> out;
    out.reserve(static_cast<size_t>(width_ * height_ * channels_));
    for (int64_t y = 0; y < height_; ++y)
      for (int64_t i = 0; i < width_ * channels_; ++i) out.push_back(row(y)[i]);
    return out;
  }

 private:
  int64_t width_, height_;
  int channels_;
  int64_t rowBytes_ = 0, step_ = 0;
  GuardedBuffer buf_;
};

}  // namespace oxvtest
