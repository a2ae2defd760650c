/*
 * Turns the a=fmtp parameter string into decoder setup: H.264 parameter sets become
 * start-code-prefixed extra data plus a picture size, an AAC config in hexadecimal becomes extra
 * data, and a number parameter is read with a default. Each function takes its value from
 * sdp_fmtp_param as a heap copy and frees it before returning.
 */
#include "fmtp.h"
#include "h264_sps.h"
#include "sdp.h"

#include <vlc_strings.h>

#include <stdlib.h>
#include <string.h>

static const uint8_t start_code[4] = { 0, 0, 0, 1 };

/* "Z0LAHtkA...,aM4..." -> the parameter sets, each behind a start code, so
 * that the decoder starts from the description instead of probing. */
void h264_extra(es_format_t *fmt, const char *fmtp)
{
    /* strtok_r cuts this heap copy in place at each comma. */
    char *sets = sdp_fmtp_param(fmtp, "sprop-parameter-sets");
    if (sets == NULL)
        return;
    uint8_t *extra = NULL;
    size_t extra_len = 0;
    char *save = NULL;
    for (char *set = strtok_r(sets, ",", &save); set != NULL; set = strtok_r(NULL, ",", &save))
    {
        uint8_t *nal = NULL;
        /* A set that decodes to nothing is skipped; nal is freed either way below. */
        size_t len = vlc_b64_decode_binary(&nal, set);
        if (len > 0)
        {
            /* Every set is offered; h264_sps_size ignores all but an SPS. */
            h264_sps_size(fmt, nal, len);
            /* When growing fails, this set is skipped and the sets already copied are kept. */
            uint8_t *grown = realloc(extra, extra_len + 4 + len);
            if (grown != NULL)
            {
                extra = grown;
                memcpy(extra + extra_len, start_code, 4);
                memcpy(extra + extra_len + 4, nal, len);
                extra_len += 4 + len;
            }
        }
        free(nal);
    }
    free(sets);
    fmt->p_extra = extra;
    fmt->i_extra = (int)extra_len;
}

static int hex_value(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

void aac_extra(es_format_t *fmt, const char *fmtp)
{
    char *config = sdp_fmtp_param(fmtp, "config");
    if (config == NULL)
        return;
    /* Two digits per byte, so a trailing odd digit is ignored: "1210" gives 0x12 0x10, and "121"
       gives 0x12. */
    size_t len = strlen(config) / 2;
    uint8_t *extra = malloc(len ? len : 1);
    size_t n = 0;
    for (size_t i = 0; extra != NULL && i < len; i++)
    {
        int hi = hex_value(config[2 * i]), lo = hex_value(config[2 * i + 1]);
        /* The first pair that is not hexadecimal ends the data: "12zz10" keeps one byte. */
        if (hi < 0 || lo < 0)
            break;
        extra[n++] = (uint8_t)(hi << 4 | lo);
    }
    free(config);
    /* Nothing decoded leaves fmt as it was. */
    if (n == 0)
    {
        free(extra);
        return;
    }
    fmt->p_extra = extra;
    fmt->i_extra = (int)n;
}

unsigned fmtp_uint(const char *fmtp, const char *key, unsigned def)
{
    char *v = sdp_fmtp_param(fmtp, key);
    if (v == NULL)
        return def;
    /* Text that is not a number gives 0, not def. */
    unsigned out = (unsigned)strtoul(v, NULL, 10);
    free(v);
    return out;
}
