// Asking the cache for bytes before their turn: a hint to the memory system,
// never a read (no fault, no value), so it may name any address.  Filters
// whose source planes do not fit the cache request the next source row while
// they work on the rows they hold, so the row is on its way when its turn
// comes instead of each row starting at memory latency.
#pragma once
#include <cstdint>

namespace oxv {

// Requests the cache lines of bytes [p, p + bytes) (null p: nothing).
inline void requestAhead(const void* p, int64_t bytes) {
  if (p == nullptr) return;
  const char* c = static_cast<const char*>(p);
  for (int64_t b = 0; b < bytes; b += 64) __builtin_prefetch(c + b);
}

}  // namespace oxv
