/*
 * Wraps a QUdpSocket so that datagrams reach the caller one at a time through callbacks, and
 * failures come back as Error values. beginReceiving arms delivery, and each delivery or receive
 * error disarms it, so the caller re-arms for every datagram. Sends to a literal address go out at
 * once. Sends to a host name wait for a lookup and report a later failure through didNotSendData
 * with the caller's tag.
 */
#include "platform/net/UdpSocket.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace platform {

namespace {

Error socketError(int code, const QString &description)
{
    return makeError(UdpSocket::kErrorDomain, code, description);
}

void fill(Error *out, const Error &error)
{
    if (out)
        *out = error;
}

} // namespace

UdpSocket::UdpSocket(QObject *parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &UdpSocket::readPending);
    connect(socket_, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // Only a socket that waits for datagrams has someone to tell; send
        // errors are reported where the send is made.
        if (!receiving_ || closed_)
            return;
        // Disarmed before the callback so the handler may call beginReceiving again to resume.
        receiving_ = false;
        if (didNotReceive)
            didNotReceive(socketError(ReceiveError, socket_->errorString()));
    });
}

UdpSocket::~UdpSocket()
{
    close();
}

bool UdpSocket::bindToPort(quint16 port, Error *error)
{
    if (closed_) {
        fill(error, socketError(BadConfigError, QStringLiteral("The socket is closed")));
        return false;
    }
    if (!socket_->bind(QHostAddress::Any, port)) {
        fill(error, socketError(BadConfigError, socket_->errorString()));
        return false;
    }
    return true;
}

quint16 UdpSocket::localPort() const
{
    return socket_->localPort();
}

bool UdpSocket::beginReceiving(Error *error)
{
    if (closed_) {
        fill(error, socketError(BadConfigError, QStringLiteral("The socket is closed")));
        return false;
    }
    receiving_ = true;
    // A datagram that came while receiving was off is waiting already; hand it
    // over from the loop, never from inside the caller.
    QMetaObject::invokeMethod(this, &UdpSocket::readPending, Qt::QueuedConnection);
    return true;
}

void UdpSocket::readPending()
{
    // Nothing is read while unarmed, so datagrams wait in the socket until the caller asks again.
    if (!receiving_ || closed_ || !socket_->hasPendingDatagrams())
        return;
    deliverOneDatagram();
}

void UdpSocket::deliverOneDatagram()
{
    const QNetworkDatagram datagram = socket_->receiveDatagram();
    // Disarming before either callback is what limits delivery to one datagram per beginReceiving;
    // a callback that calls beginReceiving re-arms it.
    receiving_ = false;
    if (!datagram.isValid()) {
        if (didNotReceive)
            didNotReceive(socketError(ReceiveError, socket_->errorString()));
        return;
    }
    // The callback may destroy this object; the guarded pointer is then null and the follow-up
    // below is skipped.
    QPointer<UdpSocket> self(this);
    if (didReceiveData)
        didReceiveData(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
    // The receiver may have asked for the next one while more were queued.
    if (self && receiving_ && socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &UdpSocket::readPending, Qt::QueuedConnection);
}

bool UdpSocket::writeTo(const QByteArray &data, const QHostAddress &address, quint16 port, Error *error)
{
    const qint64 written = socket_->writeDatagram(data, address, port);
    // A short write and a -1 failure both count as a send error.
    if (written != data.size()) {
        fill(error, socketError(SendError, socket_->errorString()));
        return false;
    }
    return true;
}

bool UdpSocket::sendData(const QByteArray &data, const QString &host, quint16 port, long tag, Error *error)
{
    if (closed_) {
        fill(error, socketError(BadConfigError, QStringLiteral("The socket is closed")));
        return false;
    }
    if (data.isEmpty()) {
        fill(error, socketError(BadParamError, QStringLiteral("Nothing to send")));
        return false;
    }
    if (host.trimmed().isEmpty() || port == 0) {
        fill(error, socketError(BadParamError, QStringLiteral("No host or port to send to")));
        return false;
    }

    QHostAddress address;
    if (address.setAddress(host.trimmed()))
        return writeTo(data, address, port, error);

    // A name: look it up on the loop and report a failure through the callback.
    QHostInfo::lookupHost(host.trimmed(), this, [this, data, port, tag](const QHostInfo &info) {
        // Passing this as the lookup's context keeps the callback from running after the socket is
        // destroyed; closing only sets the flag, so it is checked here.
        if (closed_)
            return;
        QHostAddress target;
        // Prefers the first IPv4 address, else the first address of any family; no addresses at
        // all becomes a ResolveError.
        for (const QHostAddress &candidate : info.addresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                target = candidate;
                break;
            }
        }
        if (target.isNull() && !info.addresses().isEmpty())
            target = info.addresses().constFirst();
        Error failure;
        if (target.isNull())
            failure = socketError(ResolveError, info.errorString());
        else if (writeTo(data, target, port, &failure))
            return;
        if (didNotSendData)
            didNotSendData(tag, failure);
    });
    // true here means only that the lookup started; the datagram has not been sent yet.
    return true;
}

void UdpSocket::close()
{
    if (closed_)
        return;
    closed_ = true;
    receiving_ = false;
    socket_->close();
}

} // namespace platform
