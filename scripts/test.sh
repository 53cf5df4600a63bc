#!/usr/bin/env bash
# Builds and runs every test twice: optimised, then under AddressSanitizer
# and UndefinedBehaviorSanitizer.  Fails if either run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libopencv-dev
jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXV_SANITIZE=ON \
  -DOXV_BUILD_BENCH=OFF -DOXV_BUILD_EXAMPLES=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
