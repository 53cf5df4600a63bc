// Composites that write a large destination plane strip by strip: each pass
// of a strip covers a few rows, so the kernels' own test (StreamsRows,
// morph_units-inl.h) would keep cached stores, although the plane as a whole
// is written past the cache.  A composite names the pass that writes its
// destination for the last time (the second pass of opening and closing, the
// difference of top-hat, black-hat and gradient) with a MorphStreamScope;
// the kernels it runs then stream their destination rows as a whole-plane
// pass over the same plane would.  The values are the same either way.
#pragma once
#include <cstdint>

#include "frame/cache.h"
#include "frame/stream_destination.h"

namespace oxv::morph {

// Set on this thread while a pass writes rows of a plane past the cache.
inline thread_local bool tMorphStreamPlane = false;

inline bool morphStreamsPlane() { return tMorphStreamPlane; }

// Whether a destination plane of `bytes` bytes is written past the cache:
// the test of StreamsRows applied to the whole plane.
inline bool morphPlanePastCache(int64_t bytes) {
  return bytes >= kStreamPlaneBytes && exceedsCacheShare(bytes, 1);
}

// Whether a composite over planes of `bytes` bytes writes its destination
// past the cache: planes of at least kStreamPlaneBytes whose source and
// destination together fill two fifths of the largest cache.  A composite
// reads its source twice (two passes, and the hats' difference) while it
// writes the destination once and never reads it back; the cache, shared
// with other cores, keeps the two planes between calls only while they take
// well below half of it, and past that a cached store reads each destination
// line in and pushes source rows out.  Measured at 1920x1080 beside a
// 32 MiB cache (before the kernels took their present forms): planes of a
// quarter of it ran up to 10-20% faster streamed, planes below a fifth
// slower; morphCompositeStreams narrows the rule for 8-bit and 32f planes.
// A failed cache query keeps ordinary stores.
inline bool morphCompositePastCache(int64_t bytes) {
  if (bytes < kStreamPlaneBytes) return false;
  return bytes > INT64_MAX / 5 || exceedsCacheShare(5 * bytes, 0);
}

// Whether a composite over planes of `bytes` bytes of element type T
// streams its destination: as morphCompositePastCache says for 16-bit
// elements; 8-bit and 32f planes stream only where the source and
// destination planes together reach the largest cache.  The 32f passes take
// other kernels on streamed rows (the four-row walk in place of the
// one-sweep ordered passes, the clean check of each row ahead of the 3x3 and
// plus-sign folds in place of the tally inside them); on planes the cache
// holds both (32f one channel at 1920x1080 beside a 32 MiB cache) the
// composites ran 10-25% slower streamed.  8u composites interleaved on one
// core (one process, the other cores' load shared) ran 5-25% faster with
// cached stores on planes the cache holds twice: at 3840x2160 close 8u C1
// 5x5 2.7 against 3.3 ms and 2.0 against 2.7 ms in two rounds, open 8u C1
// 5x5 2.8 against 3.4 ms, close 8u C1 15x15 4.0 against 4.5 ms; open 8u C4
// 5x5 at 1920x1080 2.6 against 3.0 ms; 8u C4 15x15 there moved within the
// spread either way.
template <typename T>
inline bool morphCompositeStreams(int64_t bytes) {
  if (!morphCompositePastCache(bytes)) return false;
  if constexpr (sizeof(T) == 2) {
    return true;
  } else {
    return bytes > INT64_MAX / 2 || exceedsCacheShare(2 * bytes, 0);
  }
}

// The hint on (when `on`) for the lifetime of the scope; the previous state
// restored after it.
class MorphStreamScope {
 public:
  explicit MorphStreamScope(bool on) : saved_(tMorphStreamPlane) {
    if (on) tMorphStreamPlane = true;
  }
  ~MorphStreamScope() { tMorphStreamPlane = saved_; }
  MorphStreamScope(const MorphStreamScope&) = delete;
  MorphStreamScope& operator=(const MorphStreamScope&) = delete;

 private:
  bool saved_;
};

}  // namespace oxv::morph
