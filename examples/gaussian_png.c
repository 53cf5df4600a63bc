/* Smooths a PNG image with the Gaussian filter.
 *
 *   gaussian_png INPUT.png OUTPUT.png [KERNEL_SIZE [SIGMA [BORDER]]]
 *   gaussian_png --make-test-image OUTPUT.png
 *
 * KERNEL_SIZE is odd and at least 3 (default 5), SIGMA above 0 (default 1.5),
 * BORDER one of replicate, mirror, const (default mirror; const uses black).
 * Gray images are filtered as one channel, colour images as three (RGB);
 * 16-bit samples are reduced to 8 bits, alpha and palettes are expanded and
 * alpha is dropped.  The second form writes a synthetic 256 x 192 RGB image
 * to try the first form on.
 */
#include "example_image.h"

/* Rings, a checkerboard and a diagonal ramp, with some hard edges. */
static int makeTestImage(const char* path) {
  Image img;
  uint32_t x, y;
  int ok;
  img.width = 256;
  img.height = 192;
  img.channels = 3;
  img.step = 3 * img.width;
  img.pixels = (unsigned char*)allocate(img.step * img.height);
  if (!img.pixels) return 0;
  for (y = 0; y < img.height; ++y)
    for (x = 0; x < img.width; ++x) {
      unsigned char* p = img.pixels + y * img.step + 3 * x;
      const int dx = (int)x - 96, dy = (int)y - 96;
      const int d2 = dx * dx + dy * dy;
      p[0] = (unsigned char)((d2 / 97) % 2 ? 230 : 30);
      p[1] = (unsigned char)(((x / 16) + (y / 16)) % 2 ? 200 : 50);
      p[2] = (unsigned char)((x + y) * 255 / (img.width + img.height));
    }
  ok = writePng(path, &img);
  free(img.pixels);
  return ok;
}

int main(int argc, char** argv) {
  Image src, dst;
  int kernelSize = 5;
  float sigma = 1.5f;
  BorderType border = BorderMirror;
  unsigned char borderValue[3] = {0, 0, 0};
  int32_t specSize = 0, bufferSize = 0;
  FilterGaussianSpec* spec;
  uint8_t* buffer;
  ImageSize roi;
  StatusCode st;

  if (argc == 3 && strcmp(argv[1], "--make-test-image") == 0) return makeTestImage(argv[2]) ? 0 : 1;
  if (argc < 3 || argc > 6) {
    fprintf(stderr,
            "usage: %s INPUT.png OUTPUT.png [KERNEL_SIZE [SIGMA [replicate|mirror|const]]]\n"
            "       %s --make-test-image OUTPUT.png\n",
            argv[0], argv[0]);
    return 2;
  }
  if (argc > 3) kernelSize = atoi(argv[3]);
  if (argc > 4) sigma = (float)atof(argv[4]);
  if (argc > 5) {
    if (strcmp(argv[5], "replicate") == 0) {
      border = BorderReplicate;
    } else if (strcmp(argv[5], "mirror") == 0) {
      border = BorderMirror;
    } else if (strcmp(argv[5], "const") == 0) {
      border = BorderConst;
    } else {
      fprintf(stderr, "unknown border %s\n", argv[5]);
      return 2;
    }
  }
  if (!readPng(argv[1], &src)) return 1;
  if (!imageRoi(&src, &roi)) return 1;

  /* Sizes from the query, then Init, then one call. */
  st = oxviFilterGaussianGetBufferSize(roi, kernelSize, DataType8u, src.channels, &specSize,
                                       &bufferSize);
  if (!checked("oxviFilterGaussianGetBufferSize", st)) return 1;
  spec = (FilterGaussianSpec*)allocate((size_t)specSize);
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  dst = src;
  dst.pixels = (unsigned char*)allocate(src.step * src.height);
  if (!spec || !buffer || !dst.pixels) return 1;
  st = oxviFilterGaussianInit(roi, kernelSize, sigma, border, DataType8u, src.channels, spec,
                              buffer);
  if (!checked("oxviFilterGaussianInit", st)) return 1;
  if (src.channels == 1) {
    st = oxviFilterGaussian_8u_C1R(src.pixels, (int32_t)src.step, dst.pixels, (int32_t)dst.step,
                                   roi, border, borderValue, spec, buffer);
  } else {
    st = oxviFilterGaussian_8u_C3R(src.pixels, (int32_t)src.step, dst.pixels, (int32_t)dst.step,
                                   roi, border, borderValue, spec, buffer);
  }
  if (!checked(src.channels == 1 ? "oxviFilterGaussian_8u_C1R" : "oxviFilterGaussian_8u_C3R", st))
    return 1;
  if (!writePng(argv[2], &dst)) return 1;
  printf("%s: %ux%u, %d channel%s, kernel %d, sigma %g -> %s\n", argv[1], src.width, src.height,
         src.channels, src.channels == 1 ? "" : "s", kernelSize, (double)sigma, argv[2]);
  free(spec);
  free(buffer);
  free(src.pixels);
  free(dst.pixels);
  return 0;
}
