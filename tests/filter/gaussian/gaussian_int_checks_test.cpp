// Argument checks of the 8u and 16s Gaussian run functions in their order:
// the 32-bit body (pointers, positive steps, region and the prefix's kernel
// size), the 64-bit core (pointers, steps against the row, region, step
// alignment, border type and value, the L part's kernel size) and the
// Border forms.  A refused call writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gaussian_int_support.h"

namespace {

using gitest::Form;

// Needed because the row length depends on the variant, which a Call does not know; run() replaces
// it with the real byte count. No row of the tables uses INT64_MIN as a step of its own.
constexpr int64_t kRowBytes = INT64_MIN;  // a step of exactly the row's bytes
// Must differ from every status a row can expect; those are zero or negative.
constexpr StatusCode kSame = 1;           // the 32-bit forms answer as the _L forms

// The defaults describe a call that succeeds, so a table row sets only what it wants to break.
// prefixK and specK are separate because the two parts of a 32-bit spec each store a kernel size
// and each is checked on its own.
struct Call {
  const char* what;
  bool nullSrc = false, nullDst = false, nullSpec = false, nullBuf = false, nullValue = false;
  int64_t srcStep = kRowBytes, dstStep = kRowBytes;
  int64_t width = 10, height = 4;
  uint32_t border = BorderReplicate;
  int prefixK = 3, specK = 3;
  StatusCode expect = 0;
  StatusCode expect32 = kSame;
};

Call mk(const char* what, StatusCode e) {
  Call c;
  c.what = what;
  c.expect = e;
  return c;
}

// Runs a call on planes large enough for every row of the tables (readable
// rows and pixels around the region), with a hand-made spec whose two kernel
// sizes are set independently.
template <typename T, int CH>
StatusCode run(Form form, const Call& c, bool* wrote) {
  using V = gitest::Variant<T, CH>;
  // Zero or negative when a row sets such a width, so it serves as a step to compare with but not
  // as a size; span below takes absolute values for that reason.
  const int64_t rowBytes = c.width * CH * int64_t(sizeof(T));
  const int64_t ss = c.srcStep == kRowBytes ? rowBytes : c.srcStep;
  const int64_t ds = c.dstStep == kRowBytes ? rowBytes : c.dstStep;
  // At least 64 bytes, so that rows with zero width or zero steps still get real planes.
  const int64_t span = std::max<int64_t>({std::abs(ss), std::abs(ds), std::abs(rowBytes), 64});
  // The region starts four spans into the planes and has 16 spans behind it, which leaves readable
  // pixels above and below it and to both sides.
  const int64_t lead = span * 4;
  std::vector<uint8_t> src(static_cast<size_t>(span * 16 + lead), 1), dst(src.size(), 0x5A);
  // Spec: a prefix of 16 * 3 + 36 bytes, then the L part; both kernel sizes
  // are overwritten afterwards.
  std::vector<uint8_t> specMem(1024, 0);
  uint8_t* spec32 = specMem.data();
  // The prefix has the same length for 8u and 16s, so one offset serves both variants: 16 * 3 + 36
  // = 84.
  uint8_t* specL = spec32 + 16 * 3 + 36;
  uint8_t initBuf[64];
  // Init gets valid arguments and the faults are planted afterwards, because Init itself would
  // refuse an even kernel size or a border such as 0x105 and leave no spec to run with.
  EXPECT_EQ(oxviFilterGaussianInit(ImageSize{4, 4}, 3, 1.0f, BorderReplicate, V::type, CH,
                                   reinterpret_cast<FilterGaussianSpec*>(spec32), initBuf),
            0);
  std::memcpy(spec32 + 12, &c.border, 4);  // what the Border forms read
  std::memcpy(spec32, &c.prefixK, 4);
  std::memcpy(specL, &c.specK, 4);
  // The filler lets the work buffer be inspected as well as the destination: a refused call must
  // leave both alone.
  std::vector<uint8_t> buf(static_cast<size_t>(64 * 1024), 0x77);
  const T bv[3] = {T(1), T(2), T(3)};
  const T* s = c.nullSrc ? nullptr : reinterpret_cast<const T*>(src.data() + lead);
  T* d = c.nullDst ? nullptr : reinterpret_cast<T*>(dst.data() + lead);
  uint8_t* b = c.nullBuf ? nullptr : buf.data();
  const T* v = c.nullValue ? nullptr : bv;
  StatusCode st;
  switch (form) {
    case Form::k32:
      st = V::run32(s, int32_t(ss), d, int32_t(ds), ImageSize{int32_t(c.width), int32_t(c.height)},
                    BorderType(c.border), v,
                    c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpec*>(spec32), b);
      break;
    case Form::kL:
      // The L form gets the address of the second part directly, so whatever prefixK holds is out
      // of its sight.
      st = V::runL(s, ss, d, ds, ImageSizeL{c.width, c.height}, BorderType(c.border), v,
                   c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpecL*>(specL), b);
      break;
    default:
      // Takes no border argument; c.border reaches this form only through the word planted at
      // offset 12 of the spec.
      st = V::runBorder(s, int32_t(ss), d, int32_t(ds), ImageSize{int32_t(c.width), int32_t(c.height)},
                        v, c.nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpec*>(spec32), b);
  }
  *wrote = false;
  // Scans the whole planes and not just the region, so a stray write outside it counts too.
  for (auto x : dst) *wrote |= x != 0x5A;
  for (auto x : buf) *wrote |= x != 0x77;
  return st;
}

// Rows for one variant (CH channels of T, width 10 unless set).
template <typename T, int CH>
std::vector<Call> coreRows() {
  // The shortest step the checks accept: 10 bytes for one channel of 8u, 60 for three channels of
  // 16s.
  const int64_t rb = 10 * CH * int64_t(sizeof(T));
  // Steps of 16s must be multiples of two bytes. For 8u any step fits, so the rows with rb + 1
  // expect success there, or the next error in line.
  const bool aligned = sizeof(T) > 1;
  std::vector<Call> t;
  // Most rows below break a later check too, so that the status proves the order. With dst step rb
  // + 1 and border 0x105, 16s answers -108 for the step, while 8u has no alignment to fail and
  // goes on to -225. A short step with height 0 gives -16 in the L form, which compares steps with
  // the row first, but -6 in the 32-bit body, which looks at the region before that.
  t.push_back(mk("valid", 0));
  { auto c = mk("null src", -8); c.nullSrc = true; c.srcStep = -5; c.height = 0; c.border = 0x105; t.push_back(c); }
  { auto c = mk("null dst", -8); c.nullDst = true; c.border = 0x105; t.push_back(c); }
  { auto c = mk("null spec", -8); c.nullSpec = true; c.height = 0; t.push_back(c); }
  { auto c = mk("null buffer", -8); c.nullBuf = true; c.specK = 4; t.push_back(c); }
  { auto c = mk("src step one short", -16); c.srcStep = rb - 1; t.push_back(c); }
  { auto c = mk("dst step one short", -16); c.dstStep = rb - 1; c.border = 0x105; t.push_back(c); }
  { auto c = mk("step exactly the row", 0); c.srcStep = rb; c.dstStep = rb; t.push_back(c); }
  { auto c = mk("short step before height", -16); c.srcStep = rb - 1; c.height = 0; c.expect32 = -6; t.push_back(c); }
  { auto c = mk("height 0", -6); c.height = 0; c.border = 0x105; t.push_back(c); }
  { auto c = mk("height before width", -6); c.height = -1; c.width = 0; c.srcStep = 7; c.dstStep = 7; t.push_back(c); }
  { auto c = mk("step one longer", aligned ? -108 : 0); c.srcStep = rb + 1; t.push_back(c); }
  { auto c = mk("dst step one longer", aligned ? -108 : 0); c.dstStep = rb + 1; c.border = 0x105; if (!aligned) c.expect = -225; t.push_back(c); }
  { auto c = mk("step two longer", 0); c.srcStep = rb + 2; c.dstStep = rb + 2; t.push_back(c); }
  // Holds both grounds for refusal: values up to 255 whose kind is not supported, and values above
  // 255 whatever their low byte, such as 0x106, whose low byte 0x06 is accepted on its own.
  for (uint32_t b : {0x00u, 0x02u, 0x04u, 0x05u, 0x07u, 0x0Fu, 0x10u, 0x70u, 0xE0u, 0x100u, 0x1F0u, 0x106u, 0xFFFFFFFFu}) {
    auto c = mk("refused border", -225);
    c.border = b;
    t.push_back(c);
  }
  { auto c = mk("above 255 before value", -225); c.border = 0x106; c.nullValue = true; t.push_back(c); }
  { auto c = mk("refused kind needs no value", -225); c.border = 0x05; c.nullValue = true; t.push_back(c); }
  // None of these reads the border value, so a null pointer is fine. 0xF6 belongs here although it
  // ends in 6: with the upper four bits all set, the constant is not needed.
  for (uint32_t b : {0xF0u, 0xF1u, 0xF5u, 0xF6u, 0xFFu, 0x13u, 0x31u, 0xB3u, 0xC1u, 0x03u}) {
    auto c = mk("accepted without value", 0);
    c.border = b;
    c.nullValue = true;
    t.push_back(c);
  }
  // These do need the constant. Each one runs twice, without and with the value, so that the -8
  // can only come from the missing pointer.
  for (uint32_t b : {0x06u, 0x16u, 0x76u}) {
    auto c = mk("constant without value", -8);
    c.border = b;
    c.nullValue = true;
    t.push_back(c);
    auto ok = mk("constant with value", 0);
    ok.border = b;
    t.push_back(ok);
  }
  // Valid sizes are odd and at least 3. 1 and -3 are in the list because a test for oddness alone
  // would let them pass.
  for (int k : {1, 2, 4, 0, -3, -1000}) {
    auto c = mk("L kernel size", -5);
    c.specK = k;
    t.push_back(c);
  }
  { auto c = mk("border before L kernel size", -225); c.specK = 4; c.border = 0x07; t.push_back(c); }
  { auto c = mk("value before L kernel size", -8); c.specK = 4; c.border = 0x06; c.nullValue = true; t.push_back(c); }
  return t;
}

// Rows only the 32-bit and Border forms have.
template <typename T, int CH>
std::vector<Call> bodyRows() {
  // The 32-bit body wants steps above zero before it looks at the region. With width 0 a step of 0
  // would cover the empty row, yet the answer is -16; with steps of 4 the same width gives -6.
  std::vector<Call> t;
  { auto c = mk("steps 0 with width 0", -16); c.srcStep = 0; c.dstStep = 0; c.width = 0; t.push_back(c); }
  { auto c = mk("negative step with width 0", -16); c.width = 0; c.srcStep = -1; t.push_back(c); }
  { auto c = mk("dst step -1", -16); c.dstStep = -1; c.height = 0; t.push_back(c); }
  { auto c = mk("positive steps, width 0", -6); c.width = 0; c.srcStep = 4; c.dstStep = 4; t.push_back(c); }
  { auto c = mk("size before prefix kernel", -6); c.height = 0; c.prefixK = 4; t.push_back(c); }
  // Border 0x105 and a source step one byte short would both fail in the core, so the -5 shows
  // that the prefix's kernel size is checked before the core is entered.
  for (int k : {1, 4, -3, -2147483647}) {
    auto c = mk("prefix kernel size", -5);
    c.prefixK = k;
    c.border = 0x105;
    c.srcStep = 10 * CH * int64_t(sizeof(T)) - 1;
    t.push_back(c);
  }
  { auto c = mk("null spec before steps", -8); c.nullSpec = true; c.srcStep = -1; t.push_back(c); }
  { auto c = mk("spec before buffer", -8); c.nullSpec = true; c.nullBuf = true; t.push_back(c); }
  return t;
}

// Rows only the _L forms have.
std::vector<Call> lRows() {
  // The L form compares a step only with the row's bytes, not with zero. Width 0 with steps 0
  // passes that test and fails on the region with -6. For one channel of 8u, width -3 makes a row
  // of -3 bytes, which a step of -2 also covers, so again the region answers.
  std::vector<Call> t;
  { auto c = mk("width 0, steps 0", -6); c.width = 0; c.srcStep = 0; c.dstStep = 0; t.push_back(c); }
  { auto c = mk("width 0, step -1", -16); c.width = 0; c.srcStep = -1; t.push_back(c); }
  { auto c = mk("negative width, negative step", -6); c.width = -3; c.srcStep = -2; c.dstStep = -2; t.push_back(c); }
  { auto c = mk("prefix kernel not read", 0); c.prefixK = 4; t.push_back(c); }
  { auto c = mk("buffer before spec", -8); c.nullSpec = true; c.nullBuf = true; t.push_back(c); }
  return t;
}

template <typename T, int CH>
void runTable(Form form, const std::vector<Call>& table, const char* formName) {
  // Copies each row, because the expected status may be replaced for this form and the table is
  // const.
  for (Call c : table) {
    // expect32 applies to the Border forms as well, since they share the 32-bit checks.
    if (form != Form::kL && c.expect32 != kSame) c.expect = c.expect32;
    bool wrote = true;
    const StatusCode st = run<T, CH>(form, c, &wrote);
    EXPECT_EQ(st, c.expect) << formName << " " << gitest::Variant<T, CH>::name << ": " << c.what
                            << " border=0x" << std::hex << c.border;
    if (st != 0) EXPECT_FALSE(wrote) << formName << " " << c.what << ": wrote on failure";
  }
}

template <typename T, int CH>
void allForms() {
  runTable<T, CH>(Form::k32, coreRows<T, CH>(), "32-bit");
  runTable<T, CH>(Form::k32, bodyRows<T, CH>(), "32-bit");
  runTable<T, CH>(Form::kL, coreRows<T, CH>(), "_L");
  runTable<T, CH>(Form::kL, lRows(), "_L");
  // The Border forms read the border type from the filter spec.
  std::vector<Call> border = coreRows<T, CH>();
  for (auto& c : bodyRows<T, CH>()) border.push_back(c);
  // A missing value cannot fail with one channel, so rows that expected -8 for that reason alone
  // now succeed. Rows with another null pointer are left out of the change and keep their -8.
  if (CH == 1) {
    // One channel passes the address of its own value: never null.
    for (auto& c : border)
      if (c.nullValue && c.expect == -8 && !c.nullSrc && !c.nullDst && !c.nullSpec && !c.nullBuf) c.expect = 0;
    // This row also has an L kernel size of 4. With the value no longer missing, that is the next
    // check to fail, so the result is -5 and not the 0 the loop above gave it.
    for (auto& c : border)
      if (std::string(c.what) == "value before L kernel size") c.expect = -5;
  }
  runTable<T, CH>(Form::kBorder, border, "Border");
}

TEST(GaussianIntChecks, OneChannel8u) { allForms<uint8_t, 1>(); }
TEST(GaussianIntChecks, ThreeChannel8u) { allForms<uint8_t, 3>(); }
TEST(GaussianIntChecks, OneChannel16s) { allForms<int16_t, 1>(); }
TEST(GaussianIntChecks, ThreeChannel16s) { allForms<int16_t, 3>(); }

// A spec for any data type is accepted by every _L function and used as is.
TEST(GaussianIntChecks, SpecDataTypeIsNotCompared) {
  // The spec is made for type t but always run as 8u with three channels, so three of the four
  // rounds use a spec of a foreign type.
  for (DataType t : {DataType8u, DataType16u, DataType16s, DataType32f}) {
    auto spec = gitest::makeSpecL(8, 8, 5, 1.0f, 1, t, 3);
    std::vector<uint8_t> src(8 * 8 * 3, 9), dst(src.size());
    int64_t bufSize = 0;
    // Querying with DataType8u is enough, as the L buffer size does not depend on the data type.
    oxviFilterGaussianGetBufferSize_L(ImageSizeL{8, 8}, 5, DataType8u, 1, 3, &bufSize);
    oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
    EXPECT_EQ(oxviFilterGaussian_8u_C3R_L(src.data(), 24, dst.data(), 24, ImageSizeL{8, 8}, 1,
                                          nullptr, spec.spec(), buf.data()),
              0);
    // The taps add up to 1, so a flat image of 9 must come out as 9. dst starts at zero, so this
    // also shows that every pixel was written.
    for (auto v : dst) EXPECT_EQ(v, 9);
  }
}

}  // namespace

