// Flood fill against cv::floodFill with the same connectivity and no mask
// (plain fills: zero differences; range fills: FLOODFILL_FIXED_RANGE), on a
// uniform image, two-valued noise seeded in its largest region, and a maze
// of one-pixel corridors; gradient fills against its floating range (no
// FLOODFILL_FIXED_RANGE) on a smooth gradient (one region, the whole image)
// and on noise.  The image is restored outside the timed region before every
// call; the work buffer is allocated once.  OpenCV clears its own mask in
// every call, as the gradient fills clear theirs.
#include <map>
#include <opencv2/imgproc.hpp>
#include <random>
#include <tuple>
#include <vector>

#include "bench_common.h"
#include "maze.h"

namespace oxvbench {
namespace {

enum class Scene { kUniform, kNoise, kMaze };

const char* sceneName(Scene s) {
  switch (s) {
    case Scene::kUniform:
      return "uniform";
    case Scene::kNoise:
      return "noise";
    default:
      return "maze";
  }
}

// The class of every pixel (0: the seed's region class, 1: other) and the seed.
struct ClassMap {
  int width = 0, height = 0;
  std::vector<uint8_t> cls;
  cv::Point seed;
};

// The largest 4-connected region of class 0 (noise), found with a stack.
cv::Point largestRegionPixel(const ClassMap& m) {
  std::vector<int32_t> label(m.cls.size(), -1);
  std::vector<int64_t> stack;
  int64_t best = -1, bestSize = 0;
  for (int64_t i = 0; i < int64_t(m.cls.size()); ++i) {
    if (m.cls[i] != 0 || label[i] >= 0) continue;
    int64_t size = 0;
    stack.push_back(i);
    label[i] = 1;
    while (!stack.empty()) {
      const int64_t p = stack.back();
      stack.pop_back();
      ++size;
      const int x = int(p % m.width), y = int(p / m.width);
      const int64_t nb[4] = {x > 0 ? p - 1 : -1, x + 1 < m.width ? p + 1 : -1,
                             y > 0 ? p - m.width : -1, y + 1 < m.height ? p + m.width : -1};
      for (int64_t q : nb)
        if (q >= 0 && m.cls[q] == 0 && label[q] < 0) {
          label[q] = 1;
          stack.push_back(q);
        }
    }
    if (size > bestSize) {
      bestSize = size;
      best = i;
    }
  }
  return cv::Point(int(best % m.width), int(best / m.width));
}

ClassMap makeClassMap(Scene scene, int w, int h) {
  ClassMap m;
  m.width = w;
  m.height = h;
  m.cls.assign(size_t(w) * h, 0);
  std::mt19937 rng(4820);
  switch (scene) {
    case Scene::kUniform:
      m.seed = cv::Point(w / 2, h / 2);
      break;
    case Scene::kNoise:
      for (auto& c : m.cls) c = rng() % 100 < 40 ? 1 : 0;
      m.seed = largestRegionPixel(m);
      break;
    case Scene::kMaze: {
      // Cells at odd coordinates, walls between them carved by a randomised
      // depth-first walk.
      std::fill(m.cls.begin(), m.cls.end(), 1);
      carveMaze(m.cls.data(), w, h, rng);
      m.seed = cv::Point(1, 1);
      break;
    }
  }
  return m;
}

const ClassMap& classMap(Scene scene, Resolution r) {
  static std::map<std::tuple<int, int, int>, ClassMap> cache;
  const auto key = std::make_tuple(int(scene), r.width, r.height);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeClassMap(scene, r.width, r.height)).first;
  return it->second;
}

template <class T>
constexpr const char* typeName() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return "8u";
  else if constexpr (std::is_same_v<T, int32_t>)
    return "32s";
  else
    return "32f";
}

