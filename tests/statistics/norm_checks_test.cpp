// Argument checks of the 54 norm exports, in their order.  Norm: pointers,
// width then height, the source step against the row, its alignment, then
// the mask step.  NormDiff and NormRel: pointers, sizes, both source steps
// and the mask step against their rows, then both alignments.  The channel
// of interest comes last.  A failing call leaves *pNorm as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "norm_test_support.h"

namespace {

using ntest::Family;
using ntest::Norm;

struct Case {
  const char* what;
  bool nullSrc1 = false, nullSrc2 = false, nullMask = false, nullOut = false;
  int32_t width = 5, height = 3;
  // Bytes added to the tight row (sources) or to the width (mask), unless absolute.
  int64_t step1 = 0, step2 = 0, maskStep = 0;
  bool absolute1 = false, absolute2 = false, absoluteMask = false;
  int32_t coi = 2;
  bool threeOnly = false;  // a coi case, for the C3CMR forms (C1MR takes no coi)
  // Expected status [Norm, NormDiff and NormRel][8u, 16u, 32f].
  StatusCode e[2][3];
};

Case row(const char* what, StatusCode all) {
  Case c;
  c.what = what;
  for (auto& g : c.e)
    for (auto& v : g) v = all;
  return c;
}
// Different codes for Norm and for the two-source families.
Case row(const char* what, StatusCode one, StatusCode two) {
  Case c = row(what, one);
  for (auto& v : c.e[1]) v = two;
  return c;
}
// Different codes by element type, the same for every family.
Case row(const char* what, StatusCode e8, StatusCode e16, StatusCode e32) {
  Case c = row(what, e8);
  for (auto& g : c.e) {
    g[1] = e16;
    g[2] = e32;
  }
  return c;
}
Case set(Case c, const StatusCode (&one)[3], const StatusCode (&two)[3]) {
  for (int i = 0; i < 3; ++i) {
    c.e[0][i] = one[i];
    c.e[1][i] = two[i];
  }
  return c;
}

std::vector<Case> table() {
  std::vector<Case> t;
  t.push_back(row("valid", 0));
  { auto c = row("null first source", -8); c.nullSrc1 = true; t.push_back(c); }
  { auto c = row("null second source", 0, -8); c.nullSrc2 = true; t.push_back(c); }
  { auto c = row("null mask", -8); c.nullMask = true; t.push_back(c); }
  { auto c = row("null result", -8); c.nullOut = true; t.push_back(c); }
  { auto c = row("null mask, width 0", -8); c.nullMask = true; c.width = 0; t.push_back(c); }
  { auto c = row("null mask, coi 0, short step", -8); c.nullMask = true; c.coi = 0; c.step1 = -1; t.push_back(c); }
  { auto c = row("width 0", -6); c.width = 0; t.push_back(c); }
  { auto c = row("height 0", -6); c.height = 0; t.push_back(c); }
  { auto c = row("width -1", -6); c.width = -1; t.push_back(c); }
  { auto c = row("height -7", -6); c.height = -7; t.push_back(c); }
  { auto c = row("width 0, step 0", -6); c.width = 0; c.step1 = 0; c.absolute1 = true; t.push_back(c); }
  { auto c = row("height 0, short mask step", -6); c.height = 0; c.maskStep = -1; t.push_back(c); }
  { auto c = row("width 0, coi 4", -6); c.width = 0; c.coi = 4; t.push_back(c); }
  { auto c = row("first step one byte short", -16); c.step1 = -1; t.push_back(c); }
  { auto c = row("second step one byte short", 0, -16); c.step2 = -1; t.push_back(c); }
  { auto c = row("first step 0", -16); c.step1 = 0; c.absolute1 = true; t.push_back(c); }
  { auto c = row("first step negative", -16); c.step1 = -64; c.absolute1 = true; t.push_back(c); }
  { auto c = row("second step negative", 0, -16); c.step2 = -64; c.absolute2 = true; t.push_back(c); }
  { auto c = row("mask step width - 1", -16); c.maskStep = -1; t.push_back(c); }
  { auto c = row("mask step 0", -16); c.maskStep = 0; c.absoluteMask = true; t.push_back(c); }
  { auto c = row("mask step negative", -16); c.maskStep = -5; c.absoluteMask = true; t.push_back(c); }
  { auto c = row("mask step odd, long", 0); c.maskStep = 3; t.push_back(c); }
  { auto c = row("first step one byte long", 0, -108, -108); c.step1 = 1; t.push_back(c); }
  { auto c = row("first step two bytes long", 0, 0, -108); c.step1 = 2; t.push_back(c); }
  { auto c = row("first step four bytes long", 0); c.step1 = 4; t.push_back(c); }
  {
    auto c = set(row("second step one byte long", 0), {0, 0, 0}, {0, -108, -108});
    c.step2 = 1;
    t.push_back(c);
  }
  {
    auto c = set(row("second step two bytes long", 0), {0, 0, 0}, {0, 0, -108});
    c.step2 = 2;
    t.push_back(c);
  }
  {
    // Norm tests the alignment first; NormDiff and NormRel the mask step.
    auto c = set(row("odd first step, mask step width - 1", 0), {-16, -108, -108}, {-16, -16, -16});
    c.step1 = 1;
    c.maskStep = -1;
    t.push_back(c);
  }
  {
    auto c = set(row("odd second step, mask step width - 1", 0), {-16, -16, -16}, {-16, -16, -16});
    c.step2 = 1;
    c.maskStep = -1;
    t.push_back(c);
  }
  {
    auto c = set(row("odd first step, short second step", 0), {0, -108, -108}, {-16, -16, -16});
    c.step1 = 1;
    c.step2 = -1;
    t.push_back(c);
  }
  {
    auto c = row("short first step, odd second step", -16);
    c.step1 = -1;
    c.step2 = 1;
    t.push_back(c);
  }
  {
    auto c = row("short first step, short mask step", -16);
    c.step1 = -1;
    c.maskStep = -1;
    t.push_back(c);
  }
  {
    // The row's bytes in 64 bits: 12 * 357913942 wraps to 8 in 32 bits.
    auto c = row("row bytes past 2^32, 16-byte steps", -16);
    c.width = 357913942;
    c.height = 1;
    c.step1 = c.step2 = 16;
    c.absolute1 = c.absolute2 = true;
    c.maskStep = 357913942;
    c.absoluteMask = true;
    t.push_back(c);
  }
  { auto c = row("coi 0", -52); c.coi = 0; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 4", -52); c.coi = 4; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi -1", -52); c.coi = -1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 0, short first step", -16); c.coi = 0; c.step1 = -1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 4, short second step", -52, -16); c.coi = 4; c.step2 = -1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 4, mask step width - 1", -16); c.coi = 4; c.maskStep = -1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 0, odd first step", -52, -108, -108); c.coi = 0; c.step1 = 1; c.threeOnly = true; t.push_back(c); }
  {
    auto c = set(row("coi 0, odd second step", 0), {-52, -52, -52}, {-52, -108, -108});
    c.coi = 0;
    c.step2 = 1;
    c.threeOnly = true;
    t.push_back(c);
  }
  return t;
}

