// Over UDP each H.264 stream sends one 128-byte datagram (0x80 and 127 zero
// bytes) from its RTP socket to the server's RTP port; over TCP none.
#include "PlayerTestSupport.h"

#include "rtsp/ScriptedRtspServer.h"

#include <algorithm>

using namespace mediatest;
using standin::rtsp::ScriptedRtspServer;

namespace {

std::vector<ScriptedRtspServer::Datagram> datagramsOfAPlay(int tcp)
{
    ScriptedRtspServer server;
    EXPECT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setTcpMode(tcp);
    player.setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=3000")}));
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto requests = server.requests();
        return std::count(requests.begin(), requests.end(), QStringLiteral("PLAY")) == 1;
    }));
    // The datagram goes out right after the PLAY reply; give a second one time to show up.
    testsupport::waitUntil([&] { return !server.datagrams().empty(); }, tcp ? 300 : testsupport::kWaitLimitMs);
    pump(200);
    player.stop();
    auto datagrams = server.datagrams();
    for (auto &d : datagrams)
        d.port = d.port == server.videoRtpPort() ? 1 : d.port == server.audioRtpPort() ? 2 : 0;
    return datagrams;
}

} // namespace

TEST(ProbeDatagram, OneForTheVideoStreamOverUdp)
{
    const auto datagrams = datagramsOfAPlay(0);
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(datagrams[0].port, 1) << "sent to the H.264 stream's RTP port only";
    QByteArray expected(128, '\0');
    expected[0] = char(0x80);
    EXPECT_EQ(datagrams[0].data, expected);
}

TEST(ProbeDatagram, NoneOverTcp)
{
    EXPECT_TRUE(datagramsOfAPlay(1).empty());
}
