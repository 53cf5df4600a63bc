/*
 * oxvcv: image-processing and computer-vision functions behind a flat C
 * interface.  Every function works on planes in the caller's memory and
 * returns a StatusCode; the library allocates nothing and keeps no state.
 */
#ifndef OXVCV_H
#define OXVCV_H

#include <stddef.h>
#include <stdint.h>

#if defined(OXV_BUILDING_LIBRARY)
#define OXV_API __attribute__((visibility("default")))
#else
#define OXV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ------------------------------------------------------ */
typedef int32_t StatusCode;

enum {
  StatusNoError = 0,
  StatusWarningNoMaskPixels = 1,
  StatusWarningDivideByZero = 2,
  StatusWarningSqrtNegative = 3,
  StatusWarningOutputFull = 33,
  StatusWarningRegionOutside = 48,
  StatusBadArgument = -5,
  StatusSizeError = -6,
  StatusRangeError = -7,
  StatusNullPointer = -8,
  StatusDivideByZero = -10,
  StatusOutOfRange = -11,
  StatusSpecMismatch = -13,
  StatusModeNotSupported = -14,
  StatusStepError = -16,
  StatusThresholdError = -19,
  StatusMaskSizeError = -33,
  StatusAnchorError = -34,
  StatusChannelCountError = -47,
  StatusDivisorZero = -51,
  StatusChannelOfInterestError = -52,
  StatusChannelsNotSupported = -53,
  StatusMetricError = -56,
  StatusDataTypeError = -59,
  StatusStepAlignmentError = -108,
  StatusBorderError = -225,
  StatusNormError = -229,
  StatusFilterTypeError = -230,
  StatusSizeTooLarge = -232,
  StatusInPlaceNotSupported = -9998
};

/* ---- Element types ----------------------------------------------------- */
typedef int32_t DataType;
enum {
  DataType1u = 0,
  DataType8u = 1,
  DataType16u = 5,
  DataType16s = 7,
  DataType32s = 11,
  DataType32f = 13,
  DataType64f = 19
};

/* ---- Borders: low four bits the kind, 0x10..0x80 the in-memory flags ----- */
typedef int32_t BorderType;
enum {
  BorderReplicate = 1,
  BorderMirror = 3,
  BorderDefault = 5,
  BorderConst = 6,
  BorderInMemTop = 0x10,
  BorderInMemBottom = 0x20,
  BorderInMemLeft = 0x40,
  BorderInMemRight = 0x80,
  BorderInMem = 0xF0
};

/* ---- Masks and norms --------------------------------------------------- */
typedef int32_t MaskSize;
enum { MaskSize3x3 = 33, MaskSize5x5 = 55 };

typedef int32_t NormType;
enum { NormTypeL1 = 2, NormTypeL2 = 4 };

typedef int32_t NormKind;
enum { NormKindInf = 0, NormKindL1 = 1, NormKindL2 = 2 };

/* ---- Size and position records ------------------------------------------ */
/* ImageSize and ImagePoint are passed by value as one 64-bit argument with
 * the width (x) in the low half. */
typedef struct ImageSize {
  int32_t width;
  int32_t height;
} ImageSize;

typedef struct ImageSizeL {
  int64_t width;
  int64_t height;
} ImageSizeL;

typedef struct ImagePoint {
  int32_t x;
  int32_t y;
} ImagePoint;

typedef struct ImagePointF {
  float x;
  float y;
} ImagePointF;

typedef struct ImageRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} ImageRect;

/* ---- Version ------------------------------------------------------------ */
typedef struct LibraryVersion {
  int32_t major;
  int32_t minor;
  int32_t majorBuild;
  int32_t build;
  char targetCpu[4];
  const char* name;
  const char* version;
  const char* buildDate;
} LibraryVersion;

/* The library's one constant version record; the same address on every call. */
OXV_API const LibraryVersion* oxvcvGetLibVersion(void);

#ifdef __cplusplus
}
#endif

/* ---- Families ----------------------------------------------------------- */
#include "oxvcv/filter_separable.h"
#include "oxvcv/filter_pipeline.h"
#include "oxvcv/filter_gaussian.h"
#include "oxvcv/filter_fixed.h"
#include "oxvcv/edge.h"
#include "oxvcv/integral.h"
#include "oxvcv/statistics.h"
#include "oxvcv/pyramid.h"
#include "oxvcv/tracking.h"
#include "oxvcv/feature.h"
#include "oxvcv/segmentation.h"
#include "oxvcv/distance.h"
#include "oxvcv/morphology.h"

#endif /* OXVCV_H */
