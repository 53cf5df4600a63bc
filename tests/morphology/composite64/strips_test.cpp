// Composites with 64-bit sizes run in horizontal strips: forced short
// strips give exactly the bytes of the whole-region call (32f NaNs and
// signed zeros included), on the plain border kinds, with masks of several
// heights and regions the strips do not divide; openings, closings, top-hats,
// black-hats and gradients, with sides in memory and first-pass sides too.
// A destination in the source plane runs whole: the bytes of the
// out-of-place call on the untouched source, or the whole call's refusal
// with the destination untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "composite64_support.h"
#include "fake_core.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_composite_l_hats.h"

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
  const int32_t type = dataTypeOf<T>();
  switch (comp) {
    case kOpen:
      return om::composeTwoOps_L<T>(s, ss, d, ds, roi, border, value, c.get(), c.work(),
                                    F::erode, F::dilate, type, CH, rows);
    case kClose:
      return om::composeTwoOps_L<T>(s, ss, d, ds, roi, border, value, c.get(), c.work(),
                                    F::dilate, F::erode, type, CH, rows);
    case kTophat:
      return om::hatCore<T, CH, om::Hat::Top>(s, ss, d, ds, &roi, border, value, c.get(),
                                              c.work(), F::erode, F::dilate, type, rows);
    case kBlackhat:
      return om::hatCore<T, CH, om::Hat::Black>(s, ss, d, ds, &roi, border, value, c.get(),
                                                c.work(), F::dilate, F::erode, type, rows);
    default:
      return om::gradientCore<T, CH>(s, ss, d, ds, &roi, border, value, c.get(), c.work(),
                                     F::dilate, F::erode, type, rows);
  }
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
  const Margins g = sourceMargins(m, sidesOf(border));
  Window<T> src(roi.width, roi.height, CH, g.left, g.right, g.top, g.bottom);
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
  // Plain kinds, in-memory sides (top, bottom, left and right alone, all,
  // exactly 0xF0 and 0xF0 with kind 5) and first-pass sides (0x100 top,
  // 0x600 bottom and left, with and without their in-memory partners).
  const uint32_t borders[] = {0x01u, 0x03u, 0x05u, 0x06u, 0x11u, 0x23u, 0x45u,
                              0x86u, 0xF1u, 0xF0u, 0xF5u, 0x101u, 0x616u, 0x323u};
  uint32_t seed = 3;
  for (const Case& c : cases)
    for (uint32_t border : borders)
      for (Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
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

// Planes past the cache (a small cache reported, planes of at least 4 MiB):
// the pass that writes the destination last streams it; top-hat and
// black-hat write the pass before their difference into the work buffer
// (the destination itself where two strips over an odd height leave no room,
// and for the 16s hats with their clamp; the gradient subtracts in the
// destination).  The bytes of the whole-region call
// under a cache that holds the planes, 32f special values included, with
// and without the hats' clamp (mode 4), on the plain kinds and with sides in
// memory; the reference for the first case's top-hat and gradient.
template <typename T, int CH>
void pastCacheSweep() {
  struct Case {
    Mask mask;
    int64_t width;
    int64_t rows;
    bool oddTwo;
    uint32_t border;
  };
  const Case cases[] = {
      {mtest::rectMask(3, 3), 1023, 1, false, 0x01u},
      {mtest::rectMask(5, 3), 771, 7, true, 0x01u},
#ifndef OXV_SANITIZE_BUILD
      {mtest::cross3(), 517, 13, false, 0x33u},
#endif
  };
  const int64_t pixel = CH * static_cast<int64_t>(sizeof(T));
  uint32_t seed = 29;
  for (const Case& cs : cases) {
    int64_t H = ((int64_t{4} << 20) + cs.width * pixel - 1) / (cs.width * pixel) + 3;
    if (cs.oddTwo && H % 2 == 0) ++H;
    const int64_t rows = cs.oddTwo ? H / 2 : cs.rows;
    const ImageSizeL roi{cs.width, H};
    const Sides sides = sidesOf(cs.border);
    const Margins g = sourceMargins(cs.mask, sides);
    Window<T> src(roi.width, roi.height, CH, g.left, g.right, g.top, g.bottom);
    const bool special = std::is_floating_point_v<T> && &cs != &cases[0];
    if (special) {
      fillSource(src, seed);
    } else {
      std::mt19937 rng(seed);
      src.fillAll([&](int64_t, int64_t, int) { return mtest::randomValue<T>(rng); });
    }
    T value[CH];
    for (int k = 0; k < CH; ++k) value[k] = static_cast<T>(17 + 40 * k);
    for (int mode : {0, 4}) {
      if (mode == 4 && !std::is_signed_v<T>) continue;
      for (Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
        if (mode == 4 && comp != kTophat && comp != kBlackhat) continue;
        SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << cs.mask.name << " "
                                        << roi.width << "x" << roi.height << " rows " << rows
                                        << " border 0x" << std::hex << cs.border << " mode "
                                        << mode);
        const Composite c = makeComposite(roi, cs.mask, dataTypeOf<T>(), CH);
        if (mode != 0) ASSERT_EQ(oxviMorphSetMode_L(mode, c.get()), StatusNoError);
        GuardedPlane<T> whole(roi.width, roi.height, CH), strips(roi.width, roi.height, CH);
        {
          const oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(0x7FFFFFFF);
          ASSERT_EQ((Composites<T, CH>::run(comp, src.region(), src.step(), whole.data(),
                                            whole.step(), &roi, cs.border, value, c.get(),
                                            c.work())),
                    StatusNoError);
        }
        {
          const oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(1 << 20);
          ASSERT_EQ((stripCall<T, CH>(comp, src.region(), src.step(), strips.data(),
                                      strips.step(), roi, cs.border, value, c, rows)),
                    StatusNoError);
        }
        EXPECT_TRUE(strips.canariesIntact());
        const auto a = regionPixels(whole), b = regionPixels(strips);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
          ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << "element " << i;
        // The reference (slow on planes this large) for the first case.
        if (&cs != &cases[0] || mode != 0 || (comp != kTophat && comp != kGradient)) continue;
        const auto want = expectedOf(src, cs.mask, comp, static_cast<int>(cs.border & 0xF),
                                     sides, value);
        ASSERT_EQ(want.size(), b.size());
        for (size_t i = 0; i < b.size(); ++i)
          ASSERT_EQ(std::memcmp(&b[i], &want[i], sizeof(T)), 0) << "element " << i;
      }
    }
    ++seed;
  }
}

