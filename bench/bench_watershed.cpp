// Watershed of 8u sources (oxviSegmentWatershed_8u16u_C1IR), single thread,
// queue mode (norms 0, 1) and distance mode (norms 0 to 3), on a smooth
// image with 50 markers and on a maze with 50 markers in its corridors.
// No OpenCV call does this work: the bound is one memcpy of the source and
// marker bytes; cv::watershed on a three-channel copy with the same markers
// is reported for scale only.  The markers are restored outside the timed
// region before every call.
//
// The 32f watershed (oxviSegmentWatershed_32f16u_C1IR, norms 0 to 3) runs
// on the same scenes as floats against the same memcpy bound, up to
// 1920x1080.  Gradient
// segmentation (oxviSegmentGradient_8u_C3IR, norm 1, flag 0x40) runs on a
// smooth colour image (a colour map of the smooth scene) with the same 50
// markers against cv::watershed on the same 8UC3 image and CV_32S markers:
// both are priority floods over 256 levels of the largest channel
// difference.
#include <opencv2/imgproc.hpp>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

enum class Scene { kSmooth, kMaze };

const char* sceneName(Scene s) { return s == Scene::kSmooth ? "smooth" : "maze"; }

struct Input {
  cv::Mat src;      // 8u
  cv::Mat markers;  // 16u, labels 1 .. 50
};

Input makeInput(Scene scene, Resolution r) {
  std::mt19937 rng(50);
  Input in;
  if (scene == Scene::kSmooth) {
    cv::Mat f(r.height, r.width, CV_32F, cv::Scalar(0));
    for (int i = 0; i < 60; ++i) {
      cv::Mat blob(r.height, r.width, CV_32F, cv::Scalar(0));
      cv::circle(blob, cv::Point(int(rng() % r.width), int(rng() % r.height)),
                 r.width / 20 + int(rng() % (r.width / 10)), cv::Scalar(1.0), -1);
      f += blob * (0.5 + (rng() % 100) / 100.0);
    }
    cv::GaussianBlur(f, f, cv::Size(0, 0), r.width / 80.0);
    cv::normalize(f, f, 0, 255, cv::NORM_MINMAX);
    f.convertTo(in.src, CV_8U);
  } else {
    // Walls of 255 on a grid of 8-pixel cells, with random openings.
    in.src = cv::Mat(r.height, r.width, CV_8U, cv::Scalar(0));
    for (int y = 0; y < r.height; y += 8) in.src.row(y).setTo(255);
    for (int x = 0; x < r.width; x += 8) in.src.col(x).setTo(255);
    for (int y = 0; y < r.height; y += 8)
      for (int x = 0; x < r.width; x += 8) {
        if (rng() % 2 && x + 4 < r.width && y + 1 < r.height)
          in.src.at<uint8_t>(y, x + 4) = uint8_t(rng() % 40);
        else if (y + 4 < r.height && x + 1 < r.width)
          in.src.at<uint8_t>(y + 4, x) = uint8_t(rng() % 40);
      }
  }
  in.markers = cv::Mat(r.height, r.width, CV_16U, cv::Scalar(0));
  for (int i = 1; i <= 50; ++i) {
    int x, y;
    do {
      x = int(rng() % r.width);
      y = int(rng() % r.height);
    } while (in.src.at<uint8_t>(y, x) == 255);
    in.markers.at<uint16_t>(y, x) = uint16_t(i);
  }
  return in;
}

const Input& input(Scene s, Resolution r) {
  static std::map<std::tuple<int, int, int>, Input> cache;
  const auto key = std::make_tuple(int(s), r.width, r.height);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeInput(s, r)).first;
  return it->second;
}

void registerCase(Scene scene, bool queue, int norm) {
  for (Resolution r : kResolutions) {
    const std::string name = std::string(queue ? "queue" : "distance") + "_n" +
                             std::to_string(norm) + "_8u16u_" + sceneName(scene);
    const int64_t pixels = int64_t(r.width) * r.height;
    registerSide("watershed", name, r, "oxv", [=](benchmark::State& state) {
      const Input& in = input(scene, r);
      cv::Mat mk = in.markers.clone();
      const ImageSize roi = imageSize(in.src);
      int32_t size = 0;
      if (failed(state, oxviSegmentWatershedGetBufferSize_8u16u_C1R(roi, &size),
                 "oxviSegmentWatershedGetBufferSize_8u16u_C1R"))
        return;
      std::vector<uint8_t> buf(size);
      const int flag = queue ? WatershedFlagQueue : WatershedFlagDistance;
      const auto run = [&] {
        return oxviSegmentWatershed_8u16u_C1IR(in.src.data, stepOf(in.src),
                                               mk.ptr<uint16_t>(), stepOf(mk), roi, norm, flag,
                                               buf.data());
      };
      if (failed(state, run(), "oxviSegmentWatershed_8u16u_C1IR")) return;
      timeRestoredLoop(state, in.markers, mk, run);
      setPixels(state, pixels);
    });
    registerSide("watershed", name, r, "memcpy", [=](benchmark::State& state) {
      const Input& in = input(scene, r);
      cv::Mat s2 = in.src.clone(), m2 = in.markers.clone();
      timeLoop(state, [&] {
        std::memcpy(s2.data, in.src.data, size_t(pixels));
        std::memcpy(m2.data, in.markers.data, size_t(pixels) * 2);
      });
      setPixels(state, pixels);
    });
    registerSide("watershed", name, r, "cv", [=](benchmark::State& state) {
      const Input& in = input(scene, r);
      cv::Mat colour;
      cv::cvtColor(in.src, colour, cv::COLOR_GRAY2BGR);
      cv::Mat m32, work;
      in.markers.convertTo(m32, CV_32S);
      cv::setNumThreads(1);
      timeRestored(state, m32, work, [&] { cv::watershed(colour, work); });
      setPixels(state, pixels);
    });
  }
}

