#include "rtsp_access.h"

#include <vlc_input.h>
#include <vlc_interrupt.h>
#include <vlc_variables.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#define PROBE_DATAGRAM_SIZE 128

/* --- the input's "result-string": the text of the last RTSP reply -------- */

static void result_create(demux_t *demux)
{
    input_thread_t *input = demux->p_input;
    if (input != NULL && var_Type(input, "result-string") == 0)
        var_Create(input, "result-string", VLC_VAR_STRING);
}

static void result_store(demux_t *demux, const char *text)
{
    result_create(demux);
    if (demux->p_input != NULL && text != NULL && *text != '\0')
        var_SetString(demux->p_input, "result-string", text);
}

static mtime_t reply_deadline(demux_sys_t *sys)
{
    return mdate() + sys->reply_timeout;
}

static void log_io(demux_t *demux, const char *method, int io)
{
    switch (io)
    {
        case RTSP_IO_TIMEOUT:
            msg_Err(demux, "no reply to %s within %"PRId64" ms", method,
                    demux->p_sys->reply_timeout / 1000);
            break;
        case RTSP_IO_CLOSED:
            msg_Err(demux, "the server closed the connection during %s", method);
            break;
        case RTSP_IO_GARBAGE:
            msg_Err(demux, "the server's reply to %s is not RTSP", method);
            break;
        case RTSP_IO_INTERRUPTED:
            msg_Dbg(demux, "%s interrupted", method);
            break;
        default:
            msg_Err(demux, "%s failed", method);
            break;
    }
}

/* --- interleaved frames and UDP packets ---------------------------------- */

static void on_frame(void *opaque, uint8_t channel, const uint8_t *data, size_t len)
{
    demux_t *demux = opaque;
    demux_sys_t *sys = demux->p_sys;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        track_t *t = &sys->tracks[i];
        if (t->rtp_channel == channel)
        {
            track_rtp(t, data, len);
            sys->last_data = mdate();
            return;
        }
        if (t->rtcp_channel == channel)
        {
            track_rtcp(t, data, len);
            return;
        }
    }
}

