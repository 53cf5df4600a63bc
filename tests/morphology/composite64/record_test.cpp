// The composite record with 64-bit sizes: sizes, layout, Init, the mode
// setter, their check orders, and the border decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "composite64_support.h"
#include "morphology/morph_composite_l.h"

namespace {

using namespace ctest;

constexpr int64_t kBig = int64_t{1} << 31;

int64_t flatSpecSize(int64_t w, int64_t h, int64_t mw, int64_t mh) {
  const ImageSizeL roi{w, h}, mask{mw, mh};
  int64_t n = -1;
  EXPECT_EQ(oxviErodeGetSpecSize_L(&roi, &mask, &n), StatusNoError);
  return n;
}
int64_t flatBufferSize(int64_t w, int64_t h, int64_t mw, int64_t mh, DataType t, int ch) {
  const ImageSizeL roi{w, h}, mask{mw, mh};
  int64_t n = -1;
  EXPECT_EQ(oxviErodeGetBufferSize_L(&roi, &mask, t, ch, &n), StatusNoError);
  return n;
}

// Fields of the record and of its inner records.
const uint8_t* first(const Composite& c) { return fieldAt<const uint8_t*>(c.spec->data(), 0); }
const uint8_t* second(const Composite& c) { return fieldAt<const uint8_t*>(c.spec->data(), 8); }
const uint8_t* reflected(const Composite& c) { return fieldAt<const uint8_t*>(c.spec->data(), 16); }
int32_t modeFlag(const Composite& c) { return fieldAt<int32_t>(c.spec->data(), 24); }
// The padded mask the flat record holds (0xFF / 0), W' x H'.
std::vector<uint8_t> innerMask(const uint8_t* inner, int64_t n) {
  const uint8_t* info = fieldAt<const uint8_t*>(inner, 0);
  const uint8_t* copy = fieldAt<const uint8_t*>(info, 0);
  return std::vector<uint8_t>(copy, copy + n);
}
int64_t innerRoiWidth(const uint8_t* inner) {
  const uint8_t* data = fieldAt<const uint8_t*>(inner, 8);
  return fieldAt<int64_t>(data, 96);
}
std::vector<uint8_t> asFlags(std::vector<uint8_t> m) {
  for (auto& b : m) b = b ? 0xFF : 0;
  return m;
}

// Sizes: the record holds W'H' + 2 S' + 64 (S' for the region widened twice by
// the even part of the mask), the buffer two of the largest pass buffers
// (padded mask; region widened 0, 1, 2 times), the widened image and 64
// bytes to align it.
TEST(CompositeRecordL, SizesFromTheFlatSizes) {
  struct Row {
    int64_t w, h, mw, mh;
    DataType type;
    int ch;
    int64_t elem;
  };
  const Row rows[] = {
      {100, 100, 3, 3, DataType8u, 1, 1},  {10, 7, 2, 2, DataType16s, 1, 2},
      {13, 5, 4, 3, DataType32f, 3, 4},    {1, 1, 1, 1, DataType8u, 4, 1},
      {64, 9, 1, 6, DataType1u, 1, 1},     {5, 40, 7, 1, DataType16u, 1, 2},
      {300, 2, 15, 15, DataType32f, 4, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " mask " << r.mw << "x" << r.mh);
    const int64_t w1 = r.mw | 1, h1 = r.mh | 1, ex = r.mw & ~1, ey = r.mh & ~1;
    const ImageSizeL roi{r.w, r.h}, mask{r.mw, r.mh};
    int64_t spec = -1, buffer = -1;
    ASSERT_EQ(oxviMorphGetSpecSize_L(&roi, &mask, r.type, r.ch, &spec), StatusNoError);
    EXPECT_EQ(spec, w1 * h1 + 2 * flatSpecSize(r.w + 2 * ex, r.h + 2 * ey, w1, h1) + 64);
    ASSERT_EQ(oxviMorphGetBufferSize_L(&roi, &mask, r.type, r.ch, &buffer), StatusNoError);
    int64_t pass = 0;
    for (int k = 0; k <= 2; ++k)
      pass = std::max(pass, flatBufferSize(r.w + k * ex, r.h + k * ey, w1, h1, r.type, r.ch));
    const int64_t row = (r.elem * r.ch * (r.w + 2 * ex) + 31) / 32 * 32;
    // The image starts at the first 64-byte boundary behind the passes.
    EXPECT_EQ(buffer, 2 * pass + row * (r.h + 2 * ey) + 64);
  }
}

// Worked example: a 3x3 mask of ones on 100x100.  Inner region 102x102, A and
// B alike, B = reflectedSpec = secondSpec, mode flag 0, the layout offsets.
TEST(CompositeRecordL, SymmetricMaskLayout) {
  const Mask m = mtest::rectMask(3, 3);
  const Composite c = makeComposite({100, 100}, m, DataType8u, 1);
  const uint8_t* base = c.spec->data();
  const int64_t s = flatSpecSize(102, 102, 3, 3);
  EXPECT_EQ(first(c), base + 64);
  EXPECT_EQ(reflected(c), base + 64 + s);
  EXPECT_EQ(second(c), reflected(c));
  EXPECT_EQ(modeFlag(c), 0);
  EXPECT_EQ(innerRoiWidth(first(c)), 102);
  EXPECT_EQ(innerRoiWidth(reflected(c)), 102);
  EXPECT_EQ(innerMask(first(c), 9), innerMask(reflected(c), 9));
  EXPECT_EQ(std::vector<uint8_t>(base + 64 + 2 * s, base + 64 + 2 * s + 9),
            std::vector<uint8_t>(9, 1));
}

// Asymmetric and even masks: A holds the padded mask, B its turn by 180
// degrees, and the bytes 2S behind A the turned padded mask.
TEST(CompositeRecordL, TurnedMasks) {
  struct Row {
    Mask mask;
    std::vector<uint8_t> padded, turned;  // W' x H'
  };
  const Row rows[] = {
      {mtest::maskFrom("110", {"110"}), {1, 1, 0}, {0, 1, 1}},
      {mtest::maskFrom("1x1", {"1"}), {1}, {1}},
      {mtest::maskFrom("corner2x2", {"11", "10"}), {0, 0, 0, 0, 1, 1, 0, 1, 0},
       {0, 1, 0, 1, 1, 0, 0, 0, 0}},
      {mtest::maskFrom("4x3", {"1000", "0100", "0011"}),
       {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
       {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {mtest::maskFrom("1x2", {"1", "0"}), {0, 1, 0}, {0, 1, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mask.name);
    const int64_t w1 = r.mask.w | 1, h1 = r.mask.h | 1, n = w1 * h1;
    const Composite c = makeComposite({9, 5}, r.mask, DataType32f, 1);
    const int64_t s = flatSpecSize(9 + (r.mask.w & ~1), 5 + (r.mask.h & ~1), w1, h1);
    EXPECT_EQ(innerMask(first(c), n), asFlags(r.padded));
    EXPECT_EQ(innerMask(reflected(c), n), asFlags(r.turned));
    const uint8_t* copy = first(c) + 2 * s;
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + n), r.turned);
    // The one-bit block of B reads the same turned mask.
    const uint8_t* data = fieldAt<const uint8_t*>(reflected(c), 8);
    const uint8_t* bytes = fieldAt<const uint8_t*>(data, 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), r.turned);
    EXPECT_EQ(fieldAt<int64_t>(data, 40), w1);
  }
}

// Check orders of the two size queries (both: null result first, then the
// sizes, -232, -59, -47).
TEST(CompositeRecordL, QueryCheckOrder) {
  struct Row {
    const char* what;
    ImageSizeL roi, mask;
    int type, ch;
    bool nullResult;
    StatusCode want;
  };
  const Row rows[] = {
      {"width 2^31, null result", {kBig, 4}, {3, 3}, DataType8u, 1, true, StatusNullPointer},
      {"width 2^31", {kBig, 4}, {3, 3}, DataType8u, 1, false, StatusSizeTooLarge},
      {"height 2^31", {4, kBig}, {3, 3}, DataType8u, 1, false, StatusSizeTooLarge},
      {"height 0 before 2^31", {kBig, 0}, {3, 3}, DataType8u, 1, false, StatusSizeError},
      {"mask height 0", {4, 4}, {3, 0}, DataType8u, 1, false, StatusSizeError},
      {"mask width -1", {4, 4}, {-1, 3}, DataType8u, 1, false, StatusSizeError},
      {"dataType 2", {4, 4}, {3, 3}, 2, 1, false, StatusDataTypeError},
      {"dataType 64f", {4, 4}, {3, 3}, DataType64f, 1, false, StatusDataTypeError},
      {"dataType 2 before channels", {4, 4}, {3, 3}, 2, 2, false, StatusDataTypeError},
      {"channels 2", {4, 4}, {3, 3}, DataType8u, 2, false, StatusChannelCountError},
      {"-232 before -59", {kBig, 4}, {3, 3}, 2, 1, false, StatusSizeTooLarge},
      {"1u accepted", {4, 4}, {3, 3}, DataType1u, 1, false, StatusNoError},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int64_t out = 77;
    EXPECT_EQ(oxviMorphGetSpecSize_L(&r.roi, &r.mask, static_cast<DataType>(r.type), r.ch,
                                     r.nullResult ? nullptr : &out),
              r.want);
    EXPECT_EQ(oxviMorphGetBufferSize_L(&r.roi, &r.mask, static_cast<DataType>(r.type), r.ch,
                                       r.nullResult ? nullptr : &out),
              r.want);
    if (r.want != StatusNoError) EXPECT_EQ(out, 77);
  }
  const ImageSizeL roi{4, 4};
  int64_t out = 0;
  EXPECT_EQ(oxviMorphGetSpecSize_L(nullptr, &roi, DataType8u, 1, &out), StatusNullPointer);
  EXPECT_EQ(oxviMorphGetBufferSize_L(&roi, nullptr, DataType8u, 1, &out), StatusNullPointer);
  // A mask the flat record refuses: the record's size query passes its status on.
  const ImageSizeL wide{65537, 1};
  EXPECT_EQ(oxviMorphGetSpecSize_L(&roi, &wide, DataType8u, 1, &out), StatusMaskSizeError);
}

// Init: -232 for the region first, then nulls, sizes, type, channels, the
// widened region, the flat record's refusals; nothing written on failure.
TEST(CompositeRecordL, InitCheckOrder) {
  struct Row {
    const char* what;
    ImageSizeL roi, mask;
    int type, ch;
    bool nullMask, nullSpec;
    StatusCode want;
  };
  const Row rows[] = {
      {"width 2^31, null spec", {kBig, 4}, {3, 3}, DataType8u, 1, false, true, StatusSizeTooLarge},
      {"height 2^31, null mask", {4, kBig}, {3, 3}, DataType8u, 1, true, false, StatusSizeTooLarge},
      {"null mask", {4, 4}, {3, 3}, DataType8u, 1, true, false, StatusNullPointer},
      {"null spec before -6", {0, 4}, {3, 3}, DataType8u, 1, false, true, StatusNullPointer},
      {"width 0", {0, 4}, {3, 3}, DataType8u, 1, false, false, StatusSizeError},
      {"mask height 0 before -59", {4, 4}, {3, 0}, 2, 1, false, false, StatusSizeError},
      {"dataType 2", {4, 4}, {3, 3}, 2, 2, false, false, StatusDataTypeError},
      {"channels 2", {4, 4}, {3, 3}, DataType16s, 2, false, false, StatusChannelCountError},
      {"2^31 - 3 with mask width 3", {kBig - 3, 4}, {3, 3}, DataType8u, 1, false, false,
       StatusSizeTooLarge},
      {"height 2^31 - 2 with mask height 2", {4, kBig - 2}, {1, 2}, DataType8u, 1, false, false,
       StatusSizeTooLarge},
      {"mask wider than 65535", {4, 4}, {65537, 1}, DataType8u, 1, false, false,
       StatusMaskSizeError},
  };
  std::vector<uint8_t> mask(65537, 1), spec(4096, 0xA5);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(oxviMorphInit_L(&r.roi, r.nullMask ? nullptr : mask.data(), &r.mask,
                              static_cast<DataType>(r.type), r.ch,
                              r.nullSpec ? nullptr : reinterpret_cast<MorphSpecL*>(spec.data())),
              r.want);
    EXPECT_EQ(spec, std::vector<uint8_t>(4096, 0xA5));
  }
}

// The mode setter: -8 before -14; -14 leaves the record as it was; modes 5,
// 4, 1 and 0 set the second-pass record and the flag; 0 restores Init's bytes.
TEST(CompositeRecordL, SetMode) {
  const Mask m = mtest::maskFrom("110", {"110"});
  const Composite c = makeComposite({12, 4}, m, DataType16s, 1);
  const std::vector<uint8_t> afterInit(c.spec->data(), c.spec->data() + c.specSize);
  auto bytes = [&] { return std::vector<uint8_t>(c.spec->data(), c.spec->data() + c.specSize); };
  EXPECT_EQ(oxviMorphSetMode_L(7, nullptr), StatusNullPointer);
  for (int32_t bad : {2, 3, 6, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(oxviMorphSetMode_L(bad, c.get()), StatusModeNotSupported);
    EXPECT_EQ(bytes(), afterInit);
  }
  struct Step {
    int32_t mode;
    bool secondIsFirst;
    int32_t flag;
  };
  for (const Step s : {Step{5, true, 1}, Step{4, false, 1}, Step{1, true, 0}, Step{0, false, 0}}) {
    SCOPED_TRACE(s.mode);
    ASSERT_EQ(oxviMorphSetMode_L(s.mode, c.get()), StatusNoError);
    EXPECT_EQ(second(c), s.secondIsFirst ? first(c) : reflected(c));
    EXPECT_EQ(modeFlag(c), s.flag);
    // Nothing but those two fields changes.
    std::vector<uint8_t> now = bytes();
    std::memcpy(now.data() + 8, afterInit.data() + 8, 8);
    std::memcpy(now.data() + 24, afterInit.data() + 24, 4);
    EXPECT_EQ(now, afterInit);
  }
  EXPECT_EQ(bytes(), afterInit);
  // Init again after a mode: the state after Init.
  ASSERT_EQ(oxviMorphSetMode_L(5, c.get()), StatusNoError);
  const ImageSizeL roi{12, 4}, mask{3, 1};
  ASSERT_EQ(oxviMorphInit_L(&roi, m.bytes.data(), &mask, DataType16s, 1, c.get()), StatusNoError);
  EXPECT_EQ(bytes(), afterInit);
}

// decodeMorphBorderType: kind, in-memory flags, first-pass flags.
TEST(CompositeRecordL, BorderDecoding) {
  struct Row {
    uint32_t border;
    StatusCode want;
    uint32_t kind, memory, firstPass;
  };
  const Row rows[] = {
      {0xF0, StatusNoError, 5, 0xF0, 0},      {0xF2, StatusNoError, 5, 0xF0, 0},
      {0xF5, StatusNoError, 5, 0xF0, 0},      {0xFF2, StatusNoError, 5, 0xF0, 0},
      {0x02, StatusBorderError, 0, 0, 0},     {0x72, StatusBorderError, 0, 0, 0},
      {0x1F2, StatusNoError, 5, 0xF0, 0},     {0x1000, StatusBorderError, 0, 0, 0},
      {0x1001, StatusBorderError, 0, 0, 0},   {0x101, StatusNoError, 1, 0, 0x100},
      {0x111, StatusNoError, 1, 0x10, 0},     {0xF03, StatusNoError, 3, 0, 0xF00},
      {0x956, StatusNoError, 6, 0x50, 0x800}, {0x00, StatusBorderError, 0, 0, 0},
      {0xFFF, StatusNoError, 5, 0xF0, 0},     {0xF7F, StatusBorderError, 0, 0, 0},
      {0x4, StatusBorderError, 0, 0, 0},      {0xE1, StatusNoError, 1, 0xE0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.border);
    uint32_t k = 99, mem = 99, fp = 99;
    ASSERT_EQ(oxv::morph::decodeMorphBorderType(r.border, &k, &mem, &fp, 5), r.want);
    if (r.want != StatusNoError) continue;
    EXPECT_EQ(k, r.kind);
    EXPECT_EQ(mem, r.memory);
    EXPECT_EQ(fp, r.firstPass);
  }
}

}  // namespace
