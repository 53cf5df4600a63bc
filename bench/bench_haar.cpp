// One Haar classifier stage over a 1080p image: stages of classifiers of 2,
// 3 and 9 rectangles, on a dense mask (every pixel selected) and a sparse
// one (about 3% selected, in blocks of 32 x 32 pixels as the survivors of a
// cascade gather around objects), against one memcpy of the integral plane and the
// mask (no library runs the same operation).
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

void registerHaar() {
  const Resolution r{1920, 1080};
  const int win = 20;
  const ImageSize roi{r.width - win, r.height - win};
  const int64_t pixels = int64_t(roi.width) * roi.height;
  for (int rects : {2, 3, 9}) {
    for (bool dense : {true, false}) {
      const std::string name =
          "stage_" + std::to_string(rects) + "rect_" + (dense ? "dense" : "sparse");
      registerSide("haar", name, r, "oxv", [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, 1);
        cv::Mat sum;
        cv::integral(src, sum, CV_32F);
        // 20 classifiers of `rects` rectangles inside a 20 x 20 window.
        std::mt19937 rng(rects);
        std::vector<ImageRect> rc;
        std::vector<float> w, t, b, a;
        std::vector<int32_t> counts(20, rects);
        for (int k = 0; k < 20; ++k) {
          for (int j = 0; j < rects; ++j) {
            const int rw = 2 + int(rng() % 6), rh = 2 + int(rng() % 6);
            rc.push_back({int(rng() % (win - rw)), int(rng() % (win - rh)), rw, rh});
            w.push_back(j == 0 ? -1.0f : 2.0f);
          }
          t.push_back(float(int(rng() % 200)) - 100.0f);
          b.push_back(-1.0f);
          a.push_back(1.0f);
        }
        int32_t size = 0;
        if (failed(state, oxviHaarClassifierGetSize(DataType32f, roi, counts.data(), 20, &size),
                   "oxviHaarClassifierGetSize"))
          return;
        std::vector<uint8_t> mem(static_cast<size_t>(size));
        auto* st = reinterpret_cast<HaarClassifierState*>(mem.data());
        if (failed(state,
                   oxviHaarClassifierInit_32f(st, rc.data(), w.data(), t.data(), b.data(), a.data(),
                                              counts.data(), 20),
                   "oxviHaarClassifierInit_32f"))
          return;
        cv::Mat nu(roi.height, roi.width, CV_32F, cv::Scalar(1.0f));
        cv::Mat mask0(roi.height, roi.width, CV_8U), mask;
        std::mt19937 mr(7);
        std::vector<uint8_t> blocks(size_t((roi.width / 32 + 1) * (roi.height / 32 + 1)));
        for (uint8_t& bl : blocks) bl = mr() % 32 == 0;
        for (int y = 0; y < roi.height; ++y)
          for (int x = 0; x < roi.width; ++x)
            mask0.at<uint8_t>(y, x) = (dense || blocks[size_t((y / 32) * (roi.width / 32 + 1) + x / 32)]) ? 1 : 0;
        mask = mask0.clone();
        int32_t count = 0;
        auto run = [&] {
          mask0.copyTo(mask);
          count = dense ? int32_t(pixels) : 0;
          return oxviApplyHaarClassifier_32f_C1R(sum.ptr<float>(), stepOf(sum), nu.ptr<float>(), stepOf(nu),
                                                 mask.data, stepOf(mask), roi, &count, -1e9f, st);
        };
        if (failed(state, run(), "oxviApplyHaarClassifier_32f_C1R")) return;
        timeLoop(state, run);
        setPixels(state, pixels);
      });
      registerSide("haar", name, r, "memcpy", [=](benchmark::State& state) {
        const size_t bytes = size_t(r.width + 1) * (r.height + 1) * 4 + size_t(pixels);
        std::vector<uint8_t> x(bytes, 1), y(bytes);
        timeLoop(state, [&] { std::memcpy(y.data(), x.data(), bytes); });
        setPixels(state, pixels);
      });
    }
  }
}

const bool kRegistered = [] {
  registerHaar();
  return true;
}();

}  // namespace
}  // namespace oxvbench
