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
};

/* Connects, describes, sets up and plays; records the reply texts. */
int rtsp_session_open(demux_t *);
/* Sends TEARDOWN (without waiting) and frees everything. */
void rtsp_session_close(demux_t *);

/* Reads what arrived within timeout_ms. VLC_DEMUXER_SUCCESS, _EOF when every
 * stream said BYE, _EGENERIC when the connection failed or went silent. */
int rtsp_session_pump(demux_t *, int timeout_ms);

#endif
