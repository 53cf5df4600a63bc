// The checks of one call that is not plane-to-plane: it reads at most one
// plane (a source, a limit, a mask), changes at most one plane (in place, or
// a destination whose bytes matter before the call), and may write a small
// output block (a region record, a count, a list of points).
//
// The caller gives each plane's geometry, the block's and the work buffer's
// exact sizes, the status its model of the family's check order expects,
// and how to call; checkRegionCall then
//   - when a plane cannot be made (an empty or huge region) and the model
//     expects a refusal, calls with pointers to empty blocks (ASan reports
//     any access) and returns the status;
//   - else runs the call on planes whose row gaps are poisoned, with the
//     changed plane's bytes drawn from the input, a block and a buffer of
//     exactly their sizes, under an MXCSR of the input's choice;
//   - checks that MXCSR came back, the read plane is unchanged, a refused
//     call wrote nothing, no byte of the changed plane outside its rows
//     changed, and that accepted steps are not shorter than a row (where
//     the family checks steps) and are whole elements where it says so;
//   - on success runs the same call on copies at other addresses and
//     alignments, with other garbage in the work buffer, and requires the
//     same status, plane bytes and block bytes;
//   - where asked, runs it with the read plane being the changed plane
//     itself and requires StatusInPlaceNotSupported with nothing written, or
//     the bytes of the call on two planes holding the same pixels.
#pragma once
#include <functional>

#include "fuzz_plane_call.h"

