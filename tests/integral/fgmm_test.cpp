// Gaussian-mixture background model: the state size, the layout Init writes
// (read back through the header's documented offsets), the first frame, the
// learning-rate schedule read from the weight planes, a worked update,
// Background, check order and refusals, a buffer of exactly the reported
// size behind a guard page, and OpenCV's MOG2 as a behavioural peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/video/background_segm.hpp>
#endif

namespace {

using oxvtest::GuardedBuffer;

FGMMModel defaultModel() {
  FGMMModel m{};
  m.frameWindow = 10;
  m.componentCount = 3;
  m.initialVariance = 15.0f;
  m.minVariance = 4.0f;
  m.maxVariance = 75.0f;
  m.backgroundThreshold = 16.0f;
  m.backgroundRatio = 0.9f;
  m.matchThreshold = 9.0f;
  m.complexityReduction = 0.0f;
  m.shadowValue = 127;
  m.shadowDetection = 0;
  m.shadowTau = 0.5f;
  return m;
}

// A state buffer of exactly the reported size ending at a guard page, read
// back through the documented layout from its first 32-byte boundary.
struct State {
  int w, h, k;
  GuardedBuffer buf;
  State(int w_, int h_, int k_, const FGMMModel& m) : w(w_), h(h_), k(k_) {
    int32_t size = 0;
    EXPECT_EQ(oxviFGMMGetBufferSize_8u_C3R({w, h}, k, &size), StatusNoError);
    buf = GuardedBuffer(static_cast<size_t>(size));
    EXPECT_EQ(oxviFGMMInit_8u_C3R({w, h}, k, &m, buf.data()), StatusNoError);
  }
  uint8_t* a() {
    const uintptr_t u = reinterpret_cast<uintptr_t>(buf.data());
    return buf.data() + ((0 - u) & 31u);
  }
  template <typename T>
  T field(int offset) {
    T v;
    std::memcpy(&v, a() + offset, sizeof v);
    return v;
  }
  template <typename T>
  void setField(int offset, T v) {
    std::memcpy(a() + offset, &v, sizeof v);
  }
  uint8_t* counts() { return field<uint8_t*>(0x20); }
  float* weightPlane(int rank) { return field<float**>(0x58)[rank]; }
  float* vectorPlane(int slot) { return field<float**>(0x60)[slot]; }
  int32_t* slotPlane(int rank) { return field<int32_t**>(0x68)[rank]; }
  float weight(int rank, int p) { return weightPlane(rank)[p]; }
  const float* vector(int rank, int p) { return vectorPlane(slotPlane(rank)[p]) + 4 * p; }
  uint8_t* data() { return buf.data(); }
};

std::vector<uint8_t> frameOf(int w, int h, uint32_t seed) {
  std::vector<uint8_t> f(3 * w * h);
  std::mt19937 rng(seed);
  for (auto& v : f) v = static_cast<uint8_t>(rng());
  return f;
}

TEST(FGMM, BufferSize) {
  struct Row {
    ImageSize roi;
    int32_t k;
    bool nullSize;
    StatusCode status;
    int32_t size;
  };
  const Row rows[] = {
      {{1, 1}, 1, false, StatusNoError, 640},
      {{7, 3}, 2, false, StatusNoError, 1600},
      {{0, 1}, 0, true, StatusNullPointer, 0},
      {{0, 1}, 0, false, StatusSizeError, 0},
      {{4, -2}, 3, false, StatusSizeError, 0},
      {{4, 4}, 0, false, StatusBadArgument, 0},
      {{4, 4}, -3, false, StatusBadArgument, 0},
      {{4, 4}, 256, false, StatusBadArgument, 0},
      {{4, 4}, 255, false, StatusNoError, 0},
      {{1920, 1080}, 43, false, StatusNoError, 0},
      {{1920, 1080}, 44, false, StatusSizeTooLarge, 0},
      {{65536, 65536}, 1, false, StatusSizeTooLarge, 0},
  };
  for (const Row& r : rows) {
    int32_t size = -1;
    EXPECT_EQ(oxviFGMMGetBufferSize_8u_C3R(r.roi, r.k, r.nullSize ? nullptr : &size), r.status)
        << r.roi.width << "x" << r.roi.height << " k " << r.k;
    if (r.status != StatusNoError) EXPECT_EQ(size, -1);
    if (r.size != 0) EXPECT_EQ(size, r.size);
    // Every size covers the 128-byte header, counts, tables and 24 bytes a
    // pixel and component, from any start.
    if (r.status == StatusNoError) {
      const int64_t p = int64_t{r.roi.width} * r.roi.height;
      const int64_t need = 31 + 128 + ((p + 31) & ~31) + 3 * ((8 * r.k + 31) & ~31) + 24 * p * r.k;
      EXPECT_GE(size, need);
    }
  }
}

TEST(FGMM, InitLaysOutTheState) {
  FGMMModel m = defaultModel();
  m.shadowValue = 99;
  m.shadowTau = 0.25f;
  State s(5, 3, 4, m);
  EXPECT_EQ(s.field<uint32_t>(0x00), 0u);
  EXPECT_EQ(s.counts(), s.a() + 0x80);
  EXPECT_EQ(s.field<uint32_t>(0x28), m.frameWindow);
  EXPECT_EQ(s.field<float>(0x2C), m.initialVariance);
  EXPECT_EQ(s.field<float>(0x3C), m.backgroundRatio);
  EXPECT_EQ(s.field<float>(0x44), m.complexityReduction);
  EXPECT_EQ(s.field<uint32_t>(0x48), 4u);  // Init: the capacity
  EXPECT_EQ(s.field<uint8_t>(0x4C), 99);
  EXPECT_EQ(s.field<float>(0x50), 0.25f);
  EXPECT_EQ(s.field<uint32_t>(0x54), 4u);
  uint8_t* tables = s.a() + 0x80 + 32;  // 15 counts padded to 32
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.field<float**>(0x58)), tables);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.field<float**>(0x60)), tables + 32);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.field<float**>(0x68)), tables + 64);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.weightPlane(0)), tables + 96);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.weightPlane(1)), tables + 96 + 60);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.vectorPlane(0)), tables + 96 + 4 * 60);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s.slotPlane(0)), tables + 96 + 4 * 60 + 4 * 240);
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < 15; ++p) {
      ASSERT_EQ(s.slotPlane(k)[p], k);
      ASSERT_EQ(s.weight(k, p), 0.0f);
    }
  for (int p = 0; p < 15; ++p) EXPECT_EQ(s.counts()[p], 0);
}

