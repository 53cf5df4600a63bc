// Flat dilation and erosion with border: whole calls against the plain
// reference of morph_support.h, over border kinds, in-memory sides, region
// sizes around the mask size, masks and channel counts; the border-word
// forms; the driver's pieces for every element type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "morph_support.h"
#include "morphology/morph_driver.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_member.h"
#include "oxvcv.h"

namespace {

using namespace mtest;

std::vector<Mask> sweepMasks() {
  std::vector<Mask> m = {
      rectMask(1, 1),
      rectMask(1, 1, 0),
      rectMask(3, 3, 0),
      rectMask(1, 5),
      rectMask(5, 1),
      rectMask(3, 3),
      rectMask(5, 5),
      rectMask(7, 3),
      cross3(),
      diamond5(),
      randomMask(5, 5, 11, 0.5),
      rectMask(2, 2),
      randomMask(4, 3, 12, 0.6),
      maskFrom("L", {"11111", "10000", "10000", "10000", "10000"}),
  };
  // 142 selected elements: past the 127 of the offset table.
  Mask dense = rectMask(13, 11);
  dense.name = "dense13x11";
  dense.bytes[40] = 0;
  m.push_back(dense);
  return m;
}

std::vector<ImageSize> sweepRegions(const Mask& m) {
  const int w1 = m.w | 1, h1 = m.h | 1;
  return {{w1, h1}, {w1 + 1, h1 + 1}, {2, 2}, {w1 + 5, h1 + 3}, {1, h1 + 2}, {w1 + 2, 1}};
}

constexpr uint32_t kSweepFlags[] = {0x00, 0x10, 0x40, 0x30, 0xC0, 0x50, 0xA0, 0x70, 0xF0};
constexpr int kSweepKinds[] = {BorderReplicate, BorderMirror, BorderDefault, BorderConst};

// One call of a member with the border values a seed gives, against the
// plain reference (the default border is the constant that leaves the
// extremum unchanged), and the destination's canaries.
template <typename T, int CH>
void runAgainstReference(Op op, const Window<T>& src, GuardedPlane<T>& dst, ImageSize roi, uint32_t border,
                         const Mask& m, const BuiltSpec& spec, GuardedBuffer& buffer, uint32_t seed) {
  using M = Members<T, CH>;
  const int kind = static_cast<int>(border & 0xF);
  const uint32_t flags = border & 0xF0;
  T value[4] = {static_cast<T>(seed * 37), static_cast<T>(seed * 91), static_cast<T>(seed * 13),
                static_cast<T>(seed * 7)};
  ASSERT_EQ(M::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, border, value, spec.spec(),
                   buffer.data()),
            StatusNoError);
  T refValue[4];
  for (int c = 0; c < 4; ++c)
    refValue[c] = kind == BorderDefault
                      ? (op == kDilate ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max())
                      : value[c];
  const int refKind = kind == BorderDefault ? BorderConst : kind;
  ASSERT_EQ(dst.pixels(), reference(src, m, op, refKind, flags, refValue));
  ASSERT_TRUE(dst.canariesIntact());
}

template <typename T, int CH>
void sweepMember(Op op, bool vector) {
  oxv::simd::ScopedKernelChoice choice(vector);
  using M = Members<T, CH>;
  uint32_t seed = 1;
  for (const Mask& m : sweepMasks()) {
    for (const ImageSize roi : sweepRegions(m)) {
      const BuiltSpec spec = buildSpec(M::getSize(), roi, m);
      for (const int kind : kSweepKinds) {
        for (const uint32_t flags : kSweepFlags) {
          ++seed;
          const uint32_t border = flags | static_cast<uint32_t>(kind);
          SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " " << m.name << " roi "
                                          << roi.width << "x" << roi.height << " border 0x"
                                          << std::hex << border);
          const int64_t extraStep = ((seed % 3) * CH + (seed % 2)) * sizeof(T);
          const Window<T> src = windowFor<T>(roi.width, roi.height, CH, m, flags, seed, extraStep);
          GuardedPlane<T> dst(roi.width, roi.height, CH, (roi.width * CH + (seed % 4)) * sizeof(T));
          GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
          ASSERT_NO_FATAL_FAILURE(
              (runAgainstReference<T, CH>(op, src, dst, roi, border, m, spec, buffer, seed)));
        }
      }
      // Exactly BorderInMem, no kind.
      const Window<T> src = windowFor<T>(roi.width, roi.height, CH, m, 0xF0, ++seed);
      GuardedPlane<T> dst(roi.width, roi.height, CH);
      GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
      ASSERT_EQ(M::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, BorderInMem,
                       nullptr, spec.spec(), buffer.data()),
                StatusNoError);
      ASSERT_EQ(dst.pixels(), reference<T>(src, m, op, BorderReplicate, 0xF0, nullptr));
    }
  }
}

class MorphSweep : public testing::TestWithParam<bool> {};

