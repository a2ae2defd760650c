/*
 * Drives one RTSP session from a demux: rtsp_session_open connects, sends OPTIONS and DESCRIBE,
 * picks at most one video and one audio stream from the description, sets each up with SETUP, then
 * sends PLAY. All state lives in the demux_sys_t hung on demux->p_sys; each step reads what
 * earlier ones stored there, such as the base URL, session id, channels, ports and RTP times.
 * Setup starts over TCP or UDP as the "rtsp-tcp" option says, drops to UDP once when the server
 * answers 461, and rtsp_session_retry_tcp moves a UDP session back into the connection. Reply
 * texts and failures are also stored in the input's "result-string" variable. rtsp_session_close
 * sends TEARDOWN and frees everything, and is also the error path of opening.
 */
#include "rtsp_access.h"

#include <vlc_input.h>
#include <vlc_interrupt.h>
#include <vlc_rand.h>
#include <vlc_variables.h>

#include <arpa/inet.h>
#include <errno.h>
#include <stdarg.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

/* --- the input's "result-string": the text of the last RTSP reply -------- */

static void result_create(demux_t *demux)
{
    /* var_Type returns 0 for a variable that does not exist yet, so it is created once and stays
       in place even when no text is stored in it. */
    input_thread_t *input = demux->p_input;
    if (input != NULL && var_Type(input, "result-string") == 0)
        var_Create(input, "result-string", VLC_VAR_STRING);
}

static void result_store(demux_t *demux, const char *text)
{
    result_create(demux);
    /* A NULL or empty text leaves the previous value standing, so an empty reason never erases an
       earlier message. */
    if (demux->p_input != NULL && text != NULL && *text != '\0')
        var_SetString(demux->p_input, "result-string", text);
}

void rtsp_fail(demux_t *demux, const char *fmt, ...)
{
    /* vsnprintf truncates longer messages to 255 characters; the same text goes to the log and to
       the result string. */
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    msg_Err(demux, "%s", text);
    result_store(demux, text);
}

const char *rtsp_duration(mtime_t d, char buf[32])
{
    /* Microseconds shown as seconds: with CLOCK_FREQ at 1000000, a d of 2500000 gives "2.5 s". */
    snprintf(buf, 32, "%g s", (double)d / CLOCK_FREQ);
    return buf;
}

static mtime_t reply_deadline(demux_sys_t *sys)
{
    /* Example: with reply_timeout at 10 s and opening due to end 3 s from now, the reply deadline
       becomes those 3 s. Once open_deadline is reset to 0, each request gets the full
       reply_timeout. */
    mtime_t deadline = mdate() + sys->reply_timeout;
    /* Until the first picture every step counts against the one deadline of
     * opening: a server answering each request just in time cannot keep the
     * player loading. */
    if (sys->open_deadline != 0 && sys->open_deadline < deadline)
        deadline = sys->open_deadline;
    return deadline;
}

static void log_io(demux_t *demux, const char *method, int io)
{
    char limit[32];
    /* Only an interruption skips rtsp_fail, so a stop of the input is logged for debugging but not
       stored as the result text. */
    switch (io)
    {
        case RTSP_IO_TIMEOUT:
            rtsp_fail(demux, "No reply to %s within %s", method,
                      rtsp_duration(demux->p_sys->reply_timeout, limit));
            break;
        case RTSP_IO_CLOSED:
            rtsp_fail(demux, "The server closed the connection during %s", method);
            break;
        case RTSP_IO_GARBAGE:
            rtsp_fail(demux, "The server's reply to %s is not RTSP", method);
            break;
        case RTSP_IO_INTERRUPTED:
            msg_Dbg(demux, "%s interrupted", method);
            break;
        default:
            rtsp_fail(demux, "%s failed", method);
            break;
    }
}

/* --- reply parsing -------------------------------------------------------- */

