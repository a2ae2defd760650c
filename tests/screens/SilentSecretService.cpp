// A secret service that takes the bus name org.freedesktop.secrets on the
// session bus and never answers a call: every message to any of its objects is
// taken and left without a reply, as a hung service (or a keyring waiting at
// its unlock prompt) leaves it. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent silent;
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath))
        return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
