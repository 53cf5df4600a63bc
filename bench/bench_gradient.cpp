// Gradient filters with border against OpenCV: the 32f and 8u-to-16s Sobel
// x, negated x and y (3x3, 5x5) and Scharr x and y against cv::Sobel /
// cv::Scharr (CV_32F or CV_16S; negated x against scale -1); the 8u
// gradient vectors against cv::spatialGradient (Sobel 3x3) and cv::Sobel /
// cv::Scharr pairs, the 32f ones against two cv::Sobel / cv::Scharr calls;
// the 32f box filter against cv::boxFilter.  Each with a replicated border,
// and with every neighbour in memory (0xF0: the region inside an image two
// pixels larger on every side, which OpenCV reads around its region of
// interest; for the box filter, half the mask larger).  The work buffer is
// allocated once per case, as a caller filtering many images would.
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_common.h"
#include "filter/gradient/gradient.h"

namespace oxvbench {
namespace {

// A derivative filter from Src to Dst and OpenCV's call for it.
template <class Src, class Dst>
struct Derivative {
  using Entry = StatusCode (*)(const Src*, int32_t, Dst*, int32_t, ImageSize, int32_t, uint32_t,
                               Src, uint8_t*);
  const char* name;
  // Every row shares this signature, with the mask size and border as runtime arguments, so one
  // function serves both the 3x3 and the 5x5 row.
  Entry entry;
  int mask;  // 33 or 55
  // Derivative orders for the OpenCV call only; the library's direction is fixed by the choice of
  // entry.
  int dx, dy;
  // -1 for the negated x filters, which turns OpenCV's right minus left into left minus right.
  double cvScale;
  // Selects cv::Scharr over cv::Sobel and, on the library's side, the matching buffer size query.
  bool scharr;
};

const Derivative<float, float> kDerivatives32f[] = {
    {"sobelx_32f_k3", &oxv::gradient::sobelXBorder_32f_C1R, 33, 1, 0, 1.0, false},
    {"sobely_32f_k3", &oxv::gradient::sobelYBorder_32f_C1R, 33, 0, 1, 1.0, false},
    {"sobelnegx_32f_k3", &oxv::gradient::sobelNegXBorder_32f_C1R, 33, 1, 0, -1.0, false},
    {"sobelx_32f_k5", &oxv::gradient::sobelXBorder_32f_C1R, 55, 1, 0, 1.0, false},
    {"sobely_32f_k5", &oxv::gradient::sobelYBorder_32f_C1R, 55, 0, 1, 1.0, false},
    {"sobelnegx_32f_k5", &oxv::gradient::sobelNegXBorder_32f_C1R, 55, 1, 0, -1.0, false},
    {"scharrx_32f", &oxv::gradient::scharrXBorder_32f_C1R, 33, 1, 0, 1.0, true},
    {"scharry_32f", &oxv::gradient::scharrYBorder_32f_C1R, 33, 0, 1, 1.0, true},
};

// 16 bits hold every result: the 5x5 Sobel weights of one sign add up to 16 * 3 = 48, so an 8u
// image reaches at most 48 * 255 = 12240 in magnitude.
const Derivative<uint8_t, int16_t> kDerivatives8u[] = {
    {"sobelx_8u16s_k3", &oxv::gradient::sobelXBorder_8u16s_C1R, 33, 1, 0, 1.0, false},
    {"sobely_8u16s_k3", &oxv::gradient::sobelYBorder_8u16s_C1R, 33, 0, 1, 1.0, false},
    {"sobelnegx_8u16s_k3", &oxv::gradient::sobelNegXBorder_8u16s_C1R, 33, 1, 0, -1.0, false},
    {"sobelx_8u16s_k5", &oxv::gradient::sobelXBorder_8u16s_C1R, 55, 1, 0, 1.0, false},
    {"sobely_8u16s_k5", &oxv::gradient::sobelYBorder_8u16s_C1R, 55, 0, 1, 1.0, false},
    {"scharrx_8u16s", &oxv::gradient::scharrXBorder_8u16s_C1R, 33, 1, 0, 1.0, true},
    {"scharry_8u16s", &oxv::gradient::scharrYBorder_8u16s_C1R, 33, 0, 1, 1.0, true},
};

// The reach of a 5x5 mask, the largest among the derivative and vector filters. A larger mask
// needs a larger margin, or the in-memory cases would read outside the image.
constexpr int kMargin = 2;

// The region itself, or the region inside an image kMargin larger on every side.
template <class T>
cv::Mat benchSource(Resolution r, bool inMemory, int margin = kMargin) {
  // Without real neighbours around the region, both libraries have to make up the border by
  // replication.
  if (!inMemory) return sourceImage<T>(r.width, r.height, 1);
  // A 1920 x 1080 region with margin 2 comes from a 1924 x 1084 image and starts at pixel (2, 2).
  const cv::Mat& big = sourceImage<T>(r.width + 2 * margin, r.height + 2 * margin, 1);
  // A view, not a copy: it keeps the big image's row step, so addresses up to margin pixels
  // outside the region still hit image data. Cloning it would lose those neighbours.
  return big(cv::Rect(margin, margin, r.width, r.height));
}

// Taking the table by reference to array lets the compiler deduce Src, Dst and the row count.
template <class Src, class Dst, size_t N>
void registerDerivatives(const Derivative<Src, Dst> (&table)[N]) {
  constexpr int depth = Elem<Dst>::depth;
  for (Resolution r : kResolutions)
    for (const Derivative<Src, Dst>& d : table)
      for (bool inMemory : {false, true}) {
        const std::string name = std::string(d.name) + (inMemory ? "_inmem" : "_replicate");
        const uint32_t border = inMemory ? BorderInMem : BorderReplicate;
        const int64_t pixels = int64_t(r.width) * r.height;
        // BORDER_REPLICATE serves both border modes. Without BORDER_ISOLATED, OpenCV reads the
        // real pixels around a view and replicates only at the edge of the whole image, so the
        // in-memory cases never reach the replicated part.
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          if (d.scharr)
            cv::Scharr(src, dst, depth, d.dx, d.dy, d.cvScale, 0.0, cv::BORDER_REPLICATE);
          else
            cv::Sobel(src, dst, depth, d.dx, d.dy, d.mask == 55 ? 5 : 3, d.cvScale, 0.0,
                      cv::BORDER_REPLICATE);
        };
        // The resolution is part of the key because the same name is registered once per
        // resolution.
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "gradient", name, r,
            [=](benchmark::State& state) {
              const cv::Mat src = benchSource<Src>(r, inMemory);
              cv::Mat dst = makeDestination(r.width, r.height, depth);
              const ImageSize roi{r.width, r.height};
              int32_t bufferSize = 0;
              // The size query differs between Scharr and Sobel, so it is chosen first and then
              // called with the shared argument list. A failure ends the case before anything is
              // allocated or timed.
              if (failed(state,
                         (d.scharr ? oxv::gradient::scharrBorderGetBufferSize
                                   : oxv::gradient::derivBorderGetBufferSize)(
                             roi, d.mask, Elem<Src>::dataType, Elem<Dst>::dataType, 1, &bufferSize),
                         "buffer size"))
                return;
              std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
              auto run = [&] {
                // The zero is the border value argument; neither border mode used here is a
                // constant one.
                return d.entry(src.ptr<Src>(), stepOf(src), dst.ptr<Dst>(), stepOf(dst), roi,
                               d.mask, border, Src{0}, buffer.data());
              };
              timeChecked(state, d.name, run, key, runCv, src, dst, pixels);
            },
            [=](benchmark::State& state) {
              // Built the same way as on the library's side, so both sides filter the same pixels
              // with the same neighbours.
              const cv::Mat src = benchSource<Src>(r, inMemory);
              cv::Mat dst = makeDestination(r.width, r.height, depth);
              timeCv(state, runCv, src, dst, pixels);
            });
      }
}

