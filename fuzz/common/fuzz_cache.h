// The cache size the library sees in a fuzz target.  The library chooses
// streamed stores and rows requested ahead by the largest cache, so that on
// the real answer the small planes a fuzzer draws never take those paths.
// Every target links fuzz_cache.cpp, which answers the library's query:
//   - with the override set below, when one is set;
//   - else with OXV_FUZZ_CACHE_BYTES from the environment, when set (a
//     negative value: the query fails);
//   - else with the core library's own answer.
#pragma once
#include <cstddef>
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

// The answer for one input of a family whose paths the cache chooses, from
// the input's last byte b (read, not consumed): b % 4 == 0 a cache of 0
// bytes, 1 one of 4096 bytes (every plane past it), b % 8 == 2 a failed
// query, else the core library's answer.  Under OXV_FUZZ_CACHE_BYTES every
// input keeps that answer instead.
class InputCacheAnswer {
 public:
  InputCacheAnswer(const uint8_t* data, size_t size);
  ~InputCacheAnswer();
  InputCacheAnswer(const InputCacheAnswer&) = delete;
  InputCacheAnswer& operator=(const InputCacheAnswer&) = delete;

 private:
  bool set_ = false;
};

}  // namespace oxvfuzz
