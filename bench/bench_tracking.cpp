// Sub-pixel sampling and line sampling.
//
//   copy_<types>         oxviCopySubpix of a whole image shifted by (0.3, 0.7)
//                        against cv::getRectSubPix of the same patch; 16u
//                        against one memcpy of the destination's bytes
//   window_<types>_<d>   1000 windows of d x d around points spread over the
//                        image, some across its edges, against
//                        cv::getRectSubPix per window
//   line_8u_<C>          1000 segments between points spread over the image
//                        against a cv::LineIterator loop copying the pixels
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

#include "bench_common.h"
#include "subpix_calls.h"

namespace oxvbench {
namespace {

// Times sub-pixel copies of whole images, many small sub-pixel windows, and pixel sampling along
// line segments. Window centres and segment ends are drawn once at registration and captured by
// both sides, so they work on the same geometry. The oxv sides run once to check the status before
// they are timed, and the copies and windows that OpenCV can also do report their difference from
// it. Windows and segments are processed in batches of a thousand, and the rate counts the pixels
// of the whole batch.
constexpr Resolution kCopySizes[] = {{640, 480}, {1920, 1080}};
constexpr float kDx = 0.3f, kDy = 0.7f;

// The depth also serves as a Mat type below, because for one channel OpenCV's type code equals the
// depth.
template <class D>
constexpr int depthOf() {
  return Elem<D>::depth;
}

// The source is two pixels wider and higher than the copy, so that OpenCV
// takes its inside path and this library reads its extra column and row.
template <class S, class D>
void registerCopy(const char* name) {
  for (Resolution r : kCopySizes) {
    const int64_t pixels = int64_t(r.width) * r.height;
    // cv::getRectSubPix wants the centre of the patch, not its corner. For 640 x 480 that is
    // (319.5 + 0.3, 239.5 + 0.7) = (319.8, 240.2), which puts the first sample at (0.3, 0.7) as in
    // the oxv call. The last column then lies at 639.3 and needs source column 640, which the
    // wider source has.
    const cv::Point2f centre(kDx + (r.width - 1) * 0.5f, kDy + (r.height - 1) * 0.5f);
    const std::string key = std::string(name) + "/" + resolutionName(r);
    auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
      cv::getRectSubPix(src, cv::Size(r.width, r.height), centre, dst, depthOf<D>());
    };
    auto oxvSide = [=](benchmark::State& state) {
      const cv::Mat& src = sourceImage<S>(r.width + 2, r.height + 2, 1);
      cv::Mat dst = makeDestination(r.width, r.height, depthOf<D>());
      auto run = [&] {
        return subpixcall::copySubpix<S, D>(src.ptr<S>(), stepOf(src), dst.ptr<D>(), stepOf(dst),
                                            ImageSize{r.width, r.height}, kDx, kDy);
      };
      if (failed(state, run(), "oxviCopySubpix")) return;
      // runCv still compiles for 16u, but cv::getRectSubPix does not take 16u images, so the
      // comparison is skipped at run time.
      if (!std::is_same_v<S, uint16_t>) reportCvDiff(state, key, runCv, src, dst);
      timeLoop(state, run);
      setPixels(state, pixels);
    };
    // With no OpenCV peer for 16u, the case registers its two sides separately and puts a memory
    // copy in the second place.
    if constexpr (std::is_same_v<S, uint16_t>) {
      registerSide("tracking", name, r, "oxv", oxvSide);
      registerSide("tracking", name, r, "memcpy", [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<S>(r.width + 2, r.height + 2, 1);
        cv::Mat dst = makeDestination(r.width, r.height, depthOf<D>());
        // Sized by the destination. The source is two pixels larger each way, so the read stays
        // inside it; its rows do not line up with the destination's, as just the number of bytes
        // matters.
        const size_t bytes = dst.total() * dst.elemSize();
        timeLoop(state, [&] { std::memcpy(dst.data, src.data, bytes); });
        setPixels(state, pixels);
      });
    } else {
      registerPair("tracking", name, r, oxvSide, [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<S>(r.width + 2, r.height + 2, 1);
        cv::Mat dst = makeDestination(r.width, r.height, depthOf<D>());
        timeCv(state, runCv, src, dst, pixels);
      });
    }
  }
}

// Window centres: mostly inside, one in eight within half a window of an edge
// or beyond it.
std::vector<cv::Point2f> windowCentres(Resolution r, int d, int count) {
  // The fixed seed repeats the same points from run to run, which keeps timings comparable.
  std::mt19937 g(2024);
  std::uniform_real_distribution<float> ux(0.0f, float(r.width - 1)), uy(0.0f, float(r.height - 1));
  std::uniform_real_distribution<float> edge(-0.5f * d, 0.5f * d);
  std::vector<cv::Point2f> pts;
  for (int i = 0; i < count; ++i) {
    cv::Point2f p(ux(g), uy(g));
    // Indices 0, 16, 32 move to the left edge and 8, 24, 40 to the right one, with an offset of up
    // to half a window: 10.5 pixels either way for d = 21.
    if (i % 8 == 0) p.x = (i % 16 == 0 ? 0.0f : float(r.width - 1)) + edge(g);
    // Likewise, indices 4, 20, 36 go to the top edge and 12, 28, 44 to the bottom. No index meets
    // both conditions, so a point is moved in one direction at most.
    if (i % 8 == 4) p.y = (i % 16 == 4 ? 0.0f : float(r.height - 1)) + edge(g);
    pts.push_back(p);
  }
  return pts;
}

template <class S, class D>
void registerWindows(const char* types) {
  const Resolution r{640, 480};
  constexpr int kCount = 1000;
  for (int d : {21, 31}) {
    const std::string name = std::string("window_") + types + "_" + std::to_string(d);
    const std::vector<cv::Point2f> pts = windowCentres(r, d, kCount);
    const std::string key = name;
    registerPair(
        "tracking", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<S>(r.width, r.height, 1);
          // One tall image holds the windows stacked on each other. For d = 21 it has 21000 rows,
          // and window 3 starts at row 63.
          cv::Mat dst = makeDestination(d, d * kCount, depthOf<D>());
          const ImageSize sr{src.cols, src.rows}, dr{d, d};
          auto run = [&] {
            // The statuses are folded together with |=, so the loop visits all windows instead of
            // leaving at the first one that reports something.
            StatusCode st = StatusNoError;
            ImagePoint lo, hi;
            for (int i = 0; i < kCount; ++i)
              st |= subpixcall::copyIntersect<S, D>(src.ptr<S>(), stepOf(src), sr,
                                                    dst.ptr<D>(i * d), stepOf(dst), dr,
                                                    ImagePointF{pts[i].x, pts[i].y}, &lo, &hi);
            return st;
          };
          if (failed(state, run(), "oxviCopySubpixIntersect")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Mat ref(d * kCount, d, depthOf<D>());
                       for (int i = 0; i < kCount; ++i) {
                         // A header onto rows of ref, not a copy. Its size and type already match
                         // the patch, so OpenCV keeps the buffer and writes into ref; with another
                         // type it would allocate a new one and leave ref unfilled.
                         cv::Mat w = ref.rowRange(i * d, (i + 1) * d);
                         cv::getRectSubPix(src, cv::Size(d, d), pts[i], w, depthOf<D>());
                       }
                       return maxAbsDiff(dst, ref);
                     }));
          timeLoop(state, run);
          setPixels(state, int64_t(kCount) * d * d);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<S>(r.width, r.height, 1);
          // One preallocated image per window, so that no allocation falls inside the timed loop.
          std::vector<cv::Mat> wins(kCount);
          for (cv::Mat& w : wins) w = makeDestination(d, d, depthOf<D>());
          timeLoop(state, [&] {
            for (int i = 0; i < kCount; ++i)
              cv::getRectSubPix(src, cv::Size(d, d), pts[i], wins[i], depthOf<D>());
          });
          setPixels(state, int64_t(kCount) * d * d);
        });
  }
}

