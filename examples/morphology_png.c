/* Opening and top-hat of a PNG image.
 *
 *   morphology_png INPUT.png OPENED.png TOPHAT.png [DIAMETER]
 *
 * The image is read as gray.  The structuring element is a disc of the
 * given odd diameter (default 9).  The opening (an erosion, then a
 * dilation) removes bright details the disc does not fit into and keeps
 * the rest; the top-hat (the image minus its opening) keeps just those
 * details and flattens the uneven background to black.
 */
#include "example_image.h"

int main(int argc, char** argv) {
  Image src, opened, tophat;
  long diameter = 9;
  uint8_t* mask;
  ImageSize roi, maskSize;
  int32_t specSize = 0, bufferSize = 0;
  MorphAdvSpec* spec;
  uint8_t* buffer;
  StatusCode st;

  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: %s INPUT.png OPENED.png TOPHAT.png [DIAMETER]\n", argv[0]);
    return 2;
  }
  if (argc == 5) diameter = atol(argv[4]);
  if (diameter < 1 || diameter > 255 || diameter % 2 == 0) {
    fprintf(stderr, "DIAMETER must be odd and lie in 1..255\n");
    return 2;
  }
  if (!readGrayPng(argv[1], &src) || !imageRoi(&src, &roi)) return 1;
  if (!imageAlloc(&opened, src.width, src.height, 1) ||
      !imageAlloc(&tophat, src.width, src.height, 1))
    return 1;

  mask = discMask((int32_t)diameter);
  if (!mask) return 1;
  maskSize.width = maskSize.height = (int32_t)diameter;

  /* One spec and one work buffer serve every composite operation. */
  st = oxviMorphAdvGetSize_8u_C1R(roi, maskSize, &specSize, &bufferSize);
  if (!checked("oxviMorphAdvGetSize_8u_C1R", st)) return 1;
  spec = (MorphAdvSpec*)allocate((size_t)specSize);
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!spec || !buffer) return 1;
  st = oxviMorphAdvInit_8u_C1R(roi, mask, maskSize, spec, buffer);
  if (!checked("oxviMorphAdvInit_8u_C1R", st)) return 1;

  st = oxviMorphOpenBorder_8u_C1R(src.pixels, (int32_t)src.step, opened.pixels,
                                  (int32_t)opened.step, roi, BorderReplicate, 0, spec, buffer);
  if (!checked("oxviMorphOpenBorder_8u_C1R", st)) return 1;
  st = oxviMorphTophatBorder_8u_C1R(src.pixels, (int32_t)src.step, tophat.pixels,
                                    (int32_t)tophat.step, roi, BorderReplicate, 0, spec, buffer);
  if (!checked("oxviMorphTophatBorder_8u_C1R", st)) return 1;

  if (!writePng(argv[2], &opened) || !writePng(argv[3], &tophat)) return 1;
  printf("%s: %ux%u, disc of diameter %ld -> %s, %s\n", argv[1], src.width, src.height, diameter,
         argv[2], argv[3]);
  free(mask);
  free(spec);
  free(buffer);
  imageFree(&src);
  imageFree(&opened);
  imageFree(&tophat);
  return 0;
}
