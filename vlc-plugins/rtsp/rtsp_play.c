/* Receiving a playing session: interleaved frames or UDP packets, the clock,
 * keep-alive and the end of the streams. */
#include "rtsp_access.h"
#include "held_pictures.h"
#include "keyframe_pacing.h"
#include "rtcp.h"

#include <vlc_interrupt.h>

#include <errno.h>
#include <poll.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

void rtsp_on_frame(void *opaque, uint8_t channel, const uint8_t *data, size_t len)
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
            sys->udp_deadline = 0;
        }
        else
            track_rtcp(t, buf, (size_t)n);
    }
}

static mtime_t next_pcr(demux_t *demux)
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
        /* Until the pictures start at a keyframe the clock waits, so that
         * the playout delay counts from the first picture shown. */
        if (t->codec == TRACK_H264 && !t->clean)
            return INT64_MAX;
        if (t->last_pts < pcr)
            pcr = t->last_pts;
    }
    return pcr;
}

/* How much later than libVLC would have it the first picture is due: the
 * time the decoder has for it once the input has buffered. */
#define FIRST_PICTURE_SLACK (CLOCK_FREQ * 3 / 100)

/* libVLC shows a picture that reaches the decoder while the input still fills
 * its playout delay at once, and the ones after it only when the delay has
 * passed: the video would stand still that long after its first picture. The
 * pictures are held here until the input has buffered, so that the first one
 * is due then like the others. */
/* When the clock comes too late the input flushes the decoders and buffers
 * again: the pictures after the flush would be decoded from references the
 * decoder no longer holds. The H.264 tracks then start over as at a join,
 * asking the camera for a keyframe and showing nothing until a whole one. */
static void restart_after_flush(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    mtime_t origin, delay;
    bool buffered = es_out_Control(demux->out, ES_OUT_GET_PCR_SYSTEM, &origin, &delay) == VLC_SUCCESS;
    if (sys->input_buffered && !buffered)
    {
        msg_Dbg(demux, "the input buffers again: pictures restart at a keyframe");
        for (size_t i = 0; i < sys->track_count; i++)
        {
            track_t *t = &sys->tracks[i];
            /* what was in flight went with the flush */
            in_flight_restart(&t->flight);
            if (t->codec == TRACK_H264 && t->clean)
            {
                t->clean = false;
                t->want_keyframe = true;
            }
        }
    }
    sys->input_buffered = buffered;
}

static void update_pcr(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    mtime_t pcr = next_pcr(demux);
    if (pcr == INT64_MAX)
        return;
    if (sys->pcr == 0)
    {
        /* the clock starts with the first picture, not after it */
        for (size_t i = 0; i < sys->track_count; i++)
            if (sys->tracks[i].first_picture != NULL
             && sys->tracks[i].first_picture->i_pts < pcr)
                pcr = sys->tracks[i].first_picture->i_pts;
    }
    if (pcr > sys->pcr)
    {
        sys->pcr = pcr;
        es_out_SetPCR(demux->out, pcr);
    }
    restart_after_flush(demux);
    /* the input answers with the clock's origin only once it has buffered */
    mtime_t origin, delay;
    bool buffered = false;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        track_t *t = &sys->tracks[i];
        block_t *b = t->first_picture;
        if (b == NULL)
            continue;
        if (!buffered)
        {
            if (es_out_Control(demux->out, ES_OUT_GET_PCR_SYSTEM, &origin, &delay) == VLC_SUCCESS)
                es_out_ControlModifyPcrSystem(demux->out, true, origin + FIRST_PICTURE_SLACK);
            /* an input that never says so must not have them pile up */
            else if (demux_Control(demux, DEMUX_GET_PTS_DELAY, &delay) != VLC_SUCCESS
                  || sys->pcr - b->i_pts <= delay + CLOCK_FREQ)
                return;
        }
        buffered = true;
        held_release(t);
    }
}

#define RTCP_REPORT_INTERVAL (2 * CLOCK_FREQ)

