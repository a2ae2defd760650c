/*
 * Parses a session description line by line into a list of media sections. For each section it
 * keeps the type, port and first payload type, plus that type's rtpmap, fmtp and control values;
 * it also keeps the session-level control. Attribute lines attach to the most recent m= line, and
 * those that come before any m= line can only set the session control. After all lines are read,
 * the known static payload types get their encodings and any clock rate still zero becomes 90000.
 * sdp_fmtp_param and sdp_control_url work from the parsed values, and sdp_clean frees everything
 * sdp_parse allocated.
 */
#ifndef _GNU_SOURCE
# define _GNU_SOURCE /* asprintf, strndup */
#endif
#include "sdp.h"

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Strips trailing CR, spaces and tabs, then leading spaces and tabs, and returns an allocated
   copy, or NULL if allocation fails. */
static char *dup_trim(const char *s, size_t len)
{
    while (len > 0 && (s[len - 1] == '\r' || s[len - 1] == ' ' || s[len - 1] == '\t'))
        len--;
    while (len > 0 && (*s == ' ' || *s == '\t'))
    {
        s++;
        len--;
    }
    return strndup(s, len);
}

static void set_attr(char **field, const char *value, size_t len)
{
    /* A repeated attribute replaces the earlier value, so the last one wins. */
    free(*field);
    *field = dup_trim(value, len);
}

/* "96 rest": the payload type and where the rest starts. The attribute is a
 * piece of the description, not a terminated string: nothing reads past len. */
static bool payload_prefix(const char *a, size_t len, int *pt, size_t *used)
{
    size_t i = 0;
    int v = 0;
    /* Reading stops once the value passes 999. For "12345 x", v reaches 1234 at the fourth digit
       and the fifth is not a blank, so the prefix is rejected; "96 H264/90000" gives 96 and used
       3. */
    while (i < len && a[i] >= '0' && a[i] <= '9' && v < 1000)
        v = v * 10 + (a[i++] - '0');
    if (i == 0 || (i < len && a[i] != ' ' && a[i] != '\t'))
        return false;
    while (i < len && (a[i] == ' ' || a[i] == '\t'))
        i++;
    *pt = v;
    *used = i;
    return true;
}

/* Fills rtpmap and fmtp only for the media's first payload type. */
static void media_attribute(sdp_media_t *m, const char *a, size_t len)
{
    if (len > 8 && !strncmp(a, "control:", 8))
    {
        set_attr(&m->control, a + 8, len - 8);
        return;
    }
    int pt;
    size_t consumed = 0;
    if (len > 7 && !strncmp(a, "rtpmap:", 7)
     && payload_prefix(a + 7, len - 7, &pt, &consumed) && pt == m->payload_type)
    {
        /* "96 H264/90000" splits into name H264 and rate 90000; with no third part, the channel
           count keeps its earlier value. */
        char *spec = dup_trim(a + 7 + consumed, len - 7 - consumed);
        if (spec == NULL)
            return;
        char *save = NULL;
        char *name = strtok_r(spec, "/", &save);
        char *rate = strtok_r(NULL, "/", &save);
        char *chans = strtok_r(NULL, "/", &save);
        if (name != NULL)
        {
            free(m->encoding);
            m->encoding = strdup(name);
        }
        if (rate != NULL)
            m->clock_rate = (unsigned)strtoul(rate, NULL, 10);
        if (chans != NULL)
            m->channels = (unsigned)strtoul(chans, NULL, 10);
        free(spec);
        return;
    }
    if (len > 5 && !strncmp(a, "fmtp:", 5)
     && payload_prefix(a + 5, len - 5, &pt, &consumed) && pt == m->payload_type)
        set_attr(&m->fmtp, a + 5 + consumed, len - 5 - consumed);
}

static void static_payload(sdp_media_t *m)
{
    /* Applies only when no rtpmap supplied an encoding; a failed strdup leaves the encoding NULL. */
    if (m->encoding != NULL)
        return;
    switch (m->payload_type)
    {
        case 0: m->encoding = strdup("PCMU"); m->clock_rate = 8000; m->channels = 1; break;
        case 8: m->encoding = strdup("PCMA"); m->clock_rate = 8000; m->channels = 1; break;
        case 33: m->encoding = strdup("MP2T"); m->clock_rate = 90000; break;
        default: break;
    }
}

