// Helpers of the border tests: byte planes with a guarded end, a canary row in
// front and canaries between rows; a plain reference of the three border
// kinds; and uniform access to every named border-copy member.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "border/border.h"
#include "guarded.h"

namespace bordertest {

// A plane of `rows` rows of `rowBytes` bytes at `step`, preceded by one spare
// row (which must stay as it was) and ending at a guard page; the gap bytes
// after each row hold canaries.
class Plane {
 public:
  Plane(int64_t rowBytes, int64_t rows, int64_t step, size_t alignment = 1)
      : rowBytes_(rowBytes), rows_(rows), step_(step),
        plane_(step, rows + 1, 1, step, alignment) {
    // GuardedPlane<uint8_t> of width `step` bytes: our rows are its first
    // rowBytes bytes; the rest of each row is ours to watch.
    std::memset(plane_.bytes(), kCanary, static_cast<size_t>(step * rows + step));
  }
  static constexpr uint8_t kCanary = 0xCD;

  uint8_t* data() { return plane_.bytes() + step_; }
  const uint8_t* data() const { return const_cast<Plane*>(this)->plane_.bytes() + step_; }
  uint8_t* row(int64_t y) { return data() + y * step_; }
  const uint8_t* row(int64_t y) const { return data() + y * step_; }
  int64_t step() const { return step_; }
  int64_t rowBytes() const { return rowBytes_; }
  int64_t rows() const { return rows_; }

  // The spare row in front and every gap still hold their canaries.
  bool surroundIntact() const {
    const uint8_t* front = data() - step_;
    for (int64_t i = 0; i < step_; ++i)
      if (front[i] != kCanary) return false;
    for (int64_t y = 0; y < rows_; ++y)
      for (int64_t i = rowBytes_; i < step_; ++i)
        if (row(y)[i] != kCanary) return false;
    return true;
  }

  void randomize(std::mt19937_64& rng) {
    for (int64_t y = 0; y < rows_; ++y)
      for (int64_t i = 0; i < rowBytes_; ++i) row(y)[i] = static_cast<uint8_t>(rng());
  }

