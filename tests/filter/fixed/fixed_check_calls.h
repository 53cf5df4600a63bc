// The argument cases every fixed filter's run function answers alike: the
// codes of null pointers, sizes, masks and border words, and their order;
// and the checks of the size queries, whatever names an export.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxvcv.h"

namespace fxcalls {

struct Call {
  const char* what;
  StatusCode want;
  int32_t w = 20, h = 6;
  int32_t srcStep = 0, dstStep = 0;  // 0: the row's bytes
  int32_t mask = 33;
  uint32_t border = BorderReplicate;
  bool nullSrc = false, nullDst = false, nullBuf = false;
};

// Appends the shared cases; accepted border words run with `acceptedMask`.
inline void addCommonCalls(std::vector<Call>& t, int32_t acceptedMask) {
  auto add = [&](Call c) { t.push_back(c); };
  add({"valid", StatusNoError});
  add({"valid 5x5", StatusNoError, 20, 6, 0, 0, 55});
  add({"null src", StatusNullPointer, 20, 6, 0, 0, 33, 1, true});
  add({"null dst", StatusNullPointer, 20, 6, 0, 0, 33, 1, false, true});
  add({"null buffer", StatusNullPointer, 20, 6, 0, 0, 33, 1, false, false, true});
  add({"null buffer and width 0", StatusNullPointer, 0, 6, 0, 0, 33, 1, false, false, true});
  add({"null src and bad border", StatusNullPointer, 20, 6, 0, 0, 33, 0x05, true});
  add({"width 0", StatusSizeError, 0, 6, 4, 4});
  add({"height 0", StatusSizeError, 20, 0});
  add({"height -1 before a bad step", StatusSizeError, 20, -1, 4});
  add({"bad border and mask 44", StatusBorderError, 20, 6, 0, 0, 44, 0x05});
  add({"mask 44", StatusMaskSizeError, 20, 6, 0, 0, 44});
  add({"mask 35", StatusMaskSizeError, 20, 6, 0, 0, 35});
  // Border types: kind 0 only as 0xF0; kinds 1, 3, 6 with any flags.
  for (uint32_t b : {0x10u, 0x20u, 0x70u, 0x05u, 0x02u, 0x04u, 0x00u, 0x07u, 0x0Fu, 0x101u, 0x106u,
                     0xFFFFFFFFu, 0x80000001u})
    add({"refused border", StatusBorderError, 20, 6, 0, 0, 33, b});
  for (uint32_t b : {0xF0u, 0x13u, 0x96u, 0xF1u, 0x01u, 0x03u, 0x06u, 0xF3u, 0xF6u, 0x41u, 0x83u})
    add({"accepted border", StatusNoError, 20, 6, 0, 0, acceptedMask, b});
}

// ---- size queries -------------------------------------------------------------------------
// `query(e, roi, mask, &size)` the export's size query, `name(e)` its name.
template <typename E>
struct SizeRow {
  E e;
  int32_t w, h, mask, want;
};

// Each row's query answers 0 and reports the row's size.
template <typename E, size_t N, typename Query, typename Name>
void expectSizes(const SizeRow<E> (&table)[N], Query query, Name name) {
  for (const auto& r : table) {
    int32_t size = -1;
    EXPECT_EQ(query(r.e, ImageSize{r.w, r.h}, r.mask, &size), StatusNoError);
    EXPECT_EQ(size, r.want) << name(r.e) << " " << r.w << "x" << r.h << " mask " << r.mask;
  }
}

struct SizeCall {
  const char* what;
  ImageSize roi;
  int32_t mask;
  bool nullOut;
  StatusCode want;
};

// The code of a size query; nothing written on failure.
template <typename E, typename Query, typename Name>
void expectSizeCode(E e, const SizeCall& r, Query query, Name name) {
  int32_t size = -77;
  EXPECT_EQ(query(e, r.roi, r.mask, r.nullOut ? nullptr : &size), r.want) << name(e) << " " << r.what;
  if (r.want != StatusNoError) EXPECT_EQ(size, -77) << "written on failure: " << r.what;
}

// The cases every size query answers alike (a null pointer before a bad
// size, a bad size before a bad mask); the bad height asks with `heightMask`.
inline std::vector<SizeCall> commonSizeCalls(int32_t heightMask) {
  return {
      {"null out", {10, 10}, 33, true, StatusNullPointer},
      {"null out before width 0", {0, 10}, 33, true, StatusNullPointer},
      {"width 0", {0, 10}, 33, false, StatusSizeError},
      {"height -1", {10, -1}, heightMask, false, StatusSizeError},
      {"width 0 before mask", {0, 10}, 44, false, StatusSizeError},
      {"mask 44", {10, 10}, 44, false, StatusMaskSizeError},
  };
}

// ---- regions too large -------------------------------------------------------------------
// Regions whose work buffer would exceed 2^31-1 bytes at `wide` pixels
// across: refused before any memory is touched (the planes, at addresses
// no call may read, are never read); the mask is checked before the size.
// `run(e, src, srcStep, dst, dstStep, roi, mask, border, value, buffer)`.
template <typename T, typename E, typename Run, typename Name>
void expectHugeRefused(E e, int32_t wide, Run run, Name name) {
  const T* fakeSrc = reinterpret_cast<const T*>(uintptr_t{1} << 40);
  T* fakeDst = reinterpret_cast<T*>(uintptr_t{1} << 44);
  uint8_t* fakeBuf = reinterpret_cast<uint8_t*>(uintptr_t{1} << 45);
  struct Row {
    int32_t w, h, mask;
    uint32_t border;
    StatusCode want;
  };
  const Row table[] = {
      {wide, 1, 33, BorderReplicate, StatusSizeTooLarge},
      {wide, 4, 55, BorderMirror, StatusSizeTooLarge},
      {0x1FFFFFFF, 2, 33, BorderConst, StatusSizeTooLarge},
      {wide, 1, 44, BorderReplicate, StatusMaskSizeError},
  };
  for (const auto& r : table) {
    const int32_t step = int32_t(std::min<int64_t>(0x7FFFFFFE, int64_t(4) * r.w));
    EXPECT_EQ(run(e, fakeSrc, step, fakeDst, step, ImageSize{r.w, r.h}, r.mask, r.border, 0.0f,
                  fakeBuf),
              r.want)
        << name(e) << " width " << r.w;
  }
}

}  // namespace fxcalls
