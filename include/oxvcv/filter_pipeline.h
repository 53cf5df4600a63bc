/* oxvcv: filter pipeline family.  Included by oxvcv.h. */
#ifndef OXVCV_FILTER_PIPELINE_H
#define OXVCV_FILTER_PIPELINE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_PIPELINE_H */
