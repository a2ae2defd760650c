#include "rtp_format.h"
#include "fmtp.h"
#include "h264_sps.h"
#include "held_pictures.h"
#include "in_flight.h"
#include "keyframe_pacing.h"

#include <vlc_block.h>

#include <stdlib.h>
#include <string.h>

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
/* Whether the access unit may go on towards the decoder: not when the
 * stream's clock has run too far ahead of the wall clock or the decoder has
 * too much waiting. Past a bound the unit is dropped, and so are the
 * pictures after it up to a keyframe, which the camera is asked for. */
static bool h264_admit(track_t *t, block_t *au)
{
    bool was_over = t->flight.over;
    if (in_flight_admit(&t->flight, t->au_pts, au->i_buffer, mdate()))
        return true;
    if (!was_over)
        msg_Warn(t->demux, "dropped pictures ahead of the decoder (%zu bytes waiting, the stream's "
                 "clock %"PRId64" ms ahead of the wall clock), asking for a keyframe",
                 t->flight.bytes, t->flight.anchored
                 ? ((t->au_pts - t->flight.anchor_pts) - (mdate() - t->flight.anchor_wall)) / 1000 : 0);
    block_Release(au);
    t->dropped++;
    t->want_keyframe = true;
    return false;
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
    /* a picture, and not only parameter sets or SEI */
    bool picture = au != NULL && t->au_slices;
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
                 * this one: ask again, as soon as the pace allows */
                msg_Dbg(t->demux, "dropped a keyframe with a part missing");
                t->want_keyframe = true;
                track_keyframe_answered(t);
            }
            if (au != NULL)
                block_Release(au);
            return;
        }
        au->i_pts = au->i_dts = t->au_pts;
        if (!h264_admit(t, au))
            return;
        t->clean = true;
        track_keyframe_answered(t);
        /* what asked for a keyframe while joining is answered */
        if (!t->dropped_over_cap)
            t->want_keyframe = false;
        t->keyframe_asked = false;
        msg_Dbg(t->demux, "pictures start at a %s after %u dropped access units",
                keyframe ? "keyframe" : "recovery point", t->dropped);
        au->i_flags |= BLOCK_FLAG_TYPE_I;
        /* the decoder gets it (and the pictures after it) once the input
         * has buffered */
        held_start(t, au);
        track_progress(t, t->au_pts);
        return;
    }
    if (au == NULL)
        return;
    au->i_pts = au->i_dts = t->au_pts;
    if (!h264_admit(t, au))
    {
        /* those held lead up to it */
        held_drop(t);
        t->clean = false;
        return;
    }
    if (keyframe)
    {
        au->i_flags |= BLOCK_FLAG_TYPE_I;
        track_keyframe_answered(t);
    }
    held_take(t, au);
    /* the held ones may have been dropped with it */
    if (picture && t->clean)
        track_progress(t, t->au_pts);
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

static int h264_init(track_t *t, const sdp_media_t *m)
{
    es_format_Init(&t->fmt, VIDEO_ES, VLC_CODEC_H264);
    h264_extra(&t->fmt, m->fmtp);
    /* we hand the decoder whole access units */
    t->fmt.b_packetized = true;
    return VLC_SUCCESS;
}

const rtp_format_t rtp_format_h264 = { TRACK_H264, h264_init, h264_packet };
