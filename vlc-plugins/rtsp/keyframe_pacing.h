/* When a stream asks its camera for a keyframe over RTCP. */
#ifndef KELVORA_KEYFRAME_PACING_H
#define KELVORA_KEYFRAME_PACING_H

#include "rtp_tracks.h"

/* Whether RTCP should carry a keyframe request now: the stream joined between
 * keyframes or lost a picture, and the last request is far enough back (further
 * while the requests go unanswered). */
bool track_keyframe_due(const track_t *, mtime_t now);
/* Notes that a keyframe request went out. */
void track_keyframe_asked(track_t *, mtime_t now);
/* Notes that a keyframe came: the next request goes out at the usual pace. */
void track_keyframe_answered(track_t *);

#endif
