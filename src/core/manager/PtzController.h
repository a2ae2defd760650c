#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {
class UdpSocket;
struct Error;
} // namespace platform

struct Varlo;

// Steers a controllable camera: one SIP INFO datagram per command, sent to the
// camera's control endpoint. Replies are read and dropped; nothing waits for
// them and nothing is retried. Lives on the main thread, like its socket.
class PtzController {
public:
    PtzController();
    ~PtzController();
    PtzController(const PtzController &) = delete;
    PtzController &operator=(const PtzController &) = delete;

    // A controller addressed to the camera's control endpoint, its socket open.
    static std::unique_ptr<PtzController> initWithVarlo(const Varlo &varlo);

    // Makes the socket, binds it to the control port (a failed bind is of no
    // consequence: sends still go out from a port the system picks) and waits
    // for datagrams.
    void openUDPServer();

    // Sends one command. When it cannot go out the user is told by an alert.
    void ptzByOpId(const QString &opId, const QString &param1, const QString &param2);

    // The datagram of one command, as it goes on the wire.
    QByteArray ptzMessage(const QString &opId, const QString &param1, const QString &param2) const;

    platform::UdpSocket *udpSocket() const { return udpSocket_.get(); }

    const std::optional<QString> &port() const { return port_; }
    void setPort(const std::optional<QString> &port) { port_ = port; }
    const std::optional<QString> &userId() const { return userId_; }
    void setUserId(const std::optional<QString> &userId) { userId_ = userId; }
    const std::optional<QString> &address() const { return address_; }
    void setAddress(const std::optional<QString> &address) { address_ = address; }
    const std::optional<QString> &destId() const { return destId_; }
    void setDestId(const std::optional<QString> &destId) { destId_ = destId; }

private:
    void showFailure(const QString &message) const;
    void didReceive(const QByteArray &data);

    std::unique_ptr<platform::UdpSocket> udpSocket_;
    std::optional<QString> port_;
    std::optional<QString> userId_;
    std::optional<QString> address_;
    std::optional<QString> destId_;
};
