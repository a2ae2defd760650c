#include "common/LocalHttpServer.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace standin {

namespace {

void setOption(int sock, int option)
{
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, option, &yes, sizeof yes);
}

// Whether a server accepts connections on the local port.
bool someoneListens(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return true;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(sock);
    return connected;
}

} // namespace

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

httplib::Server &LocalHttpServer::reset()
{
    stop();
    server_ = std::make_unique<httplib::Server>();
    server_->set_keep_alive_max_count(1);
    // The library would also set SO_REUSEPORT, which lets a second server bind
    // the same port and take half of the first one's connections. A port that
    // is taken is refused; SO_REUSEADDR alone still allows a quick restart.
    server_->set_socket_options([](socket_t sock) { setOption(sock, SO_REUSEADDR); });
    return *server_;
}

int LocalHttpServer::listen(int port)
{
    if (!server_)
        return 0;
    int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                          : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    // Closed connections of a server that shared its port (SO_REUSEPORT
    // without SO_REUSEADDR) keep it from a plain rebind for a minute
    // (TIME_WAIT). With nobody listening there, the port is not taken.
    if (bound <= 0 && port != 0 && !someoneListens(port)) {
        server_->set_socket_options([](socket_t sock) {
            setOption(sock, SO_REUSEADDR);
            setOption(sock, SO_REUSEPORT);
        });
        bound = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (bound <= 0) {
        server_.reset();
        return 0;
    }
    port_ = bound;
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // A stop before the loop runs would not reach it; wait until it does.
    while (!server_->is_running())
        std::this_thread::yield();
    return port_;
}

void LocalHttpServer::stop()
{
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    port_ = 0;
}

} // namespace standin
