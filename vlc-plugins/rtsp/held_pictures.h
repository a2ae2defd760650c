/* The pictures held from the first one shown until the input has buffered,
 * so that the first is due then like the others. */
#ifndef KELVORA_HELD_PICTURES_H
#define KELVORA_HELD_PICTURES_H

#include "rtp_tracks.h"

/* Holds the first picture of a stream (a whole keyframe or recovery point). */
void held_start(track_t *, block_t *first);
/* Hands a picture after the first on: to the decoder once the held ones have
 * gone, else behind them; past the caps, they are all dropped and the stream
 * starts again at a keyframe. */
void held_take(track_t *, block_t *);
/* Hands every picture held to the decoder, in order. */
void held_release(track_t *);
/* Drops every picture held: the stream starts again at a keyframe. */
void held_drop(track_t *);

#endif
