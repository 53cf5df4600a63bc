// Border copies: a source region copied into a destination larger by the
// border on every side, the border built by replication, mirroring or a
// constant.  Against cv::copyMakeBorder and against one memcpy of the
// destination's bytes (the least any copy of that many bytes costs).
#include <opencv2/core.hpp>

#include <cstring>
#include <type_traits>

#include "bench_common.h"
#include "border/border.h"

namespace oxvbench {
namespace {

// Element type and channel count are fixed at compile time, the border kind at run time. A kind
// other than replicate or mirror ends in the constant form, as it does in cvBorder and borderName,
// so call, peer and case name agree.
template <class T, int CH>
StatusCode copyBorder(BorderType kind, const T* src, int srcStep, ImageSize srcSize, T* dst, int dstStep,
                      ImageSize dstSize, int top, int left, const T* value) {
  // if constexpr discards the branches for other types. With a plain if they would have to compile
  // too, and a float pointer does not convert to a uint8_t pointer.
  if constexpr (std::is_same_v<T, uint8_t> && CH == 1) {
    switch (kind) {
      case BorderReplicate: return oxv::copyBorderReplicate_8u_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      // Paired with BORDER_REFLECT_101, which does not repeat the edge pixel: with border 2, a row
      // a b c d starts as c b a b c d.
      case BorderMirror: return oxv::copyBorderMirror_8u_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      default: return oxv::copyBorderConst_8u_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left, value[0]);
    }
  } else if constexpr (std::is_same_v<T, uint8_t> && CH == 3) {
    switch (kind) {
      case BorderReplicate: return oxv::copyBorderReplicate_8u_C3R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      case BorderMirror: return oxv::copyBorderMirror_8u_C3R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      // Three channels take the pointer to all three values, where the one-channel forms take
      // value[0].
      default: return oxv::copyBorderConst_8u_C3R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left, value);
    }
  } else {
    // Stops any other combination at compile time, so that it cannot fall through to the 32f
    // calls.
    static_assert(std::is_same_v<T, float> && CH == 1);
    switch (kind) {
      case BorderReplicate: return oxv::copyBorderReplicate_32f_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      case BorderMirror: return oxv::copyBorderMirror_32f_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left);
      default: return oxv::copyBorderConst_32f_C1R(src, srcStep, srcSize, dst, dstStep, dstSize, top, left, value[0]);
    }
  }
}

template <class T, int CH>
void registerBorder(BorderType kind, int border) {
  const std::string name = std::string(borderName(kind)) + "_" + Elem<T>::name + "_" + channelName(CH) + "_b" +
                           std::to_string(border);
  for (Resolution r : kResolutions) {
    const int type = CV_MAKETYPE(Elem<T>::depth, CH);
    // The border is added on both sides: 640x480 with border 16 gives a destination of 672x512.
    // For 8u C3 that is 672 * 512 * 3 = 1032192 bytes per call.
    const int dw = r.width + 2 * border, dh = r.height + 2 * border;
    const int64_t dstBytes = int64_t(dw) * dh * CH * int64_t(sizeof(T));
    // Static, so the pointer handed to copyBorder is still valid when the cases run after this
    // function has returned. For 8u, OpenCV's rounding of halves to even gives 76, 128 and 178.
    static const T kValue[3] = {cv::saturate_cast<T>(0.3 * Elem<T>::hi), cv::saturate_cast<T>(0.5 * Elem<T>::hi),
                                cv::saturate_cast<T>(0.7 * Elem<T>::hi)};
    // Built from the values already rounded to T, so both libraries fill with identical constants.
    const cv::Scalar cvValue(kValue[0], kValue[1], kValue[2]);

    // Just top and left are passed; the bottom and right widths follow from the destination size.
    auto runOxv = [=](T* dst, int dstStep, const cv::Mat& src) {
      return copyBorder<T, CH>(kind, src.ptr<T>(), stepOf(src), imageSize(src), dst, dstStep, ImageSize{dw, dh},
                               border, border, kValue);
    };
    auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
      cv::copyMakeBorder(src, dst, border, border, border, border, cvBorder(kind), cvValue);
    };

    // cachedDiff keeps one map for the whole program, so the key needs the resolution as well as
    // the case name.
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "border", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
          cv::Mat dst = makeDestination(dw, dh, type);
          // The comparison fills dst itself, and is skipped when the function is entered again
          // with the key already cached. The status comes from the separate call after it.
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Mat ref = makeDestination(dw, dh, type);
                       runCv(src, ref);
                       runOxv(dst.ptr<T>(), stepOf(dst), src);
                       return maxAbsDiff(dst, ref);
                     }));
          if (failed(state, runOxv(dst.ptr<T>(), stepOf(dst), src), "copyBorder")) return;
          timeLoop(state, [&] { runOxv(dst.ptr<T>(), stepOf(dst), src); });
          setBytes(state, dstBytes);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
          cv::Mat dst = makeDestination(dw, dh, type);
          timeLoop(state, [&] { runCv(src, dst); });
          setBytes(state, dstBytes);
        });
    registerSide("border", name, r, "memcpy", [=](benchmark::State& state) {
      cv::Mat from = makeDestination(dw, dh, type);
      cv::Mat dst = makeDestination(dw, dh, type);
      from.setTo(cv::Scalar::all(1));
      // One copy can cover the whole image because a newly created matrix has no gaps between
      // rows. Both buffers were written beforehand, so no page is touched for the first time while
      // timing.
      timeLoop(state, [&] { std::memcpy(dst.data, from.data, static_cast<size_t>(dstBytes)); });
      setBytes(state, dstBytes);
    });
  }
}

[[maybe_unused]] const bool registered = [] {
  // Three kinds, two widths and three pixel formats at three resolutions make 54 cases, each with
  // three sides.
  for (BorderType kind : {BorderReplicate, BorderMirror, BorderConst}) {
    for (int border : {2, 16}) {
      registerBorder<uint8_t, 1>(kind, border);
      registerBorder<uint8_t, 3>(kind, border);
      registerBorder<float, 1>(kind, border);
    }
  }
  return true;
}();

}  // namespace
}  // namespace oxvbench
