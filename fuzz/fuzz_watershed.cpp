// The watershed family on fuzzed arguments: the 8u watershed (16u and 8u
// markers, queue and distance modes), the 32f watershed and the gradient
// segmentation (one and three channels), their size queries, and each
// export's check order:
//   8u       -8, -6, steps below the row -16, odd 16u marker step -108,
//            queue mode with norm above 1 / no mode bit / norm above 3 -5
//   32f      -8, -6, -16, steps not whole elements -108, the queue bit -14,
//            no distance bit or norm above 3 -5
//   gradient -8, -6, -16, norm above 1 -5
// then -232 for regions the queries refuse.  The calls work in place on a
// marker plane: the source must come back unchanged, a refused call must
// write nothing, no byte outside the marker rows may change, and the same
// call on copies at other addresses with other garbage in the buffer must
// give the same markers.  Where the source may be the marker plane itself
// (queue mode, gradient one channel) it must give the bytes of separate
// planes; otherwise -9998 with nothing written.
#include <vector>

#include "common/fuzz_memory.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

enum class Kind { W8u16u, W8u, W32f, Grad1, Grad3 };

struct Member {
  const char* name;
  Kind kind;
  int32_t srcPixel;   // bytes per source pixel
  int32_t srcElem;    // steps must be whole elements of these
  int32_t markElem;
};

const Member kMembers[] = {
    {"Watershed_8u16u", Kind::W8u16u, 1, 1, 2}, {"Watershed_8u", Kind::W8u, 1, 1, 1},
    {"Watershed_32f16u", Kind::W32f, 4, 4, 2},  {"Gradient_8u_C1", Kind::Grad1, 1, 1, 1},
    {"Gradient_8u_C3", Kind::Grad3, 3, 1, 1},
};

StatusCode query(Kind k, ImageSize r, int32_t* n) {
  switch (k) {
    case Kind::W8u16u: return oxviSegmentWatershedGetBufferSize_8u16u_C1R(r, n);
    case Kind::W8u: return oxviSegmentWatershedGetBufferSize_8u_C1R(r, n);
    case Kind::W32f: return oxviSegmentWatershedGetBufferSize_32f16u_C1R(r, n);
    case Kind::Grad1: return oxviSegmentGradientGetBufferSize_8u_C1R(r, n);
    default: return oxviSegmentGradientGetBufferSize_8u_C3R(r, n);
  }
}

StatusCode invoke(Kind k, const uint8_t* s, int32_t ss, uint8_t* m, int32_t ms, ImageSize r,
                  int32_t norm, int32_t flag, uint8_t* b) {
  switch (k) {
    case Kind::W8u16u:
      return oxviSegmentWatershed_8u16u_C1IR(s, ss, reinterpret_cast<uint16_t*>(m), ms, r, norm,
                                             flag, b);
    case Kind::W8u: return oxviSegmentWatershed_8u_C1IR(s, ss, m, ms, r, norm, flag, b);
    case Kind::W32f:
      return oxviSegmentWatershed_32f16u_C1IR(reinterpret_cast<const float*>(s), ss,
                                              reinterpret_cast<uint16_t*>(m), ms, r, norm, flag, b);
    case Kind::Grad1: return oxviSegmentGradient_8u_C1IR(s, ss, m, ms, r, norm, flag, b);
    default: return oxviSegmentGradient_8u_C3IR(s, ss, m, ms, r, norm, flag, b);
  }
}

// The family's order for arguments that pass the pointer and size checks.
StatusCode expected(const Member& f, int64_t w, int64_t ss, int64_t ms, int32_t norm, int32_t flag,
                    StatusCode q) {
  const uint32_t n = static_cast<uint32_t>(norm);
  if (ss < w * f.srcPixel || ms < w * f.markElem) return StatusStepError;
  if (ss % f.srcElem != 0 || ms % f.markElem != 0) return StatusStepAlignmentError;
  switch (f.kind) {
    case Kind::W8u16u:
    case Kind::W8u:
      if (flag & WatershedFlagQueue) {
        if (n > 1) return StatusBadArgument;
      } else if (!(flag & WatershedFlagDistance) || n > 3) {
        return StatusBadArgument;
      }
      break;
    case Kind::W32f:
      if (flag & WatershedFlagQueue) return StatusModeNotSupported;
      if (!(flag & WatershedFlagDistance) || n > 3) return StatusBadArgument;
      break;
    default:
      if (n > 1) return StatusBadArgument;
      break;
  }
  return q == StatusSizeTooLarge ? StatusSizeTooLarge : StatusNoError;
}

