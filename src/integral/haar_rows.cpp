// Haar classifier stages: the dense-row form of the 32f plain evaluation.
#include "integral/haar_rows.h"

#include <cmath>

#include "integral/haar_eval.h"

namespace oxv::haar {

// The cursor o runs on across rectangles and classifiers without resetting, so offsets must hold
// four entries per rectangle in the order of the records. n may not exceed kDenseChunk, the size
// of cls.
void plain::denseChunk32f(const uint8_t* records, int32_t L, const int32_t* offsets,
                          const float* row, const float* nu, int64_t n, float* stage) {
  float cls[kDenseChunk];
  for (int64_t i = 0; i < n; ++i) stage[i] = 0.0f;
  const int32_t* o = offsets;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<float> c = classifierAt<float>(records, k);
    for (int32_t r = 0; r < c.n; ++r, o += 4) {
      const float w = weightOf<float>(c.rects, r);
      for (int64_t i = 0; i < n; ++i) {
        const float* at = row + i;
        const float d = rectSum32f(at[o[0]], at[o[1]], at[o[2]], at[o[3]]);
        // Assigning on the first rectangle spares clearing cls between classifiers; it relies on
        // c.n being at least 1.
        cls[i] = r == 0 ? w * d : std::fma(w, d, cls[i]);
      }
    }
    // The comparison is strict: a sum equal to nu times the threshold, or a NaN, takes c.above.
    for (int64_t i = 0; i < n; ++i)
      stage[i] = stage[i] + (cls[i] < nu[i] * c.threshold ? c.below : c.above);
  }
}

int32_t stageRow32f(const uint8_t* records, int32_t L, const int32_t* offsets, const float* row,
                    const float* nu, uint8_t* mask, int64_t width, float threshold, int64_t group) {
  const DenseChunkFn vector = vectorDenseChunk32f();
  const DenseChunkFn chunk = vector != nullptr ? vector : plain::denseChunk32f;
  float stage[kDenseChunk];
  int32_t count = 0;
  const auto run = [&](int64_t x, int64_t n) {
    chunk(records, L, offsets, row + x, nu + x, n, stage);
    for (int64_t i = 0; i < n; ++i) {
      if (mask[x + i] == 0) continue;
      // A stage sum equal to the threshold survives.
      if (threshold > stage[i])
        mask[x + i] = 0;
      else
        ++count;
    }
  };
  const auto anySelected = [&](int64_t x, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
      if (mask[x + i] != 0) return true;
    return false;
  };
  if (group == 0) {
    // A width of 600 gives runs of 256, 256 and 88.
    for (int64_t x = 0; x < width; x += kDenseChunk)
      run(x, width - x < kDenseChunk ? width - x : kDenseChunk);
    return count;
  }
  // With width 70 and group 16, whole is 64 and the last 6 columns form one run. A group must fit
  // the stage buffer of kDenseChunk values.
  const int64_t whole = width - width % group;
  for (int64_t x = 0; x < whole; x += group)
    if (anySelected(x, group)) run(x, group);
  if (whole < width && anySelected(whole, width - whole)) run(whole, width - whole);
  return count;
}

}  // namespace oxv::haar
