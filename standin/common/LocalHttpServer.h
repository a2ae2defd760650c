#pragma once

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace standin {

// An HTTP server on 127.0.0.1 that serves on a thread of its own, so a test can
// call the client synchronously on its own thread. Each connection carries one
// request, so stopping never waits for an idle client.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // Stops any running server and gives a fresh one to set routes on.
    httplib::Server &reset();
    // Binds the server from reset() (port 0 takes a free one) and serves.
    // Returns the port, 0 when it cannot listen (a port another server holds
    // is never shared).
    int listen(int port);
    void stop();
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace standin
