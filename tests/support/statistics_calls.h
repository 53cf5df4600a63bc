// The mean, standard-deviation, minimum/maximum and norm exports by element
// type and form, for the statistics tests and benchmarks: the four forms
// (plain or masked, one channel or one channel of three) and one call of
// each family through any of them.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace statcall {

// Gives each statistic one function name, overloaded on the source element type, and turns
// run-time Form, Family and Norm values into the matching export. A test can loop over the
// constant arrays, ask the small helpers which buffers a form needs, and pass one argument list to
// every form. Arguments that a form has no use for are dropped before the export is called. The
// macros define the overloads and are undefined after their last use; the calls keep no state and
// return the export's status.
enum class Form { C1R, C3CR, C1MR, C3CMR };

// True for the forms whose calls pass m and ms on; for the other two, callMeanStdDev and
// callMinMax drop both.
inline bool masked(Form f) { return f == Form::C1MR || f == Form::C3CMR; }
// True for the forms that pass coi on; the C1 forms drop it.
inline bool threeChannel(Form f) { return f == Form::C3CR || f == Form::C3CMR; }
// Elements per source pixel, not the number of results: a row of 10 pixels holds 10 elements for
// C1MR and 30 for C3CMR, although coi selects a single channel of the three.
inline int channels(Form f) { return threeChannel(f) ? 3 : 1; }
// The default label stands for C3CMR so that every path returns a string; a value added to Form
// would carry that name too until it gets its own case.
inline const char* name(Form f) {
  switch (f) {
    case Form::C1R: return "C1R";
    case Form::C3CR: return "C3CR";
    case Form::C1MR: return "C1MR";
    default: return "C3CMR";
  }
}
inline constexpr Form kAllForms[] = {Form::C1R, Form::C3CR, Form::C1MR, Form::C3CMR};
// The two forms that callMean can express. It tests for C1MR alone and sends every other value to
// the C3CMR export, so looping it over kAllForms would run C1R as a masked three-channel call.
inline constexpr Form kMaskedForms[] = {Form::C1MR, Form::C3CMR};

// callMean has the masked forms only; coi is the channel of the C3C forms.
#define STATCALL_CALLS(tn, T)                                                                   \
  inline StatusCode callMean(Form f, const T* s, int32_t ss, const uint8_t* m, int32_t ms,      \
                             ImageSize roi, int32_t coi, double* out) {                         \
    return f == Form::C1MR ? oxviMean_##tn##_C1MR(s, ss, m, ms, roi, out)                       \
                           : oxviMean_##tn##_C3CMR(s, ss, m, ms, roi, coi, out);                \
  }                                                                                             \
  inline StatusCode callMeanStdDev(Form f, const T* s, int32_t ss, const uint8_t* m, int32_t ms, \
                                   ImageSize roi, int32_t coi, double* mean, double* sd) {      \
    switch (f) {                                                                                \
      case Form::C1R: return oxviMean_StdDev_##tn##_C1R(s, ss, roi, mean, sd);                  \
      case Form::C3CR: return oxviMean_StdDev_##tn##_C3CR(s, ss, roi, coi, mean, sd);           \
      case Form::C1MR: return oxviMean_StdDev_##tn##_C1MR(s, ss, m, ms, roi, mean, sd);         \
      default: return oxviMean_StdDev_##tn##_C3CMR(s, ss, m, ms, roi, coi, mean, sd);           \
    }                                                                                           \
  }                                                                                             \
  inline StatusCode callMinMax(Form f, const T* s, int32_t ss, const uint8_t* m, int32_t ms,    \
                               ImageSize roi, int32_t coi, float* mn, float* mx,                \
                               ImagePoint* pmn, ImagePoint* pmx) {                              \
    switch (f) {                                                                                \
      case Form::C1R: return oxviMinMaxIndx_##tn##_C1R(s, ss, roi, mn, mx, pmn, pmx);           \
      case Form::C3CR: return oxviMinMaxIndx_##tn##_C3CR(s, ss, roi, coi, mn, mx, pmn, pmx);    \
      case Form::C1MR: return oxviMinMaxIndx_##tn##_C1MR(s, ss, m, ms, roi, mn, mx, pmn, pmx);  \
      default: return oxviMinMaxIndx_##tn##_C3CMR(s, ss, m, ms, roi, coi, mn, mx, pmn, pmx);    \
    }                                                                                           \
  }
