#!/usr/bin/env bash
# Builds and runs every test twice: optimised, then under AddressSanitizer
# and UndefinedBehaviorSanitizer.  Fails if either run fails.
#
# Environment: JOBS (parallel compile and test jobs, default: all processors).
# The sanitizer build compiles the vector kernels for AVX2 only, the target
# these machines run, at -O1: the same code paths in a fraction of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libopencv-dev python3-scipy python3-skimage
jobs=${JOBS:-$(nproc)}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXV_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DOXV_VECTOR_AVX2_ONLY=ON -DOXV_BUILD_BENCH=OFF -DOXV_BUILD_EXAMPLES=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
