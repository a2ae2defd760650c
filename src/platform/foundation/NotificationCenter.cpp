/*
 * Keeps a list of observer, name and handler entries under one mutex and calls the matching
 * handlers on the main thread. Entries whose observer has been destroyed are pruned on each
 * removal and each delivery.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Dispatch.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    std::lock_guard guard(lock_);
    // Duplicates are kept, so the same observer added twice for a name is called twice. A null
    // observer is never called and is pruned later.
    entries_.push_back({QPointer<QObject>(observer), name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject *observer)
{
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [&](const Entry &e) { return e.observer.isNull() || e.observer == observer; });
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [&](const Entry &e) {
        return e.observer.isNull() || (e.observer == observer && e.name == name);
    });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // On the main thread the handlers run before post returns. From any other thread the name and
    // user information are copied into the queued call.
    if (isMainThread())
        deliver(name, userInfo);
    else
        dispatchToMain([this, name, userInfo] { deliver(name, userInfo); });
}

void NotificationCenter::deliver(const QString &name, const QVariantMap &userInfo)
{
    // Handlers may add or remove observers, so call them outside the lock on a copy.
    std::vector<Entry> matching;
    {
        std::lock_guard guard(lock_);
        std::erase_if(entries_, [](const Entry &e) { return e.observer.isNull(); });
        for (const auto &e : entries_)
            if (e.name == name)
                matching.push_back(e);
    }
    for (const auto &e : matching)
        if (!e.observer.isNull())
            e.handler(userInfo);
}

} // namespace platform
