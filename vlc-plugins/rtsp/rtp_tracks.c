#include "rtp_tracks.h"
#include "rtcp.h"

#include <vlc_block.h>
#include <vlc_codec.h>
#include <vlc_strings.h>

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static const uint8_t start_code[4] = { 0, 0, 0, 1 };

/* What one H.264 picture may take before it is dropped as no camera's. H.264
 * keeps a macroblock within about 400 bytes (its raw samples and a header),
 * so a 4K picture (32,400 macroblocks) cannot pass 13 MB; real cameras' 4K
 * keyframes are 1-3 MB. A picture comes in at most some 1,400 slices at 4K
 * and 30 pictures a second (the slice rate of level 5.1), with a few
 * parameter sets and SEI beside them. One NAL unit may be the whole picture
 * (behind its start code). */
#define AU_MAX_BYTES (16u << 20)
#define AU_MAX_NALS 4096u
#define FU_MAX_BYTES (AU_MAX_BYTES - 4)
/* The pictures held until the input has buffered span the playout delay
 * (100 ms unless set) and a little more: 64 MB is half a minute of a 16 Mbps
 * 4K camera, 2,048 pictures a minute at 30 a second. */
#define HELD_MAX_BYTES (64u << 20)
#define HELD_MAX_PICTURES 2048u

/* Keyframe requests: no closer together than a picture or two at the
 * camera's end and the way back; while joining, asked again only when no
 * keyframe came for longer than a camera takes to answer, as the request or
 * its answer may have been lost on the way. */
#define KEYFRAME_REQUEST_INTERVAL (CLOCK_FREQ * 3 / 10)
#define KEYFRAME_RETRY_INTERVAL CLOCK_FREQ

/* --- the picture size an SPS names ----------------------------------------- */

typedef struct
{
    uint8_t *data;
    size_t size, bit;
} bits_t;

static unsigned read_bit(bits_t *b)
{
    if (b->bit >= 8 * b->size)
        return 0;
    unsigned v = (b->data[b->bit / 8] >> (7 - b->bit % 8)) & 1;
    b->bit++;
    return v;
}

static unsigned read_u(bits_t *b, unsigned n)
{
    unsigned v = 0;
    while (n--)
        v = v << 1 | read_bit(b);
    return v;
}

static unsigned read_ue(bits_t *b)
{
    unsigned zeros = 0;
    while (!read_bit(b) && zeros < 31 && b->bit < 8 * b->size)
        zeros++;
    return (1u << zeros) - 1 + read_u(b, zeros);
}

static void skip_scaling_list(bits_t *b, int count)
{
    int last = 8, next = 8;
    for (int i = 0; i < count && next != 0; i++)
    {
        unsigned code = read_ue(b);
        int delta = code & 1 ? (int)((code + 1) / 2) : -(int)(code / 2);
        next = (last + delta + 256) % 256;
        last = next ? next : last;
    }
}

/* The visible size of the pictures, from a sequence parameter set, so that
 * whoever shows them knows it before the first one is decoded. */
