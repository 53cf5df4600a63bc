// The checks of one image-to-image call on fuzzed arguments.
//
// The caller describes the planes, sizes the work buffer with the library's
// own query and says how to call; checkPlaneCall then
//   - runs the call on planes whose row gaps are poisoned, with a buffer of
//     exactly the reported size, under an MXCSR of the input's choice;
//   - checks that MXCSR came back, the source and the record are unchanged,
//     a refused call wrote nothing, and no byte of the destination outside
//     its rows changed;
//   - on success runs the same call again on copies at other addresses and
//     alignments, with a spec initialised elsewhere and other garbage in the
//     work buffer, and requires the same destination bytes;
//   - on success runs it in place (destination = source) where the types
//     allow and requires StatusInPlaceNotSupported with nothing written, or
//     the out-of-place bytes.
#pragma once
#include <functional>

#include "fuzz_memory.h"

namespace oxvfuzz {

// Whether a filter of a kw x kh window on a w x h region is too slow to run
// many times a second: the bordered region times the window, capped at 2^26.
inline bool filterWorkTooLarge(int64_t w, int64_t h, int64_t kw, int64_t kh) {
  if (w < 1 || h < 1) return false;  // refused anyway
  const double area = (double(w) + std::max<int64_t>(kw, 0)) * (double(h) + std::max<int64_t>(kh, 0));
  return area * double(std::max<int64_t>(kw, 1) + std::max<int64_t>(kh, 1)) > double(int64_t{1} << 26);
}

struct PlaneGeometry {
  int64_t width = 0, height = 0;  // as the call gets them (may be absurd)
  int32_t channels = 1;
  int32_t dstChannels = 0;  // destination channels where they differ from the source's (0: the same)
  int32_t srcElem = 1, dstElem = 1;  // bytes per channel value
  int64_t srcStep = 0, dstStep = 0;
  int64_t margin = 0;  // rows and pixels around the source a call may read (in-memory borders)
  bool nullSrc = false, nullDst = false, nullBuffer = false;
  bool shortSteps = false;  // the family accepts positive steps below the row (rows may overlap)
};

// Calls the export: (src, srcStep, dst, dstStep, spec, buffer) -> status.
using PlaneInvoke =
    std::function<StatusCode(const uint8_t*, int64_t, uint8_t*, int64_t, const uint8_t*, uint8_t*)>;

// Makes and initialises a fresh spec; false when Init refuses (then the first
// spec was refused alike).
using SpecMaker = std::function<bool(Block&)>;

struct PlaneResult {
  bool ran = false;  // false: geometry too large to allocate, nothing called
  StatusCode status = StatusNoError;
};

inline PlaneResult checkPlaneCall(FuzzInput& in, const PlaneGeometry& g, Block* spec,
                                  const SpecMaker& makeSpec, int64_t bufferSize,
                                  const PlaneInvoke& invoke) {
  PlaneResult r;
  if (std::getenv("OXV_FUZZ_VERBOSE"))
    std::fprintf(stderr,
                 "plane call: %lld x %lld, %d channels, elements %d -> %d, steps %lld %lld, margin %lld, "
                 "null src %d dst %d buffer %d spec %d, buffer %lld bytes\n",
                 (long long)g.width, (long long)g.height, g.channels, g.srcElem, g.dstElem,
                 (long long)g.srcStep, (long long)g.dstStep, (long long)g.margin, g.nullSrc, g.nullDst,
                 g.nullBuffer, spec == nullptr, (long long)bufferSize);
  if (g.width < 1 || g.height < 1 || g.width > kMaxBytes || g.height > kMaxBytes ||
      bufferSize < 0 || bufferSize > kMaxBytes) {
    // Sizes no plane can be made for: the call must refuse them before it
    // touches memory, so the pointers lead nowhere readable.
    if (!(g.width < 1 || g.height < 1)) return r;
    static uint8_t nothing[1];
    MxcsrGuard mx(in);
    const std::vector<uint8_t> specBefore = spec ? spec->snapshot() : std::vector<uint8_t>{};
    r.status = invoke(g.nullSrc ? nullptr : nothing, g.srcStep, g.nullDst ? nullptr : nothing,
                      g.dstStep, spec ? spec->data() : nullptr, g.nullBuffer ? nullptr : nothing);
    mx.check("an empty-region call");
    r.ran = true;
    FUZZ_CHECK(r.status < 0, "an empty region gave status %d", r.status);
    if (spec) FUZZ_CHECK(spec->same(specBefore), "an empty-region call changed the record");
    return r;
  }
  // One rounding mode for every call of this input: the results are compared.
  const uint32_t rounding = in.byte() & 3u;
  const int64_t srcRow = g.width * g.channels * g.srcElem;
  const int64_t dstRow = g.width * (g.dstChannels ? g.dstChannels : g.channels) * g.dstElem;
  const int64_t side = g.margin * g.channels * g.srcElem;
  Plane src, dst;
  if (!src.make(g.height, srcRow, g.srcStep, g.margin, side, g.srcElem * in.below(8)) ||
      !dst.make(g.height, dstRow, g.dstStep, 0, 0, g.dstElem * in.below(8)))
    return r;
  in.fill(src.block().data(), static_cast<size_t>(src.block().size()));
  Block buffer(bufferSize, 0xCD, in.below(64));

  const std::vector<uint8_t> srcBefore = src.block().snapshot();
  const std::vector<uint8_t> dstBefore = dst.block().snapshot();
  const std::vector<uint8_t> specBefore = spec ? spec->snapshot() : std::vector<uint8_t>{};
  if (g.margin == 0) src.poisonGaps();
  dst.poisonGaps();
  {
    MxcsrGuard mx(rounding);
    r.status = invoke(g.nullSrc ? nullptr : src.origin(), g.srcStep, g.nullDst ? nullptr : dst.origin(),
                      g.dstStep, spec ? spec->data() : nullptr,
                      g.nullBuffer ? nullptr : buffer.data());
    mx.check("the call");
  }
  r.ran = true;
  src.unpoisonGaps();
  dst.unpoisonGaps();
  FUZZ_CHECK(src.block().same(srcBefore), "the source changed (status %d)", r.status);
  if (spec) FUZZ_CHECK(spec->same(specBefore), "the record changed (status %d)", r.status);
  if (r.status < 0) {
    FUZZ_CHECK(dst.block().same(dstBefore), "refused with %d but wrote the destination", r.status);
    return r;
  }
  // Steps shorter than a row, or not whole elements, are refused everywhere.
  FUZZ_CHECK(g.shortSteps || (g.srcStep >= srcRow && g.dstStep >= dstRow), "took steps %lld %lld for rows of %lld %lld bytes",
             (long long)g.srcStep, (long long)g.dstStep, (long long)srcRow, (long long)dstRow);
  FUZZ_CHECK(g.srcStep % g.srcElem == 0 && g.dstStep % g.dstElem == 0, "took misaligned steps %lld %lld",
             (long long)g.srcStep, (long long)g.dstStep);
  // Outside its rows the destination is as it was.
  {
    std::vector<uint8_t> after = dst.block().snapshot();
    std::vector<uint8_t> before = dstBefore;
    for (int64_t y = 0; y < g.height; ++y) {
      const int64_t off = dst.row(y) - dst.block().data();
      std::memset(after.data() + off, 0, static_cast<size_t>(dstRow));
      std::memset(before.data() + off, 0, static_cast<size_t>(dstRow));
    }
    FUZZ_CHECK(after == before, "wrote destination bytes outside its rows");
  }
  if (r.status != StatusNoError) return r;  // a warning: no more comparisons
  const std::vector<uint8_t> result = dst.image();

  // Elsewhere: other addresses and alignments, a spec made there, other garbage.
  {
    Plane src2, dst2;
    Block spec2;
    const bool made = !spec || makeSpec(spec2);
    FUZZ_CHECK(made, "a second Init with the same arguments was refused");
    if (src2.make(g.height, srcRow, g.srcStep, g.margin, side, g.srcElem * (1 + in.below(15))) &&
        dst2.make(g.height, dstRow, g.dstStep, 0, 0, g.dstElem * (1 + in.below(15)))) {
      src2.copyFrom(src);
      Block buffer2(bufferSize, 0x3B, in.below(64));
      MxcsrGuard mx(rounding);
      const StatusCode st2 = invoke(src2.origin(), g.srcStep, dst2.origin(), g.dstStep,
                                    spec ? spec2.data() : nullptr, buffer2.data());
      mx.check("the second call");
      FUZZ_CHECK(st2 == r.status, "the same call elsewhere gave %d, not %d", st2, r.status);
      FUZZ_CHECK(dst2.image() == result, "the same call elsewhere gave other bytes");
    }
  }
  // In place.
  if (g.srcElem == g.dstElem && dstRow <= srcRow && g.margin == 0 && g.srcStep == g.dstStep) {
    Plane shared;
    if (shared.make(g.height, srcRow, g.srcStep, 0, 0, g.srcElem * in.below(4))) {
      shared.copyFrom(src);
      const std::vector<uint8_t> before = shared.block().snapshot();
      Block buffer3(bufferSize, 0x77, in.below(64));
      MxcsrGuard mx(rounding);
      const StatusCode st3 = invoke(shared.origin(), g.srcStep, shared.origin(), g.srcStep,
                                    spec ? spec->data() : nullptr, buffer3.data());
      mx.check("the in-place call");
      if (st3 == StatusInPlaceNotSupported) {
        FUZZ_CHECK(shared.block().same(before), "refused in place but wrote");
      } else {
        FUZZ_CHECK(st3 == r.status, "in place gave %d, out of place %d", st3, r.status);
        FUZZ_CHECK(shared.image(dstRow) == result, "in place gave other bytes than out of place");
      }
    }
  }
  return r;
}

}  // namespace oxvfuzz
