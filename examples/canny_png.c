/* Finds the edges of a PNG image with the Canny detector.
 *
 *   canny_png INPUT.png OUTPUT.png [LOW HIGH [sobel3|sobel5|scharr]]
 *
 * The image is read as gray; oxviCannyBorder_8u_C1R takes its own
 * derivatives (3x3 Sobel unless asked otherwise, replicated borders), keeps
 * the local maxima of the L2 gradient magnitude above LOW (default 60) that
 * are joined to one above HIGH (default 150), and writes them white on
 * black.  The thresholds are in units of the derivative filter's output.
 */
#include "example_image.h"

int main(int argc, char** argv) {
  Image src, edges;
  float low = 60.0f, high = 150.0f;
  CannyFilterType filter = CannyFilterSobel;
  MaskSize mask = MaskSize3x3;
  int32_t bufferSize = 0;
  uint8_t* buffer;
  ImageSize roi;
  StatusCode st;
  uint32_t x, y;
  size_t count = 0;

  if (argc != 3 && argc != 5 && argc != 6) {
    fprintf(stderr, "usage: %s INPUT.png OUTPUT.png [LOW HIGH [sobel3|sobel5|scharr]]\n",
            argv[0]);
    return 2;
  }
  if (argc >= 5) {
    low = (float)atof(argv[3]);
    high = (float)atof(argv[4]);
  }
  if (argc == 6) {
    if (strcmp(argv[5], "sobel5") == 0) {
      mask = MaskSize5x5;
    } else if (strcmp(argv[5], "scharr") == 0) {
      filter = CannyFilterScharr;
    } else if (strcmp(argv[5], "sobel3") != 0) {
      fprintf(stderr, "unknown filter %s\n", argv[5]);
      return 2;
    }
  }
  if (!readGrayPng(argv[1], &src) || !imageRoi(&src, &roi)) return 1;
  if (!imageAlloc(&edges, src.width, src.height, 1)) return 1;

  st = oxviCannyBorderGetSize(roi, filter, mask, 0, &bufferSize);
  if (!checked("oxviCannyBorderGetSize", st)) return 1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!buffer) return 1;
  st = oxviCannyBorder_8u_C1R(src.pixels, (int32_t)src.step, edges.pixels, (int32_t)edges.step,
                              roi, filter, mask, BorderReplicate, 0, low, high, NormTypeL2,
                              buffer);
  if (!checked("oxviCannyBorder_8u_C1R", st)) return 1;
  if (!writePng(argv[2], &edges)) return 1;

  for (y = 0; y < edges.height; ++y)
    for (x = 0; x < edges.width; ++x) count += edges.pixels[y * edges.step + x] != 0;
  printf("%s: %ux%u, thresholds %g and %g: %zu edge pixels -> %s\n", argv[1], src.width,
         src.height, (double)low, (double)high, count, argv[2]);
  free(buffer);
  imageFree(&src);
  imageFree(&edges);
  return 0;
}
