// Argument checks of the 16u and 32f Gaussian run functions, in their order:
// the 32-bit form (pointers, positive steps, region and prefix kernel size),
// the 64-bit core (pointers, steps against the row, region, step alignment,
// border type and value, kernel size) and the Border form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gaussian_float_support.h"

namespace {

struct Call {
  const char* what;
  // 32-bit / _L arguments
  bool nullSrc = false, nullDst = false, nullSpec = false, nullBuf = false, nullValue = false;
  // Steps relative to the row's bytes (0: exactly the row), or absolute.
  int64_t srcStep = 0, dstStep = 0;
  bool absolute = false;
  int64_t width = 100, height = 4;
  uint32_t border = BorderReplicate;
  int prefixK = 3, specK = 3;
  StatusCode expect;
};

// Runs a call on planes big enough for every variant of the table (steps of
// up to 4 x the row), so that accepted calls really run.
template <typename T, int CH>
StatusCode run(gftest::Form form, const Call& c) {
  using V = gftest::Variant<T, CH>;
  const int64_t rowBytes = c.width * CH * int64_t(sizeof(T));
  const int64_t ss = c.absolute ? c.srcStep : rowBytes + c.srcStep;
  const int64_t ds = c.absolute ? c.dstStep : rowBytes + c.dstStep;
  const int64_t maxStep = std::max<int64_t>({ss, ds, rowBytes, 64});
  const int64_t rows = std::max<int64_t>(c.height, 1) + 2;
  // One readable row and 16 elements before the region, one row after it.
  const int64_t lead = maxStep / int64_t(sizeof(T)) + 16;
  std::vector<T> src(size_t(maxStep * (rows + 2) / int64_t(sizeof(T)) + 64));
  std::vector<T> dst(src.size());
  const std::vector<float> half = {0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  gfmodel::HandSpec spec(3, half.data(), V::is32f, c.border);
  // Rewrite the two kernel sizes after the layout is fixed by size 3.
  std::memcpy(spec.spec, &c.prefixK, 4);
  std::memcpy(spec.specL, &c.specK, 4);
  std::vector<uint8_t> buf(size_t((3 + 1) * (std::max<int64_t>(rowBytes * 4, 64) + 64) + 4096));
  const T bv[3] = {T(1), T(2), T(3)};
  const T* s = c.nullSrc ? nullptr : src.data() + lead;
  T* d = c.nullDst ? nullptr : dst.data() + lead;
  uint8_t* b = c.nullBuf ? nullptr : buf.data();
  const T* v = c.nullValue ? nullptr : bv;
  switch (form) {
    case gftest::Form::k32:
      return V::run32(s, int32_t(ss), d, int32_t(ds), ImageSize{int32_t(c.width), int32_t(c.height)},
                      c.border, v,
                      c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpec*>(spec.spec), b);
    case gftest::Form::kL:
      return V::runL(s, ss, d, ds, ImageSizeL{c.width, c.height}, c.border, v,
                     c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpecL*>(spec.specL), b);
    default:
      return V::runBorder(s, int32_t(ss), d, int32_t(ds),
                          ImageSize{int32_t(c.width), int32_t(c.height)}, v,
                          c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpec*>(spec.spec), b);
  }
}

Call mk(const char* what, StatusCode e) {
  Call c;
  c.what = what;
  c.expect = e;
  return c;
}

// Rows shared by the 32-bit and the _L forms (16u one channel, width 100).
std::vector<Call> commonRows() {
  std::vector<Call> t;
  t.push_back(mk("valid", 0));
  { auto c = mk("null src", -8); c.nullSrc = true; t.push_back(c); }
  { auto c = mk("null dst", -8); c.nullDst = true; t.push_back(c); }
  { auto c = mk("null spec", -8); c.nullSpec = true; t.push_back(c); }
  { auto c = mk("null buffer", -8); c.nullBuf = true; t.push_back(c); }
  { auto c = mk("null src before bad step", -8); c.nullSrc = true; c.srcStep = -4; c.absolute = true; t.push_back(c); }
  { auto c = mk("src step one byte short", -16); c.srcStep = -1; t.push_back(c); }
  { auto c = mk("dst step one byte short", -16); c.dstStep = -1; t.push_back(c); }
  { auto c = mk("src step one byte long", -108); c.srcStep = 1; t.push_back(c); }
  { auto c = mk("dst step 4 bytes long", 0); c.dstStep = 4; t.push_back(c); }
  { auto c = mk("dst step 3 bytes long", -108); c.dstStep = 3; t.push_back(c); }
  { auto c = mk("short step before border", -16); c.srcStep = -1; c.border = 0x100; t.push_back(c); }
  { auto c = mk("odd step before border", -108); c.srcStep = 1; c.border = 0x100; t.push_back(c); }
  { auto c = mk("height 0", -6); c.height = 0; t.push_back(c); }
  { auto c = mk("width 0", -6); c.width = 0; c.srcStep = 200; c.dstStep = 200; t.push_back(c); }
  for (uint32_t b : {0x00u, 0x05u, 0x02u, 0x07u, 0x70u, 0x10u, 0xE0u, 0x100u, 0x1F0u, 0x106u}) {
    auto c = mk("refused border", -225);
    c.border = b;
    t.push_back(c);
  }
  { auto c = mk("refused kind without value", -225); c.border = 0x05; c.nullValue = true; t.push_back(c); }
  { auto c = mk("above 255 before value", -225); c.border = 0x106; c.nullValue = true; t.push_back(c); }
  for (uint32_t b : {0xF0u, 0xFFu, 0xF5u, 0x13u, 0x31u, 0xB3u, 0xC1u}) {
    auto c = mk("accepted border", 0);
    c.border = b;
    c.nullValue = true;
    t.push_back(c);
  }
  { auto c = mk("0xF6 without value", 0); c.border = 0xF6; c.nullValue = true; t.push_back(c); }
  for (uint32_t b : {0x06u, 0x16u, 0x76u}) {
    auto c = mk("const without value", -8);
    c.border = b;
    c.nullValue = true;
    t.push_back(c);
    auto ok = mk("const with value", 0);
    ok.border = b;
    t.push_back(ok);
  }
  for (int k : {1, 4, -3, 2, 0}) {
    auto c = mk("L kernel size", -5);
    c.specK = k;
    t.push_back(c);
  }
  { auto c = mk("border before L kernel size", -225); c.specK = 4; c.border = 0x07; t.push_back(c); }
  { auto c = mk("value before L kernel size", -8); c.specK = 4; c.border = 0x06; c.nullValue = true; t.push_back(c); }
  return t;
}

template <typename T, int CH>
void runTable(gftest::Form form, const std::vector<Call>& table, const char* formName) {
  for (const auto& c : table) {
    EXPECT_EQ((run<T, CH>(form, c)), c.expect)
        << formName << " " << gftest::Variant<T, CH>::name << ": " << c.what << " border=0x"
        << std::hex << c.border;
  }
}

TEST(GaussianFloatChecks, ThirtyTwoBitOrder) {
  auto t = commonRows();
  // Only the 32-bit form tests positive steps, before the region size, and
  // the prefix's kernel size after the region.
  { auto c = mk("src step -2", -16); c.srcStep = -2; c.dstStep = 4096; c.absolute = true; t.push_back(c); }
  { auto c = mk("dst step -200", -16); c.srcStep = 4096; c.dstStep = -200; c.absolute = true; t.push_back(c); }
  { auto c = mk("height 0 after step", -16); c.height = 0; c.srcStep = -2; c.dstStep = 4096; c.absolute = true; t.push_back(c); }
  for (int k : {1, 4, -3, 2}) {
    auto c = mk("prefix kernel size", -5);
    c.prefixK = k;
    t.push_back(c);
  }
  { auto c = mk("region before prefix kernel", -6); c.prefixK = 4; c.height = 0; t.push_back(c); }
  { auto c = mk("height before width", -6); c.height = 0; c.width = -1; c.srcStep = 8; c.dstStep = 8; c.absolute = true; t.push_back(c); }
  { auto c = mk("prefix kernel before short step", -5); c.prefixK = 4; c.srcStep = -1; t.push_back(c); }
  { auto c = mk("prefix and L both bad", -5); c.prefixK = 4; c.specK = 1; t.push_back(c); }
  runTable<uint16_t, 1>(gftest::Form::k32, t, "32-bit");
  runTable<uint16_t, 3>(gftest::Form::k32, t, "32-bit");
  runTable<float, 1>(gftest::Form::k32, t, "32-bit");
  runTable<float, 3>(gftest::Form::k32, t, "32-bit");
}

TEST(GaussianFloatChecks, LOrder) {
  auto t = commonRows();
  // Steps against the row bytes come before the region size here.
  { auto c = mk("short step with height 0", -16); c.srcStep = -1; c.height = 0; t.push_back(c); }
  { auto c = mk("negative width passes the step test", -6); c.width = -1; c.srcStep = 8; c.dstStep = 8; c.absolute = true; t.push_back(c); }
  // The prefix's kernel size is not read by the _L form.
  { auto c = mk("prefix ignored", 0); c.prefixK = 4; t.push_back(c); }
  runTable<uint16_t, 1>(gftest::Form::kL, t, "_L");
  runTable<float, 1>(gftest::Form::kL, t, "_L");
  runTable<uint16_t, 3>(gftest::Form::kL, t, "_L");
  runTable<float, 3>(gftest::Form::kL, t, "_L");
}

TEST(GaussianFloatChecks, StepsOfThreeChannelFloat) {
  // 32f C3, width 10: 118 is short, 122 misaligned, 120 accepted.
  std::vector<Call> t;
  { auto c = mk("118", -16); c.width = 10; c.srcStep = -2; t.push_back(c); }
  { auto c = mk("122", -108); c.width = 10; c.srcStep = 2; t.push_back(c); }
  { auto c = mk("120", 0); c.width = 10; t.push_back(c); }
  { auto c = mk("dst 126", -108); c.width = 10; c.dstStep = 6; t.push_back(c); }
  { auto c = mk("dst 124", 0); c.width = 10; c.dstStep = 4; t.push_back(c); }
  runTable<float, 3>(gftest::Form::k32, t, "32-bit");
  runTable<float, 3>(gftest::Form::kL, t, "_L");
}

// Steps of exactly zero need their own calls: the table treats 0 as "the row".
TEST(GaussianFloatChecks, ZeroStepsAndZeroWidth) {
  std::vector<uint16_t> img(64);
  std::vector<uint8_t> buf(4096);
  const std::vector<float> half = {0.25f, 0.5f};
  gfmodel::HandSpec spec(3, half.data(), false, BorderReplicate);
  auto* s32 = reinterpret_cast<FilterGaussianSpec*>(spec.spec);
  auto* sL = reinterpret_cast<FilterGaussianSpecL*>(spec.specL);
  // 32-bit: steps are tested before sizes.
  EXPECT_EQ(oxviFilterGaussian_16u_C1R(img.data(), 0, img.data() + 32, 0, ImageSize{0, 1},
                                       BorderReplicate, nullptr, s32, buf.data()), -16);
  EXPECT_EQ(oxviFilterGaussian_16u_C1R(img.data(), 2, img.data() + 32, 0, ImageSize{1, 1},
                                       BorderReplicate, nullptr, s32, buf.data()), -16);
  EXPECT_EQ(oxviFilterGaussian_16u_C1R(img.data(), 2, img.data() + 32, 2, ImageSize{0, 1},
                                       BorderReplicate, nullptr, s32, buf.data()), -6);
  // _L: width 0 with steps 0 passes the step test and fails the size test;
  // a step of -1 does not.
  EXPECT_EQ(oxviFilterGaussian_16u_C1R_L(img.data(), 0, img.data() + 32, 0, ImageSizeL{0, 1},
                                         BorderReplicate, nullptr, sL, buf.data()), -6);
  EXPECT_EQ(oxviFilterGaussian_16u_C1R_L(img.data(), -1, img.data() + 32, 0, ImageSizeL{0, 1},
                                         BorderReplicate, nullptr, sL, buf.data()), -16);
  EXPECT_EQ(oxviFilterGaussian_32f_C3R_L(reinterpret_cast<const float*>(img.data()), 0,
                                         reinterpret_cast<float*>(img.data() + 32), 0,
                                         ImageSizeL{0, 0}, BorderReplicate, nullptr, sL,
                                         buf.data()), -6);
}

TEST(GaussianFloatChecks, BorderForm) {
  std::vector<Call> t;
  { auto c = mk("null spec", -8); c.nullSpec = true; t.push_back(c); }
  { auto c = mk("null spec, everything bad", -8); c.nullSpec = true; c.nullSrc = true;
    c.nullBuf = true; c.srcStep = -4; c.absolute = true; c.height = 0; c.border = 0x999; t.push_back(c); }
  { auto c = mk("stored replicate", 0); c.border = BorderReplicate; t.push_back(c); }
  { auto c = mk("stored above 255", -225); c.border = 0x100; t.push_back(c); }
  { auto c = mk("stored kind 5", -225); c.border = 0x05; t.push_back(c); }
  { auto c = mk("stored 0xF6", 0); c.border = 0xF6; c.nullValue = true; t.push_back(c); }
  { auto c = mk("null src", -8); c.nullSrc = true; t.push_back(c); }
  { auto c = mk("step -1", -16); c.srcStep = -1; c.dstStep = 4096; c.absolute = true; t.push_back(c); }
  { auto c = mk("prefix kernel", -5); c.prefixK = 6; t.push_back(c); }
  runTable<uint16_t, 1>(gftest::Form::kBorder, t, "Border");
  runTable<float, 1>(gftest::Form::kBorder, t, "Border");
  runTable<uint16_t, 3>(gftest::Form::kBorder, t, "Border");
  runTable<float, 3>(gftest::Form::kBorder, t, "Border");
  // One channel: the value is an argument, so a stored constant border never
  // lacks it; three channels: a null pointer with a stored constant is -8.
  Call constNull = mk("stored const, null value", 0);
  constNull.border = BorderConst | BorderInMemTop;
  constNull.nullValue = true;
  EXPECT_EQ((run<uint16_t, 1>(gftest::Form::kBorder, constNull)), 0);
  EXPECT_EQ((run<float, 1>(gftest::Form::kBorder, constNull)), 0);
  EXPECT_EQ((run<uint16_t, 3>(gftest::Form::kBorder, constNull)), -8);
  EXPECT_EQ((run<float, 3>(gftest::Form::kBorder, constNull)), -8);
}

}  // namespace
