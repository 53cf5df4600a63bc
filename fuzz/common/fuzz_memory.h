// Memory for fuzzed calls: blocks of exactly the size a query reported,
// image planes whose gaps between rows are poisoned for AddressSanitizer, and
// the checks every target makes after a call.
#pragma once
#include <sanitizer/asan_interface.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"

// A finding: print it and stop, so the fuzzer keeps the input.
#define FUZZ_CHECK(cond, ...)                                          \
  do {                                                                 \
    if (!(cond)) {                                                     \
      std::fprintf(stderr, "finding: %s (%s:%d): ", #cond, __FILE__, __LINE__); \
      std::fprintf(stderr, __VA_ARGS__);                               \
      std::fprintf(stderr, "\n");                                      \
      std::abort();                                                    \
    }                                                                  \
  } while (0)

namespace oxvfuzz {

// Larger planes and buffers are not allocated; such calls run only through
// their size queries.
inline constexpr int64_t kMaxBytes = int64_t{1} << 24;

// Exactly `bytes` heap bytes (ASan reports any access past them), filled
// with garbage.
class Block {
 public:
  Block() = default;
  // `shift` (0 .. 63) moves the start off malloc's alignment; the end stays
  // exact.
  explicit Block(int64_t bytes, uint8_t garbage = 0xCD, int64_t shift = 0)
      : bytes_(bytes),
        shift_(shift),
        mem_(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes + shift)))) {
    if (bytes) std::memset(data(), garbage, static_cast<size_t>(bytes));
    if (shift) ASAN_POISON_MEMORY_REGION(mem_.get(), static_cast<size_t>(shift));
  }
  Block(Block&&) = default;
  Block& operator=(Block&& o) {
    if (mem_ && shift_) ASAN_UNPOISON_MEMORY_REGION(mem_.get(), static_cast<size_t>(shift_));
    bytes_ = o.bytes_;
    shift_ = o.shift_;
    mem_ = std::move(o.mem_);
    return *this;
  }
  ~Block() {
    if (mem_ && shift_) ASAN_UNPOISON_MEMORY_REGION(mem_.get(), static_cast<size_t>(shift_));
  }
  uint8_t* data() { return mem_.get() + shift_; }
  int64_t size() const { return bytes_; }
  std::vector<uint8_t> snapshot() const {
    return std::vector<uint8_t>(mem_.get() + shift_, mem_.get() + shift_ + bytes_);
  }
  bool same(const std::vector<uint8_t>& before) const {
    return before.size() == static_cast<size_t>(bytes_) &&
           (bytes_ == 0 || std::memcmp(before.data(), mem_.get() + shift_, before.size()) == 0);
  }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  int64_t bytes_ = 0, shift_ = 0;
  std::unique_ptr<uint8_t, Free> mem_;
};

// An image plane of `rows` rows of `rowBytes` bytes at `step` bytes apart,
// with `margin` rows above and below and `sideBytes` bytes left and right that
// a call may read (in-memory borders); everything else between the rows is
// poisoned.  A negative step walks up from the last row of the block.
class Plane {
 public:
  // False when the geometry is too large to allocate (or meaningless).
  bool make(int64_t rows, int64_t rowBytes, int64_t step, int64_t margin, int64_t sideBytes,
            int64_t shift) {
    if (rows < 1 || rowBytes < 1 || rows > kMaxBytes || rowBytes > kMaxBytes) return false;
    if (margin < 0 || sideBytes < 0 || margin > kMaxBytes || sideBytes > kMaxBytes) return false;
    if (step > kMaxBytes || step < -kMaxBytes) return false;
    const int64_t pitch = std::max(step < 0 ? -step : step, rowBytes + 2 * sideBytes);
    const int64_t total = (rows + 2 * margin) * pitch + 2 * sideBytes + rowBytes + shift;
    if (total > kMaxBytes) return false;
    block_ = Block(total);
    rows_ = rows;
    rowBytes_ = rowBytes;
    step_ = step;
    margin_ = margin;
    side_ = sideBytes;
    pitch_ = pitch;
    const int64_t firstRow = step < 0 ? rows + margin - 1 : margin;
    origin_ = shift + firstRow * pitch + sideBytes;
    return true;
  }
  uint8_t* origin() { return block_.data() + origin_; }
  int64_t step() const { return step_; }
  uint8_t* row(int64_t y) { return origin() + y * step_; }
  Block& block() { return block_; }

  // Bytes of the block that no call on this geometry may touch: between the
  // end of one row's readable bytes and the start of the next (only when the
  // step is not smaller than the readable row).
  template <typename F>
  void forEachGap(F f) {
    if (step_ <= 0) return;
    const int64_t gap = step_ - rowBytes_ - 2 * side_;
    if (gap <= 0) return;
    for (int64_t y = -margin_; y < rows_ + margin_ - 1; ++y) {
      uint8_t* end = row(y) + rowBytes_ + side_;
      f(end, gap);
    }
  }
  void poisonGaps() {
    forEachGap([](uint8_t* p, int64_t n) { ASAN_POISON_MEMORY_REGION(p, static_cast<size_t>(n)); });
  }
  void unpoisonGaps() {
    forEachGap([](uint8_t* p, int64_t n) { ASAN_UNPOISON_MEMORY_REGION(p, static_cast<size_t>(n)); });
  }
  // The bytes of rows 0 .. rows - 1, `rowBytes` each.
  std::vector<uint8_t> image() { return image(rowBytes_); }
  // The first `bytes` bytes of every row (a destination narrower than its source).
  std::vector<uint8_t> image(int64_t bytes) {
    std::vector<uint8_t> out(static_cast<size_t>(rows_ * bytes));
    for (int64_t y = 0; y < rows_; ++y)
      std::memcpy(out.data() + y * bytes, row(y), static_cast<size_t>(bytes));
    return out;
  }
  // Copies the readable bytes (rows and margins) of another plane of the same geometry.
  void copyFrom(Plane& o) {
    for (int64_t y = -margin_; y < rows_ + margin_; ++y)
      std::memcpy(row(y) - side_, o.row(y) - o.side_, static_cast<size_t>(rowBytes_ + 2 * side_));
  }

 private:
  Block block_;
  int64_t rows_ = 0, rowBytes_ = 0, step_ = 0, margin_ = 0, side_ = 0, pitch_ = 0, origin_ = 0;
};

// The caller's MXCSR with a rounding mode of the input's choice; checks that
// a call gave it back.
class MxcsrGuard {
 public:
  explicit MxcsrGuard(FuzzInput& in) : MxcsrGuard(in.byte() & 3u) {}
  // Rounding mode 0 nearest, 1 down, 2 up, 3 toward zero.
  explicit MxcsrGuard(uint32_t rounding) : saved_(_mm_getcsr()) {
    word_ = (saved_ & ~0x6000u) | ((rounding & 3u) << 13);
    _mm_setcsr(word_);
  }
  ~MxcsrGuard() { _mm_setcsr(saved_); }
  // The control bits (rounding, exception masks, flush-to-zero, denormals
  // are zero) come back; the sticky exception flags (bits 0-5) may be raised.
  void check(const char* what) const {
    const uint32_t now = _mm_getcsr();
    FUZZ_CHECK((now & ~0x3Fu) == (word_ & ~0x3Fu), "%s changed MXCSR from %#x to %#x", what, word_, now);
  }

 private:
  uint32_t saved_, word_ = 0;
};

}  // namespace oxvfuzz
