// Composites run in horizontal strips: forced short strips give exactly the
// bytes of the whole-region call (32f NaNs and signed zeros included) and of
// the reference, on every border form, with masks of several heights and
// regions whose height the strips do not divide; planes the strips would
// read after writing run whole, so in-place openings and closings keep
// their bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "composite_support.h"
#include "fake_core.h"
#include "frame/simd.h"
#include "morphology/morph_adv.h"

using namespace ctest;

namespace {

namespace om = oxv::morph;

template <Kind K>
constexpr om::Composite kComposite = K == kOpen       ? om::Composite::Open
                                     : K == kClose    ? om::Composite::Close
                                     : K == kTophat   ? om::Composite::Tophat
                                     : K == kBlackhat ? om::Composite::Blackhat
                                                      : om::Composite::Gradient;

// The member on its strip path, strips of `rows` rows asked for.
template <typename T, int CH, Kind K>
StatusCode stripCall(const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, uint32_t border,
                     const T* value, const MorphAdvSpec* spec, uint8_t* buf, int64_t rows) {
  return om::compositeMember<T, CH, kComposite<K>>(s, ss, d, ds, roi, border, value, spec, buf,
                                                   rows);
}

template <typename T, int CH>
StatusCode stripCallOf(Kind k, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,
                       uint32_t border, const T* value, const MorphAdvSpec* spec, uint8_t* buf,
                       int64_t rows) {
  switch (k) {
    case kOpen: return stripCall<T, CH, kOpen>(s, ss, d, ds, roi, border, value, spec, buf, rows);
    case kClose: return stripCall<T, CH, kClose>(s, ss, d, ds, roi, border, value, spec, buf, rows);
    case kTophat: return stripCall<T, CH, kTophat>(s, ss, d, ds, roi, border, value, spec, buf, rows);
    case kBlackhat:
      return stripCall<T, CH, kBlackhat>(s, ss, d, ds, roi, border, value, spec, buf, rows);
    default: return stripCall<T, CH, kGradient>(s, ss, d, ds, roi, border, value, spec, buf, rows);
  }
}

// NaNs, signed zeros and ties among the floats, so that an operand order
// that depended on where a strip begins would show.
template <typename T>
void spice(Window<T>& src) {
  if constexpr (std::is_floating_point_v<T>) {
    int64_t i = 0;
    src.fillAll([&](int64_t x, int64_t y, int c) {
      const int64_t n = i++;
      if (n % 13 == 0) return std::numeric_limits<T>::quiet_NaN();
      if (n % 7 == 0) return T(-0.0);
      if (n % 5 == 0) return T(0.0);
      return static_cast<T>(((x * 31 + y * 17 + c * 5) % 23) - 11);
    });
  }
}

template <typename T, int CH>
void compareStrips(Kind k, const Mask& m, int W, int H, uint32_t border, int64_t rows,
                   uint32_t seed) {
  using C = Composites<T, CH>;
  Window<T> src = windowFor<T>(W, H, CH, m, memorySides<T, CH>(border), seed);
  spice(src);
  GuardedPlane<T> whole(W, H, CH), strips(W, H, CH);
  auto adv = makeAdv<T, CH>(ImageSize{W, H}, m);
  T value[CH];
  std::mt19937 rng(seed + 1);
  for (int c = 0; c < CH; ++c) value[c] = randomValue<T>(rng);
  const ImageSize roi{W, H};
  const std::string what = std::string(kindName(k)) + " " + m.name + " " + std::to_string(W) +
                           "x" + std::to_string(H) + " rows " + std::to_string(rows) +
                           " border " + std::to_string(border);
  ASSERT_EQ(C::run(k, src.region(), src.step(), whole.data(), whole.step32(), roi, border, value,
                   adv->get(), adv->buffer.data()),
            StatusNoError)
      << what;
  ASSERT_EQ((stripCallOf<T, CH>(k, src.region(), src.step(), strips.data(), strips.step32(), roi,
                                border, value, adv->get(), adv->buffer.data(), rows)),
            StatusNoError)
      << what;
  const auto a = whole.pixels(), b = strips.pixels();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << what << " element " << i;
  ASSERT_TRUE(strips.canariesIntact()) << what;
  if constexpr (!std::is_floating_point_v<T>) {
    const auto want = compositeReference<T, CH>(k, src, m, border, value);
    ASSERT_EQ(want.size(), b.size());
    for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], want[i]) << what << " element " << i;
  }
}

