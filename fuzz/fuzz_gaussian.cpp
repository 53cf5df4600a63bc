// Gaussian filter: the size queries, Init and the run functions of every
// element type, layout and interface (32-bit, _L, Border) on fuzzed arguments.
#include <cmath>
#include <functional>
#include <type_traits>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Drives the Gaussian filter from fuzz input: one table row fixes the element type and channel
// count, and a further draw picks the 32-bit, _L or Border interface. Each pass asks for sizes,
// builds a record with Init, runs the filter through checkPlaneCall, and after a successful run
// repeats the call with a damaged record in spoiledRun. All choices come from one FuzzInput in
// sequence, so adding or moving a draw changes what every later draw of an existing input means. A
// broken expectation is reported through FUZZ_CHECK.
struct Variant {
  DataType type;
  // elem is the size in bytes of one channel value, so a row takes width * channels * elem bytes:
  // 10 pixels of 16s C3 make 10 * 3 * 2 = 60.
  int32_t elem, channels;
  // 32-bit, _L and Border run functions through one signature.
  StatusCode (*run)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, BorderType, const void*,
                    const uint8_t*, uint8_t*);
  StatusCode (*runL)(const uint8_t*, int64_t, uint8_t*, int64_t, ImageSizeL, BorderType, const void*,
                     const uint8_t*, uint8_t*);
  StatusCode (*runBorder)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const void*,
                          const uint8_t*, uint8_t*);  // null where there is none
};

// Copies the first sizeof(T) bytes rather than dereferencing a T pointer, because the border value
// arrives as a plain byte array with no alignment promised for T.
template <typename T>
T firstValue(const void* v) {
  T t;
  std::memcpy(&t, v, sizeof(T));
  return t;
}

// Pastes the type and channel tokens into the function name, so 8u and C3 give
// oxviFilterGaussian_8u_C3R. The lambda captures nothing, which is what lets it convert to the
// plain function pointer held in Variant.
#define GAUSS_RUN(tn, cn, T)                                                                     \
  [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, BorderType b,           \
     const void* v, const uint8_t* spec, uint8_t* buf) {                                         \
    return oxviFilterGaussian_##tn##_##cn##R(reinterpret_cast<const T*>(s), ss,                  \
                                             reinterpret_cast<T*>(d), ds, r, b,                  \
                                             static_cast<const T*>(v),                           \
                                             reinterpret_cast<const FilterGaussianSpec*>(spec), \
                                             buf);                                               \
  }
// Same pasting as GAUSS_RUN, but steps stay 64-bit and the record is cast to FilterGaussianSpecL,
// so a record made by the 32-bit Init must not be passed here.
#define GAUSS_RUN_L(tn, cn, T)                                                                    \
  [](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, ImageSizeL r, BorderType b,           \
     const void* v, const uint8_t* spec, uint8_t* buf) {                                          \
    return oxviFilterGaussian_##tn##_##cn##R_L(reinterpret_cast<const T*>(s), ss,                 \
                                               reinterpret_cast<T*>(d), ds, r, b,                 \
                                               static_cast<const T*>(v),                          \
                                               reinterpret_cast<const FilterGaussianSpecL*>(spec), \
                                               buf);                                              \
  }
// The one-channel Border functions take the border value itself, not a pointer, hence firstValue.
// There is no border type argument either: the call relies on the one given to Init.
#define GAUSS_BORDER_C1(tn, T)                                                                  \
  [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, const void* v,         \
     const uint8_t* spec, uint8_t* buf) {                                                       \
    return oxviFilterGaussianBorder_##tn##_C1R(reinterpret_cast<const T*>(s), ss,               \
                                               reinterpret_cast<T*>(d), ds, r, firstValue<T>(v), \
                                               reinterpret_cast<const FilterGaussianSpec*>(spec), \
                                               buf);                                            \
  }
// With three channels the border value is passed as a pointer to three T values, so v must hold at
// least 3 * sizeof(T) bytes.
#define GAUSS_BORDER_C3(tn, T)                                                                  \
  [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, const void* v,         \
     const uint8_t* spec, uint8_t* buf) {                                                       \
    return oxviFilterGaussianBorder_##tn##_C3R(reinterpret_cast<const T*>(s), ss,               \
                                               reinterpret_cast<T*>(d), ds, r,                  \
                                               static_cast<const T*>(v),                        \
                                               reinterpret_cast<const FilterGaussianSpec*>(spec), \
                                               buf);                                            \
  }

