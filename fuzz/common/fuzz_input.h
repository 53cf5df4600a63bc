// Decoding a fuzzer's input bytes into the arguments of one call.
//
// Every draw consumes bytes from the front; an exhausted input reads zeros,
// so every input decodes to some call.  Dimensions, steps, border words and
// floats are drawn mostly from lists of values where checks tend to go
// wrong (0, 1, kernel-sized, INT32_MAX and its neighbours, 2^31, 2^32 + 1,
// NaN, infinities, denormals), sometimes from small free values.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "oxvcv.h"

namespace oxvfuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  bool flag() { return byte() & 1; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{byte()} << (8 * i);
    return v;
  }
  uint64_t u64() { return uint64_t{u32()} | (uint64_t{u32()} << 32); }
  // 0 .. n - 1.
  uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : u32() % n; }
  template <typename T, size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }
  // Fills `bytes` bytes: from the input while it lasts, then a pattern.
  void fill(void* dst, size_t bytes) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const size_t take = bytes < n_ ? bytes : n_;
    if (take) std::memcpy(d, p_, take);
    p_ += take;
    n_ -= take;
    for (size_t i = take; i < bytes; ++i) d[i] = static_cast<uint8_t>(i * 151u + 7u);
  }
  size_t remaining() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// A width, height or kernel side with 32-bit sizes.
inline int32_t dimension(FuzzInput& in) {
  static const int32_t special[] = {0,         1,          2,        3,         4,
                                    5,         7,          8,        9,         15,
                                    16,        17,         31,       32,        33,
                                    63,        65,         -1,       -2,        INT32_MIN,
                                    INT32_MAX, INT32_MAX - 1, 1 << 16, (1 << 16) + 1, 1 << 24,
                                    46341,     0x40000000};
  if (in.byte() < 160) return static_cast<int32_t>(in.below(40));  // small, free
  return in.pick(special);
}

// A width or height with 64-bit sizes.
inline int64_t dimensionL(FuzzInput& in) {
  static const int64_t special[] = {int64_t{1} << 31, (int64_t{1} << 31) + 1, (int64_t{1} << 32) + 1,
                                    int64_t{1} << 62, INT64_MAX, INT64_MIN, -(int64_t{1} << 32)};
  if (in.byte() < 200) return dimension(in);
  return in.pick(special);
}

// A kernel or mask side: mostly small odd and even values.
inline int32_t kernelSide(FuzzInput& in) {
  static const int32_t special[] = {0, -1, -3, INT32_MAX, INT32_MIN, 1 << 16, 1 << 20, 46341, 255, 256};
  if (in.byte() < 220) return static_cast<int32_t>(in.below(34));
  return in.pick(special);
}

// How a step relates to the row's bytes.
enum class StepKind : uint8_t { Equal, Padded, Misaligned, Short, Zero, Negative, Huge, Count };

inline int64_t stepFor(FuzzInput& in, int64_t rowBytes, int64_t elemBytes) {
  switch (static_cast<StepKind>(in.below(static_cast<uint32_t>(StepKind::Count) + 3))) {
    case StepKind::Equal:
      return rowBytes;
    case StepKind::Padded:
      return rowBytes + elemBytes * (1 + in.below(40));
    case StepKind::Misaligned:
      return rowBytes + 1 + in.below(elemBytes > 1 ? elemBytes - 1 : 1);
    case StepKind::Short:
      return rowBytes - 1 - in.below(8);
    case StepKind::Zero:
      return 0;
    case StepKind::Negative:
      return -rowBytes - elemBytes * in.below(4);
    case StepKind::Huge:
      return in.flag() ? INT32_MAX : INT64_MAX / 2;
    default:  // the common case, drawn more often
      return rowBytes + elemBytes * in.below(3);
  }
}

// A border word: every kind, with and without in-memory flags, and invalid values.
inline BorderType borderWord(FuzzInput& in) {
  static const BorderType kinds[] = {BorderReplicate, BorderMirror, BorderDefault, BorderConst, 0, 2, 4, 7, 15};
  static const BorderType invalid[] = {static_cast<BorderType>(0xFFFFFFFFu), 0x100, 0x106, 0xF0, static_cast<BorderType>(0x80000001u)};
  const uint8_t sel = in.byte();
  if (sel >= 240) return in.pick(invalid);
  BorderType b = in.pick(kinds);
  if (sel & 1) b |= static_cast<BorderType>((in.byte() & 0xF) << 4);
  return b;
}

// A float argument: ordinary values and the ones checks miss.
inline float specialFloat(FuzzInput& in) {
  static const float special[] = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  0.5f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::min(),
                                  std::numeric_limits<float>::max(),
                                  -std::numeric_limits<float>::max(),
                                  1e30f,
                                  1e-30f};
  if (in.byte() < 128) {
    float v;
    const uint32_t bits = in.u32();
    std::memcpy(&v, &bits, 4);
    return v;
  }
  return in.pick(special);
}

}  // namespace oxvfuzz
