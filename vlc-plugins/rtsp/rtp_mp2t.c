#include "rtp_format.h"

#include <vlc_block.h>

#include <string.h>

/* The transport stream goes whole to libVLC's own demuxer (track_start_es
 * chains it), which finds the elementary streams in it. */
static int mp2t_init(track_t *t, const sdp_media_t *m)
{
    VLC_UNUSED(t);
    VLC_UNUSED(m);
    return VLC_SUCCESS;
}

/* Whether the payload starts a PES packet of video (stream_id 0xE0-0xEF) in
 * one of its transport packets: a new picture, for judging the stream. */
static bool starts_video_pes(const uint8_t *p, size_t len)
{
    for (size_t off = 0; off + 188 <= len; off += 188)
    {
        const uint8_t *ts = p + off;
        if (ts[0] != 0x47 || !(ts[1] & 0x40) || !(ts[3] & 0x10))
            continue;
        size_t start = 4;
        if (ts[3] & 0x20)
            start += 1 + (size_t)ts[4];
        if (start + 4 <= 188 && ts[start] == 0 && ts[start + 1] == 0 && ts[start + 2] == 1
         && (ts[start + 3] & 0xf0) == 0xe0)
            return true;
    }
    return false;
}

static void mp2t_packet(track_t *t, const uint8_t *payload, size_t len, mtime_t pts,
                        bool marker, bool lost)
{
    VLC_UNUSED(marker);
    VLC_UNUSED(lost);
    if (t->chained == NULL || len == 0)
        return;
    /* bounded by the RTP clock, which follows the transport stream's */
    if (!in_flight_admit(&t->flight, pts, len, mdate()))
        return;
    block_t *b = block_Alloc(len);
    if (b != NULL)
    {
        memcpy(b->p_buffer, payload, len);
        vlc_demux_chained_Send(t->chained, b);
    }
    if (starts_video_pes(payload, len))
        track_progress(t, pts);
}

const rtp_format_t rtp_format_mp2t = { TRACK_MP2T, mp2t_init, mp2t_packet };
