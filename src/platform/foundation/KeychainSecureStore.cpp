#include "platform/foundation/KeychainSecureStore.h"

#include <qt6keychain/keychain.h>

#include <atomic>
#include <chrono>
#include <future>

namespace platform {

namespace {

Error toError(int code, const QString &text)
{
    switch (code) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return makeError(kSecureStoreErrorDomain, SecureStoreNoService,
                         QStringLiteral("No secret service is available: %1").arg(text));
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return makeError(kSecureStoreErrorDomain, SecureStoreDenied,
                         QStringLiteral("The secret service refused access: %1").arg(text));
    default:
        return makeError(kSecureStoreErrorDomain, SecureStoreFailed,
                         QStringLiteral("The secret service failed: %1").arg(text));
    }
}

void report(Error *error, Error value)
{
    if (error)
        *error = std::move(value);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs)
{
    thread_.setObjectName(QStringLiteral("secret-service"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
}

KeychainSecureStore::~KeychainSecureStore()
{
    thread_.quit();
    thread_.wait();
    // The thread has ended, so its object may go from here.
    delete context_;
}

KeychainSecureStore::Answer KeychainSecureStore::run(const std::function<QKeychain::Job *()> &makeJob,
                                                     const QString &name)
{
    // The promise outlives a caller that gave up waiting; only the first answer counts.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = std::make_shared<std::atomic_bool>(false);
    std::future<Answer> future = promise->get_future();

    QMetaObject::invokeMethod(
        context_,
        [makeJob, name, promise, answered] {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            job->setKey(name);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, answered](QKeychain::Job *done) {
                if (answered->exchange(true))
                    return;
                Answer answer;
                answer.code = done->error();
                answer.errorText = done->errorString();
                if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                    answer.data = reader->textData();
                promise->set_value(std::move(answer));
            });
            job->start();
        },
        Qt::QueuedConnection);

    if (future.wait_for(std::chrono::milliseconds(timeoutMs_)) != std::future_status::ready) {
        Answer late;
        late.code = QKeychain::NoBackendAvailable;
        late.errorText = QStringLiteral("the secret service did not answer in time");
        return late;
    }
    return future.get();
}

std::optional<QString> KeychainSecureStore::read(const QString &name, Error *error)
{
    const QString service = service_;
    const Answer answer = run([service] { return new QKeychain::ReadPasswordJob(service); }, name);
    if (answer.code == QKeychain::NoError)
        return answer.data;
    if (answer.code != QKeychain::EntryNotFound)
        report(error, toError(answer.code, answer.errorText));
    return std::nullopt;
}

bool KeychainSecureStore::write(const QString &name, const QString &secret, Error *error)
{
    const QString service = service_;
    const Answer answer = run(
        [service, secret] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setTextData(secret);
            return job;
        },
        name);
    if (answer.code == QKeychain::NoError)
        return true;
    report(error, toError(answer.code, answer.errorText));
    return false;
}

bool KeychainSecureStore::remove(const QString &name, Error *error)
{
    const QString service = service_;
    const Answer answer = run([service] { return new QKeychain::DeletePasswordJob(service); }, name);
    if (answer.code == QKeychain::NoError || answer.code == QKeychain::EntryNotFound)
        return true;
    report(error, toError(answer.code, answer.errorText));
    return false;
}

} // namespace platform
