/*
 * Runs the RTSP control connection over one non-blocking TCP socket. rtsp_conn_open resolves and
 * connects, send_request writes a request with CSeq, Session and Authorization, and fill collects
 * incoming bytes in the connection's buffer. rtsp_conn_parse takes messages off that buffer:
 * read_reply waits there for the reply with a given CSeq while frames go to the callback, and
 * rtsp_conn_pump only drains frames and stray replies. rtsp_conn_request ties these together and
 * answers one 401 challenge through rtsp_auth. Waits use vlc_poll_i11e, so interrupting the input
 * thread ends them.
 */
#include "rtsp_conn.h"
#include "rtsp_auth.h"
#include "rtsp_resolve.h"

#include <vlc_interrupt.h>
#include <vlc_url.h>

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

/* How long one pump may read before the input thread sees its controls, its
 * deadlines and a stop again: well within the 100 ms a stop may take. */
#define PUMP_MAX_TIME   (CLOCK_FREQ / 20)

/* Turns an absolute mdate() deadline into a poll timeout in ms, rounding up so a wait never ends
   just before the deadline: 1500 µs left gives 2 ms, a passed deadline 0, and a very distant one
   INT32_MAX. */
static int remaining_ms(mtime_t deadline)
{
    mtime_t left = deadline - mdate();
    if (left <= 0)
        return 0;
    if (left > INT64_C(1000) * INT32_MAX)
        return INT32_MAX;
    return (int)((left + 999) / 1000);
}

/* Waits for fd readiness; 1 ready, 0 timed out, -1 interrupted or failed. */
static int wait_fd(int fd, short events, int timeout_ms, bool *interrupted)
{
    /* Only an EINTR failure sets *interrupted, so callers can tell a stop from an error. A result
       of 1 means some event came, which may also be POLLERR or POLLHUP. */
    struct pollfd pfd = { .fd = fd, .events = events };
    int n = vlc_poll_i11e(&pfd, 1, timeout_ms);
    if (n < 0)
    {
        if (errno == EINTR)
            *interrupted = true;
        return -1;
    }
    return n;
}

static char *strip_userinfo(const char *url)
{
    const char *scheme_end = strstr(url, "://");
    if (scheme_end == NULL)
        return strdup(url);
    const char *auth = scheme_end + 3;
    size_t auth_len = strcspn(auth, "/?#");
    const char *at = NULL;
    for (const char *p = auth; p < auth + auth_len; p++)
        if (*p == '@')
            at = p;
    if (at == NULL)
        return strdup(url);
    char *out;
    if (asprintf(&out, "%.*s%s", (int)(auth - url), url, at + 1) < 0)
        return NULL;
    return out;
}

