// The cache size the library sees in a fuzz target.  The library chooses
// streamed stores and rows requested ahead by the largest cache, so that on
// the real answer the small planes a fuzzer draws never take those paths.
// Every target links fuzz_cache.cpp, which answers the library's query:
//   - with the override set below, when one is set;
//   - else with OXV_FUZZ_CACHE_BYTES from the environment, when set (a
//     negative value: the query fails);
//   - else with the core library's own answer.
#pragma once
#include <cstdint>

namespace oxvfuzz {

// The answer to give until cleared: `bytes` >= 0 a size, < 0 a failed query.
void setCacheAnswer(int64_t bytes);
void clearCacheAnswer();

// Sets the answer for a scope; restores the previous one at its end.
class ScopedCacheAnswer {
 public:
  explicit ScopedCacheAnswer(int64_t bytes);
  ~ScopedCacheAnswer();
  ScopedCacheAnswer(const ScopedCacheAnswer&) = delete;
  ScopedCacheAnswer& operator=(const ScopedCacheAnswer&) = delete;

 private:
  bool had_;
  int64_t saved_;
};

}  // namespace oxvfuzz
