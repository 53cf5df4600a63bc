// Haar classifier stages: the state layout, Inits, tilting and window size;
// evaluation of every form against a reference that sums each rectangle from
// the source pixels; checks and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

// Allocations made while `gCounting` is set: the Inits may make none.
static bool gCounting = false;
// Counts calls of the replaced operator new made while counting is on. A test must set it back to
// 0 itself before each measured stretch.
static int gAllocations = 0;
// Replaces the global operator new for the whole program, so allocations by standard containers
// inside the library are seen too. The default array form forwards here as well, while direct
// malloc calls are not counted. A request of 0 bytes becomes 1, because malloc(0) may return null
// and that would be taken for exhaustion.
void* operator new(size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Must pair with the malloc above: once operator new is replaced, the default delete may not match
// it. Freeing null does nothing.
void operator delete(void* p) noexcept { std::free(p); }
// Sized form, which compilers may call when the size is known. It has to release memory the same
// way as the unsized one.
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

// Reads a T at a byte offset from the start of a state snapshot. The copy through memcpy keeps
// this valid for any alignment and avoids reading bytes through a pointer of another type.
template <typename T>
T field(const std::vector<uint8_t>& s, size_t off) {
  T v;
  std::memcpy(&v, s.data() + off, sizeof(T));
  return v;
}

// One stage in the layout the Inits take. `rects` and `weights` run flat over all classifiers,
// with counts[k] entries belonging to classifier k, while the other vectors hold one value per
// classifier. Values are kept as float and converted for the 32s Inits. The tests fill it by
// position, so the member order matters.
struct Stage {
  std::vector<ImageRect> rects;
  std::vector<int32_t> counts;
  std::vector<float> weights, thresholds, below, above;
};

// A state of exactly the reported size at an odd address inside `mem`.
struct StateMem {
  // Owns the bytes that `state` points into, so the state is usable only while this object lives.
  GuardedBuffer mem;
  HaarClassifierState* state;
  int32_t size;
};

// Declared ahead of its definition because a state test further up the file needs it too.
Stage randomStage(std::mt19937& rng, int classifiers, int maxRects, int winW, int winH);

// Asks for the size, allocates exactly that and runs the Init matching `type` and `tilted`. It
// returns a value, so it can only use EXPECT: a failed step is reported but does not stop the
// calling test. The region affects only the size query, as the Inits do not receive it.
StateMem makeState(const Stage& st, DataType type, ImageSize roi, bool tilted = false) {
  int32_t size = 0;
  EXPECT_EQ(oxviHaarClassifierGetSize(type, roi, st.counts.data(), int32_t(st.counts.size()), &size),
            StatusNoError);
  // No slack is added, so an Init writing past the size it reported leaves the buffer.
  StateMem m{GuardedBuffer(size_t(size)), nullptr, size};
  m.state = reinterpret_cast<HaarClassifierState*>(m.mem.data());
  const int32_t L = int32_t(st.counts.size());
  if (type == DataType32f) {
    // The upright and tilted Inits share one signature, so a single call serves both.
    auto init = tilted ? oxviTiltedHaarClassifierInit_32f : oxviHaarClassifierInit_32f;
    EXPECT_EQ(init(m.state, st.rects.data(), st.weights.data(), st.thresholds.data(), st.below.data(),
                   st.above.data(), st.counts.data(), L),
              StatusNoError);
  } else {
    // Truncates toward zero, so a fractional weight or threshold would differ between the 32f and
    // 32s states. Stages meant for both types hold whole numbers.
    auto cvt = [](const std::vector<float>& v) { return std::vector<int32_t>(v.begin(), v.end()); };
    const auto w = cvt(st.weights), t = cvt(st.thresholds), b = cvt(st.below), a = cvt(st.above);
    auto init = tilted ? oxviTiltedHaarClassifierInit_32s : oxviHaarClassifierInit_32s;
    EXPECT_EQ(init(m.state, st.rects.data(), w.data(), t.data(), b.data(), a.data(),
                   st.counts.data(), L),
              StatusNoError);
  }
  return m;
}

// Snapshot of the state's bytes. The state stores absolute addresses, so whole snapshots are
// comparable only for the same state before and after a call; between two states only the parts
// without pointers can match.
std::vector<uint8_t> bytesOf(const StateMem& m) {
  return std::vector<uint8_t>(m.mem.data(), m.mem.data() + m.size);
}

// ---- state ----------------------------------------------------------------------------

TEST(HaarState, RecordsGroupedByRectangleCount) {
  Stage st;
  // The classifiers start at rectangles 0, 1, 3, 6, 10 and 12. Grouping puts those with two
  // rectangles first (1 and 4), then those with three (2 and 5), then the rest (0 and 3), keeping
  // the input order inside each group.
  st.counts = {1, 2, 3, 4, 2, 3};
  // Rectangle i sits at (i, 2i), so its corners reveal which input position a stored rectangle
  // came from.
  for (int i = 0; i < 15; ++i) st.rects.push_back({i, 2 * i, 3, 4}), st.weights.push_back(float(i));
  for (int i = 0; i < 6; ++i)
    st.thresholds.push_back(10.0f + i), st.below.push_back(-1.0f - i), st.above.push_back(1.0f + i);
  for (DataType type : {DataType32f, DataType32s}) {
    StateMem m = makeState(st, type, {16, 16});
    const auto s = bytesOf(m);
    // The header starts with the classifier count, the total of rectangles and the address of the
    // records, which begin 64 bytes into the state.
    EXPECT_EQ(field<int32_t>(s, 0), 6);
    EXPECT_EQ(field<int32_t>(s, 4), 15);
    EXPECT_EQ(field<uint8_t*>(s, 8), m.mem.data() + 64);
    // Two records have two rectangles, and four have two or three, which matches the values 2 and
    // 4; 15 is the rectangle total. Both types store the same three numbers but in different
    // slots, so code reading these offsets must know the type.
    const int32_t w36 = field<int32_t>(s, 36), w40 = field<int32_t>(s, 40), w44 = field<int32_t>(s, 44);
    if (type == DataType32f) {
      EXPECT_EQ(w36, 2); EXPECT_EQ(w40, 4); EXPECT_EQ(w44, 15);
    } else {
      EXPECT_EQ(w36, 15); EXPECT_EQ(w40, 2); EXPECT_EQ(w44, 4);
    }
    // An id is the classifier's input index times 256, so classifier 4 gives 1024. The low bits
    // stay free; tilting sets bit 0.
    const int32_t ids[6] = {256, 1024, 512, 1280, 0, 768};
    const int firstRect[6] = {1, 10, 3, 12, 0, 6};  // input positions of the records' rectangles
    // The rectangles follow directly after the six 32-byte records.
    const uint8_t* rects = m.mem.data() + 64 + 32 * 6;
    // Walks the records in stored order while `rects` advances by 36 bytes per rectangle. This
    // proves that the rectangles are packed in record order, without gaps.
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(field<int32_t>(s, 64 + 32 * k + 28), ids[k]) << k;
      const uint8_t* rp = field<uint8_t*>(s, 64 + 32 * k + 8);
      EXPECT_EQ(rp, rects) << k;
      const int n = field<int32_t>(s, 64 + 32 * k);
      // The first rectangle of the record: upright corners of its input.
      int32_t c[8];
      // The first 32 bytes of a 36-byte rectangle entry are four x, y pairs. The first pair is the
      // lower right corner and the last the upper left.
      std::memcpy(c, rp, 32);
      const ImageRect r = st.rects[firstRect[k]];
      EXPECT_EQ(c[0], r.x + r.width); EXPECT_EQ(c[1], r.y + r.height);
      EXPECT_EQ(c[6], r.x); EXPECT_EQ(c[7], r.y);
      rects += 36 * n;
    }
    // The alignment is that of the address, not of the offset within the state. The area must also
    // begin after the last rectangle entry, or evaluation would overwrite the classifiers.
    const auto work = reinterpret_cast<uintptr_t>(field<uint8_t*>(s, 56));
    EXPECT_EQ(work % 64, 0u);
    EXPECT_GE(work, reinterpret_cast<uintptr_t>(m.mem.data() + 64 + 32 * 6 + 36 * 15));
  }
}

