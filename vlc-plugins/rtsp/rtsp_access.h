/* State of one RTSP session played by the access. */
#ifndef KELVORA_RTSP_ACCESS_H
#define KELVORA_RTSP_ACCESS_H

#include <vlc_common.h>
#include <vlc_demux.h>

#include "rtp_tracks.h"
#include "rtsp_conn.h"
#include "sdp.h"

struct demux_sys_t
{
    rtsp_conn_t conn;
    sdp_t sdp;
    char *base_url;
    char *session_url;    /* aggregate control URL for PLAY and TEARDOWN */
    track_t *tracks;
    size_t track_count;
    bool tcp;
    bool get_parameter;   /* the server offers GET_PARAMETER for keep-alive */
    mtime_t reply_timeout;
    mtime_t next_keepalive;
    mtime_t last_data;
    mtime_t pcr;
    bool input_buffered;   /* the input had buffered at the last clock */
    mtime_t udp_deadline;  /* over UDP, until the first RTP packet; 0 after */
    mtime_t opened;        /* when opening began */
    mtime_t open_deadline; /* until the first picture; 0 after */
    uint32_t ssrc;         /* ours, in RTCP */
    bool fir_offered;      /* the description offers "ccm fir" */
};

/* Connects, describes, sets up and plays; records the reply texts. */
int rtsp_session_open(demux_t *);
/* Over UDP nothing arrived (a firewall or NAT drops it): ends that session
 * and sets the streams up again inside the RTSP connection. */
int rtsp_session_retry_tcp(demux_t *);
/* Until the first picture: whether the deadline of opening has passed. */
bool rtsp_session_open_expired(demux_t *);
/* The play failed on the client's own judgement or the transport: logs why
 * and makes it the input's "result-string", in place of the last reply's
 * text (which was a success). */
void rtsp_fail(demux_t *, const char *fmt, ...) VLC_FORMAT(2, 3);
/* "10 s", "1.5 s": a limit in the texts of failures. */
const char *rtsp_duration(mtime_t, char buf[32]);

/* Sends TEARDOWN (without waiting) and frees everything. */
void rtsp_session_close(demux_t *);

/* Binds an even RTP port and the odd RTCP port after it, on the address the
 * RTSP connection uses. */
int rtsp_udp_open_pair(demux_t *, track_t *);
/* Over UDP, one 128-byte datagram (0x80, then zeros) from each H.264 stream's
 * RTP socket to the server's RTP port, so that the server's packets find their
 * way back through address translation. */
void rtsp_udp_send_probes(demux_t *);

/* The numbers of "key=first-second" (or "key=first", second then first + 1)
 * in a Transport header; false when absent or outside 0-65535. */
bool transport_range(const char *transport, const char *key, int *a, int *b);

/* Hands a frame that came inside the RTSP connection to its stream. */
void rtsp_on_frame(void *demux, uint8_t channel, const uint8_t *data, size_t len);

/* Sends the RTCP that is due: receiver reports, and keyframe requests where
 * a stream joined between keyframes or lost pictures. */
void rtsp_rtcp_send_due(demux_t *);

/* Reads what arrived within timeout_ms. VLC_DEMUXER_SUCCESS, _EOF when every
 * stream said BYE, _EGENERIC when the connection failed or went silent. */
int rtsp_session_pump(demux_t *, int timeout_ms);

#endif
