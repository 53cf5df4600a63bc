#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, coverage) and runs each for the given seconds (default 30),
# starting from its seed corpus in fuzz/corpus/<family>/.  Fails on any finding;
# the input that found it is left in build/fuzz/findings/.
#
# Environment: JOBS (parallel compile jobs and targets run at once, default:
# all processors); OXV_FUZZ_SEED (libFuzzer's -seed, default 0: a new one each
# run; CI fixes it, so that a run explores a prefix of the same inputs);
# OXV_FUZZ_CACHE_BYTES (the largest cache the library is told of, default:
# the processor's; 0 sends the small planes a fuzzer draws down the paths the
# cache chooses for large ones, rows requested ahead and streamed stores
# without a fixed minimum; -1 makes the query fail).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/deps.sh clang-14 libclang-rt-14-dev
jobs=${JOBS:-$(nproc)}

CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DOXV_BUILD_FUZZ=ON -DOXV_BUILD_TESTS=OFF -DOXV_BUILD_BENCH=OFF -DOXV_BUILD_EXAMPLES=OFF \
  -DOXV_VECTOR_AVX2_ONLY=ON
cmake --build build/fuzz -j "$jobs"

mkdir -p build/fuzz/findings build/fuzz/logs
targets=(build/fuzz/fuzz/fuzz_*)
run_one() {
  local bin=$1 seconds=$2
  local name family work
  name=$(basename "$bin")
  family=${name#fuzz_}
  work=build/fuzz/corpus/$family
  mkdir -p "$work"
  # The seed corpus is read, never grown: new inputs go to the work corpus.
  if "$bin" -max_total_time="$seconds" -seed="${OXV_FUZZ_SEED:-0}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$name-" "$work" "fuzz/corpus/$family" \
      > "build/fuzz/logs/$name.log" 2>&1; then
    echo "$name: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "build/fuzz/logs/$name.log" | grep -Eo '[0-9]+$') runs in ${seconds} s"
  else
    echo "$name: FINDING (build/fuzz/logs/$name.log)"
    grep -E "finding:|ERROR: |SUMMARY" "build/fuzz/logs/$name.log" | head -5
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
