// One-bit dilation and erosion against OpenCV on the unpacked image: the same
// mask anchored at ((w - 1) >> 1, (h - 1) >> 1), replicated or constant
// borders (the default border as 0 for dilation, 1 for erosion).
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "onebit_support.h"
#include "oxvcv.h"

namespace {

using namespace onebit;

// Builds random one-bit images and masks, runs the one-bit call on them and OpenCV on byte copies
// holding 0 or 1, then compares the results pixel by pixel. On such bytes maximum and minimum act
// as OR and AND, so the two results can be compared directly. The plain rows, mask sizes, border
// kinds and bit offsets are crossed in nested loops that share one seeded generator, so the inputs
// of a case depend on the cases run before it.
TEST(OneBitOpenCV, DilateErode) {
  std::mt19937 rng(4242);
  struct Case {
    int w, h, mw, mh;
    double density;
  };
  const Case cases[] = {{640, 480, 3, 3, 0.5}, {333, 211, 7, 7, 0.05}, {257, 99, 15, 15, 0.01},
                        {100, 300, 31, 1, 0.03}, {129, 140, 1, 31, 0.97}, {50, 9, 4, 6, 0.5},
                        {10, 40, 13, 5, 0.2}};
  for (const Case& c : cases)
    for (bool dilate : {true, false})
      for (int borderKind : {BorderReplicate, BorderDefault, BorderConst})
        for (int32_t bits : {0, 3}) {
          // The 3 spare bytes leave room for the bit offset: 640 columns at offset 7 end in byte
          // 80, inside a step of 83.
          const int64_t step = ((c.w + 7) >> 3) + 3;
          BitPlane src(Geometry{c.w, c.h, step, bits, 0, 0, 0, 0});
          BitPlane dst(Geometry{c.w, c.h, step, 7 - bits, 0, 0, 0, 0});
          // Sparse ones for dilation and sparse zeros for erosion keep large masks from turning
          // the whole result uniform.
          src.randomise(rng, dilate ? c.density : 1.0 - c.density);
          Mask m = randomMask(rng, c.mw, c.mh, c.mw * c.mh > 9 ? 0.5 : 1.0);
          // An all-zero mask would make the call copy the region instead of filtering it.
          m.bytes[0] = 1;
          Spec1u spec = makeSpec(m, c.w);
          ASSERT_EQ(spec.status, StatusNoError);
          const uint8_t value = borderKind == BorderConst ? 1 : 0;
          ASSERT_EQ(run1u(dilate, src.origin(), src.step32(), bits, dst.origin(), dst.step32(), 7 - bits,
                          {c.w, c.h}, static_cast<uint32_t>(borderKind), value, spec.get(), spec.buffer.data()),
                    StatusNoError);
          cv::Mat in(c.h, c.w, CV_8U), kernel(c.mh, c.mw, CV_8U), out;
          for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) in.at<uint8_t>(y, x) = src.get(x, y) ? 1 : 0;
          for (int j = 0; j < c.mh; ++j)
            for (int i = 0; i < c.mw; ++i) kernel.at<uint8_t>(j, i) = m.at(i, j) ? 1 : 0;
          // Even masks need the explicit anchor: 4x6 gives (1, 2), while OpenCV's default centre
          // would be (2, 3).
          const cv::Point anchor((c.mw - 1) >> 1, (c.mh - 1) >> 1);
          const int cvBorder = borderKind == BorderReplicate ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT;
          // Erosion with BorderDefault passes value 0 yet expects a border of 1, so the call must
          // not use the value there.
          const double constant = borderKind == BorderDefault ? (dilate ? 0 : 1) : value;
          if (dilate)
            cv::dilate(in, out, kernel, anchor, 1, cvBorder, cv::Scalar(constant));
          else
            cv::erode(in, out, kernel, anchor, 1, cvBorder, cv::Scalar(constant));
          int wrong = 0;
          for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) wrong += (dst.get(x, y) ? 1 : 0) != out.at<uint8_t>(y, x);
          EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " mask " << c.mw << "x" << c.mh << " dilate " << dilate
                              << " border " << borderKind << " bits " << bits;
        }
}

}  // namespace
#endif
