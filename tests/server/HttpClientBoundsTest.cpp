// The HTTP client against a server that means harm: a reply that names a
// length of 3 GB, one that never ends, one that trickles a byte at a time.
// Each exchange fails with an error of the URL-loading domain that says why,
// the server sees the connection closed, and memory stays bounded.
#include "platform/net/HttpClient.h"

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"
#include "support/MemoryPeak.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

using platform::HttpClient;
using standin::HostileBodies;

namespace {

QByteArray encodedText()
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "{\"varloId\":\"" + QByteArray::number(i) + "\",\"varloName\":\"福州五一广场\"},";
    return text;
}

std::string deflated(const QByteArray &text, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(size_t(text.size()) + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

class HttpClientBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server &server = http.reset();
        const std::pair<const char *, HostileBodies::Kind> routes[] = {
            {"/huge", HostileBodies::Kind::Huge},
            {"/endless", HostileBodies::Kind::Endless},
            {"/trickle", HostileBodies::Kind::Trickle},
            {"/gzipbomb", HostileBodies::Kind::GzipBomb},
            {"/gzip30", HostileBodies::Kind::GzipEndless30},
            {"/gzip1000", HostileBodies::Kind::GzipEndless1000},
        };
        for (const auto &route : routes) {
            const HostileBodies::Kind kind = route.second;
            auto serve = [this, kind](const httplib::Request &, httplib::Response &res) {
                hostile.serve(kind, res, "application/json;charset=UTF-8");
            };
            server.Get(route.first, serve);
            server.Post(route.first, serve);
        }
        // n bytes of body, with its length or (chunked=1) without.
        server.Get("/sized", [](const httplib::Request &req, httplib::Response &res) {
            const std::string body(std::stoul(req.get_param_value("n")), ' ');
            if (req.get_param_value("chunked") != "1") {
                res.set_content(body, "application/json");
                return;
            }
            res.set_chunked_content_provider("application/json", [body](size_t, httplib::DataSink &sink) {
                sink.write(body.data(), body.size());
                sink.done();
                return true;
            });
        });
        // A gzip header and then no deflate stream (of a type the library
        // would not compress once more).
        server.Get("/badgzip", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::string("\x1f\x8b\x08\x00", 4) + std::string(200, 'x'), "application/octet-stream");
        });
        // An honest text, encoded as asked: gzip, zlib's deflate or a bare
        // deflate stream; cut=1 sends half of it.
        server.Get("/encoded", [](const httplib::Request &req, httplib::Response &res) {
            const std::string as = req.get_param_value("as");
            const int windowBits = as == "gzip" ? 31 : as == "deflate" ? 15 : -15;
            // "br" is an encoding the client never asks for.
            std::string body = deflated(encodedText(), windowBits);
            if (req.get_param_value("cut") == "1")
                body.resize(body.size() / 2);
            res.set_header("Content-Encoding", as == "rawdeflate" ? "deflate" : as);
            // A type the server library would not compress once more.
            res.set_content(body, "application/octet-stream");
        });
        ASSERT_GT(http.listen(0), 0);
        hostile.setTrickleInterval(50);
    }

    void TearDown() override
    {
        hostile.stop();
        http.stop();
        HttpClient::setDeadline(deadline);
        HttpClient::setMaxReplyBytes(maxBytes);
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(path); }

    const int deadline = HttpClient::deadline();
    const qint64 maxBytes = HttpClient::maxReplyBytes();
    HostileBodies hostile;
    standin::LocalHttpServer http;
};

} // namespace

TEST_F(HttpClientBoundsTest, AHostileReplyFailsSayingWhyAndTheServerSeesTheConnectionClosed)
{
    EXPECT_EQ(maxBytes, 32 * 1024 * 1024) << "far above any list the servers send";
    EXPECT_EQ(deadline, 60000);
    // A trickle would take the whole minute; a shorter deadline says the same.
    const struct {
        const char *path;
        bool post;
        int deadline;
        int code;
        const char *why;
    } cases[] = {
        {"/huge", false, deadline, platform::URLErrorDataLengthExceedsMaximum, "The server's reply is larger than 32 MB"},
        {"/endless", false, deadline, platform::URLErrorDataLengthExceedsMaximum,
         "The server's reply is larger than 32 MB"},
        {"/endless", true, deadline, platform::URLErrorDataLengthExceedsMaximum,
         "The server's reply is larger than 32 MB"},
        {"/trickle", false, 1500, platform::URLErrorTimedOut, "The server did not complete its reply within 1.5 s"},
        {"/trickle", true, 1500, platform::URLErrorTimedOut, "The server did not complete its reply within 1.5 s"},
    };
    int closed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.post ? " POST" : " GET"));
        HttpClient::setDeadline(c.deadline);
        testsupport::MemoryPeak peak;
        const qint64 sentBefore = hostile.bytesSent();
        const QString at = url(QString::fromLatin1(c.path));
        const platform::HttpResponse response =
            c.post ? HttpClient::postForm(at, {{QStringLiteral("opinion_title"), QStringLiteral("画面卡顿")}})
                   : HttpClient::get(at);
        ASSERT_TRUE(response.error.has_value());
        EXPECT_EQ(response.error->domain, platform::kURLErrorDomain);
        EXPECT_EQ(response.error->code, c.code);
        EXPECT_EQ(response.error->localizedDescription(), QString::fromUtf8(c.why));
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_EQ(response.statusCode, 0);
        EXPECT_TRUE(testsupport::waitUntil([&] { return hostile.abandoned() == closed + 1; }, 60000));
        closed = hostile.abandoned();
        // Not much more than the limit went out: besides it, what the sockets'
        // buffers hold (the receiving one grows to 32 MB here) and Qt's own.
        EXPECT_LT(hostile.bytesSent() - sentBefore, maxBytes + 64 * 1024 * 1024);
        EXPECT_LT(peak.growthMb(), 200);
    }
}

