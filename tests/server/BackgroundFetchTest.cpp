// A fetch made sense of off the main thread: the digest runs on a worker,
// what it returns on the main thread, and nothing of a cancelled fetch, or of
// one whose context has gone, reaches the main thread.
#include "platform/net/BackgroundFetch.h"

#include "common/LocalHttpServer.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <httplib.h>

using platform::BackgroundFetch;
using platform::HttpResponse;

TEST(BackgroundFetchTest, TheDigestRunsOffTheMainThreadAndItsResultOnIt)
{
    standin::LocalHttpServer http;
    http.reset().Get("/text", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("some text", "text/plain");
    });
    ASSERT_GT(http.listen(0), 0);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/text").arg(http.port())));
    platform::boundRequest(request);

    // Run records which thread ran the digest and which ran the install, the body the install
    // stored, and whether the digest ran at all, so a fetch that was digested but never installed
    // can be told apart from one that never got that far.
    struct Run {
        QThread *digestThread = nullptr;
        QThread *installThread = nullptr;
        QByteArray body;
        bool digested = false;
    };
    // Every fetch shares the one request, and its closures hold run by reference, so each Run must
    // outlive its fetch. The digest returns the install as a closure that holds its own copy of
    // the body.
    auto fetch = [&](Run &run, QObject *context) {
        return BackgroundFetch::start(request, {1024, 10000, true}, context,
                                      [&run](HttpResponse response) -> BackgroundFetch::Install {
                                          run.digestThread = QThread::currentThread();
                                          run.digested = true;
                                          return [&run, body = response.body] {
                                              run.installThread = QThread::currentThread();
                                              run.body = body;
                                          };
                                      });
    };

    QObject context;
    Run plain;
    fetch(plain, &context);
    // The body being set means the install has run, so both thread pointers are set by then.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !plain.body.isEmpty(); }));
    EXPECT_EQ(plain.body, QByteArray("some text"));
    EXPECT_NE(plain.digestThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(plain.installThread, QCoreApplication::instance()->thread());

    Run cancelled;
    // Cancelled as soon as it starts, before the reply can arrive.
    fetch(cancelled, &context)->cancel();
    Run orphaned;
    {
        // gone is destroyed at the end of the block, before its fetch can finish.
        QObject gone;
        fetch(orphaned, &gone);
    }
    Run after;
    fetch(after, &context);
    // A later fetch on the live context finishing, and the orphan's digest having run, show that
    // both earlier fetches got past the network.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !after.body.isEmpty(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return orphaned.digested; }));
    // The pool is drained and queued events are run, so any install still pending would have run
    // before the checks below.
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.installThread, nullptr);
    EXPECT_EQ(orphaned.installThread, nullptr) << "digested, but its context had gone";
    http.stop();
}
