/* Separates touching objects of a PNG image: a threshold, the Euclidean
 * distance transform, seeds at the distance peaks and a watershed from them.
 *
 *   watershed_png INPUT.png DISTANCE.png REGIONS.png [THRESHOLD [HEIGHT]]
 *
 * The image is read as gray; pixels darker than THRESHOLD (default 100) are
 * the objects.  oxviTrueDistanceTransform_8u32f_C1R gives every object
 * pixel its distance to the background.  The seeds are the tops of the
 * distance map's peaks that rise at least HEIGHT (default 3) pixels above
 * the pass to any higher one, at least 4 pixels deep: the distance minus
 * HEIGHT is rebuilt under the distance by oxviMorphReconstructDilate_32f_C1IR,
 * and a seed is a pixel the rebuilt map lies HEIGHT below.  (A ridge of
 * nearly even depth thus gives one seed, not one a bump.)
 * oxviLabelMarkers_16u_C1IR numbers the connected seeds and the background
 * becomes one more marker.  oxviSegmentWatershed_8u16u_C1IR then floods the
 * inverted distance from the markers, so that each object splits where its
 * parts narrow.  DISTANCE.png shows the distance map with the seeds in red,
 * REGIONS.png every region in its own colour with the watershed lines white.
 */
#include "example_image.h"