int rtsp_conn_open(rtsp_conn_t *c, vlc_object_t *obj, const char *url,
                   mtime_t deadline, char *why, size_t why_size)
{
    /* why is emptied first because an interrupted open must leave it empty. c is zeroed so every
       pointer field is NULL and fd is -1 before anything can fail. */
    why[0] = '\0';
    memset(c, 0, sizeof(*c));
    c->obj = obj;
    c->fd = -1;
    /* Seconds until a Session header sets it; the keep-alive runs at half of it. */
    c->session_timeout = 60;

    vlc_url_t u;
    if (vlc_UrlParse(&u, url) != 0 || u.psz_host == NULL || *u.psz_host == '\0')
    {
        msg_Err(obj, "invalid RTSP address %s", url);
        snprintf(why, why_size, "invalid address");
        vlc_UrlClean(&u);
        return VLC_EGENERIC;
    }
    c->url = strip_userinfo(url);
    if (u.psz_username != NULL)
        c->user = strdup(u.psz_username);
    if (u.psz_password != NULL)
        c->password = strdup(u.psz_password);
    unsigned port = u.i_port ? u.i_port : 554;

    struct addrinfo *res = NULL;
    int gai = rtsp_resolve(u.psz_host, port, deadline, &res);
    if (gai != 0)
    {
        /* An interrupted resolve leaves why empty. EAI_AGAIN that comes once the deadline has
           passed is reported as no address in time rather than as a resolver error. */
        if (gai == EAI_SYSTEM && errno == EINTR)
            msg_Dbg(obj, "resolving %s interrupted", u.psz_host);
        else if (gai == EAI_AGAIN && mdate() >= deadline)
        {
            msg_Err(obj, "no address for %s in time", u.psz_host);
            snprintf(why, why_size, "no address for %s in time", u.psz_host);
        }
        else
        {
            msg_Err(obj, "cannot resolve %s: %s", u.psz_host, gai_strerror(gai));
            snprintf(why, why_size, "%s", gai_strerror(gai));
        }
        vlc_UrlClean(&u);
        return VLC_EGENERIC;
    }
    vlc_UrlClean(&u);

    int last_errno = ECONNREFUSED;
    /* Each resolved address is tried in turn until one connects. connect on the non-blocking
       socket usually returns EINPROGRESS, so completion is awaited as writability within the
       shared deadline, and SO_ERROR then gives the outcome. Once the deadline has passed, the
       remaining addresses each get a zero wait. */
    for (struct addrinfo *ai = res; ai != NULL && c->fd < 0; ai = ai->ai_next)
    {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                        ai->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS)
        {
            last_errno = errno;
            close(fd);
            continue;
        }
        bool interrupted = false;
        int n = wait_fd(fd, POLLOUT, remaining_ms(deadline), &interrupted);
        int soerr = 0;
        socklen_t len = sizeof(soerr);
        if (n <= 0)
        {
            /* An interrupt ends the whole loop; a timeout moves on to the next address. */
            last_errno = interrupted ? EINTR : ETIMEDOUT;
            close(fd);
            if (interrupted)
                break;
            continue;
        }
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
        if (soerr != 0)
        {
            last_errno = soerr;
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        c->fd = fd;
    }
    freeaddrinfo(res);
    if (c->fd < 0)
    {
        /* last_errno holds the last failure, or ECONNREFUSED when no socket could be created at
           all. */
        if (last_errno != EINTR)
            snprintf(why, why_size, "%s", vlc_strerror_c(last_errno));
        return VLC_EGENERIC;
    }
    return VLC_SUCCESS;
}

/* Frees the socket, every string and the receive buffer, then zeroes c with fd -1, so a second
   call only passes NULL pointers to free. */
void rtsp_conn_close(rtsp_conn_t *c)
{
    if (c->fd >= 0)
        close(c->fd);
    c->fd = -1;
    free(c->url);
    free(c->user);
    free(c->password);
    free(c->session);
    free(c->auth_scheme);
    free(c->realm);
    free(c->nonce);
    free(c->opaque);
    free(c->buf);
    memset(c, 0, sizeof(*c));
    c->fd = -1;
}

/* --- sending ------------------------------------------------------------ */

static int send_all(rtsp_conn_t *c, const char *data, size_t len)
{
    /* Each call has its own 5 s budget, apart from any request deadline. A full socket buffer is
       waited out with POLLOUT; a send returning 0, any other error, a timeout or an interrupt
       fails the whole send. */
    mtime_t deadline = mdate() + CLOCK_FREQ * 5;
    while (len > 0)
    {
        ssize_t n = send(c->fd, data, len, MSG_NOSIGNAL);
        if (n > 0)
        {
            data += n;
            len -= n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            bool interrupted = false;
            if (wait_fd(c->fd, POLLOUT, remaining_ms(deadline), &interrupted) <= 0)
                return VLC_EGENERIC;
            continue;
        }
        return VLC_EGENERIC;
    }
    return VLC_SUCCESS;
}