// ---- gradient vectors: gx and gy --------------------------------------------------------
struct GradientVector {
  const char* name;
  // is8u selects 8u input with 16s gradients, otherwise both are 32f; scharr selects the kernel
  // family.
  bool is8u, scharr;
  int mask;
};

const GradientVector kGradientVectors[] = {
    {"gradvec_sobel_8u16s_k3", true, false, 33},
    {"gradvec_sobel_8u16s_k5", true, false, 55},
    {"gradvec_scharr_8u16s", true, true, 33},
    {"gradvec_sobel_32f_k3", false, false, 33},
    {"gradvec_sobel_32f_k5", false, false, 55},
    {"gradvec_scharr_32f", false, true, 33},
};

void registerGradientVectors() {
  for (Resolution r : kResolutions)
    for (const GradientVector& g : kGradientVectors)
      for (bool inMemory : {false, true}) {
        const std::string name = std::string(g.name) + (inMemory ? "_inmem" : "_replicate");
        const uint32_t border = inMemory ? BorderInMem : BorderReplicate;
        const int64_t pixels = int64_t(r.width) * r.height;
        // The depth of both gradient images and of OpenCV's output; it has to match the pointer
        // types used in run.
        const int depth = g.is8u ? CV_16S : CV_32F;
        // OpenCV's x derivative is right minus left; the Sobel gradient vectors'
        // is left minus right, so OpenCV gets scale -1 for it.
        auto runCv = [=](const cv::Mat& src, cv::Mat& dx, cv::Mat& dy) {
          // spatialGradient computes both derivatives in one call but takes no scale, so its x
          // result keeps OpenCV's sign and the check below has to flip it.
          if (g.is8u && !g.scharr && g.mask == 33) {
            cv::spatialGradient(src, dx, dy, 3, cv::BORDER_REPLICATE);
            return;
          }
          // Example: columns of 10 on the left and 30 on the right give cv::Sobel 3x3 (30 - 10) *
          // 4 = 80, and the scale makes it -80. The Scharr vectors already agree in sign and keep
          // 1.
          const double sx = g.scharr ? 1.0 : -1.0;
          if (g.scharr) {
            cv::Scharr(src, dx, depth, 1, 0, sx, 0.0, cv::BORDER_REPLICATE);
            cv::Scharr(src, dy, depth, 0, 1, 1.0, 0.0, cv::BORDER_REPLICATE);
          } else {
            const int k = g.mask == 55 ? 5 : 3;
            cv::Sobel(src, dx, depth, 1, 0, k, sx, 0.0, cv::BORDER_REPLICATE);
            cv::Sobel(src, dy, depth, 0, 1, k, 1.0, 0.0, cv::BORDER_REPLICATE);
          }
        };
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "gradient", name, r,
            [=](benchmark::State& state) {
              // The element type is a runtime flag here, but both instantiations return a cv::Mat,
              // so one expression covers them.
              const cv::Mat src = g.is8u ? benchSource<uint8_t>(r, inMemory)
                                         : benchSource<float>(r, inMemory);
              cv::Mat dx = makeDestination(r.width, r.height, depth);
              cv::Mat dy = makeDestination(r.width, r.height, depth);
              const ImageSize roi{r.width, r.height};
              int32_t bufferSize = 0;
              if (failed(state,
                         oxv::gradient::gradientVectorGetBufferSize(
                             roi, g.mask, g.is8u ? DataType8u : DataType32f, 1, &bufferSize),
                         "buffer size"))
                return;
              std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
              auto run = [&]() -> StatusCode {
                if (g.is8u) {
                  auto fn = g.scharr ? &oxv::gradient::gradientVectorScharr_8u16s_C1R
                                     : &oxv::gradient::gradientVectorSobel_8u16s_C1R;
                  // Only dx and dy receive output; the two further pointer and step pairs are
                  // passed as null and 0.
                  return fn(src.ptr<uint8_t>(), stepOf(src), dx.ptr<int16_t>(), stepOf(dx),
                            dy.ptr<int16_t>(), stepOf(dy), nullptr, 0, nullptr, 0, roi, g.mask,
                            NormTypeL1, border, 0, buffer.data());
                }
                auto fn = g.scharr ? &oxv::gradient::gradientVectorScharr_32f_C1R
                                   : &oxv::gradient::gradientVectorSobel_32f_C1R;
                return fn(src.ptr<float>(), stepOf(src), dx.ptr<float>(), stepOf(dx),
                          dy.ptr<float>(), stepOf(dy), nullptr, 0, nullptr, 0, roi, g.mask,
                          NormTypeL1, border, 0.0f, buffer.data());
              };
              // This run also fills dx and dy, which the comparison below reads, so it has to come
              // before the check.
              if (failed(state, run(), g.name)) return;
              // Done by hand rather than through timeChecked, which takes a single destination,
              // while here two images are compared.
              reportDiff(state, cachedDiff(key, [&] {
                           cv::Mat rx, ry;
                           runCv(src, rx, ry);
                           // Brings the spatialGradient result to the library's sign. Negating 16s
                           // values is exact here, since a 3x3 Sobel of 8u data stays within 4 *
                           // 255 = 1020.
                           if (g.is8u && !g.scharr && g.mask == 33) rx = -rx;
                           // The worse of the two images is reported, so an error in either one
                           // shows.
                           return std::max(maxAbsDiff(dx, rx), maxAbsDiff(dy, ry));
                         }));
              timeLoop(state, run);
              setPixels(state, pixels);
            },
            [=](benchmark::State& state) {
              const cv::Mat src = g.is8u ? benchSource<uint8_t>(r, inMemory)
                                         : benchSource<float>(r, inMemory);
              cv::Mat dx = makeDestination(r.width, r.height, depth);
              cv::Mat dy = makeDestination(r.width, r.height, depth);
              // The sign flip belongs to the check alone and is not part of OpenCV's time.
              timeLoop(state, [&] { runCv(src, dx, dy); });
              setPixels(state, pixels);
            });
      }
}

