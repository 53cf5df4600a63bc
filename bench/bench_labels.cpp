// Marker labelling against cv::connectedComponents (8u markers to 32s
// labels, 4 and 8 connectivity) on a few large blobs and on sparse noise;
// speckle marking against cv::filterSpeckles (same arguments) on a noisy
// disparity-like image, 8u and 16s; segment boundaries against one memcpy
// of the marker plane (no peer).  In-place cases restore their image outside
// the timed region before every call.
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "bench_common.h"
#include "labels_calls.h"

namespace oxvbench {
namespace {

// Selects the test pattern; its integer value is also part of the cache key in markers().
enum class Markers { kBlobs, kNoise };

const char* markersName(Markers m) { return m == Markers::kBlobs ? "blobs" : "noise"; }

// Blobs: forty filled discs of random values on a zero background, some
// overlapping.  Noise: 30% of the pixels nonzero, independently.
cv::Mat makeMarkers(Markers kind, Resolution r) {
  cv::Mat m(r.height, r.width, CV_8U, cv::Scalar(0));
  // A fixed seed gives the same image on every run, so timings and component counts can be
  // repeated.
  std::mt19937 rng(1729);
  if (kind == Markers::kBlobs) {
    // Disc radii grow with the image: the factor is 1 at 640 wide and 3 at 1920, where radii run
    // from 30 to 207. The lower bound of 1 keeps narrower images from getting a radius of zero.
    const int scale = std::max(1, r.width / 640);
    // Values run from 1 to 250, so a disc can never be drawn in the background value. Discs that
    // touch form one component for connectedComponents, which only tells zero from nonzero.
    for (int i = 0; i < 40; ++i)
      cv::circle(m, cv::Point(int(rng() % r.width), int(rng() % r.height)),
                 scale * (10 + int(rng() % 60)), cv::Scalar(1 + double(rng() % 250)), -1);
  } else {
    for (int y = 0; y < r.height; ++y) {
      uint8_t* row = m.ptr<uint8_t>(y);
      for (int x = 0; x < r.width; ++x) row[x] = rng() % 100 < 30 ? uint8_t(1 + rng() % 200) : 0;
    }
  }
  return m;
}

// Builds each pattern and size once and shares it between both sides. Map entries stay where they
// are, so earlier references survive later insertions; callers must treat the image as read-only.
const cv::Mat& markers(Markers kind, Resolution r) {
  static std::map<std::tuple<int, int, int>, cv::Mat> cache;
  const auto key = std::make_tuple(int(kind), r.width, r.height);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeMarkers(kind, r)).first;
  return it->second;
}

// 0 when both labellings split the image into the same components with the
// same count (their numbering may differ), else 1e9.
double partitionDiff(const cv::Mat& a, const cv::Mat& b, int countA, int countB) {
  // Two maps are needed to prove a one-to-one match. With a = 1, 1, 2 and b = 5, 5, 5, ab accepts
  // both 1 to 5 and 2 to 5, but ba already holds 5 to 1 when it meets 2, and so the merged
  // component is found.
  std::map<int32_t, int32_t> ab, ba;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x) {
      const int32_t p = a.at<int32_t>(y, x), q = b.at<int32_t>(y, x);
      // Background must match background first. emplace leaves an existing entry alone and returns
      // it, so one expression both records a new pair and checks a known one.
      if ((p == 0) != (q == 0) || ab.emplace(p, q).first->second != q ||
          ba.emplace(q, p).first->second != p)
        return 1e9;
    }
  // The reported count is a separate output, so it can be wrong even when the label planes agree.
  return countA == countB ? 0.0 : 1e9;
}