TEST_P(MorphSweep, DilateC1) { sweepMember<uint8_t, 1>(kDilate, GetParam()); }
TEST_P(MorphSweep, ErodeC1) { sweepMember<uint8_t, 1>(kErode, GetParam()); }
TEST_P(MorphSweep, DilateC3) { sweepMember<uint8_t, 3>(kDilate, GetParam()); }
TEST_P(MorphSweep, ErodeC3) { sweepMember<uint8_t, 3>(kErode, GetParam()); }
TEST_P(MorphSweep, DilateC4) { sweepMember<uint8_t, 4>(kDilate, GetParam()); }
TEST_P(MorphSweep, ErodeC4) { sweepMember<uint8_t, 4>(kErode, GetParam()); }
// 16-bit and 32f members (32f on finite values without zeros of both signs,
// where every comparison order gives the reference's maximum or minimum).
TEST_P(MorphSweep, Dilate16u) { sweepMember<uint16_t, 1>(kDilate, GetParam()); }
TEST_P(MorphSweep, Erode16u) { sweepMember<uint16_t, 1>(kErode, GetParam()); }
TEST_P(MorphSweep, Dilate16s) { sweepMember<int16_t, 1>(kDilate, GetParam()); }
TEST_P(MorphSweep, Erode16s) { sweepMember<int16_t, 1>(kErode, GetParam()); }
TEST_P(MorphSweep, Dilate32fC1) { sweepMember<float, 1>(kDilate, GetParam()); }
TEST_P(MorphSweep, Erode32fC1) { sweepMember<float, 1>(kErode, GetParam()); }
TEST_P(MorphSweep, Dilate32fC3) { sweepMember<float, 3>(kDilate, GetParam()); }
TEST_P(MorphSweep, Erode32fC3) { sweepMember<float, 3>(kErode, GetParam()); }
TEST_P(MorphSweep, Dilate32fC4) { sweepMember<float, 4>(kDilate, GetParam()); }
TEST_P(MorphSweep, Erode32fC4) { sweepMember<float, 4>(kErode, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kernels, MorphSweep, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "vector" : "plain"; });

// ---- border-word forms ---------------------------------------------------------------------
// oxviDilateBorder_8u_C1R reads bits 0x100..0x800 as in-memory flags; every
// other member accepts them and ignores them.
TEST(MorphBorderWord, HighBitsOfTheOneChannelDilation) {
  struct Case {
    uint32_t border;
    Op op;
    uint32_t flagsSeen;  // the in-memory sides the result follows
  };
  const Case cases[] = {
      {0x301, kDilate, 0x30}, {0x301, kErode, 0x00}, {0x401, kDilate, 0x40},
      {0x803, kDilate, 0x80}, {0x803, kErode, 0x00}, {0x106, kDilate, 0x10},
      {0x106, kErode, 0x00},  {0xF05, kDilate, 0xF0}, {0xF05, kErode, 0x00},
      {0x321, kDilate, 0x30}, {0x341, kErode, 0x40},
  };
  const Mask m = randomMask(5, 3, 5, 0.7);
  const ImageSize roi{9, 8};
  const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, roi, m);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border 0x" << std::hex << c.border << " " << opName(c.op));
    const Window<uint8_t> src = windowFor<uint8_t>(roi.width, roi.height, 1, m, 0xF0, c.border);
    GuardedPlane<uint8_t> dst(roi.width, roi.height, 1);
    GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
    const uint8_t value = 77;
    ASSERT_EQ(run8u<1>(c.op, src.region(), src.step(), dst.data(), dst.step32(), roi,
                                       c.border, &value, spec.spec(), buffer.data()),
              StatusNoError);
    const int kind = static_cast<int>(c.border & 0xF);
    const uint8_t refValue = kind == BorderDefault ? (c.op == kDilate ? 0 : 255) : value;
    EXPECT_EQ(dst.pixels(), reference(src, m, c.op, kind == BorderDefault ? BorderConst : kind,
                                      c.flagsSeen | (c.border & 0xF0), &refValue));
  }
}

// A spec at any address serves (its fields are read byte by byte).
TEST(MorphBorderWord, SpecAtAnyAlignment) {
  const Mask m = randomMask(5, 5, 3, 0.5);
  const ImageSize roi{12, 10};
  const Sizes sizes = querySizes(oxviMorphologyBorderGetSize_8u_C3R, roi, m.size());
  const Window<uint8_t> src = windowFor<uint8_t>(roi.width, roi.height, 3, m, 0, 99);
  const uint8_t value[3] = {1, 2, 3};
  const auto expected = reference(src, m, kErode, BorderMirror, 0, value);
  for (int offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> memory(static_cast<size_t>(sizes.spec) + 8);
    auto* spec = reinterpret_cast<MorphologyBorderSpec*>(memory.data() + offset);
    uint8_t initBuffer[1];
    ASSERT_EQ(oxviMorphologyBorderInit_8u_C3R(roi, m.bytes.data(), m.size(), spec, initBuffer), StatusNoError);
    GuardedPlane<uint8_t> dst(roi.width, roi.height, 3);
    GuardedBuffer buffer(static_cast<size_t>(sizes.buffer));
    ASSERT_EQ(oxviErodeBorder_8u_C3R(src.region(), src.step(), dst.data(), dst.step32(), roi, BorderMirror,
                                     value, spec, buffer.data()),
              StatusNoError);
    EXPECT_EQ(dst.pixels(), expected);
  }
}

// Work buffers at every alignment (the driver aligns its areas itself).
TEST(MorphBorderWord, BufferAtAnyAlignment) {
  const Mask m = rectMask(5, 3);
  const ImageSize roi{40, 9};
  const Sizes sizes = querySizes(oxviMorphologyBorderGetSize_8u_C1R, roi, m.size());
  const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, roi, m);
  const Window<uint8_t> src = windowFor<uint8_t>(roi.width, roi.height, 1, m, 0, 5);
  const auto expected = reference<uint8_t>(src, m, kDilate, BorderReplicate, 0, nullptr);
  for (int offset = 0; offset < 32; ++offset) {
    SCOPED_TRACE(offset);
    // `offset` bytes past a page boundary, ending offset bytes after the reported size.
    GuardedBuffer buffer(static_cast<size_t>(sizes.buffer + offset));
    GuardedPlane<uint8_t> dst(roi.width, roi.height, 1);
    ASSERT_EQ(oxviDilateBorder_8u_C1R(src.region(), src.step(), dst.data(), dst.step32(), roi,
                                      BorderReplicate, 0, spec.spec(), buffer.data() + offset),
              StatusNoError);
    EXPECT_EQ(dst.pixels(), expected);
  }
}

