/* oxvcv: filter separable family.  Included by oxvcv.h. */
#ifndef OXVCV_FILTER_SEPARABLE_H
#define OXVCV_FILTER_SEPARABLE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_SEPARABLE_H */