static void h264_sps_size(es_format_t *fmt, const uint8_t *nal, size_t len)
{
    if (len < 4 || (nal[0] & 0x1f) != 7)
        return;
    /* without the emulation prevention bytes */
    uint8_t *rbsp = malloc(len);
    if (rbsp == NULL)
        return;
    size_t n = 0;
    for (size_t i = 1; i < len; i++)
    {
        if (i + 2 < len && nal[i] == 0 && nal[i + 1] == 0 && nal[i + 2] == 3)
        {
            rbsp[n++] = 0;
            rbsp[n++] = 0;
            i += 2;
            continue;
        }
        rbsp[n++] = nal[i];
    }
    bits_t b = { rbsp, n, 0 };
    unsigned profile = read_u(&b, 8);
    read_u(&b, 16);     /* constraints, level */
    read_ue(&b);        /* sps id */
    unsigned chroma = 1;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44
     || profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138
     || profile == 139 || profile == 134 || profile == 135)
    {
        chroma = read_ue(&b);
        if (chroma == 3)
            read_bit(&b);
        read_ue(&b);
        read_ue(&b);
        read_bit(&b);
        if (read_bit(&b))
            for (int i = 0; i < (chroma != 3 ? 8 : 12); i++)
                if (read_bit(&b))
                    skip_scaling_list(&b, i < 6 ? 16 : 64);
    }
    read_ue(&b);        /* log2 max frame num */
    unsigned poc_type = read_ue(&b);
    if (poc_type == 0)
        read_ue(&b);
    else if (poc_type == 1)
    {
        read_bit(&b);
        read_ue(&b);
        read_ue(&b);
        unsigned cycle = read_ue(&b);
        for (unsigned i = 0; i < cycle && i < 256; i++)
            read_ue(&b);
    }
    read_ue(&b);        /* reference frames */
    read_bit(&b);
    unsigned width = (read_ue(&b) + 1) * 16;
    unsigned map_units = read_ue(&b) + 1;
    unsigned frame_mbs_only = read_bit(&b);
    unsigned height = (2 - frame_mbs_only) * map_units * 16;
    if (!frame_mbs_only)
        read_bit(&b);
    read_bit(&b);
    if (read_bit(&b))
    {
        unsigned unit_x = chroma == 0 || chroma == 3 ? 1 : 2;
        unsigned unit_y = (chroma == 1 ? 2 : 1) * (2 - frame_mbs_only);
        unsigned left = read_ue(&b), right = read_ue(&b);
        unsigned top = read_ue(&b), bottom = read_ue(&b);
        if ((left + right) * unit_x < width && (top + bottom) * unit_y < height)
        {
            width -= (left + right) * unit_x;
            height -= (top + bottom) * unit_y;
        }
    }
    free(rbsp);
    if (b.bit > 8 * b.size || width > 16384 || height > 16384)
        return;
    fmt->video.i_width = fmt->video.i_visible_width = width;
    fmt->video.i_height = fmt->video.i_visible_height = height;
}

/* "Z0LAHtkA...,aM4..." -> the parameter sets, each behind a start code, so
 * that the decoder starts from the description instead of probing. */
static void h264_extra(es_format_t *fmt, const char *fmtp)
{
    char *sets = sdp_fmtp_param(fmtp, "sprop-parameter-sets");
    if (sets == NULL)
        return;
    uint8_t *extra = NULL;
    size_t extra_len = 0;
    char *save = NULL;
    for (char *set = strtok_r(sets, ",", &save); set != NULL; set = strtok_r(NULL, ",", &save))
    {
        uint8_t *nal = NULL;
        size_t len = vlc_b64_decode_binary(&nal, set);
        if (len > 0)
        {
            h264_sps_size(fmt, nal, len);
            uint8_t *grown = realloc(extra, extra_len + 4 + len);
            if (grown != NULL)
            {
                extra = grown;
                memcpy(extra + extra_len, start_code, 4);
                memcpy(extra + extra_len + 4, nal, len);
                extra_len += 4 + len;
            }
        }
        free(nal);
    }
    free(sets);
    fmt->p_extra = extra;
    fmt->i_extra = (int)extra_len;
}

