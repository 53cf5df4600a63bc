// Haar classifier stages on fuzzed arguments: the size query, both Inits of
// both element types, tilting chosen classifiers, the window size, and the
// plain and mixed evaluations of every form, against the family's orders:
//   GetSize: -8 counts, size; -6 length or region below 1; -6 a count below
//     1; -59 a data type other than 32s and 32f; -232.
//   Init: -8 any pointer; -6 length, counts; -5 a rectangle at a negative
//     offset, of a side below 1, tilted with a height above x + 1.
//   TiltHaarFeatures: -8; -5 a state tilted before; -5 a chosen rectangle
//     whose left corner would lie left of column -1 (or, lower-left form,
//     whose top corner would lie above row -1).
//   Apply: -8 source, normalisation, mask, count, state (then the tilted
//     plane of the mixed form); -6 region; -16 source, tilted, normalisation
//     steps below 4 w, mask step below w; -108 the three float or integer
//     steps; -5 the integer form with a scale factor above 0; -5 a plain
//     evaluation whose rectangles reach left of or above the pixel.
//   A state never initialised (zeroed, garbage) or with its first byte
//   replaced: with classifiers it is refused (-5) before any pointer in it
//   is followed; without, the plain forms give -8 for a null work area and
//   -5 otherwise, the mixed forms evaluate no classifier.
// The integral planes hold exactly the rows and columns the rectangles
// reach from the region's pixels.
#include <vector>

#include "common/fuzz_hostile.h"
#include "common/fuzz_planes.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

struct Corners {
  int64_t x[4], y[4];
};

// The corners of an upright rectangle and of the two tilted forms.
Corners upright(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {{x + w, x, x + w, x}, {y + h, y + h, y, y}};
}
Corners topCorner(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {{x + w - h, x - h, x + w, x}, {y + w + h, y + h, y + w, y}};
}
Corners lowerLeft(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {{x, x - h, x + w, x + w - h}, {y + h, y, y + h - w, y - w}};
}

struct Range {
  bool any = false;
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  void fold(const Corners& c) {
    for (int i = 0; i < 4; ++i) {
      if (!any) minX = maxX = c.x[i], minY = maxY = c.y[i], any = true;
      minX = std::min(minX, c.x[i]);
      maxX = std::max(maxX, c.x[i]);
      minY = std::min(minY, c.y[i]);
      maxY = std::max(maxY, c.y[i]);
    }
  }
};

using Init32f = StatusCode (*)(HaarClassifierState*, const ImageRect*, const float*, const float*, const float*,
                               const float*, const int32_t*, int32_t);
using Init32s = StatusCode (*)(HaarClassifierState*, const ImageRect*, const int32_t*, const int32_t*,
                               const int32_t*, const int32_t*, const int32_t*, int32_t);

