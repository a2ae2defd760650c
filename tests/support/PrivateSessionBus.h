#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace testsupport {

// A D-Bus session bus of the test's own (dbus-daemon), named in
// DBUS_SESSION_BUS_ADDRESS for the life of the object. Services the bus
// starts on demand inherit the process's environment as it was at start.
// address is empty when no dbus-daemon could be started. A configuration file
// of the test's own replaces the desktop's session configuration (and with it
// the services the bus can start).
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QString &configFile = QString()) : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {configFile.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + configFile,
                      QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForReadyRead(5000))
            return;
        address = QString::fromLatin1(daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLatin1());
    }
    ~PrivateSessionBus()
    {
        daemon.kill();
        daemon.waitForFinished(2000);
        if (previous_.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    QProcess daemon;
    QString address;

private:
    QByteArray previous_;
};

} // namespace testsupport