// ---- box filter ---------------------------------------------------------------------------
void registerBoxFilters() {
  for (Resolution r : kResolutions)
    for (int m : {3, 5, 7, 15})
      for (bool inMemory : {false, true}) {
        const std::string name =
            "box_32f_k" + std::to_string(m) + (inMemory ? "_inmem" : "_replicate");
        const uint32_t border = inMemory ? BorderInMem : BorderReplicate;
        const int64_t pixels = int64_t(r.width) * r.height;
        // The centre of the odd mask, also its reach on each side: 1 for m = 3, 7 for m = 15.
        // OpenCV gets it as the anchor.
        const int a = (m - 1) / 2;
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          // The true argument asks for the mean, not the sum, of the m x m pixels.
          cv::boxFilter(src, dst, CV_32F, cv::Size(m, m), cv::Point(a, a), true,
                        cv::BORDER_REPLICATE);
        };
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "gradient", name, r,
            [=](benchmark::State& state) {
              // One margin of 8 serves every mask size, as the largest, 15, reaches 7 pixels. The
              // default margin of 2 would be too small from m = 7 on.
              const cv::Mat src = benchSource<float>(r, inMemory, 8);
              cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
              const ImageSize roi{r.width, r.height};
              int32_t bufferSize = 0;
              if (failed(state,
                         oxv::gradient::boxFilterBorderGetBufferSize(roi, ImageSize{m, m},
                                                                     DataType32f, 1, &bufferSize),
                         "buffer size"))
                return;
              std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
              // Passed by address, so it has to stay alive as long as run is called.
              const float value = 0.0f;
              auto run = [&] {
                return oxv::gradient::boxFilterBorder_32f_C1R(
                    src.ptr<float>(), stepOf(src), dst.ptr<float>(), stepOf(dst), roi,
                    ImageSize{m, m}, border, &value, buffer.data());
              };
              timeChecked(state, "box filter", run, key, runCv, src, dst, pixels);
            },
            [=](benchmark::State& state) {
              // Needs the same margin as the library's side; otherwise the two would filter
              // different pixels.
              const cv::Mat src = benchSource<float>(r, inMemory, 8);
              cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
              timeCv(state, runCv, src, dst, pixels);
            });
      }
}

[[maybe_unused]] const bool registered = [] {
  // Registration happens as a side effect of initialising this constant, which nothing else reads.
  // The element types are deduced from each table.
  registerDerivatives(kDerivatives32f);
  registerDerivatives(kDerivatives8u);
  registerGradientVectors();
  registerBoxFilters();
  return true;
}();

}  // namespace
}  // namespace oxvbench
