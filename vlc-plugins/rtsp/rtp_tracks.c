#include "rtp_tracks.h"
#include "rtp_format.h"
#include "rtcp.h"

#include <vlc_block.h>

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

/* The payload formats by their name in the description; for "mpeg4-generic",
 * only audio (AAC) is played. */
static const struct
{
    const char *encoding;
    const char *media;      /* NULL: any */
    const rtp_format_t *format;
} formats[] = {
    { "H264", NULL, &rtp_format_h264 },
    { "mpeg4-generic", "audio", &rtp_format_aac },
    { "PCMA", NULL, &rtp_format_pcma },
    { "PCMU", NULL, &rtp_format_pcmu },
    { "MP2T", NULL, &rtp_format_mp2t },
};

int track_init(track_t *t, demux_t *demux, const sdp_media_t *m, const char *base_url)
{
    memset(t, 0, sizeof(*t));
    t->demux = demux;
    t->rtp_fd = t->rtcp_fd = -1;
    t->rtp_channel = t->rtcp_channel = -1;
    t->payload_type = m->payload_type;
    t->clock_rate = m->clock_rate ? m->clock_rate : 90000;
    t->au_tail = &t->au;
    t->au_in_order = true;
    t->last_pts = VLC_TS_INVALID;
    const char *enc = m->encoding ? m->encoding : "";

    for (size_t i = 0; i < ARRAY_SIZE(formats) && t->format == NULL; i++)
        if (!strcasecmp(enc, formats[i].encoding)
         && (formats[i].media == NULL || (m->media != NULL && !strcasecmp(m->media, formats[i].media))))
            t->format = formats[i].format;
    if (t->format == NULL)
        return VLC_EGENERIC;
    t->codec = t->format->codec;
    if (t->format->init(t, m) != VLC_SUCCESS)
        return VLC_EGENERIC;

    t->control_url = sdp_control_url(base_url, m->control);
    return t->control_url ? VLC_SUCCESS : VLC_ENOMEM;
}

void track_start_es(track_t *t)
{
    if (t->codec == TRACK_MP2T)
        t->chained = vlc_demux_chained_New(VLC_OBJECT(t->demux), "ts", t->demux->out);
    else
        t->es = es_out_Add(t->demux->out, &t->fmt);
}

void track_clean(track_t *t)
{
    if (t->es != NULL)
        es_out_Del(t->demux->out, t->es);
    if (t->chained != NULL)
        vlc_demux_chained_Delete(t->chained);
    es_format_Clean(&t->fmt);
    block_ChainRelease(t->au);
    block_ChainRelease(t->first_picture);
    free(t->fu);
    in_flight_clean(&t->flight);
    if (t->rtp_fd >= 0)
        close(t->rtp_fd);
    if (t->rtcp_fd >= 0)
        close(t->rtcp_fd);
    free(t->control_url);
    memset(t, 0, sizeof(*t));
    t->rtp_fd = t->rtcp_fd = -1;
}

bool track_drives_pcr(const track_t *t)
{
    return t->codec != TRACK_MP2T;
}

void track_progress(track_t *t, mtime_t pts)
{
    if (pts > t->progress_pts)
    {
        t->progress_pts = pts;
        t->last_progress = mdate();
    }
}

bool track_is_video(const track_t *t)
{
    return t->codec == TRACK_H264 || t->codec == TRACK_MP2T;
}

/* Timestamps as far apart as 2^62 ticks are no camera's: the count stops
 * there, so that no sum of leaps overflows it. */
#define EXT_TS_LIMIT (INT64_C(1) << 62)
/* 2^32 seconds (136 years) past the start: the latest time a stream is given,
 * far from where microseconds overflow. */
#define PTS_MAX_SECONDS (INT64_C(1) << 32)

/* The RTP timestamp on the demuxer's clock. Each track counts from the
 * timestamp the PLAY reply gave for it, so the tracks start in step. */
