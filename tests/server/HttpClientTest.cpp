/*
 * Tests the HTTP client against small local httplib servers. Form posts are URL-encoded UTF-8, an
 * HTTP error status is a reply and not a failure, and calls work from a worker thread. Bodies are
 * decoded by their named charset, only well-formed http and https URLs are taken, a request sent
 * by a separate process as it quits still arrives, and a gzip reply comes back decoded. Each
 * server binds any free loopback port and listens on its own std::thread. The test polls
 * is_running before sending anything, then stops the server and joins the thread.
 */
#include "platform/net/HttpClient.h"
#include "support/TempDocuments.h"

#include <httplib.h>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using platform::HttpClient;

namespace {

// A small server that echoes what it is sent.
class EchoServer {
public:
    EchoServer()
    {
        // Each connection carries one request, after which the server closes it.
        server_.set_keep_alive_max_count(1);
        server_.Post("/form", [](const httplib::Request &req, httplib::Response &res) {
            // The reply is the request's Content-Type, a newline, then its body, so one string
            // checks both the header and the encoding.
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain; charset=utf-8");
        });
        server_.Get("/status", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("{\"oops\":true}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the listener runs, so the first request cannot arrive before it does.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EchoServer()
    {
        // stop must come before join, because listen_after_bind only returns once the server is
        // stopped.
        server_.stop();
        thread_.join();
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace

TEST(HttpClientTest, FormPostIsUrlEncodedUtf8)
{
    EchoServer echo;
    // The first value holds CJK text, spaces and "&"; the expected text shows spaces as %20 rather
    // than "+", "&" as %26, an empty value as "empty=", and the fields sent in the order given.
    const auto response = HttpClient::postForm(echo.url("/form"),
                                               {{"opinion_title", "画面卡顿 & 黑屏"}, {"opinion_type", "01"},
                                                {"empty", ""}});
    ASSERT_FALSE(response.error.has_value()) << response.error->localizedDescription().toStdString();
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.text(),
              "application/x-www-form-urlencoded; charset=utf-8\n"
              "opinion_title=%E7%94%BB%E9%9D%A2%E5%8D%A1%E9%A1%BF%20%26%20%E9%BB%91%E5%B1%8F&opinion_type=01&empty=");
}

TEST(HttpClientTest, AnHttpErrorStatusIsAReplyNotAFailure)
{
    EchoServer echo;
    const auto response = HttpClient::get(echo.url("/status"));
    EXPECT_FALSE(response.error.has_value());
    EXPECT_EQ(response.statusCode, 500);
    EXPECT_EQ(response.body, "{\"oops\":true}");
}

TEST(HttpClientTest, WorksFromAWorkerThread)
{
    EchoServer echo;
    // Handed over under a lock: the end of a QThread orders nothing that
    // ThreadSanitizer can see.
    std::mutex lock;
    // The worker writes status and the main thread reads it, both under lock; worker is deleted
    // only after wait() has returned.
    std::optional<int> status;
    QThread *worker = QThread::create([&] {
        const int code = HttpClient::get(echo.url("/status")).statusCode;
        std::lock_guard guard(lock);
        status = code;
    });
    worker->start();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard guard(lock);
        return status.has_value();
    }));
    worker->wait();
    delete worker;
    std::lock_guard guard(lock);
    EXPECT_EQ(status, 500);
}

TEST(HttpClientTest, DecodesByTheNamedCharsetAndUtf8Otherwise)
{
    const QByteArray utf8 = QStringLiteral("福州五一广场").toUtf8();
    const QByteArray gbk = QByteArray::fromHex("b8a3d6ddcee5d2bbb9e3b3a1");
    const QByteArray latin1 = QByteArray::fromHex("e9");
    const struct {
        QByteArray body;
        const char *type;
        QString text;
    } cases[] = {
        {utf8, "application/json", QStringLiteral("福州五一广场")},
        {utf8, "application/json;charset=UTF-8", QStringLiteral("福州五一广场")},
        {gbk, "application/json; charset=\"GBK\"", QStringLiteral("福州五一广场")},
        {latin1, "text/plain; charset=ISO-8859-1", QStringLiteral("é")},
        {utf8, "application/json; charset=no-such-charset", QStringLiteral("福州五一广场")},
    };
    // No charset means UTF-8, a quoted charset name is honoured, and an unknown charset falls back
    // to UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(HttpClient::decode(c.body, QString::fromLatin1(c.type)), c.text) << c.type;
}

TEST(HttpClientTest, TakesOnlyWellFormedHttpUrls)
{
    const struct {
        QString url;
        bool ok;
    } cases[] = {
        {"http://127.0.0.1:8080/a?b=%E7%A6%8F&c=1", true},
        {"https://127.0.0.1/x", true},
        {"http://127.0.0.1/a b", false},
        {"http://127.0.0.1/福", false},
        {"rtsp://127.0.0.1/live", false},
        {"not a url", false},
        {"", false},
    };
    // A percent-encoded query passes. A raw space, a non-ASCII character, a scheme other than http
    // or https, plain text and an empty string are refused, and each refusal reports
    // URLErrorBadURL.
    for (const auto &c : cases) {
        platform::Error error;
        EXPECT_EQ(HttpClient::parseUrl(c.url, &error).has_value(), c.ok) << c.url.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error.code, platform::URLErrorBadURL);
        }
    }
    // get refuses the same malformed URL with an error in the URL-loading domain.
    const auto bad = HttpClient::get("http://127.0.0.1/a b");
    ASSERT_TRUE(bad.error.has_value());
    EXPECT_EQ(bad.error->domain, platform::kURLErrorDomain);
}

