#pragma once

#include "platform/net/BoundedReply.h"
#include "platform/net/HttpClient.h"

#include <QNetworkRequest>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// A GET whose reply is read, held to its limits and made sense of away from
// the main thread: the readers of pictures, places and map tiles take what
// a server sends there, and the main thread only installs what came of it.
//
// The exchange runs on the fetch thread (one for the process, with its own
// network manager), its reply taken by BoundedReply; the finished response
// goes to `digest` on Qt's global thread pool (parsing, decoding, writing a
// cache file), and the step `digest` returns runs on the context's thread
// (the main thread), unless the fetch was cancelled or the context has gone
// by then. Nothing runs twice, and cancelling from the context's thread means
// no step of it runs there afterwards.
class BackgroundFetch : public std::enable_shared_from_this<BackgroundFetch> {
public:
    using Install = std::function<void()>;
    using Digest = std::function<Install(HttpResponse response)>;

    // The "no data moved" time-out goes on the request
    // (QNetworkRequest::setTransferTimeout); the size and the deadline are
    // the limits'.
    static std::shared_ptr<BackgroundFetch> start(const QNetworkRequest &request, const ReplyLimits &limits,
                                                  QObject *context, Digest digest);

    // Aborts the exchange if it is still under way; nothing more runs on
    // the context's thread.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    // Runs a job on Qt's global thread pool and its result on the context's
    // thread, as a fetch's digest does (for readers that find what they want
    // on disk).
    static void runDigest(QObject *context, std::function<Install()> job,
                          std::shared_ptr<BackgroundFetch> owner = nullptr);

    // Exchanges started on the fetch thread since the process began (for
    // tests and benches).
    static int started();

    BackgroundFetch() = default;

private:
    static void digestOnPool(QPointer<QObject> target, std::function<Install()> job,
                             std::shared_ptr<BackgroundFetch> owner);

    std::atomic<bool> cancelled_{false};
    QPointer<QObject> reply_;  // on the fetch thread, while under way
};

} // namespace platform