// The header keeps the box around all rectangles as left, top, width and height. Here that is 2,
// 0, 4 and 6. The window size is measured from the origin instead, so its width is 2 + 4 = 6.
TEST(HaarState, BoxAndWindowSize) {
  Stage st{{{2, 0, 4, 6}, {2, 3, 4, 3}}, {2}, {1, -1}, {0}, {0}, {1}};
  StateMem m = makeState(st, DataType32f, {8, 8});
  const auto s = bytesOf(m);
  EXPECT_EQ(field<int32_t>(s, 16), 2);
  EXPECT_EQ(field<int32_t>(s, 20), 0);
  EXPECT_EQ(field<int32_t>(s, 24), 4);
  EXPECT_EQ(field<int32_t>(s, 28), 6);
  ImageSize win{};
  ASSERT_EQ(oxviGetHaarClassifierSize_32f(m.state, &win), StatusNoError);
  EXPECT_EQ(win.width, 6);
  EXPECT_EQ(win.height, 6);
  ImageSize win2{};
  // The 32s query accepts a state made by the 32f Init and reports the same width.
  ASSERT_EQ(oxviGetHaarClassifierSize_32s(m.state, &win2), StatusNoError);
  EXPECT_EQ(win2.width, 6);
  EXPECT_EQ(oxviGetHaarClassifierSize_32s(m.state, nullptr), StatusNullPointer);
}

TEST(HaarState, SizeQuery) {
  // Three classifiers with 2 + 3 + 1 = 6 rectangles, the two totals that enter the sizes below.
  const int32_t counts[3] = {2, 3, 1};
  int32_t size = 0;
  ASSERT_EQ(oxviHaarClassifierGetSize(DataType32s, {10, 10}, counts, 3, &size), StatusNoError);
  // 64 + 96 + 216 + 96 + 64 = 536 bytes.
  EXPECT_EQ(size, 64 + 32 * 3 + 36 * 6 + 16 * 6 + 64);
  ASSERT_EQ(oxviHaarClassifierGetSize(DataType32f, {10, 10}, counts, 3, &size), StatusNoError);
  // The 32f size has one more part: 80 + 30 = 110 rounds down to 96, and 16 more make 112, so the
  // total is 648.
  EXPECT_EQ(size, 64 + 32 * 3 + 36 * 6 + 16 * 6 + ((80 + 30) & ~31) + 16 + 64);
  // Both type values are refused although the other arguments are good.
  EXPECT_EQ(oxviHaarClassifierGetSize(12, {10, 10}, counts, 3, &size), StatusDataTypeError);
  EXPECT_EQ(oxviHaarClassifierGetSize(1, {10, 10}, counts, 3, &size), StatusDataTypeError);
  const int32_t bad[2] = {1, 0};
  // The type is wrong here as well, so the answer shows that a zero rectangle count is reported
  // ahead of the data type.
  EXPECT_EQ(oxviHaarClassifierGetSize(12, {10, 10}, bad, 2, &size), StatusSizeError);
  EXPECT_EQ(oxviHaarClassifierGetSize(DataType32f, {10, 0}, counts, 3, &size), StatusSizeError);
  EXPECT_EQ(oxviHaarClassifierGetSize(DataType32f, {10, 10}, counts, 0, &size), StatusSizeError);
  EXPECT_EQ(oxviHaarClassifierGetSize(DataType32f, {10, 10}, nullptr, 3, &size), StatusNullPointer);
  // Sizes beyond 2^31 - 1.
  EXPECT_EQ(oxviHaarClassifierGetSize(DataType32f, {0x7FFFFFFF, 1}, counts, 3, &size),
            StatusSizeTooLarge);
  // The two counts already exceed int32 when added, so the total has to be formed in a wider type
  // before the limit is checked.
  const int32_t huge[2] = {0x7FFFFFFF, 0x7FFFFFFF};
  EXPECT_EQ(oxviHaarClassifierGetSize(DataType32s, {1, 1}, huge, 2, &size), StatusSizeTooLarge);
}

TEST(HaarState, InitRefusals) {
  Stage st{{{0, 0, 2, 1}}, {1}, {1}, {0}, {0}, {1}};
  // Far more than one classifier with one rectangle needs, so the Inits can be called without a
  // size query.
  std::vector<uint8_t> mem(4096);
  auto* s = reinterpret_cast<HaarClassifierState*>(mem.data());
  const ImageRect ok{0, 0, 2, 1}, h2{0, 0, 2, 2}, neg{-1, 0, 2, 1}, w0{0, 0, 0, 1};
  const float w = 1, t = 0, b = 0, a = 1;
  const int32_t n1 = 1, n0 = 0;
  // The left corner of the tilted rectangle is x - h = 0 - 1 = -1, the furthest left that is
  // accepted.
  EXPECT_EQ(oxviTiltedHaarClassifierInit_32f(s, &ok, &w, &t, &b, &a, &n1, 1), StatusNoError);
  // One row more puts that corner at -2, which is refused. The same rectangle is accepted upright
  // just below.
  EXPECT_EQ(oxviTiltedHaarClassifierInit_32f(s, &h2, &w, &t, &b, &a, &n1, 1), StatusBadArgument);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &h2, &w, &t, &b, &a, &n1, 1), StatusNoError);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &neg, &w, &t, &b, &a, &n1, 1), StatusBadArgument);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &w0, &w, &t, &b, &a, &n1, 1), StatusBadArgument);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &ok, &w, &t, &b, &a, &n0, 1), StatusSizeError);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &ok, &w, &t, &b, &a, &n1, 0), StatusSizeError);
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &ok, &w, nullptr, &b, &a, &n1, 1), StatusNullPointer);
  // The stage length and the rectangle count are bad too, so this fixes the order of the checks:
  // null pointers come first.
  EXPECT_EQ(oxviHaarClassifierInit_32f(s, &ok, &w, nullptr, &b, &a, &n0, 0), StatusNullPointer);
}

