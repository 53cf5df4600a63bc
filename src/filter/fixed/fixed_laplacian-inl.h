// The 32f Laplacian kernels written once over the float lane operations of
// fixed_kernels-inl.h (ScalarOps for the plain kernels, the vector set of
// fixed_vector-inl.h for the vector ones).  Each reads a block whose r rows
// and columns around it are readable and writes every pixel of the
// destination block; the scratch rows keep the horizontal sums (3x3) or the
// three row profiles (5x5) of the source rows in rings, so each source row
// is read once.
//
// Included inside a namespace of its own after fixed_kernels-inl.h (no
// include guard).

inline int64_t laplacianScratchStride(int64_t width) { return ((width * 4 + 31) & ~int64_t{31}) / 4; }

inline const float* laplacianRow(const float* p, int64_t step, int64_t y) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(p) + step * y);
}
inline float* laplacianRow(float* p, int64_t step, int64_t y) {
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(p) + step * y);
}

// Runs f(x) over 0 .. w-1: whole vectors, then one vector over the last
// kLanes elements (f must be position-independent and read nothing it
// writes), then single lanes.
template <class O, class F, class G>
inline void laplacianSpan(int64_t x0, int64_t x1, F&& vec, G&& one) {
  constexpr int64_t L = O::kLanes;
  int64_t x = x0;
  for (; x + L <= x1; x += L) vec(x);
  if (L > 1 && x < x1 && x1 - x0 >= L) {
    vec(x1 - L);
    x = x1;
  }
  for (; x < x1; ++x) one(x);
}

// s[x] = I(x-1) + I(x+1).
template <class O>
inline void laplacianSums(const float* s, float* out, int64_t w) {
  laplacianSpan<O>(
      0, w, [&](int64_t x) { O::store(out + x, O::add(O::load(s + x - 1), O::load(s + x + 1))); },
      [&](int64_t x) { out[x] = s[x - 1] + s[x + 1]; });
}

// 3x3: out = fma(I(x, y), -8, u + u), u = s(y-1) + s(y+1).  The sums of
// row y+1 are formed and stored in the same pass that writes output row y.
// `stream` (vector lanes only): each output row's whole 64-byte lines are
// written past the cache, the elements before the first and after the last
// one by one (no ordinary store touches a streamed line, which would wait
// for the streamed bytes to reach memory; the caller fences); `ahead`:
// source row y + 2 is requested while row y is made, a 64-byte line every
// 16 columns (a request for the whole row at once, hundreds of lines on
// wide rows, stalls the loads behind it).  The values are the same.
template <class O>
void laplacian3x3Block(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                       int64_t w, int64_t h, float* pScratch, bool stream = false,
                       bool ahead = false) {
  using S = ScalarOps;
  const int64_t stride = laplacianScratchStride(w);
  float* up = pScratch;
  float* mid = pScratch + stride;
  float* down = pScratch + 2 * stride;
  laplacianSums<O>(laplacianRow(pSrc, srcStep, -1), up, w);
  laplacianSums<O>(laplacianRow(pSrc, srcStep, 0), mid, w);
  for (int64_t y = 0; y < h; ++y) {
    const float* c = laplacianRow(pSrc, srcStep, y);
    const float* next = laplacianRow(pSrc, srcStep, y + 1);
    float* out = laplacianRow(pDst, dstStep, y);
    // Source row y + 2, requested a line at a time as row y + 1 is read.
    const float* const later = ahead && y + 1 < h ? laplacianRow(pSrc, srcStep, y + 2) : nullptr;
    auto at = [&](auto ops, int64_t x, bool past = false) {
      using P = decltype(ops);
      if (later != nullptr && x % 16 < P::kLanes) requestAhead(later + x - 1, 1);
      const auto s = P::add(P::load(next + x - 1), P::load(next + x + 1));
      P::store(down + x, s);
      const auto u = P::add(P::load(up + x), s);
      const auto v = P::mulAdd(P::load(c + x), P::set(-8.0f), P::add(u, u));
      if (past)
        P::stream(out + x, v);
      else
        P::store(out + x, v);
    };
    constexpr int64_t L = O::kLanes;
    const auto address = reinterpret_cast<uintptr_t>(out);
    const int64_t head = static_cast<int64_t>((64 - address % 64) % 64 / sizeof(float));
    constexpr int64_t kLine = 64 / sizeof(float);
    if (L > 1 && kLine % L == 0 && stream && address % sizeof(float) == 0 && head + kLine <= w) {
      int64_t x = 0;
      for (; x < head; ++x) at(S{}, x);
      const int64_t lineEnd = head + (w - head) / kLine * kLine;
      for (; x < lineEnd; x += L) at(O{}, x, true);
      for (; x + L <= w; x += L) at(O{}, x);
      for (; x < w; ++x) at(S{}, x);
    } else {
      laplacianSpan<O>(0, w, [&](int64_t x) { at(O{}, x); }, [&](int64_t x) { at(S{}, x); });
    }
    float* t = up;
    up = mid;
    mid = down;
    down = t;
  }
}