static int hex_value(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

static void aac_extra(es_format_t *fmt, const char *fmtp)
{
    char *config = sdp_fmtp_param(fmtp, "config");
    if (config == NULL)
        return;
    size_t len = strlen(config) / 2;
    uint8_t *extra = malloc(len ? len : 1);
    size_t n = 0;
    for (size_t i = 0; extra != NULL && i < len; i++)
    {
        int hi = hex_value(config[2 * i]), lo = hex_value(config[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        extra[n++] = (uint8_t)(hi << 4 | lo);
    }
    free(config);
    if (n == 0)
    {
        free(extra);
        return;
    }
    fmt->p_extra = extra;
    fmt->i_extra = (int)n;
}

static unsigned fmtp_uint(const char *fmtp, const char *key, unsigned def)
{
    char *v = sdp_fmtp_param(fmtp, key);
    if (v == NULL)
        return def;
    unsigned out = (unsigned)strtoul(v, NULL, 10);
    free(v);
    return out;
}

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

    if (!strcasecmp(enc, "H264"))
    {
        t->codec = TRACK_H264;
        es_format_Init(&t->fmt, VIDEO_ES, VLC_CODEC_H264);
        h264_extra(&t->fmt, m->fmtp);
        /* we hand the decoder whole access units */
        t->fmt.b_packetized = true;
    }
    else if (!strcasecmp(enc, "mpeg4-generic") && !strcasecmp(m->media, "audio"))
    {
        char *mode = sdp_fmtp_param(m->fmtp, "mode");
        bool hbr = mode != NULL && (!strcasecmp(mode, "AAC-hbr") || !strcasecmp(mode, "AAC-lbr"));
        free(mode);
        if (!hbr)
            return VLC_EGENERIC;
        t->codec = TRACK_AAC;
        es_format_Init(&t->fmt, AUDIO_ES, VLC_CODEC_MP4A);
        t->fmt.audio.i_rate = t->clock_rate;
        t->fmt.audio.i_channels = m->channels ? m->channels : 2;
        aac_extra(&t->fmt, m->fmtp);
        t->size_length = fmtp_uint(m->fmtp, "sizelength", 13);
        t->index_length = fmtp_uint(m->fmtp, "indexlength", 3);
        t->index_delta_length = fmtp_uint(m->fmtp, "indexdeltalength", 3);
        if (t->size_length == 0 || t->size_length > 16)
            return VLC_EGENERIC;
    }
    else if (!strcasecmp(enc, "PCMA") || !strcasecmp(enc, "PCMU"))
    {
        bool alaw = !strcasecmp(enc, "PCMA");
        t->codec = alaw ? TRACK_PCMA : TRACK_PCMU;
        es_format_Init(&t->fmt, AUDIO_ES, alaw ? VLC_CODEC_ALAW : VLC_CODEC_MULAW);
        t->fmt.audio.i_rate = t->clock_rate;
        t->fmt.audio.i_channels = m->channels ? m->channels : 1;
        t->fmt.audio.i_bitspersample = 8;
        t->fmt.audio.i_blockalign = t->fmt.audio.i_channels;
    }
    else if (!strcasecmp(enc, "MP2T"))
        t->codec = TRACK_MP2T;
    else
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

static void track_progress(track_t *t, mtime_t pts)
{
    if (pts > t->progress_pts)
    {
        t->progress_pts = pts;
        t->last_progress = t->last_arrival;
    }
}

bool track_time_stands_still(const track_t *t, mtime_t limit)
{
    return t->started && t->last_arrival - t->last_progress > limit;
}

bool track_keyframe_due(const track_t *t, mtime_t now)
{
    mtime_t since = now - t->last_keyframe_request;
    if (t->want_keyframe)
        return since >= KEYFRAME_REQUEST_INTERVAL;
    return t->keyframe_asked && !t->clean && since >= KEYFRAME_RETRY_INTERVAL;
}

void track_keyframe_asked(track_t *t, mtime_t now)
{
    t->want_keyframe = t->dropped_over_cap = false;
    t->keyframe_asked = !t->clean;
    t->last_keyframe_request = now;
}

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
        t->ext_ts += (int32_t)(ts - t->last_ts);
    t->last_ts = ts;
    int64_t ticks = t->ext_ts < 0 ? 0 : t->ext_ts;
    return VLC_TS_0 + ticks * CLOCK_FREQ / t->clock_rate;
}

void track_send(track_t *t, block_t *b)
{
    if (t->es != NULL)
        es_out_Send(t->demux->out, t->es, b);
    else
        block_Release(b);
}

/* --- H.264 ------------------------------------------------------------- */

/* first_mb_in_slice, the slice header's first field: an Exp-Golomb number
 * right after the NAL header, whose few bytes may hold an emulation
 * prevention byte. False when the NAL ends before the number does. */
static bool h264_first_mb(const uint8_t *nal, size_t len, unsigned *first_mb)
{
    uint8_t rbsp[8];
    size_t n = 0;
    unsigned zeros = 0;
    for (size_t i = 1; i < len && n < sizeof(rbsp); i++)
    {
        if (zeros >= 2 && nal[i] == 3)
        {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp[n++] = nal[i];
    }
    bits_t b = { rbsp, n, 0 };
    unsigned leading = 0;
    while (b.bit < 8 * n && !read_bit(&b))
        leading++;
    if (leading > 31 || b.bit + leading > 8 * n || (b.bit == 8 * n && leading == 8 * n))
        return false;
    *first_mb = (unsigned)((1ull << leading) - 1 + read_u(&b, leading));
    return true;
}

static void h264_au_reset(track_t *t)
{
    t->au_keyframe = t->au_recovery = false;
    t->au_slices = t->au_from_top = t->au_lost = false;
    t->au_in_order = true;
    t->au_last_mb = 0;
    t->au_bytes = 0;
    t->au_nals = 0;
    t->au_overrun = false;
}

/* A picture that passed a cap is no camera's: it is dropped whole, and the
 * pictures after it need a keyframe to decode. */
static void h264_overrun(track_t *t, const char *what)
{
    msg_Warn(t->demux, "dropped %s, asking for a keyframe", what);
    block_ChainRelease(t->au);
    t->au = NULL;
    t->au_tail = &t->au;
    t->au_overrun = true;
    t->dropped++;
    t->want_keyframe = t->dropped_over_cap = true;
}

static void h264_flush(track_t *t)
{
    /* nothing gathered, and no keyframe seen going by in pieces; or dropped
     * already */
    if ((t->au == NULL && !t->au_keyframe) || t->au_overrun)
    {
        h264_au_reset(t);
        return;
    }
    block_t *au = t->au != NULL ? block_ChainGather(t->au) : NULL;
    t->au = NULL;
    t->au_tail = &t->au;
    if (au != NULL)
        track_progress(t, t->au_pts);
    bool keyframe = t->au_keyframe, starts = keyframe || t->au_recovery;
    /* Every packet from the one holding the first macroblock's slice to the
     * access unit's end arrived (no sequence gap), so the slices in between
     * are all there; slices out of order are not taken as whole, as arbitrary
     * slice order would need each slice's length in macroblocks to check. */
    bool whole = au != NULL && t->au_from_top && t->au_in_order && !t->au_lost;
    h264_au_reset(t);
    /* Joined between keyframes, or into a keyframe with a part missing, the
     * decoder would conceal what it lacks with grey or smears that stay until
     * the next keyframe; nothing is shown until a picture decodes whole. */
    if (!t->clean)
    {
        if (!starts || !whole)
        {
            /* the camera is asked for a keyframe instead of waiting for one,
             * once: the pictures that go on coming until it answers are no
             * news */
            t->dropped++;
            if (!t->keyframe_asked)
                t->want_keyframe = true;
            if (starts)
            {
                /* the camera may well have answered an earlier request with
                 * this one: ask again without the usual pause */
                msg_Dbg(t->demux, "dropped a keyframe with a part missing");
                t->want_keyframe = true;
                t->last_keyframe_request = 0;
            }
            if (au != NULL)
                block_Release(au);
            return;
        }
        t->clean = true;
        /* what asked for a keyframe while joining is answered */
        if (!t->dropped_over_cap)
            t->want_keyframe = false;
        t->keyframe_asked = false;
        msg_Dbg(t->demux, "pictures start at a %s after %u dropped access units",
                keyframe ? "keyframe" : "recovery point", t->dropped);
        au->i_pts = au->i_dts = t->au_pts;
        au->i_flags |= BLOCK_FLAG_TYPE_I;
        /* the decoder gets it (and the pictures after it) once the input
         * has buffered */
        t->first_picture = au;
        t->held_bytes = au->i_buffer;
        t->held_count = 1;
        return;
    }
    if (au == NULL)
        return;
    au->i_pts = au->i_dts = t->au_pts;
    if (keyframe)
        au->i_flags |= BLOCK_FLAG_TYPE_I;
    if (t->first_picture == NULL)
    {
        track_send(t, au);
        return;
    }
    if (t->held_count >= HELD_MAX_PICTURES || t->held_bytes + au->i_buffer > HELD_MAX_BYTES)
    {
        /* The input never buffers (the time does not move on): the pictures
         * start again at the next keyframe, as the ones held lead up to this
         * one and the ones after it. */
        msg_Warn(t->demux, "dropped %u pictures held for the start (%zu bytes), asking for a keyframe",
                 t->held_count + 1, t->held_bytes + au->i_buffer);
        block_ChainRelease(t->first_picture);
        block_Release(au);
        t->first_picture = NULL;
        t->clean = false;
        t->want_keyframe = t->dropped_over_cap = true;
        return;
    }
    block_ChainAppend(&t->first_picture, au);
    t->held_bytes += au->i_buffer;
    t->held_count++;
}

static void h264_add_nal(track_t *t, const uint8_t *nal, size_t len)
{
    if (len == 0 || t->au_overrun)
        return;
    if (t->au_bytes + 4 + len > AU_MAX_BYTES || t->au_nals >= AU_MAX_NALS)
    {
        h264_overrun(t, "an access unit of over 16 MB or 4096 NAL units");
        return;
    }
    block_t *b = block_Alloc(4 + len);
    if (b == NULL)
        return;
    memcpy(b->p_buffer, start_code, 4);
    memcpy(b->p_buffer + 4, nal, len);
    uint8_t type = nal[0] & 0x1f;
    if (type == 5)
        t->au_keyframe = true;
    if (type == 1 || type == 5)
    {
        unsigned first_mb = 0;
        bool known = h264_first_mb(nal, len, &first_mb);
        if (!t->au_slices)
            t->au_from_top = known && first_mb == 0;
        else if (!known || first_mb <= t->au_last_mb)
            t->au_in_order = false;
        t->au_slices = true;
        t->au_last_mb = first_mb;
    }
    else if (type == 6 && !t->clean)
    {
        /* SEI: the first message's payload type, 6 being a recovery point */
        unsigned sei = 0;
        size_t i = 1;
        while (i < len && nal[i] == 0xff)
            sei += nal[i++];
        if (i < len && sei + nal[i] == 6)
            t->au_recovery = true;
    }
    *t->au_tail = b;
    t->au_tail = &b->p_next;
    t->au_bytes += 4 + len;
    t->au_nals++;
}

/* Adds a fragment's bytes to the NAL unit being put together; its buffer
 * grows by doubling, so a large one is not copied over and over. */
static void h264_fu_append(track_t *t, const uint8_t *data, size_t len)
{
    if (len > FU_MAX_BYTES - t->fu_len)
    {
        free(t->fu);
        t->fu = NULL;
        t->fu_len = t->fu_size = 0;
        t->fu_open = false;
        t->fu_broken = true;
        h264_overrun(t, "a fragmented NAL unit of over 16 MB");
        return;
    }
    if (t->fu_len + len > t->fu_size)
    {
        size_t size = t->fu_size ? t->fu_size : 4096;
        while (size < t->fu_len + len)
            size *= 2;
        if (size > FU_MAX_BYTES)
            size = FU_MAX_BYTES;
        uint8_t *grown = realloc(t->fu, size);
        if (grown == NULL)
        {
            t->fu_open = false;
            t->fu_broken = true;
            t->au_lost = true;
            return;
        }
        t->fu = grown;
        t->fu_size = size;
    }
    memcpy(t->fu + t->fu_len, data, len);
    t->fu_len += len;
}

static void h264_packet(track_t *t, const uint8_t *p, size_t len, mtime_t pts,
                        bool marker, bool lost)
{
    if (len < 1)
        return;
    if (pts != t->au_pts)
    {
        /* without its marker, the gap may have taken the picture's end */
        if (lost)
            t->au_lost = true;
        h264_flush(t);
    }
    t->au_pts = pts;
    if (lost)
    {
        /* what went missing may be this picture's start as well */
        t->au_lost = true;
        if (t->fu_open)
        {
            t->fu_open = false;
            t->fu_broken = true;
        }
    }

    uint8_t type = p[0] & 0x1f;
    if (type >= 1 && type <= 23)
        h264_add_nal(t, p, len);
    else if (type == 24) /* STAP-A */
    {
        size_t off = 1;
        while (off + 2 <= len)
        {
            size_t n = (size_t)p[off] << 8 | p[off + 1];
            off += 2;
            if (off + n > len)
                break;
            h264_add_nal(t, p + off, n);
            off += n;
        }
    }
    else if (type == 28 && len >= 2) /* FU-A */
    {
        bool start = p[1] & 0x80, end = p[1] & 0x40;
        if (start)
        {
            uint8_t header = (p[0] & 0xe0) | (p[1] & 0x1f);
            t->fu_len = 0;
            t->fu_open = true;
            t->fu_broken = false;
            h264_fu_append(t, &header, 1);
            if (t->fu_open)
                h264_fu_append(t, p + 2, len - 2);
        }
        else if (!t->fu_open && !t->fu_broken)
        {
            /* joined inside a fragmented NAL unit: its start is missing */
            t->fu_broken = true;
            t->au_lost = true;
            if ((p[1] & 0x1f) == 5)
                t->au_keyframe = true;
        }
        else if (t->fu_open)
            h264_fu_append(t, p + 2, len - 2);
        if (end && t->fu_open)
        {
            h264_add_nal(t, t->fu, t->fu_len);
            t->fu_open = false;
            t->fu_len = 0;
        }
    }
    /* STAP-B, MTAP and FU-B belong to interleaved mode, which we do not offer */

    if (marker)
        h264_flush(t);
}

/* --- audio ------------------------------------------------------------- */

static uint32_t read_bits(const uint8_t *p, size_t bitpos, unsigned count)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < count; i++, bitpos++)
        v = (v << 1) | ((p[bitpos / 8] >> (7 - bitpos % 8)) & 1);
    return v;
}

static void aac_packet(track_t *t, const uint8_t *p, size_t len, mtime_t pts)
{
    if (len < 2)
        return;
    size_t header_bits = (size_t)p[0] << 8 | p[1];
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
        if (bit + t->size_length + idx_len > header_bits)
            break;
        size_t size = read_bits(headers, bit, t->size_length);
        bit += t->size_length + idx_len;
        if (size > data_len)
            break;
        block_t *b = block_Alloc(size);
        if (b == NULL)
            break;
        memcpy(b->p_buffer, data, size);
        b->i_pts = b->i_dts = pts + (mtime_t)index * 1024 * CLOCK_FREQ / t->clock_rate;
        track_send(t, b);
        data += size;
        data_len -= size;
        index++;
    }
}

