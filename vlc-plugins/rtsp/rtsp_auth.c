/* Basic and Digest answers to an RTSP server's challenge, from the credentials
 * of the address. */
#include "rtsp_auth.h"

#include <vlc_md5.h>
#include <vlc_rand.h>
#include <vlc_strings.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Hashes the whole zero-terminated text and returns its MD5 digest as an allocated hex string from
   psz_md5_hash, which the caller frees. */
static char *md5_hex(const char *text)
{
    struct md5_s md5;
    InitMD5(&md5);
    AddMD5(&md5, text, strlen(text));
    EndMD5(&md5);
    return psz_md5_hash(&md5);
}

/* Reads name="value" or name=value out of a challenge's parameter list. */
static char *challenge_param(const char *params, const char *name)
{
    size_t name_len = strlen(name);
    const char *p = params;
    while (*p)
    {
        /* Separators between parameters are skipped; the key then runs up to '=', ',' or a space,
           so realm = "x" with spaces around '=' is still read. */
        while (*p == ' ' || *p == ',' || *p == '\t')
            p++;
        const char *key = p;
        while (*p && *p != '=' && *p != ',' && *p != ' ')
            p++;
        size_t key_len = p - key;
        while (*p == ' ')
            p++;
        /* A bare token without '=' is passed over; p has already moved past it, so the loop goes
           on with the next parameter. */
        if (*p != '=')
        {
            continue;
        }
        p++;
        while (*p == ' ')
            p++;
        const char *val;
        size_t val_len;
        /* A quoted value runs to the closing quote and may hold commas: qop="auth,auth-int" gives
           auth,auth-int. Without a closing quote the rest of the string is taken. */
        if (*p == '"')
        {
            val = ++p;
            while (*p && *p != '"')
                p++;
            val_len = p - val;
            if (*p == '"')
                p++;
        }
        else
        {
            /* An unquoted value runs to the next comma, with trailing spaces dropped: for
               nonce=abc , realm=x it gives abc. */
            val = p;
            while (*p && *p != ',')
                p++;
            val_len = p - val;
            while (val_len > 0 && val[val_len - 1] == ' ')
                val_len--;
        }
        /* Names compare case-insensitively and the first match wins; the copy belongs to the
           caller, and NULL means the name is absent or strndup failed. */
        if (key_len == name_len && !strncasecmp(key, name, name_len))
            return strndup(val, val_len);
    }
    return NULL;
}

bool rtsp_auth_take_challenge(rtsp_conn_t *c, const rtsp_reply_t *r)
{
    const char *basic = NULL, *digest = NULL;
    /* Only WWW-Authenticate headers count, and of several with the same scheme the last is kept.
       "Digest " needs its space because its parameters are read from offset 7. */
    for (size_t i = 0; i < r->header_count; i++)
    {
        if (strcasecmp(r->names[i], "WWW-Authenticate"))
            continue;
        if (!strncasecmp(r->values[i], "Digest ", 7))
            digest = r->values[i];
        else if (!strncasecmp(r->values[i], "Basic", 5))
            basic = r->values[i];
    }
    /* State from any earlier challenge is dropped first, and nc restarts at 0 because the nonce
       count belongs to the nonce being replaced. */
    free(c->auth_scheme); c->auth_scheme = NULL;
    free(c->realm); c->realm = NULL;
    free(c->nonce); c->nonce = NULL;
    free(c->opaque); c->opaque = NULL;
    c->qop_auth = false;
    c->nc = 0;
    if (digest != NULL)
    {
        const char *params = digest + 7;
        c->realm = challenge_param(params, "realm");
        c->nonce = challenge_param(params, "nonce");
        c->opaque = challenge_param(params, "opaque");
        char *qop = challenge_param(params, "qop");
        /* Any qop list naming auth, e.g. "auth,auth-int", selects the qop form of the response. */
        c->qop_auth = qop != NULL && strstr(qop, "auth") != NULL;
        free(qop);
        /* A Digest challenge without realm or nonce gives false even when the reply also offered
           Basic, and leaves auth_scheme NULL, so rtsp_auth_header adds nothing. */
        if (c->realm == NULL || c->nonce == NULL)
            return false;
        c->auth_scheme = strdup("Digest");
        return true;
    }
    if (basic != NULL)
    {
        c->auth_scheme = strdup("Basic");
        return true;
    }
    return false;
}

