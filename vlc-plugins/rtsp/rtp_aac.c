/*
 * Depacketizes AAC in the AAC-hbr and AAC-lbr modes: a payload starts with a 16-bit count of
 * header bits, then the headers, then the frames back to back. aac_init takes the header field
 * widths from the fmtp line, and aac_packet walks the headers with read_bits, handing each frame
 * on as its own block.
 */
#include "rtp_format.h"
#include "fmtp.h"
#include "sdp.h"

#include <vlc_block.h>

#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Reads count bits from bitpos, most significant first, across byte boundaries; the sizes read
   here are at most 16 bits, so they fit in the result. */
static uint32_t read_bits(const uint8_t *p, size_t bitpos, unsigned count)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < count; i++, bitpos++)
        v = (v << 1) | ((p[bitpos / 8] >> (7 - bitpos % 8)) & 1);
    return v;
}

static void aac_packet(track_t *t, const uint8_t *p, size_t len, mtime_t pts,
                       bool marker, bool lost)
{
    VLC_UNUSED(marker);
    VLC_UNUSED(lost);
    if (len < 2)
        return;
    size_t header_bits = (size_t)p[0] << 8 | p[1];
    /* Headers are padded to whole bytes: 13 header bits take 2 bytes, as do 16. */
    size_t header_bytes = (header_bits + 7) / 8;
    if (2 + header_bytes > len)
        return;
    const uint8_t *headers = p + 2;
    const uint8_t *data = headers + header_bytes;
    size_t data_len = len - 2 - header_bytes;
    size_t bit = 0;
    unsigned index = 0;
    for (unsigned i = 0; bit < header_bits; i++)
    {
        unsigned idx_len = i == 0 ? t->index_length : t->index_delta_length;
        /* A header that does not fit in the counted bits ends the walk. */
        if (bit + t->size_length + idx_len > header_bits)
            break;
        size_t size = read_bits(headers, bit, t->size_length);
        /* The index bits are stepped over unread; each frame is timed by its place in the packet
           instead. */
        bit += t->size_length + idx_len;
        if (size > data_len)
            break;
        /* Each frame holds 1024 samples: at 48000 Hz the second frame is 21333 µs after the
           packet's time. */
        mtime_t frame_pts = pts + (mtime_t)index * 1024 * CLOCK_FREQ / t->clock_rate;
        /* A refused or oversized frame ends the packet, and the frames after it are dropped. */
        if (!in_flight_admit(&t->flight, frame_pts, size, mdate()))
            break;
        block_t *b = block_Alloc(size);
        if (b == NULL)
            break;
        memcpy(b->p_buffer, data, size);
        b->i_pts = b->i_dts = frame_pts;
        track_send(t, b);
        track_progress(t, frame_pts);
        data += size;
        data_len -= size;
        index++;
    }
}

static int aac_init(track_t *t, const sdp_media_t *m)
{
    char *mode = sdp_fmtp_param(m->fmtp, "mode");
    bool hbr = mode != NULL && (!strcasecmp(mode, "AAC-hbr") || !strcasecmp(mode, "AAC-lbr"));
    free(mode);
    if (!hbr)
        return VLC_EGENERIC;
    es_format_Init(&t->fmt, AUDIO_ES, VLC_CODEC_MP4A);
    t->fmt.audio.i_rate = t->clock_rate;
    t->fmt.audio.i_channels = m->channels ? m->channels : 2;
    aac_extra(&t->fmt, m->fmtp);
    t->size_length = fmtp_uint(m->fmtp, "sizelength", 13);
    t->index_length = fmtp_uint(m->fmtp, "indexlength", 3);
    t->index_delta_length = fmtp_uint(m->fmtp, "indexdeltalength", 3);
    /* The default width is 13; a width of 0 or over 16 is refused. */
    if (t->size_length == 0 || t->size_length > 16)
        return VLC_EGENERIC;
    return VLC_SUCCESS;
}

const rtp_format_t rtp_format_aac = { TRACK_AAC, aac_init, aac_packet };
