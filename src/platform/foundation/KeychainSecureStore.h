#pragma once

#include "platform/foundation/SecureStore.h"

#include <QThread>
#include <functional>

namespace QKeychain {
class Job;
}

namespace platform {

// The system's secret service (the freedesktop Secret Service, or KWallet) through
// QtKeychain. The clear-text fallback of QtKeychain stays off: where no service
// runs, nothing is kept and the caller is told.
//
// QtKeychain's jobs need an event loop and queue themselves on one executor,
// so every job runs on one thread of our own. A service that has not answered
// within `timeoutMs` counts as absent for that call, so a hung service (or a
// keyring waiting at its unlock prompt) cannot hang the client: the plain calls
// wait at most that long, the asynchronous ones never wait.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service, int timeoutMs = 5000);
    ~KeychainSecureStore() override;

    std::optional<QString> read(const QString &name, Error *error = nullptr) override;
    bool write(const QString &name, const QString &secret, Error *error = nullptr) override;
    bool remove(const QString &name, Error *error = nullptr) override;

    void readAsync(const QString &name, Done done, QObject *context = nullptr) override;
    void writeAsync(const QString &name, const QString &secret, Done done, QObject *context = nullptr) override;
    void removeAsync(const QString &name, Done done, QObject *context = nullptr) override;

    // What a QtKeychain job ended with.
    struct JobResult {
        int code = 0; // QKeychain::Error
        QString errorText;
        QString data;
    };

private:
    using MakeJob = std::function<QKeychain::Job *()>;
    // Starts the job on the store's thread; `finished` gets the first of its
    // result and the time-out result, on the store's thread or the caller's.
    void start(const MakeJob &makeJob, const QString &name, std::function<void(const JobResult &)> finished);
    JobResult run(const MakeJob &makeJob, const QString &name);
    void startAsync(const MakeJob &makeJob, const QString &name, Answer (*meaning)(const JobResult &), Done done,
                    QObject *context);
    MakeJob readJob() const;
    MakeJob writeJob(const QString &secret) const;
    MakeJob removeJob() const;

    QString service_;
    int timeoutMs_;
    QThread thread_;
    QObject *context_ = nullptr; // lives on thread_
};

} // namespace platform
