// Separable filter: the size queries, both Inits and the run functions of
// every type pair, layout and interface (32-bit, _L) on fuzzed arguments.
#include <cmath>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Run = StatusCode (*)(const uint8_t*, int64_t, uint8_t*, int64_t, ImageSizeL, bool, BorderType,
                           const void*, const uint8_t*, uint8_t*);

// The queries and Init can be told other types or channels, but run always has the layout given by
// srcElem, dstElem and channels. Planes must therefore be sized from these fields.
struct Variant {
  DataType type;       // the image type the queries and Init are told
  bool floatKernel;    // Init_32f (16u, 32f) or Init_16s
  int32_t srcElem, dstElem, channels;
  Run run;
};

// Copying the bytes lets the border value be read as any T without relying on the alignment of the
// byte buffer it comes from.
template <typename T>
T firstValue(const void* v) {
  T t;
  std::memcpy(&t, v, sizeof(T));
  return t;
}

// C1 takes the border value by value, C3 and C4 by pointer.
#define SEP_VALUE_C1(T) firstValue<T>(v)
#define SEP_VALUE_C3(T) static_cast<const T*>(v)
#define SEP_VALUE_C4(T) static_cast<const T*>(v)
// The lambda captures nothing, so it converts to the plain pointer type Run. cn is pasted into
// both the function name and SEP_VALUE_, which keeps the way the border value is passed in line
// with the channel layout. The 32-bit branch narrows steps and sizes, so the caller must make sure
// they fit.
#define SEP_RUN(name, cn, S, D)                                                                      \
  [](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, ImageSizeL r, bool wide, BorderType b,   \
     const void* v, const uint8_t* spec, uint8_t* buf) -> StatusCode {                               \
    const auto* sp = reinterpret_cast<const FilterSeparableSpec*>(spec);                             \
    if (wide)                                                                                        \
      return oxviFilterSeparable_##name##_##cn##R_L(reinterpret_cast<const S*>(s), ss,               \
                                                    reinterpret_cast<D*>(d), ds, &r, b,              \
                                                    SEP_VALUE_##cn(S), sp, buf);                     \
    return oxviFilterSeparable_##name##_##cn##R(                                                     \
        reinterpret_cast<const S*>(s), static_cast<int32_t>(ss), reinterpret_cast<D*>(d),           \
        static_cast<int32_t>(ds), ImageSize{static_cast<int32_t>(r.width), static_cast<int32_t>(r.height)}, \
        b, SEP_VALUE_##cn(S), sp, buf);                                                              \
  }
// Each use adds the C1, C3 and C4 entries of one type pair. sizeof is a constant here, so the
// narrowing to int32_t is allowed inside the braces.
#define SEP_VARIANTS(name, type, fk, S, D)                                      \
  {type, fk, sizeof(S), sizeof(D), 1, SEP_RUN(name, C1, S, D)},                 \
      {type, fk, sizeof(S), sizeof(D), 3, SEP_RUN(name, C3, S, D)},             \
      {type, fk, sizeof(S), sizeof(D), 4, SEP_RUN(name, C4, S, D)}

