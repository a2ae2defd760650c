/*
 * Reads H.264 bit syntax through a small most-significant-bit-first reader whose reads past the
 * end give zero bits without advancing. h264_sps_size strips emulation prevention bytes from an
 * SPS, walks its fields up to frame cropping and stores the visible size, while h264_first_mb
 * reads only the first Exp-Golomb number of a slice.
 */
#include "h264_sps.h"

#include <stdlib.h>

/* --- the picture size an SPS names ----------------------------------------- */

typedef struct
{
    /* bit is the index of the next bit to read, counted from the top bit of data[0]. */
    uint8_t *data;
    size_t size, bit;
} bits_t;

static unsigned read_bit(bits_t *b)
{
    if (b->bit >= 8 * b->size)
        return 0;
    unsigned v = (b->data[b->bit / 8] >> (7 - b->bit % 8)) & 1;
    b->bit++;
    return v;
}

static unsigned read_u(bits_t *b, unsigned n)
{
    unsigned v = 0;
    while (n--)
        v = v << 1 | read_bit(b);
    return v;
}

/* Counts zero bits up to the first 1 (which is consumed), then reads that many more: bits 00101
   give zeros 2, suffix 01, so 3 + 1 = 4. */
static unsigned read_ue(bits_t *b)
{
    unsigned zeros = 0;
    while (!read_bit(b) && zeros < 31 && b->bit < 8 * b->size)
        zeros++;
    return (1u << zeros) - 1 + read_u(b, zeros);
}

/* Only the signed deltas are read, and next is tracked solely because a zero next ends the list
   early; codes map 1 to +1, 2 to -1, 3 to +2. */
static void skip_scaling_list(bits_t *b, int count)
{
    int last = 8, next = 8;
    for (int i = 0; i < count && next != 0; i++)
    {
        unsigned code = read_ue(b);
        int delta = code & 1 ? (int)((code + 1) / 2) : -(int)(code / 2);
        next = (last + delta + 256) % 256;
        last = next ? next : last;
    }
}

/* The visible size of the pictures, from a sequence parameter set, so that
 * whoever shows them knows it before the first one is decoded. */
void h264_sps_size(es_format_t *fmt, const uint8_t *nal, size_t len)
{
    /* The low five header bits are the NAL type and 7 is an SPS; fewer than four bytes cannot hold
       the profile, constraints and level. */
    if (len < 4 || (nal[0] & 0x1f) != 7)
        return;
    /* without the emulation prevention bytes */
    uint8_t *rbsp = malloc(len);
    if (rbsp == NULL)
        return;
    size_t n = 0;
    /* Starts after the one-byte header; 00 00 03 01 becomes 00 00 01. */
    for (size_t i = 1; i < len; i++)
    {
        if (i + 2 < len && nal[i] == 0 && nal[i + 1] == 0 && nal[i + 2] == 3)
        {
            rbsp[n++] = 0;
            rbsp[n++] = 0;
            i += 2;
            continue;
        }
        rbsp[n++] = nal[i];
    }
    bits_t b = { rbsp, n, 0 };
    unsigned profile = read_u(&b, 8);
    read_u(&b, 16);     /* constraints, level */
    read_ue(&b);        /* sps id */
    unsigned chroma = 1;
    /* Only these profiles carry chroma format, bit depths and scaling matrices; the rest imply
       chroma 1. */
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44
     || profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138
     || profile == 139 || profile == 134 || profile == 135)
    {
        chroma = read_ue(&b);
        /* The separate colour plane flag exists only for chroma 3. */
        if (chroma == 3)
            read_bit(&b);
        /* Luma and chroma bit depths, then the transform bypass flag. */
        read_ue(&b);
        read_ue(&b);
        read_bit(&b);
        /* Eight lists, or twelve for chroma 3; the first six are 4x4 (16 values), the rest 8x8
           (64). */
        if (read_bit(&b))
            for (int i = 0; i < (chroma != 3 ? 8 : 12); i++)
                if (read_bit(&b))
                    skip_scaling_list(&b, i < 6 ? 16 : 64);
    }
    read_ue(&b);        /* log2 max frame num */
    unsigned poc_type = read_ue(&b);
    if (poc_type == 0)
        read_ue(&b);
    else if (poc_type == 1)
    {
        read_bit(&b);
        read_ue(&b);
        read_ue(&b);
        unsigned cycle = read_ue(&b);
        for (unsigned i = 0; i < cycle && i < 256; i++)
            read_ue(&b);
    }
    read_ue(&b);        /* reference frames */
    read_bit(&b);
    /* Macroblocks minus one, times 16: 119 gives 1920. */
    unsigned width = (read_ue(&b) + 1) * 16;
    unsigned map_units = read_ue(&b) + 1;
    unsigned frame_mbs_only = read_bit(&b);
    /* Without frame_mbs_only a map unit is a field pair, so the height doubles; 67 gives 1088 when
       progressive. */
    unsigned height = (2 - frame_mbs_only) * map_units * 16;
    if (!frame_mbs_only)
        read_bit(&b);
    read_bit(&b);
    if (read_bit(&b))
    {
        /* Crop units follow chroma subsampling: with chroma 1 progressive they are 2 by 2, so a
           bottom offset of 4 turns 1088 into 1080. */
        unsigned unit_x = chroma == 0 || chroma == 3 ? 1 : 2;
        unsigned unit_y = (chroma == 1 ? 2 : 1) * (2 - frame_mbs_only);
        unsigned left = read_ue(&b), right = read_ue(&b);
        unsigned top = read_ue(&b), bottom = read_ue(&b);
        /* A crop that would take the whole picture is ignored. */
        if ((left + right) * unit_x < width && (top + bottom) * unit_y < height)
        {
            width -= (left + right) * unit_x;
            height -= (top + bottom) * unit_y;
        }
    }
    free(rbsp);
    if (b.bit > 8 * b.size || width > 16384 || height > 16384)
        return;
    fmt->video.i_width = fmt->video.i_visible_width = width;
    fmt->video.i_height = fmt->video.i_visible_height = height;
}

/* first_mb_in_slice, the slice header's first field: an Exp-Golomb number
 * right after the NAL header, whose few bytes may hold an emulation
 * prevention byte. False when the NAL ends before the number does. */
bool h264_first_mb(const uint8_t *nal, size_t len, unsigned *first_mb)
{
    /* Eight payload bytes hold any number with up to 31 leading zeros, so only those are copied,
       dropping the 03 after two zeros. */
    uint8_t rbsp[8];
    size_t n = 0;
    unsigned zeros = 0;
    for (size_t i = 1; i < len && n < sizeof(rbsp); i++)
    {
        if (zeros >= 2 && nal[i] == 3)
        {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp[n++] = nal[i];
    }
    bits_t b = { rbsp, n, 0 };
    unsigned leading = 0;
    while (b.bit < 8 * n && !read_bit(&b))
        leading++;
    /* Too many zeros, a suffix running past the copied bytes, or all-zero bits fail: 0x88 gives 0,
       and 0x40 gives 1. */
    if (leading > 31 || b.bit + leading > 8 * n || (b.bit == 8 * n && leading == 8 * n))
        return false;
    *first_mb = (unsigned)((1ull << leading) - 1 + read_u(&b, leading));
    return true;
}
