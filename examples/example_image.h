/* Images for the examples: PNG reading and writing (libpng), gray
 * conversion, a synthetic test scene, a little drawing, and status
 * messages.  Every example includes this file; nothing here calls the
 * library except the status check.
 */
#ifndef OXV_EXAMPLE_IMAGE_H
#define OXV_EXAMPLE_IMAGE_H

#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "oxvcv.h"

/* An 8-bit image of one (gray) or three (RGB) interleaved channels. */
typedef struct {
  uint32_t width, height;
  int channels;
  unsigned char* pixels;
  size_t step;
} Image;

/* Zeroed memory of the given bytes (a size query may report 0: one byte
 * then); null, with a message, when memory runs out.  free() it. */
static inline void* allocate(size_t bytes) {
  void* p = calloc(bytes ? bytes : 1, 1);
  if (!p) fprintf(stderr, "out of memory\n");
  return p;
}

/* Allocates a zeroed image; 0 when memory runs out. */
static inline int imageAlloc(Image* img, uint32_t width, uint32_t height, int channels) {
  img->width = width;
  img->height = height;
  img->channels = channels;
  img->step = (size_t)width * (size_t)channels;
  img->pixels = (unsigned char*)allocate(img->step * height);
  return img->pixels != NULL;
}

static inline void imageFree(Image* img) {
  free(img->pixels);
  img->pixels = NULL;
}

/* The image's size as the library takes it; 0 (with a message) when a side
 * or the row step does not fit its 32-bit arguments. */
static inline int imageRoi(const Image* img, ImageSize* roi) {
  if (img->width > 0x7FFFFFFF || img->height > 0x7FFFFFFF || img->step > 0x7FFFFFFF) {
    fprintf(stderr, "image too large\n");
    return 0;
  }
  roi->width = (int32_t)img->width;
  roi->height = (int32_t)img->height;
  return 1;
}

/* Reads a PNG as gray or RGB: 16-bit samples reduced to 8 bits, palettes
 * expanded, alpha dropped. */