// A request nobody waits for, sent as the client quits (its last play
// report), still reaches the server: the end waits a short while for it.
TEST(HttpClientTest, ARequestSentWhileQuittingStillGoesOut)
{
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    // Atomic because the handler runs on the server's thread while the test reads the count from
    // its own thread.
    std::atomic<int> received{0};
    server.Get("/report", [&](const httplib::Request &, httplib::Response &res) {
        ++received;
        // The handler counts the request when it arrives and then holds its reply for 100 ms, so
        // the count shows the request came in even though the probe exits without waiting for that
        // reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Each run starts a new process, and the count must reach run + 1 once that process has
    // exited. The playTime query carries the run number, so each URL differs.
    for (int run = 0; run < 3; ++run) {
        QProcess probe;
        probe.start(QString::fromUtf8(HTTP_QUIT_PROBE),
                    {QStringLiteral("http://127.0.0.1:%1/report?status=0&playTime=%2").arg(port).arg(run)});
        ASSERT_TRUE(probe.waitForFinished(testsupport::kWaitLimitMs));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(received.load(), run + 1) << "run " << run;
    }
    server.stop();
    thread.join();
}

// A reply the server compresses comes back as the text it compressed.
TEST(HttpClientTest, AGzipReplyIsServedAndDecoded)
{
    // gzip of {"returnCode":"1","msg":"福州五一广场","count":12}
    static const char kGzip[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x2a\x4a\x2d\x29\x2d\xca\x73\xce\x4f\x49\x55\xb2\x52"
        "\x32\x54\xd2\x51\xca\x2d\x4e\x07\xb2\x9e\x2f\xeb\x7f\xba\x7d\xde\x93\x5d\x53\x9e\xec\x68\x78\xba\x73"
        "\xff\xd3\x39\xbb\x80\x52\xc9\xf9\xa5\x79\x25\x4a\x56\x86\x46\xb5\x00\x2e\xa5\x3e\xcf\x38\x00\x00\x00";
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    std::string acceptEncoding;
    // Accept-Encoding is recorded to show that the client asks for gzip, and the reply is marked
    // as gzip-encoded.
    server.Get("/zipped", [&](const httplib::Request &req, httplib::Response &res) {
        acceptEncoding = req.get_header_value("Accept-Encoding");
        res.set_header("Content-Encoding", "gzip");
        // sizeof minus one leaves out the null that ends the string literal.
        res.set_content(std::string(kGzip, sizeof kGzip - 1), "application/json; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto response = HttpClient::get(QStringLiteral("http://127.0.0.1:%1/zipped").arg(port));
    // Stopped and joined before the checks. An ASSERT that fails returns at once, and a joinable
    // std::thread being destroyed ends the program. Reading acceptEncoding after the join also
    // orders it after the server thread's write.
    server.stop();
    thread.join();
    ASSERT_FALSE(response.error.has_value()) << response.error->localizedDescription().toStdString();
    EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos);
    EXPECT_EQ(response.text(), QStringLiteral("{\"returnCode\":\"1\",\"msg\":\"福州五一广场\",\"count\":12}"));
}
