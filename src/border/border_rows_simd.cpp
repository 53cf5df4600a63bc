// One-pass border copies (borderRows in border_kernels.h), compiled once per
// target and chosen at run time.
//
// The border columns map to the same source columns in every row, so the
// border bytes of a row are gathered by a plan made once per image: each
// border vector (the left border from the row's start, the right border
// back from the row's end, whole vectors) is the OR of byte lookups into a
// few 16-byte windows of the source row.  Lanes of a border vector that fall
// into the row's middle are overwritten by the source bytes, which are
// copied last; no store leaves the row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "border/border_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "border/border_index.h"
#include "border/border_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::borderk::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace {

using D8 = hn::CappedTag<uint8_t, 32>;
constexpr int kMaxVectors = 24;
constexpr int kMaxWindows = 48;
constexpr uint8_t kNone = 0x80;  // a lookup index giving 0

struct Plan {
  int vectors = 0;
  int64_t offset[kMaxVectors];     // byte offset of each border vector in its row
  int firstWindow[kMaxVectors + 1];
  int64_t windowSrc[kMaxWindows];  // byte offset of each window in the source row
  alignas(32) uint8_t index[kMaxWindows][32];
  alignas(32) uint8_t value[kMaxVectors][32];  // constant kind: the vector's bytes
};

// Adds the border vector at row offset `at` whose lanes [lo, hi) are border
// bytes; false when the plan is full.
bool addVector(Plan& plan, const BorderRowsJob& job, int64_t at, int64_t lo, int64_t hi,
               size_t lanes, int& windows) {
  if (plan.vectors == kMaxVectors) return false;
  const int v = plan.vectors++;
  plan.offset[v] = at;
  plan.firstWindow[v] = windows;
  const int64_t P = job.pixelBytes;
  if (job.kind == kBorderRowsConstant) {
    for (size_t i = 0; i < lanes; ++i) {
      const int64_t b = at + static_cast<int64_t>(i);
      plan.value[v][i] = job.pattern->bytes[b % P];
    }
    plan.firstWindow[v + 1] = windows;
    return true;
  }
  // Source byte of every border lane, -1 for the others.
  int64_t need[32];
  int64_t pending = 0;
  for (size_t i = 0; i < lanes; ++i) {
    const int64_t b = at + static_cast<int64_t>(i);
    need[i] = -1;
    if (b < lo || b >= hi) continue;
    const int64_t x = b / P - job.left;
    const int64_t col = job.kind == kBorderRowsMirror ? mirrorIndex(x, job.srcW)
                                                      : replicateIndex(x, job.srcW);
    need[i] = col * P + b % P;
    ++pending;
  }
  const int64_t srcBytes = job.srcW * P;
  while (pending > 0) {
    if (windows == kMaxWindows) return false;
    int64_t least = INT64_MAX;
    for (size_t i = 0; i < lanes; ++i)
      if (need[i] >= 0 && need[i] < least) least = need[i];
    const int64_t w = least < srcBytes - 16 ? least : srcBytes - 16;
    uint8_t* idx = plan.index[windows];
    for (size_t i = 0; i < lanes; ++i) {
      idx[i] = kNone;
      if (need[i] >= w && need[i] < w + 16) {
        idx[i] = static_cast<uint8_t>(need[i] - w);
        need[i] = -1;
        --pending;
      }
    }
    plan.windowSrc[windows++] = w;
  }
  plan.firstWindow[v + 1] = windows;
  return true;
}

// Border vectors of the left border (from the row's start) and the right
// border (back from the row's end).
bool makePlan(Plan& plan, const BorderRowsJob& job, size_t N) {
  const int64_t P = job.pixelBytes;
  const int64_t leftBytes = job.left * P;
  const int64_t middleEnd = leftBytes + job.srcW * P;
  const int64_t rowBytes = job.dstW * P;
  const int64_t n = static_cast<int64_t>(N);
  int windows = 0;
  for (int64_t a = 0; a < leftBytes; a += n)
    if (!addVector(plan, job, a, 0, leftBytes, N, windows)) return false;
  for (int64_t e = rowBytes; e > middleEnd; e -= n)
    if (!addVector(plan, job, e - n, middleEnd, rowBytes, N, windows)) return false;
  return true;
}

// n >= Lanes bytes between distinct ranges: the first vector unaligned, then
// whole vectors to aligned destination addresses, then the last vector
// ending at n.
HWY_INLINE void CopyMiddle(D8 d, uint8_t* HWY_RESTRICT dst, const uint8_t* HWY_RESTRICT src,
                           size_t n) {
  const size_t N = hn::Lanes(d);
  hn::StoreU(hn::LoadU(d, src), d, dst);
  size_t off = N - (reinterpret_cast<uintptr_t>(dst) & (N - 1));
  for (; off + 4 * N <= n; off += 4 * N) {
    const auto v0 = hn::LoadU(d, src + off);
    const auto v1 = hn::LoadU(d, src + off + N);
    const auto v2 = hn::LoadU(d, src + off + 2 * N);
    const auto v3 = hn::LoadU(d, src + off + 3 * N);
    hn::Store(v0, d, dst + off);
    hn::Store(v1, d, dst + off + N);
    hn::Store(v2, d, dst + off + 2 * N);
    hn::Store(v3, d, dst + off + 3 * N);
  }
  for (; off + N <= n; off += N) hn::Store(hn::LoadU(d, src + off), d, dst + off);
  hn::StoreU(hn::LoadU(d, src + n - N), d, dst + n - N);
}

