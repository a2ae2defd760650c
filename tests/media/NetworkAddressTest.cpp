// Only the platform's network addresses reach the library: a server's address
// never makes it open the user's files, shares, screen or camera.
#include "PlayerTestSupport.h"

TEST(NetworkAddress, OnlyRtspAndHttpAddressesWithAHostMakeAMedia)
{
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"rtsp://127.0.0.1:8554/live/1", true},
        {"RTSP://127.0.0.1:8554/live/1", true},  // schemes are case-insensitive
        {"rtsp://user:pw@camera.example/live", true},
        {"http://127.0.0.1/video.mp4", true},
        {"https://127.0.0.1/video.mp4", true},
        {"rtsps://127.0.0.1/live/1", false},  // our RTSP access has no TLS
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"file://localhost/etc/passwd", false},
        {"smb://server/share/a.mp4", false},
        {"sftp://server/a.mp4", false},
        {"ftp://server/a.mp4", false},
        {"screen://", false},
        {"v4l2:///dev/video0", false},
        {"v4l2://", false},
        {"dshow://", false},
        {"alsa://", false},
        {"dvd:///dev/sr0", false},
        {"vlc://quit", false},
        {" rtsp://127.0.0.1/live/1", false},
        {"\trtsp://127.0.0.1/live/1", false},
        {"127.0.0.1:8554/live/1", false},
        {"/etc/passwd", false},
        {"rtsp:///live/1", false},  // no host
        {"", false},
    };
    for (const auto &c : cases) {
        const QUrl url(QString::fromUtf8(c.address), QUrl::StrictMode);
        EXPECT_EQ(VLCMedia::isNetworkAddress(url), c.accepted) << c.address;
        EXPECT_EQ(VLCMedia::mediaWithURL(url) != nullptr, c.accepted) << c.address;
    }
}
