#!/usr/bin/env bash
# Builds the library, installs it into build/stage, builds the examples
# against the installed copy and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
cmake --install build/release --prefix "$PWD/build/stage" >/dev/null
stage="$PWD/build/stage"
cc -std=c99 -Wall -o build/stage/oxv_version examples/version.c \
  $(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --cflags --libs oxvcv) -Wl,-rpath,"$stage/lib"
./build/stage/oxv_version
