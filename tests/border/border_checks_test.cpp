// Argument checks of the border-copy members: codes and their order per
// member kind (-8, -16, -6, then the border value, then -9998 for the
// constant kind), nothing written on failure, and the run-time choice of a
// member by BorderCopyForm.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "border_test_util.h"

namespace {

using bordertest::Call;
using bordertest::Form;
using bordertest::Kind;
using bordertest::Mode;
using bordertest::Plane;

// A valid call: source 3 x 2 at (1, 1) of a 6 x 5 destination.
struct Fixture {
  // Each plane's step equals its row bytes, so rows follow each other without gaps. The 16 value
  // bytes cover the widest pixel, four 32-bit floats.
  explicit Fixture(const Form& f)
      : P(f.pixelBytes()), src(3 * P, 2, 3 * P), dst(6 * P, 5, 6 * P), value(16, 0x11) {
    std::mt19937_64 rng(3);
    src.randomize(rng);
    dst.randomize(rng);
    // One run of 5 * 6 * P bytes takes in the whole destination only because its step is 6 * P.
    // Padding the rows would need a copy row by row, here and in untouched().
    snapshot.assign(dst.data(), dst.data() + 5 * 6 * P);
  }
  // Builds arguments that every member accepts, so a test can spoil one field and know which check
  // answered. The pointers refer to this fixture's planes, which must outlive the call.
  Call call(Mode m) {
    Call a;
    a.srcW = 3;
    a.srcH = 2;
    a.dstW = 6;
    a.dstH = 5;
    a.top = 1;
    a.left = 1;
    a.value = value.data();
    a.dstStep = dst.step();
    if (bordertest::inPlace(m)) {
      // An in-place member takes the address of the region inside the larger frame: row 1 for top
      // = 1, and one pixel in for left = 1. The source pointer and step are not set for this mode.
      a.dst = dst.row(1) + P;
    } else {
      a.src = src.data();
      a.srcStep = src.step();
      a.dst = dst.data();
    }
    return a;
  }
  // Compares the pixels with the snapshot and also the bytes around the plane, so a stray write
  // beside the rows counts as well.
  bool untouched() const {
    return std::memcmp(dst.data(), snapshot.data(), snapshot.size()) == 0 && dst.surroundIntact();
  }
  // P must stay declared before the planes: members are initialised in declaration order, and the
  // sizes of src and dst are computed from P.
  int64_t P;
  Plane src, dst;
  std::vector<uint8_t> value;
  std::vector<uint8_t> snapshot;
};

// One way to spoil a valid call, with the status that each group of members must return. runChecks
// picks the column from the mode, the kind and the channel count.
struct CheckCase {
  const char* what;
  std::function<void(Call&)> change;
  // Expected status for: replicate/mirror copying, constant C1, constant C3/C4,
  // in-place.  1 marks "not applicable".
  StatusCode copying, constC1, constCn, inPlace;
};

// Must differ from every status the table expects, which are all zero or negative; runChecks skips
// a case that carries it.
constexpr StatusCode kNA = 1;

const std::vector<CheckCase>& cases() {
  // Rows with two faults pin the order of the checks: a null destination with width 0 must give
  // -8, not -6, and a null value with too few columns must give -6, not -8. The fit rows sit on
  // the boundary: 3 source columns and left 1 need 4, so 3 columns are refused and exactly 4 pass.
  // A null value alone is an error just for C3 and C4, since the C1 members receive the value
  // itself.
  static const std::vector<CheckCase> all = {
      {"valid", [](Call&) {}, 0, 0, 0, 0},
      {"null source", [](Call& a) { a.src = nullptr; }, -8, -8, -8, kNA},
      {"null destination", [](Call& a) { a.dst = nullptr; }, -8, -8, -8, -8},
      {"both null", [](Call& a) { a.src = a.dst = nullptr; }, -8, -8, -8, kNA},
      {"null destination, width 0", [](Call& a) { a.dst = nullptr; a.srcW = 0; }, -8, -8, -8, -8},
      {"source step 0", [](Call& a) { a.srcStep = 0; }, -16, -16, -16, kNA},
      {"destination step -1", [](Call& a) { a.dstStep = -1; }, -16, -16, -16, -16},
      {"step 0 and left -1", [](Call& a) { a.srcStep = 0; a.dstStep = 0; a.left = -1; }, -16, -16, -16, -16},
      {"source width 0", [](Call& a) { a.srcW = 0; }, -6, -6, -6, -6},
      {"source height 0", [](Call& a) { a.srcH = 0; }, -6, -6, -6, -6},
      {"destination width 0", [](Call& a) { a.dstW = 0; }, -6, -6, -6, -6},
      {"destination height -3", [](Call& a) { a.dstH = -3; }, -6, -6, -6, -6},
      {"top -1", [](Call& a) { a.top = -1; }, -6, -6, -6, -6},
      {"left -1", [](Call& a) { a.left = -1; }, -6, -6, -6, -6},
      {"one column short", [](Call& a) { a.dstW = a.srcW + a.left - 1; }, -6, -6, -6, -6},
      {"one row short", [](Call& a) { a.dstH = a.srcH + a.top - 1; }, -6, -6, -6, -6},
      {"exact fit", [](Call& a) { a.dstW = a.srcW + a.left; a.dstH = a.srcH + a.top; }, 0, 0, 0, 0},
      {"null value", [](Call& a) { a.value = nullptr; }, 0, 0, -8, 0},
      {"null value, one column short", [](Call& a) { a.value = nullptr; a.dstW = a.srcW + a.left - 1; },
       -6, -6, -6, -6},
      {"null value, null destination", [](Call& a) { a.value = nullptr; a.dst = nullptr; }, -8, -8, -8, -8},
  };
  return all;
}

void runChecks(const Form& f, Kind k, Mode m) {
  for (const CheckCase& c : cases()) {
    SCOPED_TRACE(std::string(bordertest::kindName(k)) + "_" + f.name + bordertest::modeName(m) +
                 ": " + c.what);
    // The mode is tested first, because in-place members share one column whatever their kind. The
    // channel count matters for the constant kind alone.
    StatusCode want = bordertest::inPlace(m) ? c.inPlace
                      : k != Kind::Const     ? c.copying
                      : f.channels == 1      ? c.constC1
                                             : c.constCn;
    if (want == kNA) continue;
    // A fresh fixture for each case keeps the pixels written by a successful case out of the next
    // comparison.
    Fixture fx(f);
    Call a = fx.call(m);
    c.change(a);
    EXPECT_EQ(f.invoke(k, m, a), want);
    // Cases expected to succeed do write the destination, so the comparison applies to refused
    // calls only.
    if (want != StatusNoError) EXPECT_TRUE(fx.untouched());
  }
}

TEST(BorderChecks, OrderPerMemberKind) {
  for (const Form& f : bordertest::forms()) {
    for (Mode m : {Mode::Copy32, Mode::CopyL, Mode::InPlace32, Mode::InPlaceL}) {
      runChecks(f, Kind::Replicate, m);
      runChecks(f, Kind::Mirror, m);
      if (!bordertest::inPlace(m)) runChecks(f, Kind::Const, m);
    }
  }
}

// The constant kind has no in-place form: equal pointers are refused after
// every other check.
TEST(BorderChecks, ConstantWithEqualPointers) {
  for (const Form& f : bordertest::forms()) {
    for (Mode m : {Mode::Copy32, Mode::CopyL}) {
      SCOPED_TRACE(std::string(f.name) + bordertest::modeName(m));
      Fixture fx(f);
      Call a = fx.call(m);
      // The pointers stay equal from here on. Each later call adds one more fault, whose code must
      // win over the in-place refusal, and the previous fault is repaired first so that just one
      // is present.
      a.src = a.dst;
      EXPECT_EQ(f.invoke(Kind::Const, m, a), StatusInPlaceNotSupported);
      a.srcW = 0;
      EXPECT_EQ(f.invoke(Kind::Const, m, a), StatusSizeError);
      a.srcW = 3;
      a.srcStep = 0;
      EXPECT_EQ(f.invoke(Kind::Const, m, a), StatusStepError);
      a.srcStep = fx.dst.step();
      // C1 is left out because its members take the value by value and have no pointer to refuse.
      if (f.channels > 1) {
        a.value = nullptr;
        EXPECT_EQ(f.invoke(Kind::Const, m, a), StatusNullPointer);
      }
      EXPECT_TRUE(fx.untouched());
    }
  }
}

// Sums of sizes and borders do not wrap in the 32-bit members.
TEST(BorderChecks, NoWrapOf32BitSums) {
  uint8_t px[64] = {};
  const int32_t big = 0x7FFFFFFF;
  // Left 1 plus width 2147483647 is 2147483648, one more than the destination has. In 32 bits the
  // sum would turn negative and seem to fit. The buffer has only 64 bytes, so the refusal must
  // come before any pixel is touched.
  EXPECT_EQ(oxv::copyBorderReplicate_8u_C1R(px, 1, {big, 1}, px + 32, 1, {big, 1}, 0, 1),
            StatusSizeError);
  // Here the vertical sum is at stake: top and height are both 2147483647, and their sum
  // 4294967294 would wrap to -2.
  EXPECT_EQ(oxv::copyBorderMirror_32f_C4R(reinterpret_cast<float*>(px), 16, {1, big},
                                          reinterpret_cast<float*>(px + 32), 16, {1, big}, big, 0),
            StatusSizeError);
  EXPECT_EQ(oxv::copyBorderConst_16u_C1R(reinterpret_cast<uint16_t*>(px), 2, {big, 1},
                                         reinterpret_cast<uint16_t*>(px + 32), 2, {big, 1}, 0,
                                         big, 7),
            StatusSizeError);
  EXPECT_EQ(oxv::copyBorderReplicate_8u_C1IR(px + 8, 8, {big, 1}, {big, 1}, 0, 1),
            StatusSizeError);
}

// 64-bit members: null size records, sums near the top of the range, and
// planes that cannot be addressed.
TEST(BorderChecks, LongMembersRecordsAndExtents) {
  std::vector<float> buf(64);
  float* s = buf.data();
  float* d = buf.data() + 32;
  // A 2 x 2 source with borders of 1 fits the 4 x 4 destination, which leaves the null record as
  // the only fault in the calls below.
  const ImageSizeL ok{2, 2}, okDst{4, 4};
  EXPECT_EQ(oxv::copyBorderReplicate_32f_C1R_L(s, 8, nullptr, d, 16, &okDst, 1, 1), StatusNullPointer);
  EXPECT_EQ(oxv::copyBorderMirror_32f_C1R_L(s, 8, &ok, d, 16, nullptr, 1, 1), StatusNullPointer);
  EXPECT_EQ(oxv::copyBorderConst_32f_C1R_L(s, 8, nullptr, d, 16, &okDst, 1, 1, 0.f), StatusNullPointer);
  EXPECT_EQ(oxv::copyBorderMirror_32f_C1IR_L(d, 16, &ok, nullptr, 1, 1), StatusNullPointer);
  EXPECT_EQ(oxv::copyBorderReplicate_32f_C1R_L(s, 8, nullptr, s, 16, &okDst, 1, 1), StatusNullPointer)
      << "equal pointers route to the in-place member, which tests the records";

  const int64_t kMax = INT64_MAX;
  // left + srcW beyond the 64-bit range: refused, not wrapped.
  const ImageSizeL wide{kMax, 1}, wideDst{kMax, 1};
  EXPECT_EQ(oxv::copyBorderReplicate_32f_C1R_L(s, 8, &wide, d, 16, &wideDst, 0, 1), StatusSizeError);
  // The value pointer is valid, so the size error can only come from left + width, twice
  // INT64_MAX, which would wrap to -2.
  EXPECT_EQ(oxv::copyBorderConst_32f_C3R_L(s, 8, &wide, d, 16, &wideDst, 0, kMax, s), StatusSizeError);
  // Rows whose bytes, or planes whose extent, do not fit in 64 bits.
  const ImageSizeL huge{kMax / 4, 1}, hugeDst{kMax / 4 + 1, 1};
  // The pixel counts fit: 2^61 - 1 columns plus left 1 make 2^61. At 4 bytes a pixel the
  // destination row is 2^63 bytes, one beyond INT64_MAX, while the source row still fits with 2^63
  // - 4.
  EXPECT_EQ(oxv::copyBorderMirror_32f_C1R_L(s, 8, &huge, d, 16, &hugeDst, 0, 1), StatusSizeTooLarge);
  const ImageSizeL tall{1, int64_t{1} << 40}, tallDst{2, int64_t{1} << 40};
  // The rows are only 8 bytes wide, but 2^40 of them at a step of 2^30 span about 2^70 bytes.
  EXPECT_EQ(oxv::copyBorderReplicate_32f_C1IR_L(d, int64_t{1} << 30, &tall, &tallDst, 0, 1),
            StatusSizeTooLarge);
  // The buffer started as zeros, so any value other than zero means that a refused call wrote to
  // it.
  for (float v : buf) EXPECT_EQ(v, 0.f);
}

// The run-time choice: form 3 x type group + channel slot picks the member of
// that type and layout; numbers outside 0..8 give no member.
TEST(BorderChecks, BorderCopyFormTables) {
  EXPECT_EQ(oxv::borderCopyForm(0, 0), oxv::BorderCopyForm8uC1);
  // Type group 1 and slot 2 give 3 * 1 + 2 = 5; the next line gives 3 * 2 + 1 = 7.
  EXPECT_EQ(oxv::borderCopyForm(1, 2), oxv::BorderCopyForm16uC4);
  EXPECT_EQ(oxv::borderCopyForm(2, 1), oxv::BorderCopyForm32fC3);
  // 9 is the first number past the last form, 3 * 2 + 2 = 8.
  for (int32_t bad : {-1, 9, 100}) {
    EXPECT_EQ(oxv::borderCopyReplicateMember(bad), nullptr);
    EXPECT_EQ(oxv::borderCopyMirrorMember(bad), nullptr);
    EXPECT_EQ(oxv::borderCopyConstMember(bad), nullptr);
    EXPECT_EQ(oxv::borderCopyReplicateMemberL(bad), nullptr);
    EXPECT_EQ(oxv::borderCopyMirrorMemberL(bad), nullptr);
    EXPECT_EQ(oxv::borderCopyConstMemberL(bad), nullptr);
  }
  // Each table entry gives the bytes of the named member of its form.
  for (int form = 0; form < oxv::BorderCopyFormCount; ++form) {
    // The form number also indexes the test's own list, so both must keep the same order.
    const Form& f = bordertest::forms()[form];
    SCOPED_TRACE(f.name);
    const int64_t P = f.pixelBytes();
    std::mt19937_64 rng(form);
    Plane src(3 * P, 2, 3 * P);
    src.randomize(rng);
    std::vector<uint8_t> value(static_cast<size_t>(P));
    for (auto& b : value) b = static_cast<uint8_t>(rng());
    // With top 3 and left 2 this leaves 2 columns on the right and 1 row below. The top border is
    // larger than the source height of 2, so the mirror has to fold more than once there.
    const ImageSize ss{3, 2}, ds{7, 6};
    const ImageSizeL sl{3, 2}, dl{7, 6};
    for (Kind k : {Kind::Replicate, Kind::Mirror, Kind::Const}) {
      for (bool l : {false, true}) {
        // The member from the table writes a and the named member writes b, both from the same
        // source and value.
        Plane a(7 * P, 6, 7 * P), b(7 * P, 6, 7 * P);
        StatusCode sa, sb;
        if (!l) {
          if (k == Kind::Const)
            sa = oxv::borderCopyConstMember(form)(src.data(), 3 * P, ss, a.data(), 7 * P, ds, 3, 2,
                                                 value.data());
          else
            sa = (k == Kind::Replicate ? oxv::borderCopyReplicateMember(form)
                                       : oxv::borderCopyMirrorMember(form))(
                src.data(), 3 * P, ss, a.data(), 7 * P, ds, 3, 2);
        } else {
          if (k == Kind::Const)
            sa = oxv::borderCopyConstMemberL(form)(src.data(), 3 * P, &sl, a.data(), 7 * P, &dl, 3,
                                                  2, value.data());
          else
            sa = (k == Kind::Replicate ? oxv::borderCopyReplicateMemberL(form)
                                       : oxv::borderCopyMirrorMemberL(form))(
                src.data(), 3 * P, &sl, a.data(), 7 * P, &dl, 3, 2);
        }
        // These fields must repeat the arguments of the table call above, otherwise the two planes
        // differ for reasons unrelated to the choice of member.
        Call c;
        c.src = src.data();
        c.srcStep = 3 * P;
        c.srcW = 3;
        c.srcH = 2;
        c.dst = b.data();
        c.dstStep = 7 * P;
        c.dstW = 7;
        c.dstH = 6;
        c.top = 3;
        c.left = 2;
        c.value = value.data();
        sb = f.invoke(k, l ? Mode::CopyL : Mode::Copy32, c);
        EXPECT_EQ(sa, StatusNoError);
        EXPECT_EQ(sb, StatusNoError);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), static_cast<size_t>(7 * P * 6)), 0);
      }
    }
    // The constant tables refuse a null value pointer for C1 as well, after the sizes.
    Plane a(7 * P, 6, 7 * P);
    EXPECT_EQ(oxv::borderCopyConstMember(form)(src.data(), 3 * P, ss, a.data(), 7 * P, ds, 3, 2,
                                               nullptr),
              StatusNullPointer);
    // Left 2 plus 3 source columns need 5, and the destination has 4, so the size error must win
    // over the null value.
    EXPECT_EQ(oxv::borderCopyConstMember(form)(src.data(), 3 * P, ss, a.data(), 7 * P, {4, 6}, 3,
                                               2, nullptr),
              StatusSizeError);
  }
}

}  // namespace