static inline int readPng(const char* path, Image* img) {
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

static inline int writePng(const char* path, const Image* img) {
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

/* Reads a PNG as one gray channel (RGB weighted 0.299, 0.587, 0.114). */
static inline int readGrayPng(const char* path, Image* gray) {
  Image src;
  uint32_t x, y;
  if (!readPng(path, &src)) return 0;
  if (src.channels == 1) {
    *gray = src;
    return 1;
  }
  if (!imageAlloc(gray, src.width, src.height, 1)) {
    imageFree(&src);
    return 0;
  }
  for (y = 0; y < src.height; ++y)
    for (x = 0; x < src.width; ++x) {
      const unsigned char* p = src.pixels + y * src.step + 3 * x;
      gray->pixels[y * gray->step + x] =
          (unsigned char)((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    }
  imageFree(&src);
  return 1;
}

/* An RGB copy of a gray image, its levels scaled into lo..hi (a dimmed
 * backdrop to draw on). */
static inline int grayToRgb(const Image* gray, Image* rgb, int lo, int hi) {
  uint32_t x, y;
  if (!imageAlloc(rgb, gray->width, gray->height, 3)) return 0;
  for (y = 0; y < gray->height; ++y)
    for (x = 0; x < gray->width; ++x) {
      const int v = lo + gray->pixels[y * gray->step + x] * (hi - lo) / 255;
      unsigned char* p = rgb->pixels + y * rgb->step + 3 * x;
      p[0] = p[1] = p[2] = (unsigned char)v;
    }
  return 1;
}

/* ---- the synthetic scene ---------------------------------------------------
 * A gray scene of dark overlapping discs and a block on a lit background,
 * bright letter-like strokes and dots, and a textured patch, rendered with
 * 4 x 4 samples a pixel.  Sampled at (x - shiftX, y - shiftY), so two calls
 * with different shifts give two frames of a known motion. */
typedef struct {
  float x, y, r;
} SceneDisc;

static const SceneDisc sceneDiscs[] = {{62, 78, 30},  {114, 84, 25}, {84, 130, 27},
                                       {44, 178, 22}, {98, 186, 25}, {146, 142, 19}};
/* Strokes from (x0, y0) to (x1, y1), half a width of 1.4 pixels. */
static const float sceneStrokes[][4] = {
    /* O */ {196, 22, 220, 22}, {220, 22, 226, 34}, {226, 34, 220, 46}, {220, 46, 196, 46},
    {196, 46, 190, 34}, {190, 34, 196, 22},
    /* X */ {236, 22, 258, 46}, {258, 22, 236, 46},
    /* V */ {268, 22, 280, 46}, {280, 46, 292, 22},
    /* a wavy underline */ {190, 58, 210, 54}, {210, 54, 230, 60}, {230, 60, 250, 54},
    {250, 54, 270, 60}, {270, 60, 292, 55}};

static inline float sceneSegmentDistance(float px, float py, const float* s) {
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  float t = ((px - s[0]) * dx + (py - s[1]) * dy) / (dx * dx + dy * dy);
  float ex, ey;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  ex = px - (s[0] + t * dx);
  ey = py - (s[1] + t * dy);
  return sqrtf(ex * ex + ey * ey);
}

/* The scene's level at a point (no anti-aliasing). */
static inline float sceneLevel(float x, float y) {
  size_t i;
  /* Light falling off to the lower left. */
  float v = 150.0f + 55.0f * x / 320.0f - 30.0f * y / 240.0f;
  /* A textured patch: two crossed waves and a finer ripple. */
  if (x >= 196 && x < 300 && y >= 140 && y < 224)
    v = 160.0f + 45.0f * sinf(0.45f * x) * sinf(0.38f * y) + 20.0f * sinf(0.9f * x + 0.6f * y);
  /* A dark block with a lighter window. */
  if (x >= 196 && x < 262 && y >= 80 && y < 124)
    v = (x >= 212 && x < 232 && y >= 92 && y < 112) ? 175.0f : 55.0f;
  for (i = 0; i < sizeof sceneDiscs / sizeof sceneDiscs[0]; ++i) {
    const float dx = x - sceneDiscs[i].x, dy = y - sceneDiscs[i].y;
    if (dx * dx + dy * dy < sceneDiscs[i].r * sceneDiscs[i].r) v = 40.0f + 0.15f * (float)i * 20.0f;
  }
  for (i = 0; i < sizeof sceneStrokes / sizeof sceneStrokes[0]; ++i)
    if (sceneSegmentDistance(x, y, sceneStrokes[i]) < 1.4f) v = 250.0f;
  /* Small bright dots in a row. */
  for (i = 0; i < 6; ++i) {
    const float dx = x - (28.0f + 24.0f * (float)i), dy = y - 18.0f;
    if (dx * dx + dy * dy < 2.6f * 2.6f) v = 245.0f;
  }
  return v;
}

static inline int makeScene(Image* img, uint32_t width, uint32_t height, float shiftX,
                            float shiftY) {
  uint32_t x, y;
  int i, j;
  if (!imageAlloc(img, width, height, 1)) return 0;
  for (y = 0; y < height; ++y)
    for (x = 0; x < width; ++x) {
      float sum = 0;
      for (j = 0; j < 4; ++j)
        for (i = 0; i < 4; ++i)
          sum += sceneLevel((float)x + (0.125f + 0.25f * (float)i) - shiftX,
                            (float)y + (0.125f + 0.25f * (float)j) - shiftY);
      img->pixels[y * img->step + x] = (unsigned char)lrintf(sum / 16.0f);
    }
  return 1;
}

/* ---- drawing on RGB images ---------------------------------------------- */
static inline void putPixel(Image* rgb, int x, int y, const unsigned char colour[3]) {
  unsigned char* p;
  if (x < 0 || y < 0 || (uint32_t)x >= rgb->width || (uint32_t)y >= rgb->height) return;
  p = rgb->pixels + (size_t)y * rgb->step + 3 * (size_t)x;
  memcpy(p, colour, 3);
}

/* A line from (x0, y0) to (x1, y1), one pixel wide. */
static inline void drawLine(Image* rgb, float x0, float y0, float x1, float y1,
                            const unsigned char colour[3]) {
  const float dx = x1 - x0, dy = y1 - y0;
  const int n = (int)ceilf(fmaxf(fabsf(dx), fabsf(dy))) + 1;
  int i;
  for (i = 0; i <= n; ++i) {
    const float t = (float)i / (float)n;
    putPixel(rgb, (int)lrintf(x0 + t * dx), (int)lrintf(y0 + t * dy), colour);
  }
}

/* A filled 3 x 3 square around (x, y). */
static inline void drawDot(Image* rgb, float x, float y, const unsigned char colour[3]) {
  const int cx = (int)lrintf(x), cy = (int)lrintf(y);
  int i, j;
  for (j = -1; j <= 1; ++j)
    for (i = -1; i <= 1; ++i) putPixel(rgb, cx + i, cy + j, colour);
}

/* A distinct, fairly bright colour for a label (0: none). */
static inline void labelColour(uint32_t label, unsigned char colour[3]) {
  /* Hues spread by the golden angle, saturation and value fixed. */
  const float h = fmodf((float)label * 137.508f, 360.0f) / 60.0f;
  const float c = 0.62f * 235.0f, m = 235.0f - c;
  const float xk = c * (1.0f - fabsf(fmodf(h, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = xk;
  else if (h < 2) r = xk, g = c;
  else if (h < 3) g = c, b = xk;
  else if (h < 4) g = xk, b = c;
  else if (h < 5) r = xk, b = c;
  else r = c, b = xk;
  colour[0] = (unsigned char)lrintf(r + m);
  colour[1] = (unsigned char)lrintf(g + m);
  colour[2] = (unsigned char)lrintf(b + m);
}

/* ---- structuring elements ------------------------------------------------ */
/* A disc of an odd diameter as a byte mask (row after row, 1 where it
 * covers); free() it.  Null when memory runs out. */
static inline uint8_t* discMask(int32_t diameter) {
  uint8_t* mask = (uint8_t*)malloc((size_t)diameter * (size_t)diameter);
  int32_t i, j;
  if (!mask) {
    fprintf(stderr, "out of memory\n");
    return NULL;
  }
  for (j = 0; j < diameter; ++j)
    for (i = 0; i < diameter; ++i) {
      const int64_t dx = 2 * i - (diameter - 1), dy = 2 * j - (diameter - 1);
      mask[j * diameter + i] = dx * dx + dy * dy <= (int64_t)diameter * diameter;
    }
  return mask;
}

/* ---- statuses ---------------------------------------------------------- */
static inline const char* statusName(StatusCode st) {
  switch (st) {
    case StatusNoError: return "StatusNoError";
    case StatusWarningNoMaskPixels: return "StatusWarningNoMaskPixels";
    case StatusWarningDivideByZero: return "StatusWarningDivideByZero";
    case StatusWarningSqrtNegative: return "StatusWarningSqrtNegative";
    case StatusWarningOutputFull: return "StatusWarningOutputFull";
    case StatusWarningKernelNotSymmetric: return "StatusWarningKernelNotSymmetric";
    case StatusWarningRegionOutside: return "StatusWarningRegionOutside";
    case StatusBadArgument: return "StatusBadArgument";
    case StatusSizeError: return "StatusSizeError";
    case StatusRangeError: return "StatusRangeError";
    case StatusNullPointer: return "StatusNullPointer";
    case StatusDivideByZero: return "StatusDivideByZero";
    case StatusOutOfRange: return "StatusOutOfRange";
    case StatusSpecMismatch: return "StatusSpecMismatch";
    case StatusModeNotSupported: return "StatusModeNotSupported";
    case StatusStepError: return "StatusStepError";
    case StatusThresholdError: return "StatusThresholdError";
    case StatusMaskSizeError: return "StatusMaskSizeError";
    case StatusAnchorError: return "StatusAnchorError";
    case StatusChannelCountError: return "StatusChannelCountError";
    case StatusDivisorZero: return "StatusDivisorZero";
    case StatusChannelOfInterestError: return "StatusChannelOfInterestError";
    case StatusChannelsNotSupported: return "StatusChannelsNotSupported";
    case StatusMetricError: return "StatusMetricError";
    case StatusDataTypeError: return "StatusDataTypeError";
    case StatusStepAlignmentError: return "StatusStepAlignmentError";
    case StatusBorderError: return "StatusBorderError";
    case StatusNormError: return "StatusNormError";
    case StatusFilterTypeError: return "StatusFilterTypeError";
    case StatusSizeTooLarge: return "StatusSizeTooLarge";
    case StatusInPlaceNotSupported: return "StatusInPlaceNotSupported";
    default: return st > 0 ? "a warning" : "an error";
  }
}

/* 1 when a call succeeded; otherwise prints which call failed and why.
 * Warnings (positive statuses) are reported and count as success. */
static inline int checked(const char* call, StatusCode st) {
  if (st == StatusNoError) return 1;
  fprintf(stderr, "%s: %s (%d)\n", call, statusName(st), (int)st);
  return st > 0;
}

#endif /* OXV_EXAMPLE_IMAGE_H */
