/*
 * Lists the device's IPv4 interfaces into a table the caller owns. GetIPAddresses takes either the
 * simulated list of NetworkStatus or the system's getifaddrs list. Both paths append through
 * addEntry, which writes at table.count and then advances it. The callers stop at kMaxAddresses,
 * so addEntry itself never checks for room.
 */
#include "core/utils/IPAddress.h"

#include "platform/net/NetworkStatus.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <cstdio>

namespace {

void addEntry(InterfaceTable &table, const QString &name, quint32 addressNetworkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = addressNetworkOrder;
    inet_ntop(AF_INET, &address, text, sizeof text);
    table.if_names[table.count] = name;
    table.ip_names[table.count] = QString::fromLatin1(text);
    table.ip_addrs[table.count] = addressNetworkOrder;
    ++table.count;
}

} // namespace

void InitAddresses(InterfaceTable &table)
{
    for (int i = 0; i < kMaxAddresses; ++i) {
        table.if_names[i].clear();
        table.ip_names[i].clear();
        table.ip_addrs[i] = 0;
    }
    table.count = 0;
}

void GetIPAddresses(InterfaceTable &table)
{
    // A simulated network (tests, the demo) lists its own interfaces.
    if (const auto simulated = platform::NetworkStatus::simulatedInterfaces()) {
        for (const auto &entry : *simulated) {
            if (table.count >= kMaxAddresses)
                break;
            in_addr address{};
            // Only an address that parses as a dotted IPv4 quad is added; simulated entries skip
            // the alias and up checks below.
            if (inet_pton(AF_INET, entry.address.toLatin1().constData(), &address) == 1)
                addEntry(table, entry.name, address.s_addr);
        }
        return;
    }

    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::fprintf(stderr, "ioctl error\n");
        return;
    }
    QString lastName;
    for (ifaddrs *ifa = list; ifa && table.count < kMaxAddresses; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET)
            continue;
        QString name = QString::fromLocal8Bit(ifa->ifa_name);
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            name.truncate(colon);
        if (name == lastName)
            continue;
        // The name is remembered before the up check, so with "eth0" then "eth0:1" the second
        // folds away even when the first was down.
        lastName = name;
        if (!(ifa->ifa_flags & IFF_UP))
            continue;
        const auto *in = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
        addEntry(table, name, in->sin_addr.s_addr);
    }
    freeifaddrs(list);
}