// The element size and channel count in each row must match the T and Cn given to its macros,
// since plane sizes are computed from the former and the accesses follow the latter. The 32f rows
// have no Border form, so runBorder has to be tested before use.
const Variant kVariants[] = {
    {DataType8u, 1, 1, GAUSS_RUN(8u, C1, uint8_t), GAUSS_RUN_L(8u, C1, uint8_t), GAUSS_BORDER_C1(8u, uint8_t)},
    {DataType8u, 1, 3, GAUSS_RUN(8u, C3, uint8_t), GAUSS_RUN_L(8u, C3, uint8_t), GAUSS_BORDER_C3(8u, uint8_t)},
    {DataType16s, 2, 1, GAUSS_RUN(16s, C1, int16_t), GAUSS_RUN_L(16s, C1, int16_t), GAUSS_BORDER_C1(16s, int16_t)},
    {DataType16s, 2, 3, GAUSS_RUN(16s, C3, int16_t), GAUSS_RUN_L(16s, C3, int16_t), GAUSS_BORDER_C3(16s, int16_t)},
    {DataType16u, 2, 1, GAUSS_RUN(16u, C1, uint16_t), GAUSS_RUN_L(16u, C1, uint16_t), GAUSS_BORDER_C1(16u, uint16_t)},
    {DataType16u, 2, 3, GAUSS_RUN(16u, C3, uint16_t), GAUSS_RUN_L(16u, C3, uint16_t), GAUSS_BORDER_C3(16u, uint16_t)},
    {DataType32f, 4, 1, GAUSS_RUN(32f, C1, float), GAUSS_RUN_L(32f, C1, float), nullptr},
    {DataType32f, 4, 3, GAUSS_RUN(32f, C3, float), GAUSS_RUN_L(32f, C3, float), nullptr},
};

// The record's type and channels: mostly the run's own, sometimes another.
void specArguments(FuzzInput& in, const Variant& v, DataType* type, int32_t* channels) {
  // DataType1u, DataType64f and 99 match no row of kVariants, so they test how the queries and
  // Init answer types that no run function here handles.
  static const DataType types[] = {DataType8u, DataType16s, DataType16u, DataType32f, DataType1u, DataType64f, 99};
  static const int32_t channelCounts[] = {1, 3, 4, 0, -1, 2};
  *type = in.byte() < 230 ? v.type : in.pick(types);
  *channels = in.byte() < 230 ? v.channels : in.pick(channelCounts);
}

// A spec no Init wrote: never initialised (zeros, or garbage apart from the
// kernel sizes, which nothing can tell from Init's), run once on planes of
// exactly the region's bytes.  A header constant unlike Init's is refused,
// and nothing is read beyond the record's bytes.
// A kernel size changed since Init (the first byte) is not drawn: nothing in
// the records tells Init's kernel size from another.
template <typename Call>
void spoiledRun(FuzzInput& in, const PlaneGeometry& g, int32_t channels, int32_t elem, int64_t specSize,
                int64_t prefix, int64_t bufSize, const std::function<StatusCode(Block&)>& init, Call call) {
  // The spoiling is drawn before the record is built, so an input that draws none, or the excluded
  // first-byte change, returns without paying for another Init.
  const Spoiling spoil = Spoiling::draw(in, specSize);
  if (!spoil.spoils() || spoil.state == SpecState::FirstByte) return;
  Block spec;
  if (init(spec) < 0) return;
  uint8_t* p = spec.data();
  // The kernel size is kept at the start of the record and again at offset prefix. Both words are
  // saved before the damage and put back after it, so the run sees the size Init stored. With
  // prefix 0, as for _L, both copies are the same four bytes.
  uint8_t kernelWords[8];
  std::memcpy(kernelWords, p, 4);
  std::memcpy(kernelWords + 4, p + prefix, 4);
  spoil.apply(p, specSize);
  std::memcpy(p, kernelWords, 4);
  std::memcpy(p + prefix, kernelWords + 4, 4);
  uint32_t first, second;
  std::memcpy(&first, p + 4, 4);
  std::memcpy(&second, p + prefix + 4, 4);
  // Judged on the bytes left after spoiling, since the damage may miss these words. With a prefix,
  // the second word of the record must be 20 and the second word after the prefix 64; a zeroed
  // record has 0 in both and is foreign. Without a prefix only the 64 is tested. If the constants
  // survive, any status is accepted.
  const bool foreign = prefix > 0 ? (first != 20 || second != 64) : first != 64;
  const int64_t row = g.width * channels * elem;
  // The last row counts only its pixels, not a full step: 5 pixels of 16u C3 are 30 bytes, so 4
  // rows at step 32 need 32 * 3 + 30 = 126. A read or write past the region therefore leaves the
  // block.
  Block s(g.srcStep * (g.height - 1) + row, 0x11), d(g.dstStep * (g.height - 1) + row, 0x22),
      b(bufSize, 0x33, in.below(64));
  const std::vector<uint8_t> before = d.snapshot();
  const StatusCode st = call(s.data(), g.srcStep, d.data(), g.dstStep, p, b.data());
  if (foreign) {
    FUZZ_CHECK(st < 0, "a spec no Init wrote (state %d) gave %d", int(spoil.state), st);
    FUZZ_CHECK(d.same(before), "a refused spoiled spec wrote the destination");
  }
}