// Registers one pair per resolution for the given pattern and connectivity. Ours is verified by
// partition rather than by label value, since the two libraries may number components differently.
void registerLabels(Markers kind, int conn) {
  for (Resolution r : kResolutions) {
    const std::string name =
        std::string("label") + std::to_string(conn) + "_8u32s_" + markersName(kind);
    const std::string key = name + "/" + resolutionName(r);
    const int64_t pixels = int64_t(r.width) * r.height;
    registerPair(
        "labels", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = markers(kind, r);
          cv::Mat dst = makeDestination(r.width, r.height, CV_32S);
          const ImageSize roi = imageSize(src);
          int32_t size = 0;
          if (failed(state, oxviLabelMarkersGetBufferSize_8u32s_C1R(roi, &size),
                     "oxviLabelMarkersGetBufferSize_8u32s_C1R"))
            return;
          std::vector<uint8_t> buffer(static_cast<size_t>(size));
          int32_t number = 0;
          auto run = [&] {
            // The connectivity is passed as 0 for eight neighbours and 1 for four, whereas OpenCV
            // takes the numbers 8 and 4 themselves.
            return oxviLabelMarkers_8u32s_C1R(src.data, stepOf(src), dst.ptr<int32_t>(),
                                              stepOf(dst), roi, 1, 0x7FFFFFFE, conn == 8 ? 0 : 1,
                                              &number, buffer.data());
          };
          if (failed(state, run(), "oxviLabelMarkers_8u32s_C1R")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Mat peer;
                       const int n = cv::connectedComponents(src, peer, conn, CV_32S);
                       // connectedComponents counts the background as a label, so one is
                       // subtracted: a return of 41 means 40 components.
                       return partitionDiff(dst, peer, number, n - 1);
                     }));
          state.counters["components"] = number;
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          // Keeps OpenCV on one thread. The setting applies to the whole process, not just to this
          // benchmark.
          cv::setNumThreads(1);
          const cv::Mat& src = markers(kind, r);
          cv::Mat labels = makeDestination(r.width, r.height, CV_32S);
          timeLoop(state, [&] { cv::connectedComponents(src, labels, conn, CV_32S); });
          setPixels(state, pixels);
        });
  }
}

// A disparity-like image: a smooth surface (16 steps per unit for 16s) with
// small noise, 12% outliers and a few invalid (0) pixels.
template <class T>
cv::Mat makeDisparity(Resolution r) {
  // The random draws do not depend on T, so at one size the 8u and 16s images have their outliers
  // and zeros in the same places.
  cv::Mat d(r.height, r.width, CV_MAKETYPE(Elem<T>::depth, 1));
  std::mt19937 rng(99);
  const double scale = sizeof(T) == 1 ? 1.0 : 16.0;
  for (int y = 0; y < r.height; ++y) {
    T* row = d.ptr<T>(y);
    for (int x = 0; x < r.width; ++x) {
      // Three sine periods across the width and a slow cosine down the height keep the surface
      // between 20 and 100.
      double v = 60 + 25 * std::sin(x * 6.2831853 / r.width * 3) + 15 * std::cos(y * 0.01);
      // Outliers add 0 to 79 and other pixels 0 or 1. The maximum is therefore about 179, which
      // fits 8u, and 179 * 16 = 2864, which fits 16s, so nothing saturates.
      v += rng() % 100 < 12 ? double(rng() % 80) : double(rng() % 2);
      if (rng() % 64 == 0) v = 0;
      row[x] = cv::saturate_cast<T>(v * scale);
    }
  }
  return d;
}

template <class T>
const cv::Mat& disparity(Resolution r) {
  // Each instantiation of the template has a static cache of its own, so the key needs the size
  // but not the element type.
  static std::map<std::pair<int, int>, cv::Mat> cache;
  const auto key = std::make_pair(r.width, r.height);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, makeDisparity<T>(r)).first;
  return it->second;
}


// The largest region, in pixels, that still counts as a speckle. Both libraries get it, so their
// results stay comparable.
constexpr int kSpeckleSize = 100;

