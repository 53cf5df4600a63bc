// FAST-N keypoints on fuzzed arguments: the size query of this spec, Init, the
// work-buffer query, detection of one tile and the corner list, against
// the family's check orders.
//   GetSize: -8, -6, -59 data type, -53 channels, -5 options, -11 bins
//            (with orientation), -5 radius, -11 N; the size 8 * ring + 68.
//   Init:    -8, -6, -19 a negative or NaN threshold, then as GetSize.
//   GetBufferSize: -8, -6, -232; the size 6 * width + 636.
//   Detection: -8 (source, map, spec, buffer, count), -6 tile size, -8 a
//            null score map with scores, +48 a tile outside or trimmed to
//            the image.  Steps are not checked (rows may overlap).
//   List:    -8 (map, list, count, spec), -6 region or maxLen below 0, -8 a
//            null score map with scores.
//   A spec never initialised (zeroed, garbage) or with its first byte
//   replaced: -13 after the -8 and -6 checks, nothing read past the byte at
//   its start unless that byte is one Init stores (1 .. 8).
#include "common/fuzz_hostile.h"
#include "common/fuzz_order.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

int32_t ringLength(int32_t radius) {
  switch (radius) {
    case 1: return 8;
    case 2: return 12;
    case 3: return 16;
    case 5: return 28;
    case 7: return 40;
    case 9: return 52;
    default: return 0;
  }
}

bool optionsValid(int32_t o) { return (o & ~0x23) == 4 && (o & 0x22) != 2; }

// Spoils an initialised spec as a hostile caller would; true when the record
// no longer is the one Init left (then every run call refuses it with -13).
// Garbage never holds the record's identifier where the byte at the start
// places it, so that the refusal is certain.
bool spoilSpec(FuzzInput& in, Block& spec) {
  const SpecState state = specState(in);
  if (state == SpecState::Initialised) return false;
  const std::vector<uint8_t> before = spec.snapshot();
  spoilRecord(in, state, spec.data(), spec.size());
  uint8_t* p = spec.data();
  if (state == SpecState::Garbage && p[0] >= 1 && p[0] <= 8) p[p[0]] ^= 1;
  return !spec.same(before);
}

struct Config {
  ImageSize size;
  int32_t radius, N, bins, options;
  float threshold;
  DataType type;
  int32_t channels;
};

Config drawConfig(FuzzInput& in, bool valid) {
  Config c;
  static const int32_t radii[] = {1, 2, 3, 5, 7, 9, 3, 3, 0, 4, -1, 10};
  static const int32_t opts[] = {4, 5, 36, 37, 38, 39, 4, 36, 0, 1, 6, 7, 0x24 | 0x100, -1};
  c.size = valid ? ImageSize{static_cast<int32_t>(1 + in.below(40)), static_cast<int32_t>(1 + in.below(40))}
                 : smallRegion(in);
  c.radius = valid ? radii[in.below(6)] : in.pick(radii);
  const int32_t len = ringLength(c.radius);
  const int32_t lo = (len >> 1) | 1;
  c.N = in.byte() < 220 && len > 0 ? lo + static_cast<int32_t>(in.below(static_cast<uint32_t>(len - lo + 1)))
                                   : static_cast<int32_t>(in.below(60)) - 2;
  c.bins = in.byte() < 220 ? static_cast<int32_t>(1 + in.below(64)) : static_cast<int32_t>(in.below(70)) - 3;
  c.options = valid ? opts[in.below(6)] : in.pick(opts);
  c.threshold = in.byte() < 200 ? static_cast<float>(in.below(60)) : specialFloat(in);
  c.type = in.byte() < 240 ? DataType8u : DataType16u;
  c.channels = in.byte() < 240 ? 1 : 3;
  return c;
}

StatusCode configOrder(const Config& c) {
  const int32_t len = ringLength(c.radius);
  return Order()
      .check(c.type != DataType8u, StatusDataTypeError)
      .check(c.channels != 1, StatusChannelsNotSupported)
      .check(!optionsValid(c.options), StatusBadArgument)
      .check((c.options & FastNOrientationFlag) && (c.bins < 1 || c.bins > 64), StatusOutOfRange)
      .check(len == 0, StatusBadArgument)
      .check(len > 0 && (c.N < ((len >> 1) | 1) || c.N > len), StatusOutOfRange)
      .status;
}

