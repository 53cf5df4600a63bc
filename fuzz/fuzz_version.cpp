// The version record: one constant record at one address, whatever the input.
#include <cstring>

#include "common/fuzz_memory.h"
#include "oxvcv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const LibraryVersion* first = oxvcvGetLibVersion();
  oxvfuzz::FuzzInput in(data, size);
  oxvfuzz::MxcsrGuard mx(in);
  const LibraryVersion* v = oxvcvGetLibVersion();
  mx.check("oxvcvGetLibVersion");
  FUZZ_CHECK(v != nullptr && v == first, "the version record moved");
  FUZZ_CHECK(v->version != nullptr && std::strlen(v->version) > 0, "no version text");
  return 0;
}
