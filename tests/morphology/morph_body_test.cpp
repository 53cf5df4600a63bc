// The body of flat dilation and erosion: which kernel family it chooses, the
// first window's corner it hands them, the ring pitch per element type and
// the slot every window row takes in the ring.  A recording kernel set stands
// in for the kernels of each element type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "morphology/morph_body.h"
#include "morphology/morph_element.h"
#include "oxvcv.h"

namespace {

using oxv::morph::MorphOp;
using oxv::morph::MorphOpDilate;

struct Call {
  std::string kind;    // "mask", "3x3", "row", "column"
  int64_t src = 0;     // element offset from the piece's first pixel
  int64_t ring = -1;   // element offset from the body area
  int64_t dst = 0;     // element offset from the destination
  int64_t a = 0, b = 0;  // lengths the call was given
};
std::vector<Call>* gCalls;
const void* gSrc;
const void* gDst;
const void* gRing;
bool gHas3x3;

template <typename T>
int64_t off(const T* p, const void* base) {
  return p - static_cast<const T*>(base);
}

template <typename T, MorphOp Op>
struct Recording {
  static void mask(const T* s, int64_t, T* d, int64_t, int64_t rowLen, int64_t rows, int64_t, int64_t,
                   const uint8_t*, uint32_t, int32_t) {
    gCalls->push_back({"mask", off(s, gSrc), -1, off<T>(d, gDst), rowLen, rows});
  }
  static bool run3x3(int32_t, const T* s, int64_t, T* d, int64_t, int64_t rowLen, int64_t, int64_t rows) {
    if (!gHas3x3) return false;
    gCalls->push_back({"3x3", off(s, gSrc), -1, off<T>(d, gDst), rowLen, rows});
    return true;
  }
  static void rowPass(const T* s, T* ring, int64_t rowLen, int64_t mW, int64_t) {
    gCalls->push_back({"row", off(s, gSrc), off<T>(ring, gRing), 0, rowLen, mW});
  }
  static void columnPass(const T* ring, uint64_t pitch, T* d, int64_t rowLen, int64_t mH) {
    gCalls->push_back({"column", 0, off(ring, gRing) + static_cast<int64_t>(pitch) * 1000, off<T>(d, gDst),
                       rowLen, mH});
  }
  static void separable(const T* top, int64_t ss, T* d, int64_t ds, int64_t rowLen, int64_t rows, int64_t mW,
                        int64_t mH, int32_t ch, T* ring, int64_t pitch) {
    oxv::morph::morphSeparableScheme<T, Recording>(top, ss, d, ds, rowLen, rows, mW, mH, ch, ring, pitch);
  }
};

template <typename T>
std::vector<Call> bodyCalls(int64_t W, int64_t H, int64_t mW, int64_t mH, int ch, bool mask, bool has3x3,
                            int64_t srcStep = 1000, int64_t dstStep = 500) {
  static T src[1], dst[1];
  alignas(32) static uint8_t area[32];
  std::vector<Call> calls;
  gCalls = &calls;
  gSrc = src;
  gDst = dst;
  gRing = area;
  gHas3x3 = has3x3;
  static const uint8_t maskBytes[1] = {1};
  oxv::morph::morphBody<T, MorphOpDilate, Recording<T, MorphOpDilate>>(
      src, srcStep, dst, dstStep, W, H, mW, mH, ch, mask ? maskBytes : nullptr, 0, area);
  return calls;
}

TEST(MorphBody, KernelFamilyAndFirstWindow) {
  // Arbitrary mask: one call, from the first window's corner (ay rows up, ax pixels left).
  auto calls = bodyCalls<uint8_t>(10, 4, 5, 3, 3, true, true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "mask");
  EXPECT_EQ(calls[0].src, -1 * 1000 - 2 * 3);
  EXPECT_EQ(calls[0].a, 30);
  EXPECT_EQ(calls[0].b, 4);
  // A full 3x3 with a 3x3 kernel: one call.
  calls = bodyCalls<float>(7, 5, 3, 3, 4, false, true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "3x3");
  EXPECT_EQ(calls[0].src, -1000 - 4);
  EXPECT_EQ(calls[0].a, 28);
  // A 3x3 cross is an arbitrary mask even with a 3x3 kernel at hand.
  calls = bodyCalls<uint8_t>(7, 5, 3, 3, 1, true, true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "mask");
  // A full 3x3 without a 3x3 kernel (16s) takes the passes: 2 + 5 row passes, 5 column passes.
  calls = bodyCalls<int16_t>(7, 5, 3, 3, 1, false, false);
  EXPECT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls[0].kind, "row");
}

