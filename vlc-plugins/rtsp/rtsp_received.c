/* What the connection received: its buffer, and the messages taken off it. */
#include "rtsp_conn.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#define RTSP_MAX_HEADER (64 * 1024)
#define RTSP_MAX_BODY   (1024 * 1024)

void rtsp_reply_clean(rtsp_reply_t *r)
{
    free(r->reason);
    for (size_t i = 0; i < r->header_count; i++)
    {
        free(r->names[i]);
        free(r->values[i]);
    }
    free(r->names);
    free(r->values);
    free(r->body);
    memset(r, 0, sizeof(*r));
}

const char *rtsp_reply_header(const rtsp_reply_t *r, const char *name)
{
    for (size_t i = 0; i < r->header_count; i++)
        if (!strcasecmp(r->names[i], name))
            return r->values[i];
    return NULL;
}

/* What has been received and not yet taken: buf[buf_start, buf_len). Taking
 * a message only moves the start; the bytes left are moved down only once
 * as many have been taken as are left, so each byte is moved a bounded
 * number of times however small the messages are. */
static uint8_t *data(rtsp_conn_t *c)
{
    /* nothing received yet: no buffer either */
    return c->buf != NULL ? c->buf + c->buf_start : NULL;
}

static size_t data_len(const rtsp_conn_t *c)
{
    return c->buf_len - c->buf_start;
}

static void consume(rtsp_conn_t *c, size_t n)
{
    c->buf_start += n;
    c->header_scanned = 0;
    if (c->buf_start == c->buf_len)
        c->buf_start = c->buf_len = 0;
}

static void compact(rtsp_conn_t *c)
{
    size_t left = data_len(c);
    memmove(c->buf, data(c), left);
    c->buf_start = 0;
    c->buf_len = left;
}

int rtsp_conn_room(rtsp_conn_t *c)
{
    if (c->buf_size - c->buf_len < 4096 && c->buf_start > 0
     && (c->buf_start >= data_len(c)
      || c->buf_size * 2 > RTSP_MAX_BODY + RTSP_MAX_HEADER + 65536))
        compact(c);
    if (c->buf_size - c->buf_len < 4096)
    {
        size_t size = c->buf_size ? c->buf_size * 2 : 16384;
        if (size > RTSP_MAX_BODY + RTSP_MAX_HEADER + 65536)
            return RTSP_IO_GARBAGE;
        uint8_t *b = realloc(c->buf, size);
        if (b == NULL)
            return RTSP_IO_ERROR;
        c->buf = b;
        c->buf_size = size;
    }
    return RTSP_IO_OK;
}

static void add_header(rtsp_reply_t *r, const char *name, size_t name_len,
                       const char *value, size_t value_len)
{
    char **names = realloc(r->names, (r->header_count + 1) * sizeof(char *));
    if (names == NULL)
        return;
    r->names = names;
    char **values = realloc(r->values, (r->header_count + 1) * sizeof(char *));
    if (values == NULL)
        return;
    r->values = values;
    r->names[r->header_count] = strndup(name, name_len);
    r->values[r->header_count] = strndup(value, value_len);
    r->header_count++;
}

