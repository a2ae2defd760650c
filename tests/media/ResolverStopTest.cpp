// A camera's address whose name the resolver never answers: neither a stop
// nor the deadline of opening waits for the resolver. The process runs in
// network and mount namespaces of its own (set up before main, while it has
// one thread), where /etc/resolv.conf names a name server on 127.0.0.1 that
// takes every query and answers none, with the resolver told to wait 30 s
// five times over.
#include "PlayerTestSupport.h"

#include "platform/media/ControlQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace mediatest;

namespace {

bool writeFile(const char *path, const std::string &text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Why the namespaces could not be made; empty once they are.
std::string enterSandbox()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        return "unshare: " + std::string(strerror(errno));
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map the user into the namespace";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "mount: " + std::string(strerror(errno));
    char conf[] = "/tmp/kelvora-resolv-XXXXXX";
    const int fd = mkstemp(conf);
    const std::string text = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()))
        return "cannot write a resolver configuration";
    close(fd);
    const bool bound = mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    unlink(conf);
    if (!bound)
        return "cannot bind over /etc/resolv.conf: " + std::string(strerror(errno));
    // The new network namespace has only its loopback, down.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "lo");
    const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0
                    && (ifr.ifr_flags |= IFF_UP, ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (s >= 0)
        close(s);
    return up ? std::string() : "cannot bring the loopback up";
}

const std::string kSandboxError = enterSandbox();

// A name server on 127.0.0.1:53 that counts the queries and answers none.
class SilentNameServer {
public:
    SilentNameServer()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(53);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        if (bound_)
            thread_ = std::thread([this] { run(); });
    }
    ~SilentNameServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    bool bound() const { return bound_; }
    int queries() const { return queries_; }

private:
    void run()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[512];
                if (recv(fd_, buf, sizeof(buf), 0) > 0)
                    ++queries_;
            }
        }
    }
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

const QString kUnanswered = QStringLiteral("rtsp://camera.kelvora.test:554/stream");

class ResolverNeverAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kSandboxError.empty())
            GTEST_SKIP() << "no namespaces of our own here: " << kSandboxError;
        ASSERT_TRUE(names.bound());
    }
    SilentNameServer names;
};

} // namespace

TEST_F(ResolverNeverAnswers, AStopEndsThePlayersControlThread)
{
    auto player = std::make_unique<VLCMediaPlayer>();
    player->setTcpMode(1);
    player->setMedia(mediaFor(kUnanswered));
    ASSERT_TRUE(player->play());
    // The lookup is under way: the name server has its query.
    ASSERT_TRUE(testsupport::waitUntil([&] { return names.queries() >= 1; }));
    player->stop();
    player.reset();

    // The control thread ends with the stop, long before the resolver would
    // give up (2.5 minutes): waited for on a thread of its own, so that a
    // control thread that stays is seen here rather than hanging the test.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([ended] {
        platform::media::ControlQueue::waitForAll();
        *ended = true;
    }).detach();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended->load(); }));
}

TEST_F(ResolverNeverAnswers, TheOpeningDeadlineFailsThePlay)
{
    VLCMediaPlayer player;
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(1);
    player.setMedia(mediaFor(kUnanswered, {QStringLiteral(":rtsp-reply-timeout=1000")}));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    EXPECT_GE(names.queries(), 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              std::optional<QString>(QStringLiteral("Connection to server failed: no address for camera.kelvora.test in time")));
    player.stop();
}