static void take_session(demux_sys_t *sys, const rtsp_reply_t *r)
{
    const char *s = rtsp_reply_header(r, "Session");
    /* Only the first reply carrying a Session header sets the id; later SETUP replies in the same
       session cannot replace it. */
    if (s == NULL || sys->conn.session != NULL)
        return;
    size_t id_len = strcspn(s, ";");
    /* Example: "ab12 ;timeout=60" yields the id "ab12" and a session timeout of 60. Values below 2
       leave session_timeout as it was. */
    while (id_len > 0 && s[id_len - 1] == ' ')
        id_len--;
    sys->conn.session = strndup(s, id_len);
    const char *timeout = strstr(s, "timeout=");
    if (timeout != NULL)
    {
        unsigned long v = strtoul(timeout + 8, NULL, 10);
        if (v >= 2)
            sys->conn.session_timeout = (unsigned)v;
    }
}

/* Parses "key=N" or "key=N-M" anywhere in the header: "interleaved=4-5" gives 4 and 5, and
   "client_port=5000" gives 5000 and 5001. Because the first value stays below 65535, the implied
   second value still fits in 16 bits. */
bool transport_range(const char *transport, const char *key, int *a, int *b)
{
    const char *p = strstr(transport, key);
    if (p == NULL)
        return false;
    p += strlen(key);
    char *end;
    long first = strtol(p, &end, 10);
    /* channels and ports alike fit in 16 bits; anything else is no range */
    if (end == p || first < 0 || first >= 65535)
        return false;
    long second = first + 1;
    if (*end == '-')
    {
        second = strtol(end + 1, NULL, 10);
        if (second < 0 || second > 65535)
            return false;
    }
    *a = (int)first;
    *b = (int)second;
    return true;
}

static bool url_matches(const char *info_url, const char *control_url)
{
    size_t a = strlen(info_url), b = strlen(control_url);
    if (a == 0)
        return false;
    if (a <= b)
        return !strcmp(control_url + b - a, info_url);
    return !strcmp(info_url + a - b, control_url);
}

/* RTP-Info: url=...;seq=..;rtptime=..,url=... */
static void take_rtp_info(demux_sys_t *sys, const rtsp_reply_t *r)
{
    const char *info = rtsp_reply_header(r, "RTP-Info");
    if (info == NULL)
        return;
    /* strtok_r writes into the string it splits, so it works on a copy rather than on the header
       stored in the reply. */
    char *copy = strdup(info);
    if (copy == NULL)
        return;
    char *save = NULL;
    for (char *entry = strtok_r(copy, ",", &save); entry != NULL;
         entry = strtok_r(NULL, ",", &save))
    {
        char *url = NULL;
        bool has_time = false;
        uint32_t rtptime = 0;
        char *psave = NULL;
        for (char *param = strtok_r(entry, ";", &psave); param != NULL;
             param = strtok_r(NULL, ";", &psave))
        {
            while (*param == ' ')
                param++;
            if (!strncasecmp(param, "url=", 4))
                url = param + 4;
            else if (!strncasecmp(param, "rtptime=", 8))
            {
                rtptime = (uint32_t)strtoul(param + 8, NULL, 10);
                has_time = true;
            }
        }
        /* An entry without rtptime sets nothing, even when its URL names a track. */
        if (!has_time)
            continue;
        for (size_t i = 0; i < sys->track_count; i++)
        {
            track_t *t = &sys->tracks[i];
            /* With a single track, every entry applies to it whatever its URL says. When several
               entries match the same track, the last one wins. */
            if (sys->track_count == 1 || (url != NULL && url_matches(url, t->control_url)))
            {
                t->has_rtptime = true;
                t->rtptime = rtptime;
            }
        }
    }
    free(copy);
}

/* --- the steps of opening -------------------------------------------------- */

static int do_options(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    rtsp_reply_t r;
    int io = rtsp_conn_request(&sys->conn, "OPTIONS", sys->conn.url, NULL,
                               reply_deadline(sys), NULL, NULL, &r);
    if (io != RTSP_IO_OK)
    {
        log_io(demux, "OPTIONS", io);
        return VLC_EGENERIC;
    }
    int ret = VLC_SUCCESS;
    if (r.status == 200)
    {
        /* a successful OPTIONS carries the server's method list as its text */
        const char *methods = rtsp_reply_header(&r, "Public");
        /* Only the presence of the method name in the Public list is kept; a missing header counts
           as absent. */
        sys->get_parameter = methods != NULL && strstr(methods, "GET_PARAMETER") != NULL;
        result_store(demux, methods);
    }
    else
    {
        msg_Err(demux, "OPTIONS failed: %s", r.reason);
        result_store(demux, r.reason);
        ret = VLC_EGENERIC;
    }
    rtsp_reply_clean(&r);
    return ret;
}