// ---- the driver for every element type ----------------------------------------------------
// A test body: the direct definition over the padded mask, from the piece's
// source pointer, for any element type.  Installed in every slot of a test
// entry table, it shows that the driver hands each piece exactly the pixels
// a whole bordered copy would hold.
template <typename T, int CH, int OP>
void directEntry(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ImageSize roi,
                 ImageSize mask, const uint8_t* pMask, uint32_t, uint8_t*) {
  const int64_t ax = (mask.width - 1) / 2, ay = (mask.height - 1) / 2;
  auto px = [&](int64_t x, int64_t y, int c) {
    const auto* row = reinterpret_cast<const T*>(static_cast<const uint8_t*>(pSrc) + y * srcStep);
    return row[x * CH + c];
  };
  for (int64_t y = 0; y < roi.height; ++y) {
    T* out = reinterpret_cast<T*>(static_cast<uint8_t*>(pDst) + y * dstStep);
    for (int64_t x = 0; x < roi.width; ++x)
      for (int c = 0; c < CH; ++c) {
        bool any = false;
        T acc{};
        for (int64_t r = 0; r < mask.height; ++r)
          for (int64_t k = 0; k < mask.width; ++k) {
            if (pMask != nullptr && pMask[r * mask.width + k] == 0) continue;
            const T v = px(x + k - ax, y + r - ay, c);
            acc = !any ? v : OP == kDilate ? std::max(acc, v) : std::min(acc, v);
            any = true;
          }
        out[x * CH + c] = acc;
      }
  }
}

template <int OP, typename T, int C1 = 1, int C4 = 4, int C3 = 3>
void fillGroup(oxv::morph::MorphEntryFn* g) {
  g[0] = directEntry<T, C1, OP>;
  g[1] = directEntry<T, C4, OP>;
  g[2] = directEntry<T, C3, OP>;
  g[3] = directEntry<T, C3, OP>;
}

const oxv::morph::MorphEntryTable& directTable() {
  static const oxv::morph::MorphEntryTable table = [] {
    oxv::morph::MorphEntryTable t{};
    fillGroup<kDilate, uint8_t>(t.entries + 0);
    fillGroup<kDilate, int16_t>(t.entries + 4);
    fillGroup<kDilate, uint16_t>(t.entries + 8);
    fillGroup<kDilate, float>(t.entries + 12);
    fillGroup<kErode, uint8_t>(t.entries + 16);
    fillGroup<kErode, int16_t>(t.entries + 20);
    fillGroup<kErode, uint16_t>(t.entries + 24);
    fillGroup<kErode, float>(t.entries + 28);
    return t;
  }();
  return table;
}


GetSizeFn getSizeFor(DataType type, int ch) {
  switch (type) {
    case DataType16u: return oxviMorphologyBorderGetSize_16u_C1R;
    case DataType16s: return oxviMorphologyBorderGetSize_16s_C1R;
    case DataType32f:
      return ch == 1 ? oxviMorphologyBorderGetSize_32f_C1R
             : ch == 3 ? oxviMorphologyBorderGetSize_32f_C3R
                       : oxviMorphologyBorderGetSize_32f_C4R;
    default:
      return ch == 1 ? oxviMorphologyBorderGetSize_8u_C1R
             : ch == 3 ? oxviMorphologyBorderGetSize_8u_C3R
                       : oxviMorphologyBorderGetSize_8u_C4R;
  }
}

// Through the member template, with the test table in place of the library's
// (or the library's own, whose bodies must agree).
// Each mask over each of its region sizes, every border kind, the flag sets
// and both operations, against the plain reference.
template <typename T, int CH>
void driverPiecesOver(const oxv::morph::MorphEntryTable& table, const std::vector<Mask>& masks,
                      const std::function<std::vector<ImageSize>(const Mask&)>& roisOf) {
  const uint32_t flagSets[] = {0x00, 0x10, 0x60, 0x90, 0xF0, 0x50};
  uint32_t seed = 1000;
  for (const Mask& m : masks) {
    for (const ImageSize roi : roisOf(m)) {
      const BuiltSpec spec = buildSpec(getSizeFor(dataTypeOf<T>(), CH), roi, m);
      for (const int kind : kSweepKinds)
        for (const uint32_t flags : flagSets)
          for (const Op op : {kDilate, kErode}) {
            ++seed;
            const uint32_t border = flags | static_cast<uint32_t>(kind);
            SCOPED_TRACE(testing::Message() << m.name << " roi " << roi.width << "x" << roi.height
                                            << " border 0x" << std::hex << border << " " << opName(op));
            const Window<T> src = windowFor<T>(roi.width, roi.height, CH, m, flags, seed, sizeof(T) * (seed % 3));
            GuardedPlane<T> dst(roi.width, roi.height, CH, (roi.width * CH + 1) * sizeof(T));
            GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
            std::mt19937 rng(seed);
            T value[4];
            for (T& v : value) v = randomValue<T>(rng);
            const StatusCode st =
                op == kDilate
                    ? oxv::morph::morphBorderMember<T, CH, oxv::morph::MorphOpDilate>(
                          src.region(), src.step(), dst.data(), dst.step32(), roi, border, value,
                          spec.spec(), buffer.data(), table)
                    : oxv::morph::morphBorderMember<T, CH, oxv::morph::MorphOpErode>(
                          src.region(), src.step(), dst.data(), dst.step32(), roi, border, value,
                          spec.spec(), buffer.data(), table);
            ASSERT_EQ(st, StatusNoError);
            T refValue[4];
            for (int c = 0; c < 4; ++c)
              refValue[c] = kind == BorderDefault ? (op == kDilate ? std::numeric_limits<T>::lowest()
                                                                   : std::numeric_limits<T>::max())
                                                  : value[c];
            ASSERT_EQ(dst.pixels(), reference(src, m, op, kind == BorderDefault ? BorderConst : kind,
                                              flags, refValue));
            ASSERT_TRUE(dst.canariesIntact());
          }
    }
  }
}