 private:
  int64_t rowBytes_, rows_, step_;
  oxvtest::GuardedPlane<uint8_t> plane_;
};

// With step == rowBytes the last row ends right at the guard page; with a
// wider step its pad (canaries) does.

// ---- reference -----------------------------------------------------------
enum class Kind { Replicate, Mirror, Const };
enum class Mode { Copy32, CopyL, InPlace32, InPlaceL };

inline const char* kindName(Kind k) {
  return k == Kind::Replicate ? "Replicate" : k == Kind::Mirror ? "Mirror" : "Const";
}
inline const char* modeName(Mode m) {
  switch (m) {
    case Mode::Copy32: return "R";
    case Mode::CopyL: return "R_L";
    case Mode::InPlace32: return "IR";
    default: return "IR_L";
  }
}
inline bool inPlace(Mode m) { return m == Mode::InPlace32 || m == Mode::InPlaceL; }
inline bool isLong(Mode m) { return m == Mode::CopyL || m == Mode::InPlaceL; }

// numpy 'edge'.
inline int64_t refEdge(int64_t x, int64_t n) { return x < 0 ? 0 : x >= n ? n - 1 : x; }

// numpy 'reflect', by repeated reflection about the end pixels.
inline int64_t refReflect(int64_t x, int64_t n) {
  if (n == 1) return 0;
  while (x < 0 || x >= n) {
    if (x < 0) x = -x;
    if (x >= n) x = 2 * (n - 1) - x;
  }
  return x;
}

// Source index of an outside offset, or -1 for the constant.
inline int64_t refIndex(Kind k, int64_t x, int64_t n) {
  if (x >= 0 && x < n) return x;
  if (k == Kind::Replicate) return refEdge(x, n);
  if (k == Kind::Mirror) return refReflect(x, n);
  return -1;
}

// ---- uniform access to the named members -----------------------------------
struct Call {
  const void* src = nullptr;
  int64_t srcStep = 0;
  int64_t srcW = 0, srcH = 0;
  void* dst = nullptr;  // copying: the destination's first pixel; in place: the region's
  int64_t dstStep = 0;
  int64_t dstW = 0, dstH = 0;
  int64_t top = 0, left = 0;
  const void* value = nullptr;  // the constant's channels
};

struct Form {
  const char* name;
  int elementBytes;
  int channels;
  int pixelBytes() const { return elementBytes * channels; }
  StatusCode (*invoke)(Kind, Mode, const Call&);
};

// The value argument of a member from a pointer to its channels: the element
// itself for one channel (0 for a null pointer), the pointer otherwise.
template <typename T, int C>
oxv::PixelValueArg<T, C> valueArg(const void* value) {
  if constexpr (C == 1) {
    T v{};
    if (value != nullptr) std::memcpy(&v, value, sizeof(T));
    return v;
  } else {
    return static_cast<const T*>(value);
  }
}

template <typename T, int C>
struct Named;

#define OXV_TEST_NAMED(tn, T, cn, C)                                                        \
  template <>                                                                               \
  struct Named<T, C> {                                                                      \
    static StatusCode invoke(Kind k, Mode m, const Call& a) {                              \
      const T* s = static_cast<const T*>(a.src);                                            \
      T* d = static_cast<T*>(a.dst);                                                        \
      const ImageSize ss{static_cast<int32_t>(a.srcW), static_cast<int32_t>(a.srcH)};       \
      const ImageSize ds{static_cast<int32_t>(a.dstW), static_cast<int32_t>(a.dstH)};       \
      const ImageSizeL sl{a.srcW, a.srcH}, dl{a.dstW, a.dstH};                              \
      const int32_t ss32 = static_cast<int32_t>(a.srcStep), ds32 = static_cast<int32_t>(a.dstStep); \
      const int32_t t32 = static_cast<int32_t>(a.top), l32 = static_cast<int32_t>(a.left);  \
      switch (k) {                                                                          \
        case Kind::Replicate:                                                               \
          switch (m) {                                                                      \
            case Mode::Copy32:                                                              \
              return oxv::copyBorderReplicate_##tn##_##cn##R(s, ss32, ss, d, ds32, ds, t32, l32); \
            case Mode::CopyL:                                                               \
              return oxv::copyBorderReplicate_##tn##_##cn##R_L(s, a.srcStep, &sl, d, a.dstStep, &dl, \
                                                               a.top, a.left);              \
            case Mode::InPlace32:                                                           \
              return oxv::copyBorderReplicate_##tn##_##cn##IR(d, ds32, ss, ds, t32, l32);   \
            case Mode::InPlaceL:                                                            \
              return oxv::copyBorderReplicate_##tn##_##cn##IR_L(d, a.dstStep, &sl, &dl, a.top, \
                                                                a.left);                    \
          }                                                                                 \
          break;                                                                            \
        case Kind::Mirror:                                                                  \
          switch (m) {                                                                      \
            case Mode::Copy32:                                                              \
              return oxv::copyBorderMirror_##tn##_##cn##R(s, ss32, ss, d, ds32, ds, t32, l32); \
            case Mode::CopyL:                                                               \
              return oxv::copyBorderMirror_##tn##_##cn##R_L(s, a.srcStep, &sl, d, a.dstStep, &dl, \
                                                            a.top, a.left);                 \
            case Mode::InPlace32:                                                           \
              return oxv::copyBorderMirror_##tn##_##cn##IR(d, ds32, ss, ds, t32, l32);      \
            case Mode::InPlaceL:                                                            \
              return oxv::copyBorderMirror_##tn##_##cn##IR_L(d, a.dstStep, &sl, &dl, a.top, \
                                                             a.left);                       \
          }                                                                                 \
          break;                                                                            \
        case Kind::Const: {                                                                 \
          const oxv::PixelValueArg<T, C> v = valueArg<T, C>(a.value);                       \
          if (m == Mode::Copy32)                                                            \
            return oxv::copyBorderConst_##tn##_##cn##R(s, ss32, ss, d, ds32, ds, t32, l32, v); \
          return oxv::copyBorderConst_##tn##_##cn##R_L(s, a.srcStep, &sl, d, a.dstStep, &dl, \
                                                       a.top, a.left, v);                   \
        }                                                                                   \
      }                                                                                     \
      return 12345;                                                                         \
    }                                                                                       \
  };
OXV_BORDER_COPY_FORMS(OXV_TEST_NAMED)
#undef OXV_TEST_NAMED

inline const std::vector<Form>& forms() {
#define OXV_TEST_FORM(tn, T, cn, C) Form{#tn "_" #cn, static_cast<int>(sizeof(T)), C, &Named<T, C>::invoke},
  static const std::vector<Form> all = {OXV_BORDER_COPY_FORMS(OXV_TEST_FORM)};
#undef OXV_TEST_FORM
  return all;
}

}  // namespace bordertest
