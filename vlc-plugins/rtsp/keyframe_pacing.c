#include "keyframe_pacing.h"

#include <limits.h>

/* Keyframe requests: at most one a second, as a camera takes a picture or two
 * and the way back to answer, and a keyframe costs it (and the network) ten
 * times a picture. While the requests go unanswered (the camera keeps
 * sending what is dropped, or joins never find a whole keyframe), each waits
 * twice as long as the one before, up to 8 s: the request or its answer may
 * have been lost, but a camera that does not answer within seconds will not
 * answer more for being asked more often. */
#define KEYFRAME_MIN_INTERVAL CLOCK_FREQ
#define KEYFRAME_MAX_BACKOFF 3   /* doublings: 8 s */

static mtime_t interval(const track_t *t)
{
    unsigned n = t->keyframe_requests_unanswered;
    unsigned doublings = n > 1 ? n - 1 : 0;
    if (doublings > KEYFRAME_MAX_BACKOFF)
        doublings = KEYFRAME_MAX_BACKOFF;
    return KEYFRAME_MIN_INTERVAL << doublings;
}

bool track_keyframe_due(const track_t *t, mtime_t now)
{
    if (!t->want_keyframe && !(t->keyframe_asked && !t->clean))
        return false;
    return t->last_keyframe_request == 0 || now - t->last_keyframe_request >= interval(t);
}

void track_keyframe_asked(track_t *t, mtime_t now)
{
    t->want_keyframe = t->dropped_over_cap = false;
    t->keyframe_asked = !t->clean;
    t->last_keyframe_request = now;
    if (t->keyframe_requests_unanswered < UINT_MAX)
        t->keyframe_requests_unanswered++;
}

void track_keyframe_answered(track_t *t)
{
    t->keyframe_requests_unanswered = 0;
}