// A 32-bit spec keeps its prefix (type-dependent length) before the part the
// run reads: a spec made for an integer type run as 32f, or the other way
// round, is refused, and nothing beyond the record is read (exact size, guard
// page behind it).  Integer types share the prefix layout and are accepted.
TEST(GaussianIntChecks, SpecOfAnotherPrefixLengthIsRefused) {
  struct Case {
    DataType specType, runType;
    StatusCode expect;
  };
  const Case cases[] = {
      {DataType8u, DataType32f, StatusBadArgument}, {DataType16s, DataType32f, StatusBadArgument},
      {DataType32f, DataType8u, StatusBadArgument}, {DataType32f, DataType16u, StatusBadArgument},
      {DataType16s, DataType8u, StatusNoError},     {DataType8u, DataType16s, StatusNoError},
  };
  const ImageSize roi{8, 6};
  for (const Case& c : cases) {
    // Both channel counts are tried because each has its own run function.
    for (int32_t ch : {1, 3}) {
      int32_t specSize = 0, bufSize = 0;
      ASSERT_EQ(oxviFilterGaussianGetBufferSize(roi, 5, c.specType, ch, &specSize, &bufSize), 0);
      int32_t runSpec = 0, runBuf = 0;
      // The work buffer is sized for the type that runs and not for the spec's, so it is large
      // enough for the accepted pairs and cannot be the cause of a refusal. runSpec is needed only
      // to make the query.
      ASSERT_EQ(oxviFilterGaussianGetBufferSize(roi, 5, c.runType, ch, &runSpec, &runBuf), 0);
      // Sized exactly, so a read past the end of the spec hits the guard page and stops the test
      // instead of passing unnoticed.
      oxvtest::GuardedBuffer spec(static_cast<size_t>(specSize));
      std::vector<uint8_t> initBuf(static_cast<size_t>(bufSize));
      ASSERT_EQ(oxviFilterGaussianInit(roi, 5, 1.0f, BorderReplicate, c.specType, ch,
                                       reinterpret_cast<FilterGaussianSpec*>(spec.data()),
                                       initBuf.data()),
                0);
      const auto* sp = reinterpret_cast<const FilterGaussianSpec*>(spec.data());
      oxvtest::GuardedBuffer buf(static_cast<size_t>(runBuf));
      StatusCode st = 0;
      if (c.runType == DataType32f) {
        std::vector<float> src(size_t(8 * 6 * ch), 2.0f), dst(src.size(), -1.0f);
        // Steps are in bytes: 8 pixels of ch floats, 96 for three channels.
        const int32_t step = 8 * ch * 4;
        st = ch == 1 ? oxviFilterGaussian_32f_C1R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data())
                     : oxviFilterGaussian_32f_C3R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data());
        // A flat source of 2 cannot filter to -1, so any pixel the run had touched would show.
        if (st != 0) for (float v : dst) EXPECT_EQ(v, -1.0f);
      } else if (c.runType == DataType16u) {
        std::vector<uint16_t> src(size_t(8 * 6 * ch), 2), dst(src.size(), 7);
        const int32_t step = 8 * ch * 2;
        st = ch == 1 ? oxviFilterGaussian_16u_C1R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data())
                     : oxviFilterGaussian_16u_C3R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data());
        // The same test with 7 as the filler, again a value that a flat source of 2 cannot
        // produce.
        if (st != 0) for (uint16_t v : dst) EXPECT_EQ(v, 7);
      } else if (c.runType == DataType16s) {
        // Reached only with an 8u spec, a pair that is accepted, so there is no untouched
        // destination to test. The pixels are not compared either; only the status counts here.
        std::vector<int16_t> src(size_t(8 * 6 * ch), 2), dst(src.size(), 7);
        const int32_t step = 8 * ch * 2;
        st = ch == 1 ? oxviFilterGaussian_16s_C1R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data())
                     : oxviFilterGaussian_16s_C3R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                  nullptr, sp, buf.data());
      } else {
        std::vector<uint8_t> src(size_t(8 * 6 * ch), 2), dst(src.size(), 7);
        const int32_t step = 8 * ch;
        st = ch == 1 ? oxviFilterGaussian_8u_C1R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                 nullptr, sp, buf.data())
                     : oxviFilterGaussian_8u_C3R(src.data(), step, dst.data(), step, roi, BorderReplicate,
                                                 nullptr, sp, buf.data());
      }
      // The message carries both types and the channel count, since one failing pair is otherwise
      // hard to tell from the others in this nested loop.
      EXPECT_EQ(st, c.expect) << "spec type " << c.specType << " run type " << c.runType << " ch " << ch;
    }
  }
}