// Window row r goes into ring row r mod mH; each destination row is one
// column pass over the whole ring from its base.
TEST(MorphBody, RingSlots) {
  const int64_t W = 6, H = 9, mW = 3, mH = 5;
  const auto calls = bodyCalls<uint8_t>(W, H, mW, mH, 1, false, false);
  const int64_t pitch = 32;  // align32(6)
  size_t i = 0;
  for (int64_t k = 0; k + 1 < mH; ++k, ++i) {
    ASSERT_EQ(calls[i].kind, "row");
    EXPECT_EQ(calls[i].src, (k - 2) * 1000 - 1) << "fill " << k;
    EXPECT_EQ(calls[i].ring, k * pitch);
    EXPECT_EQ(calls[i].a, W);
    EXPECT_EQ(calls[i].b, mW);
  }
  for (int64_t y = 0; y < H; ++y) {
    const int64_t r = y + mH - 1;
    ASSERT_EQ(calls[i].kind, "row");
    EXPECT_EQ(calls[i].src, (r - 2) * 1000 - 1) << "walk " << y;
    EXPECT_EQ(calls[i].ring, (r % mH) * pitch) << "walk " << y;
    ++i;
    ASSERT_EQ(calls[i].kind, "column");
    EXPECT_EQ(calls[i].ring, pitch * 1000);  // the base, with the pitch
    EXPECT_EQ(calls[i].dst, y * 500);
    EXPECT_EQ(calls[i].b, mH);
    ++i;
  }
  EXPECT_EQ(i, calls.size());
}

TEST(MorphBody, RingPitchPerType) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    int64_t pitchElements;
  };
  const Case cases[] = {
      {"8u rowLen 64", bodyCalls<uint8_t>(64, 1, 5, 1, 1, false, false), 64},
      {"8u rowLen 33", bodyCalls<uint8_t>(11, 1, 5, 1, 3, false, false), 64},
      {"8u rowLen 32", bodyCalls<uint8_t>(8, 1, 5, 1, 4, false, false), 32},
      {"16u width 17", bodyCalls<uint16_t>(17, 1, 5, 1, 1, false, false), 32},
      {"16s width 16", bodyCalls<int16_t>(16, 1, 5, 1, 1, false, false), 16},
      {"32f rowLen 9", bodyCalls<float>(3, 1, 5, 1, 3, false, false), 16},
      {"32f rowLen 8", bodyCalls<float>(2, 1, 5, 1, 4, false, false), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[1].ring, c.pitchElements * 1000);
  }
}

TEST(MorphBody, OneRowAndOneColumnMasks) {
  // mH = 1: no fill; every destination row is the row pass of its own row.
  auto calls = bodyCalls<uint8_t>(8, 3, 5, 1, 1, false, true);
  ASSERT_EQ(calls.size(), 6u);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(calls[2 * y].src, y * 1000 - 2);
    EXPECT_EQ(calls[2 * y].ring, 0);
    EXPECT_EQ(calls[2 * y + 1].b, 1);
  }
  // mW = 1: the row pass copies (one tap); H = 1 with mH = 7: six rows of
  // fill, one of walk, one column pass over seven.
  calls = bodyCalls<uint8_t>(8, 1, 1, 7, 1, false, true);
  ASSERT_EQ(calls.size(), 8u);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(calls[k].src, (k - 3) * 1000);
    EXPECT_EQ(calls[k].b, 1);
    EXPECT_EQ(calls[k].ring, k * 32);
  }
  EXPECT_EQ(calls[7].kind, "column");
  EXPECT_EQ(calls[7].b, 7);
}

}  // namespace

// The vector walk may move its ring rows forward by morphRingSlackBytes: the
// body area of every call holds that past mH rows of the region's row length
// (32-byte aligned), for every element type, channel count and mask.
TEST(MorphBody, RingSlackInsideBodyArea) {
  struct Type {
    int32_t code;
    int64_t bytes;
  };
  const Type types[] = {{DataType8u, 1}, {DataType16u, 2}, {DataType16s, 2}, {DataType32f, 4}};
  for (const Type& t : types)
    for (const int32_t ch : {1, 3, 4})
      for (const int32_t mW : {1, 2, 3, 5, 11, 15, 33})
        for (const int32_t mH : {1, 3, 15})
          for (const int32_t w : {1, 7, 640, 3840}) {
            SCOPED_TRACE(testing::Message() << "type " << t.code << " C" << ch << " mask " << mW << "x" << mH
                                            << " width " << w);
            const int64_t rowBytes = (int64_t{w} * ch * t.bytes + 31) / 32 * 32;
            const int64_t slack = t.bytes == 1   ? oxv::morph::morphRingSlackBytes<uint8_t>(mW, ch)
                                  : t.bytes == 2 ? oxv::morph::morphRingSlackBytes<uint16_t>(mW, ch)
                                                 : oxv::morph::morphRingSlackBytes<float>(mW, ch);
            EXPECT_GE(oxv::morph::morphBorderBufferSizeByType(ImageSize{w, 9}, ImageSize{mW, mH}, t.code, ch),
                      mH * rowBytes + slack);
          }
}