TEST(FGMM, InitChecks) {
  const FGMMModel m = defaultModel();
  FGMMModel noWindow = m;
  noWindow.frameWindow = 0;
  std::vector<uint8_t> buf(4096, 0xEE);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({2, 2}, 2, nullptr, buf.data()), StatusNullPointer);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({0, 2}, 0, &m, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({0, 2}, 0, &m, buf.data()), StatusSizeError);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({2, 2}, 0, &m, buf.data()), StatusBadArgument);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({2, 2}, 256, &m, buf.data()), StatusBadArgument);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({2, 2}, 2, &noWindow, buf.data()), StatusBadArgument);
  EXPECT_EQ(oxviFGMMInit_8u_C3R({1920, 1080}, 44, &m, buf.data()), StatusSizeTooLarge);
  for (uint8_t v : buf) ASSERT_EQ(v, 0xEE);
}

// First frame: every pixel creates its first component (weight 1, the
// pixel's colour, the initial variance) and is foreground; with shadows on,
// non-black pixels are shadows and black ones foreground.
TEST(FGMM, FirstFrame) {
  const int w = 7, h = 3;
  for (const bool shadows : {false, true}) {
    FGMMModel m = defaultModel();
    m.shadowDetection = shadows ? 1 : 0;
    m.shadowTau = 1.0f;
    State s(w, h, 3, m);
    std::vector<uint8_t> frame = frameOf(w, h, 4);
    frame[0] = frame[1] = frame[2] = 0;  // one black pixel
    std::vector<uint8_t> mask(w * h, 1);
    ASSERT_EQ(oxviFGMMForeground_8u_C3R(frame.data(), 3 * w, mask.data(), w, {w, h}, s.data(),
                                        nullptr, -1.0),
              StatusNoError);
    EXPECT_EQ(s.field<uint32_t>(0), 1u);
    for (int p = 0; p < w * h; ++p) {
      const bool black = p == 0;
      EXPECT_EQ(mask[p], shadows && !black ? 127 : 255) << p;
      EXPECT_EQ(s.counts()[p], 1);
      EXPECT_EQ(s.weight(0, p), 1.0f);
      const float* v = s.vector(0, p);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(v[c], frame[3 * p + c]);
      EXPECT_EQ(v[3], 15.0f);
    }
    // Background of one frame is that frame.
    std::vector<uint8_t> bg(3 * w * h, 1);
    ASSERT_EQ(oxviFGMMBackground_8u_C3R(bg.data(), 3 * w, {w, h}, s.data()), StatusNoError);
    EXPECT_EQ(bg, frame);
  }
}

