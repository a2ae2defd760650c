#include "platform/net/NetworkStatus.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <atomic>

namespace platform {

namespace {

const QString kSettingKey = QStringLiteral("KELVORA_NETWORK");

std::optional<NetworkStatus::Simulated> parse(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("wifi"))
        return NetworkStatus::Simulated::Wifi;
    if (t == QLatin1String("mobile"))
        return NetworkStatus::Simulated::Mobile;
    if (t == QLatin1String("wap"))
        return NetworkStatus::Simulated::Wap;
    return std::nullopt;
}

bool isWireless(const QNetworkInterface &iface)
{
    return iface.type() == QNetworkInterface::Wifi || iface.name().startsWith(QLatin1String("wl"));
}

bool isUsable(const QNetworkInterface &iface)
{
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
        || (flags & QNetworkInterface::IsLoopBack))
        return false;
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return true;
    }
    return false;
}

// Qt's network information is loaded once, on the main thread where its
// backend lives; until then (or without a backend) the interfaces decide.
std::atomic<bool> informationRequested{false};

void requestInformation()
{
    if (informationRequested.exchange(true) || !QCoreApplication::instance())
        return;
    auto load = [] { QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium); };
    if (isMainThread())
        load();
    else
        dispatchToMain(load);
}

} // namespace

std::optional<NetworkStatus::Simulated> NetworkStatus::simulated()
{
    const QString fromEnv = qEnvironmentVariable("KELVORA_NETWORK");
    if (!fromEnv.isEmpty())
        return parse(fromEnv);
    if (const auto setting = UserDefaults::string(kSettingKey))
        return parse(*setting);
    return std::nullopt;
}

bool NetworkStatus::isWifi()
{
    if (const auto s = simulated())
        return *s == Simulated::Wifi;
    requestInformation();
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        if (info->supports(QNetworkInformation::Feature::TransportMedium)
            && info->transportMedium() != QNetworkInformation::TransportMedium::Unknown)
            return info->transportMedium() == QNetworkInformation::TransportMedium::WiFi;
    }
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (isWireless(iface) && isUsable(iface))
            return true;
    }
    return false;
}

QString NetworkStatus::hardwareAddress()
{
    if (simulated())
        return QStringLiteral("02:4B:56:4C:52:41");
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    auto usableAddress = [](const QNetworkInterface &iface) {
        const QString hw = iface.hardwareAddress().toUpper();
        if (hw.isEmpty() || hw == QLatin1String("00:00:00:00:00:00")
            || (iface.flags() & QNetworkInterface::IsLoopBack))
            return QString();
        return hw;
    };
    for (const QNetworkInterface &iface : all) {
        if (isWireless(iface)) {
            const QString hw = usableAddress(iface);
            if (!hw.isEmpty())
                return hw;
        }
    }
    for (const QNetworkInterface &iface : all) {
        const QString hw = usableAddress(iface);
        if (!hw.isEmpty())
            return hw;
    }
    return QString();
}

std::optional<QList<NetworkStatus::InterfaceAddress>> NetworkStatus::simulatedInterfaces()
{
    const auto s = simulated();
    if (!s)
        return std::nullopt;
    QList<InterfaceAddress> list{{QStringLiteral("lo"), QStringLiteral("127.0.0.1")}};
    switch (*s) {
    case Simulated::Wifi: list.append({QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}); break;
    case Simulated::Mobile: list.append({QStringLiteral("rmnet0"), QStringLiteral("117.136.12.7")}); break;
    case Simulated::Wap: list.append({QStringLiteral("rmnet0"), QStringLiteral("10.12.34.56")}); break;
    }
    return list;
}

} // namespace platform
