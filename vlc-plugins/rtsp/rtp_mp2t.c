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

static void mp2t_packet(track_t *t, const uint8_t *payload, size_t len, mtime_t pts,
                        bool marker, bool lost)
{
    VLC_UNUSED(pts);
    VLC_UNUSED(marker);
    VLC_UNUSED(lost);
    if (t->chained == NULL || len == 0)
        return;
    block_t *b = block_Alloc(len);
    if (b != NULL)
    {
        memcpy(b->p_buffer, payload, len);
        vlc_demux_chained_Send(t->chained, b);
    }
}

const rtp_format_t rtp_format_mp2t = { TRACK_MP2T, mp2t_init, mp2t_packet };