// A whole row of the pattern from phase 0 (at least one vector).  Vector k
// starts at phase k x N; three vectors make a whole number of pixels of
// every size up to 16.
HWY_INLINE void FillRow(D8 d, uint8_t* dst, size_t n, const Pattern& pat, size_t P) {
  const size_t N = hn::Lanes(d);
  const auto v0 = hn::LoadU(d, pat.bytes);
  const auto v1 = hn::LoadU(d, pat.bytes + N % P);
  const auto v2 = hn::LoadU(d, pat.bytes + (2 * N) % P);
  size_t off = 0;
  for (; off + 3 * N <= n; off += 3 * N) {
    hn::StoreU(v0, d, dst + off);
    hn::StoreU(v1, d, dst + off + N);
    hn::StoreU(v2, d, dst + off + 2 * N);
  }
  if (off + N <= n) {
    hn::StoreU(v0, d, dst + off);
    off += N;
    if (off + N <= n) {
      hn::StoreU(v1, d, dst + off);
      off += N;
    }
  }
  if (off < n) hn::StoreU(hn::LoadU(d, pat.bytes + (n - N) % P), d, dst + n - N);
}

}  // namespace

bool BorderRows(const BorderRowsJob& job) {
  const D8 d;
  const size_t N = hn::Lanes(d);
  const int64_t P = job.pixelBytes;
  const int64_t leftBytes = job.left * P;
  const int64_t srcBytes = job.srcW * P;
  const int64_t rowBytes = job.dstW * P;
  if (P < 1 || P > 16 || rowBytes > kBorderRowsMaxRowBytes ||
      srcBytes < static_cast<int64_t>(N) || srcBytes < kBorderRowsMinSrcBytes)
    return false;
  Plan plan;
  if (!makePlan(plan, job, N)) return false;

  const bool constant = job.kind == kBorderRowsConstant;
  const size_t middle = static_cast<size_t>(srcBytes);
  auto buildRow = [&](uint8_t* HWY_RESTRICT row, const uint8_t* HWY_RESTRICT s) {
    for (int v = 0; v < plan.vectors; ++v) {
      hn::Vec<D8> acc;
      if (constant) {
        acc = hn::Load(d, plan.value[v]);
      } else {
        int w = plan.firstWindow[v];
        const int end = plan.firstWindow[v + 1];
        acc = hn::TableLookupBytesOr0(hn::LoadDup128(d, s + plan.windowSrc[w]),
                                      hn::Load(d, plan.index[w]));
        for (++w; w < end; ++w)
          acc = hn::Or(acc, hn::TableLookupBytesOr0(hn::LoadDup128(d, s + plan.windowSrc[w]),
                                                    hn::Load(d, plan.index[w])));
      }
      hn::StoreU(acc, d, row + plan.offset[v]);
    }
    CopyMiddle(d, row + leftBytes, s, middle);
  };

  const int64_t m = job.srcH;
  const int64_t bottom = job.dstH - m - job.top;
  uint8_t* const region = job.dst + job.top * job.dstStep;
  for (int64_t y = 0; y < m; ++y) buildRow(region + y * job.dstStep, job.src + y * job.srcStep);
  if (constant) {
    if (job.bands) {
      const size_t bytes = static_cast<size_t>(rowBytes);
      for (int64_t t = 0; t < job.top; ++t)
        FillRow(d, job.dst + t * job.dstStep, bytes, *job.pattern, static_cast<size_t>(P));
      for (int64_t b = 0; b < bottom; ++b)
        FillRow(d, region + (m + b) * job.dstStep, bytes, *job.pattern, static_cast<size_t>(P));
    }
    return true;
  }
  const bool mirror = job.kind == kBorderRowsMirror;
  for (int64_t t = 0; t < job.top; ++t) {
    const int64_t y = mirror ? mirrorIndex(t - job.top, m) : 0;
    buildRow(job.dst + t * job.dstStep, job.src + y * job.srcStep);
  }
  for (int64_t b = 0; b < bottom; ++b) {
    const int64_t y = mirror ? mirrorIndex(m + b, m) : m - 1;
    buildRow(region + (m + b) * job.dstStep, job.src + y * job.srcStep);
  }
  return true;
}

}  // namespace oxv::borderk::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "frame/simd.h"

namespace oxv::borderk {

HWY_EXPORT(BorderRows);

bool borderRows(const BorderRowsJob& job) {
  if (!oxv::simd::enabled()) return false;
  return HWY_DYNAMIC_DISPATCH(BorderRows)(job);
}

}  // namespace oxv::borderk
#endif  // HWY_ONCE
