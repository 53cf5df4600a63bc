// Draws for the arguments a hostile caller passes: null size records, scale
// factors and shifts at the ends of the int32 range, sizes at INT_MAX and
// 2^31, specs that were never initialised, and work buffers at odd addresses.
// Every target that takes such an argument draws it from here, so that each
// class is exercised the same way in every family.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_memory.h"

namespace oxvfuzz {

// True about one call in eight: pass a null pointer for a size record (a
// region, mask or anchor size, a spec or buffer size to write).
inline bool nullRecord(FuzzInput& in) { return (in.byte() & 7) == 0; }

// A scale factor or shift: mostly small, sometimes at or next to the ends of
// the int32 range or just past the width of the arithmetic.
inline int32_t scaleFactor(FuzzInput& in) {
  static const int32_t special[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, -32, -31, 31,
                                    32,        33,            63,        64,            -64, -65, 1 << 30};
  if (in.byte() < 160) return static_cast<int32_t>(in.below(33)) - 16;
  return in.pick(special);
}

// A 32-bit size whose products overflow 32 bits: INT_MAX, 2^31 - 2, 46341
// (its square passes 2^31), 65536.  Mixed with small values so that one side
// of a pair is ordinary.
inline int32_t hugeDimension(FuzzInput& in) {
  static const int32_t special[] = {INT32_MAX, INT32_MAX - 1, 46341, 65536, 1 << 30, 1 << 20, 3, 16};
  return in.pick(special);
}

// A 64-bit size at 2^31 and its neighbours, and far beyond.
inline int64_t hugeDimensionL(FuzzInput& in) {
  static const int64_t special[] = {int64_t{1} << 31,       (int64_t{1} << 31) - 1, (int64_t{1} << 31) + 1,
                                    int64_t{1} << 32,       int64_t{1} << 62,       INT64_MAX,
                                    INT64_MAX / 2,          3037000500};  // its square passes INT64_MAX
  return in.pick(special);
}

// How a spec or state record is prepared before a run call.
enum class SpecState : uint8_t {
  Initialised,  // Init ran and succeeded
  Zeroed,       // all bytes zero, never initialised
  Garbage,      // bytes from the input, never initialised
  FirstByte,    // initialised, then its first byte replaced
  Count
};

inline SpecState specState(FuzzInput& in) {
  // Mostly initialised, so that run calls reach their kernels.
  const uint8_t b = in.byte();
  if (b < 176) return SpecState::Initialised;
  return static_cast<SpecState>(1 + b % (static_cast<uint8_t>(SpecState::Count) - 1));
}

// Spoils a record of `bytes` bytes as `state` asks (Initialised leaves it).
inline void spoilRecord(FuzzInput& in, SpecState state, uint8_t* record, int64_t bytes) {
  if (bytes <= 0 || record == nullptr) return;
  switch (state) {
    case SpecState::Zeroed:
      std::memset(record, 0, static_cast<size_t>(bytes));
      break;
    case SpecState::Garbage:
      in.fill(record, static_cast<size_t>(bytes));
      break;
    case SpecState::FirstByte:
      record[0] = in.byte();
      break;
    default:
      break;
  }
}

// A spoiling drawn once, so that every record it is applied to gets the same
// bytes: the state, the garbage and the first byte.
struct Spoiling {
  SpecState state = SpecState::Initialised;
  std::vector<uint8_t> garbage;
  uint8_t first = 0;

  // Draws three bytes of the input whatever the record's size (the garbage
  // comes from a generator seeded by the input), so that a draw early in a
  // target leaves the rest of the input to the call's other arguments.
  static Spoiling draw(FuzzInput& in, int64_t bytes) {
    Spoiling s;
    s.state = specState(in);
    const uint32_t seed = in.byte();
    s.first = in.byte();
    if (s.state == SpecState::Garbage && bytes > 0 && bytes <= (int64_t{1} << 20)) {
      s.garbage.resize(static_cast<size_t>(bytes));
      uint32_t x = 0x9E3779B9u ^ (seed * 0x01000193u);
      for (uint8_t& b : s.garbage) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
      }
    } else if (s.state == SpecState::Garbage) {
      s.state = SpecState::Zeroed;
    }
    return s;
  }
  bool spoils() const { return state != SpecState::Initialised; }
  // Spoils `bytes` bytes of a record; true when any byte changed.
  bool apply(uint8_t* record, int64_t bytes) const {
    if (bytes <= 0 || record == nullptr || !spoils()) return false;
    const std::vector<uint8_t> before(record, record + bytes);
    switch (state) {
      case SpecState::Zeroed:
        std::memset(record, 0, static_cast<size_t>(bytes));
        break;
      case SpecState::Garbage:
        std::memcpy(record, garbage.data(), std::min(garbage.size(), static_cast<size_t>(bytes)));
        break;
      case SpecState::FirstByte:
        record[0] = first;
        break;
      default:
        break;
    }
    return std::memcmp(before.data(), record, static_cast<size_t>(bytes)) != 0;
  }
};

// Draws a state for a record Init wrote and spoils it so; whether its bytes
// now differ from Init's (a run must then refuse the record).
inline bool spoilDrawnRecord(FuzzInput& in, uint8_t* record, int64_t bytes) {
  const SpecState state = specState(in);
  if (state == SpecState::Initialised || bytes <= 0 || record == nullptr) return false;
  const std::vector<uint8_t> before(record, record + bytes);
  spoilRecord(in, state, record, bytes);
  return std::memcmp(before.data(), record, static_cast<size_t>(bytes)) != 0;
}

// A start offset (0 .. 63 bytes) for a work buffer or spec: often odd, so that
// nothing may assume the caller aligned it.
inline int64_t oddShift(FuzzInput& in) {
  const uint8_t b = in.byte();
  if (b < 64) return 0;
  return 1 + b % 63;
}

}  // namespace oxvfuzz