template <typename T, int CH>
void driverPiecesFor(const oxv::morph::MorphEntryTable& table = directTable()) {
  driverPiecesOver<T, CH>(table,
                          {rectMask(3, 3), randomMask(5, 3, 4, 0.6), rectMask(1, 5), rectMask(7, 7),
                           rectMask(2, 2), rectMask(1, 1), rectMask(3, 1, 0)},
                          [](const Mask& m) {
                            return std::vector<ImageSize>{{9, 7}, {2, 2}, {m.w | 1, 11}};
                          });
}

TEST(MorphDriverPieces, U8C1) { driverPiecesFor<uint8_t, 1>(); }
TEST(MorphDriverPieces, U8C3) { driverPiecesFor<uint8_t, 3>(); }
TEST(MorphDriverPieces, U8C4) { driverPiecesFor<uint8_t, 4>(); }
TEST(MorphDriverPieces, U16C1) { driverPiecesFor<uint16_t, 1>(); }
TEST(MorphDriverPieces, S16C1) { driverPiecesFor<int16_t, 1>(); }
TEST(MorphDriverPieces, F32C1) { driverPiecesFor<float, 1>(); }
TEST(MorphDriverPieces, F32C3) { driverPiecesFor<float, 3>(); }
TEST(MorphDriverPieces, F32C4) { driverPiecesFor<float, 4>(); }
// Full rectangles through the library's table, whose left and right pieces
// of the integer types come straight from the source: the unrolled reaches
// (3, 5, 7 columns) and the general form (even widths, 9 and 15 columns),
// regions just wider than the mask, and pieces taller than one block of
// row values (4094 rows at 3 columns and one channel, 335 at 7 columns and
// four channels).
template <typename T, int CH>
void clampedSidesFor() {
  const int64_t tall = CH == 1 ? 4100 : 700;
  driverPiecesOver<T, CH>(
      oxv::morph::morphEntryTable(),
      {rectMask(3, 3), rectMask(5, 5), rectMask(7, 7), rectMask(4, 3), rectMask(6, 5),
       rectMask(9, 9), rectMask(15, 3), rectMask(3, 7)},
      [tall](const Mask& m) {
        std::vector<ImageSize> rois{{m.w + 1, m.h + 1}, {37, 23}};
        if (m.w == m.h && (m.w == 3 || m.w == 7))
          rois.push_back({m.w + 2, static_cast<int32_t>(tall)});
        return rois;
      });
}
TEST(MorphDriverPieces, ClampedSides) {
  clampedSidesFor<uint8_t, 1>();
  clampedSidesFor<uint8_t, 3>();
  clampedSidesFor<uint8_t, 4>();
  clampedSidesFor<uint16_t, 1>();
  clampedSidesFor<int16_t, 1>();
}

TEST(MorphDriverPieces, LibraryTableEveryType) {
  const auto& table = oxv::morph::morphEntryTable();
  driverPiecesFor<uint8_t, 3>(table);
  driverPiecesFor<uint16_t, 1>(table);
  driverPiecesFor<int16_t, 1>(table);
  driverPiecesFor<float, 1>(table);
  driverPiecesFor<float, 3>(table);
  driverPiecesFor<float, 4>(table);
}

// The pieces the driver cuts, as a recording entry sees them.
struct Piece {
  int64_t srcOffset;  // from the region's first byte (strips: -1)
  int32_t srcStep;
  int64_t dstOffset;
  int32_t width, height;
};
std::vector<Piece>* gPieces = nullptr;
const uint8_t* gRegion = nullptr;
const uint8_t* gDst = nullptr;
int64_t gRegionBytes = 0;

void recordingEntry(const void* pSrc, int32_t srcStep, void* pDst, int32_t, ImageSize roi,
                    ImageSize, const uint8_t*, uint32_t, uint8_t*) {
  const auto* s = static_cast<const uint8_t*>(pSrc);
  const bool inSource = s >= gRegion && s < gRegion + gRegionBytes;
  gPieces->push_back({inSource ? s - gRegion : -1, srcStep, static_cast<const uint8_t*>(pDst) - gDst,
                      roi.width, roi.height});
}