int sdp_parse(sdp_t *sdp, const char *text)
{
    memset(sdp, 0, sizeof(*sdp));
    sdp_media_t *cur = NULL;
    const char *p = text;
    while (*p)
    {
        size_t len = strcspn(p, "\n");
        const char *line = p;
        p += len;
        if (*p == '\n')
            p++;
        if (len < 2 || line[1] != '=')
            continue;
        const char *v = line + 2;
        size_t vlen = len - 2;
        if (vlen > 0 && v[vlen - 1] == '\r')
            vlen--;
        if (line[0] == 'm')
        {
            /* A description may list thousands of streams: the array grows
             * by doubling, not by one. */
            if ((sdp->count & (sdp->count - 1)) == 0)
            {
                size_t capacity = sdp->count < 4 ? 4 : 2 * sdp->count;
                sdp_media_t *medias = realloc(sdp->medias, capacity * sizeof(*medias));
                if (medias == NULL)
                    break;
                sdp->medias = medias;
            }
            cur = &sdp->medias[sdp->count++];
            memset(cur, 0, sizeof(*cur));
            /* payload_prefix never yields -1, so an m= line without a format takes no rtpmap or
               fmtp. */
            cur->payload_type = -1;
            char *copy = strndup(v, vlen);
            if (copy == NULL)
                continue;
            char *save = NULL;
            char *media = strtok_r(copy, " ", &save);
            char *port = strtok_r(NULL, " ", &save);
            strtok_r(NULL, " ", &save); /* protocol */
            char *fmt = strtok_r(NULL, " ", &save);
            cur->media = strdup(media ? media : "");
            cur->port = port ? (unsigned)strtoul(port, NULL, 10) : 0;
            if (fmt != NULL)
                cur->payload_type = atoi(fmt);
            free(copy);
        }
        else if (line[0] == 'a')
        {
            if (cur != NULL)
                media_attribute(cur, v, vlen);
            else if (vlen > 8 && !strncmp(v, "control:", 8))
                set_attr(&sdp->control, v + 8, vlen - 8);
        }
    }
    for (size_t i = 0; i < sdp->count; i++)
    {
        static_payload(&sdp->medias[i]);
        if (sdp->medias[i].clock_rate == 0)
            sdp->medias[i].clock_rate = 90000;
    }
    return sdp->count > 0 ? 0 : -1;
}

void sdp_clean(sdp_t *sdp)
{
    for (size_t i = 0; i < sdp->count; i++)
    {
        free(sdp->medias[i].media);
        free(sdp->medias[i].encoding);
        free(sdp->medias[i].fmtp);
        free(sdp->medias[i].control);
    }
    free(sdp->medias);
    free(sdp->control);
    /* Zeroing means a second sdp_clean on the same struct frees only NULL pointers. */
    memset(sdp, 0, sizeof(*sdp));
}

char *sdp_fmtp_param(const char *fmtp, const char *key)
{
    if (fmtp == NULL)
        return NULL;
    size_t key_len = strlen(key);
    const char *p = fmtp;
    while (*p)
    {
        while (*p == ' ' || *p == ';')
            p++;
        size_t len = strcspn(p, ";");
        const char *eq = memchr(p, '=', len);
        /* The key must equal the whole text before '=', ignoring case. In "a=1; b=2" the key "b"
           gives "2", but "b =2" would not match because of the space. */
        if (eq != NULL && (size_t)(eq - p) == key_len && !strncasecmp(p, key, key_len))
            return dup_trim(eq + 1, len - (eq + 1 - p));
        p += len;
    }
    return NULL;
}

char *sdp_control_url(const char *base, const char *control)
{
    /* An empty, missing or "*" control refers to the base itself, and a value containing "://" is
       already absolute. */
    if (control == NULL || *control == '\0' || !strcmp(control, "*"))
        return strdup(base);
    if (strstr(control, "://") != NULL)
        return strdup(control);
    size_t base_len = strlen(base);
    bool slash = base_len > 0 && base[base_len - 1] == '/';
    char *out;
    if (asprintf(&out, "%s%s%s", base, slash ? "" : "/", control) < 0)
        return NULL;
    return out;
}