// A refused Init leaves the state as it was, also when the bad rectangle
// comes after good ones (the Inits once wrote the classifiers before it).
TEST(HaarState, RefusedInitWritesNothing) {
  // Two classifiers of two rectangles; each case spoils one rectangle.
  const ImageRect good[4] = {{0, 0, 2, 1}, {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 1, 1, 1}};
  // `at` is the position in the flat rectangle list that `bad` replaces, and `tilted` picks the
  // Init to call.
  struct Case {
    int at;
    ImageRect bad;
    bool tilted;
  };
  // Positions 2 and 3 belong to the second classifier, so a whole valid classifier comes before
  // them. The tilted cases fail by their left corner: 0 - 2 = -2 and 2 - 4 = -2. The good
  // rectangles have x - h of at least -1, so they pass both Inits.
  const Case cases[] = {
      {3, {-1, 0, 1, 1}, false}, {3, {0, 0, 0, 1}, false}, {2, {0, 0, 1, 0}, false},
      {1, {0, -2, 1, 1}, false}, {3, {0, 0, 1, 2}, true},  {3, {2, 0, 1, 4}, true},
  };
  const int32_t counts[2] = {2, 2};
  const float fw[4] = {1, -2, 1, 1}, ft[2] = {0, 1}, fb[2] = {0, 0}, fa[2] = {1, 1};
  const int32_t iw[4] = {1, -2, 1, 1}, it[2] = {0, 1}, ib[2] = {0, 0}, ia[2] = {1, 1};
  for (const Case& c : cases)
    for (const bool is32f : {true, false}) {
      SCOPED_TRACE(testing::Message() << "rectangle " << c.at << (c.tilted ? " tilted" : "")
                                      << (is32f ? " 32f" : " 32s"));
      ImageRect rects[4];
      std::memcpy(rects, good, sizeof rects);
      rects[c.at] = c.bad;
      // The fill pattern makes a stray write visible anywhere in the 4096 bytes, not just inside
      // the part a state would occupy.
      std::vector<uint8_t> mem(4096, 0xA5);
      auto* s = reinterpret_cast<HaarClassifierState*>(mem.data());
      StatusCode st;
      if (is32f)
        st = (c.tilted ? oxviTiltedHaarClassifierInit_32f : oxviHaarClassifierInit_32f)(s, rects, fw, ft, fb,
                                                                                       fa, counts, 2);
      else
        st = (c.tilted ? oxviTiltedHaarClassifierInit_32s : oxviHaarClassifierInit_32s)(s, rects, iw, it, ib,
                                                                                       ia, counts, 2);
      EXPECT_EQ(st, StatusBadArgument);
      for (uint8_t b : mem) ASSERT_EQ(b, 0xA5);
    }
}

TEST(HaarState, Tilting) {
  // The tilted left corners x - h are 2, 2 and -1, so each rectangle may be tilted, the last one
  // just at the limit.
  Stage st{{{3, 2, 2, 1}, {4, 1, 1, 2}, {2, 3, 3, 3}}, {2, 1}, {1, -2, 3}, {0, 1}, {0, 0}, {1, 1}};
  for (DataType type : {DataType32f, DataType32s}) {
    auto tilt = type == DataType32f ? oxviTiltHaarFeatures_32f : oxviTiltHaarFeatures_32s;
    StateMem up = makeState(st, type, {16, 16});
    const auto before = bytesOf(up);
    // With no classifier flagged the call must succeed and leave each byte alone, including the
    // header flag checked further down.
    const uint8_t none[2] = {0, 0};
    ASSERT_EQ(tilt(none, 1, up.state), StatusNoError);
    EXPECT_EQ(bytesOf(up), before);
    // Tilted about the top corner: the rectangles of the tilted Init.
    const uint8_t all[2] = {1, 1};
    ASSERT_EQ(tilt(all, 1, up.state), StatusNoError);
    // Built from the same stage by the tilted Init, to serve as the expected result of tilting in
    // place.
    StateMem ti = makeState(st, type, {16, 16}, true);
    const auto a = bytesOf(up), b = bytesOf(ti);
    const size_t rects = 64 + 32 * 2;
    // Only the rectangle entries are compared: the header and the records hold addresses, which
    // differ between the two buffers.
    EXPECT_EQ(std::memcmp(a.data() + rects, b.data() + rects, 36 * 3), 0);
    // Bit 0 of this header word records that the state holds tilted classifiers.
    EXPECT_EQ(field<int32_t>(a, 32) & 1, 1);
    // The first record belongs to classifier 0, so its id was 0 and only the tilt bit is left.
    EXPECT_EQ(field<int32_t>(a, 64 + 28), 1);
    // A classifier can be tilted once. A second tilt is refused whether the first came from this
    // function or from the tilted Init.
    EXPECT_EQ(tilt(all, 1, up.state), StatusBadArgument);
    EXPECT_EQ(tilt(all, 0, ti.state), StatusBadArgument);
    EXPECT_EQ(tilt(nullptr, 0, ti.state), StatusNullPointer);
  }
}

// A tilt that would put a corner left of column -1 or above row -1 is
// refused before anything changes.
TEST(HaarState, TiltRefusesCornersOutside) {
  // (1, 0, 1, 3): left corner x - h = -2 in either form.
  Stage st{{{1, 0, 1, 3}}, {1}, {1}, {0}, {0}, {1}};
  StateMem m = makeState(st, DataType32f, {8, 8});
  const auto before = bytesOf(m);
  const uint8_t all[1] = {1};
  EXPECT_EQ(oxviTiltHaarFeatures_32f(all, 1, m.state), StatusBadArgument);
  EXPECT_EQ(bytesOf(m), before);
  // (2, 0, 2, 1): the lower-left form's top corner y - w = -2; the top-corner
  // form is fine.
  Stage st2{{{2, 0, 2, 1}}, {1}, {1}, {0}, {0}, {1}};
  StateMem m2 = makeState(st2, DataType32s, {8, 8});
  const auto before2 = bytesOf(m2);
  EXPECT_EQ(oxviTiltHaarFeatures_32s(all, 0, m2.state), StatusBadArgument);
  EXPECT_EQ(bytesOf(m2), before2);
  // The refused call left the state usable: in the top-corner form the left corner is 2 - 1 = 1
  // and the top stays at row 0, so this tilt succeeds.
  EXPECT_EQ(oxviTiltHaarFeatures_32s(all, 1, m2.state), StatusNoError);
}

