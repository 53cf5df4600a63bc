// Canny edge detection against cv::Canny: from given derivatives (16s, and
// 32f against OpenCV on 16S copies of the same values) with the L1 and L2
// norms, and with its own derivative pass (Sobel 3x3, Scharr, Sobel 5x5;
// L1, L2; replicated border) against cv::Canny on the image (for Scharr,
// cv::Scharr of both derivatives, then cv::Canny on them).  Two images:
// the harness's smooth image with noise ("natural"), and uniform noise.
// maxdiff is the largest difference of the edge maps (0 or 255).
#include <vector>

#include "bench_common.h"

#include <opencv2/imgproc.hpp>

namespace oxvbench {
namespace {

// Uniform noise, deterministic for a size.
const cv::Mat& noiseImage(int width, int height) {
  // One image is kept, so a request for another size overwrites what earlier references point to.
  // Callers fetch it again in each benchmark body.
  static cv::Mat image;
  if (image.empty() || image.cols != width || image.rows != height) {
    image.create(height, width, CV_8U);
    cv::RNG rng(54321);
    // The upper bound is exclusive, so all values from 0 to 255 occur. With the fixed seed, both
    // sides and repeated runs see the same image.
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  }
  return image;
}

const cv::Mat& image(bool noise, int width, int height) {
  return noise ? noiseImage(width, height) : sourceImage<uint8_t>(width, height, 1);
}

// 3x3 Sobel derivatives of an image, 16S and 32F, kept for one size.
struct Derivs {
  cv::Mat dx16, dy16, dx32, dy32;
};
// Returns a reference into a cache with one slot per image kind, so switching between natural and
// noise does not recompute, while a change of size does. The reference holds good until the same
// kind is asked for at another size.
const Derivs& derivatives(bool noise, int width, int height) {
  static Derivs d[2];
  static int key[2][2] = {{0, 0}, {0, 0}};
  Derivs& e = d[noise];
  if (e.dx16.empty() || key[noise][0] != width || key[noise][1] != height) {
    const cv::Mat& img = image(noise, width, height);
    // 16S is wide enough: the positive weights of the 3x3 kernel add up to 4, so 8u input gives at
    // most 4 * 255 = 1020 in magnitude. The replicated border is also what cv::Canny uses for its
    // own Sobel pass.
    cv::Sobel(img, e.dx16, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(img, e.dy16, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    // Converted from the 16S result and not filtered again, so the float values are exactly the
    // same integers and both input types share one pair of thresholds.
    e.dx16.convertTo(e.dx32, CV_32F);
    e.dy16.convertTo(e.dy32, CV_32F);
    key[noise][0] = width;
    key[noise][1] = height;
  }
  return e;
}

// Thresholds: the natural image's edges are soft, the noise is all edges.
void thresholds(bool noise, float scale, float* lo, float* hi) {
  *lo = (noise ? 400.0f : 30.0f) * scale;
  *hi = (noise ? 800.0f : 90.0f) * scale;
}

void registerGiven() {
  for (Resolution r : kResolutions)
    for (bool noise : {false, true})
      for (bool l2 : {false, true})
        for (bool f32 : {false, true}) {
          // A name reads, for example, 16s_l2_noise. It also forms part of the difference key, so
          // each combination needs a distinct one.
          const std::string name = std::string(f32 ? "32f" : "16s") + (l2 ? "_l2" : "_l1") +
                                   (noise ? "_noise" : "_natural");
          const int64_t pixels = int64_t(r.width) * r.height;
          float lo, hi;
          // Scale 1 because the thresholds are stated for 3x3 Sobel magnitudes. lo and hi are then
          // copied into both lambdas.
          thresholds(noise, 1.0f, &lo, &hi);
          auto oxv = [=](benchmark::State& state) {
            const Derivs& d = derivatives(noise, r.width, r.height);
            cv::Mat dst = makeDestination(r.width, r.height, CV_8U);
            int64_t size = 0;
            oxviCannyGetSize_L({r.width, r.height}, &size);
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            const ImageSizeL roi{r.width, r.height};
            auto run = [&] {
              // The flags select one of three entry points. The 16s L1 case uses the one without a
              // norm argument, and the other two are told the norm. All three write the same dst
              // and work in the same buffer.
              if (f32)
                return oxviCanny_32f8u_C1R_L(d.dx32.ptr<float>(), stepOf(d.dx32), d.dy32.ptr<float>(),
                                             stepOf(d.dy32), dst.data, stepOf(dst), roi, lo, hi,
                                             l2 ? NormTypeL2 : NormTypeL1, buffer.data());
              if (!l2)
                return oxviCanny_16s8u_C1R(d.dx16.ptr<int16_t>(), stepOf(d.dx16),
                                           d.dy16.ptr<int16_t>(), stepOf(d.dy16), dst.data,
                                           stepOf(dst), imageSize(dst), lo, hi, buffer.data());
              return oxviCanny_16s8u_C1R_L(d.dx16.ptr<int16_t>(), stepOf(d.dx16),
                                           d.dy16.ptr<int16_t>(), stepOf(d.dy16), dst.data,
                                           stepOf(dst), roi, lo, hi, NormTypeL2, buffer.data());
            };
            if (failed(state, run(), "oxviCanny")) return;
            // Evaluated after the checked first run, which filled dst. The 32f case is compared
            // with OpenCV on the 16S derivatives, which hold the same values.
            reportDiff(state, cachedDiff("canny" + name + resolutionName(r), [&] {
                         cv::Mat ref;
                         cv::Canny(d.dx16, d.dy16, ref, lo, hi, l2);
                         return maxAbsDiff(dst, ref);
                       }));
            timeLoop(state, run);
            setPixels(state, pixels);
          };
          // A local named cv does not get in the way of cv::Canny inside the lambda, since a name
          // followed by :: is looked up among namespaces and types and not variables.
          auto cv = [=](benchmark::State& state) {
            const Derivs& d = derivatives(noise, r.width, r.height);
            cv::Mat dst = makeDestination(r.width, r.height, CV_8U);
            timeLoop(state, [&] { cv::Canny(d.dx16, d.dy16, dst, lo, hi, l2); });
            setPixels(state, pixels);
          };
          registerPair("canny", name, r, oxv, cv);
        }
}

// OpenCV's side of a CannyBorder case.
void cvCannyImage(const cv::Mat& src, cv::Mat& dst, float lo, float hi, int aperture, bool l2) {
  // A positive aperture lets cv::Canny compute its own Sobel derivatives. The table marks Scharr
  // with -1, and then both derivatives are made here and count towards the measured time.
  if (aperture > 0) return cv::Canny(src, dst, lo, hi, aperture, l2);
  cv::Mat dx, dy;
  cv::Scharr(src, dx, CV_16S, 1, 0, 1, 0, cv::BORDER_REPLICATE);
  cv::Scharr(src, dy, CV_16S, 0, 1, 1, 0, cv::BORDER_REPLICATE);
  cv::Canny(dx, dy, dst, lo, hi, l2);
}

// type and mask select the filter for this library's call, cvAperture selects the matching path in
// cvCannyImage, and scale adapts the thresholds. The three must describe the same filter, or
// maxdiff compares different operations.
struct BorderFilter {
  const char* name;
  int32_t type, mask, cvAperture;
  float scale;
};
// The scales follow the sums of absolute kernel weights: 8 for Sobel 3x3, 32 for Scharr and 96 for
// Sobel 5x5, hence 1, 4 and 12. The natural thresholds 30 and 90 become 120 and 360 for Scharr,
// which keeps the number of edges similar.
constexpr BorderFilter kBorderFilters[] = {{"sobel3", CannyFilterSobel, MaskSize3x3, 3, 1.0f},
                                           {"scharr", CannyFilterScharr, MaskSize3x3, -1, 4.0f},
                                           {"sobel5", CannyFilterSobel, MaskSize5x5, 5, 12.0f}};

void registerBorder() {
  for (Resolution r : kResolutions)
    for (const BorderFilter& f : kBorderFilters)
      for (bool l2 : {false, true})
        for (bool noise : {false, true}) {
          // The prefix keeps these names apart from those of registerGiven, which go into the same
          // family.
          const std::string name = std::string("border_") + f.name + (l2 ? "_l2" : "_l1") +
                                   (noise ? "_noise" : "_natural");
          const int64_t pixels = int64_t(r.width) * r.height;
          float lo, hi;
          thresholds(noise, f.scale, &lo, &hi);
          auto oxv = [=](benchmark::State& state) {
            const cv::Mat& src = image(noise, r.width, r.height);
            cv::Mat dst = makeDestination(r.width, r.height, CV_8U);
            int32_t size = 0;
            // The size depends on image, filter type and mask, so the query takes the same values
            // as the call below.
            oxviCannyBorderGetSize(imageSize(src), f.type, f.mask, 0, &size);
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            auto run = [&] {
              // Replication is fixed here because the OpenCV side replicates in both of its paths.
              return oxviCannyBorder_8u_C1R(src.data, stepOf(src), dst.data, stepOf(dst),
                                            imageSize(src), f.type, f.mask, BorderReplicate, 0, lo,
                                            hi, l2 ? NormTypeL2 : NormTypeL1, buffer.data());
            };
            if (failed(state, run(), "oxviCannyBorder_8u_C1R")) return;
            reportDiff(state, cachedDiff("cannyborder" + name + resolutionName(r), [&] {
                         cv::Mat ref;
                         cvCannyImage(src, ref, lo, hi, f.cvAperture, l2);
                         return maxAbsDiff(dst, ref);
                       }));
            timeLoop(state, run);
            setPixels(state, pixels);
          };
          auto cv = [=](benchmark::State& state) {
            const cv::Mat& src = image(noise, r.width, r.height);
            cv::Mat dst = makeDestination(r.width, r.height, CV_8U);
            // Uses the same helper as the comparison above, so the timed OpenCV work is the work
            // maxdiff was measured against.
            timeLoop(state, [&] { cvCannyImage(src, dst, lo, hi, f.cvAperture, l2); });
            setPixels(state, pixels);
          };
          registerPair("canny", name, r, oxv, cv);
        }
}

const int kRegistered = [] {
  registerGiven();
  registerBorder();
  return 0;
}();

}  // namespace
}  // namespace oxvbench