TEST(FGMM, BackgroundAfterInitIsBlack) {
  State s(6, 2, 2, defaultModel());
  std::vector<uint8_t> bg(3 * 6 * 2 + 5, 7);
  ASSERT_EQ(oxviFGMMBackground_8u_C3R(bg.data(), 3 * 6 + 5, {6, 2}, s.data()), StatusNoError);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 18; ++i) EXPECT_EQ(bg[y * 23 + i], 0);
  EXPECT_EQ(bg[18], 7);  // the gap between rows is not written
}

// The rate of frame f is read from the weight a new component gets: frames
// 1 .. f-1 show one colour, frame f another far away.
TEST(FGMM, LearningRateSchedule) {
  struct Row {
    double learningRate;
    uint32_t frameWindow;
    int frame;
    double rate;
  };
  const Row rows[] = {
      {-1.0, 10, 2, 1.0 / 4},  {-1.0, 10, 3, 1.0 / 6},   {-1.0, 10, 4, 1.0 / 8},
      {-1.0, 10, 5, 1.0 / 10}, {-1.0, 10, 7, 1.0 / 10},  {NAN, 10, 3, 1.0 / 6},
      {0.05, 10, 2, 0.05},     {0.05, 10, 4, 0.05},      {-1.0, 3, 2, 1.0 / 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.learningRate << " window " << r.frameWindow << " frame "
                                    << r.frame);
    FGMMModel m = defaultModel();
    m.frameWindow = r.frameWindow;
    State s(3, 2, 3, m);
    std::vector<uint8_t> a(18, 40), b(18, 200), mask(6);
    for (int f = 1; f <= r.frame; ++f)
      ASSERT_EQ(oxviFGMMForeground_8u_C3R(f < r.frame ? a.data() : b.data(), 9, mask.data(), 3,
                                          {3, 2}, s.data(), nullptr, r.learningRate),
                StatusNoError);
    const float rate = static_cast<float>(r.rate);
    for (int p = 0; p < 6; ++p) {
      ASSERT_EQ(s.counts()[p], 2);
      EXPECT_EQ(s.weight(1, p), rate);
      EXPECT_EQ(s.weight(0, p), 1.0f - rate);
      EXPECT_EQ(s.vector(1, p)[0], 200.0f);
      EXPECT_EQ(s.vector(0, p)[0], 40.0f);
    }
  }
  // The first call after Init uses 1 / min(2, frameWindow) whatever the rate given.
  State s(3, 2, 3, defaultModel());
  std::vector<uint8_t> b(18, 200), mask(6);
  ASSERT_EQ(oxviFGMMForeground_8u_C3R(b.data(), 9, mask.data(), 3, {3, 2}, s.data(), nullptr, 0.01),
            StatusNoError);
  EXPECT_EQ(s.weight(0, 0), 1.0f);  // a lone first component
}

