// Layer down, 16u: cv::pyrDown as an independent peer (rate 2, the 1-4-6-4-1
// kernel, a reflected border, every second pixel of every second row), within
// one level; the exact checks are elsewhere.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "frame/simd.h"
#include "layer_down_run_util.h"

namespace {

using namespace pyrtest;

// A smooth image with texture: waves and a few sharp edges.
Image<uint16_t> scene(int64_t w, int64_t h, int32_t ch) {
  return waveScene<uint16_t>(w, h, ch, 30000, 20000, 9000);
}

TEST(LayerDownPeer, OpenCvPyrDown) {
  const int64_t sizes[][2] = {{640, 480}, {333, 97}, {64, 9}, {31, 40}, {7, 7}};
  for (const auto& sz : sizes)
    for (int32_t ch : {1, 3})
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const int64_t w = sz[0], h = sz[1];
        const Image<uint16_t> im = scene(w, h, ch);
        LaidSpec s = laySpec(form16u(ch), w, h, 2.0f, {1, 4, 6, 4, 1});
        const ImageSize d = downOf(w, h, 2.0f);
        auto sp = toPlane(im);
        oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, ch);
        ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{int32_t(w), int32_t(h)}, dst.data(),
                               dst.step32(), d, s.spec),
                  StatusNoError);
        const cv::Mat src(static_cast<int>(h), static_cast<int>(w), CV_MAKETYPE(CV_16U, ch),
                          const_cast<uint16_t*>(im.v.data()));
        cv::Mat ref;
        cv::pyrDown(src, ref, cv::Size(d.width, d.height), cv::BORDER_REFLECT_101);
        const std::vector<uint16_t> got = dst.pixels();
        EXPECT_LE(worstDifference(got, ref, d, ch), 1) << w << "x" << h << " C" << ch << " vector " << vector;
      }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
