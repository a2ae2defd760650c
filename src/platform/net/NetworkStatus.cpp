#include "platform/net/NetworkStatus.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <atomic>

namespace platform {

namespace {

const QString kSettingKey = QStringLiteral("KELVORA_NETWORK");

std::optional<NetworkStatus::Simulated> parse(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("wifi"))
        return NetworkStatus::Simulated::Wifi;
    if (t == QLatin1String("ethernet"))
        return NetworkStatus::Simulated::Ethernet;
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

// The interfaces that carry the IPv4 default route, from the kernel's routing
// table; empty where there is none to read.
QSet<QString> defaultRouteInterfaces()
{
    QSet<QString> names;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    routes.readLine();  // the header
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // Iface Destination Gateway Flags ... Mask: a default route goes to 0/0 and is up.
        if (fields.size() >= 8 && fields[1] == "00000000" && fields[7] == "00000000"
            && (fields[3].toUInt(nullptr, 16) & 0x1))
            names.insert(QString::fromLocal8Bit(fields[0]));
    }
    return names;
}

NetworkStatus::Observation observe()
{
    NetworkStatus::Observation seen;
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        if (info->supports(QNetworkInformation::Feature::TransportMedium))
            seen.medium = info->transportMedium();
        if (info->supports(QNetworkInformation::Feature::Metered))
            seen.metered = info->isMetered();
    }
    const QSet<QString> routed = defaultRouteInterfaces();
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        seen.interfaces.append({iface.name(), iface.type(), isUsable(iface), routed.contains(iface.name())});
    return seen;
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
        return *s == Simulated::Wifi || *s == Simulated::Ethernet;
    requestInformation();
    return unmetered(observe());
}

bool NetworkStatus::isModem(const InterfaceState &state)
{
    if (state.type == QNetworkInterface::Ppp || state.type == QNetworkInterface::Phonet)
        return true;
    // Mobile broadband as ModemManager and the kernel name it: wwan0, wwp0s20f0u6
    // (systemd), ppp0, and the rmnet links of Qualcomm modems.
    for (const char *prefix : {"ww", "ppp", "rmnet"})
        if (state.name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool NetworkStatus::unmetered(const Observation &observation)
{
    if (observation.metered.value_or(false))
        return false;
    if (observation.medium != QNetworkInformation::TransportMedium::Unknown)
        return observation.medium != QNetworkInformation::TransportMedium::Cellular;
    // Without a backend the interfaces decide: those that carry the default
    // route when the table names any, else every usable one, leaving out
    // tunnels (a VPN runs over one of the others and tells nothing itself).
    // Traffic goes over cellular data only when a modem is all there is; with
    // no network at all nothing is charged.
    auto tunnel = [](const InterfaceState &s) {
        return s.type == QNetworkInterface::Virtual || s.name.startsWith(QLatin1String("tun"))
               || s.name.startsWith(QLatin1String("tap")) || s.name.startsWith(QLatin1String("wg"));
    };
    QList<InterfaceState> candidates;
    for (const InterfaceState &s : observation.interfaces)
        if (s.usable && s.defaultRoute && !tunnel(s))
            candidates.append(s);
    if (candidates.isEmpty())
        for (const InterfaceState &s : observation.interfaces)
            if (s.usable && !tunnel(s))
                candidates.append(s);
    if (candidates.isEmpty())
        return true;
    for (const InterfaceState &s : candidates)
        if (!isModem(s))
            return true;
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
    // An office network whose addresses begin with "10." as the WAP network's do.
    case Simulated::Ethernet: list.append({QStringLiteral("eth0"), QStringLiteral("10.20.30.40")}); break;
    case Simulated::Mobile: list.append({QStringLiteral("rmnet0"), QStringLiteral("117.136.12.7")}); break;
    case Simulated::Wap: list.append({QStringLiteral("rmnet0"), QStringLiteral("10.12.34.56")}); break;
    }
    return list;
}

} // namespace platform