// A pixel matching a component of weight 0.2 with a = 0.1 and no complexity
// reduction: 0.2 * 0.9 + 0.1 = 0.28 before normalisation; the mean moves by
// rho = a / w toward the pixel and the variance by rho * (D - v).
TEST(FGMM, WorkedUpdate) {
  FGMMModel m = defaultModel();
  State s(1, 1, 3, m);
  s.setField<uint32_t>(0, 1);  // one frame seen: the given rate serves
  s.counts()[0] = 2;
  s.weightPlane(0)[0] = 0.8f;
  s.weightPlane(1)[0] = 0.2f;
  float* far = s.vectorPlane(s.slotPlane(0)[0]);
  float* near = s.vectorPlane(s.slotPlane(1)[0]);
  const float farV[4] = {0, 0, 0, 10}, nearV[4] = {100, 102, 98, 20};
  std::memcpy(far, farV, 16);
  std::memcpy(near, nearV, 16);
  const uint8_t px[3] = {101, 100, 99};
  uint8_t mask = 0;
  ASSERT_EQ(oxviFGMMForeground_8u_C3R(px, 3, &mask, 1, {1, 1}, s.data(), nullptr, 0.1),
            StatusNoError);
  const float a = 0.1f, b = 1.0f - a;
  const float w0 = 0.8f * b, w1 = std::fma(0.2f, b, 0.0f) + a;
  EXPECT_NEAR(w1, 0.28f, 1e-7f);
  const float total = w0 + w1;
  EXPECT_EQ(s.counts()[0], 2);
  EXPECT_EQ(s.weight(0, 0), w0 / total);
  EXPECT_EQ(s.weight(1, 0), w1 / total);
  const float rho = a / w1;
  const float d[3] = {100.0f - 101, 102.0f - 100, 98.0f - 99};
  const float D = std::fma(d[2], d[2], std::fma(d[0], d[0], d[1] * d[1]));
  const float* v = s.vector(1, 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(v[c], std::fma(-rho, d[c], nearV[c]));
  EXPECT_EQ(v[3], std::max(4.0f, std::fma(D - 20.0f, rho, 20.0f)));
  // The weight before the near component (0.72) is below the ratio 0.9 and
  // the pixel lies within its background distance: background.
  EXPECT_EQ(mask, 0);
}

// With one component in use every unmatched pixel replaces it, weight 1.
TEST(FGMM, OneComponentReplaces) {
  FGMMModel m = defaultModel();
  State s(4, 1, 3, m);
  m.componentCount = 1;
  std::vector<uint8_t> mask(4);
  for (int f = 0; f < 5; ++f) {
    std::vector<uint8_t> frame(12, static_cast<uint8_t>(f % 2 ? 30 : 220));
    ASSERT_EQ(oxviFGMMForeground_8u_C3R(frame.data(), 12, mask.data(), 4, {4, 1}, s.data(), &m,
                                        -1.0),
              StatusNoError);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(s.counts()[p], 1);
      EXPECT_EQ(s.weight(0, p), 1.0f);
      EXPECT_EQ(s.vector(0, p)[0], frame[0]);
      EXPECT_EQ(mask[p], 255);
    }
  }
}

