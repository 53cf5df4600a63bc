// Chamfer distance transforms against cv::distanceTransform with the same
// weights, single thread: DIST_L1 (1, 2) and DIST_C (1, 1) with mask 3,
// DIST_L2 with masks 3 (0.955, 1.3693) and 5 (1, 1.4, 2.1969), to CV_32F,
// and DIST_L1 to CV_8U against our 8u form.  The 16u forms are timed beside
// the 32f cases (no peer).  Sources: sparse seeds (one pixel in 2000) and
// dense seeds (a third of the pixels, in blobs).  The exact Euclidean
// transform runs against cv::distanceTransform (DIST_L2, DIST_MASK_PRECISE);
// fast marching, which has no peer, against memcpy of its mask and
// destination.
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Adds chamfer, exact Euclidean and fast marching cases to the "distance" group during static
// initialisation, for two seed densities at the resolutions in kResolutions. Source images come
// from a one-entry cache that the benchmark bodies query when they run, ahead of the timed loop. A
// body for this library first makes one untimed call, which checks the status and fills the
// destination. Where OpenCV has a counterpart, that destination is compared with its result before
// timing starts. The OpenCV and memcpy bodies go from setup straight to the timed loop.
enum class Seeds { kSparse, kDense };

// Holds one image and rebuilds it when the width, height or density differs from the last request.
// Zero pixels are the sources that distances are measured to. The reference names the cache
// itself, so a later request with another key changes what it refers to.
const cv::Mat& seedImage(int w, int h, Seeds seeds) {
  static cv::Mat image;
  static int key[3] = {0, 0, -1};
  if (image.empty() || key[0] != w || key[1] != h || key[2] != int(seeds)) {
    if (seeds == Seeds::kSparse) {
      image = cv::Mat(h, w, CV_8U, cv::Scalar(255));
      std::mt19937 rng(99);
      // The constant generator seed repeats the same sequence on each rebuild. Positions can
      // coincide, so w * h / 2000 is an upper limit on the number of seeds: 1920x1080 makes 1036
      // draws.
      for (int64_t n = 0; n < int64_t(w) * h / 2000; ++n) image.at<uint8_t>(rng() % h, rng() % w) = 0;
    } else {
      const cv::Mat& smooth = sourceImage<uint8_t>(w, h, 1);
      // Values up to 110 become 0 and so act as seeds; 111 and above become 255.
      cv::threshold(smooth, image, 110, 255, cv::THRESH_BINARY);
    }
    key[0] = w;
    key[1] = h;
    key[2] = int(seeds);
  }
  return image;
}

// One row drives both libraries, so cvType and cvMask must describe the same metric as mask and
// weights. Otherwise the reported difference would compare two different transforms.
struct Metric {
  const char* name;
  int cvType;
  int cvMask;
  int mask;
  float weights[3];
  // Weights of the 16u runs. In the L2 rows they are scaled to integers, so the results are
  // multiples of the distance: 5, 7, 11 is about five times 1, 1.4, 2.1969.
  int32_t intWeights[3];
};

// For a pixel two columns and one row away from a lone seed, l1_3 gives 2 + 1 = 3, c_3 gives 1 + 1
// = 2 and l2_3 gives 1.3693 + 0.955 = 2.3243. l2_5 covers it in one step of 2.1969; the exact
// distance is about 2.236.
constexpr Metric kMetrics[] = {
    {"l1_3", cv::DIST_L1, 3, 3, {1, 2, 0}, {1, 2, 0}},
    {"c_3", cv::DIST_C, 3, 3, {1, 1, 0}, {1, 1, 0}},
    {"l2_3", cv::DIST_L2, 3, 3, {0.955f, 1.3693f, 0}, {2, 3, 0}},
    {"l2_5", cv::DIST_L2, 5, 5, {1, 1.4f, 2.1969f}, {5, 7, 11}},
};