// The Inits use no heap, however many classifiers the stage holds: the
// positions of the caller's rectangles are formed as the classifiers are
// visited.  The records still follow the grouping by rectangle count.
TEST(HaarState, InitAllocatesNothing) {
  std::mt19937 rng(41);
  // With 3000 classifiers, scratch memory taken from the heap in proportion to the stage would
  // show up in the count. Up to five rectangles each fill all three groups.
  const Stage st = randomStage(rng, 3000, 5, 12, 12);
  for (DataType type : {DataType32f, DataType32s})
    for (bool tilted : {false, true}) {
      Stage t = st;
      // Keeps the tilted left corner x - h at -1 or more. The comma orders the two steps, so the
      // height limit uses the x already shifted.
      if (tilted)
        for (ImageRect& r : t.rects) r.x += 3, r.height = std::min(r.height, r.x + 1);
      // Reset once per combination, so the final count covers both the size query and the Init.
      gAllocations = 0;
      gCounting = true;
      int32_t size = 0;
      const StatusCode q =
          oxviHaarClassifierGetSize(type, {16, 16}, t.counts.data(), int32_t(t.counts.size()), &size);
      // Counting stops before the assertion, because the test framework and the vectors below may
      // allocate themselves.
      gCounting = false;
      ASSERT_EQ(q, StatusNoError);
      // One spare byte lets the state start at data() + 1 while its end still coincides with the
      // end of the buffer.
      GuardedBuffer mem(size_t(size) + 1);
      auto* state = reinterpret_cast<HaarClassifierState*>(mem.data() + 1);
      // The integer copies are made here, outside the counted stretch, since building vectors
      // allocates.
      const std::vector<int32_t> wi(t.weights.begin(), t.weights.end()), ti(t.thresholds.begin(), t.thresholds.end()),
          bi(t.below.begin(), t.below.end()), ai(t.above.begin(), t.above.end());
      const int32_t L = int32_t(t.counts.size());
      gCounting = true;
      StatusCode st32;
      if (type == DataType32f)
        st32 = (tilted ? oxviTiltedHaarClassifierInit_32f : oxviHaarClassifierInit_32f)(
            state, t.rects.data(), t.weights.data(), t.thresholds.data(), t.below.data(), t.above.data(),
            t.counts.data(), L);
      else
        st32 = (tilted ? oxviTiltedHaarClassifierInit_32s : oxviHaarClassifierInit_32s)(
            state, t.rects.data(), wi.data(), ti.data(), bi.data(), ai.data(), t.counts.data(), L);
      gCounting = false;
      ASSERT_EQ(st32, StatusNoError) << tilted;
      EXPECT_EQ(gAllocations, 0) << type << " " << tilted;
      // Classifier records: each points at its own rectangles, whose first
      // corners are the caller's rectangle of that classifier.
      const uint8_t* s = mem.data() + 1;
      // Running sums of the counts: first[i] is the index of classifier i's first rectangle in the
      // caller's list. Counts 2, 3, 1 would give 0, 2, 5, 6.
      std::vector<int64_t> first(size_t(L) + 1, 0);
      for (int32_t i = 0; i < L; ++i) first[size_t(i) + 1] = first[size_t(i)] + t.counts[size_t(i)];
      for (int32_t k = 0; k < L; ++k) {
        // Each 32-byte record has its rectangle count at 0, the address of its rectangles at 8 and
        // its id at 28. They are copied out because the state need not be aligned for direct
        // reads.
        const uint8_t* rec = s + 64 + 32 * k;
        int32_t id, n;
        const uint8_t* rect;
        std::memcpy(&id, rec + 28, 4);
        std::memcpy(&n, rec, 4);
        std::memcpy(&rect, rec + 8, 8);
        // Dropping the low eight bits gives the input index, whether or not the tilt bit is set.
        const int32_t i = id >> 8;
        ASSERT_EQ(n, t.counts[size_t(i)]);
        int32_t p3[2];
        // The fourth corner is the rectangle's own (x, y) in both the upright and the tilted form,
        // so one check serves both Inits.
        std::memcpy(p3, rect + 24, 8);
        const ImageRect& r = t.rects[size_t(first[size_t(i)])];
        EXPECT_EQ(p3[0], r.x);
        EXPECT_EQ(p3[1], r.y);
      }
    }
}

// ---- evaluation ---------------------------------------------------------------------------

// Source, its upright integral and its tilted integral (val 0), int64.
struct Images {
  int w, h;
  std::vector<int> src;                  // w x h
  std::vector<int64_t> up, ti;           // (w+1)x(h+1), (w+2)x(h+2)
  // Sum of the source over the columns left of u and the rows above v, so row 0 and column 0 are
  // zero.
  int64_t U(int u, int v) const { return up[size_t(v) * (w + 1) + u]; }
  // Takes column, then row, like U, but its rows are w + 2 long. Mixing up the two strides would
  // read the wrong elements without any failure.
  int64_t T(int u, int v) const { return ti[size_t(v) * (w + 2) + u]; }
};

// Fills the source with values 0 to 255 from the seed and builds both integrals by recurrence. The
// same seed gives the same images, so a failing case can be repeated.
Images makeImages(int w, int h, uint32_t seed) {
  Images im{w, h, std::vector<int>(size_t(w) * h), {}, {}};
  std::mt19937 rng(seed);
  for (int& v : im.src) v = int(rng() % 256);
  // Row 0 and column 0 stay zero, which lets the recurrence start at 1 without special cases.
  im.up.assign(size_t(w + 1) * (h + 1), 0);
  for (int r = 1; r <= h; ++r)
    for (int c = 1; c <= w; ++c)
      im.up[size_t(r) * (w + 1) + c] = im.src[size_t(r - 1) * w + c - 1] + im.U(c - 1, r) +
                                       im.U(c, r - 1) - im.U(c - 1, r - 1);
  im.ti.assign(size_t(w + 2) * (h + 2), 0);
  // Columns outside the image count as 0, which the recurrence needs at c = w. Rows are not
  // checked; the loop only asks for 0 to h - 1.
  auto S = [&](int y, int x) { return (x >= 0 && x < w) ? im.src[size_t(y) * w + x] : 0; };
  // Each row is built from the two before it, so the rows must be filled in order. Rows 0 and 1
  // stay zero.
  for (int r = 2; r < h + 2; ++r) {
    // Writable access that hides the read-only T of Images inside this loop.
    auto T = [&](int c, int rr) -> int64_t& { return im.ti[size_t(rr) * (w + 2) + c]; };
    // The general step would need column -1 here. The edge column takes its value from its one
    // neighbour in the row above.
    T(0, r) = T(1, r - 1);
    for (int c = 1; c <= w; ++c)
      T(c, r) = T(c - 1, r - 1) + T(c + 1, r - 1) - T(c, r - 2) + S(r - 2, c - 1) + S(r - 2, c);
    // The same edge rule on the right, where the general step would need column w + 2.
    T(w + 1, r) = T(w, r - 1);
  }
  return im;
}

// Corner sums as the evaluations read them: upright on the upright integral
// at (x + px, y + py); tilted (mixed forms) on the tilted one, one row and
// column further.
struct Corners {
  // The order of the corners carries the signs +, -, -, + used when a rectangle is summed.
  int px[4], py[4];
};
// Upright corners run lower right, lower left, upper right, upper left; tilted ones bottom, left,
// right, top. The tilted rectangle (3, 0, 2, 1) gives (4, 3), (2, 1), (5, 2) and (3, 0).
Corners cornersOf(const ImageRect& r, bool tilted) {
  if (!tilted) return {{r.x + r.width, r.x, r.x + r.width, r.x}, {r.y + r.height, r.y + r.height, r.y, r.y}};
  const int x = r.x, y = r.y, w = r.width, h = r.height;
  return {{x + w - h, x - h, x + w, x}, {y + w + h, y + h, y + w, y}};
}

// The reference stage: exact integer rectangle sums, decisions by exact
// comparisons (the tests use integer weights, thresholds and a unit
// normalisation, so the float forms see the same numbers).
int64_t refStage(const Images& im, const Stage& st, const std::vector<bool>& tiltedCls, int x,
                 int y, bool mixed, int64_t nu, int scaleShift) {
  int64_t stage = 0;
  // Runs on across classifiers and is not reset, because the rectangles and weights are stored
  // flat.
  size_t rect = 0;
  for (size_t k = 0; k < st.counts.size(); ++k) {
    int64_t s = 0;
    for (int j = 0; j < st.counts[k]; ++j, ++rect) {
      // Tilting applies to a classifier as a whole, so all its rectangles use the same form.
      const Corners c = cornersOf(st.rects[rect], tiltedCls[k]);
      int64_t v[4];
      for (int q = 0; q < 4; ++q)
        v[q] = (mixed && tiltedCls[k]) ? im.T(x + 1 + c.px[q], y + 1 + c.py[q])
                                       : im.U(x + c.px[q], y + c.py[q]);
      // Corner values combine to the sum over the rectangle. In the mixed case a tilted 1x1
      // rectangle at (3, 0) covers two pixels: with the window at the origin it gives those of row
      // 1 in columns 3 and 4.
      s += int64_t(st.weights[rect]) * (v[0] - v[1] - v[2] + v[3]);
    }
    s = int64_t(uint64_t(s) << scaleShift);  // wraps, as the 64-bit sum does
    // The comparison is strict, so a sum equal to the scaled threshold adds the value above.
    stage += s < int64_t(st.thresholds[k]) * nu ? int64_t(st.below[k]) : int64_t(st.above[k]);
  }
  return stage;
}

