// A scripted stand-in for the core library, linked into the tests in place of
// the real one, so that the store-path choices driven by the cache query can
// be exercised: the query succeeds with a chosen size, or fails.
#pragma once
#include <cstdint>

namespace oxvtest {

struct FakeCache {
  int32_t status = 0;              // what the query returns
  int32_t sizeBytes = 32 << 20;    // what it reports on success
};

void setFakeCache(FakeCache c);
FakeCache fakeCache();
// Number of queries since the last reset.
int64_t fakeCacheQueries();
void resetFakeCacheQueries();

// Sets the query for the scope; restores the previous behaviour at its end.
class ScopedFakeCache {
 public:
  explicit ScopedFakeCache(FakeCache c) : saved_(fakeCache()) { setFakeCache(c); }
  static ScopedFakeCache failing() { return ScopedFakeCache({-1, 0}); }
  static ScopedFakeCache ofSize(int32_t bytes) { return ScopedFakeCache({0, bytes}); }
  ~ScopedFakeCache() { setFakeCache(saved_); }
  ScopedFakeCache(const ScopedFakeCache&) = delete;
  ScopedFakeCache& operator=(const ScopedFakeCache&) = delete;

 private:
  FakeCache saved_;
};

// The cache settings each store-path test should run under: failing, tiny
// (every large path streams), and huge (nothing streams).
inline constexpr FakeCache kCacheScenarios[] = {{-1, 0}, {0, 0}, {0, 4096}, {0, 0x7FFFFFFF}};

}  // namespace oxvtest