// 5x5 profiles of one source row (p1 = I(x-1) + I(x+1), p2 = I(x-2) +
// I(x+2), c = I(x), each step rounded once, fma fused):
//   A = fma(p2, 2, 4 (c + p1)), B = fma(c, -8, 4 p2), C = 4 p2 + fma(c, -24, -(8 p1)).
template <class O>
inline void laplacianProfiles(const float* s, float* a, float* b, float* cc, int64_t w) {
  auto at = [&](auto ops, int64_t x) {
    using P = decltype(ops);
    const auto p1 = P::add(P::load(s + x - 1), P::load(s + x + 1));
    const auto p2 = P::add(P::load(s + x - 2), P::load(s + x + 2));
    const auto c = P::load(s + x);
    const auto m = P::mul(P::add(c, p1), P::set(4.0f));
    const auto q = P::mul(p2, P::set(4.0f));
    const auto u = P::mul(p1, P::set(8.0f));
    P::store(a + x, P::mulAdd(p2, P::set(2.0f), m));
    P::store(b + x, P::mulAdd(c, P::set(-8.0f), q));
    P::store(cc + x, P::add(q, P::mulAdd(c, P::set(-24.0f), P::neg(u))));
  };
  laplacianSpan<O>(0, w, [&](int64_t x) { at(O{}, x); }, [&](int64_t x) { at(ScalarOps{}, x); });
}

// 5x5: out = B(y-1) + A(y-2) + C(y) + B(y+1) + A(y+2), summed left to right
// in the columns of whole groups of 16 from the block's left edge and as
// ((B(y-1) + A(y-2)) + (C(y) + B(y+1))) + A(y+2) in the other w mod 16.
// Rings: A of five rows (row y in slot (y + 2) mod 5), B of four, C of three.
template <class O>
void laplacian5x5Block(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                       int64_t w, int64_t h, float* pScratch) {
  using S = ScalarOps;
  const int64_t stride = laplacianScratchStride(w);
  auto A = [&](int64_t y) { return pScratch + ((y + 2) % 5) * stride; };
  auto B = [&](int64_t y) { return pScratch + (5 + (y + 2) % 4) * stride; };
  auto C = [&](int64_t y) { return pScratch + (9 + (y + 2) % 3) * stride; };
  auto profiles = [&](int64_t y) {
    laplacianProfiles<O>(laplacianRow(pSrc, srcStep, y), A(y), B(y), C(y), w);
  };
  for (int64_t y = -2; y < 2; ++y) profiles(y);
  const int64_t groups = w / 16 * 16;
  for (int64_t y = 0; y < h; ++y) {
    profiles(y + 2);
    const float *a0 = A(y - 2), *a4 = A(y + 2), *b1 = B(y - 1), *b3 = B(y + 1), *c2 = C(y);
    float* out = laplacianRow(pDst, dstStep, y);
    auto inOrder = [&](auto ops, int64_t x) {
      using P = decltype(ops);
      const auto t = P::add(P::add(P::load(b1 + x), P::load(a0 + x)), P::load(c2 + x));
      P::store(out + x, P::add(P::add(t, P::load(b3 + x)), P::load(a4 + x)));
    };
    auto paired = [&](auto ops, int64_t x) {
      using P = decltype(ops);
      const auto t = P::add(P::add(P::load(b1 + x), P::load(a0 + x)),
                            P::add(P::load(c2 + x), P::load(b3 + x)));
      P::store(out + x, P::add(t, P::load(a4 + x)));
    };
    constexpr int64_t L = O::kLanes;
    for (int64_t x = 0; x < groups; x += L) inOrder(O{}, x);  // 16 is a whole number of vectors
    int64_t x = groups;
    for (; x + L <= w; x += L) paired(O{}, x);
    if (L > 1 && x < w && w - L >= groups) {
      paired(O{}, w - L);
      x = w;
    }
    for (; x < w; ++x) paired(S{}, x);
  }
}
