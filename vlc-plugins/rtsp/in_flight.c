#include "in_flight.h"

#include <stdlib.h>

/* A camera's clock follows the wall clock: its stream is ahead of it only by
 * the jitter of the way (tens of milliseconds) or a burst after a stall,
 * which then brings it back to time. Three seconds is thirty times the
 * playout delay and still holds only seconds of pictures in the decoder's
 * queue. A clock that drifts as cheap crystals do (well under 0.1 %) never
 * reaches it: the bound grows by a thousandth of the time played. A camera
 * that runs fast, whose timestamps leap, or that sends whole keyframes as
 * fast as the socket takes them passes it within seconds. */
#define MAX_LEAD (3 * CLOCK_FREQ)
#define DRIFT_ALLOWANCE 1000
/* The bytes the decoder may have waiting: the held pictures' cap. A unit
 * counts for at least a second after it went on, so that a camera on time
 * but sending more than any (64 MB a second, sixteen times a 4K camera's
 * highest rate) passes it too, rather than the decoder's own 400 MB queue.
 * Units: 8,192 a second is a picture stream at any frame rate, and the
 * packets of an 80 Mbps transport stream. */
#define MAX_BYTES (64u << 20)
#define MAX_UNITS 8192u
#define MIN_HOLD CLOCK_FREQ

static mtime_t lead(const in_flight_t *f, mtime_t pts, mtime_t now)
{
    return (pts - f->anchor_pts) - (now - f->anchor_wall);
}

static mtime_t max_lead(const in_flight_t *f, mtime_t now)
{
    return MAX_LEAD + (now - f->anchor_wall) / DRIFT_ALLOWANCE;
}

bool in_flight_ahead(const in_flight_t *f, mtime_t pts, mtime_t now)
{
    return f->anchored && lead(f, pts, now) > max_lead(f, now);
}

static void expire(in_flight_t *f, mtime_t now)
{
    while (f->count > 0 && f->units[f->head].due <= now)
    {
        f->bytes -= f->units[f->head].bytes;
        f->head = (f->head + 1) % MAX_UNITS;
        f->count--;
    }
}

bool in_flight_admit(in_flight_t *f, mtime_t pts, size_t bytes, mtime_t now)
{
    if (f->units == NULL)
    {
        f->units = malloc(MAX_UNITS * sizeof(*f->units));
        if (f->units == NULL)
            return false;
    }
    if (!f->anchored || lead(f, pts, now) < 0)
    {
        /* from here on, the stream may run ahead by the bound at most */
        f->anchored = true;
        f->anchor_pts = pts;
        f->anchor_wall = now;
    }
    expire(f, now);
    mtime_t ahead = lead(f, pts, now);
    if (ahead > max_lead(f, now) || f->count >= MAX_UNITS || bytes > MAX_BYTES - f->bytes)
    {
        f->over = true;
        return false;
    }
    f->over = false;
    unsigned tail = (f->head + f->count) % MAX_UNITS;
    f->units[tail].due = now + (ahead > MIN_HOLD ? ahead : MIN_HOLD);
    f->units[tail].bytes = bytes;
    f->count++;
    f->bytes += bytes;
    return true;
}

void in_flight_restart(in_flight_t *f)
{
    f->anchored = false;
    f->head = f->count = 0;
    f->bytes = 0;
}

void in_flight_clean(in_flight_t *f)
{
    free(f->units);
    f->units = NULL;
    in_flight_restart(f);
}
