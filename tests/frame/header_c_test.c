/* The public header compiles as C99 and its records have the agreed layout. */
#include "oxvcv.h"

int oxvtestHeaderFromC(void) {
  ImageSize s = {3, 4};
  ImageSizeL sl = {5, 6};
  ImagePoint p = {1, 2};
  ImagePointF pf = {1.0f, 2.0f};
  ImageRect r = {0, 0, 1, 1};
  const LibraryVersion* v = oxvcvGetLibVersion();
  int ok = sizeof(ImageSize) == 8 && sizeof(ImagePoint) == 8 && sizeof(ImageSizeL) == 16 &&
           sizeof(ImageRect) == 16 && sizeof(ImagePointF) == 8;
  /* The initialisers fill fields in declaration order, so 3 + 4 + 5 + 6 + 1 + 2 + 1 = 22. The last
     1 is r.width, the third value of {0, 0, 1, 1}; a width declared first would give 21. */
  ok = ok && s.width + s.height + sl.width + sl.height + p.x + p.y + r.width == 22;
  ok = ok && pf.x < pf.y && v != 0 && v->major == 2022;
  ok = ok && StatusSizeTooLarge == -232 && StatusInPlaceNotSupported == -9998 &&
       DataType64f == 19 && BorderInMem == 0xF0;
  return ok;
}
