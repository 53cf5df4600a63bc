#!/usr/bin/env bash
# Builds and runs every test: optimised, then the test programs once more on
# the plain kernels alone (OXV_TEST_PLAIN_KERNELS: as on a processor without
# a vector target, the same expectations), then everything under
# AddressSanitizer and UndefinedBehaviorSanitizer.  Fails if any run fails.
#
# Environment: JOBS (parallel compile and test jobs, default: all processors).
# The sanitizer build compiles the vector kernels for AVX2 only, the target
# these machines run, at -O1: the same code paths in a fraction of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libopencv-dev python3-scipy python3-skimage
jobs=${JOBS:-$(nproc)}

# The optimised tree installs into a multiarch library folder
# (lib/x86_64-linux-gnu), which its installed-package test exercises.
arch=$(${CC:-cc} -print-multiarch 2>/dev/null || true)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_LIBDIR="lib/${arch:-$(uname -m)-linux-gnu}"
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"
OXV_TEST_PLAIN_KERNELS=1 ctest --test-dir build/release --output-on-failure --no-tests=error \
  -j "$jobs" -L gtest

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXV_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DOXV_VECTOR_AVX2_ONLY=ON -DOXV_BUILD_BENCH=OFF -DOXV_BUILD_EXAMPLES=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure --no-tests=error -j "$jobs"
