/* The UDP side of a session: the RTP/RTCP port pair of each stream and the
 * datagram each H.264 stream sends first. */
#include "rtsp_access.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/* Binds each stream's UDP socket pair on the local address that rtsp_conn_local reports, with RTP
   on an even port and RTCP on the next one, and stores the descriptors and RTP port in the track.
   After setup, rtsp_udp_send_probes sends one datagram from each H.264 track's RTP socket to the
   server's RTP port. A probe goes out only when the session is not over TCP and the track has both
   a socket and a server port. */
#define PROBE_DATAGRAM_SIZE 128

int rtsp_udp_open_pair(demux_t *demux, track_t *t)
{
    demux_sys_t *sys = demux->p_sys;
    struct sockaddr_storage local;
    socklen_t local_len;
    if (rtsp_conn_local(&sys->conn, &local, &local_len) != VLC_SUCCESS)
        return VLC_EGENERIC;

    /* Port zero lets the kernel choose. An odd choice such as 50001, or an RTCP port that is
       already taken, closes whatever was opened and tries again, up to 64 times before failing. */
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
        /* getsockname reads back the port the kernel picked and the address length, and the RTCP
           bind below reuses both. */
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
        /* The address is the same as RTP's with the port plus one, so RTP on 50000 puts RTCP on
           50001. */
        if (bind(rtcp, (struct sockaddr *)&addr, len) != 0)
        {
            close(rtp);
            close(rtcp);
            continue;
        }
        int rcvbuf = 2 * 1024 * 1024;
        /* The larger receive buffer is only a request: if the kernel refuses it, the default size
           stays and the pair is still returned. */
        setsockopt(rtp, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
        t->rtp_fd = rtp;
        t->rtcp_fd = rtcp;
        t->client_rtp_port = port;
        return VLC_SUCCESS;
    }
    return VLC_EGENERIC;
}

/* Over UDP each H.264 stream first sends one datagram from its RTP socket to
 * the server's RTP port, so that the server's packets find their way back
 * through address translation on the way. */
void rtsp_udp_send_probes(demux_t *demux)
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
        /* Without a server port there is no destination, so the track is skipped and only a debug
           note is logged. */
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
        /* errno is saved before logging, because the logging call may change it. */
        int err = errno;
        msg_Dbg(demux, "send dest addr is %s:%d with byte %d fd %d", host,
                (int)t->server_rtp_port, (int)n, t->rtp_fd);
        /* A failed sendto returns -1, which is also below the datagram size, so failures and short
           writes both produce this warning. */
        if (n < PROBE_DATAGRAM_SIZE)
            msg_Warn(demux, "writeSocket(%d), sendTo() error: wrote %d bytes instead of %d: %s",
                     t->rtp_fd, (int)n, PROBE_DATAGRAM_SIZE, vlc_strerror_c(err));
    }
}
