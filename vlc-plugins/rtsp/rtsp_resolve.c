#include "rtsp_resolve.h"

#include <vlc_interrupt.h>

#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

/* A lookup runs in the C library's own thread (getaddrinfo_a), which no stop
 * can end: a resolver that never answers would hold the input, and with it
 * the player's stop, for as long as its retries take (a minute and more).
 * The access waits in steps instead, and leaves a lookup it gives up on to
 * finish on its own; its answer is freed by a later lookup, or stays
 * reachable from here until the process ends. */
#define RESOLVE_STEP (CLOCK_FREQ / 20)

struct lookup
{
    struct gaicb cb;
    struct addrinfo hints;
    struct lookup *next;    /* among the abandoned ones */
    char service[8];
    char host[];
};

static vlc_mutex_t abandoned_lock = VLC_STATIC_MUTEX;
static struct lookup *abandoned;

static void lookup_free(struct lookup *l)
{
    if (l->cb.ar_result != NULL)
        freeaddrinfo(l->cb.ar_result);
    free(l);
}

static void reap_abandoned(void)
{
    vlc_mutex_lock(&abandoned_lock);
    for (struct lookup **p = &abandoned; *p != NULL;)
    {
        struct lookup *l = *p;
        if (gai_error(&l->cb) == EAI_INPROGRESS)
        {
            p = &l->next;
            continue;
        }
        *p = l->next;
        lookup_free(l);
    }
    vlc_mutex_unlock(&abandoned_lock);
}

static void abandon(struct lookup *l)
{
    if (gai_cancel(&l->cb) == EAI_CANCELED)
    {
        lookup_free(l);
        return;
    }
    vlc_mutex_lock(&abandoned_lock);
    l->next = abandoned;
    abandoned = l;
    vlc_mutex_unlock(&abandoned_lock);
}

int rtsp_resolve(const char *host, unsigned port, mtime_t deadline, struct addrinfo **res)
{
    reap_abandoned();
    size_t len = strlen(host);
    struct lookup *l = calloc(1, sizeof(*l) + len + 1);
    if (l == NULL)
        return EAI_MEMORY;
    memcpy(l->host, host, len + 1);
    snprintf(l->service, sizeof(l->service), "%u", port);
    l->hints.ai_socktype = SOCK_STREAM;
    l->hints.ai_protocol = IPPROTO_TCP;
    l->cb.ar_name = l->host;
    l->cb.ar_service = l->service;
    l->cb.ar_request = &l->hints;

    struct gaicb *list[1] = { &l->cb };
    int ret = getaddrinfo_a(GAI_NOWAIT, list, 1, NULL);
    if (ret != 0)
    {
        free(l);
        return ret;
    }
    while ((ret = gai_error(&l->cb)) == EAI_INPROGRESS)
    {
        if (vlc_killed())
        {
            abandon(l);
            errno = EINTR;
            return EAI_SYSTEM;
        }
        mtime_t left = deadline - mdate();
        if (left <= 0)
        {
            abandon(l);
            return EAI_AGAIN;
        }
        if (left > RESOLVE_STEP)
            left = RESOLVE_STEP;
        struct timespec step = { 0, (long)left * 1000 };
        const struct gaicb *wait[1] = { &l->cb };
        gai_suspend(wait, 1, &step);
    }
    *res = ret == 0 ? l->cb.ar_result : NULL;
    if (ret == 0)
        l->cb.ar_result = NULL;
    lookup_free(l);
    return ret;
}
