// The check word Init stores in a record's padding bytes and runs compare:
// a record whose sizes or kinds changed since Init (never initialised,
// overwritten) no longer matches it.  64-bit FNV-1a over whole fields,
// folded to 32 bits; callers keep as many low bits as their padding holds.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace oxv {

inline uint32_t recordCheckWord(std::initializer_list<uint64_t> fields) {
  uint64_t h = 0xCBF29CE484222325u;
  for (uint64_t v : fields) {
    h ^= v;
    h *= 0x100000001B3u;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace oxv
