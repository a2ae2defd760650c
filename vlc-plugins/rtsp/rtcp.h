/* What the receiver tells the sender over RTCP: reception reports (RFC 3550)
 * and requests for a keyframe (PLI of RFC 4585, FIR of RFC 5104). */
#ifndef KELVORA_RTCP_H
#define KELVORA_RTCP_H

#include "rtp_tracks.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* Notes one RTP packet for the reports: its sender and sequence number. */
void rtcp_note_rtp(rtcp_state_t *, uint32_t ssrc, uint16_t seq);
/* Notes a sender report (its NTP time) for the round-trip fields. */
void rtcp_note_sr(rtcp_state_t *, const uint8_t *packet, size_t len);

/* A compound packet: receiver report and CNAME, then a PLI (and a FIR when
 * fir_seq >= 0) for the stream's sender when keyframe is set. Returns its
 * length; 0 when nothing was received yet or it does not fit. */
size_t rtcp_build(rtcp_state_t *, uint32_t own_ssrc, const char *cname,
                  bool keyframe, int fir_seq, uint8_t *buf, size_t size);

#endif
