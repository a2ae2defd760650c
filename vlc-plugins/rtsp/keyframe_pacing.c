#include "keyframe_pacing.h"

/* Keyframe requests: no closer together than a picture or two at the
 * camera's end and the way back; while joining, asked again only when no
 * keyframe came for longer than a camera takes to answer, as the request or
 * its answer may have been lost on the way. */
#define KEYFRAME_REQUEST_INTERVAL (CLOCK_FREQ * 3 / 10)
#define KEYFRAME_RETRY_INTERVAL CLOCK_FREQ

bool track_keyframe_due(const track_t *t, mtime_t now)
{
    mtime_t since = now - t->last_keyframe_request;
    if (t->want_keyframe)
        return since >= KEYFRAME_REQUEST_INTERVAL;
    return t->keyframe_asked && !t->clean && since >= KEYFRAME_RETRY_INTERVAL;
}

void track_keyframe_asked(track_t *t, mtime_t now)
{
    t->want_keyframe = t->dropped_over_cap = false;
    t->keyframe_asked = !t->clean;
    t->last_keyframe_request = now;
}
