/*
 * Helpers the media tests share: a delegate that records every state a player reports, with the
 * buffering and error values at those states, builders for media and plays, clip servers kept
 * alive for the whole process, and ways to run or wait on the Qt event loop.
 */
#include "PlayerTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace mediatest {

void StateLog::mediaPlayerStateChanged(VLCMediaPlayer *player)
{
    // The buffering and errors lists grow only at their own states, so their indices do not line
    // up with those of states.
    states.push_back(player->state());
    if (player->state() == VLCMediaPlayer::PlayerStateBuffering)
        buffering.push_back(player->bufferring());
    if (player->state() == VLCMediaPlayer::PlayerStateError)
        errors.push_back(player->errDescript());
}

bool StateLog::saw(int state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

std::shared_ptr<VLCMedia> mediaFor(const QString &url, const QStringList &options)
{
    auto media = VLCMedia::mediaWithURL(QUrl(url));
    if (media) {
        for (const QString &option : options)
            media->addOption(option);
    }
    return media;
}

standin::rtsp::ClipRtspServer &sharedClipServer(int seconds, bool audio)
{
    // Servers are keyed by length and sound. Because operator[] inserts an empty pointer on first
    // use, each pair is made and started once and lives until the process exits. A clip or start
    // that fails is reported, but the unstarted server is still returned.
    static std::map<std::pair<int, bool>, std::unique_ptr<standin::rtsp::ClipRtspServer>> servers;
    auto &server = servers[{seconds, audio}];
    if (!server) {
        server = std::make_unique<standin::rtsp::ClipRtspServer>();
        QString error;
        const QString clip = standin::rtsp::makeClip({seconds, audio}, standin::rtsp::clipCacheDir(), &error);
        if (clip.isEmpty() || !server->start(0, clip, &error))
            ADD_FAILURE() << error.toStdString();
    }
    return *server;
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass processes events for at most 10 ms, so the loop ends soon after ms has passed. A
    // value of zero or less returns at once.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

uint16_t closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // Binding to port 0 lets the system choose a free port, which getsockname reads back. After
    // close, nothing listens on it.
    bind(fd, reinterpret_cast<sockaddr *>(&addr), len);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool playOverTcp(VLCMediaPlayer &player, const QString &url)
{
    player.setTcpMode(1);
    player.setMedia(mediaFor(url));
    return player.play();
}

bool sinkHeldBy(const platform::media::VideoSurface &view, long holders)
{
    return testsupport::waitUntil([&] { return view.frameSink().use_count() <= holders; });
}

} // namespace mediatest