// Any mask other than 3 takes the 5x5 form, so a row with a further mask size needs its own branch
// here and in run16u.
StatusCode run32f(const Metric& m, const cv::Mat& s, cv::Mat& d) {
  const ImageSize roi = imageSize(s);
  return m.mask == 3 ? oxviDistanceTransform_3x3_8u32f_C1R(s.data, stepOf(s), d.ptr<float>(),
                                                           stepOf(d), roi, m.weights)
                     : oxviDistanceTransform_5x5_8u32f_C1R(s.data, stepOf(s), d.ptr<float>(),
                                                           stepOf(d), roi, m.weights);
}

StatusCode run16u(const Metric& m, const cv::Mat& s, cv::Mat& d) {
  const ImageSize roi = imageSize(s);
  return m.mask == 3 ? oxviDistanceTransform_3x3_8u16u_C1R(s.data, stepOf(s), d.ptr<uint16_t>(),
                                                           stepOf(d), roi, m.intWeights)
                     : oxviDistanceTransform_5x5_8u16u_C1R(s.data, stepOf(s), d.ptr<uint16_t>(),
                                                           stepOf(d), roi, m.intWeights);
}

void registerDistance() {
  for (Resolution r : kResolutions)
    for (Seeds seeds : {Seeds::kSparse, Seeds::kDense}) {
      const std::string seedName = seeds == Seeds::kSparse ? "sparse" : "dense";
      const int64_t pixels = int64_t(r.width) * r.height;
      // Returns a cv::Mat by value, which is a new header on the cached pixels and not a copy of
      // them. The const reference bound to it in a body keeps that header alive until the body
      // ends.
      auto src = [=] { return seedImage(r.width, r.height, seeds); };
      for (const Metric& m : kMetrics) {
        const std::string name = std::string(m.name) + "_32f_" + seedName;
        // The bodies capture by copy, including the Metric behind the reference m, so they don't
        // depend on the loop variables after this iteration.
        registerPair(
            "distance", name, r,
            [=](benchmark::State& state) {
              const cv::Mat& s = src();
              cv::Mat d = makeDestination(r.width, r.height, CV_32F);
              // This call must come before the comparison, which reads the distances it leaves in
              // d. The timed loop below drops the status, since the same call has already
              // succeeded here.
              if (failed(state, run32f(m, s, d), "oxviDistanceTransform 32f")) return;
              reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                           cv::Mat ref;
                           cv::distanceTransform(s, ref, m.cvType, m.cvMask, CV_32F);
                           return maxAbsDiff(d, ref);
                         }));
              timeLoop(state, [&] { run32f(m, s, d); });
              setPixels(state, pixels);
            },
            [=](benchmark::State& state) {
              const cv::Mat& s = src();
              cv::Mat d = makeDestination(r.width, r.height, CV_32F);
              timeLoop(state, [&] { cv::distanceTransform(s, d, m.cvType, m.cvMask, CV_32F); });
              setPixels(state, pixels);
            });
        // cv::distanceTransform has no 16-bit output, so these cases stand alone and report no
        // difference.
        registerSide("distance", std::string(m.name) + "_16u_" + seedName, r, "oxv",
                     [=](benchmark::State& state) {
                       const cv::Mat& s = src();
                       cv::Mat d = makeDestination(r.width, r.height, CV_16U);
                       if (failed(state, run16u(m, s, d), "oxviDistanceTransform 16u")) return;
                       timeLoop(state, [&] { run16u(m, s, d); });
                       setPixels(state, pixels);
                     });
      }
      // OpenCV offers CV_8U output for DIST_L1 alone, which is why this pair sits outside the
      // metric loop.
      const std::string name8 = "l1_3_8u_" + seedName;
      // With a diagonal step costing two straight ones, the 3x3 mask yields the exact city-block
      // distance.
      const int32_t l1[3] = {1, 2, 0};
      registerPair(
          "distance", name8, r,
          [=](benchmark::State& state) {
            const cv::Mat& s = src();
            cv::Mat d = makeDestination(r.width, r.height, CV_8U);
            auto call = [&] {
              return oxviDistanceTransform_3x3_8u_C1R(s.data, stepOf(s), d.data, stepOf(d),
                                                      imageSize(s), l1);
            };
            if (failed(state, call(), "oxviDistanceTransform_3x3_8u_C1R")) return;
            reportDiff(state, cachedDiff(name8 + resolutionName(r), [&] {
                         cv::Mat ref;
                         cv::distanceTransform(s, ref, cv::DIST_L1, 3, CV_8U);
                         return maxAbsDiff(d, ref);
                       }));
            timeLoop(state, call);
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat& s = src();
            cv::Mat d = makeDestination(r.width, r.height, CV_8U);
            timeLoop(state, [&] { cv::distanceTransform(s, d, cv::DIST_L1, 3, CV_8U); });
            setPixels(state, pixels);
          });
    }
}

