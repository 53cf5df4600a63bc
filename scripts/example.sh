#!/usr/bin/env bash
# Builds the library, installs it into build/stage, builds the examples
# against the installed copy and runs them: the version record, then a
# Gaussian smoothing of a generated PNG image (build/stage/smoothed.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target oxvcv oxvcore
cmake --install build/release --prefix "$PWD/build/stage" >/dev/null
stage="$PWD/build/stage"
flags=$(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --cflags --libs oxvcv)
cc -std=c99 -Wall -o "$stage/oxv_version" examples/version.c $flags -Wl,-rpath,"$stage/lib"
cc -std=c99 -Wall -o "$stage/oxv_gaussian_png" examples/gaussian_png.c $flags \
  $(pkg-config --cflags --libs libpng) -Wl,-rpath,"$stage/lib"
"$stage/oxv_version"
"$stage/oxv_gaussian_png" --make-test-image "$stage/input.png"
"$stage/oxv_gaussian_png" "$stage/input.png" "$stage/smoothed.png" 9 2.0 mirror
echo "wrote $stage/smoothed.png"
