// Morphological reconstruction by dilation, single thread, the four element
// types and both neighbourhoods, on two scenes: an h-dome (marker = limit - h
// on a smooth image, where most rows settle in the first passes) and a single
// seed at one end of a maze of eight vertical corridors (one more pass per
// corridor).
// No OpenCV call reconstructs: the reference side is memcpy of the bytes one
// pass moves (limit and marker in, marker out: one and a half planes copied),
// and the oxv side reports the passes run as the counter "passes".  The
// marker is restored outside the timed region before every call.
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "bench_common.h"
#include "morphology/reconstruct.h"
#include "reconstruct_members.h"

namespace oxvbench {
namespace {

enum class Scene { kDome, kMaze };

using rtest::Type;

struct Images {
  cv::Mat limit, marker;
};

template <class T>
Images scene(Scene s, Resolution r) {
  const int type = cv::DataType<T>::type;
  Images im;
  if (s == Scene::kDome) {
    cv::Mat noise(r.height, r.width, CV_32F);
    cv::RNG rng(51);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 1);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 8);
    cv::normalize(noise, noise, 40, 250, cv::NORM_MINMAX);
    noise.convertTo(im.limit, type);
    cv::Mat m;
    noise.convertTo(m, CV_32F);
    m -= 30;
    m.convertTo(im.marker, type);
  } else {
    // Eight vertical corridors, walls of 2 columns with a gap of 3 rows at
    // alternate ends: the seed at the top left reaches the last corridor only
    // after one pass per corridor, alternately down and up.
    im.limit = cv::Mat::zeros(r.height, r.width, type);
    im.marker = cv::Mat::zeros(r.height, r.width, type);
    const int period = r.width / 8;
    for (int y = 0; y < r.height; ++y) {
      T* row = im.limit.ptr<T>(y);
      for (int x = 0; x < r.width; ++x) {
        const int k = x / period, in = x % period;
        const bool wall = in >= period - 2 && k < 7;
        const bool gap = (k % 2 == 0) ? y >= r.height - 3 : y < 3;
        row[x] = (!wall || gap) ? T(200) : T(0);
      }
    }
    im.marker.ptr<T>(0)[0] = T(200);
  }
  return im;
}

template <class T>
void registerCase(Scene s, int norm) {
  for (const Resolution r : kResolutions) {
    const std::string name = std::string(s == Scene::kDome ? "dome" : "maze") + "_" +
                             Type<T>::kName + (norm == NormKindL1 ? "_n4" : "_n8");
    registerSide("reconstruct", name, r, "oxv", [=](benchmark::State& state) {
      const Images im = scene<T>(s, r);
      cv::Mat work = im.marker.clone();
      int32_t size = 0;
      oxviMorphReconstructGetBufferSize(ImageSize{r.width, r.height}, Type<T>::kCode, 1, &size);
      std::vector<uint8_t> buf(size);
      auto call = [&] {
        return rtest::call(rtest::kDilate, im.limit.ptr<T>(), stepOf(im.limit), work.ptr<T>(),
                           stepOf(work), ImageSize{r.width, r.height}, buf.data(), norm);
      };
      if (failed(state, call(), "reconstruct")) return;
      {
        cv::Mat counted = im.marker.clone();
        state.counters["passes"] = oxv::reconstruct::runSchedule(
            im.limit.ptr<T>(), stepOf(im.limit) / int32_t{sizeof(T)}, counted.ptr<T>(),
            stepOf(counted) / int32_t{sizeof(T)}, r.width, r.height, buf.data(), false,
            norm == NormKindInf);
      }
      timeRestoredLoop(state, im.marker, work, call);
      setPixels(state, int64_t{r.width} * r.height);
    });
    registerSide("reconstruct", name, r, "memcpy", [=](benchmark::State& state) {
      const size_t bytes = size_t(r.width) * r.height * sizeof(T) * 3 / 2;
      std::vector<uint8_t> src(bytes, 1), dst(bytes);
      timeLoop(state, [&] { std::memcpy(dst.data(), src.data(), bytes); });
      setPixels(state, int64_t{r.width} * r.height);
    });
  }
}

[[maybe_unused]] const bool registered = [] {
  for (Scene s : {Scene::kDome, Scene::kMaze})
    for (int norm : {NormKindL1, NormKindInf}) {
      registerCase<uint8_t>(s, norm);
      registerCase<uint16_t>(s, norm);
      registerCase<float>(s, norm);
      registerCase<double>(s, norm);
    }
  return true;
}();

}  // namespace
}  // namespace oxvbench