// borderForm picks runBorder over run, so the caller must pass a variant whose runBorder is not
// null.
void fuzz32(FuzzInput& in, const Variant& v, bool borderForm) {
  const ImageSize roi{dimension(in), dimension(in)};
  // Usually an odd size from 1 to 23, as below(12) gives 0 to 11; the remaining byte values go to
  // kernelSide.
  const int32_t k = in.byte() < 200 ? 1 + 2 * static_cast<int32_t>(in.below(12)) : kernelSide(in);
  // The usual range runs from 0.3 to 6.2, the top being 0.3 + 59 * 0.1; otherwise specialFloat
  // supplies the value, and init checks the NaN case.
  const float sigma = in.byte() < 200 ? 0.3f + in.below(60) * 0.1f : specialFloat(in);
  const BorderType border = borderWord(in);
  DataType type;
  int32_t channels;
  specArguments(in, v, &type, &channels);

  // -77 marks a size as unwritten: a refused query must leave it in place.
  int32_t specSize = -77, bufSize = -77;
  const bool nullSizes = in.byte() < 8;
  const StatusCode q = oxviFilterGaussianGetBufferSize(roi, k, type, channels,
                                                       nullSizes ? nullptr : &specSize, &bufSize);
  if (nullSizes) FUZZ_CHECK(q == StatusNullPointer, "null size pointer gave %d", q);
  // Any status but StatusNoError counts as a refusal here, so a null size pointer also ends in
  // this branch, where bufSize must still be untouched.
  if (q != StatusNoError) {
    FUZZ_CHECK(specSize == -77 && bufSize == -77, "a refused query (%d) wrote a size", q);
    return;
  }
  FUZZ_CHECK(specSize >= 0 && bufSize >= 0, "negative sizes %d %d", specSize, bufSize);
  if (specSize > kMaxBytes || bufSize > kMaxBytes) return;

  // Each call replaces the block with a fresh one at a newly drawn offset, so records are tested
  // at varying alignments. The lambda also serves checkPlaneCall and spoiledRun as their record
  // maker, and its checks then apply there too.
  auto init = [&](Block& spec, bool nullSpec) {
    spec = Block(specSize, 0xEE, in.below(64));
    // Init's work buffer is local to this call, so a finished record must not depend on it later.
    Block initBuffer(bufSize, 0xDD);
    const std::vector<uint8_t> before = spec.snapshot();
    const StatusCode st = oxviFilterGaussianInit(
        roi, k, sigma, border, type, channels,
        nullSpec ? nullptr : reinterpret_cast<FilterGaussianSpec*>(spec.data()), initBuffer.data());
    // Only negative statuses are refusals; a positive one leaves a record that is used. The
    // snapshot catches a refusal that comes after part of the record was written.
    if (st < 0) FUZZ_CHECK(spec.same(before), "Init refused with %d but wrote the record", st);
    if (nullSpec) FUZZ_CHECK(st == StatusNullPointer, "Init with a null spec gave %d", st);
    if (std::isnan(sigma)) FUZZ_CHECK(st < 0, "Init took a NaN sigma (%d)", st);
    return st;
  };
  Block spec;
  const StatusCode is = init(spec, in.byte() < 8);
  if (is < 0) return;

  // The run: mostly the Init's region, sometimes another.
  PlaneGeometry g;
  g.width = in.byte() < 220 ? roi.width : dimension(in);
  g.height = in.byte() < 220 ? roi.height : dimension(in);
  g.channels = v.channels;
  g.srcElem = g.dstElem = v.elem;
  g.srcStep = stepFor(in, g.width * v.channels * v.elem, v.elem);
  g.dstStep = in.byte() < 200 ? g.srcStep : stepFor(in, g.width * v.channels * v.elem, v.elem);
  // The run functions here take 32-bit steps, so a step that changes in the narrowing is dropped;
  // the casts in the lambdas below rely on this.
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  const BorderType runBorder = in.byte() < 200 ? border : borderWord(in);
  // The Border forms use the border type Init stored.
  g.margin = ((borderForm ? border : runBorder) & 0xF0) ? k / 2 + 1 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  // Twelve bytes hold the largest border value, three floats.
  uint8_t value[12];
  in.fill(value, sizeof(value));
  const ImageSize runRoi{static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)};
  // The cost grows with both the region and the kernel, so large combinations are dropped before
  // any plane is processed.
  if (filterWorkTooLarge(g.width, g.height, k, k)) return;
  const bool nullSpec = in.byte() < 6;
  // Printed before the call, so the arguments are known even if the run crashes.
  if (std::getenv("OXV_FUZZ_VERBOSE"))
    std::fprintf(stderr, "gaussian%s type %d/%d ch %d/%d roi %dx%d k %d sigma %g border %#x run border %#x\n",
                 borderForm ? " border form" : "", v.type, type, v.channels, channels, roi.width, roi.height,
                 k, sigma, border, runBorder);

  // The work buffer is the caller's for the call it makes: sized for the
  // run's own region, type and channels (a spec made for others may differ).
  int32_t runSpecSize = 0, runBufSize = 0;
  // A refused query does not end the test: the run still goes ahead with a buffer of size 0.
  if (oxviFilterGaussianGetBufferSize(runRoi, k, v.type, v.channels, &runSpecSize, &runBufSize) != StatusNoError)
    runBufSize = 0;
  const PlaneResult r = checkPlaneCall(
      in, g, nullSpec ? nullptr : &spec, [&](Block& s) { return init(s, false) >= 0; }, runBufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t* b) {
        if (borderForm)
          return v.runBorder(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), runRoi, value, sp, b);
        return v.run(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), runRoi, runBorder, value, sp, b);
      });
  // A null pointer must be reported ahead of other faults, as the region, step or border may be
  // bad in the same call.
  if (r.ran && (g.nullSrc || g.nullDst || g.nullBuffer || nullSpec))
    FUZZ_CHECK(r.status == StatusNullPointer, "a null pointer gave %d", r.status);
  // Only arguments that just succeeded go on, so a refusal in spoiledRun can be put down to the
  // record.
  if (!r.ran || r.status != StatusNoError) return;
  // The prefix follows the type given to Init, not the run's, because Init laid out the record:
  // for k = 5 it is 32 * 5 + 32 = 192 bytes with 32f and 16 * 5 + 36 = 116 otherwise.
  spoiledRun(in, g, v.channels, v.elem, specSize, type == DataType32f ? 32 * int64_t{k} + 32 : 16 * int64_t{k} + 36,
             runBufSize, [&](Block& b) { return init(b, false); },
             [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t* b) {
               if (borderForm)
                 return v.runBorder(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), runRoi, value, sp, b);
               // BorderReplicate takes the place of the drawn border because spoiledRun's planes
               // end at the region and have no margin to read from.
               return v.run(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), runRoi, BorderReplicate, value,
                            sp, b);
             });
}

