// The checks of a call on several planes (sources, masks, destinations,
// accumulators) and a block of scalar outputs, against a status model.
//
// The caller describes each plane by the bytes the call may touch (rows of
// `rowBytes` bytes, `step` apart), says which planes the call writes, gives
// the status its family's check order predicts and how to call; then
// checkPlanesCall
//   - when the planes are too large to allocate and the model predicts a
//     refusal, calls with one-byte blocks (a touch is an ASan report) and
//     requires that status; a call the model accepts on such planes is not run;
//   - otherwise runs the call on planes whose row gaps are poisoned, with the
//     outputs in a block of exactly their size, under an MXCSR of the input's
//     choice, and requires the predicted status (any status >= 0 where the
//     model says kSucceeds);
//   - checks that MXCSR came back, planes the call only reads are unchanged,
//     a refused call wrote neither planes nor outputs, and no byte of a
//     written plane outside its rows changed;
//   - on success runs the call again on copies at other addresses and
//     alignments and requires the same status, planes and outputs;
//   - on success, for each alias pair, runs it with the written plane laid
//     on the source plane and requires -9998 with nothing written or the
//     out-of-place bytes.
#pragma once
#include <functional>
#include <vector>

#include "fuzz_memory.h"

namespace oxvfuzz {

// A model's "succeeds, possibly with a warning".
inline constexpr StatusCode kSucceeds = 0x7FFF;

struct PlaneArg {
  int64_t rows = 0, rowBytes = 0, step = 0;
  int32_t elem = 1;      // the shift of the plane's start keeps this alignment
  bool written = false;  // the call writes it (an accumulator is read too)
  bool null = false;     // passed as a null pointer
};

// Calls the export on these plane origins (null where PlaneArg::null) and the
// output block (of the size given, or null when it is empty).
using PlanesInvoke = std::function<StatusCode(uint8_t* const* planes, uint8_t* out)>;

struct PlanesResult {
  bool ran = false;
  StatusCode status = StatusNoError;
};

namespace detail {
struct PlaneSet {
  std::vector<Plane> planes;
  std::vector<uint8_t*> origins;
  bool make(FuzzInput& in, const std::vector<PlaneArg>& args, uint32_t shiftBase) {
    planes.resize(args.size());
    origins.assign(args.size(), nullptr);
    for (size_t i = 0; i < args.size(); ++i) {
      const PlaneArg& a = args[i];
      if (!planes[i].make(a.rows, a.rowBytes, a.step, 0, 0, a.elem * (shiftBase + in.below(8))))
        return false;
      origins[i] = a.null ? nullptr : planes[i].origin();
    }
    return true;
  }
};
}  // namespace detail

inline PlanesResult checkPlanesCall(FuzzInput& in, const char* what, const std::vector<PlaneArg>& args,
                                    int64_t outBytes, StatusCode expect, const PlanesInvoke& invoke,
                                    const std::vector<std::pair<int, int>>& aliases = {}) {
  PlanesResult r;
  const uint32_t rounding = in.byte() & 3u;
  detail::PlaneSet set;
  if (!set.make(in, args, 0)) {
    if (expect == kSucceeds || expect >= 0) return r;  // too large to run
    std::vector<Block> tiny;
    std::vector<uint8_t*> ptrs;
    for (const PlaneArg& a : args) {
      tiny.emplace_back(1);
      ptrs.push_back(a.null ? nullptr : tiny.back().data());
    }
    Block out(outBytes > 0 ? outBytes : 1);
    const std::vector<uint8_t> outBefore = out.snapshot();
    MxcsrGuard mx(rounding);
    r.status = invoke(ptrs.data(), outBytes > 0 ? out.data() : nullptr);
    mx.check(what);
    r.ran = true;
    FUZZ_CHECK(r.status == expect, "%s (planes too large to make): status %d, the order gives %d", what,
               r.status, expect);
    FUZZ_CHECK(out.same(outBefore), "%s refused with %d but wrote its outputs", what, r.status);
    return r;
  }
  for (size_t i = 0; i < args.size(); ++i)
    in.fill(set.planes[i].block().data(), static_cast<size_t>(set.planes[i].block().size()));
  Block out(outBytes, 0xCD, in.below(8) * 8);
  std::vector<std::vector<uint8_t>> before;
  for (Plane& p : set.planes) before.push_back(p.block().snapshot());
  const std::vector<uint8_t> outBefore = out.snapshot();
  for (Plane& p : set.planes) p.poisonGaps();
  {
    MxcsrGuard mx(rounding);
    r.status = invoke(set.origins.data(), outBytes > 0 ? out.data() : nullptr);
    mx.check(what);
  }
  r.ran = true;
  for (Plane& p : set.planes) p.unpoisonGaps();
  if (expect == kSucceeds)
    FUZZ_CHECK(r.status >= 0, "%s: status %d, the order gives success", what, r.status);
  else
    FUZZ_CHECK(r.status == expect, "%s: status %d, the order gives %d", what, r.status, expect);
  for (size_t i = 0; i < args.size(); ++i) {
    if (!args[i].written || r.status < 0) {
      FUZZ_CHECK(set.planes[i].block().same(before[i]), "%s (status %d) changed plane %zu it may not write",
                 what, r.status, i);
      continue;
    }
    std::vector<uint8_t> after = set.planes[i].block().snapshot();
    std::vector<uint8_t> was = before[i];
    for (int64_t y = 0; y < args[i].rows; ++y) {
      const int64_t off = set.planes[i].row(y) - set.planes[i].block().data();
      std::memset(after.data() + off, 0, static_cast<size_t>(args[i].rowBytes));
      std::memset(was.data() + off, 0, static_cast<size_t>(args[i].rowBytes));
    }
    FUZZ_CHECK(after == was, "%s wrote bytes of plane %zu outside its rows", what, i);
  }
  if (r.status < 0) {
    FUZZ_CHECK(out.same(outBefore), "%s refused with %d but wrote its outputs", what, r.status);
    return r;
  }
  std::vector<std::vector<uint8_t>> result;
  for (Plane& p : set.planes) result.push_back(p.image());
  const std::vector<uint8_t> outResult = out.snapshot();

  // Elsewhere.
  {
    detail::PlaneSet set2;
    if (set2.make(in, args, 1)) {
      for (size_t i = 0; i < args.size(); ++i) {
        // The same starting bytes in the rows (accumulators are read).
        for (int64_t y = 0; y < args[i].rows; ++y)
          std::memcpy(set2.planes[i].row(y), before[i].data() + (set.planes[i].row(y) - set.planes[i].block().data()),
                      static_cast<size_t>(args[i].rowBytes));
      }
      Block out2(outBytes, 0xCD, in.below(8) * 8);
      for (Plane& p : set2.planes) p.poisonGaps();
      MxcsrGuard mx(rounding);
      const StatusCode st2 = invoke(set2.origins.data(), outBytes > 0 ? out2.data() : nullptr);
      mx.check(what);
      for (Plane& p : set2.planes) p.unpoisonGaps();
      FUZZ_CHECK(st2 == r.status, "%s elsewhere gave %d, not %d", what, st2, r.status);
      for (size_t i = 0; i < args.size(); ++i)
        FUZZ_CHECK(set2.planes[i].image() == result[i], "%s elsewhere gave other bytes in plane %zu", what, i);
      FUZZ_CHECK(out2.same(outResult), "%s elsewhere gave other outputs", what);
    }
  }
  // In place: written plane `d` laid on plane `s` (same geometry).
  for (const auto& [d, s] : aliases) {
    const PlaneArg& pd = args[d];
    const PlaneArg& ps = args[s];
    if (pd.rows != ps.rows || pd.rowBytes != ps.rowBytes || pd.step != ps.step || pd.null || ps.null) continue;
    detail::PlaneSet set3;
    if (!set3.make(in, args, 0)) continue;
    for (size_t i = 0; i < args.size(); ++i)
      for (int64_t y = 0; y < args[i].rows; ++y)
        std::memcpy(set3.planes[i].row(y), before[i].data() + (set.planes[i].row(y) - set.planes[i].block().data()),
                    static_cast<size_t>(args[i].rowBytes));
    set3.origins[d] = set3.origins[s];
    const std::vector<uint8_t> shared = set3.planes[s].block().snapshot();
    Block out3(outBytes, 0xCD, 0);
    MxcsrGuard mx(rounding);
    const StatusCode st3 = invoke(set3.origins.data(), outBytes > 0 ? out3.data() : nullptr);
    mx.check(what);
    if (st3 == StatusInPlaceNotSupported) {
      FUZZ_CHECK(set3.planes[s].block().same(shared), "%s refused in place but wrote", what);
    } else {
      FUZZ_CHECK(st3 == r.status, "%s in place gave %d, out of place %d", what, st3, r.status);
      FUZZ_CHECK(set3.planes[s].image() == result[d], "%s in place gave other bytes than out of place", what);
    }
  }
  return r;
}

// A region drawn for a plane call: width and height with 32-bit sizes.
struct Region32 {
  int32_t width = 0, height = 0;
};

inline Region32 region32(FuzzInput& in) {
  Region32 r;
  r.width = dimension(in);
  r.height = dimension(in);
  return r;
}

// A 32-bit step for rows of `rowBytes` bytes (0 when the row is absurd), or
// nothing when the drawn step does not fit 32 bits.
inline bool step32(FuzzInput& in, int64_t rowBytes, int64_t elem, int32_t* step) {
  const int64_t s = stepFor(in, rowBytes > 0 ? rowBytes : 0, elem);
  if (s != static_cast<int32_t>(s)) return false;
  *step = static_cast<int32_t>(s);
  return true;
}

}  // namespace oxvfuzz