static int open_udp_pair(demux_t *demux, track_t *t)
{
    demux_sys_t *sys = demux->p_sys;
    struct sockaddr_storage local;
    socklen_t local_len;
    if (rtsp_conn_local(&sys->conn, &local, &local_len) != VLC_SUCCESS)
        return VLC_EGENERIC;

    for (int attempt = 0; attempt < 64; attempt++)
    {
        int rtp = socket(local.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (rtp < 0)
            return VLC_EGENERIC;
        struct sockaddr_storage addr = local;
        if (addr.ss_family == AF_INET)
            ((struct sockaddr_in *)&addr)->sin_port = 0;
        else
            ((struct sockaddr_in6 *)&addr)->sin6_port = 0;
        socklen_t len = local_len;
        if (bind(rtp, (struct sockaddr *)&addr, len) != 0
         || getsockname(rtp, (struct sockaddr *)&addr, &len) != 0)
        {
            close(rtp);
            return VLC_EGENERIC;
        }
        unsigned port = addr.ss_family == AF_INET
            ? ntohs(((struct sockaddr_in *)&addr)->sin_port)
            : ntohs(((struct sockaddr_in6 *)&addr)->sin6_port);
        /* RTP on the even port, RTCP on the next one */
        if (port % 2 != 0 || port >= 65535)
        {
            close(rtp);
            continue;
        }
        int rtcp = socket(local.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (rtcp < 0)
        {
            close(rtp);
            return VLC_EGENERIC;
        }
        if (addr.ss_family == AF_INET)
            ((struct sockaddr_in *)&addr)->sin_port = htons(port + 1);
        else
            ((struct sockaddr_in6 *)&addr)->sin6_port = htons(port + 1);
        if (bind(rtcp, (struct sockaddr *)&addr, len) != 0)
        {
            close(rtp);
            close(rtcp);
            continue;
        }
        int rcvbuf = 2 * 1024 * 1024;
        setsockopt(rtp, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
        t->rtp_fd = rtp;
        t->rtcp_fd = rtcp;
        t->client_rtp_port = port;
        return VLC_SUCCESS;
    }
    return VLC_EGENERIC;
}

/* --- reply parsing -------------------------------------------------------- */

static void take_session(demux_sys_t *sys, const rtsp_reply_t *r)
{
    const char *s = rtsp_reply_header(r, "Session");
    if (s == NULL || sys->conn.session != NULL)
        return;
    size_t id_len = strcspn(s, ";");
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

static bool transport_range(const char *transport, const char *key, int *a, int *b)
{
    const char *p = strstr(transport, key);
    if (p == NULL)
        return false;
    p += strlen(key);
    char *end;
    long first = strtol(p, &end, 10);
    if (end == p)
        return false;
    *a = (int)first;
    *b = (*end == '-') ? (int)strtol(end + 1, NULL, 10) : (int)first + 1;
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
        if (!has_time)
            continue;
        for (size_t i = 0; i < sys->track_count; i++)
        {
            track_t *t = &sys->tracks[i];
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
    if (r.body == NULL || sdp_parse(&sys->sdp, r.body) != 0)
    {
        msg_Err(demux, "the server sent no usable session description");
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    const char *base = rtsp_reply_header(&r, "Content-Base");
    if (base == NULL)
        base = rtsp_reply_header(&r, "Content-Location");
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
        t->rtp_channel = 2 * index;
        t->rtcp_channel = 2 * index + 1;
        snprintf(transport, sizeof(transport),
                 "Transport: RTP/AVP/TCP;unicast;interleaved=%d-%d\r\n",
                 t->rtp_channel, t->rtcp_channel);
    }
    else
    {
        if (open_udp_pair(demux, t) != VLC_SUCCESS)
        {
            msg_Err(demux, "cannot open UDP ports for RTP");
            return VLC_EGENERIC;
        }
        snprintf(transport, sizeof(transport),
                 "Transport: RTP/AVP;unicast;client_port=%u-%u\r\n",
                 t->client_rtp_port, t->client_rtp_port + 1);
    }

    rtsp_reply_t r;
    int io = rtsp_conn_request(&sys->conn, "SETUP", t->control_url, transport,
                               reply_deadline(sys), on_frame, demux, &r);
    if (io != RTSP_IO_OK)
    {
        log_io(demux, "SETUP", io);
        return VLC_EGENERIC;
    }
    if (r.status != 200)
    {
        msg_Err(demux, "SETUP failed: %s", r.reason);
        result_store(demux, r.reason);
        rtsp_reply_clean(&r);
        return VLC_EGENERIC;
    }
    result_store(demux, "200 OK");
    take_session(sys, &r);
    const char *reply_transport = rtsp_reply_header(&r, "Transport");
    if (reply_transport != NULL)
    {
        int a, b;
        if (sys->tcp && transport_range(reply_transport, "interleaved=", &a, &b))
        {
            t->rtp_channel = a;
            t->rtcp_channel = b;
        }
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
    int io = rtsp_conn_request(&sys->conn, "PLAY", sys->session_url,
                               "Range: npt=0.000-\r\n",
                               reply_deadline(sys), on_frame, demux, &r);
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
    take_rtp_info(sys, &r);
    rtsp_reply_clean(&r);
    return VLC_SUCCESS;
}

/* Over UDP each H.264 stream first sends one datagram from its RTP socket to
 * the server's RTP port, so that the server's packets find their way back
 * through address translation on the way. */
static void send_probe_datagrams(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    if (sys->tcp)
        return;
    uint8_t datagram[PROBE_DATAGRAM_SIZE] = { 0x80 };
    for (size_t i = 0; i < sys->track_count; i++)
    {
        track_t *t = &sys->tracks[i];
        if (t->codec != TRACK_H264 || t->rtp_fd < 0)
            continue;
        if (t->server_rtp_port == 0)
        {
            msg_Dbg(demux, "the server gave no RTP port; no datagram sent");
            continue;
        }
        struct sockaddr_storage peer;
        socklen_t len;
        if (rtsp_conn_peer(&sys->conn, &peer, &len) != VLC_SUCCESS)
            continue;
        char host[INET6_ADDRSTRLEN] = "";
        if (peer.ss_family == AF_INET)
        {
            struct sockaddr_in *in = (struct sockaddr_in *)&peer;
            in->sin_port = htons(t->server_rtp_port);
            inet_ntop(AF_INET, &in->sin_addr, host, sizeof(host));
        }
        else
        {
            struct sockaddr_in6 *in6 = (struct sockaddr_in6 *)&peer;
            in6->sin6_port = htons(t->server_rtp_port);
            inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof(host));
        }
        ssize_t n = sendto(t->rtp_fd, datagram, sizeof(datagram), 0,
                           (struct sockaddr *)&peer, len);
        int err = errno;
        msg_Dbg(demux, "send dest addr is %s:%d with byte %d fd %d", host,
                (int)t->server_rtp_port, (int)n, t->rtp_fd);
        if (n < PROBE_DATAGRAM_SIZE)
            msg_Warn(demux, "writeSocket(%d), sendTo() error: wrote %d bytes instead of %d: %s",
                     t->rtp_fd, (int)n, PROBE_DATAGRAM_SIZE, vlc_strerror_c(err));
    }
}

int rtsp_session_open(demux_t *demux)
{
    demux_sys_t *sys = calloc(1, sizeof(*sys));
    if (sys == NULL)
        return VLC_ENOMEM;
    demux->p_sys = sys;
    sys->conn.fd = -1;
    int64_t timeout_ms = var_InheritInteger(demux, "rtsp-reply-timeout");
    sys->reply_timeout = (timeout_ms > 0 ? timeout_ms : 10000) * 1000;

    char *url;
    if (asprintf(&url, "rtsp://%s", demux->psz_location) < 0)
        goto error;
    char why[200];
    int ret = rtsp_conn_open(&sys->conn, VLC_OBJECT(demux), url, reply_deadline(sys),
                             why, sizeof(why));
    free(url);
    if (ret != VLC_SUCCESS)
    {
        if (why[0] != '\0')
        {
            char text[256];
            snprintf(text, sizeof(text), "Connection to server failed: %s", why);
            msg_Err(demux, "%s", text);
            result_store(demux, text);
        }
        goto error;
    }

    if (do_options(demux) != VLC_SUCCESS || do_describe(demux) != VLC_SUCCESS)
        goto error;

    sys->tracks = calloc(sys->sdp.count, sizeof(*sys->tracks));
    if (sys->tracks == NULL)
        goto error;
    for (size_t i = 0; i < sys->sdp.count; i++)
    {
        const sdp_media_t *m = &sys->sdp.medias[i];
        track_t *t = &sys->tracks[sys->track_count];
        if (track_init(t, demux, m, sys->base_url) != VLC_SUCCESS)
        {
            msg_Warn(demux, "skipping %s stream %s", m->media,
                     m->encoding ? m->encoding : "(unknown)");
            track_clean(t);
            continue;
        }
        sys->track_count++;
    }
    if (sys->track_count == 0)
    {
        msg_Err(demux, "no stream of the session can be played");
        goto error;
    }

    /* Frame threading holds the first picture back by one frame per thread;
     * a live picture matters more than decoding throughput here. A thread
     * count the user chose is left alone. */
    if (demux->p_input != NULL && var_InheritInteger(demux, "avcodec-threads") == 0)
    {
        var_Create(demux->p_input, "avcodec-threads", VLC_VAR_INTEGER);
        var_SetInteger(demux->p_input, "avcodec-threads", 1);
    }
    /* Pictures end up in memory anyway; trying VA-API and VDPAU first costs
     * tens of milliseconds on every play. Again only when nobody chose. */
    char *hw = var_InheritString(demux, "avcodec-hw");
    if (demux->p_input != NULL && (hw == NULL || !strcmp(hw, "any")))
    {
        var_Create(demux->p_input, "avcodec-hw", VLC_VAR_STRING);
        var_SetString(demux->p_input, "avcodec-hw", "none");
    }
    free(hw);

    /* read when the streams are set up, so the last value set wins */
    sys->tcp = var_InheritBool(demux, "rtsp-tcp");
    for (size_t i = 0; i < sys->track_count; i++)
        if (do_setup(demux, &sys->tracks[i], (int)i) != VLC_SUCCESS)
            goto error;

    for (size_t i = 0; i < sys->track_count; i++)
        track_start_es(&sys->tracks[i]);
    sys->last_data = mdate();
    if (do_play(demux) != VLC_SUCCESS)
        goto error;
    send_probe_datagrams(demux);

    sys->last_data = mdate();
    sys->next_keepalive = mdate() + (mtime_t)sys->conn.session_timeout * CLOCK_FREQ / 2;
    msg_Dbg(demux, "playing %zu stream(s) over %s", sys->track_count,
            sys->tcp ? "TCP" : "UDP");
    return VLC_SUCCESS;

error:
    rtsp_session_close(demux);
    return VLC_EGENERIC;
}

void rtsp_session_close(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    if (sys == NULL)
        return;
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
    demux->p_sys = NULL;
}

/* --- playing ---------------------------------------------------------------- */

static void read_udp(demux_t *demux, track_t *t, int fd, bool rtp)
{
    demux_sys_t *sys = demux->p_sys;
    uint8_t buf[65536];
    for (int i = 0; i < 256; i++)
    {
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n < 0)
            break;
        if (rtp)
        {
            track_rtp(t, buf, (size_t)n);
            sys->last_data = mdate();
        }
        else
            track_rtcp(t, buf, (size_t)n);
    }
}

static void update_pcr(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    mtime_t now = mdate();
    mtime_t pcr = INT64_MAX;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        const track_t *t = &sys->tracks[i];
        /* a stream that stopped must not hold the others back */
        if (!track_drives_pcr(t) || !t->started || t->bye
         || now - t->last_arrival > CLOCK_FREQ)
            continue;
        if (t->last_pts < pcr)
            pcr = t->last_pts;
    }
    if (pcr != INT64_MAX && pcr > sys->pcr)
    {
        sys->pcr = pcr;
        es_out_SetPCR(demux->out, pcr);
    }
}

static void keep_alive(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    mtime_t now = mdate();
    if (now < sys->next_keepalive)
        return;
    sys->next_keepalive = now + (mtime_t)sys->conn.session_timeout * CLOCK_FREQ / 2;
    rtsp_conn_send(&sys->conn, sys->get_parameter ? "GET_PARAMETER" : "OPTIONS",
                   sys->session_url, NULL);
}

int rtsp_session_pump(demux_t *demux, int timeout_ms)
{
    demux_sys_t *sys = demux->p_sys;
    int io = RTSP_IO_OK;
    if (sys->tcp)
        io = rtsp_conn_pump(&sys->conn, timeout_ms, on_frame, demux);
    else
    {
        struct pollfd fds[1 + 2 * 16];
        unsigned count = 0;
        fds[count++] = (struct pollfd){ .fd = sys->conn.fd, .events = POLLIN };
        for (size_t i = 0; i < sys->track_count && count + 2 <= ARRAY_SIZE(fds); i++)
        {
            fds[count++] = (struct pollfd){ .fd = sys->tracks[i].rtp_fd, .events = POLLIN };
            fds[count++] = (struct pollfd){ .fd = sys->tracks[i].rtcp_fd, .events = POLLIN };
        }
        int n = vlc_poll_i11e(fds, count, timeout_ms);
        if (n < 0)
            return errno == EINTR ? VLC_DEMUXER_SUCCESS : VLC_DEMUXER_EGENERIC;
        for (unsigned i = 1; i < count; i++)
            if (fds[i].revents & POLLIN)
                read_udp(demux, &sys->tracks[(i - 1) / 2], fds[i].fd, (i - 1) % 2 == 0);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            io = rtsp_conn_pump(&sys->conn, 0, NULL, NULL);
    }

    switch (io)
    {
        case RTSP_IO_OK:
        case RTSP_IO_TIMEOUT:
        case RTSP_IO_INTERRUPTED:
            break;
        case RTSP_IO_CLOSED:
            msg_Err(demux, "the server closed the connection");
            return VLC_DEMUXER_EGENERIC;
        case RTSP_IO_GARBAGE:
            msg_Err(demux, "the server sent data that is not RTSP");
            return VLC_DEMUXER_EGENERIC;
        default:
            return VLC_DEMUXER_EGENERIC;
    }

    update_pcr(demux);

    bool all_bye = true;
    for (size_t i = 0; i < sys->track_count; i++)
        all_bye = all_bye && sys->tracks[i].bye;
    if (all_bye)
    {
        msg_Dbg(demux, "the server ended every stream");
        return VLC_DEMUXER_EOF;
    }
    if (mdate() - sys->last_data > sys->reply_timeout)
    {
        msg_Err(demux, "no data received for %"PRId64" ms", sys->reply_timeout / 1000);
        return VLC_DEMUXER_EGENERIC;
    }
    keep_alive(demux);
    return VLC_DEMUXER_SUCCESS;
}
