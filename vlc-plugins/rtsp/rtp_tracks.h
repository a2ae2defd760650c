/* One RTP stream of a session: its transport, its clock and its depacketizer. */
#ifndef KELVORA_RTP_TRACKS_H
#define KELVORA_RTP_TRACKS_H

#include <vlc_common.h>
#include <vlc_demux.h>
#include <vlc_es_out.h>

#include "in_flight.h"
#include "sdp.h"

enum track_codec
{
    TRACK_H264,
    TRACK_AAC,
    TRACK_PCMA,
    TRACK_PCMU,
    TRACK_MP2T,
};

/* Reception statistics of one stream, for RTCP receiver reports. */
typedef struct
{
    bool have_ssrc;
    uint32_t ssrc;          /* the sender's */
    uint16_t base_seq, max_seq;
    uint32_t cycles;        /* sequence number wraps, shifted by 16 */
    uint32_t received;
    uint32_t expected_prior, received_prior;
    uint32_t lsr;           /* middle 32 bits of the last SR's NTP time */
    mtime_t lsr_arrival;
} rtcp_state_t;

struct rtp_format;

typedef struct
{
    demux_t *demux;
    const struct rtp_format *format;
    enum track_codec codec;
    es_out_id_t *es;
    vlc_demux_chained_t *chained;
    es_format_t fmt;
    unsigned clock_rate;
    int payload_type;
    char *control_url;

    /* transport */
    int rtp_channel, rtcp_channel;  /* interleaved channels */
    int rtp_fd, rtcp_fd;            /* UDP sockets */
    unsigned client_rtp_port;
    unsigned server_rtp_port;       /* 0 when the server named none */

    /* clock */
    bool has_rtptime;               /* RTP-Info gave the start timestamp */
    uint32_t rtptime;
    bool started;
    int64_t ext_ts;                 /* unwrapped timestamp since the start */
    uint32_t last_ts;
    mtime_t last_pts;
    mtime_t last_arrival;
    bool bye;
    bool have_seq;
    uint16_t next_seq;

    /* H.264: NAL units of the access unit being gathered */
    block_t *au;
    block_t **au_tail;
    size_t au_bytes;
    unsigned au_nals;
    bool au_overrun;                /* passed a cap: the rest is left out */
    mtime_t au_pts;
    bool au_keyframe;
    bool au_recovery;               /* SEI recovery point in the access unit */
    /* Whether the access unit holds the whole picture: its slices start at
     * the first macroblock and follow in order, and no packet went missing
     * in it or just before it. */
    bool au_slices;                 /* a slice came */
    bool au_from_top;               /* the first slice starts the picture */
    bool au_in_order;
    unsigned au_last_mb;
    bool au_lost;
    bool clean;                     /* a keyframe or recovery point came */
    block_t *first_picture;         /* and those after it, held until the
                                       input has buffered */
    size_t held_bytes;
    unsigned held_count;
    unsigned dropped;               /* access units dropped before it */
    /* the fragmented NAL unit being put together */
    uint8_t *fu;
    size_t fu_len, fu_size;
    bool fu_open;
    bool fu_broken;

    /* When the stream last moved on: a new picture handed on (for H.264 an
     * access unit with a slice, for MPEG-TS the start of a video PES) of a
     * later time; for sound, a later timestamp. 0 before the first. */
    mtime_t progress_pts;
    mtime_t last_progress;
    /* what it handed on that the decoder has not caught up with */
    in_flight_t flight;

    /* RTCP */
    rtcp_state_t rtcp;
    mtime_t next_report;
    bool want_keyframe;             /* joined between keyframes, or pictures lost */
    bool keyframe_asked;            /* while joining: asked, none came yet */
    bool dropped_over_cap;          /* asked for what was dropped, whatever
                                       keyframe comes next */
    mtime_t last_keyframe_request;
    unsigned keyframe_requests_unanswered;  /* since the last keyframe */
    int fir_seq;

    /* AAC */
    unsigned size_length, index_length, index_delta_length;
} track_t;

/* Fails for streams we cannot depacketize. */
int track_init(track_t *, demux_t *, const sdp_media_t *, const char *base_url);
void track_start_es(track_t *);
void track_clean(track_t *);

/* One RTP packet of the track. */
void track_rtp(track_t *, const uint8_t *data, size_t len);
/* One RTCP packet; remembers a BYE. */
void track_rtcp(track_t *, const uint8_t *data, size_t len);

/* Hands a block to the track's decoder. */
void track_send(track_t *, block_t *);

/* True when the track feeds the clock itself (and not a chained demuxer). */
bool track_drives_pcr(const track_t *);

/* Whether the session is judged by this stream's pictures: its video, or
 * its sound where it has no video. */
bool track_is_video(const track_t *);

#endif