// Each line defines callMean, callMeanStdDev and callMinMax for one element type. The type of s
// selects the overload, so a bare nullptr there is ambiguous and needs a cast to a typed pointer.
// The extremes come back as float for all three types, the means and deviations as double.
STATCALL_CALLS(8u, uint8_t)
STATCALL_CALLS(16u, uint16_t)
STATCALL_CALLS(32f, float)
#undef STATCALL_CALLS

// ---- norms -------------------------------------------------------------------------------------
enum class Family { Norm, Diff, Rel };
// Family has to stay a scoped enum: otherwise its enumerator Norm would hide this type's name in
// the parameter list of callNorm.
enum class Norm { Inf, L1, L2 };

inline constexpr Family kFamilies[] = {Family::Norm, Family::Diff, Family::Rel};
// Crossed with kFamilies and the flag three, this reaches 3 * 3 * 2 = 18 exports per element type.
inline constexpr Norm kNorms[] = {Norm::Inf, Norm::L1, Norm::L2};

// callNorm has the masked forms: C3CMR where three is set, else C1MR. Norm
// ignores the second source; the C1MR forms ignore coi.
#define STATCALL_NORMS(n, tn, T)                                                                 \
  inline StatusCode callNorm##n(Family f, bool three, const T* s1, int32_t st1, const T* s2,   \
                                int32_t st2, const uint8_t* m, int32_t ms, ImageSize roi,      \
                                int32_t coi, double* out) {                                    \
    switch (f) {                                                                                 \
      case Family::Norm:                                                                         \
        return three ? oxviNorm_##n##_##tn##_C3CMR(s1, st1, m, ms, roi, coi, out)                \
                     : oxviNorm_##n##_##tn##_C1MR(s1, st1, m, ms, roi, out);                     \
      case Family::Diff:                                                                         \
        return three ? oxviNormDiff_##n##_##tn##_C3CMR(s1, st1, s2, st2, m, ms, roi, coi, out)   \
                     : oxviNormDiff_##n##_##tn##_C1MR(s1, st1, s2, st2, m, ms, roi, out);        \
      default:                                                                                   \
        return three ? oxviNormRel_##n##_##tn##_C3CMR(s1, st1, s2, st2, m, ms, roi, coi, out)    \
                     : oxviNormRel_##n##_##tn##_C1MR(s1, st1, s2, st2, m, ms, roi, out);         \
    }                                                                                            \
  }
// The STATCALL_NORMS lines come first because callNorm calls the functions they define. The choice
// takes two steps: callNorm switches on n, then the chosen function switches on f and three. With
// uint8_t, Norm::L1, Family::Diff and three false, the path is callNormL1, then
// oxviNormDiff_L1_8u_C1MR.
#define STATCALL_NORM_TYPE(tn, T)                                                                \
  STATCALL_NORMS(Inf, tn, T)                                                                     \
  STATCALL_NORMS(L1, tn, T)                                                                      \
  STATCALL_NORMS(L2, tn, T)                                                                      \
  inline StatusCode callNorm(Family f, Norm n, bool three, const T* s1, int32_t st1,             \
                             const T* s2, int32_t st2, const uint8_t* m, int32_t ms,             \
                             ImageSize roi, int32_t coi, double* out) {                          \
    switch (n) {                                                                                 \
      case Norm::Inf: return callNormInf(f, three, s1, st1, s2, st2, m, ms, roi, coi, out);      \
      case Norm::L1: return callNormL1(f, three, s1, st1, s2, st2, m, ms, roi, coi, out);        \
      default: return callNormL2(f, three, s1, st1, s2, st2, m, ms, roi, coi, out);              \
    }                                                                                            \
  }
// STATCALL_NORMS is expanded here, not where STATCALL_NORM_TYPE is defined, so both macros must
// stay defined until the last of these lines.
STATCALL_NORM_TYPE(8u, uint8_t)
STATCALL_NORM_TYPE(16u, uint16_t)
STATCALL_NORM_TYPE(32f, float)
#undef STATCALL_NORM_TYPE
#undef STATCALL_NORMS

}  // namespace statcall
