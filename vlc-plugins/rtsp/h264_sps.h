/* Reading H.264's own bit syntax: the picture size a sequence parameter set
 * names, and where a slice starts. */
#ifndef KELVORA_H264_SPS_H
#define KELVORA_H264_SPS_H

#include <vlc_common.h>
#include <vlc_es.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The visible size of the pictures, from a sequence parameter set (a NAL unit
 * without its start code), so that whoever shows them knows it before the
 * first one is decoded; fmt is left alone unless the set is whole and its
 * sides are up to 16384. */
void h264_sps_size(es_format_t *fmt, const uint8_t *nal, size_t len);

/* first_mb_in_slice of a slice NAL unit; false when the NAL ends before the
 * number does. */
bool h264_first_mb(const uint8_t *nal, size_t len, unsigned *first_mb);

#endif
