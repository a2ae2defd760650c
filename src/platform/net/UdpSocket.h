#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QUdpSocket;

namespace platform {

// A datagram socket whose events arrive on the thread that owns it (the main
// loop for the client). Receiving is armed one datagram at a time, as the
// callers expect: after a datagram has been delivered, nothing more is handed
// over until receiving is asked for again.
class UdpSocket : public QObject {
    Q_OBJECT
public:
    // Error domain of the socket's own failures.
    static inline const QString kErrorDomain = QStringLiteral("UdpSocketErrorDomain");
    enum ErrorCode {
        BadParamError = 1,  // nothing to send, no host, or no port
        BadConfigError = 2, // the socket is closed
        SendError = 3,      // the system refused the datagram
        ResolveError = 4,   // the host name has no address
        ReceiveError = 5,
    };

    explicit UdpSocket(QObject *parent = nullptr);
    ~UdpSocket() override;

    // A datagram arrived from host:port.
    std::function<void(const QByteArray &data, const QHostAddress &host, quint16 port)> didReceiveData;
    // A datagram handed over earlier could not go out (tag as given to send).
    std::function<void(long tag, const Error &error)> didNotSendData;
    // Receiving stopped on an error.
    std::function<void(const Error &error)> didNotReceive;

    // Binds to the port on every local address; port 0 takes any free port.
    bool bindToPort(quint16 port, Error *error = nullptr);
    quint16 localPort() const;

    // Hands the next datagram to didReceiveData, however long it takes.
    bool beginReceiving(Error *error = nullptr);

    // Sends one datagram. Returns false (and fills error) when the datagram is
    // refused at once: empty data, no host, port 0, closed socket, or the
    // system refusing it. A host name is looked up first; a failure found then
    // comes through didNotSendData.
    bool sendData(const QByteArray &data, const QString &host, quint16 port, long tag, Error *error = nullptr);

    void close();

private:
    void readPending();
    void deliverOneDatagram();
    bool writeTo(const QByteArray &data, const QHostAddress &address, quint16 port, Error *error);

    QUdpSocket *socket_ = nullptr;
    bool receiving_ = false;
    bool closed_ = false;
};

} // namespace platform