static int do_describe(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    rtsp_reply_t r;
    /* Extra header lines are passed as raw text with their own CRLF, as SETUP and PLAY do below. */
    int io = rtsp_conn_request(&sys->conn, "DESCRIBE", sys->conn.url,
                               "Accept: application/sdp\r\n",
                               reply_deadline(sys), NULL, NULL, &r);
    if (io != RTSP_IO_OK)
    {
        log_io(demux, "DESCRIBE", io);
        return VLC_EGENERIC;
    }
    if (r.status != 200)
    {
        msg_Err(demux, "DESCRIBE failed: %s", r.reason);
        result_store(demux, r.reason);
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    /* the description itself is not a reply text worth showing */
    result_create(demux);
    /* The body is NULL when the reply had no Content-Length or its copy could not be allocated;
       both count as no description. */
    if (r.body == NULL || sdp_parse(&sys->sdp, r.body) != 0)
    {
        rtsp_fail(demux, "The server sent no usable session description");
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    /* The whole SDP text is searched, so "ccm fir" in any media section counts. */
    sys->fir_offered = strstr(r.body, "ccm fir") != NULL;
    const char *base = rtsp_reply_header(&r, "Content-Base");
    if (base == NULL)
        base = rtsp_reply_header(&r, "Content-Location");
    /* Relative control URLs resolve against Content-Base, else Content-Location, else the request
       URL. The session URL used by PLAY and TEARDOWN is built from it and the session-level
       control attribute. */
    sys->base_url = strdup(base ? base : sys->conn.url);
    rtsp_reply_clean(&r);
    if (sys->base_url == NULL)
        return VLC_ENOMEM;
    sys->session_url = sdp_control_url(sys->base_url, sys->sdp.control);
    return sys->session_url ? VLC_SUCCESS : VLC_ENOMEM;
}

static int do_setup(demux_t *demux, track_t *t, int index)
{
    demux_sys_t *sys = demux->p_sys;
    char transport[128];
    if (sys->tcp)
    {
        /* Track index i asks for channels 2i and 2i+1, e.g. 2-3 for the second track. The server
           may answer with others, and those are taken below. */
        t->rtp_channel = 2 * index;
        t->rtcp_channel = 2 * index + 1;
        snprintf(transport, sizeof(transport),
                 "Transport: RTP/AVP/TCP;unicast;interleaved=%d-%d\r\n",
                 t->rtp_channel, t->rtcp_channel);
    }
    else
    {
        if (rtsp_udp_open_pair(demux, t) != VLC_SUCCESS)
        {
            rtsp_fail(demux, "Cannot open UDP ports for RTP");
            return VLC_EGENERIC;
        }
        /* The RTCP port is always announced as the RTP port plus one. */
        snprintf(transport, sizeof(transport),
                 "Transport: RTP/AVP;unicast;client_port=%u-%u\r\n",
                 t->client_rtp_port, t->client_rtp_port + 1);
    }

    rtsp_reply_t r;
    /* rtsp_on_frame is passed so that interleaved frames arriving before the reply are delivered
       rather than dropped. */
    int io = rtsp_conn_request(&sys->conn, "SETUP", t->control_url, transport,
                               reply_deadline(sys), rtsp_on_frame, demux, &r);
    if (io != RTSP_IO_OK)
    {
        log_io(demux, "SETUP", io);
        return VLC_EGENERIC;
    }
    /* Only a 461 on the first track, while still on TCP, returns VLC_ENOITEM. A 461 on a later
       track is an ordinary failure, which keeps setup_all from switching transport halfway through
       the tracks. */
    if (r.status == 461 && sys->tcp && t == &sys->tracks[0])
    {
        /* Some servers (libVLC's own RTSP output among them) send RTP over
         * UDP only; the caller sets the session up that way instead. */
        msg_Warn(demux, "the server refused RTP inside the RTSP connection "
                 "(%s); setting up over UDP", r.reason);
        result_store(demux, r.reason);
        rtsp_reply_clean(&r);
        return VLC_ENOITEM;
    }
    if (r.status != 200)
    {
        msg_Err(demux, "SETUP failed: %s", r.reason);
        result_store(demux, r.reason);
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    /* The literal "200 OK" is stored rather than the server's reason text. */
    result_store(demux, "200 OK");
    take_session(sys, &r);
    const char *reply_transport = rtsp_reply_header(&r, "Transport");
    if (reply_transport != NULL)
    {
        int a, b;
        /* Channels above 255 are ignored because an interleaved frame carries its channel in one
           byte. */
        if (sys->tcp && transport_range(reply_transport, "interleaved=", &a, &b)
         && a < 256 && b < 256)
        {
            t->rtp_channel = a;
            t->rtcp_channel = b;
        }
        /* Only the first server port is kept; a 0 or out-of-range value leaves server_rtp_port as
           it was. */
        if (!sys->tcp && transport_range(reply_transport, "server_port=", &a, &b)
         && a > 0 && a < 65536)
            t->server_rtp_port = (unsigned)a;
    }
    rtsp_reply_clean(&r);
    return VLC_SUCCESS;
}

static int do_play(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    rtsp_reply_t r;
    /* PLAY goes to the aggregate session URL and asks for playback from the start of the range. */
    int io = rtsp_conn_request(&sys->conn, "PLAY", sys->session_url,
                               "Range: npt=0.000-\r\n",
                               reply_deadline(sys), rtsp_on_frame, demux, &r);
    if (io != RTSP_IO_OK)
    {
        log_io(demux, "PLAY", io);
        return VLC_EGENERIC;
    }
    if (r.status != 200)
    {
        msg_Err(demux, "PLAY failed: %s", r.reason);
        result_store(demux, r.reason);
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    result_store(demux, "200 OK");
    /* The rtptime values from RTP-Info are stored per track for whatever maps RTP time on the
       tracks. */
    take_rtp_info(sys, &r);
    rtsp_reply_clean(&r);
    return VLC_SUCCESS;
}

/* Sets every stream up over the transport chosen; a server that refuses RTP
 * inside the RTSP connection gets one more try over UDP. */
static int setup_all(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        int ret = do_setup(demux, &sys->tracks[i], (int)i);
        /* Recursion happens at most once, because tcp is cleared first and VLC_ENOITEM is only
           returned while it is set. The 461 reply took no session id, so the UDP pass starts
           clean. */
        if (ret == VLC_ENOITEM && sys->tcp)
        {
            sys->tcp = false;
            return setup_all(demux);
        }
        if (ret != VLC_SUCCESS)
            return VLC_EGENERIC;
    }
    return VLC_SUCCESS;
}

int rtsp_session_retry_tcp(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    msg_Warn(demux, "no RTP packet arrived over UDP; setting the streams up "
             "again inside the RTSP connection");
    /* TEARDOWN is best effort: its outcome is ignored, and the id is dropped either way so the
       next SETUP reply supplies a new one. */
    if (sys->conn.session != NULL)
    {
        rtsp_reply_t r;
        if (rtsp_conn_request(&sys->conn, "TEARDOWN", sys->session_url, NULL,
                              reply_deadline(sys), NULL, NULL, &r) == RTSP_IO_OK)
            rtsp_reply_clean(&r);
        free(sys->conn.session);
        sys->conn.session = NULL;
    }
    for (size_t i = 0; i < sys->track_count; i++)
    {
        track_t *t = &sys->tracks[i];
        /* UDP sockets are closed and marked -1, and server ports and RTP times are reset, so
           nothing from the UDP setup leaks into the interleaved one. */
        if (t->rtp_fd >= 0)
            close(t->rtp_fd);
        if (t->rtcp_fd >= 0)
            close(t->rtcp_fd);
        t->rtp_fd = t->rtcp_fd = -1;
        t->server_rtp_port = 0;
        t->has_rtptime = false;
    }
    sys->tcp = true;
    /* udp_deadline set to 0 matches what opening over TCP leaves. */
    sys->udp_deadline = 0;
    if (setup_all(demux) != VLC_SUCCESS || do_play(demux) != VLC_SUCCESS)
        return VLC_EGENERIC;
    /* last_data restarts now, so the time spent re-establishing is not counted as silence. */
    sys->last_data = mdate();
    msg_Dbg(demux, "playing %zu stream(s) over TCP", sys->track_count);
    return VLC_SUCCESS;
}

/* The player shows one picture and plays one sound: of the streams described,
 * the first usable video stream (H.264, or MPEG-TS carrying its own) and the
 * first usable audio stream are set up, and no other. A description listing
 * thousands would otherwise cost a SETUP each, and each MPEG-TS stream a
 * demuxer thread of its own. */
static int choose_tracks(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    /* Two slots are enough: one video and one audio stream are kept at most, and the loop stops
       once both are found. */
    sys->tracks = calloc(2, sizeof(*sys->tracks));
    if (sys->tracks == NULL)
        return VLC_ENOMEM;
    bool video = false, audio = false;
    size_t skipped = 0;
    for (size_t i = 0; i < sys->sdp.count && !(video && audio); i++)
    {
        const sdp_media_t *m = &sys->sdp.medias[i];
        /* Streams whose media kind is already taken are skipped before track_init, so their setup
           costs nothing. */
        if (m->media == NULL || (video && !strcasecmp(m->media, "video"))
         || (audio && !strcasecmp(m->media, "audio")))
            continue;
        track_t *t = &sys->tracks[sys->track_count];
        /* The kind is judged by track_is_video after track_init, so a stream is checked against
           the taken kinds even when its media name is neither "video" nor "audio". A rejected
           track is cleaned and its slot reused, since track_count is not advanced. */
        if (track_init(t, demux, m, sys->base_url) != VLC_SUCCESS
         || (track_is_video(t) ? video : audio))
        {
            /* At most eight warnings are printed, however many streams are skipped. */
            if (skipped++ < 8)
                msg_Warn(demux, "skipping %s stream %s", m->media,
                         m->encoding ? m->encoding : "(unknown)");
            track_clean(t);
            continue;
        }
        if (track_is_video(t))
            video = true;
        else
            audio = true;
        sys->track_count++;
    }
    if (sys->track_count == 0)
    {
        rtsp_fail(demux, "No stream of the session can be played");
        return VLC_EGENERIC;
    }
    if (sys->sdp.count > sys->track_count)
        msg_Dbg(demux, "setting up %zu of %zu streams described",
                sys->track_count, sys->sdp.count);
    return VLC_SUCCESS;
}

bool rtsp_session_open_expired(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    /* An open_deadline of 0 means opening is over; once cleared here it stays 0, so a later stall
       is not reported as an opening failure. */
    if (sys->open_deadline == 0)
        return false;
    /* with a video stream, opening ends at its first whole picture */
    bool has_h264 = false, started = false;
    for (size_t i = 0; i < sys->track_count; i++)
        has_h264 = has_h264 || sys->tracks[i].codec == TRACK_H264;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        const track_t *t = &sys->tracks[i];
        /* (its pictures may have stopped again since) */
        started = started || (has_h264 ? t->codec == TRACK_H264 && t->last_progress != 0 : t->started);
    }
    if (started)
    {
        sys->open_deadline = 0;
        return false;
    }
    if (mdate() <= sys->open_deadline)
        return false;
    /* The message tells "data but no picture" apart from "nothing at all". */
    bool data = false;
    for (size_t i = 0; i < sys->track_count; i++)
        data = data || sys->tracks[i].started;
    char limit[32];
    rtsp_fail(demux, data ? "No picture within %s of opening" : "No data within %s of opening",
              rtsp_duration(sys->reply_timeout, limit));
    return true;
}

int rtsp_session_open(demux_t *demux)
{
    demux_sys_t *sys = calloc(1, sizeof(*sys));
    if (sys == NULL)
        return VLC_ENOMEM;
    demux->p_sys = sys;
    /* calloc leaves every other field zeroed, and fd -1 marks no socket, so rtsp_session_close can
       run on a partly opened session. */
    sys->conn.fd = -1;
    vlc_rand_bytes(&sys->ssrc, sizeof(sys->ssrc));
    int64_t timeout_ms = var_InheritInteger(demux, "rtsp-reply-timeout");
    /* The option is in milliseconds; 0 or less means 10000 ms. Example: 5000 becomes 5000000 µs. */
    sys->reply_timeout = (timeout_ms > 0 ? timeout_ms : 10000) * 1000;
    /* From the connection to the first picture, as long as one reply may take. */
    sys->opened = mdate();
    sys->open_deadline = sys->opened + sys->reply_timeout;

    char *url;
    if (asprintf(&url, "rtsp://%s", demux->psz_location) < 0)
        goto error;
    char why[200];
    int ret = rtsp_conn_open(&sys->conn, VLC_OBJECT(demux), url, reply_deadline(sys),
                             why, sizeof(why));
    free(url);
    if (ret != VLC_SUCCESS)
    {
        /* An empty reason logs nothing here. */
        if (why[0] != '\0')
        {
            rtsp_fail(demux, "Connection to server failed: %s", why);
        }
        goto error;
    }

    if (do_options(demux) != VLC_SUCCESS || do_describe(demux) != VLC_SUCCESS)
        goto error;

    if (choose_tracks(demux) != VLC_SUCCESS)
        goto error;

    /* Frame threading holds the first picture back by one frame per thread;
     * a live picture matters more than decoding throughput here. A thread
     * count the user chose is left alone. */
    if (demux->p_input != NULL && var_InheritInteger(demux, "avcodec-threads") == 0)
    {
        /* The value is created and set on the input, where the decoder inherits it, and only when
           the inherited value is 0. */
        var_Create(demux->p_input, "avcodec-threads", VLC_VAR_INTEGER);
        var_SetInteger(demux->p_input, "avcodec-threads", 1);
    }
    /* Our pictures are drawn from memory, so a hardware decoder's pictures
     * would be copied back anyway, after opening its device on every play
     * (tens of milliseconds). Again only when nobody chose. */
    char *hw = var_InheritString(demux, "avcodec-hw");
    /* A missing or "any" value counts as not chosen by the user. */
    if (demux->p_input != NULL && (hw == NULL || !strcmp(hw, "any")))
    {
        var_Create(demux->p_input, "avcodec-hw", VLC_VAR_STRING);
        var_SetString(demux->p_input, "avcodec-hw", "none");
    }
    free(hw);

    /* read when the streams are set up, so the last value set wins */
    sys->tcp = var_InheritBool(demux, "rtsp-tcp");
    if (setup_all(demux) != VLC_SUCCESS)
        goto error;

    for (size_t i = 0; i < sys->track_count; i++)
        track_start_es(&sys->tracks[i]);
    sys->last_data = mdate();
    if (do_play(demux) != VLC_SUCCESS)
        goto error;
    rtsp_udp_send_probes(demux);
    /* Over UDP, rtsp-udp-timeout is in milliseconds: 3000 puts the deadline 3000000 µs from now.
       Over TCP it stays 0. */
    sys->udp_deadline = sys->tcp ? 0
        : mdate() + INT64_C(1000) * var_InheritInteger(demux, "rtsp-udp-timeout");

    sys->last_data = mdate();
    /* The first keepalive is due after half the session timeout: 60 s gives 30 s. */
    sys->next_keepalive = mdate() + (mtime_t)sys->conn.session_timeout * CLOCK_FREQ / 2;
    msg_Dbg(demux, "playing %zu stream(s) over %s", sys->track_count,
            sys->tcp ? "TCP" : "UDP");
    return VLC_SUCCESS;

error:
    /* All the failures above end here, and close frees whatever was built so far, including the
       sys structure itself. */
    rtsp_session_close(demux);
    return VLC_EGENERIC;
}

void rtsp_session_close(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    if (sys == NULL)
        return;
    /* TEARDOWN is only sent when connected with a session id, and is sent without waiting for a
       reply. The request URL stands in when no session URL was built. */
    if (sys->conn.fd >= 0 && sys->conn.session != NULL)
        rtsp_conn_send(&sys->conn, "TEARDOWN",
                       sys->session_url ? sys->session_url : sys->conn.url, NULL);
    for (size_t i = 0; i < sys->track_count; i++)
        track_clean(&sys->tracks[i]);
    free(sys->tracks);
    sdp_clean(&sys->sdp);
    free(sys->base_url);
    free(sys->session_url);
    rtsp_conn_close(&sys->conn);
    free(sys);
    /* Clearing p_sys makes a second close return at once. */
    demux->p_sys = NULL;
}
