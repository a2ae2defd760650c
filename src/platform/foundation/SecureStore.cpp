#include "platform/foundation/SecureStore.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeychainSecureStore.h"

#include <QMutexLocker>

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

} // namespace

std::shared_ptr<SecureStore> SecureStore::shared()
{
    QMutexLocker locker(&sharedLock());
    auto &store = sharedStore();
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
    secrets_.remove(name);
    return true;
}

void MemorySecureStore::setAvailable(bool available)
{
    QMutexLocker locker(&lock_);
    available_ = available;
}

} // namespace platform
