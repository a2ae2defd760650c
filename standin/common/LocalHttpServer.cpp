#include "common/LocalHttpServer.h"

#include <httplib.h>

namespace standin {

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
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void *>(&yes), sizeof yes);
    });
    return *server_;
}

int LocalHttpServer::listen(int port)
{
    if (!server_)
        return 0;
    const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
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
