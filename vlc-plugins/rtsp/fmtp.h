/* The format parameters of a description (a=fmtp) that a stream's decoder
 * needs before its first packet. */
#ifndef KELVORA_FMTP_H
#define KELVORA_FMTP_H

#include <vlc_common.h>
#include <vlc_es.h>

/* sprop-parameter-sets: the decoder's extra data, and the picture size. */
void h264_extra(es_format_t *fmt, const char *fmtp);
/* config: the AAC decoder's extra data, from hexadecimal. */
void aac_extra(es_format_t *fmt, const char *fmtp);
/* A number parameter, or def when absent. */
unsigned fmtp_uint(const char *fmtp, const char *key, unsigned def);

#endif
