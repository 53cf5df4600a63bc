#!/usr/bin/env bash
# Builds the library, installs it into build/stage, builds the examples
# against the installed copy (C99, -Wall -Wextra) and runs them on the
# synthetic scene: the version record, Gaussian smoothing, Canny edges,
# opening and top-hat, distance transform and watershed, and optical flow
# between two frames of a known shift.  The pictures go to build/stage/images.
# Then it compiles and runs the C snippet of README.md, as C99 and as C++17.
#
#   scripts/example.sh [--update-images] [--sanitize]
#
# --update-images copies the pictures the README shows into docs/images.
# --sanitize builds the examples with AddressSanitizer and
# UndefinedBehaviorSanitizer (the library as installed).
set -euo pipefail
cd "$(dirname "$0")/.."
update=0
sanitize=()
for arg in "$@"; do
  case "$arg" in
    --update-images) update=1 ;;
    --sanitize) sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined -g) ;;
    *) echo "usage: $0 [--update-images] [--sanitize]" >&2; exit 2 ;;
  esac
done
scripts/deps.sh
jobs=${JOBS:-$(nproc)}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target oxvcv oxvcore
stage="$PWD/build/stage"
cmake --install build/release --prefix "$stage" >/dev/null
export PKG_CONFIG_PATH="$stage/lib/pkgconfig:$stage/lib/x86_64-linux-gnu/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir=$(pkg-config --variable=libdir oxvcv)
flags=(-std=c99 -Wall -Wextra -pedantic -Werror "${sanitize[@]}")
link=($(pkg-config --cflags --libs oxvcv) -Wl,-rpath,"$libdir")
png=($(pkg-config --cflags --libs libpng) -lm)
bin="$stage/bin"
out="$stage/images"
mkdir -p "$bin" "$out"

cc "${flags[@]}" -o "$bin/oxv_version" examples/version.c "${link[@]}"
for example in gaussian_png scene_png canny_png morphology_png watershed_png flow_png; do
  cc "${flags[@]}" -o "$bin/oxv_$example" "examples/$example.c" "${link[@]}" "${png[@]}"
done

"$bin/oxv_version"
"$bin/oxv_gaussian_png" --make-test-image "$out/rings.png"
"$bin/oxv_gaussian_png" "$out/rings.png" "$out/smoothed.png" 9 2.0 mirror
"$bin/oxv_scene_png" "$out/scene.png"
"$bin/oxv_scene_png" "$out/scene_moved.png" 9.5 6.25
"$bin/oxv_canny_png" "$out/scene.png" "$out/edges.png" 60 150
"$bin/oxv_morphology_png" "$out/scene.png" "$out/opened.png" "$out/tophat.png" 9
"$bin/oxv_watershed_png" "$out/scene.png" "$out/distance.png" "$out/regions.png" 100 3
"$bin/oxv_flow_png" "$out/scene.png" "$out/scene_moved.png" "$out/tracks.png" 9.5 6.25

# The README's calling-pattern snippet, exactly as it stands there.
sed -n '/^```c$/,/^```$/p' README.md | sed '1d;$d' > "$out/readme_snippet.c"
cc "${flags[@]}" -o "$bin/oxv_readme_snippet" "$out/readme_snippet.c" "${link[@]}"
"$bin/oxv_readme_snippet"
# The same text is C++ too.
c++ -std=c++17 -Wall -Wextra -pedantic -Werror "${sanitize[@]}" -x c++ -o "$bin/oxv_readme_snippet_cxx" \
  "$out/readme_snippet.c" "${link[@]}"
"$bin/oxv_readme_snippet_cxx"

if [ "$update" = 1 ]; then
  mkdir -p docs/images
  for picture in scene edges opened tophat distance regions tracks; do
    cp "$out/$picture.png" "docs/images/$picture.png"
  done
  echo "updated docs/images"
fi
echo "wrote the pictures to $out"
