#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Named notifications delivered to observers on the main thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationCenter &defaultCenter();

    // The observer is not owned; it stops being called when it is destroyed or removed.
    void addObserver(QObject *observer, const QString &name, Handler handler);
    void removeObserver(QObject *observer);
    void removeObserver(QObject *observer, const QString &name);
    // Calls every observer of the name; from another thread the calls are queued to the main thread.
    void post(const QString &name, const QVariantMap &userInfo = {});

private:
    struct Entry {
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };
    void deliver(const QString &name, const QVariantMap &userInfo);

    std::mutex lock_;
    std::vector<Entry> entries_;
};

// The application moved to the background (its window hidden or minimised).
inline const QString kApplicationDidEnterBackgroundNotification =
    QStringLiteral("UIApplicationDidEnterBackgroundNotification");

} // namespace platform