// The image of a class map: plain fills see class 0 as 0 and class 1 as 1;
// range fills see class 0 as 100 .. 104 and class 1 as 200, and take lower
// and upper differences of 4 around the seed (every class-0 value passes).
template <class T, int CH>
cv::Mat sceneImage(const ClassMap& m, bool range) {
  cv::Mat img(m.height, m.width, CV_MAKETYPE(cv::traits::Depth<T>::value, CH));
  std::mt19937 rng(7);
  for (int y = 0; y < m.height; ++y) {
    T* row = img.ptr<T>(y);
    for (int x = 0; x < m.width; ++x) {
      const int c = m.cls[size_t(y) * m.width + x];
      const int v = range ? (c ? 200 : 100 + int(rng() % 5)) : c;
      for (int k = 0; k < CH; ++k) row[x * CH + k] = T(v);
    }
  }
  if (range) {
    T* s = img.ptr<T>(m.seed.y) + m.seed.x * CH;
    for (int k = 0; k < CH; ++k) s[k] = T(102);
  }
  return img;
}

template <class T, int CH>
StatusCode oxvFill(int conn, bool range, T* img, int step, ImageSize roi, ImagePoint seed,
                   ConnectedComponent* region, uint8_t* buffer) {
  const T nv[3] = {T(50), T(50), T(50)}, diff[3] = {T(4), T(4), T(4)};
  if constexpr (std::is_same_v<T, uint8_t> && CH == 1) {
    if (range)
      return conn == 4 ? oxviFloodFill_Range4Con_8u_C1IR(img, step, roi, seed, nv[0], diff[0],
                                                         diff[0], region, buffer)
                       : oxviFloodFill_Range8Con_8u_C1IR(img, step, roi, seed, nv[0], diff[0],
                                                         diff[0], region, buffer);
    return conn == 4 ? oxviFloodFill_4Con_8u_C1IR(img, step, roi, seed, nv[0], region, buffer)
                     : oxviFloodFill_8Con_8u_C1IR(img, step, roi, seed, nv[0], region, buffer);
  } else if constexpr (std::is_same_v<T, uint8_t> && CH == 3) {
    return conn == 4 ? oxviFloodFill_4Con_8u_C3IR(img, step, roi, seed, nv, region, buffer)
                     : oxviFloodFill_8Con_8u_C3IR(img, step, roi, seed, nv, region, buffer);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return conn == 4 ? oxviFloodFill_4Con_32s_C1IR(img, step, roi, seed, nv[0], region, buffer)
                     : oxviFloodFill_8Con_32s_C1IR(img, step, roi, seed, nv[0], region, buffer);
  } else {
    static_assert(std::is_same_v<T, float> && CH == 1);
    if (range)
      return conn == 4 ? oxviFloodFill_Range4Con_32f_C1IR(img, step, roi, seed, nv[0], diff[0],
                                                          diff[0], region, buffer)
                       : oxviFloodFill_Range8Con_32f_C1IR(img, step, roi, seed, nv[0], diff[0],
                                                          diff[0], region, buffer);
    return conn == 4 ? oxviFloodFill_4Con_32f_C1IR(img, step, roi, seed, nv[0], region, buffer)
                     : oxviFloodFill_8Con_32f_C1IR(img, step, roi, seed, nv[0], region, buffer);
  }
}

int cvFill(cv::Mat& img, cv::Point seed, int conn, bool range, cv::Rect* rect) {
  const double d = range ? 4 : 0;
  return cv::floodFill(img, seed, cv::Scalar::all(50), rect, cv::Scalar::all(d), cv::Scalar::all(d),
                       conn | cv::FLOODFILL_FIXED_RANGE);
}

