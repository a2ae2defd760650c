#include "held_pictures.h"

/* The pictures held until the input has buffered span the playout delay
 * (100 ms unless set) and a little more: 64 MB is half a minute of a 16 Mbps
 * 4K camera, 2,048 pictures a minute at 30 a second. */
#define HELD_MAX_BYTES (64u << 20)
#define HELD_MAX_PICTURES 2048u

void held_drop(track_t *t)
{
    block_ChainRelease(t->first_picture);
    t->first_picture = NULL;
    t->held_bytes = 0;
    t->held_count = 0;
}

void held_start(track_t *t, block_t *au)
{
    held_drop(t);
    t->first_picture = au;
    t->held_bytes = au->i_buffer;
    t->held_count = 1;
}

void held_take(track_t *t, block_t *au)
{
    if (t->first_picture == NULL)
    {
        track_send(t, au);
        return;
    }
    if (t->held_count >= HELD_MAX_PICTURES || t->held_bytes + au->i_buffer > HELD_MAX_BYTES)
    {
        /* The input never buffers (the time does not move on): the pictures
         * start again at the next keyframe, as the ones held lead up to this
         * one and the ones after it. */
        msg_Warn(t->demux, "dropped %u pictures held for the start (%zu bytes), asking for a keyframe",
                 t->held_count + 1, t->held_bytes + au->i_buffer);
        held_drop(t);
        block_Release(au);
        t->clean = false;
        t->want_keyframe = t->dropped_over_cap = true;
        return;
    }
    block_ChainAppend(&t->first_picture, au);
    t->held_bytes += au->i_buffer;
    t->held_count++;
}

void held_release(track_t *t)
{
    block_t *b = t->first_picture;
    t->first_picture = NULL;
    while (b != NULL)
    {
        block_t *next = b->p_next;
        b->p_next = NULL;
        track_send(t, b);
        b = next;
    }
}
