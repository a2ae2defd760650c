#pragma once

#include <QList>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QString>
#include <optional>

namespace platform {

// How the device reaches the internet, and its hardware address.
//
// The client asks whether it is on Wi-Fi or on the carrier's data network. On
// a desktop that means: an unmetered network (Ethernet or Wi-Fi) counts as
// Wi-Fi; cellular data is a transport medium reported as cellular, a metered
// connection, or a modem interface (wwan, ppp).
//
// A simulated network replaces what the system says, so tests and the demo can
// be on Wi-Fi, on Ethernet, on mobile data or on the carrier's WAP network
// (whose addresses begin with "10."): the environment variable KELVORA_NETWORK,
// else the setting of the same name, holds "wifi", "ethernet", "mobile" or
// "wap". Safe from any thread.
class NetworkStatus {
public:
    enum class Simulated { Wifi, Ethernet, Mobile, Wap };

    static std::optional<Simulated> simulated();

    // Whether the internet is reached over an unmetered network (Wi-Fi or
    // Ethernet) rather than cellular data.
    static bool isWifi();

    // What the system tells about one interface.
    struct InterfaceState {
        QString name;
        QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
        bool usable = false;        // up, running, not loopback, with an IPv4 address
        bool defaultRoute = false;  // carries the IPv4 default route
    };
    // What the system tells about the network: Qt's network information where
    // a backend knows it, and the interfaces.
    struct Observation {
        QNetworkInformation::TransportMedium medium = QNetworkInformation::TransportMedium::Unknown;
        std::optional<bool> metered;
        QList<InterfaceState> interfaces;
    };
    // The answer of isWifi() for what the system tells.
    static bool unmetered(const Observation &observation);
    // Whether the interface is a cellular modem's.
    static bool isModem(const InterfaceState &state);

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