// The library's side of a case: the fill of a copy of src from the seed,
// checked once against the peer's fill of another copy (the same pixels,
// area and bounding rectangle), then timed with the copy restored.
// query(roi, &size) is the buffer size query; fill(img, step, roi, seed,
// region, buffer) the fill; peer(img, &rect) the peer's fill and its area.
template <class T, class Query, class Fill, class Peer>
void timeFill(benchmark::State& state, const std::string& key, const cv::Mat& src, ImagePoint seed,
              Query query, const char* queryName, Fill fill, const char* fillName, Peer peer) {
  cv::Mat work = src.clone();
  const ImageSize roi{src.cols, src.rows};
  int32_t size = 0;
  if (failed(state, query(roi, &size), queryName)) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  ConnectedComponent region{};
  auto run = [&] { return fill(work.ptr<T>(), stepOf(work), roi, seed, &region, buffer.data()); };
  src.copyTo(work);
  if (failed(state, run(), fillName)) return;
  reportDiff(state, cachedDiff(key, [&] {
               cv::Mat theirs = src.clone();
               cv::Rect rect;
               const int area = peer(theirs, &rect);
               const bool same = area == int(region.area) && rect.x == region.rect.x &&
                                 rect.y == region.rect.y && rect.width == region.rect.width &&
                                 rect.height == region.rect.height;
               return maxAbsDiff(work, theirs) + (same ? 0.0 : 1e9);
             }));
  state.counters["area"] = region.area;
  timeRestored(state, src, work, run);
  setPixels(state, int64_t(src.cols) * src.rows);
}

template <class T, int CH>
void registerFill(bool range, int conn, Scene scene) {
  for (Resolution r : kResolutions) {
    const std::string name = std::string(range ? "range" : "plain") + std::to_string(conn) + "_" +
                             typeName<T>() + "_" + channelName(CH) + "_" + sceneName(scene);
    const std::string key = name + "/" + resolutionName(r);
    const int64_t pixels = int64_t(r.width) * r.height;
    registerPair(
        "floodfill", name, r,
        [=](benchmark::State& state) {
          const ClassMap& m = classMap(scene, r);
          timeFill<T>(
              state, key, sceneImage<T, CH>(m, range), ImagePoint{m.seed.x, m.seed.y}, oxviFloodFillGetSize,
              "oxviFloodFillGetSize",
              [&](T* img, int step, ImageSize roi, ImagePoint seed, ConnectedComponent* region, uint8_t* buffer) {
                return oxvFill<T, CH>(conn, range, img, step, roi, seed, region, buffer);
              },
              "oxviFloodFill", [&](cv::Mat& img, cv::Rect* rect) { return cvFill(img, m.seed, conn, range, rect); });
        },
        [=](benchmark::State& state) {
          const ClassMap& m = classMap(scene, r);
          const cv::Mat src = sceneImage<T, CH>(m, range);
          cv::Mat work = src.clone();
          cv::Rect rect;
          timeRestored(state, src, work, [&] { cvFill(work, m.seed, conn, range, &rect); });
          setPixels(state, pixels);
        });
  }
}

// ---- gradient fills ----------------------------------------------------------------

enum class GradScene { kSmooth, kNoise };

// Smooth: a diagonal ramp from 0 to at most 250 whose neighbours differ by
// at most 1, within the tolerance 3 (one region, the whole image).  Noise:
// values 0 .. 15, tolerance 3.  32f: the same values in quarters.
template <class T, int CH>
cv::Mat gradImage(GradScene scene, Resolution r) {
  cv::Mat img(r.height, r.width, CV_MAKETYPE(cv::traits::Depth<T>::value, CH));
  std::mt19937 rng(5205);
  const int slope = (r.width + r.height + 8) / 240 + 1;
  for (int y = 0; y < r.height; ++y) {
    T* row = img.ptr<T>(y);
    for (int x = 0; x < r.width; ++x)
      for (int k = 0; k < CH; ++k) {
        const int v = scene == GradScene::kSmooth ? (x + y + 3 * k) / slope : int(rng() % 16);
        row[x * CH + k] = std::is_floating_point_v<T> ? T(float(v) * 0.25f) : T(v);
      }
  }
  return img;
}

template <class T>
T gradDiff() {
  if constexpr (std::is_floating_point_v<T>)
    return T(0.75f);
  else
    return T(3);
}

