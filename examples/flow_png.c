/* Tracks points from one PNG frame to the next with pyramidal Lucas-Kanade
 * optical flow and draws the tracks.
 *
 *   flow_png FRAME1.png FRAME2.png TRACKS.png [SHIFT_X SHIFT_Y]
 *
 * Both frames are read as gray and must have one size.  Each is reduced to
 * a pyramid of three more levels at rate 2 (oxviPyramidLayerDown_8u_C1R
 * with the 1 4 6 4 1 kernel).  The points are the strongest corners of the
 * first frame, one a 16 x 16 cell where the smaller eigenvalue of the
 * structure tensor (oxviMinEigenVal_8u32f_C1R) is high enough;
 * oxviOpticalFlowPyrLK_8u_C1R follows them from the coarsest level down.
 * TRACKS.png shows the second frame dimmed, every track as a yellow line
 * from the point's first position to a green dot at its second, and points
 * lost as red dots.  Given the true motion SHIFT_X, SHIFT_Y, the example
 * reports how far the tracks are from it and fails when their median error
 * exceeds a tenth of a pixel.  (A few points of a periodic texture may lock
 * on the neighbouring period: the median is not moved by them.)
 */
#include "example_image.h"

static int compareDouble(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

enum { Levels = 3, Cell = 16, Window = 15 };

/* A pyramid over level images of its own. */
typedef struct {
  uint8_t* record;
  PyramidRecord* pyr;
  Image level[Levels + 1];
} Pyramid;

static int buildPyramid(const Image* base, Pyramid* p) {
  static const int16_t kernel[5] = {1, 4, 6, 4, 1};
  ImageSize roi;
  int32_t recordSize = 0, workSize = 0, specSize = 0, initSize = 0, l;
  uint8_t *work, *specMem, *initBuf;
  PyramidLayerDownSpec* spec;
  StatusCode st;

  memset(p, 0, sizeof *p);
  if (!imageRoi(base, &roi)) return 0;
  st = oxviPyramidGetSize(&recordSize, &workSize, Levels, roi, 2.0f);
  if (!checked("oxviPyramidGetSize", st)) return 0;
  p->record = (uint8_t*)allocate((size_t)recordSize);
  work = (uint8_t*)allocate((size_t)workSize);
  if (!p->record || !work) return 0;
  st = oxviPyramidInit(&p->pyr, Levels, roi, 2.0f, p->record, work);
  free(work);
  if (!checked("oxviPyramidInit", st)) return 0;

  /* One layer-down spec, laid for level 0, serves every smaller level. */
  st = oxviPyramidLayerDownGetSize_8u_C1R(roi, 2.0f, 5, &specSize, &initSize);
  if (!checked("oxviPyramidLayerDownGetSize_8u_C1R", st)) return 0;
  specMem = (uint8_t*)allocate((size_t)specSize);
  initBuf = (uint8_t*)allocate((size_t)initSize);
  if (!specMem || !initBuf) return 0;
  st = oxviPyramidLayerDownInit_8u_C1R(&spec, roi, 2.0f, kernel, 5, 2, specMem, initBuf);
  free(initBuf);
  if (!checked("oxviPyramidLayerDownInit_8u_C1R", st)) return 0;

  p->level[0] = *base;
  p->pyr->pImage[0] = base->pixels;
  p->pyr->pStep[0] = (int32_t)base->step;
  for (l = 1; l <= p->pyr->level; ++l) {
    const Image* from = &p->level[l - 1];
    Image* to = &p->level[l];
    const ImageSize fromRoi = p->pyr->pRoi[l - 1], toRoi = p->pyr->pRoi[l];
    if (!imageAlloc(to, (uint32_t)toRoi.width, (uint32_t)toRoi.height, 1)) return 0;
    st = oxviPyramidLayerDown_8u_C1R(from->pixels, (int32_t)from->step, fromRoi, to->pixels,
                                     (int32_t)to->step, toRoi, spec);
    if (!checked("oxviPyramidLayerDown_8u_C1R", st)) return 0;
    p->pyr->pImage[l] = to->pixels;
    p->pyr->pStep[l] = (int32_t)to->step;
  }
  free(specMem);
  return 1;
}

static void freePyramid(Pyramid* p) {
  int l;
  for (l = 1; l <= Levels; ++l) imageFree(&p->level[l]);
  free(p->record);
}

/* The strongest corner of every cell, away from the edges; returns the
 * number of points written (at most `room`), -1 on failure. */
static int32_t findCorners(const Image* img, ImagePointF* points, int32_t room) {
  ImageSize roi;
  int32_t bufferSize = 0, n = 0;
  uint8_t* buffer;
  float *response, best = 0;
  uint32_t cx, cy, x, y;
  size_t i;
  StatusCode st;

  if (!imageRoi(img, &roi)) return -1;
  if ((size_t)roi.width * sizeof(float) > 0x7FFFFFFF) {
    fprintf(stderr, "image too large\n");
    return -1;
  }
  st = oxviMinEigenValGetBufferSize_8u32f_C1R(roi, 3, 5, &bufferSize);
  if (!checked("oxviMinEigenValGetBufferSize_8u32f_C1R", st)) return -1;
  buffer = (uint8_t*)allocate((size_t)bufferSize);
  response = (float*)allocate((size_t)roi.width * (size_t)roi.height * sizeof(float));
  if (!buffer || !response) return -1;
  /* Kernel type 2: Sobel derivatives, 3 x 3 aperture, 5 x 5 block. */
  st = oxviMinEigenVal_8u32f_C1R(img->pixels, (int32_t)img->step, response,
                                 roi.width * (int32_t)sizeof(float), roi, 2, 3, 5, buffer);
  free(buffer);
  if (!checked("oxviMinEigenVal_8u32f_C1R", st)) return -1;
  for (i = 0; i < (size_t)img->width * img->height; ++i)
    if (response[i] > best) best = response[i];
  for (cy = Window; cy + Cell + Window <= img->height; cy += Cell)
    for (cx = Window; cx + Cell + Window <= img->width; cx += Cell) {
      float top = 0.05f * best;
      int found = 0;
      for (y = cy; y < cy + Cell; ++y)
        for (x = cx; x < cx + Cell; ++x)
          if (response[y * img->width + x] > top) {
            top = response[y * img->width + x];
            points[n].x = (float)x;
            points[n].y = (float)y;
            found = 1;
          }
      if (found && ++n == room) {
        free(response);
        return n;
      }
    }
  free(response);
  return n;
}

int main(int argc, char** argv) {
  Image frame1, frame2, out;
  Pyramid pyr1, pyr2;
  ImageSize roi;
  ImagePointF *prev, *next;
  int8_t* status;
  float* error;
  int32_t room, n, i, tracked = 0, stateSize = 0;
  uint8_t* stateMem;
  OpticalFlowPyrLKState* state;
  double sumX = 0, sumY = 0, medianError = 0, *trackError;
  int32_t close = 0;
  int expect = argc == 6;
  float shiftX = 0, shiftY = 0;
  static const unsigned char yellow[3] = {255, 220, 0}, green[3] = {0, 230, 60},
                             red[3] = {255, 40, 40};
  StatusCode st;

  if (argc != 4 && argc != 6) {
    fprintf(stderr, "usage: %s FRAME1.png FRAME2.png TRACKS.png [SHIFT_X SHIFT_Y]\n", argv[0]);
    return 2;
  }
  if (expect) {
    shiftX = (float)atof(argv[4]);
    shiftY = (float)atof(argv[5]);
  }
  if (!readGrayPng(argv[1], &frame1) || !readGrayPng(argv[2], &frame2)) return 1;
  if (frame1.width != frame2.width || frame1.height != frame2.height) {
    fprintf(stderr, "the frames differ in size\n");
    return 1;
  }
  if (!imageRoi(&frame1, &roi) || !buildPyramid(&frame1, &pyr1) || !buildPyramid(&frame2, &pyr2))
    return 1;

  room = (int32_t)((frame1.width / Cell + 1) * (frame1.height / Cell + 1));
  prev = (ImagePointF*)allocate((size_t)room * sizeof *prev);
  next = (ImagePointF*)allocate((size_t)room * sizeof *next);
  status = (int8_t*)allocate((size_t)room);
  error = (float*)allocate((size_t)room * sizeof *error);
  trackError = (double*)allocate((size_t)room * sizeof *trackError);
  if (!prev || !next || !status || !error || !trackError) return 1;
  n = findCorners(&frame1, prev, room);
  if (n < 0) return 1;
  if (n == 0) {
    fprintf(stderr, "%s: no corners to track\n", argv[1]);
    return 1;
  }

  /* The tracking state in caller memory; the estimates start where the
   * points were. */
  st = oxviOpticalFlowPyrLKGetSize(Window, roi, DataType8u, 0, &stateSize);
  if (!checked("oxviOpticalFlowPyrLKGetSize", st)) return 1;
  stateMem = (uint8_t*)allocate((size_t)stateSize);
  if (!stateMem) return 1;
  st = oxviOpticalFlowPyrLKInit_8u_C1R(&state, roi, Window, 0, stateMem);
  if (!checked("oxviOpticalFlowPyrLKInit_8u_C1R", st)) return 1;
  memcpy(next, prev, (size_t)n * sizeof *next);
  st = oxviOpticalFlowPyrLK_8u_C1R(pyr1.pyr, pyr2.pyr, prev, next, status, error, n, Window,
                                   pyr1.pyr->level, 30, 0.01f, state);
  if (!checked("oxviOpticalFlowPyrLK_8u_C1R", st)) return 1;

  if (!grayToRgb(&frame2, &out, 20, 170)) return 1;
  for (i = 0; i < n; ++i) {
    if (status[i] != 0) {
      drawDot(&out, prev[i].x, prev[i].y, red);
      continue;
    }
    ++tracked;
    sumX += next[i].x - prev[i].x;
    sumY += next[i].y - prev[i].y;
    if (expect) {
      trackError[tracked - 1] =
          hypot(next[i].x - prev[i].x - shiftX, next[i].y - prev[i].y - shiftY);
      close += trackError[tracked - 1] <= 0.5;
    }
    drawLine(&out, prev[i].x, prev[i].y, next[i].x, next[i].y, yellow);
    drawDot(&out, next[i].x, next[i].y, green);
  }
  if (!writePng(argv[3], &out)) return 1;
  printf("%s -> %s: %d of %d points tracked", argv[1], argv[2], (int)tracked, (int)n);
  if (tracked > 0) printf(", mean motion (%.3f, %.3f)", sumX / tracked, sumY / tracked);
  if (expect && tracked > 0) {
    qsort(trackError, (size_t)tracked, sizeof *trackError, compareDouble);
    medianError = tracked % 2 ? trackError[tracked / 2]
                              : 0.5 * (trackError[tracked / 2 - 1] + trackError[tracked / 2]);
    printf(", %d within half a pixel of (%g, %g), median error %.3f", (int)close, (double)shiftX,
           (double)shiftY, medianError);
  }
  printf(" -> %s\n", argv[3]);

  free(prev);
  free(next);
  free(status);
  free(error);
  free(stateMem);
  freePyramid(&pyr1);
  freePyramid(&pyr2);
  imageFree(&frame1);
  imageFree(&frame2);
  imageFree(&out);
  free(trackError);
  if (expect && (tracked == 0 || medianError > 0.1)) {
    fprintf(stderr, "the tracks are further from the true motion than expected\n");
    return 1;
  }
  return 0;
}
