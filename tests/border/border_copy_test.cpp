// Border copies against a plain reference (numpy 'edge', 'reflect' and
// 'constant'): every kind, element size, channel count, size convention and
// copying or in-place member, over source sizes 1, 2, 3, 7, 64 and border
// widths 0, 1, n-1, n, 2n, 5n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "border_test_util.h"
#include "fake_core.h"
#include "frame/simd.h"

namespace {

using bordertest::Call;
using bordertest::Form;
using bordertest::Kind;
using bordertest::Mode;
using bordertest::Plane;

struct Geometry {
  int64_t w, h, top, left, right, bottom;
};

// Float patterns that must survive as they are.
constexpr uint32_t kSpecial32[] = {0x80000000u, 0x7FA00001u, 0xFFC12345u, 0x00000001u,
                                   0x7F800000u, 0xFF800000u};

void randomPixels(uint8_t* p, int64_t bytes, int elementBytes, std::mt19937_64& rng) {
  int64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    const uint64_t r = rng();
    std::memcpy(p + i, &r, 8);
  }
  for (; i < bytes; ++i) p[i] = static_cast<uint8_t>(rng());
  if (elementBytes == 4 && bytes <= 4096)
    for (int64_t j = 0; j + 4 <= bytes; j += 4)
      if (rng() % 8 == 0) std::memcpy(p + j, &kSpecial32[rng() % 6], 4);
}

// The expected row: pixel x from `from[x]` (a source pixel or the value).
template <int P>
void gatherRow(uint8_t* out, const std::vector<const uint8_t*>& from) {
  for (size_t x = 0; x < from.size(); ++x) std::memcpy(out + x * P, from[x], P);
}
void gather(int P, uint8_t* out, const std::vector<const uint8_t*>& from) {
  switch (P) {
    case 1: return gatherRow<1>(out, from);
    case 2: return gatherRow<2>(out, from);
    case 3: return gatherRow<3>(out, from);
    case 4: return gatherRow<4>(out, from);
    case 6: return gatherRow<6>(out, from);
    case 8: return gatherRow<8>(out, from);
    case 12: return gatherRow<12>(out, from);
    default: return gatherRow<16>(out, from);
  }
}

std::string describe(const Form& f, Kind k, Mode m, const Geometry& g, int64_t srcPad,
                     int64_t dstPad) {
  std::ostringstream o;
  o << "copyBorder" << bordertest::kindName(k) << "_" << f.name << bordertest::modeName(m)
    << " src " << g.w << "x" << g.h << " top " << g.top << " left " << g.left << " right "
    << g.right << " bottom " << g.bottom << " pads " << srcPad << "/" << dstPad;
  return o.str();
}

