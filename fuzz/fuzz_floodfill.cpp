// Flood fills (plain, range and gradient; 4- and 8-connected; 8u, 16u, 32s,
// 32f; one and three channels) and their size queries on fuzzed arguments,
// against the family's check order: -8 null pointers (image, values,
// record, buffer), -6 width then height, -16 step below the row, -108 (16u,
// 32s, 32f) step not whole elements, -11 seed outside the region, then for
// 32f gradient fills -11 a negative or NaN difference.  The queries: -8, -6,
// -232 above 2^31 - 1, and the documented sizes.
#include "common/fuzz_order.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// (image, step, roi, seed, newVal, lowerDiff, upperDiff, region, buffer); the
// values point to one or three elements.
using Fill = StatusCode (*)(uint8_t*, int32_t, ImageSize, ImagePoint, const uint8_t*, const uint8_t*,
                            const uint8_t*, ConnectedComponent*, uint8_t*);

// Reads one element from bytes of any alignment. The pointer must not be null, which is why
// fuzzFill nulls value pointers only for three channels.
template <typename T>
T valueAt(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Adapts a one-channel plain fill to Fill. The new value is read here and passed by value; the two
// difference pointers are ignored.
template <typename T, StatusCode (*F)(T*, int32_t, ImageSize, ImagePoint, T, ConnectedComponent*, uint8_t*)>
StatusCode plain1(uint8_t* p, int32_t s, ImageSize r, ImagePoint seed, const uint8_t* v, const uint8_t*,
                  const uint8_t*, ConnectedComponent* c, uint8_t* b) {
  return F(reinterpret_cast<T*>(p), s, r, seed, valueAt<T>(v), c, b);
}
// The three-channel form hands the pointer on unread, so a null one reaches the library and its
// own check.
template <typename T, StatusCode (*F)(T*, int32_t, ImageSize, ImagePoint, const T*, ConnectedComponent*, uint8_t*)>
StatusCode plain3(uint8_t* p, int32_t s, ImageSize r, ImagePoint seed, const uint8_t* v, const uint8_t*,
                  const uint8_t*, ConnectedComponent* c, uint8_t* b) {
  return F(reinterpret_cast<T*>(p), s, r, seed, reinterpret_cast<const T*>(v), c, b);
}
// Serves the range and the gradient fills alike, since their one-channel signatures are the same.
template <typename T,
          StatusCode (*F)(T*, int32_t, ImageSize, ImagePoint, T, T, T, ConnectedComponent*, uint8_t*)>
StatusCode range1(uint8_t* p, int32_t s, ImageSize r, ImagePoint seed, const uint8_t* v, const uint8_t* lo,
                  const uint8_t* hi, ConnectedComponent* c, uint8_t* b) {
  return F(reinterpret_cast<T*>(p), s, r, seed, valueAt<T>(v), valueAt<T>(lo), valueAt<T>(hi), c, b);
}
// As range1, but all three value pointers pass through untouched and may be null.
template <typename T, StatusCode (*F)(T*, int32_t, ImageSize, ImagePoint, const T*, const T*, const T*,
                                      ConnectedComponent*, uint8_t*)>
StatusCode range3(uint8_t* p, int32_t s, ImageSize r, ImagePoint seed, const uint8_t* v, const uint8_t* lo,
                  const uint8_t* hi, ConnectedComponent* c, uint8_t* b) {
  return F(reinterpret_cast<T*>(p), s, r, seed, reinterpret_cast<const T*>(v), reinterpret_cast<const T*>(lo),
           reinterpret_cast<const T*>(hi), c, b);
}

// Decides which size query a fill needs and whether it takes differences; only Grad has its float
// differences checked for sign.
enum Kind { Plain, Range, Grad };

// elem is the bytes of one channel, not of a pixel. isFloat is needed because 32s and 32f both
// have an elem of 4 yet draw their values differently.
struct Variant {
  const char* name;
  Kind kind;
  int32_t elem, channels;
  bool isFloat;
  Fill fill;
};

// Expands to the 19 fills of one connectivity. The argument is pasted into the function name and
// turned into text for the label, so 4Con yields oxviFloodFill_4Con_8u_C1IR. 32s exists only as a
// plain one-channel fill. The comma after the last row lets two expansions follow each other.
#define OXV_FUZZ_FILLS(con)                                                                                   \
  {"FloodFill_" #con "_8u_C1IR", Plain, 1, 1, false, plain1<uint8_t, oxviFloodFill_##con##_8u_C1IR>},            \
  {"FloodFill_" #con "_16u_C1IR", Plain, 2, 1, false, plain1<uint16_t, oxviFloodFill_##con##_16u_C1IR>},         \
  {"FloodFill_" #con "_32s_C1IR", Plain, 4, 1, false, plain1<int32_t, oxviFloodFill_##con##_32s_C1IR>},          \
  {"FloodFill_" #con "_32f_C1IR", Plain, 4, 1, true, plain1<float, oxviFloodFill_##con##_32f_C1IR>},             \
  {"FloodFill_" #con "_8u_C3IR", Plain, 1, 3, false, plain3<uint8_t, oxviFloodFill_##con##_8u_C3IR>},            \
  {"FloodFill_" #con "_16u_C3IR", Plain, 2, 3, false, plain3<uint16_t, oxviFloodFill_##con##_16u_C3IR>},         \
  {"FloodFill_" #con "_32f_C3IR", Plain, 4, 3, true, plain3<float, oxviFloodFill_##con##_32f_C3IR>},             \
  {"FloodFill_Range" #con "_8u_C1IR", Range, 1, 1, false, range1<uint8_t, oxviFloodFill_Range##con##_8u_C1IR>},  \
  {"FloodFill_Range" #con "_16u_C1IR", Range, 2, 1, false, range1<uint16_t, oxviFloodFill_Range##con##_16u_C1IR>}, \
  {"FloodFill_Range" #con "_32f_C1IR", Range, 4, 1, true, range1<float, oxviFloodFill_Range##con##_32f_C1IR>},   \
  {"FloodFill_Range" #con "_8u_C3IR", Range, 1, 3, false, range3<uint8_t, oxviFloodFill_Range##con##_8u_C3IR>},  \
  {"FloodFill_Range" #con "_16u_C3IR", Range, 2, 3, false, range3<uint16_t, oxviFloodFill_Range##con##_16u_C3IR>}, \
  {"FloodFill_Range" #con "_32f_C3IR", Range, 4, 3, true, range3<float, oxviFloodFill_Range##con##_32f_C3IR>},   \
  {"FloodFill_Grad" #con "_8u_C1IR", Grad, 1, 1, false, range1<uint8_t, oxviFloodFill_Grad##con##_8u_C1IR>},     \
  {"FloodFill_Grad" #con "_16u_C1IR", Grad, 2, 1, false, range1<uint16_t, oxviFloodFill_Grad##con##_16u_C1IR>},  \
  {"FloodFill_Grad" #con "_32f_C1IR", Grad, 4, 1, true, range1<float, oxviFloodFill_Grad##con##_32f_C1IR>},      \
  {"FloodFill_Grad" #con "_8u_C3IR", Grad, 1, 3, false, range3<uint8_t, oxviFloodFill_Grad##con##_8u_C3IR>},     \
  {"FloodFill_Grad" #con "_16u_C3IR", Grad, 2, 3, false, range3<uint16_t, oxviFloodFill_Grad##con##_16u_C3IR>},  \
  {"FloodFill_Grad" #con "_32f_C3IR", Grad, 4, 3, true, range3<float, oxviFloodFill_Grad##con##_32f_C3IR>},

const Variant kVariants[] = {OXV_FUZZ_FILLS(4Con) OXV_FUZZ_FILLS(8Con)};

// Sizes of regions of 32-bit sides, saturated far above 2^31 - 1.
int64_t clampBytes(__int128 v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }
// 100x50 needs 6 * 5000 + 32 = 30032 bytes. The product is formed in 128 bits because two sides
// near 2^31, times 6, overflow 64.
int64_t fillBytes(int64_t w, int64_t h) { return clampBytes(6 * __int128{w} * h + 32); }
// 10x10 needs 16 * 100 + 12 * 12 + 64 = 1808 bytes; the middle term counts the region with a
// one-pixel frame.
int64_t gradBytes(int64_t w, int64_t h) { return clampBytes(16 * __int128{w} * h + __int128{w + 2} * (h + 2) + 64); }

void fuzzQuery(FuzzInput& in) {
  const bool grad = in.flag();
  const ImageSize roi{dimension(in), dimension(in)};
  const bool null = in.byte() < 8;
  int32_t size = 0;
  const auto q = [&](int32_t* p) { return grad ? oxviFloodFillGetSize_Grad(roi, p) : oxviFloodFillGetSize(roi, p); };
  const StatusCode st = null ? q(nullptr) : querySize("fill query", q, &size);
  const bool empty = roi.width < 1 || roi.height < 1;
  // The formulas are skipped for an empty region, where two negative sides would multiply to a
  // positive size.
  const int64_t bytes = empty ? 0 : grad ? gradBytes(roi.width, roi.height) : fillBytes(roi.width, roi.height);
  // For the plain query the last size that fits is 357,913,935 pixels, giving 2147483642 bytes;
  // one pixel more gives 2^31 and expects StatusSizeTooLarge.
  const StatusCode expect = Order()
                                .check(null, StatusNullPointer)
                                .check(empty, StatusSizeError)
                                .check(bytes > INT32_MAX, StatusSizeTooLarge)
                                .status;
  FUZZ_CHECK(st == expect, "fill query %d %dx%d: %d, the order gives %d", grad, roi.width, roi.height, st, expect);
  if (st == StatusNoError)
    FUZZ_CHECK(size == bytes, "fill query %d %dx%d: %d bytes, not %lld", grad, roi.width, roi.height, size,
               (long long)bytes);
}

// Values: the input's bytes, or for floats mostly small values and specials.
void drawValues(FuzzInput& in, const Variant& v, uint8_t* out, bool isDiff) {
  // Three elements are written whatever the channel count, so out must hold 3 * elem bytes, at
  // most 12.
  for (int k = 0; k < 3; ++k) {
    uint8_t* p = out + k * v.elem;
    if (v.isFloat) {
      const uint8_t sel = in.byte();
      // Selectors below 120 give 0 to 3. For differences, 120 to 159 give -1, which a gradient
      // fill must refuse; for a new value the same selectors fall through to the special floats.
      const float f = sel < 120 ? static_cast<float>(in.below(4)) : sel < 160 && isDiff ? -1.0f : specialFloat(in);
      std::memcpy(p, &f, 4);
    } else if (in.byte() < 160) {
      std::memset(p, 0, static_cast<size_t>(v.elem));
      // The other bytes are zero, so on a little-endian machine the element is 0 to 3. Such small
      // values make equal or close elements likely.
      p[0] = static_cast<uint8_t>(in.below(4));
    } else {
      in.fill(p, static_cast<size_t>(v.elem));
    }
  }
}

// Draws a fill, works out the status its arguments must give, then makes the call and compares.
// The arguments are drawn in a fixed sequence from the input, so moving a draw changes what saved
// inputs mean.
void fuzzFill(FuzzInput& in) {
  const Variant& v = in.pick(kVariants);
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  const int64_t pix = int64_t{v.elem} * v.channels;
  RegionCall c;
  // The step is drawn and checked against the element, not the pixel: a 16u three-channel row of 5
  // pixels takes 30 bytes, and a step of 32 is valid although it is no multiple of 6.
  c.img = RegionPlane{true, roi.height, pix * w, step32(in, pix * w, v.elem), v.elem, v.elem > 1, true, 0,
                      in.byte() < 4};
  ImagePoint seed;
  // The size test also guards the draws below, which need a positive bound once cast to unsigned.
  if (in.byte() < 230 && roi.width > 0 && roi.height > 0) {
    seed = {static_cast<int32_t>(in.below(static_cast<uint32_t>(roi.width))),
            static_cast<int32_t>(in.below(static_cast<uint32_t>(roi.height)))};
  } else {
    // Not all of these lie outside: 0 and 1 can be valid coordinates, so the expected status is
    // computed from the seed and not assumed.
    static const int32_t odd[] = {-1, 0, 1, 40, 41, INT32_MIN, INT32_MAX};
    seed = {in.pick(odd), in.pick(odd)};
    // A coordinate equal to the side is the first one outside, the edge an off-by-one test would
    // let through.
    if (in.flag()) seed.x = roi.width;
    if (in.flag()) seed.y = roi.height;
  }
  // Rows are new value, lower difference and upper difference, each with room for three 4-byte
  // elements.
  uint8_t vals[3][12];
  drawValues(in, v, vals[0], false);
  drawValues(in, v, vals[1], true);
  drawValues(in, v, vals[2], true);
  // Three-channel values are read through pointers: blocks of exactly three elements.
  const int64_t valueBytes = v.channels * v.elem;
  // Between 1 byte (8u, one channel) and 12 bytes (32f, three channels). The blocks are exact in
  // size, so nothing spare follows the last element.
  Block newVal(valueBytes, 0, 0), lo(valueBytes, 0, 0), hi(valueBytes, 0, 0);
  std::memcpy(newVal.data(), vals[0], static_cast<size_t>(valueBytes));
  std::memcpy(lo.data(), vals[1], static_cast<size_t>(valueBytes));
  std::memcpy(hi.data(), vals[2], static_cast<size_t>(valueBytes));
  // One-channel adapters read the value themselves, so a null would fail in valueAt before the
  // library saw it. Plain fills take no differences, so theirs are never null here.
  const bool nullNew = v.channels == 3 && in.byte() < 4;
  const bool nullLo = v.channels == 3 && v.kind != Plain && in.byte() < 4;
  const bool nullHi = v.channels == 3 && v.kind != Plain && in.byte() < 4;
  c.outBytes = sizeof(ConnectedComponent);
  c.nullOut = in.byte() < 4;
  c.nullBuffer = in.byte() < 4;
  int32_t bufSize = 0;
  // Range fills use the same query as plain ones; only gradient fills need the larger buffer.
  querySize("fill query", [&](int32_t* p) {
    return v.kind == Grad ? oxviFloodFillGetSize_Grad(roi, p) : oxviFloodFillGetSize(roi, p);
  }, &bufSize);
  c.bufferSize = bufSize;
  if (regionTooLarge(roi)) return;
  bool badDiff = false;
  if (v.kind == Grad && v.isFloat)
    for (int k = 0; k < v.channels; ++k) {
      float a, b;
      std::memcpy(&a, vals[1] + 4 * k, 4);
      std::memcpy(&b, vals[2] + 4 * k, 4);
      // Written as a negated comparison so that NaN counts as bad too, since each comparison with
      // it is false. Negative zero and infinity pass.
      if (!(a >= 0) || !(b >= 0)) badDiff = true;
    }
  // A bad seed and a bad difference both expect StatusOutOfRange, so their relative order cannot
  // be told from the status. A step that is both short and misaligned expects StatusStepError.
  const StatusCode expect =
      Order()
          .check(c.img.null || nullNew || nullLo || nullHi || c.nullOut || c.nullBuffer, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check(c.img.step < c.img.rowBytes, StatusStepError)
          .check(c.img.step % v.elem != 0, StatusStepAlignmentError)
          .check(seed.x < 0 || seed.x >= roi.width || seed.y < 0 || seed.y >= roi.height, StatusOutOfRange)
          .check(badDiff, StatusOutOfRange)
          .status;
  // The fill works in place, so the source arguments are ignored and the image comes as the
  // destination. The output block is exactly one ConnectedComponent.
  const PlaneResult r =
      checkRegionCall(in, c, expect, [&](const uint8_t*, int64_t, uint8_t* p, int64_t ps, uint8_t* out, uint8_t* b) {
        return v.fill(p, static_cast<int32_t>(ps), roi, seed, nullNew ? nullptr : newVal.data(),
                      nullLo ? nullptr : lo.data(), nullHi ? nullptr : hi.data(),
                      reinterpret_cast<ConnectedComponent*>(out), b);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s %dx%d step %lld seed %d,%d: status %d, the order gives %d", v.name,
               roi.width, roi.height, (long long)c.img.step, seed.x, seed.y, r.status, expect);
}

}  // namespace

// One draw in six checks a size query against its formula; the others run a fill with a buffer of
// the size the query reports.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.below(6) == 0)
    fuzzQuery(in);
  else
    fuzzFill(in);
  return 0;
}
