// The library's cache query as a fuzz target answers it (fuzz_cache.h): it
// takes the place of the core library's definition in the executable and
// forwards to it when nothing else is chosen.
#include "common/fuzz_cache.h"

#include <dlfcn.h>

#include <cstdlib>

#include "oxvcore.h"

namespace oxvfuzz {
namespace {

bool gSet = false;
int64_t gBytes = 0;

// OXV_FUZZ_CACHE_BYTES, read once: set and its value.
struct FromEnvironment {
  bool set = false;
  int64_t bytes = 0;
  FromEnvironment() {
    if (const char* v = std::getenv("OXV_FUZZ_CACHE_BYTES"); v != nullptr && *v != '\0') {
      set = true;
      bytes = std::strtoll(v, nullptr, 0);
    }
  }
};

const FromEnvironment& environment() {
  static const FromEnvironment env;
  return env;
}

int32_t answer(int64_t bytes, int32_t* pSizeBytes) {
  if (bytes < 0) return -1;
  *pSizeBytes = static_cast<int32_t>(bytes > INT32_MAX ? INT32_MAX : bytes);
  return 0;
}

}  // namespace

void setCacheAnswer(int64_t bytes) {
  gSet = true;
  gBytes = bytes;
}
void clearCacheAnswer() { gSet = false; }

ScopedCacheAnswer::ScopedCacheAnswer(int64_t bytes) : had_(gSet), saved_(gBytes) { setCacheAnswer(bytes); }
ScopedCacheAnswer::~ScopedCacheAnswer() {
  gSet = had_;
  gBytes = saved_;
}

InputCacheAnswer::InputCacheAnswer(const uint8_t* data, size_t size) {
  if (environment().set || size == 0) return;
  const uint8_t b = data[size - 1];
  if (b % 4 == 0) setCacheAnswer(0);
  else if (b % 4 == 1) setCacheAnswer(4096);
  else if (b % 8 == 2) setCacheAnswer(-1);
  else return;
  set_ = true;
}
InputCacheAnswer::~InputCacheAnswer() {
  if (set_) clearCacheAnswer();
}

}  // namespace oxvfuzz

extern "C" int32_t oxvGetMaxCacheSizeB(int32_t* pSizeBytes) {
  if (pSizeBytes == nullptr) return -8;
  if (oxvfuzz::gSet) return oxvfuzz::answer(oxvfuzz::gBytes, pSizeBytes);
  if (const auto& env = oxvfuzz::environment(); env.set) return oxvfuzz::answer(env.bytes, pSizeBytes);
  using Query = int32_t (*)(int32_t*);
  static const Query core = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "oxvGetMaxCacheSizeB"));
  return core != nullptr ? core(pSizeBytes) : -1;
}