// Runs one member on one geometry and compares every destination byte with
// the reference.
void runCase(const Form& f, Kind k, Mode m, const Geometry& g, int64_t srcPad, int64_t dstPad,
             std::mt19937_64& rng) {
  SCOPED_TRACE(describe(f, k, m, g, srcPad, dstPad));
  const int64_t P = f.pixelBytes();
  const int64_t W = g.left + g.w + g.right;
  const int64_t H = g.top + g.h + g.bottom;
  Plane dst(W * P, H, W * P + dstPad);
  // Garbage to be overwritten (random for small images).
  for (int64_t y = 0; y < H; ++y) {
    if (W * H * P <= (1 << 20))
      randomPixels(dst.row(y), W * P, f.elementBytes, rng);
    else
      std::memset(dst.row(y), 0xA7, static_cast<size_t>(W * P));
  }

  // The source pixels, kept aside for the reference.
  std::vector<uint8_t> source(static_cast<size_t>(g.w * g.h * P));
  randomPixels(source.data(), static_cast<int64_t>(source.size()), f.elementBytes, rng);
  std::vector<uint8_t> value(static_cast<size_t>(P));
  randomPixels(value.data(), P, f.elementBytes, rng);

  Call a;
  a.srcW = g.w;
  a.srcH = g.h;
  a.dstW = W;
  a.dstH = H;
  a.top = g.top;
  a.left = g.left;
  a.value = value.data();
  std::unique_ptr<Plane> src;
  if (bordertest::inPlace(m)) {
    for (int64_t y = 0; y < g.h; ++y)
      std::memcpy(dst.row(g.top + y) + g.left * P, source.data() + y * g.w * P,
                  static_cast<size_t>(g.w * P));
    a.dst = dst.row(g.top) + g.left * P;
    a.dstStep = dst.step();
  } else {
    src = std::make_unique<Plane>(g.w * P, g.h, g.w * P + srcPad);
    for (int64_t y = 0; y < g.h; ++y)
      std::memcpy(src->row(y), source.data() + y * g.w * P, static_cast<size_t>(g.w * P));
    a.src = src->data();
    a.srcStep = src->step();
    a.dst = dst.data();
    a.dstStep = dst.step();
  }

  ASSERT_EQ(f.invoke(k, m, a), StatusNoError);

  std::vector<int64_t> col(static_cast<size_t>(W));
  for (int64_t x = 0; x < W; ++x) col[x] = bordertest::refIndex(k, x - g.left, g.w);
  std::vector<const uint8_t*> from(static_cast<size_t>(W));
  std::vector<uint8_t> want(static_cast<size_t>(W * P));
  for (int64_t y = 0; y < H; ++y) {
    const int64_t sy = bordertest::refIndex(k, y - g.top, g.h);
    for (int64_t x = 0; x < W; ++x)
      from[x] = (sy < 0 || col[x] < 0) ? value.data() : source.data() + (sy * g.w + col[x]) * P;
    gather(static_cast<int>(P), want.data(), from);
    const uint8_t* got = dst.row(y);
    if (std::memcmp(got, want.data(), want.size()) != 0) {
      int64_t x = 0;
      while (std::memcmp(got + x * P, want.data() + x * P, static_cast<size_t>(P)) == 0) ++x;
      ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << ")";
      break;
    }
  }
  EXPECT_TRUE(dst.surroundIntact()) << "bytes outside the destination rows were written";
  if (src) {
    for (int64_t y = 0; y < g.h; ++y)
      ASSERT_EQ(std::memcmp(src->row(y), source.data() + y * g.w * P, static_cast<size_t>(g.w * P)), 0);
    EXPECT_TRUE(src->surroundIntact());
  }
}

// Border widths along an axis of n pixels.
std::vector<int64_t> widths(int64_t n) { return {0, 1, n - 1, n, 2 * n, 5 * n}; }

// Border combinations per source size: every width on every side, the
// largest fast path of the mirror (n-1 on both sides of an axis), the first
// general path (n), and no border at all.
std::vector<Geometry> geometries(int64_t w, int64_t h) {
  const auto bx = widths(w);
  const auto by = widths(h);
  std::vector<Geometry> out;
  for (int k = 0; k < 6; ++k)
    out.push_back({w, h, by[k], bx[(k + 2) % 6], bx[(k + 4) % 6], by[(k + 1) % 6]});
  out.push_back({w, h, h - 1, w - 1, w - 1, h - 1});
  out.push_back({w, h, h, w, w - 1, h - 1});
  out.push_back({w, h, 0, 0, 0, 0});
  return out;
}

constexpr int64_t kSizes[] = {1, 2, 3, 7, 64};

struct Member {
  Kind kind;
  Mode mode;
};
constexpr Member kMembers[] = {
    {Kind::Replicate, Mode::Copy32}, {Kind::Replicate, Mode::CopyL},
    {Kind::Replicate, Mode::InPlace32}, {Kind::Replicate, Mode::InPlaceL},
    {Kind::Mirror, Mode::Copy32},    {Kind::Mirror, Mode::CopyL},
    {Kind::Mirror, Mode::InPlace32},    {Kind::Mirror, Mode::InPlaceL},
    {Kind::Const, Mode::Copy32},     {Kind::Const, Mode::CopyL}};

class BorderTable : public ::testing::TestWithParam<int> {};

