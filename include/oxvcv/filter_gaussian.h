/* oxvcv: filter gaussian family.  Included by oxvcv.h. */
#ifndef OXVCV_FILTER_GAUSSIAN_H
#define OXVCV_FILTER_GAUSSIAN_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_GAUSSIAN_H */