// Exact Euclidean transform against cv::distanceTransform (DIST_L2,
// DIST_MASK_PRECISE); fast marching (unlimited and radius 4) against a copy
// of the mask and the destination.
void registerEuclidean() {
  for (Resolution r : kResolutions)
    for (Seeds seeds : {Seeds::kSparse, Seeds::kDense}) {
      const std::string seedName = seeds == Seeds::kSparse ? "sparse" : "dense";
      const int64_t pixels = int64_t(r.width) * r.height;
      auto src = [=] { return seedImage(r.width, r.height, seeds); };
      const std::string name = "edt_32f_" + seedName;
      registerPair(
          "distance", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& s = src();
            cv::Mat d = makeDestination(r.width, r.height, CV_32F);
            int32_t bytes = 0;
            oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(imageSize(s), &bytes);
            // The work buffer is sized for this image and allocated once, so the timed calls reuse
            // it and allocation isn't measured.
            std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
            auto call = [&] {
              return oxviTrueDistanceTransform_8u32f_C1R(s.data, stepOf(s), d.ptr<float>(),
                                                         stepOf(d), imageSize(s), buffer.data());
            };
            if (failed(state, call(), "oxviTrueDistanceTransform_8u32f_C1R")) return;
            reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                         cv::Mat ref;
                         // The precise mask computes the exact distance, so unlike the chamfer
                         // cases there are no weights to keep in step.
                         cv::distanceTransform(s, ref, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
                         return maxAbsDiff(d, ref);
                       }));
            timeLoop(state, call);
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat& s = src();
            cv::Mat d = makeDestination(r.width, r.height, CV_32F);
            timeLoop(state, [&] {
              cv::distanceTransform(s, d, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
            });
            setPixels(state, pixels);
          });
      // Radius 0 selects the unlimited run and 4 the limited one. The comparison with 0 below is
      // exact because both values are literals.
      for (float radius : {0.0f, 4.0f}) {
        const std::string fm = std::string(radius == 0 ? "marching_32f_" : "marching_r4_32f_") +
                               seedName;
        registerSide("distance", fm, r, "oxv", [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat d = makeDestination(r.width, r.height, CV_32F);
          int32_t bytes = 0;
          oxviFastMarchingGetBufferSize_8u32f_C1R(imageSize(s), &bytes);
          std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
          auto call = [&] {
            return oxviFastMarching_8u32f_C1R(s.data, stepOf(s), d.ptr<float>(), stepOf(d),
                                              imageSize(s), radius, buffer.data());
          };
          if (failed(state, call(), "oxviFastMarching_8u32f_C1R")) return;
          timeLoop(state, call);
          setPixels(state, pixels);
        });
        registerSide("distance", fm, r, "memcpy", [=](benchmark::State& state) {
          const cv::Mat& s = src();
          // A separate copy gives the loop a mask to write to without touching the cached seed
          // image.
          cv::Mat mask = s.clone();
          cv::Mat d = makeDestination(r.width, r.height, CV_32F);
          cv::Mat from = makeDestination(r.width, r.height, CV_32F);
          timeLoop(state, [&] {
            // Copies one byte per pixel for the mask and four for the floats, 10,368,000 bytes in
            // total at 1920x1080. Single block copies rely on rows that follow each other without
            // padding.
            std::memcpy(mask.data, s.data, size_t(pixels));
            std::memcpy(d.data, from.data, size_t(pixels) * 4);
          });
          setPixels(state, pixels);
        });
      }
    }
}

// The initialiser is run for its side effect: it registers the cases before the benchmarks can be
// started.
const bool kRegistered = [] {
  registerDistance();
  registerEuclidean();
  return true;
}();

}  // namespace
}  // namespace oxvbench
