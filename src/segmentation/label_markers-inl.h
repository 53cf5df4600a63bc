// The labelling engine (see labels.h), included once in the plain namespace
// and once per vector target.  The including file defines before it
//
//   template <typename S> void NonzeroWords(const S* p, int64_t n, uint64_t* words);
//
// which writes ceil(n / 64) words (n >= 1) whose bit i of word k is 1 where
// p[64k + i] is nonzero, and 0 from bit n on, and
//
//   template <typename D> void FillSpan(D* d, int64_t n, D value);
//   template <typename D> void ZeroWord(D* d);
//
// which set d[0 .. n - 1] (0 <= n <= 64) to value, and d[0 .. 63] to 0.
//
// No include guard: each inclusion defines its own copy.

#include "segmentation/union_find-inl.h"

// The bits 0 .. b of a word.
inline uint64_t UpTo(int b) { return ~uint64_t{0} >> (63 - b); }

// The run starts of a mask word: set bits whose lower neighbour (bit 63 of
// the word before for bit 0: `carry`) is clear.
inline uint64_t Starts(uint64_t m, uint64_t carry) { return m & ~((m << 1) | carry); }

// Writes the labels of one mask word's n <= 64 pixels: the runs take their
// labels in turn (`run` is the number of the run the pixel before belongs
// to, or of the run before it), background pixels become 0 when kZeros.
template <bool kZeros, typename D>
inline void WriteWord(D* out, int64_t n, uint64_t m, uint64_t carry, const int32_t* labels,
                      int32_t* run, D* label) {
  if (kZeros && m != ~uint64_t{0}) {
    if (n == 64)
      ZeroWord(out);
    else
      FillSpan<D>(out, n, D{0});
  }
  while (m != 0) {
    const int b = __builtin_ctzll(m);
    if (b > 0 || carry == 0) *label = static_cast<D>(labels[++*run]);
    const uint64_t rest = ~(m >> b);
    const int len = rest == 0 ? 64 : __builtin_ctzll(rest);
    FillSpan<D>(out + b, len, *label);
    m = b + len >= 64 ? 0 : m & (~uint64_t{0} << (b + len));
  }
}

template <int kConn, typename S, typename D>
int64_t LabelRuns(const LabelJob& job) {
  const int64_t w = job.width, h = job.height;
  const int64_t words = (w + 63) / 64;
  uint8_t* base = job.buffer + ((8 - (reinterpret_cast<uintptr_t>(job.buffer) & 7)) & 7);
  uint64_t* rowMasks[2] = {reinterpret_cast<uint64_t*>(base),
                           reinterpret_cast<uint64_t*>(base) + words};
  int32_t* parent = reinterpret_cast<int32_t*>(rowMasks[0] + (h > 1 ? 2 : 1) * words);
  const auto srcRow = [&](int64_t y) {
    return reinterpret_cast<const S*>(static_cast<const uint8_t*>(job.src) + y * job.srcStep);
  };

  // Runs are numbered in scan order.  Every pair of a run and a run above
  // it that it meets gives one event, at a column x where both are counted
  // by "starts up to x": where their overlap begins, and for 8-connected
  // runs also where a run starts just right of a run above that ends, and
  // where a run above starts just right of a run that ends.
  int32_t rowBase = 0, prevBase = 0;
  for (int64_t y = 0; y < h; ++y) {
    uint64_t* C = rowMasks[y & 1];
    const uint64_t* P = rowMasks[(y & 1) ^ 1];
    NonzeroWords(srcRow(y), w, C);
    int32_t curRuns = rowBase, prevRuns = prevBase;  // runs started before the word
    uint64_t carryC = 0, carryP = 0, carryA = 0;
    for (int64_t k = 0; k < words; ++k) {
      const uint64_t c = C[k];
      const uint64_t sc = Starts(c, carryC);
      const int32_t started = __builtin_popcountll(sc);
      for (int32_t i = 0; i < started; ++i) parent[curRuns + i] = curRuns + i;
      if (y > 0) {
        const uint64_t p = P[k];
        const uint64_t sp = Starts(p, carryP);
        const uint64_t a = c & p;
        uint64_t events = Starts(a, carryA);
        if (kConn == 8)
          events |= (sc & ~p & ((p << 1) | carryP)) | (sp & ~c & ((c << 1) | carryC));
        while (events != 0) {
          const uint64_t upTo = UpTo(__builtin_ctzll(events));
          Unite(parent, curRuns + __builtin_popcountll(sc & upTo) - 1,
                prevRuns + __builtin_popcountll(sp & upTo) - 1);
          events &= events - 1;
        }
        prevRuns += __builtin_popcountll(sp);
        carryP = p >> 63;
        carryA = a >> 63;
      }
      curRuns += started;
      carryC = c >> 63;
    }
    prevBase = rowBase;
    rowBase = curRuns;
  }

  // Labels in run-number order: a root takes the next label, any other run
  // its root's (its parent is smaller, so already labelled).
  int64_t components = 0;
  int32_t label = job.minLabel;
  for (int32_t id = 0; id < rowBase; ++id) {
    const int32_t p = parent[id];
    const bool root = p == id;
    parent[id] = root ? label : parent[p];
    components += root;
    const int32_t after = label >= job.maxLabel ? job.minLabel : label + 1;
    label = root ? after : label;
  }

  // The runs again, written with their labels.
  constexpr bool kZeros = !std::is_same_v<S, D>;
  int32_t run = -1;
  D current{};
  for (int64_t y = 0; y < h; ++y) {
    uint64_t* C = rowMasks[0];
    NonzeroWords(srcRow(y), w, C);
    D* out = reinterpret_cast<D*>(static_cast<uint8_t*>(job.dst) + y * job.dstStep);
    uint64_t carry = 0;
    for (int64_t k = 0; k < words; ++k) {
      const int64_t n = w - 64 * k < 64 ? w - 64 * k : 64;
      WriteWord<kZeros>(out + 64 * k, n, C[k], carry, parent, &run, &current);
      carry = C[k] >> 63;
    }
  }
  return components;
}

template <typename S, typename D>
int64_t Labels(const LabelJob& job) {
  return job.conn == 8 ? LabelRuns<8, S, D>(job) : LabelRuns<4, S, D>(job);
}
