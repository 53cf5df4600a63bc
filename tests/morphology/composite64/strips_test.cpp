// Openings and closings with 64-bit sizes run in horizontal strips: forced
// short strips give exactly the bytes of the whole-region call (32f NaNs and
// signed zeros included), on the plain border kinds, with masks of several
// heights and regions the strips do not divide; a destination in the source
// plane runs whole and keeps the out-of-place bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "composite64_support.h"
#include "morphology/morph_composite_l.h"

namespace {

using namespace ctest;
namespace om = oxv::morph;

template <typename T, int CH>
struct FlatL;
#define STRIPS_FLAT(T, CH, sfx)                                                            \
  template <>                                                                              \
  struct FlatL<T, CH> {                                                                    \
    static constexpr om::FlatOpL<T> erode = oxviErode_##sfx##_L;                           \
    static constexpr om::FlatOpL<T> dilate = oxviDilate_##sfx##_L;                         \
  };
STRIPS_FLAT(uint8_t, 1, 8u_C1R)
STRIPS_FLAT(uint8_t, 3, 8u_C3R)
STRIPS_FLAT(uint16_t, 1, 16u_C1R)
STRIPS_FLAT(int16_t, 1, 16s_C1R)
STRIPS_FLAT(float, 1, 32f_C1R)
STRIPS_FLAT(float, 4, 32f_C4R)
#undef STRIPS_FLAT

template <typename T, int CH>
StatusCode stripCall(Composition comp, const T* s, int64_t ss, T* d, int64_t ds, ImageSizeL roi,
                     uint32_t border, const T* value, const Composite& c, int64_t rows) {
  using F = FlatL<T, CH>;
  const bool open = comp == kOpen;
  return om::composeTwoOps_L<T>(s, ss, d, ds, roi, border, value, c.get(), c.work(),
                                open ? F::erode : F::dilate, open ? F::dilate : F::erode,
                                dataTypeOf<T>(), CH, rows);
}

template <typename T>
void fillSource(Window<T>& src, uint32_t seed) {
  std::mt19937 rng(seed);
  int64_t i = 0;
  src.fillAll([&](int64_t, int64_t, int) {
    const int64_t n = i++;
    if constexpr (std::is_floating_point_v<T>) {
      if (n % 13 == 0) return std::numeric_limits<T>::quiet_NaN();
      if (n % 7 == 0) return T(-0.0);
      if (n % 5 == 0) return T(0.0);
      return static_cast<T>(static_cast<int>(rng() % 23) - 11);
    } else {
      return static_cast<T>(rng());
    }
  });
}

template <typename T, int CH>
void compareStrips(Composition comp, const Mask& m, ImageSizeL roi, uint32_t border,
                   int64_t rows, uint32_t seed) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << m.name << " " << roi.width
                                  << "x" << roi.height << " rows " << rows << " border 0x"
                                  << std::hex << border);
  Window<T> src(roi.width, roi.height, CH, 0, 0, 0, 0);
  fillSource(src, seed);
  const Composite c = makeComposite(roi, m, dataTypeOf<T>(), CH);
  GuardedPlane<T> whole(roi.width, roi.height, CH), strips(roi.width, roi.height, CH);
  T value[CH];
  for (int k = 0; k < CH; ++k) value[k] = static_cast<T>(17 + 40 * k);
  ASSERT_EQ((Composites<T, CH>::run(comp, src.region(), src.step(), whole.data(), whole.step(),
                                    &roi, border, value, c.get(), c.work())),
            StatusNoError);
  ASSERT_EQ((stripCall<T, CH>(comp, src.region(), src.step(), strips.data(), strips.step(), roi,
                              border, value, c, rows)),
            StatusNoError);
  const auto a = regionPixels(whole), b = regionPixels(strips);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << "element " << i;
  EXPECT_TRUE(strips.canariesIntact());
}

template <typename T, int CH>
void sweep() {
  struct Case {
    Mask mask;
    ImageSizeL roi;
    int64_t rows;
  };
  const Case cases[] = {
      {mtest::rectMask(3, 3), {11, 37}, 1},
      {mtest::rectMask(3, 3), {9, 24}, 12},
      {mtest::randomMask(5, 4, 9, 0.6), {13, 53}, 1},
      {mtest::rectMask(1, 5), {4, 61}, 25},
      {mtest::rectMask(7, 7), {10, 75}, 1},
      {mtest::cross3(), {6, 40}, 13},
      {mtest::rectMask(4, 1), {7, 19}, 1},
  };
  uint32_t seed = 3;
  for (const Case& c : cases)
    for (uint32_t border : {0x01u, 0x03u, 0x05u, 0x06u})
      for (Composition comp : {kOpen, kClose}) {
        compareStrips<T, CH>(comp, c.mask, c.roi, border, c.rows, seed++);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(CompositeStripsL, SameBytesAsWholeRegion) {
  sweep<uint8_t, 1>();
  sweep<uint8_t, 3>();
  sweep<uint16_t, 1>();
  sweep<int16_t, 1>();
  sweep<float, 1>();
  sweep<float, 4>();
}

// The destination two rows below the source in one plane: the bytes of the
// out-of-place call on the untouched source.
TEST(CompositeStripsL, SharedPlaneRunsWhole) {
  const ImageSizeL roi{12, 50};
  const Mask m = mtest::rectMask(5, 3);
  for (Composition comp : {kOpen, kClose}) {
    Window<float> src(roi.width, roi.height, 1, 0, 0, 0, 2);
    fillSource(src, 5);
    const Composite c = makeComposite(roi, m, dataTypeOf<float>(), 1);
    GuardedPlane<float> ref(roi.width, roi.height, 1);
    ASSERT_EQ((Composites<float, 1>::run(comp, src.region(), src.step(), ref.data(), ref.step(),
                                         &roi, 0x01, nullptr, c.get(), c.work())),
              StatusNoError);
    ASSERT_EQ((stripCall<float, 1>(comp, src.region(), src.step(), &src.at(0, 2, 0), src.step(),
                                   roi, 0x01, nullptr, c, 1)),
              StatusNoError);
    const auto want = regionPixels(ref);
    for (int64_t y = 0; y < roi.height; ++y)
      for (int64_t x = 0; x < roi.width; ++x)
        ASSERT_EQ(std::memcmp(&src.at(x, y + 2, 0), &want[y * roi.width + x], sizeof(float)), 0)
            << compositionName(comp) << " " << x << "," << y;
  }
}

}  // namespace