void fuzzHaar(FuzzInput& in) {
  const bool is32f = in.flag();
  const bool tiltedInit = in.byte() < 64;
  static const int32_t badLengths[] = {0, -1, INT32_MIN};
  const int32_t length = in.byte() < 245 ? static_cast<int32_t>(1 + in.below(4)) : in.pick(badLengths);
  const int32_t L = length > 0 ? length : 0;
  std::vector<int32_t> counts(static_cast<size_t>(L ? L : 1), 1);
  for (int32_t i = 0; i < L; ++i) counts[i] = in.byte() < 250 ? static_cast<int32_t>(1 + in.below(3)) : 0;
  int64_t total = 0;
  for (int32_t i = 0; i < L; ++i) total += counts[i] > 0 ? counts[i] : 0;
  std::vector<ImageRect> rects(static_cast<size_t>(total ? total : 1));
  bool badRect = false;
  for (ImageRect& r : rects) {
    r = {static_cast<int32_t>(in.below(7)), static_cast<int32_t>(in.below(7)), static_cast<int32_t>(1 + in.below(5)),
         static_cast<int32_t>(1 + in.below(5))};
    if (tiltedInit && r.height > r.x + 1) r.height = r.x + 1;  // usually valid
    const uint8_t f = in.byte();
    if (f < 3) r.x = -1;
    else if (f < 6) r.width = 0;
    else if (f < 8 && tiltedInit) r.height = r.x + 2;
    if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || (tiltedInit && r.height > r.x + 1)) badRect = true;
  }
  std::vector<float> fv(static_cast<size_t>(4 * (total + L) + 4));
  std::vector<int32_t> iv(fv.size());
  for (size_t i = 0; i < fv.size(); ++i) {
    fv[i] = in.byte() < 200 ? static_cast<float>(static_cast<int32_t>(in.below(64)) - 32) * 0.25f : specialFloat(in);
    iv[i] = in.byte() < 200 ? static_cast<int32_t>(in.below(64)) - 32 : static_cast<int32_t>(in.u32());
  }
  const size_t W = 0, T = static_cast<size_t>(total), B = T + L, A = B + L;  // weights, thresholds, below, above

  // Region, its size query.
  const ImageSize roi = in.byte() < 230 ? ImageSize{static_cast<int32_t>(1 + in.below(24)), static_cast<int32_t>(1 + in.below(16))}
                                        : ImageSize{dimension(in), dimension(in)};
  static const DataType types[] = {DataType32s, DataType32f, DataType8u, static_cast<DataType>(0)};
  const DataType queryType = in.byte() < 245 ? (is32f ? DataType32f : DataType32s) : in.pick(types);
  const bool nullCounts = in.byte() < 6, nullSize = in.byte() < 6;
  int32_t size = -77;
  const StatusCode q = oxviHaarClassifierGetSize(queryType, roi, nullCounts ? nullptr : counts.data(), length,
                                                 nullSize ? nullptr : &size);
  bool countBad = false;
  for (int32_t i = 0; i < L; ++i) countBad |= counts[i] < 1;
  StatusCode qExpect = nullCounts || nullSize ? StatusNullPointer
                     : length < 1 || roi.width < 1 || roi.height < 1 ? StatusSizeError
                     : countBad ? StatusSizeError
                     : queryType != DataType32s && queryType != DataType32f ? StatusDataTypeError : kSucceeds;
  if (qExpect != kSucceeds) FUZZ_CHECK(q == qExpect, "HaarClassifierGetSize: %d, the order gives %d", q, qExpect);
  else FUZZ_CHECK(q == StatusNoError || q == StatusSizeTooLarge, "HaarClassifierGetSize: %d", q);
  if (q != StatusNoError) {
    FUZZ_CHECK(size == -77, "HaarClassifierGetSize refused but wrote");
    return;
  }
  if (size > kMaxBytes || (queryType == DataType32f) != is32f) return;

  // Init and the tilt, into exactly the reported size; the same steps again
  // for every evaluation (the state is used where it was laid).
  const bool nullArg = in.byte() < 6;
  const uint8_t tiltSel = in.byte();
  const bool tilt = !tiltedInit && tiltSel < 96;
  const int32_t tiltFlag = static_cast<int32_t>(in.byte() & 1);
  std::vector<uint8_t> tiltMask(static_cast<size_t>(L ? L : 1));
  for (auto& b : tiltMask) b = in.byte() < 128 ? 0 : 1;
  const bool tiltTwice = tilt && in.byte() < 16;
  auto makeState = [&](Block& st, StatusCode* initStatus, StatusCode* tiltStatus) {
    auto* s = reinterpret_cast<HaarClassifierState*>(st.data());
    if (is32f) {
      const auto init = reinterpret_cast<Init32f>(tiltedInit ? oxviTiltedHaarClassifierInit_32f : oxviHaarClassifierInit_32f);
      *initStatus = init(s, nullArg ? nullptr : rects.data(), fv.data() + W, fv.data() + T, fv.data() + B,
                         fv.data() + A, counts.data(), length);
    } else {
      const auto init = reinterpret_cast<Init32s>(tiltedInit ? oxviTiltedHaarClassifierInit_32s : oxviHaarClassifierInit_32s);
      *initStatus = init(s, nullArg ? nullptr : rects.data(), iv.data() + W, iv.data() + T, iv.data() + B,
                         iv.data() + A, counts.data(), length);
    }
    *tiltStatus = StatusNoError;
    if (*initStatus != StatusNoError || !tilt) return;
    const auto tf = is32f ? oxviTiltHaarFeatures_32f : oxviTiltHaarFeatures_32s;
    *tiltStatus = tf(tiltMask.data(), tiltFlag, s);
    if (*tiltStatus == StatusNoError && tiltTwice) *tiltStatus = tf(tiltMask.data(), tiltFlag, s);
  };
  Block state(size, 0xCD, in.below(16));
  StatusCode ist, tst;
  {
    const std::vector<uint8_t> before = state.snapshot();
    makeState(state, &ist, &tst);
    const StatusCode iExpect = nullArg ? StatusNullPointer : badRect ? StatusBadArgument : StatusNoError;
    FUZZ_CHECK(ist == iExpect, "HaarClassifierInit: %d, the order gives %d", ist, iExpect);
    if (ist != StatusNoError) {
      FUZZ_CHECK(state.same(before), "HaarClassifierInit refused but wrote");
      return;
    }
  }
  // The rectangles' corners after the tilt, and what the tilt refuses.
  std::vector<Corners> corners;
  std::vector<bool> tiltedRect;
  bool tiltRefused = false;
  for (int32_t i = 0, f = 0; i < L; f += counts[i], ++i) {
    const bool t = tilt && tiltMask[i];
    for (int32_t k = 0; k < counts[i]; ++k) {
      const ImageRect& r = rects[f + k];
      if (t && (r.height > int64_t{r.x} + 1 || (tiltFlag == 0 && r.width > int64_t{r.y} + 1))) tiltRefused = true;
    }
  }
  for (int32_t i = 0, f = 0; i < L; f += counts[i], ++i) {
    const bool t = tiltedInit || (tilt && !tiltRefused && tiltMask[i]);
    for (int32_t k = 0; k < counts[i]; ++k) {
      const ImageRect& r = rects[f + k];
      corners.push_back(tiltedInit ? topCorner(r.x, r.y, r.width, r.height)
                        : !t      ? upright(r.x, r.y, r.width, r.height)
                        : tiltFlag ? topCorner(r.x, r.y, r.width, r.height)
                                   : lowerLeft(r.x, r.y, r.width, r.height));
      tiltedRect.push_back(t);
    }
  }
  if (tilt) {
    const bool changed = !tiltRefused && std::any_of(tiltMask.begin(), tiltMask.begin() + L, [](uint8_t b) { return b != 0; });
    const StatusCode tExpect = tiltRefused || (tiltTwice && changed) ? StatusBadArgument : StatusNoError;
    FUZZ_CHECK(tst == tExpect, "TiltHaarFeatures: %d, the order gives %d", tst, tExpect);
    if (tst != StatusNoError && !tiltTwice) return;
  }
  // The window size.
  {
    ImageSize win{-77, -77};
    const auto gs = is32f ? oxviGetHaarClassifierSize_32f : oxviGetHaarClassifierSize_32s;
    FUZZ_CHECK(gs(reinterpret_cast<HaarClassifierState*>(state.data()), &win) == StatusNoError, "GetHaarClassifierSize failed");
    int64_t ww = 0, wh = 0;
    for (const Corners& c : corners) ww = std::max(ww, c.x[2]), wh = std::max(wh, c.y[0]);
    FUZZ_CHECK(win.width == ww && win.height == wh, "window %dx%d, the rectangles give %lldx%lld", win.width,
               win.height, (long long)ww, (long long)wh);
    FUZZ_CHECK(gs(nullptr, &win) == StatusNullPointer, "GetHaarClassifierSize took a null state");
  }

  // An evaluation.
  const int form = static_cast<int>(in.below(3));  // 32f, 32s32f, 32s
  if ((form == 0) != is32f) return;
  const bool mixed = in.byte() < 100;
  const ImageSize run = in.byte() < 240 ? roi : ImageSize{dimension(in), dimension(in)};
  const int64_t w = run.width, h = run.height;
  Range plainRange, uprightRange, tiltRange;
  for (size_t i = 0; i < corners.size(); ++i) {
    plainRange.fold(corners[i]);
    (tiltedRect[i] ? tiltRange : uprightRange).fold(corners[i]);
  }
  int32_t ss = 0, ts = 0, ns = 0, ms = 0;
  if (!step32(in, w * 4, 4, &ss) || !step32(in, w * 4, 4, &ts) || !step32(in, w * 4, 4, &ns) || !step32(in, w, 1, &ms))
    return;
  const bool nSrc = in.byte() < 6, nTilt = mixed && in.byte() < 6, nNorm = in.byte() < 6, nMask = in.byte() < 6,
             nPos = in.byte() < 6, nState = in.byte() < 6;
  const uint8_t sfDraw = in.byte();
  const int32_t sf = sfDraw < 170   ? static_cast<int32_t>(in.below(12)) - 10
                     : sfDraw < 210 ? scaleFactor(in)
                                    : static_cast<int32_t>(in.below(3));
  const float fthr = in.byte() < 200 ? static_cast<float>(static_cast<int32_t>(in.below(32)) - 16) * 0.5f : specialFloat(in);
  const int32_t ithr = static_cast<int32_t>(in.below(64)) - 32;

  StatusCode expect = kSucceeds;
  if (nSrc || nNorm || nMask || nPos || nState || nTilt) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < 4 * w || (mixed && ts < 4 * w) || ns < 4 * w || ms < w) expect = StatusStepError;
  else if (ss % 4 || (mixed && ts % 4) || ns % 4) expect = StatusStepAlignmentError;
  else if (form == 2 && sf > 0) expect = StatusBadArgument;
  else if (!mixed && plainRange.any && (plainRange.minX < 0 || plainRange.minY < 0)) expect = StatusBadArgument;
  if (expect == kSucceeds && w * h > (int64_t{1} << 16)) return;

  // The state as a hostile caller leaves it: the same bytes at every address
  // the evaluation runs at.
  const SpecState spoil = specState(in);
  std::vector<uint8_t> garbage(static_cast<size_t>(size));
  in.fill(garbage.data(), garbage.size());
  const uint8_t firstByte = in.byte();
  const auto spoilState = [&](uint8_t* st) {
    if (spoil == SpecState::Zeroed) std::memset(st, 0, garbage.size());
    if (spoil == SpecState::Garbage) std::memcpy(st, garbage.data(), garbage.size());
    if (spoil == SpecState::FirstByte) st[0] = firstByte;
  };
  if (spoil != SpecState::Initialised && (expect == kSucceeds || expect == StatusBadArgument) && !nState) {
    // The count and work pointer the spoiled state holds.
    int32_t count = 0;
    uint64_t work = 1;
    if (spoil == SpecState::Zeroed) work = 0;
    if (spoil == SpecState::Garbage) {
      std::memcpy(&count, garbage.data(), 4);
      std::memcpy(&work, garbage.data() + 56, 8);
    }
    if (spoil == SpecState::FirstByte) count = firstByte == static_cast<uint8_t>(L) ? L : firstByte;
    const bool changed = spoil != SpecState::FirstByte || count != L;
    if (changed) {
      // The window size and the tilt read the records only of a state laid
      // out by an Init.
      Block st(size, 0x11, in.below(16));
      StatusCode a, b;
      makeState(st, &a, &b);
      spoilState(st.data());
      auto* hs = reinterpret_cast<HaarClassifierState*>(st.data());
      ImageSize win{-77, -77};
      const StatusCode g = (is32f ? oxviGetHaarClassifierSize_32f : oxviGetHaarClassifierSize_32s)(hs, &win);
      const StatusCode gExpect = count >= 1 ? StatusBadArgument : StatusNoError;
      FUZZ_CHECK(g == gExpect, "GetHaarClassifierSize on a spoiled state (count %d): %d, not %d", count, g, gExpect);
      int32_t flags = 0;
      std::memcpy(&flags, st.data() + 32, 4);
      const std::vector<uint8_t> none(static_cast<size_t>(count >= 1 && count <= 64 ? count : 1), 0);
      const StatusCode t = (is32f ? oxviTiltHaarFeatures_32f : oxviTiltHaarFeatures_32s)(none.data(), 1, hs);
      const StatusCode tExpect = (flags & 1) != 0 || count >= 1 ? StatusBadArgument : StatusNoError;
      FUZZ_CHECK(t == tExpect, "TiltHaarFeatures on a spoiled state (count %d): %d, not %d", count, t, tExpect);

      if (expect == StatusBadArgument && form == 2 && sf > 0) {
        // the scale factor is refused first
      } else if (!mixed && work == 0) {
        expect = StatusNullPointer;
      } else if (count >= 1 || !mixed) {
        expect = StatusBadArgument;
      } else {
        expect = kSucceeds;
      }
    }
  }

  // Integral planes: the rows and columns the corners reach from every pixel.
  const Range& srcRange = mixed ? uprightRange : plainRange;
  auto planeOf = [&](const Range& r, int32_t step, bool null) -> PlaneArg {
    if (!r.any) return {1, 4, step, 4, false, null};
    return {h + r.maxY - r.minY, (w + r.maxX - r.minX) * 4, step, 4, false, null};
  };
  std::vector<PlaneArg> planes = {planeOf(srcRange, ss, nSrc), planeOf(tiltRange, ts, nTilt || !mixed),
                                  {h, w * 4, ns, 4, false, nNorm}, {h, w, ms, 1, true, nMask},
                                  {1, 4, 4, 4, true, nPos}};  // the count: a hint in, the survivors out
  if (!mixed) planes[1] = {1, 4, 4, 4, false, true};
  const int64_t stateShift = in.below(16);
  checkPlanesCall(in, mixed ? "ApplyMixedHaarClassifier" : "ApplyHaarClassifier", planes, 0, expect,
                  [&](uint8_t* const* p, uint8_t*) -> StatusCode {
                    Block st(size, 0x11, stateShift);
                    StatusCode a, b;
                    makeState(st, &a, &b);
                    spoilState(st.data());
                    auto* s = nState ? nullptr : reinterpret_cast<HaarClassifierState*>(st.data());
                    // The planes start at the corners' least row and column.
                    auto origin = [&](const uint8_t* base, const Range& r, int32_t step, int shift) -> const uint8_t* {
                      if (base == nullptr || !r.any) return base;
                      return base - (r.minY + shift) * int64_t{step} - (r.minX + shift) * 4;
                    };
                    const uint8_t* src = origin(p[0], srcRange, ss, 0);
                    const uint8_t* tl = origin(p[1], tiltRange, ts, 1);
                    int32_t* pos = reinterpret_cast<int32_t*>(p[4]);
                    switch (form) {
                      case 0:
                        return mixed ? oxviApplyMixedHaarClassifier_32f_C1R(
                                           reinterpret_cast<const float*>(src), ss, reinterpret_cast<const float*>(tl), ts,
                                           reinterpret_cast<const float*>(p[2]), ns, p[3], ms, run, pos, fthr, s)
                                     : oxviApplyHaarClassifier_32f_C1R(reinterpret_cast<const float*>(src), ss,
                                                                       reinterpret_cast<const float*>(p[2]), ns, p[3], ms,
                                                                       run, pos, fthr, s);
                      case 1:
                        return mixed ? oxviApplyMixedHaarClassifier_32s32f_C1R(
                                           reinterpret_cast<const int32_t*>(src), ss, reinterpret_cast<const int32_t*>(tl),
                                           ts, reinterpret_cast<const float*>(p[2]), ns, p[3], ms, run, pos, fthr, s)
                                     : oxviApplyHaarClassifier_32s32f_C1R(reinterpret_cast<const int32_t*>(src), ss,
                                                                          reinterpret_cast<const float*>(p[2]), ns, p[3],
                                                                          ms, run, pos, fthr, s);
                      default:
                        return mixed ? oxviApplyMixedHaarClassifier_32s_C1RSfs(
                                           reinterpret_cast<const int32_t*>(src), ss, reinterpret_cast<const int32_t*>(tl),
                                           ts, reinterpret_cast<const int32_t*>(p[2]), ns, p[3], ms, run, pos, ithr, s, sf)
                                     : oxviApplyHaarClassifier_32s_C1RSfs(reinterpret_cast<const int32_t*>(src), ss,
                                                                          reinterpret_cast<const int32_t*>(p[2]), ns, p[3],
                                                                          ms, run, pos, ithr, s, sf);
                    }
                  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  fuzzHaar(in);
  return 0;
}