// Every family, norm and layout of one element type against the table.
template <typename T>
void runTable() {
  constexpr double kUntouched = -12345.0;
  const int typeIndex = std::is_same_v<T, uint8_t> ? 0 : std::is_same_v<T, uint16_t> ? 1 : 2;
  // Generous planes: any step of the table stays inside them for 3 rows.
  oxvtest::GuardedBuffer s1(4096), s2(4096), mask(4096);
  std::memset(s1.data(), 0, s1.size());
  std::memset(s2.data(), 0, s2.size());
  std::memset(mask.data(), 1, mask.size());
  for (const Case& c : table()) {
    for (bool three : {false, true}) {
      if (c.threeOnly && !three) continue;
      const int64_t row = int64_t(c.width) * (three ? 3 : 1) * int64_t(sizeof(T));
      const int64_t st1 = c.absolute1 ? c.step1 : row + c.step1;
      const int64_t st2 = c.absolute2 ? c.step2 : row + c.step2;
      const int64_t ms = c.absoluteMask ? c.maskStep : c.width + c.maskStep;
      for (Family f : ntest::kFamilies) {
        const StatusCode want = c.e[f == Family::Norm ? 0 : 1][typeIndex];
        // Calls that would pass read the planes: only small regions do.
        if (want == 0 && (c.width > 64 || c.height > 3)) continue;
        for (Norm n : ntest::kNorms) {
          double out = kUntouched;
          const T* a = c.nullSrc1 ? nullptr : reinterpret_cast<const T*>(s1.data());
          const T* b = c.nullSrc2 ? nullptr : reinterpret_cast<const T*>(s2.data());
          const StatusCode got = ntest::callNorm(
              f, n, three, a, int32_t(st1), b, int32_t(st2), c.nullMask ? nullptr : mask.data(),
              int32_t(ms), {c.width, c.height}, c.coi, c.nullOut ? nullptr : &out);
          // A valid call over all-zero sources: NormRel meets 0 / 0.
          const StatusCode expect =
              want == 0 && f == Family::Rel ? StatusWarningDivideByZero : want;
          EXPECT_EQ(got, expect) << c.what << ": " << ntest::exportName<T>(f, n, three);
          if (got < 0) EXPECT_EQ(out, kUntouched) << c.what << ": wrote on failure";
        }
      }
    }
  }
}

TEST(NormChecks, Table8u) { runTable<uint8_t>(); }
TEST(NormChecks, Table16u) { runTable<uint16_t>(); }
TEST(NormChecks, Table32f) { runTable<float>(); }

}  // namespace