static int send_request(rtsp_conn_t *c, const char *method, const char *url,
                        const char *extra, unsigned *cseq_out)
{
    /* Authorization stays NULL until a challenge has been taken. Headers follow the order CSeq,
       User-Agent, Session, Authorization, extra, and the last \r\n closes the header block, so
       extra must end its own lines with \r\n. */
    char *auth = rtsp_auth_header(c, method, url);
    char *session = NULL;
    if (c->session != NULL && asprintf(&session, "Session: %s\r\n", c->session) < 0)
        session = NULL;
    unsigned cseq = ++c->cseq;
    char *req;
    int len = asprintf(&req, "%s %s RTSP/1.0\r\nCSeq: %u\r\nUser-Agent: Kelvora\r\n%s%s%s\r\n",
                       method, url, cseq, session ? session : "", auth ? auth : "",
                       extra ? extra : "");
    free(auth);
    free(session);
    if (len < 0)
        return VLC_ENOMEM;
    msg_Dbg(c->obj, "sending %s %s (CSeq %u)", method, url, cseq);
    int ret = send_all(c, req, len);
    free(req);
    /* cseq_out is set even when the send failed. */
    if (cseq_out)
        *cseq_out = cseq;
    return ret;
}

int rtsp_conn_send(rtsp_conn_t *c, const char *method, const char *url,
                   const char *extra)
{
    return send_request(c, method, url, extra, NULL);
}

/* --- receiving ---------------------------------------------------------- */

/* Reads what the socket holds; RTSP_IO_OK when bytes came. */
static int fill(rtsp_conn_t *c)
{
    /* rtsp_conn_room makes space in buf first; its failure is passed through, e.g. RTSP_IO_GARBAGE
       when the held bytes already exceed the largest reply. */
    int room = rtsp_conn_room(c);
    if (room != RTSP_IO_OK)
        return room;
    ssize_t n = recv(c->fd, c->buf + c->buf_len, c->buf_size - c->buf_len, 0);
    /* Acknowledge at once: a server whose socket waits for our ACK before its
     * next small segment (Nagle) would otherwise stall on our delayed ACK. */
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
    if (n > 0)
    {
        c->buf_len += n;
        return RTSP_IO_OK;
    }
    if (n == 0)
        return RTSP_IO_CLOSED;
    /* EAGAIN means nothing is readable right now and maps to RTSP_IO_TIMEOUT, which callers treat
       as try again; any other error counts as a closed connection. */
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return RTSP_IO_TIMEOUT;
    return RTSP_IO_CLOSED;
}


/* Waits until a reply with the CSeq arrives. Replies to other requests (keep
 * alive) are dropped. */
static int read_reply(rtsp_conn_t *c, unsigned cseq, mtime_t deadline,
                      rtsp_frame_cb cb, void *opaque, rtsp_reply_t *reply)
{
    /* rtsp_conn_parse gives a negated io result for bad data, 1 for a reply, 2 for a server
       request, 3 for a frame already handed to cb, and 0 when buf holds no whole message. */
    for (;;)
    {
        rtsp_reply_t r = { 0 };
        int got = rtsp_conn_parse(c, &r, cb, opaque);
        if (got < 0)
            return -got;
        if (got == 1)
        {
            const char *h = rtsp_reply_header(&r, "CSeq");
            /* A reply without CSeq is taken as the awaited one. A reply to another CSeq is freed
               and skipped, e.g. CSeq 7 from a keep-alive while CSeq 8 is awaited. */
            if (h == NULL || strtoul(h, NULL, 10) == cseq)
            {
                *reply = r;
                return RTSP_IO_OK;
            }
            rtsp_reply_clean(&r);
            continue;
        }
        if (got > 1)
            continue;

        /* seen after every read, however fast bytes come that are no reply
         * (line ends, frames) */
        if (vlc_killed())
            return RTSP_IO_INTERRUPTED;
        if (mdate() >= deadline)
            return RTSP_IO_TIMEOUT;
        /* It waits for bytes only once buf holds no whole message, and never longer than what
           remains of the deadline. */
        bool interrupted = false;
        int n = wait_fd(c->fd, POLLIN, remaining_ms(deadline), &interrupted);
        if (n < 0)
            return interrupted ? RTSP_IO_INTERRUPTED : RTSP_IO_ERROR;
        if (n == 0)
            return RTSP_IO_TIMEOUT;
        int f = fill(c);
        /* After a wake-up, fill may find nothing to read; that is retried rather than treated as a
           timeout. */
        if (f == RTSP_IO_TIMEOUT)
            continue;
        if (f != RTSP_IO_OK)
            return f;
    }
}

