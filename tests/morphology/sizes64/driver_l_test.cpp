// The 64-bit driver: its own range checks, the pieces it hands on (through
// a recording entry table), the running region it writes into the caller's
// record, and the identity copy; and OpenCV as a peer of the members.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "morphology/morph_l_engine.h"
#include "morphology/morph_l_record.h"
#include "sizes64_support.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace mtest;

// Drives the 64-bit driver with a table whose entries log their sizes instead of filtering, so the
// split into pieces can be compared with lists worked out by hand. The entry is a plain function
// with nowhere to keep state, so it logs into namespace-level vectors that a test must clear
// before each driver call. The identity copy is checked apart from that table, byte for byte. When
// OpenCV is available, the members are also run on random images and must match cv::dilate and
// cv::erode exactly.
struct Piece {
  int64_t w, h, mw, mh;
  bool operator==(const Piece&) const = default;
};
std::vector<Piece> gPieces;
std::vector<ImageSizeL> gRunning;
ImageSizeL* gRecord = nullptr;

// Ignores the pixel pointers and steps, so the tests can pass regions far larger than their
// buffers. The record is sampled only while gRecord is set, which shows what the driver had
// written at the moment of this call.
void recordEntry(const void*, int64_t, void*, int64_t, const ImageSizeL* roi, const ImageSizeL* mask,
                 const uint8_t*, uint32_t, uint8_t*) {
  gPieces.push_back({roi->width, roi->height, mask->width, mask->height});
  if (gRecord) gRunning.push_back(*gRecord);
}

// Every slot gets the same entry, so a piece is logged whichever index the driver picks.
oxv::morph::MorphEntryTableL recordingTable() {
  oxv::morph::MorphEntryTableL t{};
  for (auto& e : t.entries) e = recordEntry;
  return t;
}

TEST(DriverL, RangeChecks) {
  const auto table = recordingTable();
  // The largest size and step accepted: 0x7FFFFFFE passes and 0x7FFFFFFF is refused.
  constexpr int64_t lim = 0x7FFFFFFE;
  struct Case {
    ImageSizeL roi, mask;
    int64_t srcStep, dstStep;
    StatusCode want;
  } cases[] = {
      {{lim + 1, 4}, {3, 3}, 64, 64, StatusSizeTooLarge},
      {{4, lim + 1}, {3, 3}, 64, 64, StatusSizeTooLarge},
      {{4, 4}, {lim + 1, 3}, 64, 64, StatusSizeTooLarge},
      {{4, 4}, {3, lim + 1}, 64, 64, StatusSizeTooLarge},
      {{lim + 1, 4}, {3, 3}, lim + 1, 64, StatusSizeTooLarge},  // sizes before steps
      {{4, 4}, {3, 3}, lim + 1, 64, StatusStepError},
      {{4, 4}, {3, 3}, 64, lim + 1, StatusStepError},
      {{lim, 4}, {3, 3}, lim, lim, StatusNoError},
      {{4, 4}, {3, 3}, lim, lim, StatusNoError},
  };
  uint8_t buffer[64];
  for (const Case& c : cases) {
    gPieces.clear();
    // A copy, because the driver writes the running region through this pointer.
    ImageSizeL roi = c.roi;
    // All sides in memory: one piece on the source, nothing copied.
    EXPECT_EQ(oxv::morph::dilateErodeDriverWith_L(table, buffer, c.srcStep, buffer + 1, c.dstStep, &roi,
                                                  &c.mask, 0xF0, nullptr, buffer, DataType8u, 1, 0,
                                                  buffer, 0),
              c.want);
    if (c.want == StatusNoError) {
      ASSERT_EQ(gPieces.size(), 1u);
      EXPECT_EQ(gPieces[0], (Piece{c.roi.width, c.roi.height, 3, 3}));
    } else {
      // A refused call must fail before the first piece is handed on.
      EXPECT_TRUE(gPieces.empty());
    }
  }
}

// The strips of a 5x5 mask on a 20x10 region and the running size the
// driver keeps in the caller's record, by in-memory sides.
TEST(DriverL, PiecesAndRunningRegion) {
  // A 5x5 mask reaches 2 pixels each way. With sides 0x00, two full-width strips take 2 rows each
  // (10 - 2 - 2 = 6), then two strips of the remaining 6 rows take 2 columns each (20 - 2 - 2 =
  // 16), which leaves 16x6.
  const auto table = recordingTable();
  struct Case {
    uint32_t sides;
    std::vector<Piece> pieces;
    std::vector<ImageSizeL> running;  // the record as each piece runs
  } cases[] = {
      {0x00,
       {{20, 2, 5, 5}, {20, 2, 5, 5}, {2, 6, 5, 5}, {2, 6, 5, 5}, {16, 6, 5, 5}},
       {{20, 10}, {20, 8}, {20, 6}, {18, 6}, {16, 6}}},
      {0x50, {{20, 2, 5, 5}, {2, 8, 5, 5}, {18, 8, 5, 5}}, {{20, 10}, {20, 8}, {18, 8}}},
      {0xF0, {{20, 10, 5, 5}}, {{20, 10}}},
  };
  // Pieces run before the record is updated for them: the record as each
  // piece runs is the region before that strip's cut.
  std::vector<uint8_t> src(64 * 64), buffer(1 << 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sides);
    gPieces.clear();
    gRunning.clear();
    ImageSizeL roi{20, 10};
    const ImageSizeL mask{5, 5};
    gRecord = &roi;
    // The source starts 4 rows down and 4 pixels in, more than the 2 the mask reaches.
    EXPECT_EQ(oxv::morph::dilateErodeDriverWith_L(table, src.data() + 64 * 4 + 4, 64, src.data(), 64, &roi,
                                                  &mask, c.sides | BorderReplicate, nullptr, buffer.data(),
                                                  DataType8u, 1, 1, src.data(), 0),
              StatusNoError);
    // roi ends with this iteration, so a pointer left set would dangle in the next test that uses
    // recordEntry.
    gRecord = nullptr;
    EXPECT_EQ(gPieces, c.pieces);
    ASSERT_EQ(gRunning.size(), c.running.size());
    for (size_t i = 0; i < gRunning.size(); ++i) {
      EXPECT_EQ(gRunning[i].width, c.running[i].width) << i;
      EXPECT_EQ(gRunning[i].height, c.running[i].height) << i;
    }
    // The last piece is not cut off the record, so the caller is left with that piece's size, 16x6
    // for sides 0x00.
    EXPECT_EQ(roi.width, c.pieces.back().w);
    EXPECT_EQ(roi.height, c.pieces.back().h);
  }
}

