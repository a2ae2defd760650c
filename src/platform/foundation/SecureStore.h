#pragma once

#include "platform/foundation/Error.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Failures of the secret store are reported in this domain.
inline const QString kSecureStoreErrorDomain = QStringLiteral("KelvoraSecureStore");

enum SecureStoreErrorCode {
    // No secret service runs (or none answers): nothing can be remembered.
    SecureStoreNoService = 1,
    // The service is there but refused the request (locked, denied, ...).
    SecureStoreDenied = 2,
    SecureStoreFailed = 3,
};

// The place for secrets of the application (the member password): entries are
// kept by the system's secret service, never in a file of ours and never in the
// clear. The plain calls are safe from any thread and wait for their answer;
// the main thread uses the asynchronous ones, which never wait for the service.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // What an asynchronous call hands back: the secret of a read (nothing
    // when there is none or on failure), the error of a failure.
    struct Answer {
        bool ok = false;
        std::optional<QString> secret;
        std::optional<Error> error;
    };
    using Done = std::function<void(const Answer &answer)>;

    // Start the call and return at once. Call them on the main thread; `done`
    // runs there later (never from within the call), unless `context` is
    // given and has gone by then. A service that has not answered within the
    // store's time limit counts as absent for that call.
    virtual void readAsync(const QString &name, Done done, QObject *context = nullptr);
    virtual void writeAsync(const QString &name, const QString &secret, Done done, QObject *context = nullptr);
    virtual void removeAsync(const QString &name, Done done, QObject *context = nullptr);

    // Asynchronous calls started and not yet answered, of all stores (for tests).
    static int pendingCalls();

    // The secret kept under the name, nothing when there is none. A store that
    // cannot answer also gives nothing and says why in error.
    virtual std::optional<QString> read(const QString &name, Error *error = nullptr) = 0;
    // Keeps the secret under the name, replacing the old one. NO when it could
    // not be kept; then error tells why and no copy of the secret exists anywhere.
    virtual bool write(const QString &name, const QString &secret, Error *error = nullptr) = 0;
    // Removes the entry; YES also when there was none.
    virtual bool remove(const QString &name, Error *error = nullptr) = 0;

    // The store the application uses: the system's secret service, unless a
    // test has put another one in its place.
    static std::shared_ptr<SecureStore> shared();
    // Replaces the shared store; nothing restores the system's one.
    static void setShared(std::shared_ptr<SecureStore> store);

protected:
    // Counts the call as pending until the returned function hands its answer
    // to `done` on the main thread (once; later answers are dropped).
    static std::function<void(const Answer &)> deliverOnMainThread(Done done, QObject *context);
};

// A store that keeps its secrets in memory for the life of the object: for
// tests, behind the same interface. It can be told to behave as if no secret
// service ran.
class MemorySecureStore : public SecureStore {
public:
    std::optional<QString> read(const QString &name, Error *error = nullptr) override;
    bool write(const QString &name, const QString &secret, Error *error = nullptr) override;
    bool remove(const QString &name, Error *error = nullptr) override;

    void setAvailable(bool available);

private:
    bool unavailable(Error *error) const;

    mutable QMutex lock_;
    QHash<QString, QString> secrets_;
    bool available_ = true;
};

} // namespace platform
