// The 16u / 32f driver: which rows its passes receive and in which order,
// checked with recording passes that mark every slot with the image row it
// was filtered from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "filter/separable/separable_driver_float.h"
#include "guarded.h"

namespace sepftest {
namespace {

namespace sep = oxv::separable;

constexpr float kConstantMark = -1000.0f;  // S * v of the test spec and border value

struct Event {
  bool row;            // row pass, else column pass
  int64_t first = 0;   // row pass: first image row; column pass: destination row
  int32_t slot = 0;    // row pass: first slot; column pass: ringStart
  int64_t count = 0;   // row pass: rows
  std::vector<float> window;  // column pass: the image row each window slot holds
};

struct Recorder {
  const float* src = nullptr;
  int64_t srcStep = 0;
  const float* dst = nullptr;
  int64_t dstStep = 0;
  int64_t width = 0;
  int64_t height = 0;
  int channels = 1;
  int32_t kw = 0, kh = 0;
  uint32_t border = 0;
  float** rows = nullptr;
  void* scratch = nullptr;
  std::vector<Event> events;
  std::vector<std::string> faults;
};
Recorder rec;

template <int CH>
struct FakeRowPass {
  FakeRowPass(int64_t width, int32_t kernelWidth) {
    if (width != rec.width) rec.faults.push_back("row pass width");
    if (kernelWidth != rec.kw) rec.faults.push_back("row pass kernel width");
  }
  void operator()(const float* pSrc, int64_t srcStep, float** ppRingRows, int64_t rows,
                  const float*, uint32_t borderType, const float*, void* pEdgeScratch,
                  const float* pAhead) const {
    const int64_t first = (reinterpret_cast<const uint8_t*>(pSrc) -
                           reinterpret_cast<const uint8_t*>(rec.src)) / rec.srcStep;
    const int32_t slot = static_cast<int32_t>(ppRingRows - rec.rows);
    if (srcStep != rec.srcStep) rec.faults.push_back("row pass step");
    if (borderType != rec.border) rec.faults.push_back("row pass border type");
    if (pEdgeScratch != rec.scratch) rec.faults.push_back("row pass scratch");
    if (slot < 0 || slot + rows > rec.kh) rec.faults.push_back("row pass passes the ring");
    // The row after the run is requested exactly where it is an image row.
    const int64_t after = first + rows;
    const float* want = after >= 0 && after < rec.height
                            ? reinterpret_cast<const float*>(
                                  reinterpret_cast<const uint8_t*>(rec.src) + after * rec.srcStep)
                            : nullptr;
    if (pAhead != want) rec.faults.push_back("row pass requests the wrong row");
    for (int64_t r = 0; r < rows; ++r) {
      float* out = ppRingRows[r];
      for (int64_t e = 0; e < rec.width * CH; ++e) out[e] = static_cast<float>(first + r);
    }
    rec.events.push_back({true, first, slot, rows, {}});
  }
};

StatusCode fakeColumnPass(float** ppRingRows, float* pDstRow, int64_t dstStep,
                          const ImageSizeL* pSize, const float*, int32_t kernelHeight,
                          int32_t ringStart, void* pEdgeScratch) {
  const int64_t dstRow = (reinterpret_cast<const uint8_t*>(pDstRow) -
                          reinterpret_cast<const uint8_t*>(rec.dst)) / rec.dstStep;
  if (ppRingRows != rec.rows) rec.faults.push_back("column pass ring");
  if (dstStep != rec.dstStep) rec.faults.push_back("column pass step");
  if (pSize->width != rec.width * rec.channels || pSize->height != rec.kh)
    rec.faults.push_back("column pass size");
  if (kernelHeight != rec.kh) rec.faults.push_back("column pass kernel height");
  if (pEdgeScratch != rec.scratch) rec.faults.push_back("column pass scratch");
  Event ev{false, dstRow, ringStart, 0, {}};
  for (int32_t j = 0; j < rec.kh; ++j) {
    const float* slot = ppRingRows[(ringStart + j) % rec.kh];
    // Every element the pass reads holds the same mark.
    for (int64_t e = 1; e < rec.width * rec.channels; ++e)
      if (slot[e] != slot[0]) rec.faults.push_back("slot not uniform");
    ev.window.push_back(slot[0]);
  }
  rec.events.push_back(ev);
  return StatusNoError;
}

// A spec record with kw row coefficients summing to 1 and kh column ones.
struct TestSpec {
  std::vector<float> row, column;
  FilterSeparableSpec spec{};
  TestSpec(int32_t kw, int32_t kh) : row(kw, 0.0f), column(kh, 0.0f) {
    row[0] = 1.0f;
    spec.kernelWidth = kw;
    spec.kernelHeight = kh;
    spec.divisor = 1;
    spec.pRowKernel32f = row.data();
    spec.pColumnKernel32f = column.data();
  }
};

// Runs the float driver with the recording passes on a region of W x H
// inside an image with kh rows of memory above and below.
std::vector<Event> record(int64_t W, int64_t H, int32_t kw, int32_t kh, int32_t border,
                          int channels = 1) {
  const int64_t margin = kh;
  std::vector<float> image(static_cast<size_t>((H + 2 * margin) * W * 4 + 64), 0.0f);
  std::vector<float> out(static_cast<size_t>(H * W * 4 + 64), 0.0f);
  TestSpec ts(kw, kh);
  const int64_t bytes = sep::separableBufferBytes(W, kw, kh, channels, 4);
  oxvtest::GuardedBuffer buffer(static_cast<size_t>(bytes));
  rec = Recorder{};
  rec.srcStep = W * 4 * 4;
  rec.src = image.data() + margin * W * 4;
  rec.dst = out.data();
  rec.dstStep = W * 4 * 4;
  rec.width = W;
  rec.height = H;
  rec.channels = channels;
  rec.kw = kw;
  rec.kh = kh;
  rec.border = static_cast<uint32_t>(border);
  const sep::RingLayout ring = sep::layoutRing(buffer.data(), W, kw, kh, channels);
  rec.rows = ring.rows;
  rec.scratch = ring.scratch;
  const ImageSizeL roi{W, H};
  const float bv[4] = {kConstantMark, kConstantMark, kConstantMark, kConstantMark};
  StatusCode st;
  if (channels == 1)
    st = sep::floatDriver<float, 1, &fakeColumnPass, nullptr, FakeRowPass<1>>(
        rec.src, rec.srcStep, out.data(), rec.dstStep, &roi, border, kConstantMark, &ts.spec,
        buffer.data());
  else
    st = sep::floatDriver<float, 3, &fakeColumnPass, nullptr, FakeRowPass<3>>(
        rec.src, rec.srcStep, out.data(), rec.dstStep, &roi, border, bv, &ts.spec,
        buffer.data());
  EXPECT_EQ(st, StatusNoError);
  for (const auto& f : rec.faults) ADD_FAILURE() << f;
  return rec.events;
}

// The image row that window row n stands for, by the vertical border rules.
float expectedRow(int64_t n, int64_t H, int32_t border) {
  if (n >= 0 && n < H) return float(n);
  if (n < 0 && (border & BorderInMemTop)) return float(n);
  if (n >= H && (border & BorderInMemBottom)) return float(n);
  switch (border & 0xF) {
    case BorderReplicate: return float(n < 0 ? 0 : H - 1);
    case BorderConst: return kConstantMark;
    default: {  // mirror, period 2H - 2; one row repeats itself
      if (H == 1) return 0.0f;
      const int64_t p = 2 * H - 2;
      const int64_t q = ((n % p) + p) % p;
      return float(q < H ? q : p - q);
    }
  }
}

TEST(SeparableFloatDriver, WorkedCallOrder) {
  // W = 8, H = 4, kh = 3, replicate.  The slot of row -1 is a copy of the
  // slot of row 0, and the slot of row 4 a copy of the slot of row 3 (the
  // same values as filtering the row again): each source row is read once.
  const auto ev = record(8, 4, 3, 3, BorderReplicate);
  ASSERT_EQ(ev.size(), 7u);
  auto isRow = [](const Event& e, int64_t first, int32_t slot, int64_t count) {
    return e.row && e.first == first && e.slot == slot && e.count == count;
  };
  auto isColumn = [](const Event& e, int64_t dst, int32_t rs, std::vector<float> w) {
    return !e.row && e.first == dst && e.slot == rs && e.window == w;
  };
  EXPECT_TRUE(isRow(ev[0], 0, 1, 2));
  EXPECT_TRUE(isColumn(ev[1], 0, 0, {0, 0, 1}));
  EXPECT_TRUE(isRow(ev[2], 2, 0, 1));
  EXPECT_TRUE(isColumn(ev[3], 1, 1, {0, 1, 2}));
  EXPECT_TRUE(isRow(ev[4], 3, 1, 1));
  EXPECT_TRUE(isColumn(ev[5], 2, 2, {1, 2, 3}));
  EXPECT_TRUE(isColumn(ev[6], 3, 0, {2, 3, 3}));
}

// Every destination row sees the rows its window stands for; exactly H
// column passes, top down, ringStart y mod kh; memory rows are read only on
// a flagged side, and no row pass runs past the last slot.  Each source row
// is read once, before destination row r - (kh - 1 - a) is written (what the
// in-place test of the run functions assumes).
TEST(SeparableFloatDriver, WindowsForEveryHeightKernelAndBorder) {
  const int32_t borders[] = {BorderReplicate, BorderMirror, BorderConst, BorderInMem,
                             BorderConst | BorderInMemTop, BorderMirror | BorderInMemBottom,
                             BorderReplicate | BorderInMemTop | BorderInMemBottom,
                             BorderMirror | BorderInMemTop, BorderConst | BorderInMemBottom,
                             BorderReplicate | BorderInMemLeft | BorderInMemRight};
  for (int32_t kh = 1; kh <= 7; ++kh) {
    const int64_t a = (kh - 1) / 2;
    const int64_t heights[] = {1, 2, 3, kh - a - 1, kh - a, kh - a + 1, 2 * kh + 3};
    for (int64_t H : heights) {
      if (H < 1) continue;
      for (int32_t border : borders) {
        for (int channels : {1, 3}) {
          SCOPED_TRACE(::testing::Message() << "kh=" << kh << " H=" << H << " border=0x"
                                            << std::hex << border << std::dec << " C"
                                            << channels);
          const auto ev = record(5, H, 3, kh, border, channels);
          int64_t nextDst = 0;
          std::set<int64_t> read;
          const int64_t below = kh - 1 - a;
          for (const Event& e : ev) {
            if (e.row) {
              for (int64_t r = e.first; r < e.first + e.count; ++r) {
                if (r < 0) EXPECT_TRUE(border & BorderInMemTop) << "memory row " << r;
                if (r >= H) EXPECT_TRUE(border & BorderInMemBottom) << "memory row " << r;
                EXPECT_GE(r, -a);
                EXPECT_LT(r, H + kh - a - 1 + 1);
                EXPECT_TRUE(read.insert(r).second) << "row " << r << " read twice";
                EXPECT_LE(nextDst, std::max<int64_t>(0, r - below)) << "row " << r << " read late";
              }
              continue;
            }
            ASSERT_EQ(e.first, nextDst);
            EXPECT_EQ(e.slot, nextDst % kh);
            for (int32_t j = 0; j < kh; ++j)
              EXPECT_EQ(e.window[j], expectedRow(nextDst - a + j, H, border))
                  << "destination row " << nextDst << " window row " << j;
            ++nextDst;
          }
          EXPECT_EQ(nextDst, H);
        }
      }
    }
  }
}

// The worked windows of short regions.
TEST(SeparableFloatDriver, ShortRegionExamples) {
  {  // H = 3, kh = 7, mirror: period 4.
    const auto ev = record(4, 3, 1, 7, BorderMirror);
    ASSERT_FALSE(ev.empty());
    std::vector<float> first;
    for (const auto& e : ev)
      if (!e.row) {
        first = e.window;
        break;
      }
    EXPECT_EQ(first, (std::vector<float>{1, 2, 1, 0, 1, 2, 1}));
  }
  {  // H = 1, kh = 3, constant: constant row, R(0), constant row.
    const auto ev = record(4, 1, 3, 3, BorderConst);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].window, (std::vector<float>{kConstantMark, 0, kConstantMark}));
  }
  {  // H = 1 under mirror needs a period of zero: the row repeats, the call ends.
    for (int32_t kh : {2, 3, 5, 7}) {
      const auto ev = record(4, 1, 3, kh, BorderMirror);
      ASSERT_FALSE(ev.empty());
      EXPECT_EQ(ev.back().window, std::vector<float>(kh, 0.0f));
    }
  }
  {  // H = 2, kh = 5, replicate: rows 0, 1 into slots 2, 3; the rows below
     // are copies of row 1's slot, so no row is read a second time.
    const auto ev = record(4, 2, 3, 5, BorderReplicate);
    ASSERT_EQ(ev.size(), 3u);
    ASSERT_TRUE(ev[0].row);
    EXPECT_EQ(ev[0].first, 0);
    EXPECT_EQ(ev[0].slot, 2);
    EXPECT_EQ(ev[0].count, 2);
    ASSERT_FALSE(ev[2].row);
    EXPECT_EQ(ev[2].window, (std::vector<float>{0, 0, 1, 1, 1}));
  }
  {  // BorderInMem with kh = 5: one call from two rows above, memory rows below.
    const auto ev = record(4, 6, 3, 5, BorderInMem);
    ASSERT_TRUE(ev[0].row);
    EXPECT_EQ(ev[0].first, -2);
    EXPECT_EQ(ev[0].count, 5);
    int64_t memoryBelow = 0;
    for (const auto& e : ev) memoryBelow += e.row && e.first >= 6;
    EXPECT_EQ(memoryBelow, 2);
  }
}

// The constant row: S * v per channel, S the ascending float sum.
TEST(SeparableFloatDriver, ConstantRowValues) {
  std::vector<float> row = {0.1f, 0.2f, 0.3f, 0.4f, 1e-8f, -0.25f, 0.7f};
  FilterSeparableSpec spec{};
  spec.kernelWidth = static_cast<int32_t>(row.size());
  spec.pRowKernel32f = row.data();
  float S = 0.0f;
  for (float c : row) S += c;
  const uint16_t bv16[3] = {65535, 0, 7};
  float values[3];
  sep::floatConstantValues<uint16_t, 3>(spec, bv16, values);
  EXPECT_EQ(values[0], S * 65535.0f);
  EXPECT_EQ(values[1], S * 0.0f);
  EXPECT_EQ(values[2], S * 7.0f);
  float one;
  sep::floatConstantValues<float, 1>(spec, -3.5f, &one);
  EXPECT_EQ(one, S * -3.5f);
}

}  // namespace
}  // namespace sepftest
