// A reply held to its limit by what it inflates to, as every reader takes
// it (the traffic service's own manager and limits here): endless gzip
// bodies that inflate 30 and 1000 times and a small bomb are given up within
// a piece of the limit, whatever Qt holds of them, and the server sees the
// connection closed.
#include "platform/net/BoundedReply.h"

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"
#include "support/MemoryPeak.h"
#include "support/TempDocuments.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <httplib.h>

using standin::HostileBodies;
using Kind = standin::HostileBodies::Kind;

namespace {

// What a reply may be taken past its limit: the piece read last.
constexpr qint64 kPiece = 256 * 1024;

class BoundedReplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server &server = http.reset();
        const std::pair<const char *, Kind> routes[] = {
            {"/gzip30", Kind::GzipEndless30},
            {"/gzip1000", Kind::GzipEndless1000},
            {"/gzipbomb", Kind::GzipBomb},
        };
        for (const auto &[path, kind] : routes)
            server.Get(path, [this, kind = kind](const httplib::Request &, httplib::Response &res) {
                hostile.serve(kind, res, "application/octet-stream");
            });
        ASSERT_GT(http.listen(0), 0);
    }
    void TearDown() override
    {
        hostile.stop();
        http.stop();
    }
    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(QLatin1String(path)));
    }

    HostileBodies hostile;
    standin::LocalHttpServer http;
};

} // namespace

TEST(HostileGzip, TheEndlessBodiesInflateAsTheirNamesSay)
{
    EXPECT_NEAR(HostileBodies::endlessGzip(Kind::GzipEndless30).ratio, 30, 3);
    EXPECT_NEAR(HostileBodies::endlessGzip(Kind::GzipEndless1000).ratio, 1000, 100);
}

TEST_F(BoundedReplyTest, AGzipBodyIsHeldToTheLimitByWhatItInflatesTo)
{
    constexpr qint64 kLimit = 4 * 1024 * 1024;  // the traffic service's
    const struct {
        const char *path;
        // Qt's own check may call a body that inflates a thousandfold
        // undecodable first; either way the exchange fails, within the limit.
        std::vector<int> codes;
    } cases[] = {
        {"/gzip30", {platform::URLErrorDataLengthExceedsMaximum}},
        {"/gzip1000", {platform::URLErrorDataLengthExceedsMaximum, platform::URLErrorCannotDecodeContentData}},
        {"/gzipbomb", {platform::URLErrorDataLengthExceedsMaximum, platform::URLErrorCannotDecodeContentData}},
    };
    QNetworkAccessManager manager;
    int closed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::MemoryPeak peak;
        QNetworkRequest request(url(c.path));
        platform::boundRequest(request);
        QNetworkReply *reply = manager.get(request);
        const std::shared_ptr<platform::ReplyIntake> intake = platform::boundReply(reply, {kLimit, 0, true});
        // A hang guard only: no deadline is set, the limit alone ends it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 60000));
        const platform::HttpResponse response = platform::finishedResponse(reply, *intake);
        delete reply;
        ASSERT_TRUE(response.error.has_value());
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), response.error->code), c.codes.end())
            << response.error->localizedDescription().toStdString();
        EXPECT_LE(intake->received, kLimit + kPiece) << "taken past the limit";
        EXPECT_TRUE(response.body.isEmpty());
        if (QByteArray(c.path) != "/gzipbomb") {  // the bomb is sent whole before it inflates
            EXPECT_TRUE(testsupport::waitUntil([&] { return hostile.abandoned() == closed + 1; }, 60000));
            closed = hostile.abandoned();
        }
        EXPECT_LT(peak.growthMb(), 100);
    }
}
