// Fixed-kernel filters, one channel, mirrored border (BORDER_REFLECT_101),
// 3x3 and 5x5: the 32f low-pass against cv::blur and the 32f Sobel cross
// against cv::Sobel(src, CV_32F, 1, 1, k) (which is minus this library's
// filter; the reported difference compares with that sign); the 8u low-pass
// against cv::blur, the 8u16s Sobel cross against cv::Sobel(src, CV_16S, 1,
// 1, k) (640x480 takes the small-image 3x3 driver, the larger sizes the
// separable one), the Laplacian 8u16s and 32f against cv::Laplacian(CV_16S
// or CV_32F, k).  The work buffer is made once per case.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Times six fixed-kernel filter cases with kernel sizes 3 and 5 against their OpenCV equivalents.
// The Fixed value selects the name, source type, destination type, buffer query and filter call,
// so these helpers have to agree for each case. A body for this library sizes its buffer, runs
// once untimed, reports the difference from OpenCV and then enters the timed loop. Both sides take
// their border mode from this constant, OpenCV's through cvBorder.
constexpr BorderType kBorder = BorderMirror;

// Laplacian32f is handled by the default branch of several switches below. A new enumerator
// without its own case would silently be treated as that filter there.
enum class Fixed { Lowpass, SobelCross, Lowpass8u, SobelCross8u16s, Laplacian8u16s, Laplacian32f };

const char* caseName(Fixed f) {
  switch (f) {
    case Fixed::Lowpass: return "lowpass_32f";
    case Fixed::SobelCross: return "sobelcross_32f";
    case Fixed::Lowpass8u: return "lowpass_8u";
    case Fixed::SobelCross8u16s: return "sobelcross_8u16s";
    case Fixed::Laplacian8u16s: return "laplacian_8u16s";
    default: return "laplacian_32f";
  }
}
bool floatSource(Fixed f) {
  return f == Fixed::Lowpass || f == Fixed::SobelCross || f == Fixed::Laplacian32f;
}
// Must match the pointer types used in runFixed: float for the 32f cases, uint8_t for the 8u
// low-pass and int16_t for the two 8u16s filters.
int destinationType(Fixed f) {
  if (floatSource(f)) return CV_32F;
  return f == Fixed::Lowpass8u ? CV_8U : CV_16S;
}

// The size holds for the given filter, image size and mask, so runFixed has to be called with the
// same three values.
StatusCode bufferSize(Fixed f, ImageSize roi, int mask, int* size) {
  switch (f) {
    case Fixed::Lowpass: return oxviFilterLowpassGetBufferSize_32f_C1R(roi, mask, size);
    case Fixed::SobelCross: return oxviFilterSobelCrossGetBufferSize_32f_C1R(roi, mask, size);
    case Fixed::Lowpass8u: return oxviFilterLowpassGetBufferSize_8u_C1R(roi, mask, size);
    case Fixed::SobelCross8u16s: return oxviFilterSobelCrossGetBufferSize_8u16s_C1R(roi, mask, size);
    case Fixed::Laplacian8u16s: return oxviFilterLaplacianGetBufferSize_8u16s_C1R(roi, mask, size);
    default: return oxviFilterLaplacianGetBufferSize_32f_C1R(roi, mask, size);
  }
}

// Reads and writes through pointers typed by the case, so src must come from source(f, r) and dst
// must have destinationType(f). The buffer belongs to the caller.
StatusCode runFixed(Fixed f, const cv::Mat& src, cv::Mat& dst, int mask, uint8_t* buffer) {
  const ImageSize roi = imageSize(src);
  const int ss = stepOf(src), ds = stepOf(dst);
  switch (f) {
    case Fixed::Lowpass:
      return oxviFilterLowpassBorder_32f_C1R(src.ptr<float>(), ss, dst.ptr<float>(), ds, roi, mask,
                                             kBorder, 0.0f, buffer);
    case Fixed::SobelCross:
      return oxviFilterSobelCrossBorder_32f_C1R(src.ptr<float>(), ss, dst.ptr<float>(), ds, roi,
                                                mask, kBorder, 0.0f, buffer);
    case Fixed::Lowpass8u:
      return oxviFilterLowpassBorder_8u_C1R(src.ptr<uint8_t>(), ss, dst.ptr<uint8_t>(), ds, roi,
                                            mask, kBorder, 0, buffer);
    case Fixed::SobelCross8u16s:
      return oxviFilterSobelCrossBorder_8u16s_C1R(src.ptr<uint8_t>(), ss, dst.ptr<int16_t>(), ds,
                                                  roi, mask, kBorder, 0, buffer);
    case Fixed::Laplacian8u16s:
      return oxviFilterLaplacianBorder_8u16s_C1R(src.ptr<uint8_t>(), ss, dst.ptr<int16_t>(), ds,
                                                 roi, mask, kBorder, 0, buffer);
    default:
      return oxviFilterLaplacianBorder_32f_C1R(src.ptr<float>(), ss, dst.ptr<float>(), ds, roi,
                                               mask, kBorder, 0.0f, buffer);
  }
}