int main(int argc, char** argv) {
  Image src, distanceOut, regionsOut;
  long threshold = 100;
  float height = 3.0f;
  ImageSize roi;
  uint8_t *binary, *level, *buffer;
  float *distance, *rebuilt, maxDistance = 0;
  uint16_t* markers;
  int32_t bufferSize = 0, seeds = 0;
  size_t pixels, i;
  static const unsigned char red[3] = {255, 30, 30};
  StatusCode st;

  if (argc < 4 || argc > 6) {
    fprintf(stderr, "usage: %s INPUT.png DISTANCE.png REGIONS.png [THRESHOLD [HEIGHT]]\n",
            argv[0]);
    return 2;
  }
  if (argc >= 5) threshold = atol(argv[4]);
  if (argc == 6) height = (float)atof(argv[5]);
  if (threshold < 1 || threshold > 255 || !(height >= 0.5f && height <= 100.0f)) {
    fprintf(stderr, "THRESHOLD lies in 1..255, HEIGHT in 0.5..100\n");
    return 2;
  }
  if (!readGrayPng(argv[1], &src) || !imageRoi(&src, &roi)) return 1;
  pixels = (size_t)src.width * src.height;
  binary = (uint8_t*)allocate(pixels);
  level = (uint8_t*)allocate(pixels);
  distance = (float*)allocate(pixels * sizeof(float));
  rebuilt = (float*)allocate(pixels * sizeof(float));
  markers = (uint16_t*)allocate(pixels * sizeof(uint16_t));
  if (!binary || !level || !distance || !rebuilt || !markers) return 1;
  if ((size_t)roi.width * sizeof(float) > 0x7FFFFFFF) {
    fprintf(stderr, "image too large\n");
    return 1;
  }

  /* Objects nonzero, background 0: the distance transform measures from the
   * zero pixels. */
  for (i = 0; i < pixels; ++i)
    binary[i] = src.pixels[(i / src.width) * src.step + i % src.width] < threshold ? 255 : 0;

  st = oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(roi, &bufferSize);
  if (!checked("oxviTrueDistanceTransformGetBufferSize_8u32f_C1R", st)) return 1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!buffer) return 1;
  st = oxviTrueDistanceTransform_8u32f_C1R(binary, roi.width, distance,
                                           roi.width * (int32_t)sizeof(float), roi, buffer);
  if (!checked("oxviTrueDistanceTransform_8u32f_C1R", st)) return 1;
  free(buffer);

  /* Peaks: the distance lowered by HEIGHT and rebuilt under the distance
   * (8-connected) stays HEIGHT below it just on the tops of the peaks that
   * rise that far above their passes. */
  for (i = 0; i < pixels; ++i) rebuilt[i] = distance[i] - height;
  st = oxviMorphReconstructGetBufferSize(roi, DataType32f, 1, &bufferSize);
  if (!checked("oxviMorphReconstructGetBufferSize", st)) return 1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!buffer) return 1;
  st = oxviMorphReconstructDilate_32f_C1IR(distance, roi.width * (int32_t)sizeof(float), rebuilt,
                                           roi.width * (int32_t)sizeof(float), roi, buffer,
                                           NormKindInf);
  if (!checked("oxviMorphReconstructDilate_32f_C1IR", st)) return 1;
  free(buffer);
  for (i = 0; i < pixels; ++i) {
    markers[i] = distance[i] >= 4.0f && distance[i] - rebuilt[i] >= height - 0.01f;
    if (distance[i] > maxDistance) maxDistance = distance[i];
  }

  /* Number the seeds (8-connected), then mark the background. */
  st = oxviLabelMarkersGetBufferSize_16u_C1R(roi, &bufferSize);
  if (!checked("oxviLabelMarkersGetBufferSize_16u_C1R", st)) return 1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!buffer) return 1;
  st = oxviLabelMarkers_16u_C1IR(markers, roi.width * (int32_t)sizeof(uint16_t), roi, 1, 65533,
                                 NormKindInf, &seeds, buffer);
  if (!checked("oxviLabelMarkers_16u_C1IR", st)) return 1;
  free(buffer);
  for (i = 0; i < pixels; ++i)
    if (!binary[i]) markers[i] = (uint16_t)(seeds + 1);

  /* Flood the inverted distance: deep pixels first, the watershed lines where
   * two floods meet. */
  for (i = 0; i < pixels; ++i)
    level[i] = (uint8_t)(255 - lrintf(distance[i] * 254.0f / (maxDistance > 0 ? maxDistance : 1)));
  st = oxviSegmentWatershedGetBufferSize_8u16u_C1R(roi, &bufferSize);
  if (!checked("oxviSegmentWatershedGetBufferSize_8u16u_C1R", st)) return 1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  if (!buffer) return 1;
  st = oxviSegmentWatershed_8u16u_C1IR(level, roi.width, markers,
                                       roi.width * (int32_t)sizeof(uint16_t), roi, NormKindInf,
                                       WatershedFlagQueue | WatershedFlagBorder8, buffer);
  if (!checked("oxviSegmentWatershed_8u16u_C1IR", st)) return 1;
  free(buffer);

  /* The pictures. */
  if (!imageAlloc(&distanceOut, src.width, src.height, 3) ||
      !grayToRgb(&src, &regionsOut, 40, 255))
    return 1;
  for (i = 0; i < pixels; ++i) {
    unsigned char* d = distanceOut.pixels + 3 * i;
    unsigned char* r = regionsOut.pixels + 3 * i;
    const uint16_t m = markers[i];
    const int v = (int)lrintf(distance[i] * 255.0f / (maxDistance > 0 ? maxDistance : 1));
    d[0] = d[1] = d[2] = (unsigned char)v;
    if (m == 65535) {
      r[0] = r[1] = r[2] = 255;
    } else if (m >= 1 && m <= seeds) {
      unsigned char c[3];
      int k;
      labelColour(m, c);
      for (k = 0; k < 3; ++k) r[k] = (unsigned char)((3 * c[k] + r[k]) / 4);
    } else {
      r[0] = r[1] = r[2] = (unsigned char)(r[0] / 3);
    }
  }
  for (i = 0; i < pixels; ++i) /* the seeds, drawn large enough to see */
    if (distance[i] >= 4.0f && distance[i] - rebuilt[i] >= height - 0.01f)
      drawDot(&distanceOut, (float)(i % src.width), (float)(i / src.width), red);
  if (!writePng(argv[2], &distanceOut) || !writePng(argv[3], &regionsOut)) return 1;
  printf("%s: %ux%u, threshold %ld: %d regions from the distance peaks of height %g (largest"
         " distance %.1f) -> %s, %s\n",
         argv[1], src.width, src.height, threshold, (int)seeds, (double)height,
         (double)maxDistance, argv[2], argv[3]);
  free(binary);
  free(level);
  free(distance);
  free(rebuilt);
  free(markers);
  imageFree(&src);
  imageFree(&distanceOut);
  imageFree(&regionsOut);
  return 0;
}
