// Accumulation, absolute differences, motion history and the background
// model against OpenCV at 1080p (the accumulation forms also at 640x480): cv::accumulate,
// accumulateSquare, accumulateProduct, accumulateWeighted (with and without masks),
// cv::absdiff, cv::motempl::updateMotionHistory and
// BackgroundSubtractorMOG2::apply with 3 and 5 mixtures (a stream of frames
// cycled through, after a warm-up on both sides).
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>
#include <opencv2/video/background_segm.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

constexpr Resolution kFullHd{1920, 1080};

// convertTo takes just the depth from type and keeps the channel count of m, so the result has the
// channels of the source even if type says otherwise. The result has its own pixels, apart from m.
cv::Mat asType(const cv::Mat& m, int type, double scale = 1.0) {
  cv::Mat out;
  m.convertTo(out, type, scale);
  return out;
}

// Two sources of a type: the 8u source image with the type's channels
// converted (16u scaled to the full range), and its mirror image.
void sourcePair(Resolution r, int type, cv::Mat& a, cv::Mat& b) {
  // This reference points into the one image sourceImage keeps per element type. The next request
  // for another size or channel count replaces it, so the pair is built as separate matrices.
  const cv::Mat& s = sourceImage<uint8_t>(r.width, r.height, CV_MAT_CN(type));
  // 257 maps the 8u range exactly onto 16u: 0 stays 0 and 255 * 257 = 65535. For 32f the scale is
  // 1, so float sources hold 0 to 255 and not 0 to 1.
  a = asType(s, type, CV_MAT_DEPTH(type) == CV_16U ? 257.0 : 1.0);
  // Flip code 1 mirrors left to right, so b has the same value distribution as a but differs from
  // it at most pixel positions.
  cv::flip(a, b, 1);
}

// One accumulation case: our call on (sources, mask, accumulator), OpenCV's
// on the same images.
template <class Ours, class Theirs>
void accumulateCase(Resolution r, const std::string& name, int srcType, bool masked, Ours ours,
                    Theirs theirs) {
  const int64_t pixels = int64_t(r.width) * r.height;
  // Captured by value, like everything in the two bodies below: they run long after accumulateCase
  // has returned, when its parameters no longer exist.
  auto images = [=](cv::Mat& a, cv::Mat& b) { sourcePair(r, srcType, a, b); };
  registerPair(
      "accumulate", name, r,
      [=](benchmark::State& state) {
        cv::Mat a, b;
        images(a, b);
        // Fetched for unmasked cases too, but then not passed on. The fixed generator seed gives
        // both sides the same mask.
        const cv::Mat& m = maskImage(r.width, r.height, true);
        cv::Mat acc = makeDestination(r.width, r.height, CV_32F);
        // An unmasked case passes an empty matrix, which its callables ignore. Choosing m copies
        // the matrix header and not the pixels, so the cost inside the timed call is tiny.
        auto run = [&] { return ours(a, b, masked ? m : cv::Mat(), acc); };
        if (failed(state, run(), name.c_str())) return;
        // The accumulator is not cleared between calls. It already holds the status check's
        // result, gains another from the warm-up call in timeLoop, and then one per iteration. Its
        // final contents therefore depend on the iteration count, and no maxdiff is reported for
        // these cases.
        timeLoop(state, run);
        setPixels(state, pixels);
      },
      [=](benchmark::State& state) {
        cv::Mat a, b;
        images(a, b);
        const cv::Mat& m = maskImage(r.width, r.height, true);
        cv::Mat acc = makeDestination(r.width, r.height, CV_32F);
        // There is no status to check on this side, since OpenCV reports errors by throwing. The
        // accumulator also carries over from call to call here, so both sides do the same kind of
        // work.
        timeLoop(state, [&] { theirs(a, b, masked ? m : cv::Mat(), acc); });
        setPixels(state, pixels);
      });
}

