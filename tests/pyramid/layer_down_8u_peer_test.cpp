// Layer down, 8u: OpenCV as an independent peer at rate 2, within one level:
// cv::pyrDown (1-4-6-4-1, its default BORDER_REFLECT_101) on smooth scenes
// with edges and on random images, one and three channels; other kernels
// against cv::sepFilter2D in double precision with the same normalised taps,
// every second pixel of every second row, rounded.  The exact checks are in
// layer_down_8u_test.cpp.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "frame/simd.h"
#include "layer_down_run_util.h"

namespace {

using namespace pyrtest;

Image<uint8_t> scene(int64_t w, int64_t h, int32_t ch) { return waveScene<uint8_t>(w, h, ch, 120, 80, 35); }

// The library's destination at rate 2.
std::vector<uint8_t> layerDown(const Image<uint8_t>& im, const std::vector<double>& taps, ImageSize* d) {
  // Only one and three channels are handled: a count other than 1 falls through to the
  // three-channel form.
  const Form f = im.c == 1 ? k8uC1 : k8uC3;
  LaidSpec s = laySpec(f, im.w, im.h, 2.0f, taps);
  // A positive status passes here; a negative one fails the test.
  EXPECT_GE(s.status, 0);
  *d = downOf(im.w, im.h, 2.0f);
  auto sp = toPlane(im);
  oxvtest::GuardedPlane<uint8_t> dst(d->width, d->height, im.c);
  auto* spec = static_cast<PyramidLayerDownSpec*>(s.spec);
  const ImageSize roi{int32_t(im.w), int32_t(im.h)};
  const StatusCode st = im.c == 1 ? oxviPyramidLayerDown_8u_C1R(sp.data(), sp.step32(), roi, dst.data(), dst.step32(), *d, spec)
                                  : oxviPyramidLayerDown_8u_C3R(sp.data(), sp.step32(), roi, dst.data(), dst.step32(), *d, spec);
  EXPECT_EQ(st, StatusNoError);
  return dst.pixels();
}

// The Mat is a header over the image's own pixels, rows packed without padding, so the image must
// outlive it. The const_cast is sound as long as callers use it as a source.
cv::Mat matOf(const Image<uint8_t>& im) {
  return cv::Mat(static_cast<int>(im.h), static_cast<int>(im.w), CV_MAKETYPE(CV_8U, im.c),
                 const_cast<uint8_t*>(im.v.data()));
}

// Each size yields a wave scene and a random image, and the seed advances per size so no two
// random images share one.
std::vector<Image<uint8_t>> images(int32_t ch) {
  std::vector<Image<uint8_t>> out;
  const int64_t sizes[][2] = {{640, 480}, {333, 97}, {64, 9}, {31, 40}, {7, 7}, {6, 6}};
  uint32_t seed = 3;
  for (const auto& sz : sizes) {
    out.push_back(scene(sz[0], sz[1], ch));
    out.push_back(randomImage<uint8_t>(sz[0], sz[1], ch, seed++, 0, 256));
  }
  return out;
}

TEST(LayerDown8uPeer, OpenCvPyrDown) {
  for (int32_t ch : {1, 3})
    for (const Image<uint8_t>& im : images(ch))
      for (bool vector : {false, true}) {
        // Holds for the rest of the loop body, so the same image runs once with each kernel
        // choice.
        oxv::simd::ScopedKernelChoice choice(vector);
        ImageSize d{};
        const std::vector<uint8_t> got = layerDown(im, {1, 4, 6, 4, 1}, &d);
        cv::Mat ref;
        cv::pyrDown(matOf(im), ref, cv::Size(d.width, d.height), cv::BORDER_REFLECT_101);
        // One level of slack covers different rounding: an impulse of 16 under the centre tap is
        // 36 x 16 / 256 = 2.25, which pyrDown rounds to 2 and the one-pass halving to 3.
        EXPECT_LE(worstDifference(got, ref, d, ch), 1) << im.w << "x" << im.h << " C" << ch << " vector " << vector;
      }
}

TEST(LayerDown8uPeer, OpenCvSeparableFilter) {
  const std::vector<std::vector<double>> kernels = {
      {1, 2, 1}, {1, 2, 3, 2, 1}, {1, 6, 15, 20, 15, 6, 1}, {1, 3, 8, 14, 17, 14, 8, 3, 1}, {1, 1, 1}};
  for (const auto& taps : kernels)
    for (int32_t ch : {1, 3})
      for (const Image<uint8_t>& im : images(ch)) {
        // Nine taps skip 64 x 9, since 9 >= 9, while five taps still run on 6 x 6.
        if (int64_t(taps.size()) >= im.w || int64_t(taps.size()) >= im.h) continue;
        ImageSize d{};
        const std::vector<uint8_t> got = layerDown(im, taps, &d);
        // The taps as a spec holds them (Q13: (k << 14) / s >> 1), as weights.
        LaidSpec s = laySpec(ch == 1 ? k8uC1 : k8uC3, im.w, im.h, 2.0f, taps);
        const std::vector<int32_t> q = copyAsInt(ch == 1 ? k8uC1 : k8uC3, s);
        cv::Mat kernel(1, int(q.size()), CV_64F);
        // Weights come from the stored integers, not the ideal fractions: 1-1-1 is held as 2730
        // each, summing to 8190 rather than 8192.
        for (size_t i = 0; i < q.size(); ++i) kernel.at<double>(0, int(i)) = q[i] / 8192.0;
        cv::Mat src64, smooth;
        matOf(im).convertTo(src64, CV_MAKETYPE(CV_64F, ch));
        // Double output keeps the reference unrounded until the final conversion to bytes.
        cv::sepFilter2D(src64, smooth, CV_64F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::Mat ref(d.height, d.width, CV_MAKETYPE(CV_8U, ch));
        for (int i = 0; i < d.height; ++i)
          for (int e = 0; e < d.width * ch; ++e) {
            // Element e is channel e % ch of pixel e / ch, taken from source column 2 (e / ch):
            // with three channels, e = 7 reads element 13.
            const double v = smooth.ptr<double>(2 * i)[(e / ch) * 2 * ch + e % ch];
            // Clamping comes before the cast, which would otherwise wrap values outside 0 to 255.
            ref.ptr<uint8_t>(i)[e] = static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
          }
        EXPECT_LE(worstDifference(got, ref, d, ch), 1)
            << im.w << "x" << im.h << " C" << ch << " k" << taps.size();
      }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
