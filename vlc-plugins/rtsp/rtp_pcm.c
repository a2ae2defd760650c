/*
 * Depacketizes G.711 A-law and µ-law: every payload becomes one block of 8-bit samples, with its
 * sample count and duration worked out from the channel count and the clock rate.
 */
#include "rtp_format.h"

#include <vlc_block.h>

#include <string.h>

static void pcm_packet(track_t *t, const uint8_t *p, size_t len, mtime_t pts,
                       bool marker, bool lost)
{
    VLC_UNUSED(marker);
    VLC_UNUSED(lost);
    if (!in_flight_admit(&t->flight, pts, len, mdate()))
        return;
    block_t *b = block_Alloc(len);
    if (b == NULL)
        return;
    memcpy(b->p_buffer, p, len);
    b->i_pts = b->i_dts = pts;
    /* A channel count of 0 counts as 1, so the division below cannot be by zero; 160 bytes of mono
       at 8000 Hz make 160 samples lasting 20000 µs. */
    unsigned channels = t->fmt.audio.i_channels ? t->fmt.audio.i_channels : 1;
    b->i_nb_samples = len / channels;
    b->i_length = (mtime_t)b->i_nb_samples * CLOCK_FREQ / t->clock_rate;
    track_send(t, b);
    track_progress(t, pts);
}

static int g711_init(track_t *t, const sdp_media_t *m, bool alaw)
{
    es_format_Init(&t->fmt, AUDIO_ES, alaw ? VLC_CODEC_ALAW : VLC_CODEC_MULAW);
    t->fmt.audio.i_rate = t->clock_rate;
    t->fmt.audio.i_channels = m->channels ? m->channels : 1;
    t->fmt.audio.i_bitspersample = 8;
    /* One byte per channel makes one sample frame. */
    t->fmt.audio.i_blockalign = t->fmt.audio.i_channels;
    return VLC_SUCCESS;
}

static int pcma_init(track_t *t, const sdp_media_t *m)
{
    return g711_init(t, m, true);
}

static int pcmu_init(track_t *t, const sdp_media_t *m)
{
    return g711_init(t, m, false);
}

const rtp_format_t rtp_format_pcma = { TRACK_PCMA, pcma_init, pcm_packet };
const rtp_format_t rtp_format_pcmu = { TRACK_PCMU, pcmu_init, pcm_packet };