TEST(CompositeStripsL, PlanesPastTheCache) {
  pastCacheSweep<uint8_t, 1>();
  pastCacheSweep<uint8_t, 3>();
  pastCacheSweep<uint16_t, 1>();
  pastCacheSweep<int16_t, 1>();
  pastCacheSweep<float, 1>();
  pastCacheSweep<float, 4>();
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

namespace {

// The destination two rows below the source in one plane, with plain and
// in-memory sides, every composition: forced strips give the status and the
// plane bytes of the exported call on the same plane (the hats and the
// gradient refuse such planes and write nothing; openings and closings run).
template <typename T>
void sharedPlaneCase(Composition comp, uint32_t border) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " border 0x" << std::hex << border);
  const ImageSizeL roi{14, 48};
  const Mask m = mtest::rectMask(3, 5);
  const Margins g = sourceMargins(m, sidesOf(border));
  Window<T> a(roi.width, roi.height, 1, g.left, g.right, g.top, g.bottom + 2);
  fillSource(a, 11);
  Window<T> b(roi.width, roi.height, 1, g.left, g.right, g.top, g.bottom + 2);
  fillSource(b, 11);
  const Composite ca = makeComposite(roi, m, dataTypeOf<T>(), 1);
  const Composite cb = makeComposite(roi, m, dataTypeOf<T>(), 1);
  const T value[1] = {T(9)};
  const StatusCode whole = Composites<T, 1>::run(comp, a.region(), a.step(), &a.at(0, 2, 0),
                                                 a.step(), &roi, border, value, ca.get(),
                                                 ca.work());
  const StatusCode strips = stripCall<T, 1>(comp, b.region(), b.step(), &b.at(0, 2, 0), b.step(),
                                            roi, border, value, cb, 1);
  EXPECT_EQ(strips, whole);
  if (comp == kOpen || comp == kClose) EXPECT_EQ(whole, StatusNoError);
  else EXPECT_EQ(whole, StatusInPlaceNotSupported);
  for (int64_t y = -a.top(); y < roi.height + a.bottom(); ++y)
    for (int64_t x = -a.left(); x < roi.width + a.right(); ++x)
      ASSERT_EQ(std::memcmp(&a.at(x, y, 0), &b.at(x, y, 0), sizeof(T)), 0) << x << "," << y;
}

TEST(CompositeStripsL, SharedPlaneSameAsWholeCall) {
  for (uint32_t border : {0x01u, 0x31u, 0xC3u, 0xF1u})
    for (Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
      sharedPlaneCase<float>(comp, border);
      sharedPlaneCase<uint8_t>(comp, border);
    }
}

// Strips need the work buffer apart from both planes: a source inside the
// work buffer's image area runs whole (the whole call's status and bytes).
TEST(CompositeStripsL, SourceInWorkBufferRunsWhole) {
  const ImageSizeL roi{10, 40};
  const Mask m = mtest::rectMask(3, 3);
  for (Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
    SCOPED_TRACE(compositionName(comp));
    const Composite ca = makeComposite(roi, m, DataType8u, 1);
    const Composite cb = makeComposite(roi, m, DataType8u, 1);
    const int64_t at = ca.bufferSize - roi.width * roi.height;
    for (int64_t i = 0; i < roi.width * roi.height; ++i) {
      ca.work()[at + i] = static_cast<uint8_t>(i * 37);
      cb.work()[at + i] = static_cast<uint8_t>(i * 37);
    }
    GuardedPlane<uint8_t> da(roi.width, roi.height, 1), db(roi.width, roi.height, 1);
    const StatusCode whole = Composites<uint8_t, 1>::run(
        comp, ca.work() + at, roi.width, da.data(), da.step(), &roi, 0x01, nullptr, ca.get(),
        ca.work());
    const StatusCode strips = stripCall<uint8_t, 1>(comp, cb.work() + at, roi.width, db.data(),
                                                    db.step(), roi, 0x01, nullptr, cb, 1);
    EXPECT_EQ(strips, whole);
    EXPECT_EQ(std::memcmp(ca.work(), cb.work(), static_cast<size_t>(ca.bufferSize)), 0);
    if (whole == StatusNoError) EXPECT_EQ(regionPixels(da), regionPixels(db));
  }
}

}  // namespace
