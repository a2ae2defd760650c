/* The RTSP control connection: requests, replies, interleaved frames, auth. */
#ifndef KELVORA_RTSP_CONN_H
#define KELVORA_RTSP_CONN_H

#include <vlc_common.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>

typedef struct
{
    int status;        /* RTSP status code; 0 when no reply came */
    char *reason;      /* "404 Stream Not Found": code and reason phrase */
    size_t header_count;
    char **names;
    char **values;
    char *body;        /* zero-terminated; NULL without a body */
    size_t body_len;
} rtsp_reply_t;

void rtsp_reply_clean(rtsp_reply_t *);
/* First value of the header (case-insensitive name), or NULL. */
const char *rtsp_reply_header(const rtsp_reply_t *, const char *name);

/* Receives a frame that arrived inside the connection ('$' framing). */
typedef void (*rtsp_frame_cb)(void *opaque, uint8_t channel,
                              const uint8_t *data, size_t len);

enum rtsp_io_result
{
    RTSP_IO_OK = 0,
    RTSP_IO_TIMEOUT,    /* nothing usable before the deadline */
    RTSP_IO_CLOSED,     /* the peer closed or reset the connection */
    RTSP_IO_GARBAGE,    /* bytes that are neither a reply nor a frame */
    RTSP_IO_INTERRUPTED,/* the input is being stopped */
    RTSP_IO_ERROR,
};

typedef struct rtsp_conn
{
    vlc_object_t *obj;
    int fd;
    char *url;          /* request URL without user information */
    char *user;
    char *password;
    unsigned cseq;
    char *session;      /* Session header value without parameters */
    unsigned session_timeout; /* seconds, from the Session header */

    /* Authorization built from the last challenge */
    char *auth_scheme;  /* "Basic" or "Digest" */
    char *realm;
    char *nonce;
    char *opaque;
    bool qop_auth;
    unsigned nc;

    /* received and not yet taken: buf[buf_start, buf_len) */
    uint8_t *buf;
    size_t buf_start, buf_len, buf_size;
    size_t header_scanned;  /* of it, looked through for a header's end */
} rtsp_conn_t;

/* Connects to the URL's host and port (554 by default); the deadline is an
 * absolute mdate(). Sets TCP_NODELAY: interleaved RTP must not wait behind
 * Nagle's algorithm. On failure, why holds the reason; it is empty when the
 * input was interrupted. */
int rtsp_conn_open(rtsp_conn_t *, vlc_object_t *, const char *url,
                   mtime_t deadline, char *why, size_t why_size);
void rtsp_conn_close(rtsp_conn_t *);

/* Sends one request (CSeq, Session and Authorization added) and waits for its
 * reply until the deadline, handing interleaved frames to cb meanwhile. A 401
 * with a challenge is answered once with the URL's credentials. extra_headers
 * are "Name: value\r\n" lines or NULL. */
int rtsp_conn_request(rtsp_conn_t *, const char *method, const char *url,
                      const char *extra_headers, mtime_t deadline,
                      rtsp_frame_cb cb, void *opaque, rtsp_reply_t *reply);

/* Sends a request without waiting for its reply. */
int rtsp_conn_send(rtsp_conn_t *, const char *method, const char *url,
                   const char *extra_headers);

/* Reads what has arrived (waiting up to timeout_ms for the first bytes),
 * hands out complete frames and drops replies to requests sent with
 * rtsp_conn_send. */
int rtsp_conn_pump(rtsp_conn_t *, int timeout_ms, rtsp_frame_cb cb, void *opaque);

/* Takes one message off what has been received (buf): 1 with a reply, 2 for a
 * request of the server (dropped), 3 for a frame handed to cb, 0 when more
 * bytes are needed, or -RTSP_IO_GARBAGE. */
int rtsp_conn_parse(rtsp_conn_t *, rtsp_reply_t *, rtsp_frame_cb cb, void *opaque);
/* Makes room in buf for at least 4 KB more: RTSP_IO_OK, RTSP_IO_GARBAGE when
 * what is held already passes the largest reply, or RTSP_IO_ERROR. */
int rtsp_conn_room(rtsp_conn_t *);

/* Address of the connection's peer, for the datagrams sent over UDP. */
int rtsp_conn_peer(rtsp_conn_t *, struct sockaddr_storage *, socklen_t *);
/* Local address of the connection, for binding the UDP sockets. */
int rtsp_conn_local(rtsp_conn_t *, struct sockaddr_storage *, socklen_t *);

#endif