template <class T, int CH>
StatusCode oxvGrad(int conn, T* img, int step, ImageSize roi, ImagePoint seed,
                   ConnectedComponent* region, uint8_t* buffer) {
  const T nv[3] = {T(250), T(250), T(250)}, d[3] = {gradDiff<T>(), gradDiff<T>(), gradDiff<T>()};
  if constexpr (std::is_same_v<T, uint8_t> && CH == 1) {
    return conn == 4 ? oxviFloodFill_Grad4Con_8u_C1IR(img, step, roi, seed, nv[0], d[0], d[0],
                                                      region, buffer)
                     : oxviFloodFill_Grad8Con_8u_C1IR(img, step, roi, seed, nv[0], d[0], d[0],
                                                      region, buffer);
  } else if constexpr (std::is_same_v<T, uint8_t> && CH == 3) {
    return conn == 4
               ? oxviFloodFill_Grad4Con_8u_C3IR(img, step, roi, seed, nv, d, d, region, buffer)
               : oxviFloodFill_Grad8Con_8u_C3IR(img, step, roi, seed, nv, d, d, region, buffer);
  } else {
    static_assert(std::is_same_v<T, float> && CH == 1);
    return conn == 4 ? oxviFloodFill_Grad4Con_32f_C1IR(img, step, roi, seed, nv[0], d[0], d[0],
                                                       region, buffer)
                     : oxviFloodFill_Grad8Con_32f_C1IR(img, step, roi, seed, nv[0], d[0], d[0],
                                                       region, buffer);
  }
}

template <class T>
int cvGrad(cv::Mat& img, cv::Point seed, int conn, cv::Rect* rect) {
  const double d = double(gradDiff<T>());
  return cv::floodFill(img, seed, cv::Scalar::all(250), rect, cv::Scalar::all(d),
                       cv::Scalar::all(d), conn);
}

template <class T, int CH>
void registerGrad(int conn, GradScene scene) {
  for (Resolution r : kResolutions) {
    const std::string name = std::string("grad") + std::to_string(conn) + "_" + typeName<T>() +
                             "_" + channelName(CH) + "_" +
                             (scene == GradScene::kSmooth ? "smooth" : "noise");
    const std::string key = name + "/" + resolutionName(r);
    const int64_t pixels = int64_t(r.width) * r.height;
    const cv::Point seedPoint(r.width / 2, r.height / 2);
    registerPair(
        "floodfill", name, r,
        [=](benchmark::State& state) {
          timeFill<T>(
              state, key, gradImage<T, CH>(scene, r), ImagePoint{seedPoint.x, seedPoint.y}, oxviFloodFillGetSize_Grad,
              "oxviFloodFillGetSize_Grad",
              [&](T* img, int step, ImageSize roi, ImagePoint seed, ConnectedComponent* region, uint8_t* buffer) {
                return oxvGrad<T, CH>(conn, img, step, roi, seed, region, buffer);
              },
              "oxviFloodFill_Grad",
              [&](cv::Mat& img, cv::Rect* rect) { return cvGrad<T>(img, seedPoint, conn, rect); });
        },
        [=](benchmark::State& state) {
          const cv::Mat src = gradImage<T, CH>(scene, r);
          cv::Mat work = src.clone();
          cv::Rect rect;
          timeRestored(state, src, work, [&] { cvGrad<T>(work, seedPoint, conn, &rect); });
          setPixels(state, pixels);
        });
  }
}

[[maybe_unused]] const bool registered = [] {
  for (GradScene s : {GradScene::kSmooth, GradScene::kNoise}) {
    registerGrad<uint8_t, 1>(4, s);
    registerGrad<uint8_t, 1>(8, s);
    registerGrad<uint8_t, 3>(4, s);
    registerGrad<float, 1>(4, s);
    registerGrad<float, 1>(8, s);
  }
  for (Scene s : {Scene::kUniform, Scene::kNoise, Scene::kMaze}) {
    registerFill<uint8_t, 1>(false, 4, s);
    registerFill<uint8_t, 1>(false, 8, s);
    registerFill<uint8_t, 3>(false, 4, s);
    registerFill<int32_t, 1>(false, 4, s);
    registerFill<float, 1>(false, 4, s);
    registerFill<uint8_t, 1>(true, 4, s);
    registerFill<float, 1>(true, 4, s);
  }
  return true;
}();

}  // namespace
}  // namespace oxvbench