void fuzzL(FuzzInput& in, const Variant& v) {
  const ImageSizeL roi{dimensionL(in), dimensionL(in)};
  const int32_t k = in.byte() < 200 ? 1 + 2 * static_cast<int32_t>(in.below(12)) : kernelSide(in);
  const float sigma = in.byte() < 200 ? 0.3f + in.below(60) * 0.1f : specialFloat(in);
  const BorderType border = borderWord(in);
  DataType type;
  int32_t channels;
  specArguments(in, v, &type, &channels);

  int64_t specSize = -77, initSize = -77, bufSize = -77;
  // The _L interface splits the sizes: this query gives the record and Init's own buffer, and the
  // run's work buffer comes from a second query that also depends on the region and border.
  StatusCode q = oxviFilterGaussianGetSpecSize_L(k, type, channels, &specSize, &initSize);
  if (q != StatusNoError) {
    FUZZ_CHECK(specSize == -77 && initSize == -77, "a refused query (%d) wrote a size", q);
    return;
  }
  q = oxviFilterGaussianGetBufferSize_L(roi, k, type, border, channels, &bufSize);
  if (q != StatusNoError) {
    FUZZ_CHECK(bufSize == -77, "a refused query (%d) wrote a size", q);
    // A refusal here, for instance over the region, does not stop the test, so that Init_L still
    // meets the same arguments. Zero replaces the marker.
    bufSize = 0;
  }
  if (specSize > kMaxBytes || initSize > kMaxBytes || bufSize > kMaxBytes) return;

  auto init = [&](Block& spec) {
    spec = Block(specSize, 0xEE, in.below(64));
    Block initBuffer(initSize, 0xDD);
    const std::vector<uint8_t> before = spec.snapshot();
    const StatusCode st = oxviFilterGaussianInit_L(
        roi, k, sigma, border, type, channels, reinterpret_cast<FilterGaussianSpecL*>(spec.data()),
        initBuffer.data());
    if (st < 0) FUZZ_CHECK(spec.same(before), "Init_L refused with %d but wrote the record", st);
    if (std::isnan(sigma)) FUZZ_CHECK(st < 0, "Init_L took a NaN sigma (%d)", st);
    return st;
  };
  Block spec;
  if (init(spec) < 0) return;

  PlaneGeometry g;
  g.width = in.byte() < 220 ? roi.width : dimensionL(in);
  g.height = in.byte() < 220 ? roi.height : dimensionL(in);
  g.channels = v.channels;
  g.srcElem = g.dstElem = v.elem;
  // The width is 64-bit, so it is multiplied only when positive and below kMaxBytes; otherwise a
  // row of 64 bytes stands in and the product cannot overflow.
  const int64_t rowBytes = (g.width > 0 && g.width < kMaxBytes) ? g.width * v.channels * v.elem : 64;
  g.srcStep = stepFor(in, rowBytes, v.elem);
  g.dstStep = in.byte() < 200 ? g.srcStep : stepFor(in, rowBytes, v.elem);
  const BorderType runBorder = in.byte() < 200 ? border : borderWord(in);
  // One more than the kernel's radius when any bit of 0xF0 is set: k = 5 gives 5 / 2 + 1 = 3. The
  // margin follows the run's border, since runL takes the border as an argument.
  g.margin = (runBorder & 0xF0) ? k / 2 + 1 : 0;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  uint8_t value[12];
  in.fill(value, sizeof(value));
  const ImageSizeL runRoi{g.width, g.height};
  if (filterWorkTooLarge(g.width, g.height, k, k)) return;
  if (std::getenv("OXV_FUZZ_VERBOSE"))
    std::fprintf(stderr, "gaussian_L type %d/%d ch %d/%d roi %lldx%lld k %d sigma %g border %#x run border %#x\n",
                 v.type, type, v.channels, channels, (long long)roi.width, (long long)roi.height, k, sigma,
                 border, runBorder);
  int64_t runBufSize = 0;
  // Sized with the run's own region, type, channels and border, each of which may differ from what
  // Init_L was given.
  if (oxviFilterGaussianGetBufferSize_L(runRoi, k, v.type, runBorder, v.channels, &runBufSize) != StatusNoError)
    runBufSize = 0;
  const PlaneResult r =
      checkPlaneCall(in, g, &spec, [&](Block& s) { return init(s) >= 0; }, runBufSize,
                     [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t* b) {
                       return v.runL(s, ss, d, ds, runRoi, runBorder, value, sp, b);
                     });
  if (!r.ran || r.status != StatusNoError) return;
  // Prefix 0 says that the _L record has one header at its start, so spoiledRun looks only for the
  // 64 in its second word.
  spoiledRun(in, g, v.channels, v.elem, specSize, 0, runBufSize, [&](Block& b) { return init(b); },
             [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t* sp, uint8_t* b) {
               return v.runL(s, ss, d, ds, runRoi, BorderReplicate, value, sp, b);
             });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  const Variant& v = in.pick(kVariants);
  switch (in.below(3)) {
    case 0:
      fuzz32(in, v, false);
      break;
    case 1:
      fuzzL(in, v);
      break;
    default:
      // The 32f variants have no Border function, so such an input ends here without a call.
      if (v.runBorder) fuzz32(in, v, true);
      break;
  }
  return 0;
}