// The same two integrals as float and as int32, so that each evaluation form can be compared with
// one reference.
struct PlaneSet {
  GuardedPlane<float> upF, tiF;
  GuardedPlane<int32_t> upI, tiI;
};

// Copies the integrals into planes. The conversion to float is exact: the largest image here, 400
// x 6, sums to at most 612,000, below the 2^24 up to which float holds every integer.
PlaneSet planesOf(const Images& im) {
  PlaneSet p{GuardedPlane<float>(im.w + 1, im.h + 1, 1), GuardedPlane<float>(im.w + 2, im.h + 2, 1),
             GuardedPlane<int32_t>(im.w + 1, im.h + 1, 1), GuardedPlane<int32_t>(im.w + 2, im.h + 2, 1)};
  p.upF.fill([&](int64_t x, int64_t y, int) { return float(im.U(int(x), int(y))); });
  p.upI.fill([&](int64_t x, int64_t y, int) { return int32_t(im.U(int(x), int(y))); });
  p.tiF.fill([&](int64_t x, int64_t y, int) { return float(im.T(int(x), int(y))); });
  p.tiI.fill([&](int64_t x, int64_t y, int) { return int32_t(im.T(int(x), int(y))); });
  return p;
}

Stage randomStage(std::mt19937& rng, int classifiers, int maxRects, int winW, int winH) {
  Stage st;
  for (int k = 0; k < classifiers; ++k) {
    // Between 1 and maxRects, since a classifier without rectangles is refused by the Inits.
    const int n = 1 + int(rng() % maxRects);
    st.counts.push_back(n);
    for (int j = 0; j < n; ++j) {
      const int w = 1 + int(rng() % 3), h = 1 + int(rng() % 3);
      // Leaves x + w and y + h at least one short of the window. For a window of 10 and w = 3, x
      // runs from 0 to 6. The window must be larger than 3, or the remainder could be taken by 0.
      const int x = int(rng() % (winW - w)), y = int(rng() % (winH - h));
      st.rects.push_back({x, y, w, h});
      // Whole weights from -3 to 3, zero included, which keep the reference exact.
      st.weights.push_back(float(int(rng() % 7) - 3));
    }
    // Whole thresholds from -200 to 200, so classifier sums can fall on either side.
    st.thresholds.push_back(float(int(rng() % 401) - 200));
    st.below.push_back(float(int(rng() % 11) - 5));
    st.above.push_back(float(int(rng() % 11) - 5));
  }
  return st;
}

TEST(HaarApply, PlainFormsAgainstReference) {
  std::mt19937 rng(4);
  const int W = 48, H = 24, win = 10;
  const Images im = makeImages(W, H, 1);
  const PlaneSet pl = planesOf(im);
  for (int trial = 0; trial < 6; ++trial) {
    // The first three trials stay within three rectangles per classifier; the later ones go up to
    // 11 and so reach the classifiers kept after the two- and three-rectangle groups.
    const Stage st = randomStage(rng, 3 + trial, trial < 3 ? 3 : 11, win, win);
    const std::vector<bool> upright(st.counts.size(), false);
    // All positions where the window fits: 39 x 15. The last column, 38 + 10 = 48, is the last one
    // of the integral.
    const ImageSize roi{W - win + 1, H - win + 1};
    // Form 0 takes float integrals and form 1 int32 integrals with a float state. Form 2 works in
    // int32 throughout and adds a scale factor.
    for (int form = 0; form < 3; ++form) {
      const DataType type = form == 2 ? DataType32s : DataType32f;
      StateMem m = makeState(st, type, roi);
      // Rows are three bytes longer than the region, so a write beyond the region's width would
      // show in the canaries checked below.
      GuardedPlane<uint8_t> mask(roi.width, roi.height, 1, roi.width + 3);
      // Zero marks positions to skip: they must stay 0 and not be counted. Survivors must keep the
      // value 7 rather than become some fixed flag.
      mask.fill([&](int64_t x, int64_t y, int) { return (x + y) % 5 == 0 ? 0 : 7; });
      GuardedPlane<float> nuF(roi.width, roi.height, 1);
      GuardedPlane<int32_t> nuI(roi.width, roi.height, 1);
      nuF.fill([](int64_t, int64_t, int) { return 1.0f; });
      nuI.fill([](int64_t, int64_t, int) { return 1; });
      // A whole number from -4 to 4, exact as float and as int32, that stage sums can equal.
      const int64_t thr = int64_t(rng() % 9) - 4;
      int32_t count = 0;
      StatusCode stt;
      if (form == 0)
        stt = oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), nuF.data(), nuF.step32(),
                                              mask.data(), mask.step32(), roi, &count, float(thr), m.state);
      else if (form == 1)
        stt = oxviApplyHaarClassifier_32s32f_C1R(pl.upI.data(), pl.upI.step32(), nuF.data(), nuF.step32(),
                                                 mask.data(), mask.step32(), roi, &count, float(thr), m.state);
      else
        stt = oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), nuI.data(), nuI.step32(),
                                                 mask.data(), mask.step32(), roi, &count, int32_t(thr),
                                                 m.state, -1);
      ASSERT_EQ(stt, StatusNoError);
      EXPECT_TRUE(mask.canariesIntact());
      int want = 0;
      for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
          const bool selected = (x + y) % 5 != 0;
          bool keep = false;
          if (selected) {
            // The 32s form is called with scale factor -1, which doubles the classifier sums;
            // hence a shift of 1 here.
            const int64_t stage = refStage(im, st, upright, x, y, false, 1, form == 2 ? 1 : 0);
            // Written as "not greater" so that a stage sum equal to the threshold survives.
            keep = !(thr > stage);
            want += keep;
          }
          EXPECT_EQ(mask.at(x, y), keep ? 7 : 0) << trial << " form " << form << " " << x << "," << y;
        }
      EXPECT_EQ(count, want) << trial << " form " << form;
    }
  }
}