static void pcm_packet(track_t *t, const uint8_t *p, size_t len, mtime_t pts)
{
    block_t *b = block_Alloc(len);
    if (b == NULL)
        return;
    memcpy(b->p_buffer, p, len);
    b->i_pts = b->i_dts = pts;
    unsigned channels = t->fmt.audio.i_channels ? t->fmt.audio.i_channels : 1;
    b->i_nb_samples = len / channels;
    b->i_length = (mtime_t)b->i_nb_samples * CLOCK_FREQ / t->clock_rate;
    track_send(t, b);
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
    if (!t->started)
        t->last_progress = t->last_arrival;

    mtime_t pts = track_pts(t, ts);
    t->last_pts = pts;
    if (t->codec != TRACK_H264)
        track_progress(t, pts);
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
    switch (t->codec)
    {
        case TRACK_H264: h264_packet(t, payload, payload_len, pts, marker, lost); break;
        case TRACK_AAC: aac_packet(t, payload, payload_len, pts); break;
        case TRACK_PCMA:
        case TRACK_PCMU: pcm_packet(t, payload, payload_len, pts); break;
        case TRACK_MP2T:
            if (t->chained != NULL && payload_len > 0)
            {
                block_t *b = block_Alloc(payload_len);
                if (b != NULL)
                {
                    memcpy(b->p_buffer, payload, payload_len);
                    vlc_demux_chained_Send(t->chained, b);
                }
            }
            break;
    }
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