template <typename T, int CH>
void stripSweep() {
  struct Case {
    Mask mask;
    int width, height;
    int64_t rows;
  };
  const Case cases[] = {
      {rectMask(3, 3), 11, 37, 1},        // strips of 12 rows, the last one longer
      {rectMask(3, 3), 9, 24, 12},        // exactly two strips
      {randomMask(5, 4, 9, 0.6), 13, 53, 1},
      {rectMask(1, 5), 4, 61, 25},        // a column, strips of 25 rows
      {rectMask(7, 7), 10, 75, 1},
      {cross3(), 6, 40, 13},
      {rectMask(4, 1), 7, 19, 1},         // one row high: no rows shared
  };
  const uint32_t borders[] = {BorderReplicate, BorderMirror, BorderConst, BorderDefault,
                              0x11, 0x23, 0xF6, BorderInMem, 0x301, 0xA1};
  uint32_t seed = 7;
  for (const Case& c : cases)
    for (uint32_t b : borders)
      for (Kind k : kAllKinds) {
        if (k == kGradient && (b > 255 || (b & 0xF) == BorderDefault)) continue;
        compareStrips<T, CH>(k, c.mask, c.width, c.height, b, c.rows, seed++);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(CompositeStrips, SameBytesAsWholeRegion) {
  eachTypeBothKernels([]<typename T, int CH>() { stripSweep<T, CH>(); });
}

// Planes past the cache (a small cache reported, planes of at least 4 MiB):
// the pass that writes the destination last streams it, and top-hat and
// black-hat write the pass before their difference into the work buffer
// (the gradient subtracts in the destination); the bytes are those of the whole-region call under a cache
// that holds the planes, and of the reference.  Strips of a few rows, strip
// counts that leave a longer last strip, two strips of an odd height (the
// image area too short for a second strip: the difference in the
// destination), odd widths, every composite, one to four channels.
template <typename T, int CH>
void pastCacheSweep(int32_t cacheBytes = 1 << 20) {
  struct Case {
    Mask mask;
    int width;
    int64_t rows;  // asked for; the strips are at least four mask heights
    bool oddTwo;   // two strips over an odd height
  };
  const Case cases[] = {
      {rectMask(3, 3), 1023, 1, false},
      {rectMask(5, 3), 771, 7, true},
#ifndef OXV_SANITIZE_BUILD
      {cross3(), 517, 13, false},
#endif
  };
  const int64_t pixel = CH * static_cast<int64_t>(sizeof(T));
  uint32_t seed = 41;
  for (const Case& c : cases) {
    int H = static_cast<int>(((int64_t{4} << 20) + c.width * pixel - 1) / (c.width * pixel)) + 3;
    if (c.oddTwo && H % 2 == 0) ++H;
    const int64_t rows = c.oddTwo ? H / 2 : c.rows;
    const ImageSize roi{c.width, H};
    Window<T> src = windowFor<T>(c.width, H, CH, c.mask, 0, seed);
    if constexpr (std::is_floating_point_v<T>) {
      if (seed % 2 == 0) spice(src);
    }
    for (Kind k : kAllKinds) {
      using C = Composites<T, CH>;
      GuardedPlane<T> whole(c.width, H, CH), strips(c.width, H, CH);
      auto adv = makeAdv<T, CH>(roi, c.mask);
      const T value[CH] = {};
      const std::string what = std::string(kindName(k)) + " " + c.mask.name + " " +
                               std::to_string(c.width) + "x" + std::to_string(H) + " rows " +
                               std::to_string(rows);
      {
        const oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(0x7FFFFFFF);
        ASSERT_EQ(C::run(k, src.region(), src.step(), whole.data(), whole.step32(), roi,
                         BorderReplicate, value, adv->get(), adv->buffer.data()),
                  StatusNoError)
            << what;
      }
      {
        const oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(cacheBytes);
        ASSERT_EQ((stripCallOf<T, CH>(k, src.region(), src.step(), strips.data(),
                                      strips.step32(), roi, BorderReplicate, value, adv->get(),
                                      adv->buffer.data(), rows)),
                  StatusNoError)
            << what;
      }
      ASSERT_TRUE(strips.canariesIntact()) << what;
      const auto a = whole.pixels(), b = strips.pixels();
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << what << " element " << i;
      // The reference (slow on planes this large) for the first case's
      // top-hat and gradient, the two ways the difference takes its operands.
      if ((std::is_floating_point_v<T> && seed % 2 == 0) || &c != &cases[0] ||
          (k != kTophat && k != kGradient))
        continue;
      const auto want = compositeReference<T, CH>(k, src, c.mask, BorderReplicate, value);
      ASSERT_EQ(want.size(), b.size());
      for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(std::memcmp(&b[i], &want[i], sizeof(T)), 0) << what << " element " << i;
    }
    ++seed;
  }
}

TEST(CompositeStrips, PlanesPastTheCache) {
  eachType([]<typename T, int CH>() { pastCacheSweep<T, CH>(); });
}

// A composite streams its destination from planes of a fifth of the cache
// on (source and destination two fifths of it), never below 4 MiB nor on a
// failed query; the sizes beyond 64-bit products stream.
TEST(CompositeStrips, DestinationPastTheCacheFromAFifth) {
  struct Case {
    oxvtest::FakeCache cache;
    int64_t bytes;
    bool streams;
  };
  const int32_t mib32 = 32 << 20;
  const Case cases[] = {
      {{0, mib32}, int64_t{1920} * 1080 * 4, true},   // 32f one channel, 8u four
      {{0, mib32}, int64_t{1920} * 1080 * 3, false},  // 8u three channels
      {{0, mib32}, (int64_t{mib32} + 4) / 5, true},   // the first size that reaches a fifth
      {{0, mib32}, int64_t{mib32} / 5, false},
      {{0, 4096}, (int64_t{4} << 20) - 1, false},     // below the floor
      {{0, 4096}, int64_t{4} << 20, true},
      {{-1, 0}, int64_t{1} << 40, false},             // no answer
      {{0, 0x7FFFFFFF}, int64_t{1} << 28, false},
      {{0, 0x7FFFFFFF}, INT64_MAX / 5 + 1, true},
      {{0, 0x7FFFFFFF}, INT64_MAX, true},
  };
  for (const Case& c : cases) {
    const oxvtest::ScopedFakeCache cache(c.cache);
    EXPECT_EQ(om::morphCompositePastCache(c.bytes), c.streams)
        << "cache " << c.cache.sizeBytes << " status " << c.cache.status << " bytes " << c.bytes;
  }
}

// 8-bit and 32f composites stream only where source and destination
// together reach the cache as well; 16-bit ones as morphCompositePastCache
// says.
TEST(CompositeStrips, FloatStreamsPlanesPastHalfTheCache) {
  struct Case {
    oxvtest::FakeCache cache;
    int64_t bytes;
    bool floats, shorts;  // morphCompositeStreams<float> and <uint8_t>, <uint16_t>
  };
  const int32_t mib32 = 32 << 20;
  const Case cases[] = {
      {{0, mib32}, int64_t{1920} * 1080 * 4, false, true},    // 32f one channel, 8u four, 16u two
      {{0, mib32}, int64_t{1920} * 1080 * 12, true, true},    // 32f three channels
      {{0, mib32}, int64_t{1920} * 1080 * 3, false, false},   // below a fifth
      {{0, mib32}, int64_t{mib32} / 2, true, true},           // the first size that reaches half
      {{0, mib32}, int64_t{mib32} / 2 - 4, false, true},
      {{0, 4096}, (int64_t{4} << 20) - 4, false, false},      // below the floor
      {{0, 4096}, int64_t{4} << 20, true, true},
      {{-1, 0}, int64_t{1} << 40, false, false},              // no answer
      {{0, 0x7FFFFFFF}, int64_t{1} << 29, false, true},
      {{0, 0x7FFFFFFF}, int64_t{1} << 30, true, true},
      {{0, 0x7FFFFFFF}, INT64_MAX / 2 + 1, true, true},       // past 64-bit products
      {{0, 0x7FFFFFFF}, INT64_MAX, true, true},
  };
  for (const Case& c : cases) {
    const oxvtest::ScopedFakeCache cache(c.cache);
    EXPECT_EQ(om::morphCompositeStreams<float>(c.bytes), c.floats)
        << "cache " << c.cache.sizeBytes << " status " << c.cache.status << " bytes " << c.bytes;
    EXPECT_EQ(om::morphCompositeStreams<uint8_t>(c.bytes), c.floats)
        << "cache " << c.cache.sizeBytes << " status " << c.cache.status << " bytes " << c.bytes;
    EXPECT_EQ(om::morphCompositeStreams<uint16_t>(c.bytes), c.shorts)
        << "cache " << c.cache.sizeBytes << " status " << c.cache.status << " bytes " << c.bytes;
    EXPECT_EQ(om::morphCompositeStreams<int16_t>(c.bytes), c.shorts)
        << "cache " << c.cache.sizeBytes << " status " << c.cache.status << " bytes " << c.bytes;
  }
}

// Planes of a quarter of the reported cache (streamed by the composites,
// not by a flat pass) give the bytes of the whole-region call.
TEST(CompositeStrips, PlanesOfAQuarterOfTheCache) {
  pastCacheSweep<float, 1>(16 << 20);
  if (::testing::Test::HasFatalFailure()) return;
  pastCacheSweep<uint8_t, 4>(16 << 20);
}

// Opening and closing with a destination in the source plane (the region
// itself, and the region moved down by two rows), strips asked for: the
// bytes of the out-of-place call on the untouched source.
template <typename T, int CH>
void inPlaceKeepsBytes() {
  using C = Composites<T, CH>;
  const int W = 12, H = 50;
  const Mask m = rectMask(5, 3);
  for (int shift : {0, 2})
    for (Kind k : {kOpen, kClose}) {
      Window<T> src(W, H, CH, 0, 0, 0, shift);
      std::mt19937 rng(11);
      src.fillAll([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
      spice(src);
      GuardedPlane<T> ref(W, H, CH);
      auto adv = makeAdv<T, CH>(ImageSize{W, H}, m);
      const T value[CH] = {};
      ASSERT_EQ(C::run(k, src.region(), src.step(), ref.data(), ref.step32(), ImageSize{W, H},
                       BorderReplicate, value, adv->get(), adv->buffer.data()),
                StatusNoError);
      T* dst = &src.at(0, shift, 0);
      ASSERT_EQ((stripCallOf<T, CH>(k, src.region(), src.step(), dst, src.step(),
                                    ImageSize{W, H}, BorderReplicate, value, adv->get(),
                                    adv->buffer.data(), 1)),
                StatusNoError);
      const auto want = ref.pixels();
      size_t i = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          for (int c = 0; c < CH; ++c, ++i)
            ASSERT_EQ(std::memcmp(&src.at(x, y + shift, c), &want[i], sizeof(T)), 0)
                << kindName(k) << " shift " << shift << " at " << x << "," << y;
    }
}

TEST(CompositeStrips, InPlaceRunsWhole) {
  inPlaceKeepsBytes<uint8_t, 1>();
  inPlaceKeepsBytes<uint16_t, 1>();
  inPlaceKeepsBytes<float, 3>();
}

}  // namespace
