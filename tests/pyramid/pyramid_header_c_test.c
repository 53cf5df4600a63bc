/* The pyramid records as a C caller sees them: the fields the caller fills and
 * the tracker reads lie where the record's layout puts them. */
#include <stddef.h>

#include "oxvcv.h"

int oxvtestPyramidRecordFromC(void) {
  int ok = offsetof(PyramidRecord, pImage) == 0 && offsetof(PyramidRecord, pRoi) == 8 &&
           offsetof(PyramidRecord, pRate) == 16 && offsetof(PyramidRecord, pStep) == 24 &&
           offsetof(PyramidRecord, pState) == 32 && offsetof(PyramidRecord, level) == 40;
  ok = ok && offsetof(PyramidRecordL, pRoi) == 8 && offsetof(PyramidRecordL, pStep) == 24 &&
       offsetof(PyramidRecordL, level) == 40;
  ok = ok && StatusWarningKernelNotSymmetric == 38;
  return ok;
}