// The accumulation forms at r.
void registerAccumulateForms(Resolution r) {
  const ImageSize roi{r.width, r.height};
  // OpenCV takes alpha as a double and gets this float widened, so both sides weight with the same
  // value. The update is acc = (1 - alpha) * acc + alpha * src: with acc 100 and src 200 the
  // result is 105.
  const float alpha = 0.05f;

  // Every pair of callables has the same parameter list (a, b, mask, accumulator), so one
  // accumulateCase serves all forms. Inputs that a form does not use are left unnamed. Steps are
  // in bytes, also for the 16u and 32f pointers further down.
  accumulateCase(r, "add_8u32f", CV_8U, false,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   return oxviAdd_8u32f_C1IR(a.data, stepOf(a), d.ptr<float>(), stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   cv::accumulate(a, d);
                 });
  // The flag passed here and the mask argument used in both callables must agree. With false, m
  // would arrive empty and m.data would be null.
  accumulateCase(r, "add_8u32f_mask", CV_8U, true,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   return oxviAdd_8u32f_C1IMR(a.data, stepOf(a), m.data, stepOf(m),
                                              d.ptr<float>(), stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   cv::accumulate(a, d, m);
                 });
  // The float source holds the same numbers as the 8u one, so this case differs from
  // add_8u32f_mask in the source type and not in the sums.
  accumulateCase(r, "add_32f_mask", CV_32F, true,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   return oxviAdd_32f_C1IMR(a.ptr<float>(), stepOf(a), m.data, stepOf(m),
                                            d.ptr<float>(), stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   cv::accumulate(a, d, m);
                 });
  accumulateCase(r, "square_8u32f", CV_8U, false,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   return oxviAddSquare_8u32f_C1IR(a.data, stepOf(a), d.ptr<float>(), stepOf(d),
                                                   roi);
                 },
                 [](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   cv::accumulateSquare(a, d);
                 });
  accumulateCase(r, "square_32f", CV_32F, false,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   return oxviAddSquare_32f_C1IR(a.ptr<float>(), stepOf(a), d.ptr<float>(),
                                                 stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   cv::accumulateSquare(a, d);
                 });
  // The widest products of the set: 65535 * 65535 = 4294836225 exceeds a signed 32-bit integer,
  // though it fits an unsigned one and lies well within the range of a float.
  accumulateCase(r, "product_16u32f_mask", CV_16U, true,
                 [=](const cv::Mat& a, const cv::Mat& b, const cv::Mat& m, cv::Mat& d) {
                   return oxviAddProduct_16u32f_C1IMR(a.ptr<uint16_t>(), stepOf(a),
                                                      b.ptr<uint16_t>(), stepOf(b), m.data,
                                                      stepOf(m), d.ptr<float>(), stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat& b, const cv::Mat& m, cv::Mat& d) {
                   cv::accumulateProduct(a, b, d, m);
                 });
  accumulateCase(r, "product_32f", CV_32F, false,
                 [=](const cv::Mat& a, const cv::Mat& b, const cv::Mat&, cv::Mat& d) {
                   return oxviAddProduct_32f_C1IR(a.ptr<float>(), stepOf(a), b.ptr<float>(),
                                                  stepOf(b), d.ptr<float>(), stepOf(d), roi);
                 },
                 [](const cv::Mat& a, const cv::Mat& b, const cv::Mat&, cv::Mat& d) {
                   cv::accumulateProduct(a, b, d);
                 });
  // Unlike the sums, a weighted accumulator does not grow with the number of calls. It moves
  // towards the source image and stays within the source's range.
  accumulateCase(r, "weighted_8u32f", CV_8U, false,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   return oxviAddWeighted_8u32f_C1IR(a.data, stepOf(a), d.ptr<float>(), stepOf(d),
                                                     roi, alpha);
                 },
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat&, cv::Mat& d) {
                   cv::accumulateWeighted(a, d, alpha);
                 });
  accumulateCase(r, "weighted_32f_mask", CV_32F, true,
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   return oxviAddWeighted_32f_C1IMR(a.ptr<float>(), stepOf(a), m.data, stepOf(m),
                                                    d.ptr<float>(), stepOf(d), roi, alpha);
                 },
                 [=](const cv::Mat& a, const cv::Mat&, const cv::Mat& m, cv::Mat& d) {
                   cv::accumulateWeighted(a, d, alpha, m);
                 });
}

