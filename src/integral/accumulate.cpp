// Accumulation into 32f images: checks in each form's order, the row driver
// and the exported functions, all generated from one variant table.
#include "integral/accumulate.h"

#include <cstdint>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "integral/integral_core.h"

namespace oxv::integral {
namespace {

// One call: up to two sources, the mask, the accumulator read (in) and
// written (out).  The C1R weighted form reads its second image as `in`.
struct AccCall {
  // Sources are untyped so that one record serves 8u, 16u and 32f; the kernel's Src parameter
  // restores the type. The exports fill this struct by position, so reordering fields breaks their
  // initializer lists.
  const void* s1;
  int64_t s1Step;
  // Null except in the product forms; the row loop tests for that before computing a row address.
  const void* s2;
  int64_t s2Step;
  const uint8_t* mask;
  int64_t maskStep;
  // The same pointer as out in every form except the C1R weighted one, where it is the second
  // image.
  const float* in;
  int64_t inStep;
  float* out;
  int64_t outStep;
  ImageSize roi;
  // Read by the weighted formula only; the other forms pass 0.
  float alpha;
  // Images read besides the accumulator: 1, or 2 (products: s2; the C1R
  // weighted form: its second image `in`).
  int sources;
  // The second image is `in` (the C1R weighted form), not s2.
  bool secondIsIn = false;
};

// The planes a form reads besides the accumulator: its sources (with the
// C1R weighted form's second image) and the mask.
struct AccReads {
  // Three slots are enough for the largest case, a masked product: two sources and a mask.
  const void* plane[3];
  int64_t step[3];
  int64_t pixelBytes[3];
  int count;
};

// Checks in the order of the form's element size e; *byPixel is set when the
// written plane shares a byte with a plane it reads (other than itself).
StatusCode accumulateChecks(const AccCall& c, int64_t e, bool masked, bool* byPixel) {
  const int sources = c.sources;
  // The second entry is whichever plane acts as the second image. In one-source forms it is null,
  // so the loops below must stop at sources or the null check would refuse a valid call.
  const void* src[2] = {c.s1, c.secondIsIn ? c.in : c.s2};
  const int64_t srcStep[2] = {c.s1Step, c.secondIsIn ? c.inStep : c.s2Step};
  for (int i = 0; i < sources; ++i) OXV_CHECK(check::notNull(src[i]));
  if (masked) OXV_CHECK(check::notNull(c.mask));
  // There is no separate check of c.in: it equals c.out in the in-place forms and is src[1] in the
  // C1R weighted form.
  OXV_CHECK(check::notNull(c.out));
  const int64_t w = c.roi.width, h = c.roi.height;
  OXV_CHECK(check::size(w, h));
  // For 16u, source alignment is tested before the mask and accumulator steps; the other types
  // test all lengths first. With an odd source step and a mask step that is too short, a 16u call
  // reports the alignment while a 32f call reports the mask step. Merging the branches would
  // change returned statuses.
  if (e == 2) {
    for (int i = 0; i < sources; ++i) OXV_CHECK(check::stepCovers(srcStep[i], w, 2));
    for (int i = 0; i < sources; ++i) OXV_CHECK(check::stepAligned(srcStep[i], 2));
    if (masked) OXV_CHECK(check::stepCovers(c.maskStep, w, 1));
    OXV_CHECK(check::stepCovers(c.outStep, w, 4));
    OXV_CHECK(check::stepAligned(c.outStep, 4));
  } else {
    for (int i = 0; i < sources; ++i) OXV_CHECK(check::stepCovers(srcStep[i], w, e));
    if (masked) OXV_CHECK(check::stepCovers(c.maskStep, w, 1));
    OXV_CHECK(check::stepCovers(c.outStep, w, 4));
    // Byte sources have no alignment to test, so only 32f does this.
    if (e == 4)
      for (int i = 0; i < sources; ++i) OXV_CHECK(check::stepAligned(srcStep[i], 4));
    OXV_CHECK(check::stepAligned(c.outStep, 4));
  }
  AccReads reads{};
  // The increment of count sits in the last of the three comma-joined assignments, so all three
  // write the same slot.
  for (int i = 0; i < sources; ++i)
    reads.plane[reads.count] = src[i], reads.step[reads.count] = srcStep[i],
    reads.pixelBytes[reads.count++] = e;
  if (masked)
    reads.plane[reads.count] = c.mask, reads.step[reads.count] = c.maskStep,
    reads.pixelBytes[reads.count++] = 1;
  RowSpan written, read;
  OXV_CHECK(check::planeSpan(c.out, c.outStep, 0, h - 1, w, 4, 0, 0, &written));
  *byPixel = false;
  // Sharing bytes is no error here, unlike in the absolute differences; it only rules out the
  // vector kernel. An ordinary in-place accumulator is not in the list and so does not set the
  // flag, but a C1R weighted call whose destination is its second image does.
  for (int i = 0; i < reads.count; ++i) {
    OXV_CHECK(check::planeSpan(reads.plane[i], reads.step[i], 0, h - 1, w, reads.pixelBytes[i], 0,
                               0, &read));
    if (rowSpansOverlap(read, written)) *byPixel = true;
  }
  return StatusNoError;
}

template <typename Src, AccOp op, bool masked>
StatusCode accumulate(const AccCall& c) {
  bool byPixel = false;
  OXV_CHECK(accumulateChecks(c, sizeof(Src), masked, &byPixel));
  // The plain kernel is the default because it finishes each pixel before loading the next. If a
  // 32f source starts one float before out, pixel j must read what pixel j - 1 just wrote; a
  // vector kernel loads whole blocks before storing and would see the old value.
  AccRowFn kernel = plainAccumulateRow<Src, op, masked>;
  if (!byPixel) {
    const AccRowFn v = vectorAccumulateRow<Src, op, masked>();
    // A null result means no vector kernel is available, and the plain one stays.
    if (v != nullptr) kernel = v;
  }
  for (int64_t y = 0; y < c.roi.height; ++y) {
    // The byte pointer casts make the source steps count bytes whatever Src is. The accumulator
    // row is computed without a null test, so every call record must set in.
    const AccRow r{rowAt(static_cast<const uint8_t*>(c.s1), c.s1Step, y),
                   c.s2 != nullptr ? rowAt(static_cast<const uint8_t*>(c.s2), c.s2Step, y)
                                   : nullptr,
                   masked ? rowAt(c.mask, c.maskStep, y) : nullptr, rowAt(c.in, c.inStep, y),
                   rowAt(c.out, c.outStep, y)};
    kernel(r, c.roi.width, c.alpha);
  }
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::integral

using namespace oxv::integral;

// Argument lists by form; each builds the call record.
#define OXV_ACC_ARGS_IR(Src) \
  const Src *pSrc, int32_t srcStep, float *pSrcDst, int32_t srcDstStep, ImageSize roiSize
// ALPHA is not a macro parameter: it names a local that the exporting function must declare first.
// pSrcDst appears twice, as accumulator read and written, and the final 1 is the number of
// sources.
#define OXV_ACC_CALL_IR \
  {pSrc, srcStep, nullptr, 0, nullptr, 0, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, ALPHA, 1}
#define OXV_ACC_ARGS_IMR(Src)                                                                   \
  const Src *pSrc, int32_t srcStep, const uint8_t *pMask, int32_t maskStep, float *pSrcDst, \
      int32_t srcDstStep, ImageSize roiSize
#define OXV_ACC_CALL_IMR                                                                    \
  {pSrc, srcStep, nullptr, 0, pMask, maskStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, \
   ALPHA, 1}
#define OXV_ACC_ARGS_P_IR(Src)                                                                 \
  const Src *pSrc1, int32_t src1Step, const Src *pSrc2, int32_t src2Step, float *pSrcDst, \
      int32_t srcDstStep, ImageSize roiSize
// The final 2 brings the second source into the null, step and overlap checks.
#define OXV_ACC_CALL_P_IR                                                                    \
  {pSrc1, src1Step, pSrc2, src2Step, nullptr, 0, pSrcDst, srcDstStep, pSrcDst, srcDstStep, \
   roiSize, ALPHA, 2}
#define OXV_ACC_ARGS_P_IMR(Src)                                                                \
  const Src *pSrc1, int32_t src1Step, const Src *pSrc2, int32_t src2Step,                  \
      const uint8_t *pMask, int32_t maskStep, float *pSrcDst, int32_t srcDstStep, \
      ImageSize roiSize
#define OXV_ACC_CALL_P_IMR                                                                   \
  {pSrc1, src1Step, pSrc2, src2Step, pMask, maskStep, pSrcDst, srcDstStep, pSrcDst,        \
   srcDstStep, roiSize, ALPHA, 2}

// The form token is pasted into both the argument and the call macro names, so a new form needs
// both. The masked flag must agree with it: an unmasked form with masked true would fail the check
// for a null mask.
#define OXV_ACC_EXPORT(name, Src, op, masked, form)                                       \
  extern "C" OXV_API StatusCode name(OXV_ACC_ARGS_##form(Src)) {                       \
    constexpr float ALPHA = 0.0f;                                                        \
    return accumulate<Src, AccOp::op, masked>(AccCall OXV_ACC_CALL_##form);              \
  }
// As above, but the caller's alpha comes last in the signature and is copied into the local that
// the call macro expects.
#define OXV_ACC_EXPORT_ALPHA(name, Src, op, masked, form)                                 \
  extern "C" OXV_API StatusCode name(OXV_ACC_ARGS_##form(Src), float alpha) {          \
    const float ALPHA = alpha;                                                           \
    return accumulate<Src, AccOp::op, masked>(AccCall OXV_ACC_CALL_##form);              \
  }

// (export, source type, operation, masked, argument form)
#define OXV_ACC_VARIANTS(X, XA)                                             \
  X(oxviAdd_8u32f_C1IR, uint8_t, Add, false, IR)                            \
  X(oxviAdd_16u32f_C1IR, uint16_t, Add, false, IR)                          \
  X(oxviAdd_8u32f_C1IMR, uint8_t, Add, true, IMR)                           \
  X(oxviAdd_16u32f_C1IMR, uint16_t, Add, true, IMR)                         \
  X(oxviAdd_32f_C1IMR, float, Add, true, IMR)                               \
  X(oxviAddSquare_8u32f_C1IR, uint8_t, Square, false, IR)                   \
  X(oxviAddSquare_16u32f_C1IR, uint16_t, Square, false, IR)                 \
  X(oxviAddSquare_32f_C1IR, float, Square, false, IR)                       \
  X(oxviAddSquare_8u32f_C1IMR, uint8_t, Square, true, IMR)                  \
  X(oxviAddSquare_16u32f_C1IMR, uint16_t, Square, true, IMR)                \
  X(oxviAddSquare_32f_C1IMR, float, Square, true, IMR)                      \
  X(oxviAddProduct_8u32f_C1IR, uint8_t, Product, false, P_IR)               \
  X(oxviAddProduct_16u32f_C1IR, uint16_t, Product, false, P_IR)             \
  X(oxviAddProduct_32f_C1IR, float, Product, false, P_IR)                   \
  X(oxviAddProduct_8u32f_C1IMR, uint8_t, Product, true, P_IMR)              \
  X(oxviAddProduct_32f_C1IMR, float, Product, true, P_IMR)                  \
  XA(oxviAddWeighted_8u32f_C1IR, uint8_t, Weighted, false, IR)              \
  XA(oxviAddWeighted_16u32f_C1IR, uint16_t, Weighted, false, IR)            \
  XA(oxviAddWeighted_32f_C1IR, float, Weighted, false, IR)                  \
  XA(oxviAddWeighted_8u32f_C1IMR, uint8_t, Weighted, true, IMR)             \
  XA(oxviAddWeighted_16u32f_C1IMR, uint16_t, Weighted, true, IMR)           \
  XA(oxviAddWeighted_32f_C1IMR, float, Weighted, true, IMR)

// Defines 22 exported functions, one for each table row: X rows take no alpha, XA rows do.
OXV_ACC_VARIANTS(OXV_ACC_EXPORT, OXV_ACC_EXPORT_ALPHA)

// dst = alpha * src1 + (1 - alpha) * src2, the second image read as the
// accumulator of the weighted formula.
extern "C" OXV_API StatusCode oxviAddWeighted_32f_C1R(const float* pSrc1, int32_t src1Step,
                                                      const float* pSrc2, int32_t src2Step,
                                                      float* pDst, int32_t dstStep,
                                                      ImageSize roiSize, float alpha) {
  // The second image goes in as the accumulator, so s2 stays null, while 2 and true make the
  // checks cover it. With alpha 0.25, src1 8 and src2 4 the result is 4 + 0.25 * (8 - 4) = 5.
  // Alpha is not range-checked.
  return accumulate<float, AccOp::Weighted, false>(
      {pSrc1, src1Step, nullptr, 0, nullptr, 0, pSrc2, src2Step, pDst, dstStep, roiSize, alpha,
       2, true});
}

// The masked 16u product (its kernel is the template's masked 16u product row).
extern "C" OXV_API StatusCode oxviAddProduct_16u32f_C1IMR(const uint16_t* pSrc1, int32_t src1Step,
                                                          const uint16_t* pSrc2, int32_t src2Step,
                                                          const uint8_t* pMask, int32_t maskStep,
                                                          float* pSrcDst, int32_t srcDstStep,
                                                          ImageSize roiSize) {
  // Any nonzero mask byte selects the pixel: sources 3 and 5 on an accumulator of 10 give 25, and
  // with a mask byte of 0 it stays 10. The 0.0f fills the unused alpha.
  return accumulate<uint16_t, AccOp::Product, true>({pSrc1, src1Step, pSrc2, src2Step, pMask,
                                                     maskStep, pSrcDst, srcDstStep, pSrcDst,
                                                     srcDstStep, roiSize, 0.0f, 2});
}
