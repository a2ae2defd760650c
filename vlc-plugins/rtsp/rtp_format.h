/* One RTP payload format: how a stream of it is described to the decoder and
 * how its packets turn into blocks. One file per format, as libVLC's own RTP
 * access keeps them. */
#ifndef KELVORA_RTP_FORMAT_H
#define KELVORA_RTP_FORMAT_H

#include "rtp_tracks.h"

typedef struct rtp_format
{
    enum track_codec codec;
    /* Sets the track's elementary stream format from the description; fails
     * for a stream of the format that cannot be played. */
    int (*init)(track_t *, const sdp_media_t *);
    /* One packet's payload, at its time on the demuxer's clock; lost tells a
     * gap in the sequence numbers just before it. */
    void (*packet)(track_t *, const uint8_t *payload, size_t len, mtime_t pts,
                   bool marker, bool lost);
} rtp_format_t;

extern const rtp_format_t rtp_format_h264, rtp_format_aac, rtp_format_pcma,
                          rtp_format_pcmu, rtp_format_mp2t;

/* Notes that the stream's time reached pts (when it is later than before). */
void track_progress(track_t *, mtime_t pts);

#endif
