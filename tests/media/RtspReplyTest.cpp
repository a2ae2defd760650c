// The RTSP access's reading of what a server sends: replies, frames and the
// Transport header of a SETUP reply. A server controls every byte of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// libVLC's headers declare their own linkage.
#include <vlc_common.h>
#include <vlc_demux.h>
#include <vlc_es_out.h>

extern "C" {
#include "rtsp/rtsp_access.h"
}

namespace {

struct ParseResult {
    int result = 0;
    int status = 0;
    std::string reason;
    size_t left = 0;  // bytes still in the buffer
};

// The bytes as they would sit in the connection's buffer: an allocation of
// exactly their size, with no terminating zero behind them.
ParseResult parseReceived(const std::string &bytes)
{
    rtsp_conn_t conn;
    std::memset(&conn, 0, sizeof conn);
    conn.fd = -1;
    conn.buf = static_cast<uint8_t *>(std::malloc(bytes.size() ? bytes.size() : 1));
    std::memcpy(conn.buf, bytes.data(), bytes.size());
    conn.buf_len = conn.buf_size = bytes.size();
    rtsp_reply_t reply;
    std::memset(&reply, 0, sizeof reply);
    ParseResult out;
    out.result = rtsp_conn_parse(&conn, &reply, nullptr, nullptr);
    out.status = reply.status;
    out.reason = reply.reason ? reply.reason : "";
    out.left = conn.buf_len - conn.buf_start;
    rtsp_reply_clean(&reply);
    rtsp_conn_close(&conn);
    return out;
}

} // namespace

TEST(RtspReplyTest, StatusLinesAreReadWithinTheirLine)
{
    const int garbage = -RTSP_IO_GARBAGE;
    const struct {
        const char *name;
        std::string bytes;
        int result;
        int status;
    } cases[] = {
        {"plain", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n", 1, 200},
        {"two spaces", "RTSP/1.0  404 Stream Not Found\r\n\r\n", 1, 404},
        {"incomplete", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", 0, 0},
        // No code: the line ends where the buffer does.
        {"no code", "RTSP/1.0 \r\n\r\n", garbage, 0},
        // No code, and digits after the header: they belong to no status line.
        {"code in the next message", "RTSP/1.0 \r\n\r\n200 OK", garbage, 0},
        {"code on the next line", "RTSP/1.0\r\n200 OK\r\n\r\n", garbage, 0},
        {"four digits", "RTSP/1.0 2000 OK\r\n\r\n", garbage, 0},
        {"below 100", "RTSP/1.0 99 OK\r\n\r\n", garbage, 0},
    };
    for (const auto &c : cases) {
        const ParseResult r = parseReceived(c.bytes);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
    EXPECT_EQ(parseReceived("RTSP/1.0 454 Session Not Found\r\n\r\n").reason, "454 Session Not Found");
}

TEST(RtspReplyTest, TransportRangesStayWithinSixteenBits)
{
    const struct {
        const char *transport;
        const char *key;
        bool found;
        int a, b;
    } cases[] = {
        {"RTP/AVP/TCP;unicast;interleaved=0-1", "interleaved=", true, 0, 1},
        {"RTP/AVP/TCP;unicast;interleaved=4", "interleaved=", true, 4, 5},
        {"RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971", "server_port=", true, 6970, 6971},
        {"RTP/AVP;unicast;client_port=5000-5001", "server_port=", false, 0, 0},
        {"RTP/AVP/TCP;interleaved=x", "interleaved=", false, 0, 0},
        // The next channel after the largest int is no channel.
        {"RTP/AVP/TCP;unicast;interleaved=2147483647", "interleaved=", false, 0, 0},
        {"RTP/AVP/TCP;unicast;interleaved=99999999999-1", "interleaved=", false, 0, 0},
        {"RTP/AVP/TCP;unicast;interleaved=0-99999999999", "interleaved=", false, 0, 0},
        {"RTP/AVP;unicast;server_port=-5", "server_port=", false, 0, 0},
    };
    for (const auto &c : cases) {
        int a = 0, b = 0;
        EXPECT_EQ(transport_range(c.transport, c.key, &a, &b), c.found) << c.transport;
        if (c.found) {
            EXPECT_EQ(a, c.a) << c.transport;
            EXPECT_EQ(b, c.b) << c.transport;
        }
    }
}
