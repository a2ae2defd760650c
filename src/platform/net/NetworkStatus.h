#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace platform {

// How the device reaches the internet, and its hardware address.
//
// A simulated network replaces what the system says, so tests and the demo can
// be on Wi-Fi, on mobile data or on the carrier's WAP network (whose addresses
// begin with "10."): the environment variable KELVORA_NETWORK, else the setting
// of the same name, holds "wifi", "mobile" or "wap". Safe from any thread.
class NetworkStatus {
public:
    enum class Simulated { Wifi, Mobile, Wap };

    static std::optional<Simulated> simulated();

    // Whether the internet is reached through Wi-Fi.
    static bool isWifi();

    // The hardware address of the first wireless interface, else of the first
    // non-loopback interface that has one, as "AA:BB:CC:DD:EE:FF"; empty when
    // there is none.
    static QString hardwareAddress();

    struct InterfaceAddress {
        QString name;
        QString address;  // IPv4, dotted decimal
    };
    // The interfaces a simulated network lists, in order; no value when the
    // network is the real one.
    static std::optional<QList<InterfaceAddress>> simulatedInterfaces();
};

} // namespace platform