TEST(HaarApply, MixedFormsAgainstReference) {
  std::mt19937 rng(12);
  const int W = 40, H = 30, win = 10;
  const Images im = makeImages(W, H, 2);
  const PlaneSet pl = planesOf(im);
  for (int trial = 0; trial < 4; ++trial) {
    // The smaller window leaves room for the shift by 3 below. With heights of at most 3, the left
    // corners x - h then stay at 0 or more.
    Stage st = randomStage(rng, 4, 3, win - 3, win - 3);
    // Shift every rectangle right so that tilted corners stay at or right of -1.
    for (ImageRect& r : st.rects) r.x += 3;
    std::vector<bool> tiltedCls(st.counts.size());
    std::vector<uint8_t> tiltMask(st.counts.size());
    // Alternates upright and tilted classifiers and swaps the roles with each trial: classifiers 1
    // and 3 tilt in even trials, 0 and 2 in odd ones.
    for (size_t k = 0; k < tiltedCls.size(); ++k) tiltedCls[k] = tiltMask[k] = (k + trial) % 2;
    // Tilted rectangles reach further down than upright ones, to y + w + h, here at most 9. Two
    // window sizes of margin keep these reads inside both integrals.
    const ImageSize roi{W - 2 * win, H - 2 * win};
    for (int form = 0; form < 3; ++form) {
      const DataType type = form == 2 ? DataType32s : DataType32f;
      StateMem m = makeState(st, type, roi);
      // The value 1 selects the top-corner form, the one cornersOf describes.
      ASSERT_EQ((type == DataType32f ? oxviTiltHaarFeatures_32f : oxviTiltHaarFeatures_32s)(
                    tiltMask.data(), 1, m.state),
                StatusNoError);
      GuardedPlane<uint8_t> mask(roi.width, roi.height, 1);
      mask.fill([](int64_t, int64_t, int) { return 1; });
      GuardedPlane<float> nuF(roi.width, roi.height, 1);
      GuardedPlane<int32_t> nuI(roi.width, roi.height, 1);
      nuF.fill([](int64_t, int64_t, int) { return 1.0f; });
      nuI.fill([](int64_t, int64_t, int) { return 1; });
      // Starts at a value no survivor count can have, so a call that leaves it alone would fail
      // the comparison.
      int32_t count = -1;
      StatusCode stt;
      if (form == 0)
        stt = oxviApplyMixedHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), pl.tiF.data(),
                                                   pl.tiF.step32(), nuF.data(), nuF.step32(), mask.data(),
                                                   mask.step32(), roi, &count, 0.0f, m.state);
      else if (form == 1)
        stt = oxviApplyMixedHaarClassifier_32s32f_C1R(pl.upI.data(), pl.upI.step32(), pl.tiI.data(),
                                                      pl.tiI.step32(), nuF.data(), nuF.step32(),
                                                      mask.data(), mask.step32(), roi, &count, 0.0f, m.state);
      else
        stt = oxviApplyMixedHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), pl.tiI.data(),
                                                      pl.tiI.step32(), nuI.data(), nuI.step32(),
                                                      mask.data(), mask.step32(), roi, &count, 0, m.state, 0);
      ASSERT_EQ(stt, StatusNoError);
      int want = 0;
      for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
          const bool keep = !(0 > refStage(im, st, tiltedCls, x, y, true, 1, 0));
          want += keep;
          EXPECT_EQ(mask.at(x, y), keep ? 1 : 0) << trial << " form " << form;
        }
      EXPECT_EQ(count, want);
    }
  }
}

// The 32f plain form's loop choice by the hint gives identical results.
TEST(HaarApply, HintsGiveIdenticalMasks) {
  std::mt19937 rng(8);
  const Images im = makeImages(60, 12, 3);
  const PlaneSet pl = planesOf(im);
  Stage st = randomStage(rng, 5, 3, 6, 6);
  // Fractional weights: the decisions then depend on every rounding.
  for (float& wt : st.weights) wt *= 0.37f;
  for (float& t : st.thresholds) t *= 0.11f;
  // All widths are odd, so a loop taking an even number of columns at a time has a remainder to
  // handle.
  for (int w : {1, 3, 5, 15, 17, 33}) {
    const ImageSize roi{w, 6};
    StateMem m = makeState(st, DataType32f, roi);
    // A quarter and an eighth of the region's pixels. For w = 33 they are 198 >> 2 = 49 and 198 >>
    // 3 = 24. The hints below take each value and the one just under it, besides zero and two
    // extremes.
    const int32_t A = (w * 6) >> 2, B = (w * 6) >> 3;
    std::vector<uint8_t> first;
    int32_t firstCount = -1;
    for (int32_t hint : {A, A - 1, B, B - 1, 0, 1 << 30, -(1 << 30)})
    for (bool vector : {false, true}) {
      // Holds the choice of kernel for this iteration, so each hint runs both ways.
      oxv::simd::ScopedKernelChoice choice(vector);
      GuardedPlane<uint8_t> mask(w, 6, 1);
      mask.fill([](int64_t x, int64_t y, int) { return (x * 7 + y) % 3 ? 5 : 0; });
      GuardedPlane<float> nu(w, 6, 1);
      // Alternates 1.0 and 1.5, so neighbouring columns compare with different scaled thresholds
      // and a mix-up of columns can change the mask.
      nu.fill([](int64_t x, int64_t, int) { return 1.0f + 0.5f * float(x % 2); });
      // The count goes both ways: it carries the hint in and the number of survivors out, so it
      // must be set again before each call.
      int32_t count = hint;
      ASSERT_EQ(oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), nu.data(), nu.step32(),
                                                mask.data(), mask.step32(), roi, &count, -1.0f, m.state),
                StatusNoError);
      // The first run, with hint A and `vector` false, becomes the reference for all later runs of
      // this width.
      if (firstCount < 0) {
        first = mask.pixels();
        firstCount = count;
      } else {
        EXPECT_EQ(mask.pixels(), first) << w << " hint " << hint;
        EXPECT_EQ(count, firstCount) << w << " hint " << hint;
      }
    }
  }
}

// Thresholds at the edge: a stage sum equal to the stage threshold survives,
// the next float above rejects; a classifier sum equal to t takes the value
// above; an all-zero mask counts nothing.
TEST(HaarApply, ThresholdEdges) {
  const Images im = makeImages(8, 8, 5);
  const PlaneSet pl = planesOf(im);
  // One classifier of one 1x1 rectangle: s = the pixel.
  const int px = im.src[0];
  // The classifier's threshold is the pixel itself, so s equals t and the stage sum is 5, the
  // value above, rather than 2.
  Stage st{{{0, 0, 1, 1}}, {1}, {1}, {float(px)}, {2}, {5}};
  StateMem m = makeState(st, DataType32f, {1, 1});
  float nu = 1.0f;
  // The second threshold is the next float after 5, the smallest step that must turn survival into
  // rejection.
  for (auto [thr, keep] : {std::pair{5.0f, true}, {std::nextafter(5.0f, 6.0f), false}}) {
    uint8_t mask = 9;
    int32_t count = 0;
    ASSERT_EQ(oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), &nu, 4, &mask, 1, {1, 1},
                                              &count, thr, m.state),
              StatusNoError);
    EXPECT_EQ(mask, keep ? 9 : 0);
    EXPECT_EQ(count, keep ? 1 : 0);
  }
  // With nothing selected, the 7 passed in must be replaced by 0 and not left or added to.
  uint8_t zero = 0;
  int32_t count = 7;
  ASSERT_EQ(oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), &nu, 4, &zero, 1, {1, 1},
                                            &count, 0.0f, m.state),
            StatusNoError);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(count, 0);
  // 32s: scale factor -3 compares eight times the sum.
  StateMem mi = makeState(Stage{{{0, 0, 1, 1}}, {1}, {1}, {float(8 * px)}, {2}, {5}}, DataType32s, {1, 1});
  for (auto [sf, want] : {std::pair{0, 2}, {-3, 5}}) {
    int32_t nui = 1, c = 0;
    uint8_t mk = 1;
    ASSERT_EQ(oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), &nui, 4, &mk, 1, {1, 1}, &c,
                                                 want, mi.state, sf),
              StatusNoError);
    EXPECT_EQ(mk, 1) << sf;  // the stage sum equals the threshold
    mk = 1;
    // One above the stage sum is the smallest integer threshold that rejects.
    ASSERT_EQ(oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), &nui, 4, &mk, 1, {1, 1}, &c,
                                                 want + 1, mi.state, sf),
              StatusNoError);
    EXPECT_EQ(mk, 0) << sf;
  }
  int32_t nui = 1, c = 0;
  uint8_t mk = 1;
  // A positive scale factor is refused.
  EXPECT_EQ(oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), &nui, 4, &mk, 1, {1, 1}, &c, 0,
                                               mi.state, 1),
            StatusBadArgument);
}

