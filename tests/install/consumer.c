/* A C99 program built against the installed library through pkg-config:
 * the calling pattern a user follows (size query, caller's buffers, Init,
 * run) on inputs whose results are known exactly. */
#include <oxvcv.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* what, long got, long want) {
  fprintf(stderr, "consumer: %s: %ld, want %ld\n", what, got, want);
  return 1;
}

int main(void) {
  const LibraryVersion* v = oxvcvGetLibVersion();
  if (v == NULL || v->name == NULL || v->version == NULL) return fail("version record", 0, 1);

  /* A 5 x 4 plane of ones: its integral with start value 3 is 3 + x y at
   * (x, y), on a (5 + 1) x (4 + 1) grid. */
  {
    uint8_t src[4][5];
    int32_t sum[5][6];
    ImageSize roi = {5, 4};
    int x, y;
    StatusCode s;
    memset(src, 1, sizeof src);
    s = oxviIntegral_8u32s_C1R(&src[0][0], 5, &sum[0][0], 6 * (int32_t)sizeof(int32_t), roi, 3);
    if (s != StatusNoError) return fail("oxviIntegral_8u32s_C1R status", s, 0);
    for (y = 0; y <= 4; ++y)
      for (x = 0; x <= 5; ++x)
        if (sum[y][x] != 3 + x * y) return fail("integral value", sum[y][x], 3 + x * y);
    /* A null destination is refused. */
    s = oxviIntegral_8u32s_C1R(&src[0][0], 5, NULL, 24, roi, 0);
    if (s != StatusNullPointer) return fail("null destination", s, StatusNullPointer);
  }

  /* Gaussian smoothing of a constant 9 x 7 plane with a replicated border
   * keeps the constant. */
  {
    enum { W = 9, H = 7 };
    ImageSize roi = {W, H};
    uint8_t src[H][W], dst[H][W];
    int32_t specSize = 0, bufferSize = 0;
    FilterGaussianSpec* spec;
    uint8_t* buffer;
    StatusCode s;
    int x, y;
    memset(src, 77, sizeof src);
    memset(dst, 0, sizeof dst);
    s = oxviFilterGaussianGetBufferSize(roi, 5, DataType8u, 1, &specSize, &bufferSize);
    if (s != StatusNoError) return fail("oxviFilterGaussianGetBufferSize status", s, 0);
    spec = (FilterGaussianSpec*)malloc((size_t)specSize);
    buffer = (uint8_t*)malloc((size_t)bufferSize);
    if (spec == NULL || buffer == NULL) return fail("malloc", 0, 1);
    s = oxviFilterGaussianInit(roi, 5, 1.0f, BorderReplicate, DataType8u, 1, spec, buffer);
    if (s != StatusNoError) return fail("oxviFilterGaussianInit status", s, 0);
    s = oxviFilterGaussian_8u_C1R(&src[0][0], W, &dst[0][0], W, roi, BorderReplicate, NULL, spec,
                                  buffer);
    if (s != StatusNoError) return fail("oxviFilterGaussian_8u_C1R status", s, 0);
    for (y = 0; y < H; ++y)
      for (x = 0; x < W; ++x)
        if (dst[y][x] != 77) return fail("smoothed value", dst[y][x], 77);
    free(buffer);
    free(spec);
  }
  printf("consumer: %s %s\n", v->name, v->version);
  return 0;
}