// Runs the 8u C1 erosion driver over a source of row step S with every
// member entry recording its call, and compares the pieces it was handed.
void expectPieces(const BuiltSpec& spec, const Window<uint8_t>& src, int S, ImageSize roi, uint32_t border,
                  const std::vector<Piece>& expected) {
  oxv::morph::MorphEntryTable table{};
  for (auto& e : table.entries) e = recordingEntry;
  ASSERT_EQ(src.step(), S);
  std::vector<uint8_t> dst(static_cast<size_t>(S) * roi.height);
  GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
  std::vector<Piece> pieces;
  gPieces = &pieces;
  gRegion = src.region();
  gRegionBytes = int64_t{S} * roi.height;
  gDst = dst.data();
  const uint8_t value = 0;
  ASSERT_EQ((oxv::morph::morphBorderMember<uint8_t, 1, oxv::morph::MorphOpErode>(
                src.region(), S, dst.data(), S, roi, border, &value, spec.spec(), buffer.data(), table)),
            StatusNoError);
  ASSERT_EQ(pieces.size(), expected.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].srcOffset, expected[i].srcOffset);
    EXPECT_EQ(pieces[i].srcStep, expected[i].srcStep);
    EXPECT_EQ(pieces[i].dstOffset, expected[i].dstOffset);
    EXPECT_EQ(pieces[i].width, expected[i].width);
    EXPECT_EQ(pieces[i].height, expected[i].height);
  }
}