char *rtsp_auth_header(rtsp_conn_t *c, const char *method, const char *uri)
{
    /* Nothing is added before a challenge has been taken or when the address named no user; a
       missing password counts as empty. */
    if (c->auth_scheme == NULL || c->user == NULL)
        return NULL;
    const char *pass = c->password ? c->password : "";
    char *out = NULL;
    if (!strcmp(c->auth_scheme, "Basic"))
    {
        char *plain;
        /* Basic sends base64 of "user:pass": user admin with no password encodes "admin:". */
        if (asprintf(&plain, "%s:%s", c->user, pass) < 0)
            return NULL;
        char *b64 = vlc_b64_encode(plain);
        free(plain);
        if (b64 == NULL || asprintf(&out, "Authorization: Basic %s\r\n", b64) < 0)
            out = NULL;
        free(b64);
        return out;
    }

    /* Digest: HA1 is MD5(user:realm:pass) and HA2 is MD5(method:uri), so uri must be the very
       string on the request line, as send_request passes it. */
    char *a1, *a2;
    if (asprintf(&a1, "%s:%s:%s", c->user, c->realm, pass) < 0)
        return NULL;
    if (asprintf(&a2, "%s:%s", method, uri) < 0)
    {
        free(a1);
        return NULL;
    }
    char *ha1 = md5_hex(a1), *ha2 = md5_hex(a2);
    free(a1);
    free(a2);
    char *resp_in = NULL, *resp = NULL;
    char cnonce[17], nc[9];
    if (c->qop_auth)
    {
        /* The client nonce is two random values printed as 8 hex digits each (17 bytes with the
           terminator). nc is incremented before use, so the first header after a challenge sends
           00000001. */
        snprintf(cnonce, sizeof(cnonce), "%08x%08x", (unsigned)vlc_mrand48(),
                 (unsigned)vlc_mrand48());
        snprintf(nc, sizeof(nc), "%08x", ++c->nc);
        /* With qop the response hashes HA1:nonce:nc:cnonce:auth:HA2, without it HA1:nonce:HA2. The
           same nc and cnonce go into the header line below, or the server's check fails. */
        if (asprintf(&resp_in, "%s:%s:%s:%s:auth:%s", ha1, c->nonce, nc, cnonce, ha2) < 0)
            resp_in = NULL;
    }
    else if (asprintf(&resp_in, "%s:%s:%s", ha1, c->nonce, ha2) < 0)
        resp_in = NULL;
    if (resp_in != NULL)
        resp = md5_hex(resp_in);
    free(resp_in);
    free(ha1);
    free(ha2);
    /* Any allocation failure above ends here with NULL, and the request then goes out without
       Authorization. */
    if (resp == NULL)
        return NULL;

    /* opaque is echoed only when the challenge carried one, and the qop fields only with qop_auth;
       a failed allocation of either just leaves that part out. */
    char *opaque_part = NULL, *qop_part = NULL;
    if (c->opaque && asprintf(&opaque_part, ", opaque=\"%s\"", c->opaque) < 0)
        opaque_part = NULL;
    if (c->qop_auth && asprintf(&qop_part, ", qop=auth, nc=%s, cnonce=\"%s\"", nc, cnonce) < 0)
        qop_part = NULL;
    if (asprintf(&out, "Authorization: Digest username=\"%s\", realm=\"%s\", "
                 "nonce=\"%s\", uri=\"%s\", response=\"%s\"%s%s\r\n",
                 c->user, c->realm, c->nonce, uri, resp,
                 opaque_part ? opaque_part : "", qop_part ? qop_part : "") < 0)
        out = NULL;
    free(opaque_part);
    free(qop_part);
    free(resp);
    return out;
}
