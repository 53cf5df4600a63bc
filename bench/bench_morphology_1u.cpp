// One-bit dilation and erosion (oxviDilateBorder_1u_C1R, oxviErodeBorder_1u_C1R)
// of 4096x4096 images with full masks and a replicated border, at source and
// destination bit offsets 0 and 3, against cv::dilate and cv::erode on the
// same image unpacked to 8u (one byte a pixel, values 0 and 1) and against a
// memcpy of the packed source bytes; opening, closing, top-hat, black-hat and
// gradient (oxviMorph{Open,Close,Tophat,Blackhat,Gradient}Border_1u_C1R) of the
// same images against cv::morphologyEx on the unpacked image.  maxdiff counts
// the pixels that differ.
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

constexpr Resolution kOneBit{4096, 4096};

// A blobby binary image: the smooth test image thresholded at its middle.
const cv::Mat& unpackedImage() {
  static cv::Mat image;
  if (image.empty()) {
    const cv::Mat& gray = sourceImage<uint8_t>(kOneBit.width, kOneBit.height, 1);
    cv::threshold(gray, image, 127, 1, cv::THRESH_BINARY);
  }
  return image;
}

// Rows of (bitOffset + width + 7) / 8 bytes rounded up to 64, pixels from the
// bit offset on.
struct Packed {
  int step;
  std::vector<uint8_t> bytes;
};

Packed pack(const cv::Mat& m, int bitOffset) {
  Packed p{((bitOffset + m.cols + 7) / 8 + 63) & ~63, {}};
  p.bytes.assign(static_cast<size_t>(p.step) * m.rows, 0);
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x)
      if (m.at<uint8_t>(y, x)) p.bytes[size_t(y) * p.step + ((bitOffset + x) >> 3)] |= uint8_t(1u << ((bitOffset + x) & 7));
  return p;
}

double differing(const Packed& p, int bitOffset, const cv::Mat& ref) {
  double n = 0;
  for (int y = 0; y < ref.rows; ++y)
    for (int x = 0; x < ref.cols; ++x) {
      const int b = (p.bytes[size_t(y) * p.step + ((bitOffset + x) >> 3)] >> ((bitOffset + x) & 7)) & 1;
      n += b != ref.at<uint8_t>(y, x);
    }
  return n;
}

constexpr ImageSize kRoi{kOneBit.width, kOneBit.height};

// The oxv and cv sides of one case: the packed planes, the record (its size
// query, then Init with a full mask) and the work buffer made once; `run`
// calls the export on the packed planes, `runCv` OpenCV on the unpacked image.
template <class Spec>
void registerOneBit(const std::string& family, const std::string& name, int offset, int mw, int mh,
                    StatusCode (*getSize)(ImageSize, ImageSize, int32_t*, int32_t*), const char* sizeName,
                    StatusCode (*init)(ImageSize, const uint8_t*, ImageSize, Spec*, uint8_t*), const char* initName,
                    std::function<StatusCode(const Packed&, Packed&, const Spec*, uint8_t*)> run,
                    const char* runName, std::function<void(const cv::Mat&, cv::Mat&)> runCv) {
  const int64_t pixels = int64_t(kOneBit.width) * kOneBit.height;
  const std::string key = family + "/" + name;
  registerSide(family, name, kOneBit, "oxv", [=](benchmark::State& state) {
    const Packed src = pack(unpackedImage(), offset);
    Packed dst{src.step, std::vector<uint8_t>(src.bytes.size())};
    const ImageSize maskSize{mw, mh};
    int32_t specSize = 0, bufferSize = 0;
    if (failed(state, getSize(kRoi, maskSize, &specSize, &bufferSize), sizeName)) return;
    std::vector<uint8_t> specBytes(specSize), buffer(bufferSize), mask(size_t(mw) * mh, 1);
    auto* spec = reinterpret_cast<Spec*>(specBytes.data());
    if (failed(state, init(kRoi, mask.data(), maskSize, spec, buffer.data()), initName)) return;
    auto call = [&] { return run(src, dst, spec, buffer.data()); };
    if (failed(state, call(), runName)) return;
    reportDiff(state, cachedDiff(key, [&] {
                 cv::Mat ref;
                 runCv(unpackedImage(), ref);
                 return differing(dst, offset, ref);
               }));
    timeLoop(state, call);
    setPixels(state, pixels);
  });
  registerSide(family, name, kOneBit, "cv", [=](benchmark::State& state) {
    const cv::Mat& src = unpackedImage();
    cv::Mat dst(src.rows, src.cols, CV_8U);
    timeCv(state, runCv, src, dst, pixels);
  });
}