TEST(MorphDriverPieces, StripsAndCentre) {
  struct Case {
    const char* name;
    Mask mask;
    ImageSize roi;
    uint32_t border;
    std::vector<Piece> pieces;  // in order; srcOffset of strips -1
  };
  // 8u C1, region step 100: pieces (source offset, step, destination offset, size).
  const int S = 100;
  const std::vector<Case> cases = {
      {"5x5 replicate: top, bottom, left, right, centre", rectMask(5, 5), {20, 10}, 1,
       {{-1, 24, 0, 20, 2},
        {-1, 24, 8 * S, 20, 2},
        {-1, 6, 2 * S, 2, 6},
        {-1, 6, 2 * S + 18, 2, 6},
        {2 * S + 2, S, 2 * S + 2, 16, 6}}},
      {"5x5 with top and left in memory: bottom and right only", rectMask(5, 5), {20, 10}, 0x51,
       {{-1, 24, 8 * S, 20, 2}, {-1, 6, 18, 2, 8}, {0, S, 0, 18, 8}}},
      {"1x3: top and bottom strips, full-width centre", rectMask(1, 3), {20, 10}, 3,
       {{-1, 20, 0, 20, 1}, {-1, 20, 9 * S, 20, 1}, {1 * S, S, 1 * S, 20, 8}}},
      {"3x1: left and right strips", rectMask(3, 1), {20, 10}, 6,
       {{-1, 3, 0, 1, 10}, {-1, 3, 19, 1, 10}, {1, S, 1, 18, 10}}},
      {"1x3 with top and bottom in memory: one call on the source", rectMask(1, 3), {20, 10}, 0x31,
       {{0, S, 0, 20, 10}}},
      {"BorderInMem: one call on the source", rectMask(5, 5), {20, 10}, 0xF0, {{0, S, 0, 20, 10}}},
      {"width equal to the mask: one bordered copy", rectMask(5, 5), {5, 10}, 1,
       {{-1, 9, 0, 5, 10}}},
      {"7x7 on 2x2: one 8x8 copy", rectMask(7, 7), {2, 2}, 3, {{-1, 8, 0, 2, 2}}},
      {"W = mW + 1: a 2x2 centre", rectMask(3, 3), {4, 4}, 1,
       {{-1, 6, 0, 4, 1},
        {-1, 6, 3 * S, 4, 1},
        {-1, 3, 1 * S, 1, 2},
        {-1, 3, 1 * S + 3, 1, 2},
        {1 * S + 1, S, 1 * S + 1, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, c.roi, c.mask);
    const Window<uint8_t> src(c.roi.width, c.roi.height, 1, 2 * c.mask.reachX(), S - c.roi.width - 2 * c.mask.reachX(),
                              c.mask.reachY(), c.mask.reachY());
    expectPieces(spec, src, S, c.roi, c.border, c.pieces);
  }
}

// Masks that are not full rectangles take side pieces of 32 bytes of row
// where the region allows, built and run in blocks of rows that the largest
// narrow strip's area holds.
TEST(MorphDriverPieces, WideSidePiecesInBlocks) {
  struct Case {
    const char* name;
    ImageSize roi;
    uint32_t border;
    std::vector<Piece> pieces;
  };
  const int S = 100;
  // 5x5 random mask, 8u C1: the top strip holds 6 x 84 pixels, a side strip of
  // 32 + 4 columns 14 rows, so blocks of 8 rows.
  const std::vector<Case> cases = {
      {"80x13 replicate: top, bottom, two blocks a side, centre", {80, 13}, 1,
       {{-1, 84, 0, 80, 2},
        {-1, 84, 11 * S, 80, 2},
        {-1, 36, 2 * S, 32, 8},
        {-1, 36, 10 * S, 32, 1},
        {-1, 36, 2 * S + 48, 32, 8},
        {-1, 36, 10 * S + 48, 32, 1},
        {2 * S + 32, S, 2 * S + 32, 16, 9}}},
      // Top and bottom in memory: the side strip's own area (6 x 17 pixels)
      // holds no block of four rows of the wide form.
      {"top and bottom in memory: narrow sides", {80, 13}, 0x31,
       {{-1, 6, 0, 2, 13}, {-1, 6, 78, 2, 13}, {2, S, 2, 76, 13}}},
      {"left in memory: a wide right side only", {80, 13}, 0x41,
       {{-1, 84, 0, 80, 2},
        {-1, 84, 11 * S, 80, 2},
        {-1, 36, 2 * S + 48, 32, 8},
        {-1, 36, 10 * S + 48, 32, 1},
        {2 * S, S, 2 * S, 48, 9}}},
      {"68 wide: no room for two wide sides and the mask", {68, 13}, 1,
       {{-1, 72, 0, 68, 2},
        {-1, 72, 11 * S, 68, 2},
        {-1, 6, 2 * S, 2, 9},
        {-1, 6, 2 * S + 66, 2, 9},
        {2 * S + 2, S, 2 * S + 2, 64, 9}}},
  };
  const Mask m = randomMask(5, 5, 3, 0.6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, c.roi, m);
    ASSERT_EQ(oxv::morph::specFlags(spec.spec()) & oxv::morph::MorphMaskFull, 0u);
    const Window<uint8_t> src(c.roi.width, c.roi.height, 1, 2, S - c.roi.width - 2, 2, 2);
    expectPieces(spec, src, S, c.roi, c.border, c.pieces);
  }
}

// The side-piece rule itself, worked by hand: widths and rows per block.
TEST(MorphDriverPieces, SidePieceRule) {
  using oxv::morph::morphSidePieces;
  struct Case {
    const char* name;
    int64_t W, h, mW, mH;
    bool top, bottom, left, right;
    uint32_t flags;
    int64_t bpp, vectorBytes;
    int64_t left1, right1, rows;
  };
  const Case cases[] = {
      // area 6 x 84 = 504 pixels, strip 36 wide: 14 - 4 = 10 rows, 8 a block.
      {"C1 5x5", 80, 9, 5, 5, true, true, true, true, 0, 1, 64, 32, 32, 8},
      {"C1 5x5, plain kernels", 80, 9, 5, 5, true, true, true, true, 0, 1, 0, 32, 32, 8},
      {"C1 full rectangle keeps the reach", 80, 9, 5, 5, true, true, true, true, 0x2, 1, 32, 2, 2, 9},
      {"C3 under 64-byte vectors keeps the reach", 80, 9, 5, 5, true, true, true, true, 0, 3, 64, 2, 2, 9},
      {"C3 under the plain kernels keeps the reach", 80, 9, 5, 5, true, true, true, true, 0, 3, 0, 2, 2, 9},
      // 32 + 32 + 5 <= 80; area 6 x 84 = 504, strip 36 wide: 8 a block.
      {"C3 under 32-byte vectors", 80, 9, 5, 5, true, true, true, true, 0, 3, 32, 32, 32, 8},
      {"C3 too narrow", 68, 9, 5, 5, true, true, true, true, 0, 3, 32, 2, 2, 9},
      {"32f C3 keeps the reach", 80, 9, 5, 5, true, true, true, true, 0, 12, 32, 2, 2, 9},
      // 8 + 8 + 5 <= 30; area 6 x 34 = 204, strip 12 wide: 17 - 4 = 13, 12 a block, 9 rows in one.
      {"C4 5x5", 30, 9, 5, 5, true, true, true, true, 0, 4, 64, 8, 8, 9},
      {"C4 too narrow for both sides and the mask", 20, 9, 5, 5, true, true, true, true, 0, 4, 64, 2, 2, 9},
      // Only the sides: area 6 x (40 + 4) = 264, strip 12 wide: 22 - 4 = 18, 16 a block.
      {"C4 sides only", 30, 40, 5, 5, false, false, true, true, 0, 4, 32, 8, 8, 16},
      // A reach as wide as the wide piece keeps the narrow form.
      {"C4 17 wide", 60, 30, 17, 3, true, true, true, true, 0, 4, 32, 8, 8, 30},
      // area 12 x 68 = 816, strip 24 wide: 34 - 8 = 26, 24 a block.
      {"16u 9x9", 60, 30, 9, 9, true, true, true, true, 0, 2, 64, 16, 16, 24},
      {"no side built", 80, 9, 5, 5, true, true, false, false, 0, 1, 64, 2, 2, 9},
      {"a reach of one pixel keeps the narrow form", 80, 9, 3, 3, true, true, true, true, 0, 1, 64, 1, 1, 9},
      // area 3 x 84 = 252, strip 36 wide: 7 - 2 = 5, 4 a block.
      {"5 wide, 3 high", 80, 9, 5, 3, true, true, true, true, 0, 1, 32, 32, 32, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p =
        morphSidePieces(c.W, c.h, c.mW, c.mH, c.top, c.bottom, c.left, c.right, c.flags, c.bpp, c.vectorBytes);
    EXPECT_EQ(p.left, c.left1);
    EXPECT_EQ(p.right, c.right1);
    EXPECT_EQ(p.blockRows, c.rows);
  }
}

// Whole calls of the members with masks that are not rectangles (anchors
// off centre among them) against the plain reference: widths 1 .. 40 and odd
// widths to 99 (the wide side pieces and their row blocks), 1 .. 13 rows,
// every border kind with sides in memory, work buffers of exactly the
// reported size and planes at guard pages, under every cache answer; in
// place is refused and leaves the plane as it was.
template <typename T, int CH>
void sidePiecesSweep(bool vector) {
  oxv::simd::ScopedKernelChoice choice(vector);
  using M = Members<T, CH>;
  const std::vector<Mask> masks = {
      randomMask(7, 7, 41, 0.5), randomMask(6, 4, 42, 0.6), randomMask(4, 6, 43, 0.6),
      maskFrom("cross9", {"000010000", "000010000", "000010000", "000010000", "111111111", "000010000",
                          "000010000", "000010000", "000010000"}),
      randomMask(5, 5, 44, 0.5), disk7(), cross3()};
  const uint32_t borders[] = {0x01, 0x03, 0x06, 0x05, 0x11, 0x23, 0x46, 0x81, 0x33, 0xC3, 0x56, 0xA1};
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  for (int w = 41; w <= 99; w += 2) widths.push_back(w);
  uint32_t seed = 100 + CH * sizeof(T);
  for (const int W : widths)
    for (int H = 1; H <= 13; ++H)
      for (const Op op : {kDilate, kErode}) {
        ++seed;
        const Mask& m = masks[seed % masks.size()];
        const uint32_t border = borders[(seed / 3) % std::size(borders)];
        const uint32_t flags = border & 0xF0;
        const auto& cache = oxvtest::kCacheScenarios[seed % std::size(oxvtest::kCacheScenarios)];
        oxvtest::ScopedFakeCache scoped(cache);
        SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " " << m.name << " roi " << W << "x"
                                        << H << " border 0x" << std::hex << border);
        const ImageSize roi{W, H};
        const BuiltSpec spec = buildSpec(M::getSize(), roi, m);
        const int64_t extraStep = ((seed % 3) * CH) * sizeof(T);
        const Window<T> src = windowFor<T>(W, H, CH, m, flags, seed, extraStep);
        GuardedPlane<T> dst(W, H, CH, (W * CH + seed % 5) * sizeof(T));
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        ASSERT_NO_FATAL_FAILURE(
            (runAgainstReference<T, CH>(op, src, dst, roi, border, m, spec, buffer, seed)));
        if (seed % 7 == 0) {
          GuardedPlane<T> same(W, H, CH);
          std::mt19937 rng(seed);
          same.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
          const std::vector<T> before = same.pixels();
          const T value[4] = {};
          EXPECT_EQ(M::run(op, same.data(), same.step32(), same.data(), same.step32(), roi, border & 0xF,
                           value, spec.spec(), buffer.data()),
                    StatusInPlaceNotSupported);
          EXPECT_EQ(same.pixels(), before);
        }
      }
}

class MorphSidePieces : public testing::TestWithParam<bool> {};
TEST_P(MorphSidePieces, U8C1) { sidePiecesSweep<uint8_t, 1>(GetParam()); }
TEST_P(MorphSidePieces, U8C3) { sidePiecesSweep<uint8_t, 3>(GetParam()); }
TEST_P(MorphSidePieces, U8C4) { sidePiecesSweep<uint8_t, 4>(GetParam()); }
TEST_P(MorphSidePieces, U16C1) { sidePiecesSweep<uint16_t, 1>(GetParam()); }
TEST_P(MorphSidePieces, F32C1) { sidePiecesSweep<float, 1>(GetParam()); }
TEST_P(MorphSidePieces, F32C4) { sidePiecesSweep<float, 4>(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Kernels, MorphSidePieces, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "vector" : "plain"; });

// 32f with NaNs and zeros of both signs, where the order of the folds could
// show: the strips and wide side pieces give the bytes of one call on a
// whole copy of the region with every side in memory (built here by the
// reference's border model).
TEST(MorphSidePiecesFloat, BytesEqualOneCallOnTheWholeCopy) {
  const Mask masks[] = {randomMask(5, 5, 51, 0.5), cross3(), randomMask(7, 7, 52, 0.5), randomMask(6, 4, 53, 0.6)};
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Mask& m : masks)
      for (const int W : {21, 40, 61, 99})
        for (const uint32_t border : {0x01u, 0x03u, 0x46u})
          for (const Op op : {kDilate, kErode}) {
            SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << m.name << " W " << W
                                            << " border 0x" << std::hex << border << " " << opName(op));
            const ImageSize roi{W, 13};
            const uint32_t flags = border & 0xF0;
            const int kind = static_cast<int>(border & 0xF);
            const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_32f_C1R, roi, m);
            Window<float> src = windowFor<float>(W, roi.height, 1, m, flags, W + border);
            std::mt19937 rng(W * 7 + border);
            const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, 1.0f};
            src.fillAll([&](int64_t x, int64_t y, int) {
              const uint32_t r = rng();
              return r % 4 == 0 ? specials[(r >> 2) % 4] : src.at(x, y, 0);
            });
            const float value = 7.0f;
            GuardedPlane<float> viaStrips(W, roi.height, 1);
            GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
            ASSERT_EQ((Members<float, 1>::run(op, src.region(), src.step(), viaStrips.data(), viaStrips.step32(),
                                              roi, border, &value, spec.spec(), buffer.data())),
                      StatusNoError);
            const int64_t ax = m.reachX(), ay = m.reachY();
            Window<float> whole(W, roi.height, 1, ax, ax, ay, ay);
            whole.fillAll([&](int64_t x, int64_t y, int) {
              int64_t sx = 0, sy = 0;
              const int64_t lo = (flags & 0x40) ? ax : 0, hi = (flags & 0x80) ? ax : 0;
              const int64_t to = (flags & 0x10) ? ay : 0, bo = (flags & 0x20) ? ay : 0;
              const bool ok = mapAxis(x, W, lo, hi, kind, &sx) & mapAxis(y, roi.height, to, bo, kind, &sy);
              return ok ? src.at(sx, sy, 0) : value;
            });
            GuardedPlane<float> viaWhole(W, roi.height, 1);
            ASSERT_EQ((Members<float, 1>::run(op, whole.region(), whole.step(), viaWhole.data(), viaWhole.step32(),
                                              roi, BorderInMem, nullptr, spec.spec(), buffer.data())),
                      StatusNoError);
            const std::vector<float> a = viaStrips.pixels(), b = viaWhole.pixels();
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
          }
  }
}