// The ends are drawn inside the image, so no segment is clipped, and the lengths computed here
// hold on both sides.
template <int CH>
void registerLines() {
  const Resolution r{1920, 1080};
  constexpr int kCount = 1000;
  std::mt19937 g(77);
  std::vector<cv::Point> a(kCount), b(kCount);
  int64_t total = 0;
  for (int i = 0; i < kCount; ++i) {
    a[i] = cv::Point(int(g() % r.width), int(g() % r.height));
    b[i] = cv::Point(int(g() % r.width), int(g() % r.height));
    // An 8-connected line has as many pixels as its longer extent plus one for the far end: (2, 3)
    // to (10, 7) gives max(8, 4) + 1 = 9.
    total += std::max(std::abs(a[i].x - b[i].x), std::abs(a[i].y - b[i].y)) + 1;
  }
  const std::string name = std::string("line_8u_") + channelName(CH);
  registerPair(
      "tracking", name, r,
      [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
        // Room for the segments packed end to end, with CH bytes per pixel.
        std::vector<uint8_t> out(size_t(total) * CH);
        auto run = [&] {
          StatusCode st = StatusNoError;
          uint8_t* d = out.data();
          for (int i = 0; i < kCount; ++i) {
            const ImagePoint p{a[i].x, a[i].y}, q{b[i].x, b[i].y};
            st |= CH == 1 ? oxviSampleLine_8u_C1R(src.data, stepOf(src), imageSize(src), d, p, q)
                          : oxviSampleLine_8u_C3R(src.data, stepOf(src), imageSize(src), d, p, q);
            // Has to advance by the same length formula that total uses; a different step would
            // make segments overlap or run past the end of out.
            d += (std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)) + 1) * CH;
          }
          return st;
        };
        if (failed(state, run(), "oxviSampleLine")) return;
        timeLoop(state, run);
        setPixels(state, total);
      },
      [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
        std::vector<uint8_t> out(size_t(total) * CH + 64);
        timeLoop(state, [&] {
          uint8_t* d = out.data();
          for (int i = 0; i < kCount; ++i) {
            // Connectivity 8 gives the same pixel count as the formula above, so this loop also
            // writes total * CH bytes.
            cv::LineIterator it(src, a[i], b[i], 8);
            for (int k = 0; k < it.count; ++k, ++it) {
              const uint8_t* p = *it;
              if constexpr (CH == 1) {
                *d++ = *p;
              } else {
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
                d += 3;
              }
            }
          }
          benchmark::DoNotOptimize(d);
        });
        // The rate counts sampled pixels, not the area of the image.
        setPixels(state, total);
      });
}

[[maybe_unused]] const bool registered = [] {
  registerCopy<uint8_t, uint8_t>("copy_8u");
  registerCopy<float, float>("copy_32f");
  registerCopy<uint8_t, float>("copy_8u32f");
  registerCopy<uint16_t, uint16_t>("copy_16u");
  registerWindows<uint8_t, uint8_t>("8u");
  registerWindows<float, float>("32f");
  registerWindows<uint8_t, float>("8u32f");
  registerLines<1>();
  registerLines<3>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