TEST(FGMM, ForegroundChecksAndRefusals) {
  FGMMModel m = defaultModel();
  State s(4, 3, 3, m);
  std::vector<uint8_t> frame = frameOf(4, 3, 1), mask(12, 9);
  const auto fg = [&](const uint8_t* src, int ss, uint8_t* dst, int ds, ImageSize roi,
                      uint8_t* st, const FGMMModel* model) {
    return oxviFGMMForeground_8u_C3R(src, ss, dst, ds, roi, st, model, -1.0);
  };
  FGMMModel tooMany = m, none = m, noWindow = m;
  tooMany.componentCount = 4;
  none.componentCount = 0;
  noWindow.frameWindow = 0;
  struct Row {
    const char* what;
    StatusCode got, expected;
  };
  const Row rows[] = {
      {"null source", fg(nullptr, 12, mask.data(), 4, {4, 3}, s.data(), &m), StatusNullPointer},
      {"null state", fg(frame.data(), 12, mask.data(), 4, {0, 3}, nullptr, &m), StatusNullPointer},
      {"zero step before size", fg(frame.data(), 0, mask.data(), 4, {0, 3}, s.data(), &m),
       StatusStepError},
      {"negative mask step", fg(frame.data(), 12, mask.data(), -4, {4, 3}, s.data(), &m),
       StatusStepError},
      {"width 0", fg(frame.data(), 12, mask.data(), 4, {0, 3}, s.data(), &m), StatusSizeError},
      {"another region size", fg(frame.data(), 12, mask.data(), 4, {4, 2}, s.data(), &m),
       StatusSizeError},
      {"componentCount above the capacity",
       fg(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), &tooMany), StatusBadArgument},
      {"componentCount 0", fg(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), &none),
       StatusBadArgument},
      {"frameWindow 0", fg(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), &noWindow),
       StatusBadArgument},
      {"mask inside the state", fg(frame.data(), 12, s.a() + 0x80, 4, {4, 3}, s.data(), &m),
       StatusInPlaceNotSupported},
      {"mask over the frame", fg(frame.data(), 12, frame.data() + 4, 4, {4, 3}, s.data(), &m),
       StatusInPlaceNotSupported},
      {"background inside the state",
       oxviFGMMBackground_8u_C3R(s.a() + 0x90, 12, {4, 3}, s.data()), StatusInPlaceNotSupported},
      {"background: another size", oxviFGMMBackground_8u_C3R(frame.data(), 12, {3, 3}, s.data()),
       StatusSizeError},
      {"background: null", oxviFGMMBackground_8u_C3R(nullptr, 12, {4, 3}, s.data()),
       StatusNullPointer},
      {"background: step 0", oxviFGMMBackground_8u_C3R(frame.data(), 0, {4, 3}, s.data()),
       StatusStepError},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
  // Nothing changed: no frame counted, no component, parameters kept.
  EXPECT_EQ(s.field<uint32_t>(0), 0u);
  EXPECT_EQ(s.field<uint32_t>(0x48), 3u);
  EXPECT_EQ(s.field<uint32_t>(0x28), 10u);
  for (int p = 0; p < 12; ++p) EXPECT_EQ(s.counts()[p], 0);
  for (uint8_t v : mask) EXPECT_EQ(v, 9);
  // A model passed with a frame replaces the stored parameters.
  FGMMModel two = m;
  two.componentCount = 2;
  two.backgroundRatio = 0.5f;
  ASSERT_EQ(fg(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), &two), StatusNoError);
  EXPECT_EQ(s.field<uint32_t>(0x48), 2u);
  EXPECT_EQ(s.field<float>(0x3C), 0.5f);
}

