#include "platform/net/BackgroundFetch.h"

#include "platform/foundation/Dispatch.h"
#include "platform/net/WorkerContext.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform {

namespace {

std::atomic<int> startedCount{0};

// The object the fetch thread's work is queued to. Exchanges still under way
// end with the thread (the manager goes with its context) at the end of the
// application.
QObject *fetchContext()
{
    static QObject *context = startWorkerContext(QStringLiteral("BackgroundFetch"));
    return context;
}

// The fetch thread's manager; only ever touched on that thread.
QNetworkAccessManager *fetchManager()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(fetchContext());
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return manager;
}

} // namespace

std::shared_ptr<BackgroundFetch> BackgroundFetch::start(const QNetworkRequest &request, const ReplyLimits &limits,
                                                        QObject *context, Digest digest)
{
    auto fetch = std::make_shared<BackgroundFetch>();
    const QPointer<QObject> target(context);
    dispatchTo(fetchContext(), [fetch, request, limits, target, digest = std::move(digest)] {
        if (fetch->cancelled_)
            return;
        ++startedCount;
        QNetworkReply *reply = fetchManager()->get(request);
        fetch->reply_ = reply;
        const std::shared_ptr<ReplyIntake> intake = boundReply(reply, limits);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, intake, fetch, target, digest] {
            HttpResponse response = finishedResponse(reply, *intake);
            reply->deleteLater();
            if (fetch->cancelled_)
                return;
            digestOnPool(
                target, [digest, response] { return digest(response); }, fetch);
        });
    });
    return fetch;
}

void BackgroundFetch::cancel()
{
    if (cancelled_.exchange(true))
        return;
    // The reply is the fetch thread's: it is aborted there.
    dispatchTo(fetchContext(), [self = shared_from_this()] {
        if (QObject *reply = self->reply_.data())
            static_cast<QNetworkReply *>(reply)->abort();
    });
}

void BackgroundFetch::runDigest(QObject *context, std::function<Install()> job, std::shared_ptr<BackgroundFetch> owner)
{
    // The pointer is made, and only ever read, on the context's thread.
    digestOnPool(QPointer<QObject>(context), std::move(job), std::move(owner));
}

void BackgroundFetch::digestOnPool(QPointer<QObject> target, std::function<Install()> job,
                                   std::shared_ptr<BackgroundFetch> owner)
{
    dispatchToPool([target, job = std::move(job), owner] {
        if (owner && owner->cancelled_)
            return;
        Install install = job();
        if (!install)
            return;
        dispatchToMain([target, install = std::move(install), owner] {
            if (target && !(owner && owner->cancelled_))
                install();
        });
    });
}

int BackgroundFetch::started()
{
    return startedCount.load();
}

} // namespace platform