// The identity copy: width x the form's pixel bytes per row, nothing beyond.
TEST(DriverL, IdentityCopyByEntryIndex) {
  // Indexed by index % 16, so 16 to 31 repeat the sizes of 0 to 15. Every fourth entry is skipped
  // below and its value is never read.
  const int64_t bytesPerPixel[16] = {1, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 4, 16, 12, 12};
  for (int32_t index = 0; index < 32; ++index) {
    if (index % 4 == 3) continue;
    SCOPED_TRACE(index);
    const int64_t px = bytesPerPixel[index % 16], W = 5, H = 3;
    // The destination rows are 3 bytes longer than the copied width: at index 13, 16 x 5 = 80
    // bytes in a step of 83. A copy that runs past the row lands in that gap, which the canary
    // check covers.
    GuardedPlane<uint8_t> src(W * px, H, 1), dst(W * px, H, 1, W * px + 3);
    std::mt19937 rng(static_cast<uint32_t>(index));
    src.fill([&](int64_t, int64_t, int) { return rng() & 0xFF; });
    ASSERT_EQ(oxv::morph::morphIdentityCopy_L(src.data(), src.step(), dst.data(), dst.step(), W, H, index),
              StatusNoError);
    EXPECT_EQ(dst.pixels(), src.pixels());
    EXPECT_TRUE(dst.canariesIntact());
  }
}

#ifdef OXV_HAVE_OPENCV
// cv::dilate / cv::erode on the same image and mask, with the same border.
template <typename T, int CH>
void openCvPeer(Op op, int cvDepth) {
  const Mask masks[] = {rectMask(3, 3), rectMask(5, 5), cross3(), randomMask(7, 5, 21, 0.5), rectMask(1, 9)};
  const ImageSizeL roi{83, 47};
  std::mt19937 rng(3);
  cv::Mat img(static_cast<int>(roi.height), static_cast<int>(roi.width), CV_MAKETYPE(cvDepth, CH));
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols * CH; ++x) img.ptr<T>(y)[x] = randomValue<T>(rng);
  for (const Mask& m : masks)
    for (int kind : {BorderReplicate, BorderMirror, BorderConst}) {
      SCOPED_TRACE(testing::Message() << opName(op) << " " << m.name << " kind " << kind);
      cv::Mat k(m.h, m.w, CV_8U);
      for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) k.at<uint8_t>(y, x) = m.at(x, y) ? 1 : 0;
      // Four different values, so a border constant applied to the wrong channel shows up in the
      // multi-channel runs.
      const T value[4] = {static_cast<T>(40), static_cast<T>(41), static_cast<T>(42), static_cast<T>(43)};
      // BORDER_REFLECT_101 mirrors about the edge pixel without repeating it: left of a b c comes
      // b, not a.
      const int border = kind == BorderReplicate ? cv::BORDER_REPLICATE
                         : kind == BorderMirror  ? cv::BORDER_REFLECT_101
                                                 : cv::BORDER_CONSTANT;
      const cv::Scalar cvValue(value[0], value[1], value[2], value[3]);
      cv::Mat want;
      // The anchor is the middle cell, for example 3 for a side of 7.
      const cv::Point anchor((m.w - 1) / 2, (m.h - 1) / 2);
      if (op == kDilate) cv::dilate(img, want, k, anchor, 1, border, cvValue);
      else cv::erode(img, want, k, anchor, 1, border, cvValue);
      const SpecL spec = buildSpecL(roi, m);
      GuardedBuffer buffer(static_cast<size_t>(bufferSizeL(roi, m, dataTypeOf<T>(), CH)));
      cv::Mat got(img.rows, img.cols, img.type(), cv::Scalar::all(0));
      ASSERT_EQ((MembersL<T, CH>::run(op, img.ptr<T>(), static_cast<int64_t>(img.step[0]), got.ptr<T>(),
                                      static_cast<int64_t>(got.step[0]), &roi, static_cast<uint32_t>(kind),
                                      value, spec.spec(), buffer.data())),
                StatusNoError);
      // The infinity norm is the largest absolute difference over all channels, so zero demands
      // exact equality, for float too.
      ASSERT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0);
    }
}

TEST(DriverL, OpenCvPeer) {
  for (Op op : {kDilate, kErode}) {
    openCvPeer<uint8_t, 1>(op, CV_8U);
    openCvPeer<uint8_t, 3>(op, CV_8U);
    openCvPeer<uint16_t, 1>(op, CV_16U);
    openCvPeer<int16_t, 1>(op, CV_16S);
    openCvPeer<float, 1>(op, CV_32F);
    openCvPeer<float, 4>(op, CV_32F);
  }
}
#endif

}  // namespace
