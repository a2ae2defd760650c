#include "common/LocalHttpServer.h"
#include "platform/PlatformServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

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
