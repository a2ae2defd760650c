/*
 * Sends control commands to a camera as SIP INFO datagrams over UDP. initWithVarlo copies the
 * endpoint address, the port text and the destination ID from a Varlo, then calls openUDPServer.
 * That call makes the socket, installs callbacks that keep receiving and raise an alert on send or
 * receive errors, and binds to the port. ptzByOpId builds the datagram with ptzMessage, checks the
 * socket, the host and the port, and sends; every failure ends in an alert. The port stays as text
 * and is parsed by integerValue each time it is used.
 */
#include "core/manager/PtzController.h"

#include "core/entity/Varlo.h"
#include "platform/foundation/Log.h"
#include "platform/net/UdpSocket.h"
#include "platform/uikit/UIAlertView.h"

#include <limits>

namespace {

const QString kAlertTitle = QStringLiteral("提示");
const QString kAlertCancel = QStringLiteral("取消");
const QString kSendFailed = QStringLiteral("发送失败");

// The port is kept as the text the server sent. Like the platform's reading of
// a text as a number: leading blanks, an optional sign, then digits; anything
// else ends the number, and no digits give 0.
qint64 integerValue(const std::optional<QString> &text)
{
    // Unset text gives 0, which isPort rejects.
    if (!text)
        return 0;
    const QString &s = *text;
    int i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // The first character that is not a digit ends the loop. For example, " +8080x" gives 8080 and
    // "abc" gives 0.
    for (; i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (s[i].unicode() - '0');
        // Stopping once the value passes the int maximum keeps further digits from overflowing
        // qint64. Such a value is already out of port range, so callers reject it.
        if (value > std::numeric_limits<int>::max())
            break;
    }
    return negative ? -value : value;
}

bool isPort(qint64 value)
{
    return value >= 1 && value <= 65535;
}

// The values come from the server; escaping keeps one of them from breaking
// out of its attribute or from making the document unreadable.
QString xmlEscaped(const std::optional<QString> &value)
{
    if (!value)
        return QString();
    // toHtmlEscaped handles &, <, > and " but leaves the apostrophe, which is replaced by hand.
    return value->toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

bool isAscii(const QString &text)
{
    // Checks by UTF-16 code unit: any unit above 0x7f, a surrogate half included, rejects the
    // text.
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

PtzController::PtzController() = default;

PtzController::~PtzController() = default;

std::unique_ptr<PtzController> PtzController::initWithVarlo(const Varlo &varlo)
{
    auto controller = std::make_unique<PtzController>();
    controller->address_ = varlo.vauptzadd;
    controller->port_ = varlo.vauptzport;
    controller->destId_ = varlo.puidAndChannelno;
    controller->openUDPServer();
    return controller;
}

void PtzController::openUDPServer()
{
    udpSocket_ = std::make_unique<platform::UdpSocket>();
    // The callbacks capture this. The socket is owned by the controller through a unique_ptr and
    // is destroyed with it.
    udpSocket_->didReceiveData = [this](const QByteArray &data, const QHostAddress &, quint16) {
        didReceive(data);
    };
    udpSocket_->didNotSendData = [this](long, const platform::Error &error) {
        showFailure(error.localizedDescription());
    };
    udpSocket_->didNotReceive = [this](const platform::Error &error) {
        showFailure(error.localizedDescription());
    };

    // The local bind uses the same port that commands are sent to.
    const qint64 localPort = integerValue(port_);
    platform::Error bindError;
    // A port outside 0–65535 skips the bind attempt altogether, so the log then shows a
    // default-constructed error's description. Port 0 passes this check and is handed to
    // bindToPort.
    if (localPort < 0 || localPort > 65535 || !udpSocket_->bindToPort(quint16(localPort), &bindError))
        platform::Log::write(QStringLiteral("PTZ socket not bound to port %1: %2")
                                 .arg(localPort)
                                 .arg(bindError.localizedDescription()));
    // Receiving starts even after a failed or skipped bind.
    udpSocket_->beginReceiving();
}

QByteArray PtzController::ptzMessage(const QString &opId, const QString &param1, const QString &param2) const
{
    const QString crlf = QStringLiteral("\r\n");
    QString body;
    body += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + crlf;
    body += QStringLiteral("<Message Version=\"1.0\">") + crlf;
    // userId is never set by initWithVarlo. Unless setUserId was called, the UserID attribute is
    // empty, because xmlEscaped gives an empty string for unset values.
    body += QStringLiteral("<IE_HEADER MessageType=\"%1\" UserID=\"%2\" DestID=\"%3\" />")
                .arg(QStringLiteral("MSG_PTZ_SET_REQ"), xmlEscaped(userId_), xmlEscaped(destId_))
            + crlf;
    body += QStringLiteral("<IE_PTZ OpId=\"%1\" Param1=\"%2\" Param2=\"%3\" />")
                .arg(xmlEscaped(opId), xmlEscaped(param1), xmlEscaped(param2))
            + crlf;
    body += QStringLiteral("</Message>") + crlf;
    // The blank line closing the body counts toward Content-Length.
    body += crlf;

    QString message;
    message += QStringLiteral("INFO sip:varlobroadcast@x SIP/2.0") + crlf;
    message += QStringLiteral("Content-Type: application/varlo_v10+xml") + crlf;
    // body.size() counts UTF-16 units, not bytes. They are equal only because a message that is
    // not ASCII is refused below.
    message += QStringLiteral("Content-Length: %1").arg(body.size()) + crlf;
    message += QStringLiteral("To: <sip:varlobroadcast@x>") + crlf;
    message += QStringLiteral("From: <sip:test@y>") + crlf;
    message += QStringLiteral("CSeq: 1234 INFO") + crlf;
    message += QStringLiteral("Call-ID: 01234567890abcdef") + crlf;
    message += QStringLiteral("Max-Forwards: 70") + crlf;
    message += QStringLiteral("Via: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bK776asdhds") + crlf;
    message += QStringLiteral("Contact: <sip:test@y>") + crlf;
    message += crlf;
    message += body;

    // The message is US-ASCII: a value outside it cannot be carried.
    if (!isAscii(message))
        return QByteArray();
    // For ASCII text, toLatin1 gives exactly one byte per character.
    return message.toLatin1();
}

void PtzController::ptzByOpId(const QString &opId, const QString &param1, const QString &param2)
{
    const QByteArray datagram = ptzMessage(opId, param1, param2);
    // The port is parsed again on every send, so a setPort after opening takes effect for sending
    // but not for the bound port.
    const qint64 port = integerValue(port_);
    const QString host = address_.value_or(QString()).trimmed();
    // The socket is null on a default-constructed controller that never ran openUDPServer. An
    // empty datagram means some value was not ASCII.
    if (!udpSocket_ || datagram.isEmpty() || host.isEmpty() || !isPort(port)) {
        showFailure(kSendFailed);
        return;
    }
    // Only a refusal reported here is handled directly; asynchronous send errors arrive through
    // didNotSendData.
    if (!udpSocket_->sendData(datagram, host, quint16(port), 0))
        showFailure(kSendFailed);
}

void PtzController::didReceive(const QByteArray &data)
{
    // The camera's answers carry nothing the client uses; keep listening.
    udpSocket_->beginReceiving();
    Q_UNUSED(data);
}

void PtzController::showFailure(const QString &message) const
{
    // The alert is shown and not kept by the controller.
    auto *alert = new platform::UIAlertView(kAlertTitle, message, kAlertCancel);
    alert->show();
}
