// Flat dilation and erosion with a replicated border against cv::dilate and
// cv::erode with the same mask bytes, anchor and border (BORDER_REPLICATE):
// 8u with one, three and four channels (full rectangles, the stored cross,
// diamond and disk, a 9x9 centred cross, a 9x9 ellipse and a random 7x7
// mask), 16u, 16s and 32f one-channel and 32f three-channel images (full
// 3x3, 5x5 and 15x15); the 64-bit-size members (L_ cases) for 8u and 32f one-
// channel images (3x3, 5x5, the cross) beside the same OpenCV calls.  Gray-scale dilation and erosion (no peer) beside a
// memcpy of the source and destination bytes.  A spec and a work buffer are
// made once per case, as a caller filtering many images would.
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Flattens a matrix row by row into mask bytes, mapping nonzero to 1. Elements are read as
// uint8_t, so the matrix has to be single-channel 8-bit.
MaskCase fromMat(const char* name, const cv::Mat& m) {
  MaskCase c{name, m.cols, m.rows, {}};
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) c.bytes.push_back(m.at<uint8_t>(y, x) ? 1 : 0);
  return c;
}

// Mixes shapes so that solid rectangles, long thin masks, symmetric sparse shapes and an irregular
// mask are each measured. The list is returned by value, and registerFlat copies what it needs
// from it.
std::vector<MaskCase> maskCases8u() {
  // Starts from a full mask for its size and then overwrites each byte: row 4 and column 4 stay
  // set, which leaves 9 + 9 - 1 = 17 ones out of 81.
  MaskCase cross9 = full("cross9", 9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) cross9.bytes[y * 9 + x] = (x == 4 || y == 4) ? 1 : 0;
  MaskCase random7{"random7", 7, 7, {}};
  // The fixed seed gives the same mask on each run, so timings stay comparable between runs; the
  // low bit of each draw decides one element.
  std::mt19937 rng(7);
  for (int i = 0; i < 49; ++i) random7.bytes.push_back(rng() % 2);
  return {full("3x3", 3, 3),
          full("5x5", 5, 5),
          full("15x15", 15, 15),
          full("1x15", 1, 15),
          full("15x1", 15, 1),
          MaskCase{"cross3", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}},
          MaskCase{"diamond5", 5, 5, {0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0}},
          MaskCase{"disk7", 7, 7, {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
                                   1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0}},
          cross9,
          fromMat("ellipse9", cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9))),
          random7};
}

// A shorter list of full squares for the 16-bit and float types, which keeps the number of cases
// down.
std::vector<MaskCase> maskCasesWide() { return {full("3x3", 3, 3), full("5x5", 5, 5), full("15x15", 15, 15)}; }

using GetSizeFn = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);

// No general definition, so a combination without a specialisation below fails to compile.
template <class T, int CH>
struct Flat;

