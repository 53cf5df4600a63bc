// Inpainting run with states no Init laid where they are used: never
// initialised, a pointer, size or table entry changed since, or a byte copy
// at another address.  The run refuses them (-5) before it follows a pointer
// or an offset out of the state, and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "distance/inpaint.h"
#include "guarded.h"
#include "oxvcv.h"

namespace {

using oxv::distance::InpaintHeader;
using oxv::distance::InpaintNeighbour;
using oxvtest::GuardedBuffer;

// Edits entry 3 of the neighbour table of the state at s.
void editNeighbour(uint8_t* s, void (*edit)(InpaintNeighbour&)) {
  // The state is raw bytes, so the header is copied out with memcpy instead of being read through
  // a cast pointer. Its neighbours pointer leads to the table, and an entry at index 3 needs a
  // table of at least four. Radius 2 here gives twelve offsets: four each of squared length 1, 2
  // and 4.
  InpaintHeader h;
  std::memcpy(&h, s, sizeof h);
  InpaintNeighbour e;
  std::memcpy(&e, h.neighbours + 3, sizeof e);
  edit(e);
  std::memcpy(h.neighbours + 3, &e, sizeof e);
}

// A fresh state is built for each case, spoiled in one way and handed to the run, so no case
// inherits another's damage. The first case changes nothing and the last changes a weight. Both
// must succeed, which shows that a refusal elsewhere comes from the edit and not from the setup.
TEST(InpaintHostile, StatesNoInitLaidThere) {
  // With radius 2 the grid takes a margin of 3 around the masked columns 5 to 7 and rows 4 to 6.
  // That makes it 9 x 9 at (2, 1), inside the 12 x 10 image without clipping. The grid edits below
  // count on this: y = 10 - 9 + 1 = 2 puts the last row at 10, one past the image.
  constexpr int kW = 12, kH = 10;
  std::vector<uint8_t> mask(kW * kH, 0), src(kW * kH), dst(kW * kH);
  for (int y = 4; y < 7; ++y)
    for (int x = 5; x < 8; ++x) mask[y * kW + x] = 1;
  std::vector<float> dist(kW * kH);
  for (int i = 0; i < kW * kH; ++i) {
    dist[i] = mask[i] ? 1.0f : 0.0f;
    src[i] = static_cast<uint8_t>(7 * i);
  }
  int32_t stateSize = 0, bufferSize = 0;
  ASSERT_EQ(oxviInpaintGetSize(mask.data(), kW, {kW, kH}, 2.0f, 0, 1, &stateSize, &bufferSize),
            StatusNoError);
  using Spoil = void (*)(uint8_t* state, int32_t bytes);
  struct Case {
    const char* what;
    Spoil spoil;
    StatusCode want;
  };
// The edit works on a local copy h and writes the whole header back, so several fields can change
// in one case. Statements are joined with a semicolon, because a bare comma would split the macro
// argument. The lambda captures nothing, which lets it convert to the plain function pointer
// Spoil.
#define EDIT(stmt)                                    \
  [](uint8_t* s, int32_t) {                           \
    InpaintHeader h;                                  \
    std::memcpy(&h, s, sizeof h);                     \
    stmt;                                             \
    std::memcpy(s, &h, sizeof h);                     \
  }
  const Case cases[] = {
      {"as Init laid it", [](uint8_t*, int32_t) {}, StatusNoError},
      {"never initialised, zeros (size 0 x 0)", [](uint8_t* s, int32_t n) { std::memset(s, 0, n); },
       StatusSizeError},
      // The low byte of the mask-image pointer.
      {"first byte changed", [](uint8_t* s, int32_t) { s[0] ^= 0x40; }, StatusBadArgument},
      {"garbage with size and channels kept",
       [](uint8_t* s, int32_t n) {
         // Size and channel count are put back after the overwrite because the run answers a
         // mismatch in them with statuses of their own. With both intact, the garbage pointers,
         // steps and counts have to be what earns StatusBadArgument.
         InpaintHeader keep;
         std::memcpy(&keep, s, sizeof keep);
         for (int32_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(91 * i + 5);
         std::memcpy(s + offsetof(InpaintHeader, roiSize), &keep.roiSize, sizeof keep.roiSize);
         std::memcpy(s + offsetof(InpaintHeader, channels), &keep.channels, sizeof keep.channels);
       },
       StatusBadArgument},
      {"grid moved right past the image", EDIT(h.gridRect.x += 100), StatusBadArgument},
      {"grid moved down past the image", EDIT(h.gridRect.y = h.roiSize.height - h.gridRect.height + 1), StatusBadArgument},
      {"grid wider than the image", EDIT(h.gridRect.width += 100; h.gridSize.width += 100),
       StatusBadArgument},
      {"mask count above the grid", EDIT(h.maskCount = 1 << 20), StatusBadArgument},
      {"negative mask count", EDIT(h.maskCount = -1), StatusBadArgument},
      {"radius larger", EDIT(h.radius = 5.0f), StatusBadArgument},
      {"method 2", EDIT(h.method = 2), StatusBadArgument},
      {"distance step larger", EDIT(h.distanceStep += 64), StatusBadArgument},
      {"key count above the mask count", EDIT(h.keyCount = h.maskCount + 1), StatusBadArgument},
      {"neighbour count larger", EDIT(h.neighbourCount += 1), StatusBadArgument},
      {"order keys elsewhere", EDIT(h.orderKeys += 8), StatusBadArgument},
      {"window spec elsewhere", EDIT(h.windowSpec = h.crossSpec), StatusBadArgument},
      {"a neighbour's mask offset",
       [](uint8_t* s, int32_t) { editNeighbour(s, [](InpaintNeighbour& e) { e.maskOffset += 4096; }); },
       StatusBadArgument},
      {"a neighbour's weight (not an offset)",
       [](uint8_t* s, int32_t) { editNeighbour(s, [](InpaintNeighbour& e) { e.weight = 0.5f; }); }, StatusNoError},
  };
#undef EDIT
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both buffers have exactly the reported sizes, so an offset followed past the end of either
    // runs into the guard page instead of reading a neighbouring allocation.
    GuardedBuffer state(static_cast<size_t>(stateSize)), buffer(static_cast<size_t>(bufferSize));
    InpaintState* st = nullptr;
    ASSERT_EQ(oxviInpaintInit_8u_C1R(&st, dist.data(), 4 * kW, mask.data(), kW, {kW, kH}, 2.0f, 0,
                                     state.data(), buffer.data()),
              StatusNoError);
    c.spoil(state.data(), stateSize);
    // Refilled for each case, since a successful run leaves its result here and the check after a
    // refusal expects 0xEE in every byte.
    std::fill(dst.begin(), dst.end(), 0xEE);
    EXPECT_EQ(oxviInpaint_8u_C1R(src.data(), kW, dst.data(), kW, {kW, kH}, st, buffer.data()), c.want);
    if (c.want != StatusNoError)
      EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xEE; }))
          << "a refused run wrote the destination";
  }
  // A byte copy at another address still points into the state it was copied from.
  GuardedBuffer a(static_cast<size_t>(stateSize)), b(static_cast<size_t>(stateSize)),
      buffer(static_cast<size_t>(bufferSize));
  InpaintState* st = nullptr;
  ASSERT_EQ(oxviInpaintInit_8u_C1R(&st, dist.data(), 4 * kW, mask.data(), kW, {kW, kH}, 2.0f, 0, a.data(),
                                   buffer.data()),
            StatusNoError);
  // State a stays allocated, so pointers followed out of the copy would read valid memory and not
  // crash. The status is therefore what shows that the run compares the state's pointers with the
  // address it was given.
  std::memcpy(b.data(), a.data(), static_cast<size_t>(stateSize));
  EXPECT_EQ(oxviInpaint_8u_C1R(src.data(), kW, dst.data(), kW, {kW, kH},
                               reinterpret_cast<InpaintState*>(b.data()), buffer.data()),
            StatusBadArgument);
}

}  // namespace