int rtsp_conn_request(rtsp_conn_t *c, const char *method, const char *url,
                      const char *extra, mtime_t deadline,
                      rtsp_frame_cb cb, void *opaque, rtsp_reply_t *reply)
{
    /* reply is zeroed first so the caller may clean it whatever comes back. */
    memset(reply, 0, sizeof(*reply));
    /* At most two sends: the request, and one retry when a 401 carries a usable challenge and the
       address has a user. The retry shares the same deadline and gets its Authorization from the
       challenge just taken. A second 401, or one that cannot be answered, comes back as RTSP_IO_OK
       with status 401. */
    for (int attempt = 0; attempt < 2; attempt++)
    {
        unsigned cseq;
        /* Any send failure is reported as a closed connection. */
        if (send_request(c, method, url, extra, &cseq) != VLC_SUCCESS)
            return RTSP_IO_CLOSED;
        int ret = read_reply(c, cseq, deadline, cb, opaque, reply);
        if (ret != RTSP_IO_OK)
            return ret;
        if (reply->status != 401 || attempt > 0 || c->user == NULL
         || !rtsp_auth_take_challenge(c, reply))
            return RTSP_IO_OK;
        msg_Dbg(c->obj, "%s needs %s authentication", method, c->auth_scheme);
        rtsp_reply_clean(reply);
    }
    return RTSP_IO_OK;
}

/* Takes every whole message off buf without reading the socket: frames go to cb, server requests
   are dropped, and replies (to requests from rtsp_conn_send) are freed. It returns RTSP_IO_OK once
   more bytes are needed. */
static int drain(rtsp_conn_t *c, rtsp_frame_cb cb, void *opaque)
{
    for (;;)
    {
        rtsp_reply_t r = { 0 };
        int got = rtsp_conn_parse(c, &r, cb, opaque);
        if (got < 0)
            return -got;
        if (got == 0)
            return RTSP_IO_OK;
        if (got == 1)
            rtsp_reply_clean(&r);
    }
}

int rtsp_conn_pump(rtsp_conn_t *c, int timeout_ms, rtsp_frame_cb cb, void *opaque)
{
    /* frames may have come in behind the last reply */
    int ret = drain(c, cb, opaque);
    if (ret != RTSP_IO_OK)
        return ret;
    bool interrupted = false;
    /* timeout_ms covers only the wait for the first bytes; with 0 the pump returns RTSP_IO_TIMEOUT
       at once when nothing has arrived. */
    int n = wait_fd(c->fd, POLLIN, timeout_ms, &interrupted);
    if (n < 0)
        return interrupted ? RTSP_IO_INTERRUPTED : RTSP_IO_ERROR;
    if (n == 0)
        return RTSP_IO_TIMEOUT;
    /* bounded in rounds and in time, so that the input thread gets back to
     * its controls and deadlines; a stop ends it at once, however fast the
     * server sends */
    mtime_t until = mdate() + PUMP_MAX_TIME;
    /* At most 64 reads within 50 ms. The first read runs even if until has already passed, so
       readiness always leads to one read, and a read that finds the socket empty ends the pump
       with RTSP_IO_OK. */
    for (int rounds = 0; rounds < 64; rounds++)
    {
        if (vlc_killed())
            return RTSP_IO_INTERRUPTED;
        if (rounds > 0 && mdate() >= until)
            break;
        int f = fill(c);
        if (f == RTSP_IO_TIMEOUT)
            break;
        if (f != RTSP_IO_OK)
            return f;
        ret = drain(c, cb, opaque);
        if (ret != RTSP_IO_OK)
            return ret;
    }
    return RTSP_IO_OK;
}

int rtsp_conn_peer(rtsp_conn_t *c, struct sockaddr_storage *ss, socklen_t *len)
{
    *len = sizeof(*ss);
    return getpeername(c->fd, (struct sockaddr *)ss, len) == 0 ? VLC_SUCCESS : VLC_EGENERIC;
}

int rtsp_conn_local(rtsp_conn_t *c, struct sockaddr_storage *ss, socklen_t *len)
{
    *len = sizeof(*ss);
    return getsockname(c->fd, (struct sockaddr *)ss, len) == 0 ? VLC_SUCCESS : VLC_EGENERIC;
}
