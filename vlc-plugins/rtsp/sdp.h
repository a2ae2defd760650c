/* The parts of a session description that playing a stream needs. */
#ifndef KELVORA_SDP_H
#define KELVORA_SDP_H

#include <stddef.h>

typedef struct
{
    char *media;        /* "video", "audio", ... */
    unsigned port;
    int payload_type;   /* first format of the m= line */
    char *encoding;     /* from rtpmap, e.g. "H264"; NULL for static types */
    unsigned clock_rate;
    unsigned channels;
    char *fmtp;         /* the format parameters of payload_type */
    char *control;
} sdp_media_t;

typedef struct
{
    char *control;      /* session-level a=control */
    size_t count;
    sdp_media_t *medias;
} sdp_t;

/* 0 on success; fails only on input that has no m= line at all. */
int sdp_parse(sdp_t *, const char *text);
void sdp_clean(sdp_t *);

/* The value of one key of a fmtp parameter list ("a=1; b=2"), or NULL. The
 * result is allocated. */
char *sdp_fmtp_param(const char *fmtp, const char *key);

/* The absolute URL of a control attribute against the base URL. */
char *sdp_control_url(const char *base, const char *control);

#endif
