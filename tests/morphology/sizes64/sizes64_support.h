// Plumbing of the 64-bit-size flat morphology tests: the sixteen members by
// type and channel count, specs and work buffers of exactly the reported
// sizes behind guard pages, and the record's fields read at their offsets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "../morph_support.h"

namespace mtest {


template <typename T, int CH>
struct MembersL;

#define MTEST_MEMBERS_L(T, CH, sfx) \
  MTEST_TABLE_L(MembersL, T, CH, DilateErodeSpecL, oxviDilate_##sfx##_L, oxviErode_##sfx##_L)
MTEST_EACH_MEMBER(MTEST_MEMBERS_L)
#undef MTEST_MEMBERS_L


// A spec of exactly the reported size behind a guard page, built by the
// Erode or the Dilate Init.
struct SpecL {
  std::unique_ptr<GuardedBuffer> memory;
  int64_t size = 0;
  DilateErodeSpecL* spec() const { return reinterpret_cast<DilateErodeSpecL*>(memory->data()); }
  const uint8_t* bytes() const { return memory->data(); }
  const uint8_t* maskInfo() const { return fieldAt<const uint8_t*>(bytes(), 0); }
  const uint8_t* kernelData() const { return fieldAt<const uint8_t*>(bytes(), 8); }
};

inline SpecL buildSpecL(ImageSizeL roi, const Mask& m, Op byName = kErode) {
  SpecL s;
  const ImageSizeL mask{m.w, m.h};
  EXPECT_EQ((byName == kErode ? oxviErodeGetSpecSize_L : oxviDilateGetSpecSize_L)(&roi, &mask, &s.size),
            StatusNoError);
  s.memory = std::make_unique<GuardedBuffer>(static_cast<size_t>(s.size));
  std::memset(s.memory->data(), 0xA5, static_cast<size_t>(s.size));
  EXPECT_EQ((byName == kErode ? oxviErodeInit_L : oxviDilateInit_L)(&roi, m.bytes.data(), &mask, s.spec()),
            StatusNoError);
  return s;
}

inline int64_t bufferSizeL(ImageSizeL roi, const Mask& m, DataType type, int ch) {
  const ImageSizeL mask{m.w, m.h};
  int64_t n = -1;
  EXPECT_EQ(oxviErodeGetBufferSize_L(&roi, &mask, type, ch, &n), StatusNoError);
  return n;
}

}  // namespace mtest