TEST(HaarApply, ChecksAndRefusals) {
  const Images im = makeImages(16, 16, 6);
  const PlaneSet pl = planesOf(im);
  Stage st{{{0, 0, 2, 2}}, {1}, {1}, {0}, {0}, {1}};
  StateMem m = makeState(st, DataType32f, {8, 8});
  // Tight 8 x 8 planes: 32 bytes per row here and 8 per row in the mask, the smallest steps the
  // region allows.
  std::vector<float> nu(64, 1.0f);
  std::vector<uint8_t> mask(64, 1);
  int32_t count = 3;
  const float* s = pl.upF.data();
  const int32_t ss = pl.upF.step32();
  // Fixes the stage threshold at 0 and exposes the arguments that the checks vary.
  auto apply = [&](const float* src, int32_t sstep, const float* n, int32_t nstep, uint8_t* mk, int32_t mstep,
                   ImageSize roi, int32_t* pos, HaarClassifierState* state) {
    return oxviApplyHaarClassifier_32f_C1R(src, sstep, n, nstep, mk, mstep, roi, pos, 0.0f, state);
  };
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 8, {8, 8}, &count, nullptr), StatusNullPointer);
  // The region is empty as well, so this shows that null pointers are reported before sizes.
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 8, {0, 8}, nullptr, m.state), StatusNullPointer);
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 8, {8, 0}, &count, m.state), StatusSizeError);
  // A row needs 8 x 4 = 32 bytes, so 28 is too short.
  EXPECT_EQ(apply(s, ss, nu.data(), 28, mask.data(), 8, {8, 8}, &count, m.state), StatusStepError);
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 7, {8, 8}, &count, m.state), StatusStepError);
  // 34 is long enough but not a multiple of the 4-byte element size, which has a code of its own.
  EXPECT_EQ(apply(s, ss, nu.data(), 34, mask.data(), 8, {8, 8}, &count, m.state), StatusStepAlignmentError);
  // None of the refused calls may have written the count.
  EXPECT_EQ(count, 3);
  // A null work area: -8 for the plain forms; the mixed forms run.
  std::vector<uint8_t> copy(m.mem.data(), m.mem.data() + m.size);
  void* null = nullptr;
  std::memcpy(m.mem.data() + 56, &null, 8);
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 8, {8, 8}, &count, m.state), StatusNullPointer);
  EXPECT_EQ(oxviApplyMixedHaarClassifier_32f_C1R(s, ss, pl.tiF.data(), pl.tiF.step32(), nu.data(), 32,
                                                 mask.data(), 8, {8, 8}, &count, 0.0f, m.state),
            StatusNoError);
  std::memcpy(m.mem.data(), copy.data(), copy.size());
  // A plain call on a state with a corner left of column 0 (x = 0, h = 1,
  // tilted): refused, mask and count untouched.
  Stage t{{{0, 0, 2, 1}}, {1}, {1}, {0}, {0}, {1}};
  StateMem mt = makeState(t, DataType32f, {8, 8}, true);
  // Count and mask are set afresh, because the mixed call above succeeded and wrote both.
  count = 11;
  std::fill(mask.begin(), mask.end(), 1);
  EXPECT_EQ(apply(s, ss, nu.data(), 32, mask.data(), 8, {8, 8}, &count, mt.state), StatusBadArgument);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(mask, std::vector<uint8_t>(64, 1));
  // The mask over the normalisation plane.
  auto* bytes = reinterpret_cast<uint8_t*>(nu.data());
  // The mask covers bytes 40 to 71 of the normalisation buffer, inside the 128 bytes that four of
  // its rows span.
  EXPECT_EQ(apply(s, ss, nu.data(), 32, bytes + 40, 8, {8, 4}, &count, m.state), StatusInPlaceNotSupported);
}

// A region wider than the state was sized for, with the state behind a
// guard page: the dense rows keep to buffers of their own.
TEST(HaarApply, WiderRegionThanSized) {
  std::mt19937 rng(30);
  const Images im = makeImages(400, 6, 7);
  const PlaneSet pl = planesOf(im);
  const Stage st = randomStage(rng, 3, 2, 5, 5);
  StateMem m = makeState(st, DataType32f, {1, 1});
  // The widest region that fits: 395 + 5 is the image width of 400, while the state was sized for
  // a single position.
  const ImageSize roi{395, 2};
  GuardedPlane<uint8_t> mask(roi.width, roi.height, 1);
  mask.fill([](int64_t, int64_t, int) { return 1; });
  GuardedPlane<float> nu(roi.width, roi.height, 1);
  nu.fill([](int64_t, int64_t, int) { return 1.0f; });
  int32_t count = 1 << 30;  // dense rows
  ASSERT_EQ(oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), nu.data(), nu.step32(),
                                            mask.data(), mask.step32(), roi, &count, 0.0f, m.state),
            StatusNoError);
  const std::vector<bool> upright(st.counts.size(), false);
  int want = 0;
  for (int y = 0; y < roi.height; ++y)
    for (int x = 0; x < roi.width; ++x) {
      const bool keep = !(0 > refStage(im, st, upright, x, y, false, 1, 0));
      want += keep;
      EXPECT_EQ(mask.at(x, y), keep ? 1 : 0);
    }
  EXPECT_EQ(count, want);
}

