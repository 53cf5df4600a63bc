// Union-find over run numbers, shared by the labelling engine and the
// speckle runs: every parent is at most its child.  Included inside the
// namespace that uses it; no include guard: each inclusion defines its own
// copy (once in the plain namespace, once per vector target).

// The root of x's tree, halving the path on the way.
inline int32_t Root(int32_t* parent, int32_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];  // halve the path
    x = parent[x];
  }
  return x;
}

// Joins the trees of runs a and b under the smaller root.
inline void Unite(int32_t* parent, int32_t a, int32_t b) {
  a = Root(parent, a);
  b = Root(parent, b);
  if (a < b)
    parent[b] = a;
  else if (b < a)
    parent[a] = b;
}
