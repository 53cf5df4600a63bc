// Fixed-kernel filters: the wide interior kernel of the 3x3 Sobel cross
// filter (rows of 33 pixels or more), written once over the source element
// Src (float or uint8_t), the work element Work (float or int16_t) and a
// lane operation set O (fixed_kernels-inl.h, fixed_int_kernels-inl.h): the
// differences D(x) = s(x - 1) - s(x + 1) of each source row (the pixels
// beyond the ends by the border rule) into the ring, and D - D(row above)
// into the destination, in Work arithmetic (16-bit lanes wrap).
//
// Included at the end of both kernel files, inside their namespace (no
// include guard); a unit includes one of the two.

template <class O, int Slot, class Src, class Work>
void interiorRowsOf(const Src* pSrc, Work* pDst, Work** ppRing, int64_t count, int64_t sourceRows,
                    int64_t srcSkipBytes, int64_t dstSkipBytes, const Src* pBorderValue, int64_t borderType) {
  constexpr int64_t L = O::kLanes;
  const int64_t w = count + 1;
  Work* older = ppRing[kRingOlder];
  Work* newer = ppRing[kRingNewer];
  Work* spare = ppRing[kRingSpare];
  const Src* s = pSrc;
  Work* d = pDst;
  auto load = [](const Src* p) {
    if constexpr (std::is_same_v<Src, uint8_t>) {
      return O::loadPixels(p);
    } else {
      return O::load(p);
    }
  };
  // D of row s into `into`; with `prev`, also D - prev into `out`.  Both
  // border pixels are read before anything is stored.
  auto differences = [&](Work* into, const Work* prev, Work* out) {
    Src left[1], right[1];
    longRowEdges<1>(s, w, Slot, borderType, pBorderValue, left, right);
    auto one = [&](int64_t x, Work v) {
      into[x] = v;
      if (prev != nullptr) out[x] = Work(v - prev[x]);
    };
    one(0, Work(left[0] - s[1]));
    auto at = [&](int64_t x) {
      const auto v = O::sub(load(s + x - 1), load(s + x + 1));
      O::store(into + x, v);
      if (prev != nullptr) O::store(out + x, O::sub(v, O::load(prev + x)));
    };
    int64_t x = 1;
    const int64_t end = w - 1;
    for (; x + L <= end; x += L) at(x);
    if (L > 1 && x < end && end - 1 >= L) {
      at(end - L);
      x = end;
    }
    for (; x < end; ++x) one(x, Work(s[x - 1] - s[x + 1]));
    one(w - 1, Work(s[w - 2] - right[0]));
  };
  differences(newer, nullptr, nullptr);
  for (int64_t q = 1; q < sourceRows; ++q) {
    s = reinterpret_cast<const Src*>(reinterpret_cast<const uint8_t*>(s) + w * int64_t{sizeof(Src)} + srcSkipBytes);
    differences(spare, older, d);
    d = reinterpret_cast<Work*>(reinterpret_cast<uint8_t*>(d) + w * int64_t{sizeof(Work)} + dstSkipBytes);
    turnRing(older, newer, spare);
  }
  ppRing[kRingOlder] = older;
  ppRing[kRingNewer] = newer;
}
