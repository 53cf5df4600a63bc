#!/usr/bin/env bash
# Builds the benchmarks (Release), times this library against OpenCV on one
# thread and writes bench/RESULTS.md.
#
#   bench/run.sh [REGEX]     only the benchmarks whose names match REGEX
#
# Environment: BUILD_DIR (default build/bench), MIN_TIME (seconds per
# repetition, default 0.1), REPETITIONS (default 5; the report uses medians),
# RESULTS (default bench/RESULTS.md), PIN_CPU (see below), KEEP (JSON files of
# earlier runs, space-separated: their cases are reported too, and a case this
# run measures replaces theirs; use it to re-measure some families only).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libopencv-dev
command -v python3 >/dev/null || scripts/deps.sh python3

build=${BUILD_DIR:-build/bench}
min_time=${MIN_TIME:-0.1}
reps=${REPETITIONS:-5}
results=${RESULTS:-bench/RESULTS.md}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXV_BUILD_BENCH=ON \
  -DOXV_BUILD_TESTS=OFF -DOXV_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target oxvcv_bench -j "$(nproc)"
bin="$build/bench/oxvcv_bench"
if [ ! -x "$bin" ]; then
  echo "oxvcv_bench was not built: OpenCV or Google Benchmark not found" >&2
  exit 1
fi

# One core, so that the scheduler does not move the run between caches
# (PIN_CPU picks it; PIN_CPU=none leaves the choice to the scheduler).
pin=()
cpu=${PIN_CPU:-$(( $(nproc) - 1 ))}
if [ "$cpu" != none ] && command -v taskset >/dev/null; then
  pin=(taskset -c "$cpu")
fi

json="$build/bench/results.json"
"${pin[@]}" "$bin" --benchmark_filter="${1:-.}" --benchmark_min_time="$min_time" \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json
read -r -a keep <<< "${KEEP:-}"
python3 bench/report.py --min-time "$min_time" "${keep[@]}" "$json" > "$results"
echo "wrote $results"