static bool is_token_char(uint8_t ch)
{
    return (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '-';
}

/* Takes one message off the buffer.
 * Returns 1 with a reply (or 2 for a request from the server, dropped), 3 for a
 * frame handed to cb, 0 when more bytes are needed, or -RTSP_IO_GARBAGE. */
int rtsp_conn_parse(rtsp_conn_t *c, rtsp_reply_t *reply, rtsp_frame_cb cb, void *opaque)
{
    /* stray line ends between messages */
    size_t skip = 0;
    while (skip < data_len(c) && (data(c)[skip] == '\r' || data(c)[skip] == '\n'))
        skip++;
    if (skip)
        consume(c, skip);
    const uint8_t *buf = data(c);
    size_t buf_len = data_len(c);
    if (buf_len == 0)
        return 0;

    if (buf[0] == '$')
    {
        if (buf_len < 4)
            return 0;
        size_t len = ((size_t)buf[2] << 8) | buf[3];
        if (buf_len < 4 + len)
            return 0;
        if (cb != NULL)
            cb(opaque, buf[1], buf + 4, len);
        consume(c, 4 + len);
        return 3;
    }

    bool is_reply = true;
    static const char prefix[] = "RTSP/";
    for (size_t i = 0; i < 5 && i < buf_len; i++)
        if (buf[i] != (uint8_t)prefix[i])
            is_reply = false;
    if (!is_reply)
    {
        /* a request line from the server starts with a method name */
        size_t i = 0;
        while (i < buf_len && is_token_char(buf[i]))
            i++;
        if (i == 0 || (i < buf_len && buf[i] != ' '))
            return -RTSP_IO_GARBAGE;
    }

    /* the header's end is looked for only in what came since the last look */
    const uint8_t *end = NULL;
    size_t header_len = 0;
    for (size_t i = c->header_scanned > 3 ? c->header_scanned - 3 : 0; i + 3 < buf_len; i++)
        if (!memcmp(buf + i, "\r\n\r\n", 4))
        {
            end = buf + i;
            header_len = i + 4;
            break;
        }
    if (end == NULL)
    {
        c->header_scanned = buf_len;
        if (buf_len > RTSP_MAX_HEADER)
            return -RTSP_IO_GARBAGE;
        /* the first line must turn into an RTSP line soon */
        const uint8_t *eol = memchr(buf, '\n', buf_len);
        if (eol == NULL && buf_len > 1024)
            return -RTSP_IO_GARBAGE;
        if (eol != NULL && !is_reply)
        {
            size_t line_len = eol - buf;
            if (line_len < 9 || memcmp(eol - 9, "RTSP/1.0\r", 9))
                return -RTSP_IO_GARBAGE;
        }
        return 0;
    }

    rtsp_reply_t r = { 0 };
    const char *p = (const char *)buf;
    const char *hend = (const char *)end;
    const char *eol = memchr(p, '\r', hend - p);
    if (eol == NULL)
        eol = hend;
    if (is_reply)
    {
        const char *sp = memchr(p, ' ', eol - p);
        if (sp == NULL)
            return -RTSP_IO_GARBAGE;
        sp++;
        /* The buffer is not terminated: the code is read within its line. */
        while (sp < eol && *sp == ' ')
            sp++;
        const char *endnum = sp;
        long status = 0;
        while (endnum < eol && *endnum >= '0' && *endnum <= '9' && status < 1000)
            status = status * 10 + (*endnum++ - '0');
        if (endnum == sp || status < 100 || status > 999)
            return -RTSP_IO_GARBAGE;
        r.status = (int)status;
        r.reason = strndup(sp, eol - sp);
    }
    else if (eol - p < 9 || memcmp(eol - 8, "RTSP/1.0", 8))
        return -RTSP_IO_GARBAGE;

    p = eol;
    while (p < hend)
    {
        while (p < hend && (*p == '\r' || *p == '\n'))
            p++;
        if (p >= hend)
            break;
        const char *line_end = memchr(p, '\r', hend - p);
        if (line_end == NULL)
            line_end = hend;
        const char *colon = memchr(p, ':', line_end - p);
        if (colon != NULL)
        {
            const char *v = colon + 1;
            while (v < line_end && (*v == ' ' || *v == '\t'))
                v++;
            add_header(&r, p, colon - p, v, line_end - v);
        }
        p = line_end;
    }

    size_t body_len = 0;
    const char *cl = rtsp_reply_header(&r, "Content-Length");
    if (cl != NULL)
    {
        long v = strtol(cl, NULL, 10);
        if (v < 0 || v > RTSP_MAX_BODY)
        {
            rtsp_reply_clean(&r);
            return -RTSP_IO_GARBAGE;
        }
        body_len = (size_t)v;
    }
    if (buf_len < header_len + body_len)
    {
        rtsp_reply_clean(&r);
        return 0;
    }
    if (body_len > 0)
    {
        r.body = malloc(body_len + 1);
        if (r.body != NULL)
        {
            memcpy(r.body, buf + header_len, body_len);
            r.body[body_len] = '\0';
            r.body_len = body_len;
        }
    }
    consume(c, header_len + body_len);
    if (!is_reply)
    {
        rtsp_reply_clean(&r);
        return 2;
    }
    *reply = r;
    return 1;
}
