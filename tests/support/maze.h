// A maze of one-pixel corridors for flood-fill tests and benchmarks: cells at
// odd coordinates of a w x h plane (step w), the walls between them carved by
// a randomised depth-first walk from cell (1, 1).  Corridor pixels become 0,
// every other pixel keeps the value it had.  The corridors of this perfect
// maze are one region of 2 * cells - 1 pixels in either connectivity, runs of
// one to a few dozen pixels that turn every few pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

inline void carveMaze(uint8_t* plane, int w, int h, std::mt19937& rng) {
  const int cw = (w - 1) / 2, ch = (h - 1) / 2;
  std::vector<uint8_t> seen(size_t(cw) * ch, 0);
  std::vector<std::pair<int, int>> stack{{0, 0}};
  seen[0] = 1;
  plane[size_t(w) + 1] = 0;
  while (!stack.empty()) {
    const auto [cx, cy] = stack.back();
    int options[4][2], n = 0;
    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& dd : d) {
      const int nx = cx + dd[0], ny = cy + dd[1];
      if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[size_t(ny) * cw + nx]) {
        options[n][0] = nx;
        options[n][1] = ny;
        ++n;
      }
    }
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    const int k = int(rng() % uint32_t(n));
    const int nx = options[k][0], ny = options[k][1];
    seen[size_t(ny) * cw + nx] = 1;
    plane[size_t(2 * ny + 1) * w + 2 * nx + 1] = 0;
    plane[size_t(cy + ny + 1) * w + cx + nx + 1] = 0;
    stack.emplace_back(nx, ny);
  }
}
