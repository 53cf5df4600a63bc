// Layer-up border copies: the reflection cases worked by hand, and every
// member against a plain model of numpy.pad's "reflect" over many sizes and
// border widths, into exactly the packed bytes behind a guard page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layer_up_test_util.h"

namespace {

using namespace uptest;
using namespace oxv::pyramid;

// Widths are in pixels, not elements, and may exceed the image's own sides. {0, 0, 6, 6} adds six
// rows above and six below and no columns.
struct Borders {
  int32_t left, right, top, bottom;
};

// Runs the member of (T, channels, 64-bit) on `src` (rows srcStep bytes
// apart) into a packed destination ending at a guard page.
template <typename T>
std::vector<T> copyBordered(int channels, bool sizesL, const oxvtest::GuardedPlane<T>& src,
                            Borders b) {
  // The destination has no row step: its rows are bw * channels elements, back to back. A 2 x 3
  // one-channel source with borders {0, 0, 6, 6} gives 2 x 15, so 30 elements.
  const int64_t w = src.width(), h = src.height();
  const int64_t bw = b.left + w + b.right, bh = b.top + h + b.bottom;
  oxvtest::GuardedBuffer dst(static_cast<size_t>(bw * bh * channels) * sizeof(T));
  T* d = reinterpret_cast<T*>(dst.data());
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const int32_t step = src.step32();
  // if constexpr keeps only the branch whose member accepts a T pointer; the others would not
  // compile for this T. sizesL is looked at in the float branch alone.
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (channels == 1)
      pyramidUpCopyBorder_8u_C1R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                 b.bottom);
    else
      pyramidUpCopyBorder_8u_C3R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                 b.bottom);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    if (channels == 1)
      pyramidUpCopyBorder_16u_C1R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                  b.bottom);
    else
      pyramidUpCopyBorder_16u_C3R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                  b.bottom);
  } else if (sizesL) {
    // Tested before the channel count, so sizesL has to come with channels equal to 1; the buffer
    // above is sized from channels, while this member writes one.
    const ImageSizeL roiL{w, h};
    pyramidUpCopyBorder_32f_C1R_L(src.data(), src.step(), &roiL, d, BorderMirror, b.left,
                                  b.right, b.top, b.bottom);
  } else if (channels == 1) {
    pyramidUpCopyBorder_32f_C1R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                b.bottom);
  } else {
    pyramidUpCopyBorder_32f_C3R(src.data(), step, roi, d, BorderMirror, b.left, b.right, b.top,
                                b.bottom);
  }
  // The result is copied out because dst, which owns the memory, ends with this call.
  return std::vector<T>(d, d + bw * bh * channels);
}

// A source whose pixel (x, y), channel j holds (y w + x) channels + j: every
// element differs (w h channels < 256 here).
template <typename T>
oxvtest::GuardedPlane<T> codedSource(int64_t w, int64_t h, int channels, int64_t extraStep) {
  // extraStep is in bytes and widens the distance between rows beyond the packed width, so a copy
  // that took the rows as packed would read wrong elements.
  oxvtest::GuardedPlane<T> p(w, h, channels, w * channels * int64_t(sizeof(T)) + extraStep);
  // In a 5 x 4 source with 3 channels, pixel (2, 1) channel 1 holds (1 * 5 + 2) * 3 + 1 = 22.
  // Staying below 256 keeps the codes distinct in uint8_t as well.
  p.fill([w, channels](int64_t x, int64_t y, int c) { return (y * w + x) * channels + c; });
  return p;
}

// ---- the worked reflections -------------------------------------------------------------
struct ReflectionCase {
  // An empty list goes with a border of width 0 on that side.
  int64_t w, h;
  Borders b;
  std::vector<int> topRows;     // source rows of the top border, from the image outward
  std::vector<int> bottomRows;  // the same below
  std::vector<int> leftCols;    // source columns of the left border, from the image outward
  std::vector<int> rightCols;
};

