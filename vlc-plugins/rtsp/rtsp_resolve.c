#include "rtsp_resolve.h"

#include <vlc_interrupt.h>

#include <errno.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

/* A lookup runs in a thread of its own, which no stop can end: a resolver
 * that never answers would hold the input, and with it the player's stop, for
 * as long as its retries take (a minute and more). The access waits in steps
 * instead, and leaves a lookup it gives up on to finish on its own; that
 * thread then frees it. At most MAX_LOOKUPS run at once (as many as the C
 * library's asynchronous lookups would): a further one waits for a place,
 * under the same stop and deadline. */
#define RESOLVE_STEP (CLOCK_FREQ / 20)
#define MAX_LOOKUPS 20

struct lookup
{
    struct addrinfo hints;
    struct addrinfo *result;
    int error;
    int error_errno;        /* errno of the lookup's thread, for EAI_SYSTEM */
    bool done;
    bool abandoned;         /* the thread frees it */
    char service[8];
    char host[];
};

/* One lock and one condition for every lookup: they are few, and short. */
static pthread_mutex_t lookups_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t lookups_changed;
static pthread_once_t lookups_once = PTHREAD_ONCE_INIT;
static unsigned lookups_running;

static void lookups_init(void)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&lookups_changed, &attr);
    pthread_condattr_destroy(&attr);
}

static void *lookup_run(void *data)
{
    struct lookup *l = data;
    struct addrinfo *result = NULL;
    int error = getaddrinfo(l->host, l->service, &l->hints, &result);
    int error_errno = errno;

    pthread_mutex_lock(&lookups_lock);
    lookups_running--;
    bool abandoned = l->abandoned;
    if (!abandoned)
    {
        l->result = result;
        l->error = error;
        l->error_errno = error_errno;
        l->done = true;
    }
    pthread_cond_broadcast(&lookups_changed);
    pthread_mutex_unlock(&lookups_lock);

    if (abandoned)
    {
        if (result != NULL)
            freeaddrinfo(result);
        free(l);
    }
    return NULL;
}

/* Waits on the lookups' condition, with the lock held, for at most one step
 * and never past the deadline. 0, or the error the wait ends with: EINTR
 * when the input was stopped, EAGAIN when the deadline passed. */
static int wait_step(mtime_t deadline)
{
    if (vlc_killed())
        return EINTR;
    mtime_t left = deadline - mdate();
    if (left <= 0)
        return EAGAIN;
    if (left > RESOLVE_STEP)
        left = RESOLVE_STEP;
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    long long nsec = until.tv_nsec + (long long)left * 1000;
    until.tv_sec += nsec / 1000000000;
    until.tv_nsec = nsec % 1000000000;
    pthread_cond_timedwait(&lookups_changed, &lookups_lock, &until);
    return 0;
}

static int wait_failed(int why)
{
    if (why == EINTR)
    {
        errno = EINTR;
        return EAI_SYSTEM;
    }
    return EAI_AGAIN;
}

int rtsp_resolve(const char *host, unsigned port, mtime_t deadline, struct addrinfo **res)
{
    pthread_once(&lookups_once, lookups_init);
    *res = NULL;
    size_t len = strlen(host);
    struct lookup *l = calloc(1, sizeof(*l) + len + 1);
    if (l == NULL)
        return EAI_MEMORY;
    memcpy(l->host, host, len + 1);
    snprintf(l->service, sizeof(l->service), "%u", port);
    l->hints.ai_socktype = SOCK_STREAM;
    l->hints.ai_protocol = IPPROTO_TCP;

    pthread_mutex_lock(&lookups_lock);
    int why = 0;
    while (lookups_running >= MAX_LOOKUPS && why == 0)
        why = wait_step(deadline);
    if (why != 0)
    {
        pthread_mutex_unlock(&lookups_lock);
        free(l);
        return wait_failed(why);
    }

    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int started = pthread_create(&thread, &attr, lookup_run, l);
    pthread_attr_destroy(&attr);
    if (started != 0)
    {
        pthread_mutex_unlock(&lookups_lock);
        free(l);
        return EAI_AGAIN;
    }
    lookups_running++;

    while (!l->done && why == 0)
        why = wait_step(deadline);
    if (!l->done)
    {
        l->abandoned = true;
        pthread_mutex_unlock(&lookups_lock);
        return wait_failed(why);
    }
    pthread_mutex_unlock(&lookups_lock);

    int ret = l->error;
    if (ret == 0)
        *res = l->result;
    else if (ret == EAI_SYSTEM)
        errno = l->error_errno;
    free(l);
    return ret;
}
