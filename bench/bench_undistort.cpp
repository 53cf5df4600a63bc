// Lens undistortion against OpenCV: the radial undistortion with a work
// buffer against cv::undistort (which builds its maps and remaps inside the
// call), and the camera maps against cv::initUndistortRectifyMap (CV_32FC1),
// with and without tangential terms.
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"
#include "undistort_calls.h"

namespace oxvbench {
namespace {

// Registers paired undistortion benchmarks while the program's static objects are initialised; the
// measuring happens later, inside the registered closures. One camera model, scaled to the image
// size, feeds both sides of a pair, so they work on the same geometry. The oxvi side asks for its
// work buffer size, allocates it and makes one checked call before the timed loop, while the
// OpenCV side packs the same numbers into matrices.
struct Camera {
  float fx, fy, cx, cy, k1, k2, p1, p2;
};

Camera cameraFor(Resolution r) {
  // Both focal lengths come from the width, so pixels are square, and the centre is the middle of
  // the pixel grid: 640x480 gives fx = fy = 512, cx = 319.5, cy = 239.5.
  return {0.8f * r.width, 0.8f * r.width, 0.5f * r.width - 0.5f, 0.5f * r.height - 0.5f, -0.2f, 0.05f,
          0.001f, -0.0005f};
}

template <class T, int CH>
void registerRadial() {
  for (Resolution r : {Resolution{640, 480}, Resolution{1920, 1080}}) {
    const Camera c = cameraFor(r);
    const int type = CV_MAKETYPE(Elem<T>::depth, CH);
    const std::string name = std::string("radial_") + Elem<T>::name + "_" + channelName(CH);
    const int64_t pixels = int64_t(r.width) * r.height;
    // The closures capture by value, so each keeps its own copy of the resolution and camera after
    // the loop has moved on.
    registerPair(
        "undistort", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
          cv::Mat dst = makeDestination(r.width, r.height, type);
          int32_t size = 0;
          if (failed(state, oxviUndistortGetSize({r.width, r.height}, &size), "oxviUndistortGetSize")) return;
          std::vector<uint8_t> buf(static_cast<size_t>(size));
          auto run = [&] {
            return undistortcall::radial<T>(CH, src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst),
                                            {r.width, r.height}, c.fx, c.fy, c.cx, c.cy, c.k1, c.k2,
                                            buf.data());
          };
          // An untimed first call: a failing status ends the benchmark before anything is
          // measured.
          if (failed(state, run(), "oxviUndistortRadial")) return;
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
          cv::Mat dst = makeDestination(r.width, r.height, type);
          const cv::Mat K = (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
          // OpenCV orders the coefficients k1, k2, p1, p2; the zeros match the radial call, which
          // takes no tangential terms.
          const cv::Mat D = (cv::Mat_<double>(1, 4) << c.k1, c.k2, 0, 0);
          // Passing K again as the new camera matrix keeps the output's focal lengths and centre
          // equal to the input's.
          timeLoop(state, [&] { cv::undistort(src, dst, K, D, K); });
          setPixels(state, pixels);
        });
  }
}

void registerMaps() {
  for (Resolution r : {Resolution{640, 480}, Resolution{1920, 1080}}) {
    for (bool tangential : {false, true}) {
      const Camera c0 = cameraFor(r);
      Camera c = c0;
      // Both variants call the same map function; the radial one merely has zero p1 and p2.
      if (!tangential) c.p1 = c.p2 = 0;
      const int64_t pixels = int64_t(r.width) * r.height;
      registerPair(
          "undistort", tangential ? "map_tangential" : "map_radial", r,
          [=](benchmark::State& state) {
            cv::Mat mx = makeDestination(r.width, r.height, CV_32F), my = makeDestination(r.width, r.height, CV_32F);
            int32_t size = 0;
            if (failed(state, oxviUndistortGetSize({r.width, r.height}, &size), "oxviUndistortGetSize")) return;
            std::vector<uint8_t> buf(static_cast<size_t>(size));
            auto run = [&] {
              return oxviCreateMapCameraUndistort_32f_C1R(mx.ptr<float>(), stepOf(mx), my.ptr<float>(), stepOf(my),
                                                          {r.width, r.height}, c.fx, c.fy, c.cx, c.cy, c.k1, c.k2,
                                                          c.p1, c.p2, buf.data());
            };
            if (failed(state, run(), "oxviCreateMapCameraUndistort_32f_C1R")) return;
            timeLoop(state, run);
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat K = (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
            const cv::Mat D = (cv::Mat_<double>(1, 4) << c.k1, c.k2, c.p1, c.p2);
            cv::Mat m1, m2;
            // The empty matrix means no rectifying rotation. m1 and m2 are allocated by the first
            // call and reused afterwards, as size and type stay the same.
            timeLoop(state, [&] { cv::initUndistortRectifyMap(K, D, cv::Mat(), K, {r.width, r.height}, CV_32FC1, m1, m2); });
            setPixels(state, pixels);
          });
    }
  }
}

// The returned value only gives the constant an initialiser; the registrations are the point.
const bool kRegistered = [] {
  registerRadial<uint8_t, 1>();
  registerRadial<uint8_t, 3>();
  registerRadial<uint16_t, 1>();
  registerRadial<float, 1>();
  registerMaps();
  return true;
}();

}  // namespace
}  // namespace oxvbench
