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
// so every job runs on one thread of our own; callers on any thread wait for
// the answer, at most `timeoutMs`, so a hung service cannot hang the client.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service, int timeoutMs = 10000);
    ~KeychainSecureStore() override;

    std::optional<QString> read(const QString &name, Error *error = nullptr) override;
    bool write(const QString &name, const QString &secret, Error *error = nullptr) override;
    bool remove(const QString &name, Error *error = nullptr) override;

private:
    struct Answer {
        int code = 0; // QKeychain::Error
        QString errorText;
        QString data;
    };
    Answer run(const std::function<QKeychain::Job *()> &makeJob, const QString &name);

    QString service_;
    int timeoutMs_;
    QThread thread_;
    QObject *context_ = nullptr; // lives on thread_
};

} // namespace platform
