// Asking the cache for bytes before their turn: a hint to the memory system,
// never a read (no fault, no value), so it may name any address.  Filters
// whose source planes do not fit the cache request the next source row while
// they work on the rows they hold, so the row is on its way when its turn
// comes instead of each row starting at memory latency.
#pragma once
#include <cstdint>

namespace oxv {

// Requests the cache lines that hold bytes [p, p + bytes): from the line of
// p on, whatever p's alignment (null p or no bytes: nothing).
//
// Always inlined.  The compiler counts a prefetch as having no effect, so it
// takes this function for one without effect (its loop assumed to end) and
// may delete a call it has not inlined by then: called out of line from an
// always-inlined helper of the morphology kernels, every one of its requests
// was dropped so (no prefetch left in the kernel's object code).
__attribute__((always_inline)) inline void requestAhead(const void* p, int64_t bytes) {
  if (p == nullptr || bytes <= 0) return;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t end = begin + static_cast<uintptr_t>(bytes);
  for (uintptr_t a = begin & ~uintptr_t{63}; a < end; a += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(a));
}

}  // namespace oxv