static mtime_t track_pts(track_t *t, uint32_t ts)
{
    if (!t->started)
    {
        uint32_t base = t->has_rtptime ? t->rtptime : ts;
        t->ext_ts = (int32_t)(ts - base);
        t->started = true;
    }
    else
    {
        int32_t step = (int32_t)(ts - t->last_ts);
        if (step > 0 ? t->ext_ts < EXT_TS_LIMIT : t->ext_ts > -EXT_TS_LIMIT)
            t->ext_ts += step;
    }
    t->last_ts = ts;
    if (t->ext_ts <= 0)
        return VLC_TS_0;
    int64_t seconds = t->ext_ts / t->clock_rate;
    int64_t rest = t->ext_ts % t->clock_rate;
    if (seconds >= PTS_MAX_SECONDS)
        return VLC_TS_0 + PTS_MAX_SECONDS * CLOCK_FREQ;
    return VLC_TS_0 + seconds * CLOCK_FREQ + rest * CLOCK_FREQ / t->clock_rate;
}

void track_send(track_t *t, block_t *b)
{
    if (t->es != NULL)
        es_out_Send(t->demux->out, t->es, b);
    else
        block_Release(b);
}

/* --- RTP and RTCP -------------------------------------------------------- */
void track_rtp(track_t *t, const uint8_t *p, size_t len)
{
    if (len < 12 || (p[0] >> 6) != 2)
        return;
    bool padding = p[0] & 0x20, extension = p[0] & 0x10;
    unsigned csrc = p[0] & 0x0f;
    bool marker = p[1] & 0x80;
    int pt = p[1] & 0x7f;
    uint16_t seq = (uint16_t)(p[2] << 8 | p[3]);
    uint32_t ts = (uint32_t)p[4] << 24 | (uint32_t)p[5] << 16 | (uint32_t)p[6] << 8 | p[7];
    size_t off = 12 + 4 * csrc;
    if (off > len)
        return;
    if (extension)
    {
        if (off + 4 > len)
            return;
        off += 4 + 4 * ((size_t)p[off + 2] << 8 | p[off + 3]);
        if (off > len)
            return;
    }
    if (padding)
    {
        size_t pad = p[len - 1];
        if (pad > len - off)
            return;
        len -= pad;
    }
    if (pt != t->payload_type)
        return;

    uint32_t ssrc = (uint32_t)p[8] << 24 | (uint32_t)p[9] << 16 | (uint32_t)p[10] << 8 | p[11];
    rtcp_note_rtp(&t->rtcp, ssrc, seq);
    bool lost = t->have_seq && seq != t->next_seq;
    if (lost && t->codec == TRACK_H264 && t->clean)
        t->want_keyframe = true;
    t->have_seq = true;
    t->next_seq = seq + 1;
    t->last_arrival = mdate();

    mtime_t pts = track_pts(t, ts);
    /* the clock follows only the times that may be handed on */
    if (!in_flight_ahead(&t->flight, pts, t->last_arrival))
        t->last_pts = pts;
    const uint8_t *payload = p + off;
    size_t payload_len = len - off;
    if (t->codec == TRACK_H264 && !t->clean && !t->want_keyframe && !t->keyframe_asked
     && payload_len > 1)
    {
        /* The first packets already tell a joining mid-interval: a slice of
         * a picture that is not a keyframe (alone or in a fragment). */
        uint8_t nal = payload[0] & 0x1f;
        if (nal == 1 || (nal == 28 && (payload[1] & 0x80) && (payload[1] & 0x1f) == 1))
            t->want_keyframe = true;
    }
    t->format->packet(t, payload, payload_len, pts, marker, lost);
}

void track_rtcp(track_t *t, const uint8_t *p, size_t len)
{
    /* a compound packet: walk its parts looking for a BYE */
    size_t off = 0;
    while (off + 4 <= len)
    {
        if ((p[off] >> 6) != 2)
            return;
        if (p[off + 1] == 203)
        {
            t->bye = true;
            return;
        }
        if (p[off + 1] == 200)
            rtcp_note_sr(&t->rtcp, p + off, len - off);
        off += 4 * (((size_t)p[off + 2] << 8 | p[off + 3]) + 1);
    }
}
