#pragma once

// A process of its own network and mount namespaces, where /etc/resolv.conf
// names a name server on 127.0.0.1 that the process itself runs: one that
// takes every query and answers none. Entered before main (the process must
// have one thread), for tests and benches of a resolver that never answers.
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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace mediatest {

inline bool writeSandboxFile(const char *path, const std::string &text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Enters the namespaces, the resolver told resolverOptions ("timeout:30
// attempts:5"). Why they could not be made; empty once they are.
inline std::string enterResolverSandbox(const char *resolverOptions)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        return "unshare: " + std::string(strerror(errno));
    writeSandboxFile("/proc/self/setgroups", "deny");
    if (!writeSandboxFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeSandboxFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map the user into the namespace";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "mount: " + std::string(strerror(errno));
    char conf[] = "/tmp/kelvora-resolv-XXXXXX";
    const int fd = mkstemp(conf);
    const std::string text = std::string("nameserver 127.0.0.1\noptions ") + resolverOptions + "\n";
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

} // namespace mediatest