// Scale factors at the ends of the int32 range: the 64-bit sum is shifted
// left by -scaleFactor modulo 64 (INT32_MIN: 0, INT32_MIN + 1: 63), plain
// and mixed forms against the reference.
TEST(HaarApply, HostileScaleFactors) {
  std::mt19937 rng(77);
  const int W = 40, H = 30, win = 10;
  const Images im = makeImages(W, H, 9);
  const PlaneSet pl = planesOf(im);
  Stage st = randomStage(rng, 5, 3, win - 3, win - 3);
  // The same shift as in the mixed test, so the flagged classifiers can be tilted without a corner
  // falling too far left.
  for (ImageRect& r : st.rects) r.x += 3;
  std::vector<bool> tiltedCls(st.counts.size());
  std::vector<uint8_t> tiltMask(st.counts.size());
  for (size_t k = 0; k < tiltedCls.size(); ++k) tiltedCls[k] = tiltMask[k] = k % 2;
  const std::vector<bool> upright(st.counts.size(), false);
  const ImageSize roi{W - 2 * win, H - 2 * win};
  // Two states from one stage: tilting changes a state in place, and the plain form needs the
  // upright one.
  StateMem plainState = makeState(st, DataType32s, roi);
  StateMem mixedState = makeState(st, DataType32s, roi);
  ASSERT_EQ(oxviTiltHaarFeatures_32s(tiltMask.data(), 1, mixedState.state), StatusNoError);
  GuardedPlane<int32_t> nu(roi.width, roi.height, 1);
  nu.fill([](int64_t, int64_t, int) { return 1; });
  for (int32_t sf : {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2, -63, -64, -65, -32, -31, 0}) {
    // Negating as unsigned avoids the overflow that -INT32_MIN would be. Scale factors -63, -64
    // and -65 give shifts of 63, 0 and 1. At 63 only the lowest bit of a sum survives, as the
    // sign.
    const int shift = int((0u - uint32_t(sf)) & 63);
    for (bool mixed : {false, true}) {
      GuardedPlane<uint8_t> mask(roi.width, roi.height, 1);
      mask.fill([](int64_t, int64_t, int) { return 1; });
      int32_t count = -1;
      const StatusCode stt =
          mixed ? oxviApplyMixedHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), pl.tiI.data(),
                                                          pl.tiI.step32(), nu.data(), nu.step32(), mask.data(),
                                                          mask.step32(), roi, &count, 0, mixedState.state, sf)
                : oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), nu.data(), nu.step32(),
                                                     mask.data(), mask.step32(), roi, &count, 0,
                                                     plainState.state, sf);
      ASSERT_EQ(stt, StatusNoError) << sf;
      int want = 0;
      for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
          const bool keep = !(0 > refStage(im, st, mixed ? tiltedCls : upright, x, y, mixed, 1, shift));
          want += keep;
          ASSERT_EQ(mask.at(x, y), keep ? 1 : 0) << sf << " mixed " << mixed;
        }
      EXPECT_EQ(count, want) << sf;
    }
  }
}

// States a hostile caller passes: never initialised (zeroed, garbage), a
// first byte replaced, or copied to another address.  A state with
// classifiers whose layout is not one an Init leaves at that address is
// refused (-5) before any pointer in it is followed; a zeroed state holds no
// classifier (plain forms: no work area, -8).
TEST(HaarApply, HostileStates) {
  const Images im = makeImages(16, 16, 6);
  const PlaneSet pl = planesOf(im);
  // Classifier 0 has two rectangles and classifier 1 has one, so they are stored in input order
  // and the first record has a neighbouring rectangle entry to be pointed at wrongly.
  Stage st{{{0, 0, 2, 2}, {1, 1, 1, 1}, {2, 0, 1, 3}}, {2, 1}, {1, -2, 3}, {0, 1}, {0, 1}, {1, 2}};
  for (DataType type : {DataType32f, DataType32s}) {
    // One way of altering a state, with the code expected from each of the four kinds of call.
    struct Case {
      const char* what;
      int mode;  // 0 as initialised, 1 zeroed, 2 garbage, 3 first byte, 4 copied, 5 rectangle pointer
                 // moved, 6 count 0
      StatusCode plain, mixed, size, tilt;
    };
    const Case cases[] = {
        {"initialised", 0, StatusNoError, StatusNoError, StatusNoError, StatusNoError},
        {"zeroed", 1, StatusNullPointer, StatusNoError, StatusNoError, StatusNoError},
        {"garbage", 2, StatusBadArgument, StatusBadArgument, StatusBadArgument, StatusBadArgument},
        {"first byte 200", 3, StatusBadArgument, StatusBadArgument, StatusBadArgument, StatusBadArgument},
        {"copied", 4, StatusBadArgument, StatusBadArgument, StatusBadArgument, StatusBadArgument},
        {"rectangle pointer moved", 5, StatusBadArgument, StatusBadArgument, StatusBadArgument,
         StatusBadArgument},
        // No classifiers but a work area: the plain forms would write it.
        {"count 0, work area kept", 6, StatusBadArgument, StatusNoError, StatusNoError, StatusNoError},
    };
    for (const Case& c : cases) {
      // A fresh state per case, since the alterations below overwrite it.
      StateMem m = makeState(st, type, {8, 8});
      // A second buffer for the copied case. The bytes are the same there, but the stored
      // addresses still lead into the first buffer.
      GuardedBuffer other(size_t(m.size));
      uint8_t* s = m.mem.data();
      if (c.mode == 1) std::memset(s, 0, size_t(m.size));
      if (c.mode == 2) std::memset(s, 0x5A, size_t(m.size));
      // Changes the low byte of the classifier count from 2 to 200, which no longer agrees with
      // the rest of the layout.
      if (c.mode == 3) s[0] = 200;
      if (c.mode == 4) std::memcpy(other.data(), s, size_t(m.size)), s = other.data();
      // Moves the first record's pointer on by one 36-byte entry. It still points at a valid
      // rectangle inside the state, so a mere range check would accept it; the exact expected
      // position is what counts.
      if (c.mode == 5) {
        uint8_t* p;
        std::memcpy(&p, s + 64 + 8, 8);
        p += 36;
        std::memcpy(s + 64 + 8, &p, 8);
      }
      // Clears only the classifier count and leaves the work address as the Init set it, unlike
      // the zeroed case, where that address is null.
      if (c.mode == 6) std::memset(s, 0, 4);
      auto* state = reinterpret_cast<HaarClassifierState*>(s);
      GuardedPlane<uint8_t> mask(8, 8, 1);
      mask.fill([](int64_t, int64_t, int) { return 1; });
      GuardedPlane<float> nuF(8, 8, 1);
      GuardedPlane<int32_t> nuI(8, 8, 1);
      nuF.fill([](int64_t, int64_t, int) { return 1.0f; });
      nuI.fill([](int64_t, int64_t, int) { return 1; });
      int32_t count = 0;
      StatusCode plain, mixed;
      if (type == DataType32f) {
        plain = oxviApplyHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), nuF.data(), nuF.step32(),
                                                mask.data(), mask.step32(), {8, 8}, &count, 0.0f, state);
        mixed = oxviApplyMixedHaarClassifier_32f_C1R(pl.upF.data(), pl.upF.step32(), pl.tiF.data(),
                                                     pl.tiF.step32(), nuF.data(), nuF.step32(), mask.data(),
                                                     mask.step32(), {8, 8}, &count, 0.0f, state);
      } else {
        plain = oxviApplyHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), nuI.data(), nuI.step32(),
                                                   mask.data(), mask.step32(), {8, 8}, &count, 0, state, 0);
        mixed = oxviApplyMixedHaarClassifier_32s_C1RSfs(pl.upI.data(), pl.upI.step32(), pl.tiI.data(),
                                                        pl.tiI.step32(), nuI.data(), nuI.step32(), mask.data(),
                                                        mask.step32(), {8, 8}, &count, 0, state, 0);
      }
      // Only the codes are compared, so the plain and mixed calls can share one mask and one
      // count.
      EXPECT_EQ(plain, c.plain) << c.what << " " << type;
      EXPECT_EQ(mixed, c.mixed) << c.what << " " << type;
      ImageSize win{-1, -1};
      EXPECT_EQ((type == DataType32f ? oxviGetHaarClassifierSize_32f : oxviGetHaarClassifierSize_32s)(state, &win),
                c.size)
          << c.what;
      // No classifier is flagged, so an accepted call has nothing to change, and the code shows
      // only whether the state itself was accepted.
      const uint8_t none[2] = {0, 0};
      EXPECT_EQ((type == DataType32f ? oxviTiltHaarFeatures_32f : oxviTiltHaarFeatures_32s)(none, 1, state), c.tilt)
          << c.what;
    }
  }
}

}  // namespace