static void send_rtcp(demux_t *demux, track_t *t, const uint8_t *data, size_t len)
{
    demux_sys_t *sys = demux->p_sys;
    if (sys->tcp)
    {
        if (t->rtcp_channel < 0 || len > 0xffff)
            return;
        uint8_t frame[4 + 512];
        if (len > sizeof(frame) - 4)
            return;
        frame[0] = '$';
        frame[1] = (uint8_t)t->rtcp_channel;
        frame[2] = (uint8_t)(len >> 8);
        frame[3] = (uint8_t)len;
        memcpy(frame + 4, data, len);
        /* A report is worth less than the connection: with the socket's
         * buffer full it is left out, and a frame begun is finished (a
         * partial one would break the stream) or the connection is given up
         * on by the next read. */
        size_t sent = 0;
        while (sent < len + 4)
        {
            ssize_t n = send(sys->conn.fd, frame + sent, len + 4 - sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
            {
                sent += (size_t)n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN && sent > 0)
            {
                struct pollfd pfd = { .fd = sys->conn.fd, .events = POLLOUT };
                if (poll(&pfd, 1, 200) > 0)
                    continue;
            }
            return;
        }
        return;
    }
    if (t->rtcp_fd < 0 || t->server_rtp_port == 0)
        return;
    struct sockaddr_storage peer;
    socklen_t peer_len;
    if (rtsp_conn_peer(&sys->conn, &peer, &peer_len) != VLC_SUCCESS)
        return;
    /* the server's RTCP port follows its RTP port */
    uint16_t port = htons((uint16_t)(t->server_rtp_port + 1));
    if (peer.ss_family == AF_INET)
        ((struct sockaddr_in *)&peer)->sin_port = port;
    else
        ((struct sockaddr_in6 *)&peer)->sin6_port = port;
    sendto(t->rtcp_fd, data, len, 0, (struct sockaddr *)&peer, peer_len);
}

void rtsp_rtcp_send_due(demux_t *demux)
{
    demux_sys_t *sys = demux->p_sys;
    mtime_t now = mdate();
    for (size_t i = 0; i < sys->track_count; i++)
    {
        track_t *t = &sys->tracks[i];
        bool keyframe = track_keyframe_due(t, now);
        if (t->bye || (!keyframe && now < t->next_report))
            continue;
        uint8_t packet[256];
        int fir = keyframe && sys->fir_offered ? (t->fir_seq++ & 0xff) : -1;
        size_t len = rtcp_build(&t->rtcp, sys->ssrc, "kelvora@localhost", keyframe,
                                fir, packet, sizeof(packet));
        if (len == 0)
            continue;
        send_rtcp(demux, t, packet, len);
        t->next_report = now + RTCP_REPORT_INTERVAL;
        if (keyframe)
        {
            msg_Dbg(demux, "asked the camera for a keyframe (%s)",
                    t->clean ? "pictures lost" : "joined between keyframes");
            track_keyframe_asked(t, now);
        }
    }
}

/* When the session last moved on: its video's last new picture (its sound's,
 * without video), and never before it was opened. */
static mtime_t last_picture(const demux_sys_t *sys)
{
    bool video = false;
    for (size_t i = 0; i < sys->track_count; i++)
        video = video || track_is_video(&sys->tracks[i]);
    mtime_t last = sys->opened;
    for (size_t i = 0; i < sys->track_count; i++)
    {
        const track_t *t = &sys->tracks[i];
        if ((!video || track_is_video(t)) && t->last_progress > last)
            last = t->last_progress;
    }
    return last;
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
        io = rtsp_conn_pump(&sys->conn, timeout_ms, rtsp_on_frame, demux);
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
            rtsp_fail(demux, "The server closed the connection");
            return VLC_DEMUXER_EGENERIC;
        case RTSP_IO_GARBAGE:
            rtsp_fail(demux, "The server sent data that is not RTSP");
            return VLC_DEMUXER_EGENERIC;
        default:
            rtsp_fail(demux, "Reading from the server failed");
            return VLC_DEMUXER_EGENERIC;
    }

    update_pcr(demux);
    rtsp_rtcp_send_due(demux);

    bool all_bye = true;
    for (size_t i = 0; i < sys->track_count; i++)
        all_bye = all_bye && sys->tracks[i].bye;
    if (all_bye)
    {
        msg_Dbg(demux, "the server ended every stream");
        return VLC_DEMUXER_EOF;
    }
    if (sys->udp_deadline != 0 && mdate() > sys->udp_deadline)
        return rtsp_session_retry_tcp(demux) == VLC_SUCCESS
            ? VLC_DEMUXER_SUCCESS : VLC_DEMUXER_EGENERIC;
    if (rtsp_session_open_expired(demux))
        return VLC_DEMUXER_EGENERIC;
    /* A camera is judged by its pictures: whatever else keeps coming (empty
     * frames, RTCP, replies, pictures that are dropped or whose time stands
     * still), the play fails when no new one has come for as long as a
     * reply may take. */
    mtime_t now = mdate();
    char limit[32];
    if (now - sys->last_data > sys->reply_timeout)
    {
        rtsp_fail(demux, "No data received for %s", rtsp_duration(sys->reply_timeout, limit));
        return VLC_DEMUXER_EGENERIC;
    }
    if (now - last_picture(sys) > sys->reply_timeout)
    {
        rtsp_fail(demux, "No picture received for %s", rtsp_duration(sys->reply_timeout, limit));
        return VLC_DEMUXER_EGENERIC;
    }
    keep_alive(demux);
    return VLC_DEMUXER_SUCCESS;
}