// One-channel exports take the border value as a scalar, here T{}. The wrapper folds dilation and
// erosion into one signature with a flag, and both read the same spec type.
#define OXV_BENCH_FLAT_C1(T, sfx)                                                                 \
  template <>                                                                                     \
  struct Flat<T, 1> {                                                                             \
    static GetSizeFn getSize() { return oxviMorphologyBorderGetSize_##sfx; }                      \
    static StatusCode run(bool dilate, const T* s, int ss, T* d, int ds, ImageSize roi,           \
                          const MorphologyBorderSpec* spec, uint8_t* buffer) {                    \
      return dilate ? oxviDilateBorder_##sfx(s, ss, d, ds, roi, BorderReplicate, T{}, spec, buffer) \
                    : oxviErodeBorder_##sfx(s, ss, d, ds, roi, BorderReplicate, T{}, spec, buffer); \
    }                                                                                             \
  };
// Multi-channel exports take a pointer to the border value instead, which is why they need their
// own macro. Four entries are enough for three and four channels.
#define OXV_BENCH_FLAT_CN(T, CH, sfx)                                                             \
  template <>                                                                                     \
  struct Flat<T, CH> {                                                                            \
    static GetSizeFn getSize() { return oxviMorphologyBorderGetSize_##sfx; }                      \
    static StatusCode run(bool dilate, const T* s, int ss, T* d, int ds, ImageSize roi,           \
                          const MorphologyBorderSpec* spec, uint8_t* buffer) {                    \
      const T value[4] = {};                                                                      \
      return dilate ? oxviDilateBorder_##sfx(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer) \
                    : oxviErodeBorder_##sfx(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer); \
    }                                                                                             \
  };
// The suffix completes the export names: 8u_C1R yields oxviDilateBorder_8u_C1R,
// oxviErodeBorder_8u_C1R and the matching size query. The channel count given to the CN macro has
// to agree with the suffix.
OXV_BENCH_FLAT_C1(uint8_t, 8u_C1R)
OXV_BENCH_FLAT_CN(uint8_t, 3, 8u_C3R)
OXV_BENCH_FLAT_CN(uint8_t, 4, 8u_C4R)
OXV_BENCH_FLAT_C1(uint16_t, 16u_C1R)
OXV_BENCH_FLAT_C1(int16_t, 16s_C1R)
OXV_BENCH_FLAT_C1(float, 32f_C1R)
OXV_BENCH_FLAT_CN(float, 3, 32f_C3R)
#undef OXV_BENCH_FLAT_C1
#undef OXV_BENCH_FLAT_CN

// The 64-bit-size members (one spec for every type; the same driver and kernels).
template <class T>
struct FlatL;
// Has no getSize member because the size queries of this family are not split by type; runOxvFlat
// calls them directly. The border value is a null pointer, and the spec type differs from that of
// the 32-bit wrappers, so the two cannot be exchanged.
#define OXV_BENCH_FLAT_L(T, sfx)                                                                   \
  template <>                                                                                     \
  struct FlatL<T> {                                                                               \
    static StatusCode run(bool dilate, const T* s, int64_t ss, T* d, int64_t ds, const ImageSizeL* roi, \
                          const DilateErodeSpecL* spec, uint8_t* buffer) {                        \
      return dilate ? oxviDilate_##sfx##_L(s, ss, d, ds, roi, BorderReplicate, nullptr, spec, buffer) \
                    : oxviErode_##sfx##_L(s, ss, d, ds, roi, BorderReplicate, nullptr, spec, buffer); \
    }                                                                                             \
  };
OXV_BENCH_FLAT_L(uint8_t, 8u_C1R)
OXV_BENCH_FLAT_L(float, 32f_C1R)
#undef OXV_BENCH_FLAT_L

// Runs one oxv case: the 32-bit members, or with Sizes64 the _L members.
template <class T, int CH, bool Sizes64>
void runOxvFlat(benchmark::State& state, Resolution r, bool dilate, const std::vector<uint8_t>& bytes,
                ImageSize maskSize, const std::string& key, const std::function<void(const cv::Mat&, cv::Mat&)>& runCv,
                int type) {
  // The element type, channel count and the type argument must describe the same format, since the
  // wrappers below read both images through T pointers.
  const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
  cv::Mat dst = makeDestination(r.width, r.height, type);
  const int64_t pixels = int64_t(r.width) * r.height;
  // Declared outside the branches because call keeps using this storage after the branch that
  // fills it has ended.
  std::vector<uint8_t> specBytes, buffer;
  // Each branch creates a different closure type; std::function gives them a common one that the
  // shared timing call at the end can take.
  std::function<StatusCode()> call;
  if constexpr (Sizes64) {
    // FlatL has one-channel exports alone, and the buffer query below passes a channel count of 1.
    static_assert(CH == 1);
    const ImageSizeL roi{r.width, r.height}, mask{maskSize.width, maskSize.height};
    int64_t specSize = 0, bufferSize = 0;
    // The erode queries and the erode Init serve dilation too: the resulting spec is passed to
    // either export. The buffer query also needs the element type, and treats what is not 8u as
    // 32f.
    if (failed(state, oxviErodeGetSpecSize_L(&roi, &mask, &specSize), "oxviErodeGetSpecSize_L") ||
        failed(state, oxviErodeGetBufferSize_L(&roi, &mask, Elem<T>::depth == CV_8U ? DataType8u : DataType32f, 1,
                                               &bufferSize),
               "oxviErodeGetBufferSize_L"))
      return;
    specBytes.resize(specSize);
    buffer.resize(bufferSize);
    // Taken after the resize, which may move the storage. Resizing specBytes later would leave
    // this pointer dangling.
    auto* spec = reinterpret_cast<DilateErodeSpecL*>(specBytes.data());
    if (failed(state, oxviErodeInit_L(&roi, bytes.data(), &mask, spec), "oxviErodeInit_L")) return;
    // roi and spec are local to this branch, so they are copied into the closure; capturing them
    // by reference would leave them dangling when call runs below. The address of roi passed to
    // the export is that of the closure's copy. The images and the buffer live in the enclosing
    // function and can be captured by reference.
    call = [&, roi, spec] {
      return FlatL<T>::run(dilate, src.ptr<T>(), static_cast<int64_t>(src.step[0]), dst.ptr<T>(),
                           static_cast<int64_t>(dst.step[0]), &roi, spec, buffer.data());
    };
  } else {
    const ImageSize roi{r.width, r.height};
    int specSize = 0, bufferSize = 0;
    // The size query comes from Flat and so follows the element type and channel count, unlike the
    // Init call below.
    if (failed(state, Flat<T, CH>::getSize()(roi, maskSize, &specSize, &bufferSize), "oxviMorphologyBorderGetSize"))
      return;
    specBytes.resize(specSize);
    buffer.resize(bufferSize);
    auto* spec = reinterpret_cast<MorphologyBorderSpec*>(specBytes.data());
    // The 8u_C1R Init is used for each type and channel count, because the mask is bytes whatever
    // the image holds. The buffer must already be allocated, as Init receives it too.
    if (failed(state, oxviMorphologyBorderInit_8u_C1R(roi, bytes.data(), maskSize, spec, buffer.data()),
               "oxviMorphologyBorderInit"))
      return;
    // Copies the branch-local roi and spec for the same reason as in the 64-bit branch.
    call = [&, roi, spec] {
      return Flat<T, CH>::run(dilate, src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst), roi, spec, buffer.data());
    };
  }
  // Reached with a valid spec in either branch. The OpenCV callable goes along as the reference
  // for the result check, under this case's key.
  timeChecked(state, dilate ? "oxviDilate" : "oxviErode", call, key, runCv, src, dst, pixels);
}

// Registers one oxv and cv pair for each combination of resolution, mask and operation. The eleven
// masks of maskCases8u, for example, make 22 pairs per resolution. Sizes64 switches the oxv side
// to the _L members and leaves the OpenCV side as it is.
template <class T, int CH, bool Sizes64 = false>
void registerFlat(const std::vector<MaskCase>& masks) {
  for (Resolution r : kResolutions)
    for (const MaskCase& m : masks)
      for (const bool dilate : {true, false}) {
        // The "L_" prefix keeps the 64-bit cases apart from 32-bit ones with the same type and
        // mask, such as the 3x3 on 8u. The name also goes into the key, so without it both would
        // share one stored difference.
        const std::string name = std::string(Sizes64 ? "L_" : "") + (dilate ? "dilate_" : "erode_") +
                                 Elem<T>::name + "_" + channelName(CH) + "_" + m.name;
        const int type = CV_MAKETYPE(Elem<T>::depth, CH);
        const int64_t pixels = int64_t(r.width) * r.height;
        // A copy of its own: the mask list is gone by the time the cases run.
        const cv::Mat kernel = cv::Mat(m.h, m.w, CV_8U, const_cast<uint8_t*>(m.bytes.data())).clone();
        const std::vector<uint8_t> bytes = m.bytes;
        const ImageSize maskSize{m.w, m.h};
        // The middle element for odd sizes: a width of 15 gives 7. For an even width the rounding
        // matters, since 4 gives 1 while OpenCV's default anchor would be 2; passing it explicitly
        // keeps the choice visible.
        const cv::Point anchor((m.w - 1) / 2, (m.h - 1) / 2);
        // Holds dilate, kernel and anchor by value, because it is called long after the loop
        // variables are gone.
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          if (dilate)
            cv::dilate(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
          else
            cv::erode(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
        };
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "morphology", name, r,
            [=](benchmark::State& state) {
              runOxvFlat<T, CH, Sizes64>(state, r, dilate, bytes, maskSize, key, runCv, type);
            },
            cvSide<T>(r, CH, type, runCv, pixels));
      }
}

// ---- gray-scale ---------------------------------------------------------------------------
template <class T>
StatusCode runGray(bool dilate, const T* s, int ss, T* d, int ds, ImageSize roi, const MorphGraySpec* spec) {
  // The branch is chosen at compile time, so the pointers match the selected export. Types other
  // than uint8_t take the 32f path, which compiles for float.
  if constexpr (std::is_same_v<T, uint8_t>)
    return dilate ? oxviGrayDilateBorder_8u_C1R(s, ss, d, ds, roi, BorderReplicate, spec)
                  : oxviGrayErodeBorder_8u_C1R(s, ss, d, ds, roi, BorderReplicate, spec);
  else
    return dilate ? oxviGrayDilateBorder_32f_C1R(s, ss, d, ds, roi, BorderReplicate, spec)
                  : oxviGrayErodeBorder_32f_C1R(s, ss, d, ds, roi, BorderReplicate, spec);
}

// Registers an oxv side and a memcpy side under the same name, the copy serving as a yardstick
// where OpenCV has no counterpart. Mask elements are 32-bit integers for 8u images and floats for
// 32f images.
template <class T>
void registerGray() {
  using V = std::conditional_t<std::is_same_v<T, uint8_t>, int32_t, float>;
  for (Resolution r : kResolutions)
    for (const int k : {3, 5})
      for (const bool dilate : {true, false}) {
        const std::string name = std::string("gray_") + (dilate ? "dilate_" : "erode_") + Elem<T>::name + "_C1_" +
                                 std::to_string(k) + "x" + std::to_string(k);
        const int64_t pixels = int64_t(r.width) * r.height;
        registerSide("morphology", name, r, "oxv", [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(Elem<T>::depth, 1));
          // A dome: larger values at the centre.
          std::vector<V> mask;
          // Each value is k minus the city-block distance from the centre. For k = 3 the rows are
          // 1 2 1, 2 3 2 and 1 2 1; for k = 5 the centre is 5 and the corners are 5 - 2 - 2 = 1,
          // so the values stay positive.
          for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) mask.push_back(static_cast<V>(k - std::abs(x - k / 2) - std::abs(y - k / 2)));
          const ImageSize roi{r.width, r.height}, maskSize{k, k};
          int32_t specSize = 0;
          if (failed(state, oxviMorphGrayGetSize_8u_C1R(roi, mask.data(), maskSize, &specSize), "oxviMorphGrayGetSize"))
            return;
          std::vector<uint8_t> specBytes(specSize);
          auto* spec = reinterpret_cast<MorphGraySpec*>(specBytes.data());
          // Both branches store their status here so that one check covers them. The anchor {k /
          // 2, k / 2} is the centre, 1 for a 3x3 mask and 2 for a 5x5.
          StatusCode st;
          if constexpr (std::is_same_v<T, uint8_t>)
            st = oxviMorphGrayInit_8u_C1R(spec, roi, mask.data(), maskSize, {k / 2, k / 2});
          else
            st = oxviMorphGrayInit_32f_C1R(spec, roi, mask.data(), maskSize, {k / 2, k / 2});
          if (failed(state, st, "oxviMorphGrayInit")) return;
          auto call = [&] { return runGray<T>(dilate, src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst), roi, spec); };
          // An untimed first call, so that an error status ends the case before the loop. No
          // difference is reported, as there is no reference result.
          if (failed(state, call(), "oxviGrayDilateBorder")) return;
          timeLoop(state, call);
          setPixels(state, pixels);
        });
        registerSide("morphology", name, r, "memcpy", [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          // The copy reads the image as one block of this many bytes, which requires rows that
          // follow each other without padding.
          const size_t bytes = src.total() * src.elemSize();
          std::vector<uint8_t> a(bytes), b(bytes), c(bytes);
          // Two copies per iteration, one reading the source image and one between separate
          // buffers, stand for the traffic of reading a source and writing a destination. Both are
          // the size of the image.
          timeLoop(state, [&] {
            std::memcpy(a.data(), src.data, bytes);
            std::memcpy(c.data(), b.data(), bytes);
          });
          setPixels(state, pixels);
        });
      }
}

// Runs during static initialisation, ahead of main. The mask lists passed here are temporaries
// that die after each call, which is why registerFlat copies kernels and bytes.
[[maybe_unused]] const bool registered = [] {
  registerFlat<uint8_t, 1>(maskCases8u());
  registerFlat<uint8_t, 3>(maskCases8u());
  registerFlat<uint8_t, 4>(maskCases8u());
  registerFlat<uint16_t, 1>(maskCasesWide());
  registerFlat<int16_t, 1>(maskCasesWide());
  registerFlat<float, 1>(maskCasesWide());
  registerFlat<float, 3>(maskCasesWide());
  const std::vector<MaskCase> masksL = {full("3x3", 3, 3), full("5x5", 5, 5),
                                        MaskCase{"cross3", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}}};
  // The third argument selects the _L members and compiles for one channel alone. This shorter
  // list replaces the full 8u set.
  registerFlat<uint8_t, 1, true>(masksL);
  registerFlat<float, 1, true>(masksL);
  registerGray<uint8_t>();
  registerGray<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
