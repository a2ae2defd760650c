/*
 * Implements the asynchronous read, write and remove of any secret store on top of its blocking
 * calls, along with the process-wide shared store and the in-memory store. Each asynchronous call
 * runs the blocking call at once and wraps its outcome in an Answer. A one-shot deliverer then
 * posts that Answer to the main thread and counts the call as pending until then. The shared store
 * is made on first use under a lock, and setShared can swap it at any time.
 */
#include "platform/foundation/SecureStore.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/KeychainSecureStore.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <atomic>

namespace platform {

namespace {

QMutex &sharedLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<SecureStore> &sharedStore()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}

std::atomic_int &pending()
{
    static std::atomic_int count{0};
    return count;
}

// The caller decides ok; an error is attached only when its domain is set, so an untouched Error
// means success.
SecureStore::Answer answerOf(bool ok, std::optional<QString> secret, const Error &error)
{
    SecureStore::Answer answer;
    answer.ok = ok;
    answer.secret = std::move(secret);
    if (!error.domain.isEmpty())
        answer.error = error;
    return answer;
}

} // namespace

int SecureStore::pendingCalls()
{
    return pending().load();
}

std::function<void(const SecureStore::Answer &)> SecureStore::deliverOnMainThread(Done done, QObject *context)
{
    // Counted before any answer exists and uncounted only when the posted function runs, so
    // pendingCalls() stays above zero until done could have run.
    ++pending();
    auto delivered = std::make_shared<std::atomic_bool>(false);
    // A QPointer is null both when no context was given and when the given one is gone; this flag
    // tells the two apart, so a call without context still delivers.
    const bool guarded = context != nullptr;
    const QPointer<QObject> guard(context);
    return [delivered, done = std::move(done), guarded, guard](const Answer &answer) {
        // Only the first answer goes through; a later one returns before touching the pending
        // count, so the count drops once per call.
        if (delivered->exchange(true))
            return;
        auto hand = [done, guarded, guard, answer] {
            --pending();
            if ((!guarded || guard) && done)
                done(answer);
        };
        // Without an application object there is no loop to post to, and the answer is handed over
        // on the spot.
        if (QCoreApplication::instance())
            dispatchToMain(hand);
        else
            hand();
    };
}

// A store whose calls answer at once needs no thread: its answer is only handed
// over later, as a slow store's would be.
void SecureStore::readAsync(const QString &name, Done done, QObject *context)
{
    auto deliver = deliverOnMainThread(std::move(done), context);
    Error error;
    std::optional<QString> secret = read(name, &error);
    // read gives nothing both for an absent name and for a failure; only the error's domain tells
    // them apart, so an absent name answers ok with no secret.
    const bool ok = error.domain.isEmpty();
    deliver(answerOf(ok, std::move(secret), error));
}

void SecureStore::writeAsync(const QString &name, const QString &secret, Done done, QObject *context)
{
    auto deliver = deliverOnMainThread(std::move(done), context);
    Error error;
    const bool ok = write(name, secret, &error);
    deliver(answerOf(ok, std::nullopt, error));
}

void SecureStore::removeAsync(const QString &name, Done done, QObject *context)
{
    auto deliver = deliverOnMainThread(std::move(done), context);
    Error error;
    const bool ok = remove(name, &error);
    deliver(answerOf(ok, std::nullopt, error));
}

std::shared_ptr<SecureStore> SecureStore::shared()
{
    QMutexLocker locker(&sharedLock());
    auto &store = sharedStore();
    // Made once, on first use, with the lock held, so threads asking at the same moment get the
    // same store.
    if (!store) {
        // Entries are private to the application: they are filed under its identifier.
        QString service = Bundle::bundleIdentifier();
        if (service.isEmpty())
            service = QStringLiteral("com.kelvora.client");
        store = std::make_shared<KeychainSecureStore>(service);
    }
    return store;
}

void SecureStore::setShared(std::shared_ptr<SecureStore> store)
{
    QMutexLocker locker(&sharedLock());
    // Holders of the previous store keep it alive through their own shared_ptr; only later
    // shared() calls see the new one.
    sharedStore() = std::move(store);
}

bool MemorySecureStore::unavailable(Error *error) const
{
    if (available_)
        return false;
    if (error)
        *error = makeError(kSecureStoreErrorDomain, SecureStoreNoService,
                           QStringLiteral("No secret service is available"));
    return true;
}

std::optional<QString> MemorySecureStore::read(const QString &name, Error *error)
{
    QMutexLocker locker(&lock_);
    if (unavailable(error))
        return std::nullopt;
    const auto it = secrets_.constFind(name);
    if (it == secrets_.cend())
        return std::nullopt;
    return *it;
}

bool MemorySecureStore::write(const QString &name, const QString &secret, Error *error)
{
    QMutexLocker locker(&lock_);
    if (unavailable(error))
        return false;
    secrets_.insert(name, secret);
    return true;
}

bool MemorySecureStore::remove(const QString &name, Error *error)
{
    QMutexLocker locker(&lock_);
    if (unavailable(error))
        return false;
    // Removing an absent name changes nothing and still succeeds.
    secrets_.remove(name);
    return true;
}

void MemorySecureStore::setAvailable(bool available)
{
    QMutexLocker locker(&lock_);
    available_ = available;
}

} // namespace platform