template <class T>
void registerSpeckles() {
  // One disparity unit in either format: 1 for 8u and 16 for 16s, in line with the scale in
  // makeDisparity. Without the factor, the one-unit noise would cut the 16s surface into small
  // pieces.
  const int32_t maxDiff = sizeof(T) == 1 ? 1 : 16;
  for (Resolution r : kResolutions) {
    const std::string name = std::string("speckles_") + Elem<T>::name;
    const std::string key = name + "/" + resolutionName(r);
    const int64_t pixels = int64_t(r.width) * r.height;
    registerPair(
        "labels", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = disparity<T>(r);
          // Marking overwrites its image, so it works on a clone; src is the shared cached image
          // and also the source for each restore.
          cv::Mat work = src.clone();
          int32_t size = 0;
          if (failed(state,
                     oxviMarkSpecklesGetBufferSize(imageSize(src), Elem<T>::dataType, 1, &size),
                     "oxviMarkSpecklesGetBufferSize"))
            return;
          std::vector<uint8_t> buffer(static_cast<size_t>(size));
          auto run = [&] {
            return labelcall::markSpeckles<T>(work.ptr<T>(), stepOf(work), imageSize(work), T(0),
                                              kSpeckleSize, T(maxDiff), NormKindL1, buffer.data());
          };
          if (failed(state, run(), "oxviMarkSpeckles")) return;
          // work holds the result of the checked run at this point. The comparison must stay ahead
          // of timeRestored, which overwrites work, and the peer starts from the untouched src.
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Mat peer = src.clone(), buf;
                       cv::filterSpeckles(peer, 0, kSpeckleSize, maxDiff, buf);
                       return maxAbsDiff(work, peer);
                     }));
          timeRestored(state, src, work, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          cv::setNumThreads(1);
          const cv::Mat& src = disparity<T>(r);
          // buf lives outside the timed call, so OpenCV can keep its scratch memory from one call
          // to the next.
          cv::Mat work = src.clone(), buf;
          timeRestored(state, src, work,
                       [&] { cv::filterSpeckles(work, 0, kSpeckleSize, maxDiff, buf); });
          setPixels(state, pixels);
        });
  }
}

// A labelled image: the blob markers (labels 1 .. 250 on a zero
// background), widened to 16u for the 16u case.
template <class T>
cv::Mat labelImage(Resolution r) {
  cv::Mat m;
  // Without a scale factor convertTo keeps the label values and only changes their width. The
  // result is a separate image, so callers cannot alter the cached markers through it.
  markers(Markers::kBlobs, r).convertTo(m, CV_MAKETYPE(Elem<T>::depth, 1));
  return m;
}

// NormKindL1 is named "bound4" and any other norm "bound8". No difference is reported; a second
// entry with the same name times a plain copy of the image.
template <class T>
void registerBoundaries(int norm) {
  for (Resolution r : kResolutions) {
    const std::string name =
        std::string("bound") + (norm == NormKindL1 ? "4_" : "8_") + Elem<T>::name;
    const int64_t pixels = int64_t(r.width) * r.height;
    registerSide("labels", name, r, "oxv", [=](benchmark::State& state) {
      const cv::Mat src = labelImage<T>(r);
      cv::Mat work = src.clone();
      // Labels stop at 250, so 255 cannot collide with one and marked boundary pixels stay
      // distinct from every segment.
      const T border = T(255);
      auto run = [&] {
        return labelcall::boundSegments<T>(work.ptr<T>(), stepOf(work), imageSize(work), border,
                                           norm);
      };
      if (failed(state, run(), "oxviBoundSegments")) return;
      // The marked image is no valid input for the next call, as its boundaries are already drawn,
      // so work is put back to src each time.
      timeRestored(state, src, work, run);
      setPixels(state, pixels);
    });
    registerSide("labels", name, r, "memcpy", [=](benchmark::State& state) {
      const cv::Mat src = labelImage<T>(r);
      cv::Mat dst = src.clone();
      // Counts the element size, so the 16u copy moves twice the bytes of the 8u one: 4147200 at
      // 1920 x 1080. Both images are freshly allocated and continuous, which lets one memcpy cover
      // all rows.
      const size_t bytes = src.total() * src.elemSize();
      timeLoop(state, [&] { std::memcpy(dst.data, src.data, bytes); });
      setPixels(state, pixels);
    });
  }
}

// Nothing reads this constant, hence the attribute; initialising it runs the registrations. Labels
// cover both patterns with both connectivities, speckles both element types, and boundaries 8u
// with both norms but 16u with NormKindInf only.
[[maybe_unused]] const bool registered = [] {
  for (Markers m : {Markers::kBlobs, Markers::kNoise}) {
    registerLabels(m, 4);
    registerLabels(m, 8);
  }
  registerSpeckles<uint8_t>();
  registerSpeckles<int16_t>();
  registerBoundaries<uint8_t>(NormKindL1);
  registerBoundaries<uint8_t>(NormKindInf);
  registerBoundaries<uint16_t>(NormKindInf);
  return true;
}();

}  // namespace
}  // namespace oxvbench
