// Column pipeline: the rows of an image combined down its columns with a
// k x 1 kernel (16-bit taps over their sum for the integer types), against
// cv::filter2D with the k x 1 kernel on the same rows (anchor at the top,
// the valid rows only: the source holds height + k - 1 rows).  16s8u and
// 16s8s are timed against OpenCV's 16s call.  The reduced-precision column
// pass has no peer: it is reported against memcpy of the bytes it reads
// (each source row once) and writes.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Times the column filter for six kinds of input and output, with one or three channels.
// registerColumns prepares taps, divisor and reference kernel, and its closures call bufferSize
// for the work memory and then column for the filtering. Both helpers pick the library function by
// element type, and fall back on the kind string only where the types are equal. The kinds other
// than low are paired with cv::filter2D, low with memcpy.
template <class Src, class Dst>
StatusCode column(const char* kind, int channels, const Src** rows, Dst* dst, int step, ImageSize roi,
                  const Src* taps, int k, int divisor, uint8_t* buffer) {
  const std::string t(kind);
  const bool c3 = channels == 3;
  if constexpr (std::is_same_v<Src, float>) {
    return (c3 ? oxviFilterColumnPipeline_32f_C3R : oxviFilterColumnPipeline_32f_C1R)(rows, dst, step, roi, taps, k,
                                                                                      buffer);
  } else if constexpr (std::is_same_v<Src, uint16_t>) {
    return (c3 ? oxviFilterColumnPipeline_16u_C3R : oxviFilterColumnPipeline_16u_C1R)(rows, dst, step, roi, taps, k,
                                                                                      divisor, buffer);
  } else if constexpr (std::is_same_v<Dst, uint8_t>) {
    return (c3 ? oxviFilterColumnPipeline_16s8u_C3R : oxviFilterColumnPipeline_16s8u_C1R)(rows, dst, step, roi, taps,
                                                                                          k, divisor, buffer);
  } else if constexpr (std::is_same_v<Dst, int8_t>) {
    return (c3 ? oxviFilterColumnPipeline_16s8s_C3R : oxviFilterColumnPipeline_16s8s_C1R)(rows, dst, step, roi, taps,
                                                                                          k, divisor, buffer);
  } else if (t == "low") {
    return (c3 ? oxviFilterColumnPipeline_Low_16s_C3R : oxviFilterColumnPipeline_Low_16s_C1R)(rows, dst, step, roi,
                                                                                              taps, k, divisor, buffer);
  } else {
    return (c3 ? oxviFilterColumnPipeline_16s_C3R : oxviFilterColumnPipeline_16s_C1R)(rows, dst, step, roi, taps, k,
                                                                                      divisor, buffer);
  }
}

// Only the source type and the low kind select the size function, so 16s8u and 16s8s use the 16s
// one. The channel count is tested at run time, which works because both variants share one
// signature.
template <class Src>
StatusCode bufferSize(const char* kind, int channels, ImageSize roi, int k, int* size) {
  const std::string t(kind);
  const bool c3 = channels == 3;
  if constexpr (std::is_same_v<Src, float>) {
    return (c3 ? oxviFilterColumnPipelineGetBufferSize_32f_C3R : oxviFilterColumnPipelineGetBufferSize_32f_C1R)(roi, k, size);
  } else if constexpr (std::is_same_v<Src, uint16_t>) {
    return (c3 ? oxviFilterColumnPipelineGetBufferSize_16u_C3R : oxviFilterColumnPipelineGetBufferSize_16u_C1R)(roi, k, size);
  } else if (t == "low") {
    return (c3 ? oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R : oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R)(roi, k, size);
  } else {
    return (c3 ? oxviFilterColumnPipelineGetBufferSize_16s_C3R : oxviFilterColumnPipelineGetBufferSize_16s_C1R)(roi, k, size);
  }
}