namespace oxvfuzz {

struct RegionPlane {
  bool used = false;
  int64_t rows = 0, rowBytes = 0;  // as the call describes them (may be absurd)
  int64_t step = 0;
  int32_t elem = 1;        // bytes per value
  bool aligned = false;    // the family refuses steps that are not whole elements
  bool checked = true;     // the family refuses steps below the row
  int64_t margin = 0;      // rows above and below, elements left and right a call may read
  bool null = false;
};

struct RegionCall {
  RegionPlane src;  // read only
  RegionPlane img;  // changed (in place or a destination)
  int64_t outBytes = 0;
  bool nullOut = false;
  int64_t bufferSize = -1;  // -1: no work buffer
  bool nullBuffer = false;
  bool inPlace = false;  // also run with src = img (same element size and step)
};

// (src, srcStep, img, imgStep, out, buffer) -> status.
using RegionInvoke =
    std::function<StatusCode(const uint8_t*, int64_t, uint8_t*, int64_t, uint8_t*, uint8_t*)>;

namespace detail {
inline bool makePlane(Plane& p, const RegionPlane& g, int64_t shift) {
  return p.make(g.rows, g.rowBytes, g.step, g.margin, g.margin * g.elem, shift);
}
inline bool planeOk(const RegionPlane& g) {
  return !g.used || (g.rows >= 1 && g.rowBytes >= 1 && g.rows <= kMaxBytes && g.rowBytes <= kMaxBytes);
}
}  // namespace detail

inline PlaneResult checkRegionCall(FuzzInput& in, const RegionCall& c, StatusCode expect,
                                   const RegionInvoke& invoke) {
  PlaneResult r;
  const uint32_t rounding = in.byte() & 3u;
  const bool sizesOk = detail::planeOk(c.src) && detail::planeOk(c.img) && c.bufferSize <= kMaxBytes &&
                       c.outBytes <= kMaxBytes;
  Plane src, img;
  bool made = sizesOk;
  if (made && c.src.used) made = detail::makePlane(src, c.src, c.src.elem * in.below(8));
  if (made && c.img.used) made = detail::makePlane(img, c.img, c.img.elem * in.below(8));
  if (!made) {
    if (expect >= 0) return r;  // valid but too large to run
    // Pointers to empty blocks: the call must refuse before it touches memory.
    Block none(0);
    uint8_t* p = none.data();
    MxcsrGuard mx(rounding);
    r.status = invoke(c.src.null ? nullptr : p, c.src.step, c.img.null ? nullptr : p, c.img.step,
                      c.nullOut ? nullptr : p, c.nullBuffer ? nullptr : p);
    mx.check("a call on planes too large to make");
    r.ran = true;
    return r;
  }
  if (c.src.used) in.fill(src.block().data(), static_cast<size_t>(src.block().size()));
  if (c.img.used) in.fill(img.block().data(), static_cast<size_t>(img.block().size()));
  Block out(c.outBytes, 0xA5, in.below(16) * 4);
  Block buffer(c.bufferSize < 0 ? 0 : c.bufferSize, 0xCD, in.below(64));

  const std::vector<uint8_t> srcBefore = src.block().snapshot();
  const std::vector<uint8_t> imgBefore = img.block().snapshot();
  const std::vector<uint8_t> outBefore = out.snapshot();
  // A copy of the changed plane as it was, for the calls elsewhere.
  Plane imgCopy;
  if (c.img.used && detail::makePlane(imgCopy, c.img, c.img.elem * (1 + in.below(15)))) imgCopy.copyFrom(img);
  if (c.src.used && c.src.margin == 0) src.poisonGaps();
  if (c.img.used && c.img.margin == 0) img.poisonGaps();
  const auto callOn = [&](Plane& s, Plane& d, Block& o, Block& b) {
    return invoke(c.src.used && !c.src.null ? s.origin() : nullptr, c.src.step,
                  c.img.used && !c.img.null ? d.origin() : nullptr, c.img.step,
                  c.nullOut ? nullptr : o.data(), c.nullBuffer || c.bufferSize < 0 ? nullptr : b.data());
  };
  {
    MxcsrGuard mx(rounding);
    r.status = callOn(src, img, out, buffer);
    mx.check("the call");
  }
  r.ran = true;
  if (c.src.used && c.src.margin == 0) src.unpoisonGaps();
  if (c.img.used && c.img.margin == 0) img.unpoisonGaps();
  FUZZ_CHECK(src.block().same(srcBefore), "the read plane changed (status %d)", r.status);
  if (r.status < 0) {
    FUZZ_CHECK(img.block().same(imgBefore), "refused with %d but changed the plane", r.status);
    FUZZ_CHECK(out.same(outBefore), "refused with %d but wrote its output", r.status);
    return r;
  }
  for (const RegionPlane* g : {&c.src, &c.img}) {
    if (!g->used) continue;
    if (g->checked)
      FUZZ_CHECK(g->step >= g->rowBytes, "took a step %lld for rows of %lld bytes", (long long)g->step,
                 (long long)g->rowBytes);
    if (g->aligned) FUZZ_CHECK(g->step % g->elem == 0, "took a misaligned step %lld", (long long)g->step);
  }
  if (c.img.used) {
    std::vector<uint8_t> after = img.block().snapshot();
    std::vector<uint8_t> before = imgBefore;
    // Rows may overlap (short steps where the family allows them): clear every row first.
    for (int64_t y = 0; y < c.img.rows; ++y) {
      const int64_t off = img.row(y) - img.block().data();
      std::memset(after.data() + off, 0, static_cast<size_t>(c.img.rowBytes));
      std::memset(before.data() + off, 0, static_cast<size_t>(c.img.rowBytes));
    }
    FUZZ_CHECK(after == before, "changed bytes outside the plane's rows");
  }
  const std::vector<uint8_t> result = c.img.used ? img.image() : std::vector<uint8_t>{};
  const std::vector<uint8_t> outResult = out.snapshot();

  // Elsewhere: other addresses and alignments, other garbage in the buffer.
  {
    Plane src2;
    const bool ok = !c.src.used || detail::makePlane(src2, c.src, c.src.elem * (1 + in.below(15)));
    if (ok && (!c.img.used || imgCopy.image().size() == result.size())) {
      if (c.src.used) src2.copyFrom(src);
      Block out2(c.outBytes, 0xA5, in.below(16) * 4);
      Block buffer2(c.bufferSize < 0 ? 0 : c.bufferSize, 0x3B, in.below(64));
      Plane img2;
      if (c.img.used) {
        detail::makePlane(img2, c.img, c.img.elem * (1 + in.below(15)));
        img2.copyFrom(imgCopy);
      }
      MxcsrGuard mx(rounding);
      const StatusCode st2 = callOn(src2, img2, out2, buffer2);
      mx.check("the second call");
      FUZZ_CHECK(st2 == r.status, "the same call elsewhere gave %d, not %d", st2, r.status);
      if (c.img.used) FUZZ_CHECK(img2.image() == result, "the same call elsewhere gave other pixels");
      FUZZ_CHECK(out2.snapshot() == outResult, "the same call elsewhere gave another output");
    }
  }
  // The read plane being the changed plane.
  if (c.inPlace && c.src.used && c.img.used && c.src.elem == c.img.elem && c.src.step == c.img.step &&
      c.src.rows == c.img.rows && c.src.rowBytes == c.img.rowBytes && c.src.margin == 0 &&
      c.img.margin == 0) {
    Plane shared, twinSrc, twinImg;
    if (detail::makePlane(shared, c.img, c.img.elem * in.below(4)) &&
        detail::makePlane(twinSrc, c.img, 0) && detail::makePlane(twinImg, c.img, c.img.elem)) {
      shared.copyFrom(imgCopy);
      twinSrc.copyFrom(imgCopy);
      twinImg.copyFrom(imgCopy);
      const std::vector<uint8_t> before = shared.block().snapshot();
      Block outA(c.outBytes, 0xA5, 0), outB(c.outBytes, 0xA5, 0);
      Block bufA(c.bufferSize < 0 ? 0 : c.bufferSize, 0x77, in.below(64));
      Block bufB(c.bufferSize < 0 ? 0 : c.bufferSize, 0x77, in.below(64));
      MxcsrGuard mx(rounding);
      const StatusCode st3 =
          invoke(shared.origin(), c.img.step, shared.origin(), c.img.step, outA.data(),
                 c.bufferSize < 0 ? nullptr : bufA.data());
      mx.check("the in-place call");
      if (st3 == StatusInPlaceNotSupported) {
        FUZZ_CHECK(shared.block().same(before), "refused in place but wrote");
        FUZZ_CHECK(outA.same(outB.snapshot()), "refused in place but wrote its output");
      } else {
        const StatusCode st4 = callOn(twinSrc, twinImg, outB, bufB);
        FUZZ_CHECK(st3 == st4, "in place gave %d, on two planes %d", st3, st4);
        FUZZ_CHECK(shared.image() == twinImg.image(), "in place gave other pixels than on two planes");
        FUZZ_CHECK(outA.snapshot() == outB.snapshot(), "in place gave another output than on two planes");
      }
    }
  }
  return r;
}

}  // namespace oxvfuzz
