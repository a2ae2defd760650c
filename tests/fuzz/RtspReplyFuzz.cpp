// What an RTSP server sends on the control connection: replies, requests of
// its own and interleaved frames, then the challenges of a 401 answered with
// the address's credentials and the Transport ranges of a SETUP reply.
#include <vlc_common.h>
#include <vlc_demux.h>
#include <vlc_es_out.h>

extern "C" {
#include "rtsp/rtsp_access.h"
#include "rtsp/rtsp_auth.h"
}

#include <cstdlib>
#include <cstring>

namespace {

void onFrame(void *, uint8_t, const uint8_t *data, size_t len)
{
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < len; ++i)
        sink = sink ^ data[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rtsp_conn_t conn;
    std::memset(&conn, 0, sizeof conn);
    conn.fd = -1;
    conn.url = strdup("rtsp://127.0.0.1:8554/clip");
    conn.user = strdup("admin");
    conn.password = strdup("secret");
    // Exactly the bytes received: nothing terminates them.
    conn.buf = static_cast<uint8_t *>(std::malloc(size ? size : 1));
    std::memcpy(conn.buf, data, size);
    conn.buf_len = conn.buf_size = size;
    for (int message = 0; message < 256; ++message) {
        rtsp_reply_t reply;
        std::memset(&reply, 0, sizeof reply);
        const int got = rtsp_conn_parse(&conn, &reply, onFrame, nullptr);
        if (got <= 0)
            break;
        if (got != 1)
            continue;
        if (rtsp_auth_take_challenge(&conn, &reply)) {
            std::free(rtsp_auth_header(&conn, "DESCRIBE", conn.url));
            std::free(rtsp_auth_header(&conn, "SETUP", "rtsp://127.0.0.1:8554/clip/trackID=0"));
        }
        if (const char *transport = rtsp_reply_header(&reply, "Transport")) {
            int a = 0, b = 0;
            transport_range(transport, "interleaved=", &a, &b);
            transport_range(transport, "server_port=", &a, &b);
        }
        rtsp_reply_clean(&reply);
    }
    rtsp_conn_close(&conn);
    return 0;
}
