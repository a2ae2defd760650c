/*
 * Runs QtKeychain read, write and delete jobs on one worker thread owned by the store and turns
 * their result codes into Error values. Each call builds a job factory, and start() posts it to
 * the worker with dispatchTo. The job's finished signal then reports a JobResult. The plain calls
 * wait on a future for at most timeoutMs_. The asynchronous ones hand both the job's answer and a
 * time-out answer to a deliverer made for the main thread. Read and remove treat a missing entry
 * as success.
 */
#include "platform/foundation/KeychainSecureStore.h"

#include "platform/foundation/Dispatch.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>

namespace platform {

namespace {

// Maps QtKeychain codes to three store codes: an absent or unimplemented backend, a refusal, and
// anything else as a plain failure.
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
    // The context has no parent so it can be moved; dispatchTo runs each job on whatever thread
    // the context lives on.
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
}

KeychainSecureStore::~KeychainSecureStore()
{
    // Quit and wait before deleting: the context may only go once its thread has stopped running
    // events, and the QThread member must not be destroyed while it runs.
    thread_.quit();
    thread_.wait();
    // The thread has ended, so its object may go from here.
    delete context_;
}

void KeychainSecureStore::start(const MakeJob &makeJob, const QString &name,
                                std::function<void(const JobResult &)> finished)
{
    // makeJob, name and finished are captured by value, so the caller's references may go before
    // the queued call runs.
    dispatchTo(context_, [makeJob, name, finished] {
        QKeychain::Job *job = makeJob();
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(name);
        // With the job as its context, the handler runs on the store's thread; only a read job
        // carries text data, and the others leave it empty.
        QObject::connect(job, &QKeychain::Job::finished, job, [finished](QKeychain::Job *done) {
            JobResult result;
            result.code = done->error();
            result.errorText = done->errorString();
            if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                result.data = reader->textData();
            finished(result);
        });
        job->start();
    });
}

namespace {

KeychainSecureStore::JobResult lateResult()
{
    KeychainSecureStore::JobResult late;
    late.code = QKeychain::NoBackendAvailable;
    late.errorText = QStringLiteral("the secret service did not answer in time");
    return late;
}

} // namespace

KeychainSecureStore::JobResult KeychainSecureStore::run(const MakeJob &makeJob, const QString &name)
{
    // The promise outlives a caller that gave up waiting; only the first result counts.
    auto promise = std::make_shared<std::promise<JobResult>>();
    // The flag turns a second result into a no-op instead of a second set_value, which would
    // throw.
    auto answered = std::make_shared<std::atomic_bool>(false);
    std::future<JobResult> future = promise->get_future();
    start(makeJob, name, [promise, answered](const JobResult &result) {
        if (!answered->exchange(true))
            promise->set_value(result);
    });
    // After a time-out the job keeps running; its later result goes to the shared promise, which
    // nobody reads any more.
    if (future.wait_for(std::chrono::milliseconds(timeoutMs_)) != std::future_status::ready)
        return lateResult();
    return future.get();
}

KeychainSecureStore::MakeJob KeychainSecureStore::readJob() const
{
    return [service = service_] { return new QKeychain::ReadPasswordJob(service); };
}

KeychainSecureStore::MakeJob KeychainSecureStore::writeJob(const QString &secret) const
{
    return [service = service_, secret] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setTextData(secret);
        return job;
    };
}

KeychainSecureStore::MakeJob KeychainSecureStore::removeJob() const
{
    return [service = service_] { return new QKeychain::DeletePasswordJob(service); };
}

// What a job's result means for each call: the read's secret (an entry that is
// not there is no failure), the write's success, the removal's (an entry that
// was not there is removed too).
namespace {

SecureStore::Answer readAnswer(const KeychainSecureStore::JobResult &result)
{
    SecureStore::Answer answer;
    // Example: EntryNotFound gives ok with no secret and no error, so read() returns nullopt and
    // leaves *error untouched. A time-out gives NoBackendAvailable, so ok is false with a
    // SecureStoreNoService error.
    answer.ok = result.code == QKeychain::NoError || result.code == QKeychain::EntryNotFound;
    if (result.code == QKeychain::NoError)
        answer.secret = result.data;
    else if (!answer.ok)
        answer.error = toError(result.code, result.errorText);
    return answer;
}

SecureStore::Answer writeAnswer(const KeychainSecureStore::JobResult &result)
{
    SecureStore::Answer answer;
    answer.ok = result.code == QKeychain::NoError;
    if (!answer.ok)
        answer.error = toError(result.code, result.errorText);
    return answer;
}

SecureStore::Answer removeAnswer(const KeychainSecureStore::JobResult &result)
{
    SecureStore::Answer answer;
    answer.ok = result.code == QKeychain::NoError || result.code == QKeychain::EntryNotFound;
    if (!answer.ok)
        answer.error = toError(result.code, result.errorText);
    return answer;
}

// The caller's error is written only on failure; on success it keeps whatever it held.
SecureStore::Answer reported(const SecureStore::Answer &answer, Error *error)
{
    if (answer.error)
        report(error, *answer.error);
    return answer;
}

} // namespace

std::optional<QString> KeychainSecureStore::read(const QString &name, Error *error)
{
    return reported(readAnswer(run(readJob(), name)), error).secret;
}

bool KeychainSecureStore::write(const QString &name, const QString &secret, Error *error)
{
    return reported(writeAnswer(run(writeJob(secret), name)), error).ok;
}

bool KeychainSecureStore::remove(const QString &name, Error *error)
{
    return reported(removeAnswer(run(removeJob(), name)), error).ok;
}

void KeychainSecureStore::startAsync(const MakeJob &makeJob, const QString &name,
                                     Answer (*meaning)(const JobResult &), Done done, QObject *context)
{
    auto deliver = deliverOnMainThread(std::move(done), context);
    // Both the job's answer and the timer's time-out answer are passed to deliver; the timer is
    // not stopped when the job answers first.
    start(makeJob, name, [deliver, meaning](const JobResult &result) { deliver(meaning(result)); });
    // Counted from the call, as the plain calls count it: the job may wait
    // behind a hung one in QtKeychain's queue.
    QTimer::singleShot(timeoutMs_, QCoreApplication::instance(),
                       [deliver, meaning] { deliver(meaning(lateResult())); });
}

void KeychainSecureStore::readAsync(const QString &name, Done done, QObject *context)
{
    startAsync(readJob(), name, readAnswer, std::move(done), context);
}

void KeychainSecureStore::writeAsync(const QString &name, const QString &secret, Done done, QObject *context)
{
    startAsync(writeJob(secret), name, writeAnswer, std::move(done), context);
}

void KeychainSecureStore::removeAsync(const QString &name, Done done, QObject *context)
{
    startAsync(removeJob(), name, removeAnswer, std::move(done), context);
}

} // namespace platform
