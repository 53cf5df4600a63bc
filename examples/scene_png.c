/* Writes the examples' synthetic gray test scene.
 *
 *   scene_png OUTPUT.png [SHIFT_X SHIFT_Y [WIDTH HEIGHT]]
 *
 * Dark overlapping discs and a block on an unevenly lit background, bright
 * letter-like strokes and dots, and a textured patch; 320 x 240 unless given.
 * SHIFT_X and SHIFT_Y (pixels, fractions allowed; default 0) move the whole
 * scene right and down: two scenes with different shifts are two frames of
 * a known motion.
 */
#include "example_image.h"

int main(int argc, char** argv) {
  Image scene;
  float shiftX = 0, shiftY = 0;
  long width = 320, height = 240;
  int ok;
  if (argc != 2 && argc != 4 && argc != 6) {
    fprintf(stderr, "usage: %s OUTPUT.png [SHIFT_X SHIFT_Y [WIDTH HEIGHT]]\n", argv[0]);
    return 2;
  }
  if (argc >= 4) {
    shiftX = (float)atof(argv[2]);
    shiftY = (float)atof(argv[3]);
  }
  if (argc == 6) {
    width = atol(argv[4]);
    height = atol(argv[5]);
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
      fprintf(stderr, "WIDTH and HEIGHT must lie in 1..16384\n");
      return 2;
    }
  }
  if (!makeScene(&scene, (uint32_t)width, (uint32_t)height, shiftX, shiftY)) return 1;
  ok = writePng(argv[1], &scene);
  imageFree(&scene);
  if (!ok) return 1;
  printf("scene %ldx%ld shifted by (%g, %g) -> %s\n", width, height, (double)shiftX,
         (double)shiftY, argv[1]);
  return 0;
}
