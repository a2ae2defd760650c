/* What a stream has handed on towards its decoder and the decoder has not
 * caught up with yet, bounded after the first picture as the held pictures
 * are before it: how far the stream's clock has run ahead of the wall clock,
 * and the bytes. */
#ifndef KELVORA_IN_FLIGHT_H
#define KELVORA_IN_FLIGHT_H

#include <vlc_common.h>

#include <stdbool.h>
#include <stddef.h>

typedef struct
{
    mtime_t due;    /* when it has been shown, at the latest */
    size_t bytes;
} in_flight_unit_t;

typedef struct
{
    bool anchored;
    mtime_t anchor_pts, anchor_wall;  /* a time the stream was not ahead */
    in_flight_unit_t *units;          /* a ring, in the order handed on */
    unsigned head, count;
    size_t bytes;
    bool over;                        /* the last unit passed a bound */
} in_flight_t;

/* Whether a unit of the stream's time pts is further ahead of the wall clock
 * than any camera gets; false before the stream's first unit. */
bool in_flight_ahead(const in_flight_t *, mtime_t pts, mtime_t now);
/* Counts a unit of that time and size as handed on; false, counting nothing,
 * when it would pass a bound. */
bool in_flight_admit(in_flight_t *, mtime_t pts, size_t bytes, mtime_t now);
/* The decoders were emptied: the stream's clock is measured anew from its
 * next unit. */
void in_flight_restart(in_flight_t *);
void in_flight_clean(in_flight_t *);

#endif