TEST(LayerUpBorder, WorkedReflections) {
  // With 3 rows the index goes back and forth without repeating the edge row: above the image come
  // rows 1, 2, 1, 0, 1, 2, a period of 2 * (3 - 1) = 4. A side of one pixel has nothing to reflect
  // to, so it gives 0 throughout.
  const ReflectionCase cases[] = {
      {2, 3, {0, 0, 6, 6}, {1, 2, 1, 0, 1, 2}, {1, 0, 1, 2, 1, 0}, {}, {}},
      {2, 2, {0, 0, 5, 0}, {1, 0, 1, 0, 1}, {}, {}, {}},
      {3, 1, {2, 1, 4, 3}, {0, 0, 0, 0}, {0, 0, 0}, {1, 2}, {1}},
      {1, 4, {3, 2, 1, 1}, {1}, {2}, {0, 0, 0}, {0, 0}},
      {2, 2, {3, 2, 0, 0}, {}, {}, {1, 0, 1}, {0, 1}},
      {3, 3, {1, 1, 1, 1}, {1}, {1}, {1}, {1}},
      {5, 4, {7, 9, 2, 3}, {1, 2}, {2, 1, 0}, {1, 2, 3, 4, 3, 2, 1}, {3, 2, 1, 0, 1, 2, 3, 4, 3}},
  };
  for (const ReflectionCase& c : cases)
    for (int channels : {1, 3}) {
      // The 5 extra bytes make the source step differ from the packed row length for both channel
      // counts.
      const oxvtest::GuardedPlane<uint8_t> src = codedSource<uint8_t>(c.w, c.h, channels, 5);
      const std::vector<uint8_t> out = copyBordered(channels, false, src, c.b);
      const int64_t bw = c.b.left + c.w + c.b.right;
      auto at = [&](int64_t X, int64_t Y, int j) { return out[size_t((Y * bw + X) * channels + j)]; };
      const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " C" +
                               std::to_string(channels);
      // Every pixel is one source pixel, all its channels together.
      for (int64_t Y = 0; Y < c.b.top + c.h + c.b.bottom; ++Y)
        for (int64_t X = 0; X < bw; ++X)
          for (int j = 1; j < channels; ++j) ASSERT_EQ(at(X, Y, j), at(X, Y, 0) + j) << name;
      // Undoes the source's code: in the 5 x 4 source with 3 channels, 21 / 3 = 7, which is row 7
      // / 5 = 1 and column 7 % 5 = 2. rowOf samples the first image column and colOf the first
      // image row, where the other direction is not reflected.
      auto rowOf = [&](int64_t Y) { return at(c.b.left, Y, 0) / channels / c.w; };
      auto colOf = [&](int64_t X) { return at(X, c.b.top, 0) / channels % c.w; };
      // Index 0 is the row touching the image, so the position moves up from b.top - 1 as i grows.
      for (size_t i = 0; i < c.topRows.size(); ++i)
        EXPECT_EQ(rowOf(c.b.top - 1 - int64_t(i)), c.topRows[i]) << name << " top " << i;
      for (size_t i = 0; i < c.bottomRows.size(); ++i)
        EXPECT_EQ(rowOf(c.b.top + c.h + int64_t(i)), c.bottomRows[i]) << name << " bottom " << i;
      for (size_t i = 0; i < c.leftCols.size(); ++i)
        EXPECT_EQ(colOf(c.b.left - 1 - int64_t(i)), c.leftCols[i]) << name << " left " << i;
      for (size_t i = 0; i < c.rightCols.size(); ++i)
        EXPECT_EQ(colOf(c.b.left + c.w + int64_t(i)), c.rightCols[i]) << name << " right " << i;
      // The region itself lands at (left, top); corners mirror both ways.
      EXPECT_EQ(at(c.b.left, c.b.top, 0), 0);
      // A corner exists only where both borders do. For 5 x 4 it is pixel (1, 1), code 1 * 5 + 1 =
      // 6, times the channel count.
      if (c.b.left > 0 && c.b.top > 0)
        EXPECT_EQ(at(c.b.left - 1, c.b.top - 1, 0),
                  (reflectIndex(-1, c.h) * c.w + reflectIndex(-1, c.w)) * channels);
    }
}

// ---- every member against the model ----------------------------------------------------------
template <typename T>
void checkAgainstModel(int channels, bool sizesL, const char* name) {
  // The largest source, 7 x 7 with 3 channels, has 147 elements, which keeps the codes distinct in
  // 8 bits. A longer side may break that limit.
  const int64_t sides[] = {1, 2, 3, 4, 7};
  // Borders of 7, 9 and 12 exceed the short sides, so the index has to turn back several times.
  // The uneven sets show up a swap of left with right or top with bottom.
  const Borders borders[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 0, 5, 1},
                             {0, 9, 2, 7}, {7, 7, 7, 7}, {12, 5, 0, 9}};
  for (int64_t w : sides)
    for (int64_t h : sides)
      for (const Borders& b : borders)
        for (int64_t extraStep : {int64_t{0}, int64_t(3 * sizeof(T))}) {
          const oxvtest::GuardedPlane<T> src = codedSource<T>(w, h, channels, extraStep);
          const std::vector<T> out = copyBordered(channels, sizesL, src, b);
          const int64_t bw = b.left + w + b.right, bh = b.top + h + b.bottom;
          for (int64_t Y = 0; Y < bh; ++Y)
            for (int64_t X = 0; X < bw; ++X)
              for (int j = 0; j < channels; ++j) {
                // Taking off the border turns an output position into a source index, negative
                // before the image and w or more behind it. With w = 4 and left = 3, X = 0 becomes
                // -3 and reflects to column 3, while indices inside the image stay as they are.
                const T expected =
                    src.at(reflectIndex(X - b.left, w), reflectIndex(Y - b.top, h), j);
                ASSERT_EQ(out[size_t((Y * bw + X) * channels + j)], expected)
                    << name << " " << w << "x" << h << " borders " << b.left << "," << b.right
                    << "," << b.top << "," << b.bottom << " at " << X << "," << Y;
              }
        }
}

// One call for each type and channel count, plus the 64-bit form. The name only labels failures,
// so it must be kept in step with the type, channels and sizesL beside it.
TEST(LayerUpBorder, EveryMemberReflectsLikeNumpyPad) {
  checkAgainstModel<uint8_t>(1, false, "8u_C1R");
  checkAgainstModel<uint8_t>(3, false, "8u_C3R");
  checkAgainstModel<uint16_t>(1, false, "16u_C1R");
  checkAgainstModel<uint16_t>(3, false, "16u_C3R");
  checkAgainstModel<float>(1, false, "32f_C1R");
  checkAgainstModel<float>(3, false, "32f_C3R");
  checkAgainstModel<float>(1, true, "32f_C1R_L");
}

}  // namespace
