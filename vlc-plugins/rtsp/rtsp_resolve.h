/* Name resolution that a stop or a deadline ends. */
#ifndef KELVORA_RTSP_RESOLVE_H
#define KELVORA_RTSP_RESOLVE_H

#include <vlc_common.h>

#include <netdb.h>

/* The TCP addresses of host:port. 0 with *res (freeaddrinfo() it), else a
 * getaddrinfo() error: EAI_AGAIN when the deadline (an absolute mdate())
 * passed first, EAI_SYSTEM with errno EINTR when the input was stopped. */
int rtsp_resolve(const char *host, unsigned port, mtime_t deadline, struct addrinfo **res);

#endif
