#include "common/LocalHttpServer.h"
#include "api/PlatformServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Two stand-ins started at once must not share a port: the second would take
// some of the first one's connections and answer them from its own data.
TEST(LocalServer, APortThatIsTakenIsRefused)
{
    standin::PlatformServer first;
    const int port = first.start(0);
    ASSERT_GT(port, 0);

    standin::PlatformServer second;
    EXPECT_EQ(second.start(port), 0);
    standin::LocalHttpServer other;
    other.reset();
    EXPECT_EQ(other.listen(port), 0) << "whatever server it is";

    // The first one still answers every request.
    for (int i = 0; i < 8; ++i) {
        httplib::Client client("127.0.0.1", port);
        const auto reply = client.Get("/varlo/api/x/y/z/version/check?clientType=1");
        ASSERT_TRUE(reply) << i;
    }

    // Once it is gone, the port is free again at once.
    first.stop();
    standin::PlatformServer again;
    EXPECT_EQ(again.start(port), port);
}

// A port whose last server shared it (SO_REUSEPORT alone) is held by its
// closed connections for a minute; nobody listens there, so it is not taken.
TEST(LocalServer, APortLeftInTimeWaitIsFree)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int yes = 1;
    ASSERT_EQ(::setsockopt(listener, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // The server closes first, so its side of the connection waits.
    ::close(accepted);
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
    ::close(client);
    ::close(listener);

    standin::PlatformServer server;
    EXPECT_EQ(server.start(port), port);
    httplib::Client check("127.0.0.1", port);
    EXPECT_TRUE(check.Get("/varlo/api/x/y/z/version/check?clientType=1"));
    standin::PlatformServer second;
    EXPECT_EQ(second.start(port), 0) << "and once it listens, it is taken";
}