// Markers drawn from the input: mostly unlabelled, a few labels, some of
// them the border or barrier values.
void fillMarkers(FuzzInput& in, Plane& p, int64_t w, int64_t h, int32_t elem) {
  const uint8_t density = in.byte();
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      uint32_t v = 0;
      if (in.byte() < density / 4) {
        const uint8_t sel = in.byte();
        v = sel < 16 ? (elem == 2 ? 0xFFFFu : 0xFFu) : sel < 24 ? 0xFEu : 1u + sel % 7u;
      }
      std::memcpy(p.row(y) + x * elem, &v, static_cast<size_t>(elem));
    }
}

void fuzzCall(FuzzInput& in) {
  const Member& f = in.pick(kMembers);
  static const int32_t norms[] = {0, 1, 2, 3, 0, 1, 4, -1, INT32_MIN};
  static const int32_t flags[] = {0x1, 0x2, 0x41, 0x81, 0xC1, 0x42, 0x82, 0xC2, 0x3, 0x0,
                                  0x40, 0x80, 0xC0, 0x3F, -1};
  const int32_t norm = in.pick(norms);
  const int32_t flag = in.byte() < 240 ? in.pick(flags) : static_cast<int32_t>(in.u32());
  const int64_t w = dimension(in), h = dimension(in);
  const int64_t srcRow = w > 0 ? w * f.srcPixel : 0, markRow = w > 0 ? w * f.markElem : 0;
  const int64_t ss = stepFor(in, srcRow, f.srcElem);
  const int64_t ms = stepFor(in, markRow, f.markElem);
  if (ss != static_cast<int32_t>(ss) || ms != static_cast<int32_t>(ms)) return;
  const bool nullSrc = in.byte() < 8, nullMark = in.byte() < 8, nullBuf = in.byte() < 8;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};

  int32_t bytes = -77;
  const StatusCode q = query(f.kind, roi, &bytes);
  if (q != StatusNoError) FUZZ_CHECK(bytes == -77, "%s: a refused query (%d) wrote", f.name, q);
  if (w < 1 || h < 1) FUZZ_CHECK(q == StatusSizeError, "%s: query of %lldx%lld gave %d", f.name,
                                 (long long)w, (long long)h, q);

  StatusCode want = StatusNoError;
  if (nullSrc || nullMark || nullBuf) want = StatusNullPointer;
  else if (w < 1 || h < 1) want = StatusSizeError;
  else want = expected(f, w, ss, ms, norm, flag, q);

  if (w < 1 || h < 1 || q != StatusNoError || w * h > (int64_t{1} << 16) || bytes > kMaxBytes) {
    // Refused before any memory is touched: pointers to one byte serve.
    if (want == StatusNoError) return;  // valid but too large to run often
    static uint8_t nothing[4];
    MxcsrGuard mx(in);
    const StatusCode st = invoke(f.kind, nullSrc ? nullptr : nothing, int32_t(ss),
                                 nullMark ? nullptr : nothing, int32_t(ms), roi, norm, flag,
                                 nullBuf ? nullptr : nothing);
    mx.check("a refused call");
    FUZZ_CHECK(st == want, "%s %lldx%lld steps %lld %lld norm %d flag %#x: %d, the order gives %d",
               f.name, (long long)w, (long long)h, (long long)ss, (long long)ms, norm, flag, st,
               want);
    return;
  }

  Plane src, mark;
  if (!src.make(h, srcRow, ss, 0, 0, f.srcElem * in.below(8)) ||
      !mark.make(h, markRow, ms, 0, 0, f.markElem * in.below(8)))
    return;
  in.fill(src.block().data(), static_cast<size_t>(src.block().size()));
  fillMarkers(in, mark, w, h, f.markElem);
  const std::vector<uint8_t> markIn = mark.image();
  Block buffer(bytes, 0xCD, in.below(64));
  const std::vector<uint8_t> srcBefore = src.block().snapshot();
  const std::vector<uint8_t> markBefore = mark.block().snapshot();
  const uint32_t rounding = in.byte() & 3u;
  src.poisonGaps();
  mark.poisonGaps();
  StatusCode st;
  {
    MxcsrGuard mx(rounding);
    st = invoke(f.kind, nullSrc ? nullptr : src.origin(), int32_t(ss),
                nullMark ? nullptr : mark.origin(), int32_t(ms), roi, norm, flag,
                nullBuf ? nullptr : buffer.data());
    mx.check("the call");
  }
  src.unpoisonGaps();
  mark.unpoisonGaps();
  FUZZ_CHECK(st == want, "%s %lldx%lld steps %lld %lld norm %d flag %#x: %d, the order gives %d",
             f.name, (long long)w, (long long)h, (long long)ss, (long long)ms, norm, flag, st, want);
  FUZZ_CHECK(src.block().same(srcBefore), "%s: the source changed (status %d)", f.name, st);
  if (st != StatusNoError) {
    FUZZ_CHECK(mark.block().same(markBefore), "%s: refused with %d but wrote", f.name, st);
    return;
  }
  {
    std::vector<uint8_t> after = mark.block().snapshot(), before = markBefore;
    for (int64_t y = 0; y < h; ++y) {
      const int64_t off = mark.row(y) - mark.block().data();
      std::memset(after.data() + off, 0, static_cast<size_t>(markRow));
      std::memset(before.data() + off, 0, static_cast<size_t>(markRow));
    }
    FUZZ_CHECK(after == before, "%s: wrote bytes outside the marker rows", f.name);
  }
  const std::vector<uint8_t> result = mark.image();

  // Elsewhere, with other garbage in the buffer.
  {
    Plane src2, mark2;
    if (src2.make(h, srcRow, ss, 0, 0, f.srcElem * (1 + in.below(15))) &&
        mark2.make(h, markRow, ms, 0, 0, f.markElem * (1 + in.below(15)))) {
      src2.copyFrom(src);
      for (int64_t y = 0; y < h; ++y)
        std::memcpy(mark2.row(y), markIn.data() + y * markRow, static_cast<size_t>(markRow));
      Block buffer2(bytes, 0x3B, in.below(64));
      MxcsrGuard mx(rounding);
      const StatusCode st2 = invoke(f.kind, src2.origin(), int32_t(ss), mark2.origin(),
                                    int32_t(ms), roi, norm, flag, buffer2.data());
      mx.check("the second call");
      FUZZ_CHECK(st2 == st, "%s: the same call elsewhere gave %d", f.name, st2);
      FUZZ_CHECK(mark2.image() == result, "%s: the same call elsewhere gave other markers", f.name);
    }
  }

  // The source as the marker plane itself, where the types allow it.
  const bool oneByte = f.kind == Kind::W8u || f.kind == Kind::Grad1;
  if (oneByte && ss == ms) {
    Plane same;
    if (!same.make(h, markRow, ms, 0, 0, in.below(8))) return;
    for (int64_t y = 0; y < h; ++y)
      std::memcpy(same.row(y), markIn.data() + y * markRow, static_cast<size_t>(markRow));
    const std::vector<uint8_t> sameBefore = same.block().snapshot();
    // Separate planes holding the same bytes give the reference.
    Plane refSrc, refMark;
    if (!refSrc.make(h, markRow, ms, 0, 0, 0) || !refMark.make(h, markRow, ms, 0, 0, 0)) return;
    for (int64_t y = 0; y < h; ++y) {
      std::memcpy(refSrc.row(y), markIn.data() + y * markRow, static_cast<size_t>(markRow));
      std::memcpy(refMark.row(y), markIn.data() + y * markRow, static_cast<size_t>(markRow));
    }
    Block buffer3(bytes, 0x5A, in.below(64));
    const StatusCode sr = invoke(f.kind, refSrc.origin(), int32_t(ss), refMark.origin(),
                                 int32_t(ms), roi, norm, flag, buffer3.data());
    FUZZ_CHECK(sr == StatusNoError, "%s: the reference call gave %d", f.name, sr);
    same.poisonGaps();
    const StatusCode si = invoke(f.kind, same.origin(), int32_t(ss), same.origin(), int32_t(ms),
                                 roi, norm, flag, buffer3.data());
    same.unpoisonGaps();
    const bool sharable = f.kind == Kind::Grad1 || (flag & WatershedFlagQueue) != 0;
    if (sharable) {
      FUZZ_CHECK(si == StatusNoError, "%s: the shared plane gave %d", f.name, si);
      FUZZ_CHECK(same.image() == refMark.image(), "%s: the shared plane gave other bytes", f.name);
    } else {
      FUZZ_CHECK(si == StatusInPlaceNotSupported, "%s: the shared plane gave %d", f.name, si);
      FUZZ_CHECK(same.block().same(sameBefore), "%s: refused the shared plane but wrote", f.name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  fuzzCall(in);
  return 0;
}