const Variant kVariants[] = {
    SEP_VARIANTS(8u, DataType8u, false, uint8_t, uint8_t),
    SEP_VARIANTS(8u16s, DataType8u, false, uint8_t, int16_t),
    SEP_VARIANTS(16s, DataType16s, false, int16_t, int16_t),
    SEP_VARIANTS(16u, DataType16u, true, uint16_t, uint16_t),
    SEP_VARIANTS(32f, DataType32f, true, float, float),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  const Variant& v = in.pick(kVariants);
  const bool wide = in.flag();
  const ImageSize kernel{kernelSide(in), kernelSide(in)};
  static const DataType types[] = {DataType8u, DataType16s, DataType16u, DataType32f, DataType1u, 99};
  static const int32_t channelCounts[] = {1, 3, 4, 0, 2, -1};
  // 230 of 256 byte values keep the argument that matches the variant. The others draw from a
  // table that also holds the right values, so a mismatch is likely but not certain.
  const DataType type = in.byte() < 230 ? v.type : in.pick(types);
  const DataType kernelType = in.byte() < 230 ? (v.floatKernel ? DataType32f : DataType16s) : in.pick(types);
  const int32_t channels = in.byte() < 230 ? v.channels : in.pick(channelCounts);
  const ImageSizeL roi{wide ? dimensionL(in) : dimension(in), wide ? dimensionL(in) : dimension(in)};

  // Sizes.
  int32_t specSize = -77;
  // specSize starts at -77 so that a refused query which still writes a size is noticed. After a
  // refusal there is no record size to go on with, and the input ends there.
  StatusCode q = wide ? oxviFilterSeparableGetSpecSize_L(kernel, kernelType, channels, &specSize)
                      : oxviFilterSeparableGetSpecSize(kernel, kernelType, channels, &specSize);
  if (q != StatusNoError) {
    FUZZ_CHECK(specSize == -77, "a refused spec query (%d) wrote a size", q);
    return 0;
  }
  int64_t bufSize = -77;
  // Only the _L query takes the region by pointer, so only it can be given a null one. The short
  // circuit keeps 32-bit inputs from calling nullRecord at all.
  if (wide && nullRecord(in)) {
    // No region record to read.
    const StatusCode nq = oxviFilterSeparableGetBufferSize_L(nullptr, kernel, type, kernelType, channels, &bufSize);
    FUZZ_CHECK(nq == StatusNullPointer && bufSize == -77, "a null region record gave %d", nq);
  }
  if (wide) {
    q = oxviFilterSeparableGetBufferSize_L(&roi, kernel, type, kernelType, channels, &bufSize);
  } else {
    // The 32-bit query needs an int32_t to write to. If it refuses, the untouched -77 is copied
    // into bufSize, so the check below serves both interfaces.
    int32_t b32 = -77;
    q = oxviFilterSeparableGetBufferSize(ImageSize{static_cast<int32_t>(roi.width), static_cast<int32_t>(roi.height)},
                                         kernel, type, kernelType, channels, &b32);
    bufSize = b32;
  }
  if (q != StatusNoError) {
    FUZZ_CHECK(bufSize == -77, "a refused buffer query (%d) wrote a size", q);
    return 0;
  }
  FUZZ_CHECK(specSize >= 0 && bufSize >= 0, "negative sizes %d %lld", specSize, (long long)bufSize);
  if (specSize > kMaxBytes || bufSize > kMaxBytes) return 0;
  // The sum is taken in 64 bits and limits the coefficient storage below to 4096 * 4 = 16384
  // bytes.
  if (int64_t{kernel.width} + kernel.height > 4096) return 0;

  // Init.
  const int64_t taps = int64_t{kernel.width} + kernel.height;
  // Row and column coefficients lie back to back, with 4 bytes per tap for either kernel type. A
  // 3x5 kernel gets 32 bytes; its column starts at byte 12 as float and at byte 6 as int16_t,
  // where only the first half is used.
  std::vector<uint8_t> coefficients(static_cast<size_t>(taps * 4));
  in.fill(coefficients.data(), coefficients.size());
  // 200 of 256 byte values give a divisor from 1 to 300. The rest take any 32-bit value, zero and
  // negatives included.
  int32_t divisor = in.byte() < 200 ? 1 + static_cast<int32_t>(in.below(300)) : static_cast<int32_t>(in.u32());
  // The qualification is needed because the new variable already hides the function of the same
  // name inside its own initializer.
  int32_t scaleFactor = oxvfuzz::scaleFactor(in);
  const bool nullKernel = in.byte() < 6;
  // Builds a new record from the same coefficients, divisor and scale each time, so all records
  // describe the same filter. Every call also draws from the input, so adding or moving a call
  // changes what later draws see.
  auto init = [&](Block& spec) {
    spec = Block(specSize, 0xEE, in.below(64));
    const std::vector<uint8_t> before = spec.snapshot();
    auto* sp = reinterpret_cast<FilterSeparableSpec*>(spec.data());
    StatusCode st;
    // The variant decides which Init runs; the drawn kernelType goes to the queries only.
    if (v.floatKernel) {
      const float* row = nullKernel ? nullptr : reinterpret_cast<const float*>(coefficients.data());
      const float* col = reinterpret_cast<const float*>(coefficients.data()) + kernel.width;
      st = wide ? oxviFilterSeparableInit_32f_L(row, col, kernel, type, channels, sp)
                : oxviFilterSeparableInit_32f(row, col, kernel, type, channels, sp);
    } else {
      const int16_t* row = nullKernel ? nullptr : reinterpret_cast<const int16_t*>(coefficients.data());
      const int16_t* col = reinterpret_cast<const int16_t*>(coefficients.data()) + kernel.width;
      st = wide ? oxviFilterSeparableInit_16s_L(row, col, kernel, divisor, scaleFactor, type, channels, sp)
                : oxviFilterSeparableInit_16s(row, col, kernel, divisor, scaleFactor, type, channels, sp);
    }
    // Only negative statuses are refusals, and they must leave the record byte for byte as it was.
    // A positive status counts as success.
    if (st < 0) FUZZ_CHECK(spec.same(before), "Init refused with %d but wrote the record", st);
    // The null kernel must win over every other error, such as a wrong type or a zero divisor
    // given in the same call.
    if (nullKernel) FUZZ_CHECK(st == StatusNullPointer, "a null kernel gave %d", st);
    return st;
  };
  Block spec;
  if (init(spec) < 0) return 0;
  const Spoiling spoil = Spoiling::draw(in, specSize);  // for the last call below

  // The run.
  PlaneGeometry g;
  // 220 of 256 byte values keep the queried size. Otherwise the run gets a region of its own,
  // which is why the work buffer is queried again further down.
  g.width = in.byte() < 220 ? roi.width : (wide ? dimensionL(in) : dimension(in));
  g.height = in.byte() < 220 ? roi.height : (wide ? dimensionL(in) : dimension(in));
  g.channels = v.channels;
  g.srcElem = v.srcElem;
  g.dstElem = v.dstElem;
  // The width is range-checked before it is multiplied, and 64 stands in when it is unusable. Ten
  // pixels of 8u16s C3 give a source row of 30 bytes and a destination row of 60.
  const int64_t srcRow = (g.width > 0 && g.width < kMaxBytes) ? g.width * v.channels * v.srcElem : 64;
  const int64_t dstRow = (g.width > 0 && g.width < kMaxBytes) ? g.width * v.channels * v.dstElem : 64;
  g.srcStep = stepFor(in, srcRow, v.srcElem);
  // Source and destination can share a step only if their elements have the same size, so 8u16s
  // always draws a second one.
  g.dstStep = in.byte() < 160 && v.srcElem == v.dstElem ? g.srcStep : stepFor(in, dstRow, v.dstElem);
  // The 32-bit call would cut off a wider step and see a different layout from the planes:
  // 0x100000000 would arrive as 0.
  if (!wide && (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)))
    return 0;
  const BorderType border = borderWord(in);
  // If any of the bits in 0xF0 is set, the planes get a margin, 8 pixels for a 3x7 kernel. That is
  // more than the side minus 1 that a window covering an edge pixel can extend outside.
  g.margin = (border & 0xF0) ? std::max(kernel.width, kernel.height) + 1 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  const bool nullSpec = in.byte() < 6;
  // Sixteen bytes hold four floats, the largest border value a variant reads.
  uint8_t value[16];
  in.fill(value, sizeof(value));
  const ImageSizeL runRoi{g.width, g.height};
  if (filterWorkTooLarge(g.width, g.height, kernel.width, kernel.height)) return 0;
  // Printing draws nothing from the input, so a verbose run takes the same path as a silent one.
  if (std::getenv("OXV_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "separable%s type %d/%d kernel type %d ch %d/%d kernel %dx%d divisor %d scale %d border %#x\n",
                 wide ? "_L" : "", v.type, type, kernelType, v.channels, channels, kernel.width, kernel.height,
                 divisor, scaleFactor, border);
    for (int64_t i = 0; i < taps; ++i) {
      if (v.floatKernel) {
        float f;
        std::memcpy(&f, coefficients.data() + 4 * i, 4);
        std::fprintf(stderr, " %g", f);
      } else {
        int16_t c;
        std::memcpy(&c, coefficients.data() + 2 * i, 2);
        std::fprintf(stderr, " %d", c);
      }
    }
    std::fprintf(stderr, "\n value %02x%02x%02x%02x\n", value[0], value[1], value[2], value[3]);
  }
  // The work buffer is the caller's for the call it makes: sized for the
  // run's own region, type and channels (a spec made for others may differ).
  int64_t runBufSize = 0;
  // kernelType may have been drawn to disagree with the variant, so the kernel type for the run's
  // buffer is derived again.
  const DataType ownKernelType = v.floatKernel ? DataType32f : DataType16s;
  if (wide) {
    // A refused query leaves a work buffer of 0 bytes, and the run is still attempted.
    if (oxviFilterSeparableGetBufferSize_L(&runRoi, kernel, v.type, ownKernelType, v.channels, &runBufSize) !=
        StatusNoError)
      runBufSize = 0;
  } else {
    int32_t b32 = 0;
    if (oxviFilterSeparableGetBufferSize(ImageSize{static_cast<int32_t>(runRoi.width), static_cast<int32_t>(runRoi.height)},
                                         kernel, v.type, ownKernelType, v.channels, &b32) != StatusNoError)
      b32 = 0;
    runBufSize = b32;
  }
  // init is handed over as a callback so that the helper can fill a record itself. The wrapper
  // turns the status into a bool, with warnings counted as success.
  const PlaneResult r = checkPlaneCall(
      in, g, nullSpec ? nullptr : &spec, [&](Block& s) { return init(s) >= 0; }, runBufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t* b) {
        return v.run(s, ss, d, ds, runRoi, wide, border, value, sp, b);
      });
  if (r.ran && (g.nullSrc || g.nullDst || g.nullBuffer || nullSpec))
    FUZZ_CHECK(r.status == StatusNullPointer, "a null pointer gave %d", r.status);

  // The same call with a spec no Init wrote there: never initialised, or its
  // first byte changed.  Refused, with nothing read beyond the record's bytes.
  if (!r.ran || r.status != StatusNoError || !spoil.spoils()) return 0;
  // This point is reached only after a run that returned StatusNoError, so the same region, steps
  // and pointers kinds are known to be accepted. The spoiling goes into a fresh record.
  Block spoilt;
  if (init(spoilt) < 0) return 0;
  // A record that the spoiling left unchanged is still valid, so a refusal is demanded only when
  // changed is true.
  const bool changed = spoil.apply(spoilt.data(), specSize);
  const int64_t srcRowBytes = g.width * v.channels * v.srcElem, dstRowBytes = g.width * v.channels * v.dstElem;
  // The last row takes only its own bytes, not a full step: a step of 64, height 3 and a 30-byte
  // row give 158 bytes.
  Block s(g.srcStep * (g.height - 1) + srcRowBytes, 0x11), d(g.dstStep * (g.height - 1) + dstRowBytes, 0x22),
      b(runBufSize, 0x33, in.below(64));
  const std::vector<uint8_t> dBefore = d.snapshot();
  // These planes have no margin, so BorderReplicate replaces the drawn border, whose 0xF0 bits may
  // call for one.
  const StatusCode st = v.run(s.data(), g.srcStep, d.data(), g.dstStep, runRoi, wide, BorderReplicate, value,
                              spoilt.data(), b.data());
  if (changed) {
    FUZZ_CHECK(st < 0, "a spec no Init wrote (state %d) gave %d", int(spoil.state), st);
    FUZZ_CHECK(d.same(dBefore), "a refused spoiled spec wrote the destination");
  }
  return 0;
}
