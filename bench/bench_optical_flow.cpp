// Pyramidal Lucas-Kanade tracking.
//
//   pyrlk_<type>_<n>pts   n points tracked from an image to the same image
//                         moved by (1.3, -0.7), window 21, levels 0..3, 30
//                         iterations, threshold 0.01; both sides get the same
//                         ready levels (OpenCV's without derivatives, so it
//                         makes its own, as this library does), against
//                         cv::calcOpticalFlowPyrLK; 16u and 32f timed alone
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <random>
#include <vector>

#include "bench_common.h"
#include "flow_calls.h"

namespace oxvbench {
namespace {

// Times sparse tracking between an image and a shifted copy of itself. scene builds and caches
// both pyramids and the random start points; makeLevels gives each level a border. Record then
// wraps the levels for the library without copying pixels, while OpenCV receives the same inner
// Mats. In the library's closure the order is fixed: records, state size, state init, one checked
// call, then the timed loop. Only 8u has an OpenCV side and a comparison.
constexpr int kWin = 21, kMaxLev = 3, kIter = 30;
constexpr float kThreshold = 0.01f;

// Levels of one image: 2x reductions, each inside a reflected border of the
// window's size (OpenCV's pyramid form).
struct Levels {
  // Each inner Mat is a view into the bordered Mat of the same index and shares its pixels, so the
  // pixels around an inner image are its border.
  std::vector<cv::Mat> bordered, inner;
};

Levels makeLevels(const cv::Mat& base) {
  Levels l;
  cv::Mat cur = base;
  for (int i = 0; i <= kMaxLev; ++i) {
    // Level 0 keeps the base size and each later level halves the one before: 640x480 gives
    // 320x240, 160x120 and 80x60.
    if (i > 0) {
      cv::Mat down;
      cv::pyrDown(cur, down);
      cur = down;
    }
    cv::Mat b;
    cv::copyMakeBorder(cur, b, kWin, kWin, kWin, kWin, cv::BORDER_REFLECT_101);
    l.bordered.push_back(b);
    // The view starts kWin rows and columns in and keeps the row step of the bordered image.
    l.inner.push_back(b(cv::Rect(kWin, kWin, cur.cols, cur.rows)));
  }
  return l;
}

struct Scene {
  Levels a, b;
  std::vector<cv::Point2f> points;
};

template <class T>
const Scene& scene(Resolution r, int count) {
  // References into a std::map stay valid when other entries are added, so closures can hold the
  // returned Scene while further scenes are built.
  static std::map<std::string, Scene> cache;
  const std::string key = std::string(Elem<T>::name) + resolutionName(r) + std::to_string(count);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Scene s;
  const cv::Mat first = makeImage<T>(r.width, r.height, 1);
  cv::Mat second;
  // warpAffine takes this as the map from source to destination: what lies at (100, 100) in first
  // appears at (101.3, 99.3) in second.
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 1.3, 0, 1, -0.7);
  cv::warpAffine(first, second, shift, first.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
  s.a = makeLevels(first);
  s.b = makeLevels(second);
  // The fixed seed gives the same points each time a scene is built.
  std::mt19937 g(7);
  // For a width of 640, x runs from 12 to 627. Half the window is 10 pixels, so at level 0 the
  // window around a start point lies inside the image.
  std::uniform_real_distribution<float> ux(12.0f, r.width - 13.0f), uy(12.0f, r.height - 13.0f);
  for (int i = 0; i < count; ++i) s.points.emplace_back(ux(g), uy(g));
  return cache.emplace(key, std::move(s)).first->second;
}

// A pyramid record over the inner levels.
struct Record {
  // rec is set up on mem and work, and its image pointers borrow from the Levels, so the Record
  // and its Scene must both outlive the tracking calls.
  std::vector<uint8_t> mem, work;
  PyramidRecord* rec = nullptr;
  Record(const Levels& l) {
    int32_t rs = 0, ws = 0;
    const ImageSize size{l.inner[0].cols, l.inner[0].rows};
    oxviPyramidGetSize(&rs, &ws, kMaxLev, size, 2.0f);
    mem.resize(rs);
    work.resize(ws);
    oxviPyramidInit(&rec, kMaxLev, size, 2.0f, mem.data(), work.data());
    // kMaxLev is the index of the last level, not a count, so the loop includes it and sets four
    // entries.
    for (int i = 0; i <= kMaxLev; ++i) {
      rec->pImage[i] = l.inner[i].data;
      // The step is in bytes and spans the borders too: a 640-pixel 8u level has rows of 640 + 2 *
      // 21 = 682 bytes.
      rec->pStep[i] = static_cast<int32_t>(l.inner[i].step[0]);
    }
  }
};

template <class T>
void registerTracking() {
  for (Resolution r : {Resolution{640, 480}, Resolution{1920, 1080}}) {
    for (int count : {500, 2000}) {
      const std::string name =
          std::string("pyrlk_") + Elem<T>::name + "_" + std::to_string(count) + "pts";
      auto oxvSide = [=](benchmark::State& state) {
        const Scene& s = scene<T>(r, count);
        Record ra(s.a), rb(s.b);
        const ImageSize roi{r.width, r.height};
        int32_t size = 0;
        if (failed(state, oxviOpticalFlowPyrLKGetSize(kWin, roi, Elem<T>::dataType, 0, &size),
                   "oxviOpticalFlowPyrLKGetSize"))
          return;
        std::vector<uint8_t> mem(size);
        OpticalFlowPyrLKState* st = nullptr;
        if (failed(state, flowcall::init<T>(&st, roi, kWin, 0, mem.data()),
                   "oxviOpticalFlowPyrLKInit"))
          return;
        std::vector<ImagePointF> prev, next;
        for (const cv::Point2f& p : s.points) prev.push_back({p.x, p.y});
        std::vector<int8_t> status(count);
        std::vector<float> err(count);
        auto run = [&] {
          // Every run starts again from the original points. Without this, a later run would begin
          // at the positions the previous one left in next and would time different work.
          next = prev;
          return flowcall::track<T>(ra.rec, rb.rec, prev.data(), next.data(), status.data(),
                                    err.data(), count, kWin, kMaxLev, kIter, kThreshold, st);
        };
        if (failed(state, run(), "oxviOpticalFlowPyrLK")) return;
        // cv::calcOpticalFlowPyrLK accepts 8-bit images only, so the other types are neither
        // compared nor paired.
        if constexpr (std::is_same_v<T, uint8_t>) {
          reportDiff(state, cachedDiff("pyrlk" + name + resolutionName(r), [&] {
                       std::vector<cv::Point2f> cnext;
                       std::vector<uchar> cst;
                       std::vector<float> cerr;
                       cv::calcOpticalFlowPyrLK(s.a.inner, s.b.inner, s.points, cnext, cst, cerr,
                                                cv::Size(kWin, kWin), kMaxLev,
                                                cv::TermCriteria(cv::TermCriteria::COUNT |
                                                                     cv::TermCriteria::EPS,
                                                                 kIter, kThreshold));
                       // Median distance of points both track.
                       std::vector<double> d;
                       // The two status codes have opposite senses: OpenCV sets 1 for a point it
                       // found, while 0 counts as tracked on the library's side.
                       for (int i = 0; i < count; ++i)
                         if (cst[i] == 1 && status[i] == 0)
                           d.push_back(std::hypot(cnext[i].x - next[i].x, cnext[i].y - next[i].y));
                       // With no point tracked by both, there is no median; the huge value keeps
                       // this from looking like perfect agreement.
                       if (d.empty()) return 1e9;
                       // A partial sort is enough to put the middle element in place. For an even
                       // count this is the upper one: of 0.1, 0.2, 0.3 and 0.4 it picks 0.3.
                       std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
                       return d[d.size() / 2];
                     }));
        }
        timeLoop(state, run);
        state.counters["points"] = count;
      };
      if constexpr (std::is_same_v<T, uint8_t>) {
        registerPair("opticalflow", name, r, oxvSide, [=](benchmark::State& state) {
          const Scene& s = scene<T>(r, count);
          std::vector<cv::Point2f> cnext;
          std::vector<uchar> cst;
          std::vector<float> cerr;
          const cv::TermCriteria crit(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, kIter,
                                      kThreshold);
          timeLoop(state, [&] {
            cv::calcOpticalFlowPyrLK(s.a.inner, s.b.inner, s.points, cnext, cst, cerr,
                                     cv::Size(kWin, kWin), kMaxLev, crit);
          });
          state.counters["points"] = count;
        });
      } else {
        registerSide("opticalflow", name, r, "oxv", oxvSide);
      }
    }
  }
}

const bool kRegistered = [] {
  registerTracking<uint8_t>();
  registerTracking<uint16_t>();
  registerTracking<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