// States a hostile caller passes: memory no Init laid out, or a header whose
// count of components in use lies outside 1 .. capacity, is refused (-5)
// before a plane is touched; a copy of a state serves like the original.
TEST(FGMM, HostileStates) {
  const FGMMModel m = defaultModel();
  const std::vector<uint8_t> frame = frameOf(4, 3, 5);
  struct Case {
    const char* what;
    int mode;  // 0 as initialised, 1 garbage with the region size, 2 components in use 0,
               // 3 above capacity, 4 a table address moved, 5 the counts address moved
    StatusCode want;
  };
  const Case cases[] = {
      {"initialised", 0, StatusNoError},
      {"garbage with the region size", 1, StatusBadArgument},
      {"components in use 0", 2, StatusBadArgument},
      {"components in use above capacity", 3, StatusBadArgument},
      {"slot table moved", 4, StatusBadArgument},
      {"counts moved", 5, StatusBadArgument},
  };
  for (const Case& c : cases) {
    State s(4, 3, 3, m);
    if (c.mode == 1) {
      std::memset(s.a(), 0x5A, 128);
      s.setField<int32_t>(4, 4);
      s.setField<int32_t>(8, 3);
      s.setField<uint32_t>(0x54, 3);
      s.setField<uint32_t>(0x48, 3);
    }
    if (c.mode == 2) s.setField<uint32_t>(0x48, 0);
    if (c.mode == 3) s.setField<uint32_t>(0x48, 4);
    if (c.mode == 4) s.setField<uint8_t*>(0x68, s.field<uint8_t*>(0x68) + 32);
    if (c.mode == 5) s.setField<uint8_t*>(0x20, s.field<uint8_t*>(0x20) + 8);
    std::vector<uint8_t> mask(12, 9), back(36, 9);
    EXPECT_EQ(oxviFGMMForeground_8u_C3R(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), nullptr, -1.0),
              c.want)
        << c.what;
    EXPECT_EQ(oxviFGMMBackground_8u_C3R(back.data(), 12, {4, 3}, s.data()), c.want) << c.what;
    if (c.want != StatusNoError) {
      for (uint8_t v : mask) EXPECT_EQ(v, 9) << c.what;
      for (uint8_t v : back) EXPECT_EQ(v, 9) << c.what;
    }
  }
  // A copy at another address, as far from a 32-byte boundary, serves like
  // the original.
  State s(4, 3, 3, m);
  int32_t size = 0;
  ASSERT_EQ(oxviFGMMGetBufferSize_8u_C3R({4, 3}, 3, &size), StatusNoError);
  std::vector<uint8_t> mask(12), maskCopy(12), back(36), backCopy(36);
  ASSERT_EQ(oxviFGMMForeground_8u_C3R(frame.data(), 12, mask.data(), 4, {4, 3}, s.data(), nullptr, -1.0),
            StatusNoError);
  GuardedBuffer copy(static_cast<size_t>(size) + 31);
  uint8_t* at = copy.data() + ((reinterpret_cast<uintptr_t>(s.data()) - reinterpret_cast<uintptr_t>(copy.data())) & 31);
  std::memcpy(at, s.data(), static_cast<size_t>(size));
  const std::vector<uint8_t> next = frameOf(4, 3, 6);
  ASSERT_EQ(oxviFGMMForeground_8u_C3R(next.data(), 12, mask.data(), 4, {4, 3}, s.data(), nullptr, -1.0),
            StatusNoError);
  ASSERT_EQ(oxviFGMMForeground_8u_C3R(next.data(), 12, maskCopy.data(), 4, {4, 3}, at, nullptr, -1.0),
            StatusNoError);
  EXPECT_EQ(mask, maskCopy);
  ASSERT_EQ(oxviFGMMBackground_8u_C3R(back.data(), 12, {4, 3}, s.data()), StatusNoError);
  ASSERT_EQ(oxviFGMMBackground_8u_C3R(backCopy.data(), 12, {4, 3}, at), StatusNoError);
  EXPECT_EQ(back, backCopy);
}

// Steps wider than the rows, a static scene and a frame-size state behind
// the guard page: the model settles to background and Background gives
// the scene back.
TEST(FGMM, StaticSceneSettles) {
  const int w = 13, h = 5, srcStep = 3 * w + 7, dstStep = w + 3;
  FGMMModel m = defaultModel();
  State s(w, h, 5, m);
  std::vector<uint8_t> scene(srcStep * h), mask(dstStep * h, 0xAB);
  std::mt19937 rng(6);
  for (auto& v : scene) v = static_cast<uint8_t>(rng());
  for (int f = 0; f < 12; ++f)
    ASSERT_EQ(oxviFGMMForeground_8u_C3R(scene.data(), srcStep, mask.data(), dstStep, {w, h},
                                        s.data(), nullptr, -1.0),
              StatusNoError);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(mask[y * dstStep + x], 0);
    for (int x = w; x < dstStep; ++x) EXPECT_EQ(mask[y * dstStep + x], 0xAB);
  }
  std::vector<uint8_t> bg(srcStep * h, 0);
  ASSERT_EQ(oxviFGMMBackground_8u_C3R(bg.data(), srcStep, {w, h}, s.data()), StatusNoError);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 3 * w; ++i) EXPECT_EQ(bg[y * srcStep + i], scene[y * srcStep + i]);
}