// One test per form; every member of the form over the whole table.  Sizes
// of 64 along both axes take every third border combination only.
TEST_P(BorderTable, MatchesReference) {
  const Form& f = bordertest::forms()[GetParam()];
  std::mt19937_64 rng(1234 + GetParam());
  int64_t n = 0;
  for (const Member& mb : kMembers) {
    for (int64_t w : kSizes) {
      for (int64_t h : kSizes) {
        const auto gs = geometries(w, h);
        for (size_t i = 0; i < gs.size(); ++i) {
          if (w == 64 && h == 64 && (i + static_cast<size_t>(mb.mode)) % 3 != 0) continue;
          const int64_t e = f.elementBytes;
          const int64_t srcPad = (n % 3) * e;
          const int64_t dstPad = ((n + 1) % 4) * e;
          ++n;
          runCase(f, mb.kind, mb.mode, gs[i], srcPad, dstPad, rng);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  // Steps that are not multiples of the element size (only compared with
  // zero): odd rows for 16-bit and 32f images, and a misaligned constant band.
  if (f.elementBytes > 1) {
    for (const Member& mb : kMembers) {
      for (const Geometry& g : {Geometry{3, 2, 2, 1, 4, 3}, Geometry{7, 7, 6, 14, 0, 35},
                                Geometry{64, 3, 1, 2, 3, 4}}) {
        runCase(f, mb.kind, mb.mode, g, 1, 3, rng);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The same bodies with the plain kernels (the processors below AVX2): a
// smaller table, sizes 1, 3 and 64, wide borders included.
TEST_P(BorderTable, MatchesReferenceWithPlainKernels) {
  oxv::simd::ScopedKernelChoice plain(false);
  const Form& f = bordertest::forms()[GetParam()];
  std::mt19937_64 rng(777 + GetParam());
  for (const Member& mb : kMembers) {
    for (int64_t w : {1, 3, 64}) {
      for (int64_t h : {1, 3}) {
        const auto gs = geometries(w, h);
        for (size_t i = 0; i < gs.size(); i += 2) {
          runCase(f, mb.kind, mb.mode, gs[i], 0, f.elementBytes, rng);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllForms, BorderTable, ::testing::Range(0, 9),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(bordertest::forms()[i.param].name);
                         });

// Source rows of a few vectors: border widths around the vector sizes, wide
// borders that fold (mirror) or need more vectors than the one-pass kernel
// takes, vertical borders beyond the source height, steps that leave the rows
// at every alignment; and destination rows each side of 32767 bytes.
TEST(BorderOnePass, MatchesReferenceAroundVectorSizes) {
  std::mt19937_64 rng(99);
  const Member members[] = {{Kind::Replicate, Mode::Copy32}, {Kind::Replicate, Mode::CopyL},
                            {Kind::Mirror, Mode::Copy32},    {Kind::Mirror, Mode::CopyL},
                            {Kind::Const, Mode::Copy32},     {Kind::Const, Mode::CopyL}};
  int64_t n = 0;
  for (const Form& f : bordertest::forms()) {
    const int64_t P = f.pixelBytes();
    for (int64_t srcBytes : {31, 32, 33, 48, 65, 100, 250, 1000}) {
      const int64_t w = std::max<int64_t>(1, (srcBytes + P - 1) / P);
      for (int64_t side : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{5}, int64_t{11}, int64_t{16},
                           int64_t{17}, int64_t{33}, 2 * w + 1, int64_t{400}}) {
        for (const Member& mb : members) {
          const int64_t h = 3 + n % 3;
          const int64_t tops[] = {0, 1, 2, h - 1, h, 2 * h + 1};
          const Geometry g{w, h, tops[n % 6], side, (side * 7 + n) % 41, tops[(n + 2) % 6]};
          const int64_t e = f.elementBytes;
          runCase(f, mb.kind, mb.mode, g, (n % 5) * e, (n % 7) * e, rng);
          ++n;
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  const Form& f8 = bordertest::forms()[0];
  for (const Member& mb : members)
    for (int64_t w : {int64_t{32767 - 6}, int64_t{32768 - 6}}) {
      runCase(f8, mb.kind, mb.mode, Geometry{w, 3, 2, 3, 3, 2}, 1, 5, rng);
      if (HasFatalFailure()) return;
    }
}

// The worked examples, one row (or column) of source pixels a b c ...
TEST(BorderMirror, WorkedExamples) {
  struct Ex {
    int64_t n, left, right;
    std::vector<int> want;  // source column of every destination column
  };
  const Ex ex[] = {
      {3, 5, 5, {1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1}},
      {3, 2, 2, {2, 1, 0, 1, 2, 1, 0}},
      {2, 3, 3, {1, 0, 1, 0, 1, 0, 1, 0}},
      {4, 7, 7, {1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
      {1, 4, 2, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Ex& e : ex) {
    std::vector<uint8_t> src(static_cast<size_t>(e.n));
    for (int64_t i = 0; i < e.n; ++i) src[i] = static_cast<uint8_t>(10 + i);
    const int64_t W = e.left + e.n + e.right;
    std::vector<uint8_t> dst(static_cast<size_t>(W), 0);
    ASSERT_EQ(oxv::copyBorderMirror_8u_C1R(src.data(), static_cast<int32_t>(e.n),
                                           {static_cast<int32_t>(e.n), 1}, dst.data(),
                                           static_cast<int32_t>(W), {static_cast<int32_t>(W), 1},
                                           0, static_cast<int32_t>(e.left)),
              StatusNoError);
    for (int64_t x = 0; x < W; ++x) EXPECT_EQ(dst[x], 10 + e.want[x]) << "n " << e.n << " x " << x;

    // The same along the vertical axis: m = n rows, top = left, bottom = right.
    std::vector<uint8_t> col(static_cast<size_t>(W), 0);
    ASSERT_EQ(oxv::copyBorderMirror_8u_C1R(src.data(), 1, {1, static_cast<int32_t>(e.n)},
                                           col.data(), 1, {1, static_cast<int32_t>(W)},
                                           static_cast<int32_t>(e.left), 0),
              StatusNoError);
    for (int64_t y = 0; y < W; ++y) EXPECT_EQ(col[y], 10 + e.want[y]) << "m " << e.n << " y " << y;
  }
}

// Constant values are stored as bit patterns: a signalling NaN with a
// payload and -0.0 passed by value, a 16s value of -1 as 0xFFFF.
TEST(BorderConst, ValuesAsBitPatterns) {
  for (uint32_t bits : {0x7FA00001u, 0x80000000u, 0xFFC12345u}) {
    float value;
    std::memcpy(&value, &bits, 4);
    const float src[2] = {1.f, 2.f};
    float dst[12];
    std::memset(dst, 0, sizeof(dst));
    ASSERT_EQ(oxv::copyBorderConst_32f_C1R(src, 8, {2, 1}, dst, 16, {4, 3}, 1, 1, value), StatusNoError);
    const ImageSizeL s{2, 1}, d{4, 3};
    float dstL[12];
    ASSERT_EQ(oxv::copyBorderConst_32f_C1R_L(src, 8, &s, dstL, 16, &d, 1, 1, value), StatusNoError);
    for (int i = 0; i < 12; ++i) {
      uint32_t got, gotL;
      std::memcpy(&got, &dst[i], 4);
      std::memcpy(&gotL, &dstL[i], 4);
      const bool inside = i == 5 || i == 6;
      EXPECT_EQ(got, inside ? (i == 5 ? 0x3F800000u : 0x40000000u) : bits) << i;
      EXPECT_EQ(gotL, got) << i;
    }
  }
  const int16_t src16[2] = {-5, -32768};
  uint16_t dst16[8] = {};
  ASSERT_EQ(oxv::copyBorderConst_16u_C1R(reinterpret_cast<const uint16_t*>(src16), 4, {2, 1}, dst16, 8,
                                         {4, 2}, 0, 1, static_cast<uint16_t>(int16_t{-1})),
            StatusNoError);
  const uint16_t want16[8] = {0xFFFF, 0xFFFB, 0x8000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst16[i], want16[i]) << i;
  // C3: an 8u left run of two pixels repeats 10, 20, 30.
  const uint8_t v3[3] = {10, 20, 30};
  const uint8_t px[3] = {1, 2, 3};
  uint8_t row[9] = {};
  ASSERT_EQ(oxv::copyBorderConst_8u_C3R(px, 3, {1, 1}, row, 9, {3, 1}, 0, 2, v3), StatusNoError);
  const uint8_t wantRow[9] = {10, 20, 30, 10, 20, 30, 1, 2, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], wantRow[i]) << i;
}

// A copying member given the same pointer twice extends the frame in place
// around the region at that pointer, with dstStep, whatever srcStep says.
TEST(BorderRouting, EqualPointersRunInPlace) {
  for (const Form& f : bordertest::forms()) {
    for (Kind k : {Kind::Replicate, Kind::Mirror}) {
      for (Mode m : {Mode::Copy32, Mode::CopyL}) {
        SCOPED_TRACE(std::string(bordertest::kindName(k)) + " " + f.name + bordertest::modeName(m));
        const int64_t P = f.pixelBytes();
        const Geometry g{3, 2, 2, 1, 4, 3};
        const int64_t W = 8, H = 7;
        std::mt19937_64 rng(7);
        Plane img(W * P, H, W * P + 2 * f.elementBytes);
        img.randomize(rng);
        std::vector<uint8_t> region(static_cast<size_t>(g.w * g.h * P));
        for (int64_t y = 0; y < g.h; ++y)
          std::memcpy(region.data() + y * g.w * P, img.row(g.top + y) + g.left * P,
                      static_cast<size_t>(g.w * P));
        Call a;
        a.src = a.dst = img.row(g.top) + g.left * P;
        a.srcStep = -12345;
        a.dstStep = img.step();
        a.srcW = g.w;
        a.srcH = g.h;
        a.dstW = W;
        a.dstH = H;
        a.top = g.top;
        a.left = g.left;
        ASSERT_EQ(f.invoke(k, m, a), StatusNoError);
        for (int64_t y = 0; y < H; ++y) {
          const int64_t sy = bordertest::refIndex(k, y - g.top, g.h);
          for (int64_t x = 0; x < W; ++x) {
            const int64_t sx = bordertest::refIndex(k, x - g.left, g.w);
            ASSERT_EQ(std::memcmp(img.row(y) + x * P, region.data() + (sy * g.w + sx) * P,
                                  static_cast<size_t>(P)),
                      0)
                << x << "," << y;
          }
        }
        EXPECT_TRUE(img.surroundIntact());
      }
    }
  }
}

// Every store path (cache query failing, tiny, huge) gives the same bytes,
// on images large enough to reach the streaming decisions of the band fills
// and of the row copies.
TEST(BorderStorePaths, SameBytesUnderEveryCacheAnswer) {
  struct Big {
    int form;
    Kind kind;
    Mode mode;
    Geometry g;
  };
  // 16u C3 and 32f C3 constant bands of more than 6 MiB; long rows for the
  // large copies of the mirror and replicate members.
  const Big bigs[] = {
      {4, Kind::Const, Mode::Copy32, {16, 4, 1100, 3, 1000, 2}},
      {7, Kind::Const, Mode::CopyL, {16, 4, 2, 3, 1000, 600}},
      {5, Kind::Const, Mode::Copy32, {8, 2, 900, 1, 900, 1}},
      {0, Kind::Mirror, Mode::Copy32, {0x400100, 2, 1, 5, 7, 1}},
      {8, Kind::Mirror, Mode::InPlace32, {0x40000, 2, 1, 2, 3, 1}},
      {6, Kind::Replicate, Mode::CopyL, {0x100100, 2, 1, 3, 4, 1}},
  };
  for (const Big& b : bigs) {
    const Form& f = bordertest::forms()[b.form];
    std::vector<uint8_t> first;
    for (const auto& sc : oxvtest::kCacheScenarios) {
      oxvtest::ScopedFakeCache cache(sc);
      std::mt19937_64 rng(99);  // same pixels every time
      SCOPED_TRACE(sc.sizeBytes);
      runCase(f, b.kind, b.mode, b.g, 0, 0, rng);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