[[maybe_unused]] const bool registered = [] {
  const int masks[][2] = {{3, 3}, {7, 7}, {15, 15}, {31, 31}, {31, 1}, {1, 31}};
  for (const auto& mk : masks)
    for (const int offset : {0, 3})
      for (const bool dilate : {true, false}) {
        const int mw = mk[0], mh = mk[1];
        const std::string name = std::string("onebit_") + (dilate ? "dilate_" : "erode_") + std::to_string(mw) +
                                 "x" + std::to_string(mh) + "_off" + std::to_string(offset);
        const cv::Mat kernel = cv::Mat::ones(mh, mw, CV_8U);
        const cv::Point anchor((mw - 1) / 2, (mh - 1) / 2);
        registerOneBit<MorphologyBorder1uSpec>(
            "morphology", name, offset, mw, mh, oxviMorphologyBorderGetSize_1u_C1R,
            "oxviMorphologyBorderGetSize_1u_C1R", oxviMorphologyBorderInit_1u_C1R,
            "oxviMorphologyBorderInit_1u_C1R",
            [=](const Packed& src, Packed& dst, const MorphologyBorder1uSpec* spec, uint8_t* buffer) {
              return (dilate ? oxviDilateBorder_1u_C1R : oxviErodeBorder_1u_C1R)(
                  src.bytes.data(), src.step, offset, dst.bytes.data(), dst.step, offset, kRoi, BorderReplicate,
                  0, spec, buffer);
            },
            dilate ? "oxviDilateBorder_1u_C1R" : "oxviErodeBorder_1u_C1R",
            [=](const cv::Mat& src, cv::Mat& dst) {
              if (dilate)
                cv::dilate(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
              else
                cv::erode(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
            });
        registerSide("morphology", name, kOneBit, "memcpy", [=](benchmark::State& state) {
          const Packed src = pack(unpackedImage(), offset);
          std::vector<uint8_t> dst(src.bytes.size());
          timeLoop(state, [&] { std::memcpy(dst.data(), src.bytes.data(), dst.size()); });
          setPixels(state, int64_t(kOneBit.width) * kOneBit.height);
        });
      }
  return true;
}();

enum Kind { kOpen, kClose, kTophat, kBlackhat, kGradient };
const char* const kKindNames[] = {"open", "close", "tophat", "blackhat", "gradient"};
const int kCvOps[] = {cv::MORPH_OPEN, cv::MORPH_CLOSE, cv::MORPH_TOPHAT, cv::MORPH_BLACKHAT, cv::MORPH_GRADIENT};

[[maybe_unused]] const bool compositesRegistered = [] {
  using Fn = StatusCode (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, ImageSize, BorderType,
                            uint8_t, const MorphAdv1uSpec*, uint8_t*);
  static const Fn fns[] = {oxviMorphOpenBorder_1u_C1R, oxviMorphCloseBorder_1u_C1R, oxviMorphTophatBorder_1u_C1R,
                           oxviMorphBlackhatBorder_1u_C1R, oxviMorphGradientBorder_1u_C1R};
  const int masks[][2] = {{3, 3}, {15, 15}};
  for (const auto& mk : masks)
    for (const int offset : {0, 3})
      for (Kind k : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
        const int mw = mk[0], mh = mk[1];
        const std::string name = std::string("onebit_") + kKindNames[k] + "_" + std::to_string(mw) + "x" +
                                 std::to_string(mh) + "_off" + std::to_string(offset);
        const cv::Mat kernel = cv::Mat::ones(mh, mw, CV_8U);
        registerOneBit<MorphAdv1uSpec>(
            "morphcomposite", name, offset, mw, mh, oxviMorphAdvGetSize_1u_C1R, "oxviMorphAdvGetSize_1u_C1R",
            oxviMorphAdvInit_1u_C1R, "oxviMorphAdvInit_1u_C1R",
            [=](const Packed& src, Packed& dst, const MorphAdv1uSpec* spec, uint8_t* buffer) {
              return fns[k](src.bytes.data(), src.step, offset, dst.bytes.data(), dst.step, offset, kRoi,
                            BorderReplicate, 0, spec, buffer);
            },
            "oxviMorph*Border_1u_C1R",
            [=](const cv::Mat& src, cv::Mat& dst) {
              cv::morphologyEx(src, dst, kCvOps[k], kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            });
      }
  return true;
}();

}  // namespace
}  // namespace oxvbench
