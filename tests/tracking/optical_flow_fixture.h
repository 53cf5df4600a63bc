// Test images and pyramids for the optical-flow tests: a smooth texture
// sampled at a sub-pixel shift, plain 2x2 reductions, pyramid records that
// point at caller images, and tracking states.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "flow_calls.h"
#include "oxvcv.h"
#include "tracking/optical_flow.h"

namespace oxvtest::flow {

template <typename T>
struct Image {
  int32_t w = 0, h = 0;
  int32_t pad = 0;  // elements after each row
  std::vector<T> px;
  Image() = default;
  Image(int32_t width, int32_t height, int32_t padding = 0)
      : w(width), h(height), pad(padding), px(static_cast<size_t>(width + padding) * height) {}
  static Image filled(int32_t width, int32_t height, T v) {
    Image im(width, height);
    for (auto& p : im.px) p = v;
    return im;
  }
  int32_t stride() const { return w + pad; }
  int32_t step() const { return stride() * static_cast<int32_t>(sizeof(T)); }
  T& at(int x, int y) { return px[static_cast<size_t>(y) * stride() + x]; }
  const T& at(int x, int y) const { return px[static_cast<size_t>(y) * stride() + x]; }
  const T* data() const { return px.data(); }
  T* data() { return px.data(); }
};

// A smooth texture in 0..255 (sums of sines of wavelengths 9 to 40 pixels),
// sampled at (x - sx, y - sy): the second image of a true motion (sx, sy).
inline double textureAt(double x, double y) {
  return 127.5 + 45 * std::sin(0.21 * x + 0.5) * std::cos(0.17 * y - 0.3) +
         35 * std::sin(0.11 * x + 0.23 * y + 1.0) + 25 * std::cos(0.37 * x - 0.29 * y) +
         15 * std::sin(0.69 * y + 0.05 * x);
}

inline Image<float> textureF(int32_t w, int32_t h, float sx, float sy, double scale = 1.0) {
  Image<float> im(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.at(x, y) = static_cast<float>(scale * textureAt(x - sx, y - sy));
  return im;
}
inline Image<uint8_t> texture8u(int32_t w, int32_t h, float sx, float sy) {
  Image<uint8_t> im(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      im.at(x, y) = static_cast<uint8_t>(std::lround(textureAt(x - sx, y - sy)));
  return im;
}

template <typename T>
Image<float> toFloat(const Image<T>& a) {
  Image<float> out(a.w, a.h);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) out.at(x, y) = static_cast<float>(a.at(x, y));
  return out;
}
template <typename T, typename S>
Image<T> convertImage(const Image<S>& a, double scale) {
  Image<T> out(a.w, a.h);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const double v = scale * static_cast<double>(a.at(x, y));
      if constexpr (std::is_floating_point_v<T>) out.at(x, y) = static_cast<T>(v);
      else out.at(x, y) = static_cast<T>(std::lround(v));
    }
  return out;
}

// The same pixels with `pad` elements after every row.
template <typename T>
Image<T> padded(const Image<T>& a, int32_t pad, T fill) {
  Image<T> out(a.w, a.h, pad);
  for (auto& v : out.px) v = fill;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) out.at(x, y) = a.at(x, y);
  return out;
}

// The next level: the mean of 2 x 2 blocks (edge pixels repeated), rounded
// for integer types.
template <typename T>
Image<T> reduce(const Image<T>& a, ImageSize to) {
  Image<T> out(to.width, to.height);
  for (int y = 0; y < to.height; ++y)
    for (int x = 0; x < to.width; ++x) {
      double s = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
          s += static_cast<double>(a.at(std::min(2 * x + i, a.w - 1), std::min(2 * y + j, a.h - 1)));
      if constexpr (std::is_floating_point_v<T>) out.at(x, y) = static_cast<T>(s / 4);
      else out.at(x, y) = static_cast<T>(std::lround(s / 4));
    }
  return out;
}

// A pyramid record (rate 2) over levels the test owns.
template <typename T>
struct Pyramid {
  std::vector<uint8_t> recordMem, workMem;
  PyramidRecord* rec = nullptr;
  std::vector<Image<T>> levels;

  Pyramid(const Image<T>& base, int32_t levelCount) {
    int32_t recSize = 0, workSize = 0;
    const ImageSize size{base.w, base.h};
    if (oxviPyramidGetSize(&recSize, &workSize, levelCount, size, 2.0f) != StatusNoError) return;
    recordMem.resize(recSize);
    workMem.resize(workSize);
    if (oxviPyramidInit(&rec, levelCount, size, 2.0f, recordMem.data(), workMem.data()) !=
        StatusNoError)
      return;
    levels.push_back(base);
    for (int32_t l = 1; l <= rec->level; ++l) levels.push_back(reduce(levels.back(), rec->pRoi[l]));
    bind();
  }
  Pyramid(const Pyramid&) = delete;
  void bind() {
    for (int32_t l = 0; l <= rec->level; ++l) {
      rec->pImage[l] = levels[l].data();
      rec->pStep[l] = levels[l].step();
    }
  }
};

// A tracking state of the element type in owned memory.
struct State {
  std::vector<uint8_t> mem;
  OpticalFlowPyrLKState* st = nullptr;
  State(int32_t type, ImageSize roi, int32_t win, int32_t hint = 0) {
    int32_t size = 0;
    if (oxviOpticalFlowPyrLKGetSize(win, roi, type, hint, &size) != StatusNoError) return;
    mem.resize(size);
    if (type == DataType8u) oxviOpticalFlowPyrLKInit_8u_C1R(&st, roi, win, hint, mem.data());
    else if (type == DataType16u) oxviOpticalFlowPyrLKInit_16u_C1R(&st, roi, win, hint, mem.data());
    else oxviOpticalFlowPyrLKInit_32f_C1R(&st, roi, win, hint, mem.data());
  }
};

template <typename T>
constexpr int32_t typeOf() {
  if constexpr (std::is_same_v<T, uint8_t>) return DataType8u;
  else if constexpr (std::is_same_v<T, uint16_t>) return DataType16u;
  else return DataType32f;
}

// Window buffers and scratch planes for refining one point directly.
struct WindowMemory {
  std::vector<float> a, b, ix, iy, diff, smooth;
  explicit WindowMemory(int32_t /*type*/, int32_t w) {
    const size_t n = static_cast<size_t>(w + 2) * (w + 2);
    a.resize(n);
    b.resize(n);
    ix.resize(n);
    iy.resize(n);
    diff.resize(n);
    smooth.resize(n);
  }
  oxv::flow::Windows windows() {
    return oxv::flow::Windows{a.data(), b.data(), ix.data(), iy.data(), diff.data(),
                              smooth.data()};
  }
};

}  // namespace oxvtest::flow