// Makes a spec of exactly the reported size at the input's alignment; false
// when the configuration is refused (with the statuses checked).
bool makeSpec(FuzzInput& in, const Config& c, Block* spec) {
  int32_t size = 0;
  const StatusCode q = querySize("FastNGetSize", [&](int32_t* p) {
    return oxviFastNGetSize(c.size, c.radius, c.N, c.bins, c.options, c.type, c.channels, p);
  }, &size);
  const StatusCode qe = Order().check(c.size.width < 1 || c.size.height < 1, StatusSizeError).status;
  const StatusCode qExpect = qe != StatusNoError ? qe : configOrder(c);
  FUZZ_CHECK(q == qExpect, "FastNGetSize: %d, the order gives %d", q, qExpect);
  if (q == StatusNoError)
    FUZZ_CHECK(size == 8 * ringLength(c.radius) + 68, "FastNGetSize: %d bytes for radius %d", size, c.radius);
  const int64_t bytes = q == StatusNoError ? size : 128;
  *spec = Block(bytes, 0xEE, in.below(16));
  const std::vector<uint8_t> before = spec->snapshot();
  const StatusCode st = oxviFastNInit(c.size, c.radius, c.N, c.bins, c.options, c.threshold, c.type, c.channels,
                                      spec->data());
  const StatusCode expect = Order()
                                .check(c.size.width < 1 || c.size.height < 1, StatusSizeError)
                                .check(!(c.threshold >= 0.0f), StatusThresholdError)
                                .check(true, configOrder(c))
                                .status;
  FUZZ_CHECK(st == expect, "FastNInit radius %d N %d bins %d options %#x threshold %g: %d, the order gives %d",
             c.radius, c.N, c.bins, c.options, double(c.threshold), st, expect);
  if (st != StatusNoError) FUZZ_CHECK(spec->same(before), "a refused Init wrote its spec");
  return st == StatusNoError;
}

void fuzzConfig(FuzzInput& in) {
  const Config c = drawConfig(in, false);
  Block spec;
  makeSpec(in, c, &spec);
  // Null pointers.
  FUZZ_CHECK(oxviFastNGetSize(c.size, c.radius, c.N, c.bins, c.options, c.type, c.channels, nullptr) ==
                 StatusNullPointer, "FastNGetSize took a null size");
  FUZZ_CHECK(oxviFastNInit(c.size, c.radius, c.N, c.bins, c.options, c.threshold, c.type, c.channels, nullptr) ==
                 StatusNullPointer, "FastNInit took a null spec");
  // The buffer query reads no spec.
  const ImageSize tile{dimension(in), dimension(in)};
  uint8_t anything[1] = {0};
  int32_t size = 0;
  const StatusCode st =
      querySize("FastNGetBufferSize", [&](int32_t* p) { return oxviFastNGetBufferSize(anything, tile, p); }, &size);
  const int64_t bytes = 6 * int64_t{tile.width} + 636;
  const StatusCode expect = Order()
                                .check(tile.width < 1 || tile.height < 1, StatusSizeError)
                                .check(bytes > INT32_MAX, StatusSizeTooLarge)
                                .status;
  FUZZ_CHECK(st == expect, "FastNGetBufferSize %dx%d: %d, the order gives %d", tile.width, tile.height, st, expect);
  if (st == StatusNoError) FUZZ_CHECK(size == bytes, "FastNGetBufferSize: %d bytes, not %lld", size, (long long)bytes);
  FUZZ_CHECK(oxviFastNGetBufferSize(nullptr, tile, &size) == StatusNullPointer, "FastNGetBufferSize took a null spec");
}

