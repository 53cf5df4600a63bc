// Composite morphology with 64-bit sizes (opening, closing, top-hat,
// black-hat, gradient) with a replicated border against cv::morphologyEx
// with the same kernel and border: 8u one-channel images with full 3x3 and
// 5x5 masks and 32f one-channel images with the full 3x3 mask (point-
// symmetric masks, so both libraries place the same element in both passes).
// A record and a work buffer are made once per case, as a caller filtering
// many images would.
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

using RunL = StatusCode (*)(const void*, int64_t, void*, int64_t, const ImageSizeL*, const MorphSpecL*,
                            uint8_t*);

// Turns a typed export into the untyped RunL signature, so that 8u and 32f functions fit in the
// same table. The export is a template argument, giving each its own wrapper. The casts trust the
// caller: the images must really hold T. The border is fixed to replicate, with a null border
// value.
template <class T, StatusCode (*F)(const T*, int64_t, T*, int64_t, const ImageSizeL*, BorderType, const T*,
                                   const MorphSpecL*, uint8_t*)>
StatusCode callL(const void* s, int64_t ss, void* d, int64_t ds, const ImageSizeL* roi, const MorphSpecL* spec,
                 uint8_t* buf) {
  return F(static_cast<const T*>(s), ss, static_cast<T*>(d), ds, roi, BorderReplicate, nullptr, spec, buf);
}

// One operation under its three identities: the name used in case names and error reports, the
// OpenCV operation code, and the wrapped export for each element type. runOxv picks between the
// last two.
struct OpCase {
  const char* name;
  int cvOp;
  RunL run8u, run32f;
};

// Each row must name the same operation in all its columns, since the maxdiff check compares them
// directly. A row added here is registered for each type and mask size that registerCases is
// called with.
const OpCase kOps[] = {
    {"open", cv::MORPH_OPEN, callL<uint8_t, oxviMorphOpen_8u_C1R_L>, callL<float, oxviMorphOpen_32f_C1R_L>},
    {"close", cv::MORPH_CLOSE, callL<uint8_t, oxviMorphClose_8u_C1R_L>, callL<float, oxviMorphClose_32f_C1R_L>},
    {"tophat", cv::MORPH_TOPHAT, callL<uint8_t, oxviMorphTophat_8u_C1R_L>,
     callL<float, oxviMorphTophat_32f_C1R_L>},
    {"blackhat", cv::MORPH_BLACKHAT, callL<uint8_t, oxviMorphBlackhat_8u_C1R_L>,
     callL<float, oxviMorphBlackhat_32f_C1R_L>},
    {"gradient", cv::MORPH_GRADIENT, callL<uint8_t, oxviMorphGradient_8u_C1R_L>,
     callL<float, oxviMorphGradient_32f_C1R_L>},
};

// Measures the oxv side: query sizes, build the record, make one call and compare its result with
// OpenCV, then time repeated calls on the same buffers.
template <class T>
void runOxv(benchmark::State& state, Resolution r, const OpCase& op, int k, const std::string& key) {
  const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
  cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(Elem<T>::depth, 1));
  const ImageSizeL roi{r.width, r.height}, mask{k, k};
  // Whatever is not CV_8U is treated as 32f, here and in the choice of run below. Another element
  // type would need both places extended, along with a new column in OpCase.
  const DataType type = Elem<T>::depth == CV_8U ? DataType8u : DataType32f;
  int64_t specSize = 0, bufferSize = 0;
  // The second query is skipped if the first fails, and nothing is allocated until both sizes are
  // known.
  if (failed(state, oxviMorphGetSpecSize_L(&roi, &mask, type, 1, &specSize), "oxviMorphGetSpecSize_L") ||
      failed(state, oxviMorphGetBufferSize_L(&roi, &mask, type, 1, &bufferSize), "oxviMorphGetBufferSize_L"))
    return;
  std::vector<uint8_t> specBytes(specSize), buffer(bufferSize);
  // A k by k mask with each element set, nine bytes for k = 3, matching the cv::Mat::ones kernel
  // on the OpenCV side.
  const std::vector<uint8_t> ones(static_cast<size_t>(k) * k, 1);
  auto* spec = reinterpret_cast<MorphSpecL*>(specBytes.data());
  if (failed(state, oxviMorphInit_L(&roi, ones.data(), &mask, type, 1, spec), "oxviMorphInit_L")) return;
  const RunL run = Elem<T>::depth == CV_8U ? op.run8u : op.run32f;
  auto call = [&] {
    return run(src.ptr<T>(), static_cast<int64_t>(src.step[0]), dst.ptr<T>(), static_cast<int64_t>(dst.step[0]),
               &roi, spec, buffer.data());
  };
  // This untimed call reports a failing status before the loop starts and also fills dst, which
  // the comparison below reads. It has to stay ahead of reportDiff.
  if (failed(state, call(), op.name)) return;
  // The OpenCV reference is computed inside the callback, outside the timed loop. The key carries
  // operation, type, mask size and resolution, so different cases do not share a result.
  reportDiff(state, cachedDiff(key, [&] {
               cv::Mat ref;
               cv::morphologyEx(src, ref, op.cvOp, cv::Mat::ones(k, k, CV_8U), cv::Point(-1, -1), 1,
                                cv::BORDER_REPLICATE);
               return maxAbsDiff(dst, ref);
             }));
  timeLoop(state, call);
  setPixels(state, int64_t(r.width) * r.height);
}

template <class T>
void registerCases(int k) {
  for (Resolution r : kResolutions)
    for (const OpCase& op : kOps) {
      // For "open" with k = 3 this gives "L_open_", the element name, then "_C1_3x3".
      const std::string name = std::string("L_") + op.name + "_" + Elem<T>::name + "_C1_" + std::to_string(k) +
                               "x" + std::to_string(k);
      const std::string key = name + "/" + resolutionName(r);
      // Both lambdas run after this function has returned. Capturing by value copies the OpCase
      // behind the reference op, as well as r, k and key.
      registerPair(
          "morph_composite_l", name, r, [=](benchmark::State& state) { runOxv<T>(state, r, op, k, key); },
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
            cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(Elem<T>::depth, 1));
            // Built before the loop so that the timing covers morphologyEx and not the kernel's
            // construction.
            const cv::Mat kernel = cv::Mat::ones(k, k, CV_8U);
            timeLoop(state, [&] {
              cv::morphologyEx(src, dst, op.cvOp, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            });
            setPixels(state, int64_t(r.width) * r.height);
          });
    }
}

// Five operations in three calls make fifteen pairs per resolution. The lambda runs during static
// initialisation, after kOps, which is defined earlier in the same file.
[[maybe_unused]] const bool registered = [] {
  registerCases<uint8_t>(3);
  registerCases<uint8_t>(5);
  registerCases<float>(3);
  return true;
}();

}  // namespace
}  // namespace oxvbench