void registerCase32f(Scene scene, int norm) {
  for (Resolution r : kResolutions) {
    // Seconds a call at 3840x2160: the two smaller sizes tell the ratio.
    if (r.width > 1920) continue;
    const std::string name = "w32f_n" + std::to_string(norm) + "_32f16u_" + sceneName(scene);
    const int64_t pixels = int64_t(r.width) * r.height;
    registerSide("watershed", name, r, "oxv", [=](benchmark::State& state) {
      const Input& in = input(scene, r);
      cv::Mat src;
      in.src.convertTo(src, CV_32F, 1.0 / 255);
      cv::Mat mk = in.markers.clone();
      const ImageSize roi = imageSize(src);
      int32_t size = 0;
      if (failed(state, oxviSegmentWatershedGetBufferSize_32f16u_C1R(roi, &size),
                 "oxviSegmentWatershedGetBufferSize_32f16u_C1R"))
        return;
      std::vector<uint8_t> buf(size);
      const auto run = [&] {
        return oxviSegmentWatershed_32f16u_C1IR(src.ptr<float>(), stepOf(src), mk.ptr<uint16_t>(),
                                                stepOf(mk), roi, norm, WatershedFlagDistance,
                                                buf.data());
      };
      if (failed(state, run(), "oxviSegmentWatershed_32f16u_C1IR")) return;
      timeRestoredLoop(state, in.markers, mk, run);
      setPixels(state, pixels);
    });
    registerSide("watershed", name, r, "memcpy", [=](benchmark::State& state) {
      const Input& in = input(scene, r);
      std::vector<float> s1(static_cast<size_t>(pixels), 0.5f), s2(static_cast<size_t>(pixels));
      cv::Mat m2 = in.markers.clone();
      timeLoop(state, [&] {
        std::memcpy(s2.data(), s1.data(), size_t(pixels) * 4);
        std::memcpy(m2.data, in.markers.data, size_t(pixels) * 2);
      });
      setPixels(state, pixels);
    });
  }
}

void registerGradient() {
  for (Resolution r : kResolutions) {
    const int64_t pixels = int64_t(r.width) * r.height;
    const auto colourOf = [r] {
      cv::Mat colour;
      cv::applyColorMap(input(Scene::kSmooth, r).src, colour, cv::COLORMAP_JET);
      return colour;
    };
    registerSide("watershed", "gradient_n1_8u_C3_smooth", r, "oxv", [=](benchmark::State& state) {
      const cv::Mat colour = colourOf();
      cv::Mat markers;
      input(Scene::kSmooth, r).markers.convertTo(markers, CV_8U);
      cv::Mat mk = markers.clone();
      const ImageSize roi = imageSize(colour);
      int32_t size = 0;
      if (failed(state, oxviSegmentGradientGetBufferSize_8u_C3R(roi, &size),
                 "oxviSegmentGradientGetBufferSize_8u_C3R"))
        return;
      std::vector<uint8_t> buf(size);
      const auto run = [&] {
        return oxviSegmentGradient_8u_C3IR(colour.data, stepOf(colour), mk.data, stepOf(mk), roi,
                                           NormKindL1, WatershedFlagBorder4, buf.data());
      };
      if (failed(state, run(), "oxviSegmentGradient_8u_C3IR")) return;
      timeRestoredLoop(state, markers, mk, run);
      setPixels(state, pixels);
    });
    registerSide("watershed", "gradient_n1_8u_C3_smooth", r, "cv", [=](benchmark::State& state) {
      const cv::Mat colour = colourOf();
      cv::Mat m32, work;
      input(Scene::kSmooth, r).markers.convertTo(m32, CV_32S);
      cv::setNumThreads(1);
      timeRestored(state, m32, work, [&] { cv::watershed(colour, work); });
      setPixels(state, pixels);
    });
  }
}

const bool registered = [] {
  for (Scene s : {Scene::kSmooth, Scene::kMaze}) {
    registerCase(s, true, 1);
    registerCase(s, true, 0);
    for (int norm = 0; norm <= 3; ++norm) registerCase(s, false, norm);
    for (int norm = 0; norm <= 3; ++norm) registerCase32f(s, norm);
  }
  registerGradient();
  return true;
}();

}  // namespace
}  // namespace oxvbench
