#include "ScriptedRtspServer.h"

#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace standin::rtsp {

namespace {

using Clock = std::chrono::steady_clock;

const char kSdp[] =
    "v=0\r\n"
    "o=- 0 0 IN IP4 127.0.0.1\r\n"
    "s=Scripted\r\n"
    "c=IN IP4 127.0.0.1\r\n"
    "t=0 0\r\n"
    "a=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1;profile-level-id=42c01e;"
    "sprop-parameter-sets=Z0LAHtkAoD2wEQAAAwABAAADADIPFi5I,aMuMsg==\r\n"
    "a=control:trackID=0\r\n"
    "m=audio 0 RTP/AVP 0\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=control:trackID=1\r\n";

int udpSocket(uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

QString header(const QString &request, const QString &name)
{
    for (const QString &line : request.split(QStringLiteral("\r\n"))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

struct ScriptedRtspServer::Impl {
    std::map<QString, ScriptedReply> replies;
    AfterPlay afterPlay;
    int sessionTimeout = 60;
    int listenFd = -1, videoFd = -1, audioFd = -1;
    int wake[2] = {-1, -1};
    uint16_t port = 0, videoPort = 0, audioPort = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<QString> requests;
    std::vector<Datagram> datagrams;

    // server thread only
    int client = -1;
    QByteArray pending;
    std::optional<Clock::time_point> afterPlayAt;

    void run();
    void handle(const QByteArray &request);
    void sendText(const QByteArray &text) { ::send(client, text.constData(), size_t(text.size()), MSG_NOSIGNAL); }
    void resetClient()
    {
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        closeClient();
    }
    void closeClient()
    {
        if (client >= 0)
            close(client);
        client = -1;
        pending.clear();
        afterPlayAt.reset();
    }
    void sendGarbage()
    {
        static const char garbage[] = "\x01\x02 this is not RTSP \xff\xfe\r\n\r\n";
        sendText(QByteArray(garbage, sizeof(garbage) - 1));
    }
};

void ScriptedRtspServer::Impl::handle(const QByteArray &raw)
{
    const QString request = QString::fromLatin1(raw);
    const QStringList first = request.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(' '));
    const QString method = first.value(0);
    const QString url = first.value(1);
    {
        std::lock_guard lock(mutex);
        requests.push_back(method);
    }
    const ScriptedReply reply = replies.count(method) ? replies.at(method) : ScriptedReply{};
    switch (reply.action) {
    case ScriptedReply::Action::Silent:
        return;
    case ScriptedReply::Action::Reset:
        resetClient();
        return;
    case ScriptedReply::Action::Garbage:
        sendGarbage();
        return;
    case ScriptedReply::Action::Answer:
        break;
    }

    QByteArray out = "RTSP/1.0 " + reply.status.toLatin1() + "\r\nCSeq: "
                     + header(request, QStringLiteral("CSeq")).toLatin1() + "\r\n";
    QByteArray body;
    if (reply.status.startsWith(QLatin1String("200"))) {
        if (method == QLatin1String("OPTIONS"))
            out += "Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, GET_PARAMETER\r\n";
        else if (method == QLatin1String("DESCRIBE")) {
            body = kSdp;
            out += "Content-Type: application/sdp\r\nContent-Base: " + url.toLatin1() + "/\r\n";
        } else if (method == QLatin1String("SETUP")) {
            QString transport = header(request, QStringLiteral("Transport"));
            if (!transport.contains(QLatin1String("interleaved="))) {
                const uint16_t rtp = url.contains(QLatin1String("trackID=1")) ? audioPort : videoPort;
                transport += QStringLiteral(";server_port=%1-%2").arg(rtp).arg(rtp + 1);
            }
            out += "Session: 5a17ed;timeout=" + QByteArray::number(sessionTimeout) + "\r\nTransport: "
                   + transport.toLatin1() + "\r\n";
        } else if (method == QLatin1String("PLAY")) {
            out += "Session: 5a17ed\r\n";
            if (afterPlay.action != AfterPlay::Action::Nothing)
                afterPlayAt = Clock::now() + std::chrono::milliseconds(afterPlay.delayMs);
        }
    }
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n" + body;
    sendText(out);
}

void ScriptedRtspServer::Impl::run()
{
    for (;;) {
        pollfd fds[5] = {{wake[0], POLLIN, 0}, {listenFd, POLLIN, 0}, {videoFd, POLLIN, 0},
                         {audioFd, POLLIN, 0}, {client, POLLIN, 0}};
        const nfds_t count = client >= 0 ? 5 : 4;
        int timeout = -1;
        if (afterPlayAt) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*afterPlayAt - Clock::now());
            timeout = int(std::max<qint64>(0, left.count()));
        }
        if (poll(fds, count, timeout) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                closeClient();
                client = fd;
            }
        }
        for (int i : {2, 3}) {
            if (!(fds[i].revents & POLLIN))
                continue;
            char buf[2048];
            const ssize_t n = recv(fds[i].fd, buf, sizeof(buf), 0);
            if (n >= 0) {
                std::lock_guard lock(mutex);
                datagrams.push_back({i == 2 ? videoPort : audioPort, QByteArray(buf, int(n))});
            }
        }
        if (count == 5 && client >= 0 && (fds[4].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t n = recv(client, buf, sizeof(buf), 0);
            if (n <= 0)
                closeClient();
            else {
                pending.append(buf, int(n));
                int end;
                while (client >= 0 && (end = pending.indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray request = pending.left(end + 4);
                    pending.remove(0, end + 4);
                    handle(request);
                }
            }
        }
        if (afterPlayAt && Clock::now() >= *afterPlayAt && client >= 0) {
            afterPlayAt.reset();
            if (afterPlay.action == AfterPlay::Action::Reset)
                resetClient();
            else
                sendGarbage();
        }
    }
    closeClient();
}

ScriptedRtspServer::ScriptedRtspServer() : d(std::make_unique<Impl>()) {}

ScriptedRtspServer::~ScriptedRtspServer() { stop(); }

void ScriptedRtspServer::setReply(const QString &method, const ScriptedReply &reply)
{
    d->replies[method] = reply;
}

void ScriptedRtspServer::setAfterPlay(const AfterPlay &afterPlay) { d->afterPlay = afterPlay; }

void ScriptedRtspServer::setSessionTimeout(int seconds) { d->sessionTimeout = seconds; }

bool ScriptedRtspServer::start(QString *error)
{
    stop();
    d->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (d->listenFd < 0 || bind(d->listenFd, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || listen(d->listenFd, 8) != 0
        || getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || (d->videoFd = udpSocket(&d->videoPort)) < 0 || (d->audioFd = udpSocket(&d->audioPort)) < 0
        || pipe2(d->wake, O_CLOEXEC) != 0) {
        if (error)
            *error = QStringLiteral("cannot open the scripted server's sockets");
        stop();
        return false;
    }
    d->port = ntohs(addr.sin_port);
    d->thread = std::thread([impl = d.get()] { impl->run(); });
    return true;
}

void ScriptedRtspServer::stop()
{
    if (d->thread.joinable()) {
        const char byte = 0;
        (void)!write(d->wake[1], &byte, 1);
        d->thread.join();
    }
    for (int *fd : {&d->listenFd, &d->videoFd, &d->audioFd, &d->wake[0], &d->wake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

uint16_t ScriptedRtspServer::port() const { return d->port; }
QString ScriptedRtspServer::url() const { return QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(d->port); }
uint16_t ScriptedRtspServer::videoRtpPort() const { return d->videoPort; }
uint16_t ScriptedRtspServer::audioRtpPort() const { return d->audioPort; }

std::vector<QString> ScriptedRtspServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

std::vector<ScriptedRtspServer::Datagram> ScriptedRtspServer::datagrams() const
{
    std::lock_guard lock(d->mutex);
    return d->datagrams;
}

} // namespace standin::rtsp
