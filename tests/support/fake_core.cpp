/*
 * Answers the cache query from process-wide atomics that setFakeCache writes, and counts each
 * query, failing ones included, until the count is reset.
 */
#include "fake_core.h"

#include <atomic>

#include "oxvcore.h"

namespace oxvtest {
namespace {
std::atomic<int32_t> gStatus{0};
std::atomic<int32_t> gSize{32 << 20};
std::atomic<int64_t> gQueries{0};
}  // namespace

void setFakeCache(FakeCache c) {
  gStatus = c.status;
  gSize = c.sizeBytes;
}
FakeCache fakeCache() { return {gStatus.load(), gSize.load()}; }
int64_t fakeCacheQueries() { return gQueries.load(); }
void resetFakeCacheQueries() { gQueries = 0; }

}  // namespace oxvtest

extern "C" int32_t oxvGetMaxCacheSizeB(int32_t* pSizeBytes) {
  ++oxvtest::gQueries;
  const int32_t status = oxvtest::gStatus.load();
  // With a nonzero status the caller's size is left as it was.
  if (status == 0) *pSizeBytes = oxvtest::gSize.load();
  return status;
}
