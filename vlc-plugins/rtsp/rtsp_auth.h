/* Answers to RTSP authentication challenges. */
#ifndef KELVORA_RTSP_AUTH_H
#define KELVORA_RTSP_AUTH_H

#include "rtsp_conn.h"

/* Takes the strongest challenge (Digest over Basic) of a 401 reply; false when
 * none is usable. */
bool rtsp_auth_take_challenge(rtsp_conn_t *, const rtsp_reply_t *);

/* The "Authorization: ...\r\n" line for a request, or NULL before any
 * challenge or without a user. */
char *rtsp_auth_header(rtsp_conn_t *, const char *method, const char *uri);

#endif