TEST_F(HttpClientBoundsTest, TheLimitIsOnTheBodyWithOrWithoutALength)
{
    HttpClient::setMaxReplyBytes(1000);
    const struct {
        const char *query;
        bool fits;
    } cases[] = {
        {"n=1000", true},
        {"n=1001", false},
        {"n=1000&chunked=1", true},
        {"n=1001&chunked=1", false},
        {"n=0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const auto response = HttpClient::get(url(QStringLiteral("/sized?") + QString::fromLatin1(c.query)));
        EXPECT_EQ(!response.error.has_value(), c.fits);
        if (c.fits) {
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body, QByteArray(response.body.size(), ' '));
        } else {
            ASSERT_TRUE(response.error.has_value());
            EXPECT_EQ(response.error->code, platform::URLErrorDataLengthExceedsMaximum);
            EXPECT_EQ(response.error->localizedDescription(), QStringLiteral("The server's reply is larger than 1000 bytes"));
        }
    }
}

// An encoded body is held to the limit by what it inflates to, and one that
// does not inflate (broken, or cut short) is a failed exchange, no empty
// answer; an honest one inflates whole, in any of the encodings asked for.
TEST_F(HttpClientBoundsTest, AnEncodedBodyIsCountedInflatedAndOneThatDoesNotInflateFails)
{
    EXPECT_LT(HostileBodies::gzipBomb().size(), 128 * 1024) << "the bomb is small as sent";
    const QString tooLarge = QStringLiteral("The server's reply is larger than 32 MB");
    const QString undecodable = QStringLiteral("The server's reply could not be decoded");
    const struct {
        const char *path;
        int code;  // 0: the reply inflates whole
        QString why;
    } cases[] = {
        {"/gzipbomb", platform::URLErrorDataLengthExceedsMaximum, tooLarge},
        {"/gzip30", platform::URLErrorDataLengthExceedsMaximum, tooLarge},
        {"/gzip1000", platform::URLErrorDataLengthExceedsMaximum, tooLarge},
        {"/badgzip", platform::URLErrorCannotDecodeContentData, undecodable},
        {"/encoded?as=gzip&cut=1", platform::URLErrorCannotDecodeContentData, undecodable},
        {"/encoded?as=br", platform::URLErrorCannotDecodeContentData, undecodable},
        {"/encoded?as=gzip", 0, {}},
        {"/encoded?as=deflate", 0, {}},
        {"/encoded?as=rawdeflate", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::MemoryPeak peak;
        const platform::HttpResponse response = HttpClient::get(url(QString::fromLatin1(c.path)));
        if (c.code == 0) {
            ASSERT_FALSE(response.error.has_value()) << response.error->localizedDescription().toStdString();
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body, encodedText());
            continue;
        }
        ASSERT_TRUE(response.error.has_value());
        EXPECT_EQ(response.error->domain, platform::kURLErrorDomain);
        EXPECT_EQ(response.error->code, c.code);
        EXPECT_TRUE(response.error->localizedDescription().startsWith(c.why))
            << response.error->localizedDescription().toStdString();
        EXPECT_EQ(response.statusCode, 0);
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_LT(peak.growthMb(), 200);
    }
}

// The play report's request, which nobody waits for: the server cannot fill
// memory with its reply or hold it open for ever either.
TEST_F(HttpClientBoundsTest, ARequestNobodyWaitsForIsBoundedToo)
{
    HttpClient::setDeadline(1000);
    testsupport::MemoryPeak peak;
    HttpClient::getAsync(url(QStringLiteral("/endless")));
    HttpClient::getAsync(url(QStringLiteral("/trickle")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return hostile.abandoned() == 2; }, 60000));
    EXPECT_LT(hostile.bytesSent(), maxBytes + 32 * 1024 * 1024);
    EXPECT_LT(peak.growthMb(), 200);
}
