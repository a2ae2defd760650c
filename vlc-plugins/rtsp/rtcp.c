/*
 * Tracks reception from one RTP sender and builds compound RTCP: a receiver report with one block,
 * an SDES CNAME and, for a keyframe request, PLI and optionally FIR. rtcp_note_rtp runs per packet
 * and rtcp_note_sr per sender report; each rtcp_build reports loss since the previous build.
 */
#include "rtcp.h"

#include <string.h>

void rtcp_note_rtp(rtcp_state_t *s, uint32_t ssrc, uint16_t seq)
{
    /* A first or changed SSRC resets every counter, the last sender report included. */
    if (!s->have_ssrc || s->ssrc != ssrc)
    {
        memset(s, 0, sizeof(*s));
        s->have_ssrc = true;
        s->ssrc = ssrc;
        s->base_seq = s->max_seq = seq;
    }
    else
    {
        /* Mod 2^16, a delta under 0x8000 moves forward; older or reordered numbers leave max_seq
           alone. From 65530 to 3, the delta is 9 and a cycle is counted. */
        uint16_t delta = (uint16_t)(seq - s->max_seq);
        if (delta < 0x8000)
        {
            if (seq < s->max_seq)
                s->cycles += 1u << 16;
            s->max_seq = seq;
        }
    }
    /* Duplicates count too, so lost below may go negative. */
    s->received++;
}

void rtcp_note_sr(rtcp_state_t *s, const uint8_t *p, size_t len)
{
    if (len < 20)
        return;
    /* NTP seconds and fraction follow the sender's SSRC */
    s->lsr = (uint32_t)p[10] << 24 | (uint32_t)p[11] << 16 | (uint32_t)p[12] << 8 | p[13];
    s->lsr_arrival = mdate();
}

static void put32(uint8_t *p, uint32_t v)
{
    p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v;
}

size_t rtcp_build(rtcp_state_t *s, uint32_t own_ssrc, const char *cname,
                  bool keyframe, int fir_seq, uint8_t *buf, size_t size)
{
    size_t cname_len = strlen(cname);
    if (cname_len > 255)
        cname_len = 255;
    /* Header, SSRC, item type and length, text and at least one zero byte, rounded to 4: a 10-byte
       CNAME needs 24. */
    size_t sdes_len = (8 + 2 + cname_len + 1 + 3) & ~(size_t)3;
    size_t need = 32 + sdes_len + (keyframe ? 12 : 0) + (keyframe && fir_seq >= 0 ? 20 : 0);
    /* Nothing is built before the first RTP packet. */
    if (!s->have_ssrc || need > size)
        return 0;
    /* Zeroing supplies the SDES terminator and padding. */
    memset(buf, 0, need);
    uint8_t *p = buf;

    /* receiver report with one block */
    uint32_t extended_max = s->cycles + s->max_seq;
    uint32_t expected = extended_max - s->base_seq + 1;
    int32_t lost = (int32_t)(expected - s->received);
    /* Cumulative loss is clamped to a signed 24-bit field. */
    if (lost > 0x7fffff) lost = 0x7fffff;
    if (lost < -0x800000) lost = -0x800000;
    uint32_t expected_interval = expected - s->expected_prior;
    uint32_t received_interval = s->received - s->received_prior;
    s->expected_prior = expected;
    s->received_prior = s->received;
    int32_t lost_interval = (int32_t)(expected_interval - received_interval);
    /* Loss since the last build in 256ths: 5 of 100 gives 12. */
    uint8_t fraction = expected_interval == 0 || lost_interval <= 0
        ? 0 : (uint8_t)(((uint32_t)lost_interval << 8) / expected_interval);
    uint32_t dlsr = 0;
    /* Units of 1/65536 s: half a second gives 32768. */
    if (s->lsr_arrival > 0)
        dlsr = (uint32_t)((mdate() - s->lsr_arrival) * 65536 / CLOCK_FREQ);
    p[0] = 0x81; p[1] = 201; p[2] = 0; p[3] = 7;
    put32(p + 4, own_ssrc);
    put32(p + 8, s->ssrc);
    put32(p + 12, (uint32_t)fraction << 24 | ((uint32_t)lost & 0xffffff));
    put32(p + 16, extended_max);
    put32(p + 20, 0); /* interarrival jitter: not measured */
    put32(p + 24, s->lsr);
    put32(p + 28, s->lsr_arrival > 0 ? dlsr : 0);
    p += 32;

    /* SDES with the CNAME every compound packet carries */
    p[0] = 0x81; p[1] = 202;
    /* Length in 32-bit words minus one. */
    p[2] = (uint8_t)(((sdes_len / 4) - 1) >> 8); p[3] = (uint8_t)((sdes_len / 4) - 1);
    put32(p + 4, own_ssrc);
    p[8] = 1; p[9] = (uint8_t)cname_len;
    memcpy(p + 10, cname, cname_len);
    p += sdes_len;

    if (keyframe)
    {
        /* Picture Loss Indication */
        p[0] = 0x80 | 1; p[1] = 206; p[2] = 0; p[3] = 2;
        put32(p + 4, own_ssrc);
        put32(p + 8, s->ssrc);
        p += 12;
        if (fir_seq >= 0)
        {
            /* Full Intra Request: media source 0, the sender in the entry */
            p[0] = 0x80 | 4; p[1] = 206; p[2] = 0; p[3] = 4;
            put32(p + 4, own_ssrc);
            put32(p + 8, 0);
            put32(p + 12, s->ssrc);
            /* Only the low eight bits are sent. */
            p[16] = (uint8_t)fir_seq;
            p += 20;
        }
    }
    return (size_t)(p - buf);
}