// kind: "16s", "16s8u", "16s8s", "16u", "32f" or "low".
template <class Src, class Dst>
void registerColumns(const char* kind, int dstDepth, int channels) {
  for (Resolution r : kResolutions) {
    for (int k : {3, 5, 7, 15}) {
      const std::string name = std::string(kind) + "_" + channelName(channels) + "_k" + std::to_string(k);
      const std::vector<int16_t> bell = bellTaps(k);
      // The float taps are already divided by the sum, hence 1 here; column does not pass the
      // divisor on for 32f.
      const int divisor = std::is_same_v<Src, float> ? 1 : tapSum(bell);
      std::vector<Src> taps(k);
      cv::Mat kernel(k, 1, CV_32F);
      for (int i = 0; i < k; ++i) {
        // Were the bell 1, 2, 1 with sum 4, the weights would be 0.25, 0.5, 0.25. Float sources
        // take these as taps, integer sources take 1, 2, 1 and the divisor 4, and the OpenCV
        // kernel always takes the weights.
        const float w = static_cast<float>(bell[i]) / static_cast<float>(tapSum(bell));
        taps[i] = std::is_same_v<Src, float> ? static_cast<Src>(w) : static_cast<Src>(bell[i]);
        kernel.at<float>(i) = w;
      }
      const int64_t pixels = int64_t(r.width) * r.height;
      // Output row y reads source rows y to y + k - 1. For a height of 480 and k = 5, the last
      // output row, 479, reads rows 479 to 483, so 484 rows are needed.
      const int srcRows = r.height + k - 1;
      // For the two kinds with 8-bit output, OpenCV keeps the source depth, CV_16S. This also
      // makes cvDepth differ from dstDepth, which switches off the comparison below.
      const int cvDepth = std::is_same_v<Dst, int8_t> || std::is_same_v<Dst, uint8_t> ? Elem<Src>::depth : dstDepth;
      auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
        // Anchor (0, 0) places the kernel's first tap on the output row, matching the library's
        // row order. The output has srcRows rows, and the last k - 1 of them mix in the constant
        // border.
        cv::filter2D(src.rowRange(0, srcRows), dst, cvDepth, kernel, cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
      };
      const bool low = std::string(kind) == "low";
      auto oxvSide = [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<Src>(r.width, srcRows, channels);
        cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(dstDepth, channels));
        std::vector<const Src*> rows(srcRows);
        // One pointer per source row, including the k - 1 extra rows that the last output rows
        // read.
        for (int y = 0; y < srcRows; ++y) rows[y] = src.ptr<Src>(y);
        const ImageSize roi{r.width, r.height};
        int size = 0;
        if (failed(state, bufferSize<Src>(kind, channels, roi, k, &size), "column buffer size")) return;
        std::vector<uint8_t> buffer(size);
        auto run = [&] {
          return column(kind, channels, rows.data(), dst.ptr<Dst>(), stepOf(dst), roi, taps.data(), k, divisor,
                        buffer.data());
        };
        // This untimed call both checks the status and fills dst, which the comparison below
        // reads.
        if (failed(state, run(), "column pipeline")) return;
        // Leaves 16s, 16u and 32f to be compared. Only the first r.height rows of the reference
        // count, since those below depend on the border.
        if (!low && cvDepth == dstDepth)
          reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                       cv::Mat ref;
                       runCv(src, ref);
                       return maxAbsDiff(dst, ref.rowRange(0, r.height));
                     }));
        timeLoop(state, run);
        setPixels(state, pixels);
      };
      if (low) {
        registerSide("pipelinecolumns", name, r, "oxv", oxvSide);
        registerSide("pipelinecolumns", name, r, "memcpy", [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<Src>(r.width, srcRows, channels);
          cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(dstDepth, channels));
          // Sized for all srcRows rows, so the first copy stands for the bytes read and the second
          // for the bytes written. Source and destination are both 16s here and dst has fewer
          // rows, so the second copy stays within the source.
          std::vector<uint8_t> copy(src.total() * src.elemSize());
          timeLoop(state, [&] {
            std::memcpy(copy.data(), src.data, copy.size());
            std::memcpy(dst.data, src.data, dst.total() * dst.elemSize());
          });
          setPixels(state, pixels);
        });
        // Skips the OpenCV pairing below, as low already has its two sides.
        continue;
      }
      registerPair("pipelinecolumns", name, r, oxvSide, [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<Src>(r.width, srcRows, channels);
        // Uses cvDepth, not dstDepth, so that dst has the type filter2D produces.
        cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(cvDepth, channels));
        timeCv(state, runCv, src, dst, pixels);
      });
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  // Six kinds, two channel counts and four kernel lengths give 48 cases per resolution.
  for (int channels : {1, 3}) {
    registerColumns<int16_t, int16_t>("16s", CV_16S, channels);
    registerColumns<int16_t, uint8_t>("16s8u", CV_8U, channels);
    registerColumns<int16_t, int8_t>("16s8s", CV_8S, channels);
    registerColumns<uint16_t, uint16_t>("16u", CV_16U, channels);
    registerColumns<float, float>("32f", CV_32F, channels);
    registerColumns<int16_t, int16_t>("low", CV_16S, channels);
  }
  return true;
}();

}  // namespace
}  // namespace oxvbench