#ifdef OXV_HAVE_OPENCV
// A noisy static scene with a moving square: after a warm-up the masks of
// MOG2 (same mixtures, thresholds, ratio and variances; no shadows) agree on
// all but a small share of the pixels.
TEST(FGMM, BehavesLikeMOG2) {
  const int w = 64, h = 48, frames = 60;
  FGMMModel m = defaultModel();
  m.frameWindow = 50;
  m.componentCount = 5;
  m.complexityReduction = 0.05f;
  State s(w, h, 5, m);
  cv::Ptr<cv::BackgroundSubtractorMOG2> peer = cv::createBackgroundSubtractorMOG2(50, 16, false);
  peer->setNMixtures(5);
  peer->setBackgroundRatio(0.9);
  peer->setVarThresholdGen(9);
  peer->setVarInit(15);
  peer->setVarMin(4);
  peer->setVarMax(75);
  peer->setComplexityReductionThreshold(0.05);
  cv::RNG rng(12);
  cv::Mat base(h, w, CV_8UC3);
  rng.fill(base, cv::RNG::UNIFORM, 30, 220);
  int64_t differ = 0, counted = 0, foreground = 0;
  for (int f = 0; f < frames; ++f) {
    cv::Mat noise(h, w, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 4);
    cv::Mat noisy = base + noise;
    const int x0 = (f * 3) % (w - 12), y0 = 10;
    noisy(cv::Rect(x0, y0, 12, 12)).setTo(cv::Scalar(250, 10, 250));
    cv::Mat theirs, ours(h, w, CV_8U);
    peer->apply(noisy, theirs);
    ASSERT_EQ(oxviFGMMForeground_8u_C3R(noisy.ptr(), static_cast<int>(noisy.step), ours.ptr(), w,
                                        {w, h}, s.data(), nullptr, -1.0),
              StatusNoError);
    if (f >= 20) {
      differ += cv::countNonZero(ours != theirs);
      foreground += cv::countNonZero(ours);
      counted += w * h;
    }
  }
  EXPECT_LT(static_cast<double>(differ) / counted, 0.01);
  EXPECT_GT(foreground, 0);  // the square is seen
}
#endif

}  // namespace

namespace {

// The per-target row and the plain row give the same state and masks on a
// stream that creates, matches, drops, replaces and tests for shadows.
TEST(FGMM, VectorAndPlainRowsAgree) {
  const int w = 23, h = 4;
  std::vector<std::vector<uint8_t>> states, masks;
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    FGMMModel m = defaultModel();
    m.complexityReduction = 0.05f;
    m.shadowDetection = 1;
    m.componentCount = 2;
    State s(w, h, 3, m);
    std::vector<uint8_t> allMasks;
    std::mt19937 rng(21);
    for (int f = 0; f < 25; ++f) {
      std::vector<uint8_t> frame(3 * w * h), mask(w * h);
      for (int i = 0; i < 3 * w * h; ++i)
        frame[i] = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 100 + (i % 7) + rng() % 3);
      if (f == 12) m.componentCount = 3;
      ASSERT_EQ(oxviFGMMForeground_8u_C3R(frame.data(), 3 * w, mask.data(), w, {w, h}, s.data(),
                                          f % 6 == 0 ? &m : nullptr, f < 10 ? -1.0 : 0.02),
                StatusNoError);
      allMasks.insert(allMasks.end(), mask.begin(), mask.end());
    }
    std::vector<uint8_t> bg(3 * w * h);
    ASSERT_EQ(oxviFGMMBackground_8u_C3R(bg.data(), 3 * w, {w, h}, s.data()), StatusNoError);
    allMasks.insert(allMasks.end(), bg.begin(), bg.end());
    // The counts, and the planes from the first weight plane to the end of
    // the last slot plane (the header and tables hold addresses).
    std::vector<uint8_t> bytes(s.counts(), s.counts() + w * h);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(s.weightPlane(0));
    const uint8_t* to = reinterpret_cast<const uint8_t*>(s.slotPlane(2) + w * h);
    bytes.insert(bytes.end(), from, to);
    states.push_back(bytes);
    masks.push_back(allMasks);
  }
  EXPECT_EQ(states[0], states[1]);
  EXPECT_EQ(masks[0], masks[1]);
}

}  // namespace