void runPeer(Fixed f, const cv::Mat& src, cv::Mat& dst, int k) {
  switch (f) {
    case Fixed::Lowpass:
    case Fixed::Lowpass8u:
      // cv::blur keeps the depth of its source, so one call serves 32f and 8u without a
      // destination type. The anchor (-1, -1) means the kernel centre.
      cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cvBorder(kBorder));
      break;
    case Fixed::SobelCross:
    case Fixed::SobelCross8u16s:
      // Orders 1 and 1 ask for the mixed derivative in x and y, which has the opposite sign to
      // this library's filter.
      cv::Sobel(src, dst, destinationType(f), 1, 1, k, 1.0, 0.0, cvBorder(kBorder));
      break;
    default:
      // Serves both Laplacian cases; destinationType picks CV_16S or CV_32F.
      cv::Laplacian(src, dst, destinationType(f), k, 1.0, 0.0, cvBorder(kBorder));
  }
}

const cv::Mat& source(Fixed f, Resolution r) {
  return floatSource(f) ? sourceImage<float>(r.width, r.height, 1)
                        : sourceImage<uint8_t>(r.width, r.height, 1);
}

void registerFixed(Fixed f) {
  for (Resolution r : kResolutions) {
    for (int k : {3, 5}) {
      const std::string name = std::string(caseName(f)) + "_k" + std::to_string(k);
      // Gives 33 for k = 3 and 55 for k = 5, the form passed to this library's calls; OpenCV
      // receives k itself.
      const int mask = k * 11;
      const int64_t pixels = int64_t(r.width) * r.height;
      const std::string key = name + "/" + resolutionName(r);
      const bool negated = f == Fixed::SobelCross || f == Fixed::SobelCross8u16s;
      registerPair(
          "fixed", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = source(f, r);
            cv::Mat dst = makeDestination(r.width, r.height, destinationType(f));
            int size = 0;
            if (failed(state, bufferSize(f, imageSize(src), mask, &size), "GetBufferSize")) return;
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            // Source, destination and buffer are captured by reference, so the untimed check and
            // the timed loop work on the same memory.
            auto run = [&] { return runFixed(f, src, dst, mask, buffer.data()); };
            if (failed(state, run(), "oxviFilter")) return;
            reportDiff(state, cachedDiff(key, [&] {
                         cv::Mat ref;
                         runPeer(f, src, ref, k);
                         // Flips OpenCV's result, not the output under test. Negation can't
                         // saturate in CV_16S here: with 8u input the mixed Sobel reaches at most
                         // 2 * 255 = 510 for k = 3 and 18 * 255 = 4590 for k = 5.
                         if (negated) ref = -ref;
                         return maxAbsDiff(dst, ref);
                       }));
            timeLoop(state, run);
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat& src = source(f, r);
            cv::Mat dst = makeDestination(r.width, r.height, destinationType(f));
            // The destination is created outside the loop, so OpenCV can write into it again on
            // each pass instead of allocating.
            timeLoop(state, [&] { runPeer(f, src, dst, k); });
            setPixels(state, pixels);
          });
    }
  }
}

// Nothing reads this constant; it exists so that its initialiser registers the cases, hence
// maybe_unused.
[[maybe_unused]] const bool registered = [] {
  // A filter is benchmarked only if it's listed here; adding it to the enum isn't enough.
  for (Fixed f : {Fixed::Lowpass, Fixed::SobelCross, Fixed::Lowpass8u, Fixed::SobelCross8u16s,
                  Fixed::Laplacian8u16s, Fixed::Laplacian32f})
    registerFixed(f);
  return true;
}();

}  // namespace
}  // namespace oxvbench
