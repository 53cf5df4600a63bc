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
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "oxvcv.h"

typedef struct {
  uint32_t width, height;
  int channels; /* 1 or 3 */
  unsigned char* pixels;
  size_t step;
} Image;

static int readPng(const char* path, Image* img) {
  FILE* f = fopen(path, "rb");
  png_structp png;
  png_infop info;
  png_bytep* volatile rows = NULL;
  int colorType;
  uint32_t y;
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path);
    return 0;
  }
  img->pixels = NULL;
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  info = png ? png_create_info_struct(png) : NULL;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "%s: not a readable PNG\n", path);
    png_destroy_read_struct(&png, &info, NULL);
    free(rows);
    free(img->pixels);
    img->pixels = NULL;
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  colorType = png_get_color_type(png, info);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  png_read_update_info(png, info);
  img->width = png_get_image_width(png, info);
  img->height = png_get_image_height(png, info);
  img->channels = png_get_channels(png, info) == 1 ? 1 : 3;
  img->step = png_get_rowbytes(png, info);
  img->pixels = (unsigned char*)malloc(img->step * img->height);
  rows = (png_bytep*)malloc(sizeof(png_bytep) * img->height);
  if (!img->pixels || !rows) png_error(png, "out of memory");
  for (y = 0; y < img->height; ++y) rows[y] = img->pixels + y * img->step;
  png_read_image(png, rows);
  png_read_end(png, NULL);
  png_destroy_read_struct(&png, &info, NULL);
  free(rows);
  fclose(f);
  return 1;
}

static int writePng(const char* path, const Image* img) {
  FILE* f = fopen(path, "wb");
  png_structp png;
  png_infop info;
  uint32_t y;
  if (!f) {
    fprintf(stderr, "cannot create %s\n", path);
    return 0;
  }
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  info = png ? png_create_info_struct(png) : NULL;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "%s: writing failed\n", path);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img->width, img->height, 8,
               img->channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (y = 0; y < img->height; ++y) png_write_row(png, img->pixels + y * img->step);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  fclose(f);
  return 1;
}

/* Rings, a checkerboard and a diagonal ramp, with some hard edges. */
static int makeTestImage(const char* path) {
  Image img;
  uint32_t x, y;
  int ok;
  img.width = 256;
  img.height = 192;
  img.channels = 3;
  img.step = 3 * img.width;
  img.pixels = (unsigned char*)malloc(img.step * img.height);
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
  if (src.width > 0x7FFFFFFF || src.height > 0x7FFFFFFF || src.step > 0x7FFFFFFF) {
    fprintf(stderr, "image too large\n");
    return 1;
  }
  roi.width = (int32_t)src.width;
  roi.height = (int32_t)src.height;

  /* Sizes from the query, then Init, then one call. */
  st = oxviFilterGaussianGetBufferSize(roi, kernelSize, DataType8u, src.channels, &specSize,
                                       &bufferSize);
  if (st != StatusNoError) {
    fprintf(stderr, "oxviFilterGaussianGetBufferSize: status %d\n", (int)st);
    return 1;
  }
  spec = (FilterGaussianSpec*)malloc((size_t)specSize);
  buffer = (uint8_t*)malloc((size_t)bufferSize);
  dst = src;
  dst.pixels = (unsigned char*)malloc(src.step * src.height);
  if (!spec || !buffer || !dst.pixels) {
    fprintf(stderr, "out of memory\n");
    return 1;
  }
  st = oxviFilterGaussianInit(roi, kernelSize, sigma, border, DataType8u, src.channels, spec,
                              buffer);
  if (st != StatusNoError) {
    fprintf(stderr, "oxviFilterGaussianInit: status %d\n", (int)st);
    return 1;
  }
  if (src.channels == 1) {
    st = oxviFilterGaussian_8u_C1R(src.pixels, (int32_t)src.step, dst.pixels, (int32_t)dst.step,
                                   roi, border, borderValue, spec, buffer);
  } else {
    st = oxviFilterGaussian_8u_C3R(src.pixels, (int32_t)src.step, dst.pixels, (int32_t)dst.step,
                                   roi, border, borderValue, spec, buffer);
  }
  if (st != StatusNoError) {
    fprintf(stderr, "oxviFilterGaussian_8u_C%dR: status %d\n", src.channels, (int)st);
    return 1;
  }
  if (!writePng(argv[2], &dst)) return 1;
  printf("%s: %ux%u, %d channel%s, kernel %d, sigma %g -> %s\n", argv[1], src.width, src.height,
         src.channels, src.channels == 1 ? "" : "s", kernelSize, (double)sigma, argv[2]);
  free(spec);
  free(buffer);
  free(src.pixels);
  free(dst.pixels);
  return 0;
}