void fuzzDetect(FuzzInput& in) {
  const Config c = drawConfig(in, true);
  Block spec;
  if (!makeSpec(in, c, &spec)) return;
  const bool spoiled = spoilSpec(in, spec);
  const bool scores = (c.options & FastNScoreFlag) != 0;
  // A tile: mostly inside the image, sometimes across or beyond its edges.
  ImagePoint offset{0, 0};
  ImageSize tile = c.size;
  if (in.byte() < 200) {
    offset = {static_cast<int32_t>(in.below(c.size.width + 4)) - 2, static_cast<int32_t>(in.below(c.size.height + 4)) - 2};
    tile = {static_cast<int32_t>(in.below(c.size.width + 3)), static_cast<int32_t>(in.below(c.size.height + 3))};
  } else if (in.flag()) {
    tile = {dimension(in), dimension(in)};
  }
  const int64_t W = c.size.width, tw = tile.width > 0 ? tile.width : 0;
  RegionCall call;
  call.src = RegionPlane{true, c.size.height, W, step32(in, W, 1), 1, false, false, 0, in.byte() < 4};
  call.img = RegionPlane{true, tile.height, tw, step32(in, tw, 1), 1, false, false, 0, in.byte() < 4};
  const int32_t scoreStep = step32(in, tw, 1);
  const bool nullScore = in.byte() < 8 || (!scores && in.flag());
  const bool nullSpec = in.byte() < 4;
  call.outBytes = 4;
  call.nullOut = in.byte() < 4;
  call.nullBuffer = in.byte() < 4;
  int32_t bufSize = 0;
  querySize("FastNGetBufferSize", [&](int32_t* p) { return oxviFastNGetBufferSize(spec.data(), tile, p); }, &bufSize);
  call.bufferSize = bufSize;
  if (regionTooLarge(tile, int64_t{1} << 14)) return;
  // The status: the order, then the tile against the image.
  StatusCode expect = Order()
                          .check(call.src.null || call.img.null || nullSpec || call.nullBuffer || call.nullOut,
                                 StatusNullPointer)
                          .check(tile.width < 1 || tile.height < 1, StatusSizeError)
                          .check(spoiled, StatusSpecMismatch)
                          .check(scores && nullScore, StatusNullPointer)
                          .status;
  if (expect == StatusNoError) {
    const int64_t x = offset.x, y = offset.y, w = tile.width, h = tile.height;
    const bool outside = x >= c.size.width || y >= c.size.height || x + w <= 0 || y + h <= 0;
    const bool trimmed = x < 0 || y < 0 || x + w > c.size.width || y + h > c.size.height;
    if (outside || trimmed) expect = StatusWarningRegionOutside;
  }
  // The score map: its own plane, gaps poisoned.
  Plane score;
  std::vector<uint8_t> scoreBefore;
  const bool haveScore = scores && !nullScore && expect >= 0;
  if (haveScore) {
    if (!score.make(tile.height, tw, scoreStep, 0, 0, in.below(8))) return;
    in.fill(score.block().data(), static_cast<size_t>(score.block().size()));
    scoreBefore = score.block().snapshot();
    score.poisonGaps();
  }
  static uint8_t unused[1];
  const PlaneResult r = checkRegionCall(
      in, call, expect, [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, uint8_t* out, uint8_t* b) {
        uint8_t* sc = haveScore ? score.origin() : nullScore ? nullptr : unused;
        return oxviFastN_8u_C1R(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), sc, scoreStep,
                                reinterpret_cast<int32_t*>(out), offset, tile, nullSpec ? nullptr : spec.data(), b);
      });
  if (haveScore) {
    score.unpoisonGaps();
    if (r.ran && r.status < 0) FUZZ_CHECK(score.block().same(scoreBefore), "a refused detection wrote scores");
  }
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "FastN image %dx%d tile %d,%d %dx%d radius %d options %#x: %d, the order gives %d",
               c.size.width, c.size.height, offset.x, offset.y, tile.width, tile.height, c.radius, c.options,
               r.status, expect);
}

void fuzzList(FuzzInput& in) {
  const Config c = drawConfig(in, true);
  Block spec;
  if (!makeSpec(in, c, &spec)) return;
  const bool spoiled = spoilSpec(in, spec);
  const bool scores = (c.options & FastNScoreFlag) != 0;
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  static const int32_t lens[] = {0, 1, 2, 5, 16, 100, -1, INT32_MIN};
  const int32_t maxLen = in.pick(lens);
  RegionCall call;
  call.src = RegionPlane{true, roi.height, w, step32(in, w, 1), 1, false, false, 0, in.byte() < 4};
  const int32_t scoreStep = step32(in, w, 1);
  const bool nullScore = in.byte() < 8 || (!scores && in.flag());
  const bool nullSpec = in.byte() < 4;
  const bool nullList = in.byte() < 4, nullCount = in.byte() < 4;
  // The count, then exactly maxLen records.
  call.outBytes = 4 + int64_t{maxLen > 0 ? maxLen : 0} * int64_t{sizeof(FastNCorner)};
  if (regionTooLarge(roi)) return;
  const StatusCode expect = Order()
                                .check(call.src.null || nullList || nullCount || nullSpec, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1 || maxLen < 0, StatusSizeError)
                                .check(spoiled, StatusSpecMismatch)
                                .check(scores && nullScore, StatusNullPointer)
                                .status;
  Plane score;
  const bool haveScore = scores && !nullScore && expect >= 0;
  if (haveScore) {
    if (!score.make(roi.height, w, scoreStep, 0, 0, in.below(8))) return;
    in.fill(score.block().data(), static_cast<size_t>(score.block().size()));
    score.poisonGaps();
  }
  static uint8_t unused[1];
  const PlaneResult r = checkRegionCall(
      in, call, expect, [&](const uint8_t* s, int64_t ss, uint8_t*, int64_t, uint8_t* out, uint8_t*) {
        const uint8_t* sc = haveScore ? score.origin() : nullScore ? nullptr : unused;
        int32_t* count = nullCount ? nullptr : reinterpret_cast<int32_t*>(out);
        FastNCorner* list = nullList ? nullptr : reinterpret_cast<FastNCorner*>(out + 4);
        return oxviFastN2DToVec_8u(s, static_cast<int32_t>(ss), sc, scoreStep, list, roi, maxLen, count,
                                   nullSpec ? nullptr : spec.data());
      });
  if (haveScore) score.unpoisonGaps();
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "FastN2DToVec %dx%d maxLen %d options %#x: %d, the order gives %d", roi.width,
               roi.height, maxLen, c.options, r.status, expect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.below(6)) {
    case 0: fuzzConfig(in); break;
    case 1: fuzzList(in); break;
    default: fuzzDetect(in); break;
  }
  return 0;
}
