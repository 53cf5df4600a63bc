// The version record: one constant, read-only, the same address every call.
#include "oxvcv.h"

namespace {

constexpr char kName[] = "oxvCV AVX-512F/CD/BW/DQ/VL (z5)";
constexpr char kVersion[] = "2022.3.0 (r0x0fc08bb1)";
constexpr char kBuildDate[] = "Sep 19 2025";

constexpr LibraryVersion kLibraryVersion = {
    2022, 3, 0, 0x0fc08bb1, {'z', '5', '\0', '\0'}, kName, kVersion, kBuildDate};

}  // namespace

extern "C" OXV_API const LibraryVersion* oxvcvGetLibVersion(void) { return &kLibraryVersion; }