void registerAccumulate() {
  // At 640x480 the planes sit in L2 and the kernels' own work shows; at
  // 1920x1080 they share L3.
  for (const Resolution r : {Resolution{640, 480}, kFullHd}) registerAccumulateForms(r);
  // From here on the cases run at this one resolution. The names and the difference key below rely
  // on that.
  const Resolution r = kFullHd;
  const ImageSize roi{r.width, r.height};
  const int64_t pixels = int64_t(r.width) * r.height;

  // Absolute differences.
  for (const int type : {CV_8UC1, CV_8UC3, CV_16UC1, CV_32FC1}) {
    // The last branch takes whatever is not listed before it, as does the final return in run
    // below. A new type in the loop needs its own branch in both places, or it would be labelled
    // and called as 32f.
    const std::string name = type == CV_8UC1   ? "absdiff_8u"
                             : type == CV_8UC3 ? "absdiff_8u_C3"
                             : type == CV_16UC1 ? "absdiff_16u"
                                                : "absdiff_32f";
    auto images = [=](cv::Mat& a, cv::Mat& b) { sourcePair(r, type, a, b); };
    registerPair(
        "accumulate", name, r,
        [=](benchmark::State& state) {
          cv::Mat a, b;
          images(a, b);
          cv::Mat d = makeDestination(r.width, r.height, type);
          auto run = [&]() -> StatusCode {
            // type is a captured value, so this choice is made again on each call. A few
            // comparisons are lost in the work on 1920 * 1080 = 2073600 pixels.
            if (type == CV_8UC1)
              return oxviAbsDiff_8u_C1R(a.data, stepOf(a), b.data, stepOf(b), d.data, stepOf(d),
                                        roi);
            if (type == CV_8UC3)
              return oxviAbsDiff_8u_C3R(a.data, stepOf(a), b.data, stepOf(b), d.data, stepOf(d),
                                        roi);
            if (type == CV_16UC1)
              return oxviAbsDiff_16u_C1R(a.ptr<uint16_t>(), stepOf(a), b.ptr<uint16_t>(),
                                         stepOf(b), d.ptr<uint16_t>(), stepOf(d), roi);
            return oxviAbsDiff_32f_C1R(a.ptr<float>(), stepOf(a), b.ptr<float>(), stepOf(b),
                                       d.ptr<float>(), stepOf(d), roi);
          };
          if (failed(state, run(), name.c_str())) return;
          // This must come after the first run, which fills d. The key is the case name without a
          // resolution, which is unique while each type is registered at one size. At a second
          // size, cachedDiff would return the first size's number.
          reportDiff(state, cachedDiff(name, [&] {
                       cv::Mat ref;
                       cv::absdiff(a, b, ref);
                       return maxAbsDiff(d, ref);
                     }));
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          cv::Mat a, b;
          images(a, b);
          cv::Mat d = makeDestination(r.width, r.height, type);
          timeLoop(state, [&] { cv::absdiff(a, b, d); });
          setPixels(state, pixels);
        });
  }

  // Motion history with an 8u silhouette of about half the pixels set.
  registerPair(
      "accumulate", "motion_8u", r,
      [=](benchmark::State& state) {
        const cv::Mat& sil = maskImage(r.width, r.height, true);
        cv::Mat mhi = makeDestination(r.width, r.height, CV_32F);
        float ts = 1.0f;
        auto run = [&] {
          // Time advances before the call, so the first call sees 2. In OpenCV's rule, set pixels
          // take the timestamp and unset ones are cleared once older than timestamp minus
          // duration: at 10 with duration 3, entries below 7 go to zero. As the silhouette is
          // fixed, the same pixels are rewritten each time.
          ts += 1.0f;
          return oxviUpdateMotionHistory_8u32f_C1IR(sil.data, stepOf(sil), mhi.ptr<float>(),
                                                    stepOf(mhi), roi, ts, 3.0f);
        };
        if (failed(state, run(), "oxviUpdateMotionHistory_8u32f_C1IR")) return;
        timeLoop(state, run);
        setPixels(state, pixels);
      },
      [=](benchmark::State& state) {
        const cv::Mat& sil = maskImage(r.width, r.height, true);
        cv::Mat mhi = makeDestination(r.width, r.height, CV_32F);
        double ts = 1.0;
        timeLoop(state, [&] {
          // Starts and steps like the other side's counter, so call n gets the same timestamp in
          // both libraries.
          ts += 1.0;
          cv::motempl::updateMotionHistory(sil, mhi, ts, 3.0);
        });
        setPixels(state, pixels);
      });

  // The background model on a stream: a noisy static scene with a moving
  // square, cycled through; both sides see the same frames.
  for (const int mixtures : {3, 5}) {
    const std::string name = "mog2_k" + std::to_string(mixtures);
    auto frames = [=] {
      // One cache serves both mixture counts and both sides, because every pass of the loop uses
      // the same closure type. The frames are built on first use, outside any timing, and live
      // until the program ends.
      static std::vector<cv::Mat> cache;
      if (cache.empty()) {
        const cv::Mat& base = sourceImage<uint8_t>(r.width, r.height, 3);
        cv::RNG rng(5);
        for (int f = 0; f < 8; ++f) {
          cv::Mat noise(r.height, r.width, CV_8UC3);
          // The upper bound is exclusive, so the noise is 0 to 3 per channel. The fixed seed above
          // makes the stream the same on each run.
          rng.fill(noise, cv::RNG::UNIFORM, 0, 4);
          // The sum saturates at 255 and goes into a new matrix, which leaves the shared source
          // image unchanged for other cases.
          cv::Mat frame = base + noise;
          // The square is painted through a view into frame. Its left edge runs from 100 to 100 +
          // 40 * 7 = 380, so it ends at column 580 and row 500, inside the image. A larger frame
          // count or step must keep it there, since OpenCV rejects a rectangle outside the matrix.
          frame(cv::Rect(100 + 40 * f, 300, 200, 200)).setTo(cv::Scalar(250, 10, 250));
          cache.push_back(frame);
        }
      }
      // Copies the vector but not the pixels: the matrices in it share their data by reference
      // counting.
      return cache;
    };
    registerPair(
        "accumulate", name, r,
        [=](benchmark::State& state) {
          const std::vector<cv::Mat> seq = frames();
          // Fields not assigned below stay zero. The OpenCV side sets history, threshold, shadow
          // detection and mixture count, and leaves the rest at the library's defaults. The values
          // here have to follow those for the two models to be comparable.
          FGMMModel m{};
          m.frameWindow = 500;
          m.componentCount = mixtures;
          m.initialVariance = 15.0f;
          m.minVariance = 4.0f;
          m.maxVariance = 75.0f;
          // The counterpart of the 16 given to createBackgroundSubtractorMOG2. OpenCV compares it
          // with a squared distance in units of the variance, so 16 means 4 standard deviations.
          m.backgroundThreshold = 16.0f;
          m.backgroundRatio = 0.9f;
          m.matchThreshold = 9.0f;
          m.complexityReduction = 0.05f;
          m.shadowTau = 0.5f;
          // The order matters: the size is asked for first, then the buffer is allocated, then the
          // model is initialised in it. Size and initialisation must get the same roi and mixture
          // count.
          int32_t size = 0;
          if (failed(state, oxviFGMMGetBufferSize_8u_C3R(roi, mixtures, &size), name.c_str())) return;
          std::vector<uint8_t> st(static_cast<size_t>(size));
          if (failed(state, oxviFGMMInit_8u_C3R(roi, mixtures, &m, st.data()), name.c_str())) return;
          cv::Mat mask = makeDestination(r.width, r.height, CV_8U);
          size_t i = 0;
          auto run = [&] {
            // The index lives outside the lambda, so the stream continues from warm-up into
            // timing. The loop below uses frames 0 to 7, the untimed call in timeLoop takes frame
            // 0 again, and timing begins at frame 1.
            const cv::Mat& f = seq[i++ % seq.size()];
            // st carries the model from one call to the next. The final -1.0 equals the default
            // learning rate of OpenCV's apply, which the other side uses.
            return oxviFGMMForeground_8u_C3R(f.data, stepOf(f), mask.data, stepOf(mask), roi,
                                             st.data(), nullptr, -1.0);
          };
          // One full cycle of the stream, so that timing starts on a model that has seen every
          // frame and not on an empty one.
          for (int k = 0; k < 8; ++k)
            if (failed(state, run(), name.c_str())) return;
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const std::vector<cv::Mat> seq = frames();
          auto peer = cv::createBackgroundSubtractorMOG2(500, 16, false);
          // Set before the first apply, which allocates the model for this many mixtures.
          peer->setNMixtures(mixtures);
          // Left empty: the first warm-up call allocates it, and later calls reuse it because the
          // size does not change.
          cv::Mat mask;
          size_t i = 0;
          auto run = [&] { peer->apply(seq[i++ % seq.size()], mask); };
          for (int k = 0; k < 8; ++k) run();
          timeLoop(state, run);
          setPixels(state, pixels);
        });
  }
}

// The initialiser runs during static initialisation, which puts the cases in the benchmark
// registry before main starts.
const bool kRegistered = [] {
  registerAccumulate();
  return true;
}();

}  // namespace
}  // namespace oxvbench