// A 1x1 or empty mask copies the region, for every element type: no body runs.
TEST(MorphDriverPieces, PlainCopyForEveryType) {
  struct Form {
    DataType type;
    int ch;
    int bpp;
  };
  const Form forms[] = {{DataType8u, 1, 1},  {DataType8u, 3, 3},  {DataType8u, 4, 4},
                        {DataType16u, 1, 2}, {DataType16s, 1, 2}, {DataType32f, 1, 4},
                        {DataType32f, 3, 12}, {DataType32f, 4, 16}};
  const oxv::morph::MorphEntryTable noEntries{};
  for (const Form& f : forms)
    for (const Mask& m : {rectMask(1, 1), rectMask(1, 1, 0), rectMask(5, 3, 0)})
      for (const int op : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "type " << f.type << " C" << f.ch << " " << m.name << " op " << op);
        const ImageSize roi{7, 5};
        const BuiltSpec spec = buildSpec(getSizeFor(f.type, f.ch), roi, m);
        GuardedPlane<uint8_t> src(roi.width * f.bpp, roi.height, 1, roi.width * f.bpp + 3);
        std::mt19937 rng(f.bpp * 10 + op);
        src.fill([&](int64_t, int64_t, int) { return rng() & 0xFF; });
        GuardedPlane<uint8_t> dst(roi.width * f.bpp, roi.height, 1, roi.width * f.bpp + 5);
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        const uint8_t* maskCopy = nullptr;
        std::memcpy(&maskCopy, spec.memory->bytes(), sizeof maskCopy);
        ASSERT_EQ(oxv::morph::dilateErodeBorderDriverWith(
                      noEntries, src.data(), src.step32(), dst.data(), dst.step32(), roi,
                      ImageSize{m.w | 1, m.h | 1}, BorderReplicate, nullptr, buffer.data(), f.type,
                      f.ch, op, maskCopy, oxv::morph::specFlags(spec.spec())),
                  StatusNoError);
        EXPECT_EQ(dst.pixels(), src.pixels());
        EXPECT_TRUE(dst.canariesIntact());
      }
}

// The strips give the bytes of one body call on a whole bordered copy of the
// region (built here by the reference's border model).
TEST(MorphDriverPieces, StripsEqualOneBodyOnTheWholeCopy) {
  const Mask masks[] = {rectMask(5, 5), rectMask(7, 3), randomMask(5, 5, 21, 0.5), rectMask(3, 3)};
  const uint32_t borders[] = {0x01, 0x03, 0x06, 0x53, 0xA1, 0x36, 0xC3};
  for (const Mask& m : masks)
    for (const uint32_t border : borders)
      for (const Op op : {kDilate, kErode}) {
        SCOPED_TRACE(testing::Message() << m.name << " border 0x" << std::hex << border << " " << opName(op));
        const ImageSize roi{23, 13};
        const int ch = 3;
        const uint32_t flags = border & 0xF0;
        const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C3R, roi, m);
        const Window<uint8_t> src = windowFor<uint8_t>(roi.width, roi.height, ch, m, flags, border + op);
        const uint8_t value[3] = {9, 200, 128};
        GuardedPlane<uint8_t> viaStrips(roi.width, roi.height, ch);
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        ASSERT_EQ(run8u<3>(op, src.region(), src.step(), viaStrips.data(), viaStrips.step32(), roi,
                                          border, value, spec.spec(), buffer.data()),
                  StatusNoError);
        // The whole bordered copy: every pixel the windows reach.
        const int64_t ax = m.reachX(), ay = m.reachY();
        Window<uint8_t> whole(roi.width, roi.height, ch, ax, ax, ay, ay);
        const int kind = static_cast<int>(border & 0xF);
        whole.fillAll([&](int64_t x, int64_t y, int c) {
          int64_t sx = 0, sy = 0;
          const int64_t lo = (flags & 0x40) ? ax : 0, hi = (flags & 0x80) ? ax : 0;
          const int64_t to = (flags & 0x10) ? ay : 0, bo = (flags & 0x20) ? ay : 0;
          const bool ok = mapAxis(x, roi.width, lo, hi, kind, &sx) & mapAxis(y, roi.height, to, bo, kind, &sy);
          return ok ? src.at(sx, sy, c) : value[c];
        });
        GuardedPlane<uint8_t> viaBody(roi.width, roi.height, ch);
        GuardedBuffer body(static_cast<size_t>(spec.sizes.buffer));
        const uint8_t* maskCopy = nullptr;
        std::memcpy(&maskCopy, spec.memory->bytes(), sizeof maskCopy);
        const uint32_t mflags = oxv::morph::specFlags(spec.spec());
        const ImageSize padded{m.w | 1, m.h | 1};
        uint8_t* area = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(body.data()) + 31) & ~uintptr_t{31});
        (op == kDilate ? oxv::morph::dilateBody_8u : oxv::morph::erodeBody_8u)(
            whole.region(), whole.step(), viaBody.data(), viaBody.step32(), roi, padded, ch,
            (mflags & 0x2) ? nullptr : maskCopy, mflags, area);
        EXPECT_EQ(viaStrips.pixels(), viaBody.pixels());
      }
}

}  // namespace
