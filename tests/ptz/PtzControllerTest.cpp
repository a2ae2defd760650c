// The camera-control datagram as a camera's control endpoint receives it: a
// real local UDP socket stands in for the camera.
#include "core/entity/Varlo.h"
#include "core/manager/PtzController.h"
#include "platform/net/UdpSocket.h"
#include "platform/uikit/UIAlertView.h"
#include "support/TempDocuments.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// The title|message pair that every refused command must log as an alert.
const QStringList kSendFailedAlert{QStringLiteral("提示|发送失败")};

// The camera's control endpoint.
class Camera {
public:
    // The constructor binds an ephemeral loopback port, and port() reports the number the system
    // chose.
    Camera()
    {
        // Not shared: the controller's own bind to this port must fail, and
        // its datagrams must still arrive.
        EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    }
    quint16 port() const { return socket.localPort(); }

    // Waits up to timeoutMs for a datagram and returns an invalid one on timeout, so callers check
    // isValid before reading it.
    QNetworkDatagram next(int timeoutMs = testsupport::kWaitLimitMs)
    {
        if (!testsupport::waitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return QNetworkDatagram();
        return socket.receiveDatagram();
    }
    // True when nothing arrives within 150 ms. The wait is kept short because it is used only
    // where nothing is expected.
    bool nothingArrives()
    {
        return !testsupport::waitUntil([&] { return socket.hasPendingDatagrams(); }, 150);
    }

    QUdpSocket socket;
};

class PtzControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alerts logged by earlier tests are taken and dropped. The varlo then points the
        // controller at this test's Camera on loopback.
        platform::UIAlertView::takeShownLog();
        varlo.vauptzadd = QStringLiteral("127.0.0.1");
        varlo.vauptzport = QString::number(camera.port());
        varlo.puidAndChannelno = QStringLiteral("PU-001:1");
    }
    // Dismisses any alert still showing by tapping its first button.
    // ACommandThatCannotGoOutIsToldAndNotSent also calls it by hand between its cases.
    void TearDown() override
    {
        for (platform::UIAlertView *alert : platform::UIAlertView::visibleAlerts())
            alert->tapButton(0);
    }

    Camera camera;
    Varlo varlo;
};

// The body after the blank line that ends the header, and the Content-Length
// the header claims for it.
std::pair<QByteArray, int> split(const QByteArray &datagram)
{
    // The header is taken up to and including its last CRLF, so the length line matches with CRLF
    // on both sides. The body starts after the four separator bytes. The length is -1 when no such
    // line exists.
    const int end = datagram.indexOf("\r\n\r\n");
    const QRegularExpression lengthLine(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"));
    const auto match = lengthLine.match(QString::fromLatin1(datagram.left(end + 2)));
    return {datagram.mid(end + 4), match.hasMatch() ? match.captured(1).toInt() : -1};
}

TEST_F(PtzControllerTest, SendsTheInfoRequestByteForByte)
{
    // The controller takes its address, DestID and port from vauptzadd, puidAndChannelno and
    // vauptzport.
    auto controller = PtzController::initWithVarlo(varlo);
    EXPECT_EQ(controller->address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(controller->destId(), QStringLiteral("PU-001:1"));
    EXPECT_EQ(controller->port(), QString::number(camera.port()));

    controller->ptzByOpId(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"));
    const QNetworkDatagram datagram = camera.next();
    ASSERT_TRUE(datagram.isValid());

    // With every value empty the body is 185 bytes. Here it is 196 bytes: 185 plus 8 for
    // "PU-001:1" and 1 each for "1", "5" and "0".
    const QByteArray expected =
        "INFO sip:varlobroadcast@x SIP/2.0\r\n"
        "Content-Type: application/varlo_v10+xml\r\n"
        "Content-Length: 196\r\n"
        "To: <sip:varlobroadcast@x>\r\n"
        "From: <sip:test@y>\r\n"
        "CSeq: 1234 INFO\r\n"
        "Call-ID: 01234567890abcdef\r\n"
        "Max-Forwards: 70\r\n"
        "Via: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bK776asdhds\r\n"
        "Contact: <sip:test@y>\r\n"
        "\r\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<Message Version=\"1.0\">\r\n"
        "<IE_HEADER MessageType=\"MSG_PTZ_SET_REQ\" UserID=\"\" DestID=\"PU-001:1\" />\r\n"
        "<IE_PTZ OpId=\"1\" Param1=\"5\" Param2=\"0\" />\r\n"
        "</Message>\r\n"
        "\r\n";
    EXPECT_EQ(datagram.data(), expected);
    EXPECT_EQ(split(datagram.data()).first.size(), 196);

    // Every command is the same request with only its values changed.
    controller->ptzByOpId(QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0"));
    QByteArray again = camera.next().data();
    // Setting OpId back to "1" must make the second datagram identical to the first, so no header
    // value such as CSeq changes between sends.
    again.replace("OpId=\"2\"", "OpId=\"1\"");
    EXPECT_EQ(again, expected);
    EXPECT_TRUE(platform::UIAlertView::takeShownLog().isEmpty());
}

struct LengthCase {
    const char *what;
    std::optional<QString> userId;
    QString destId;
    QString opId, param1, param2;
    int valueBytes; // what the values add to the body once escaped
};

TEST_F(PtzControllerTest, ContentLengthCountsTheWholeBody)
{
    // The markup case shows that & is escaped again, so "&amp;" grows to "&amp;amp;". Its escaped
    // values add 7 + 17 + 9 + 6 + 9 = 48 bytes, for a length of 233. The user id counts as one of
    // the five values.
    const LengthCase cases[] = {
        {"no values at all", std::nullopt, QString(), QString(), QString(), QString(), 0},
        {"plain values", QStringLiteral("u42"), QStringLiteral("PU-9:3"), QStringLiteral("12"), QStringLiteral("100"),
         QStringLiteral("7"), 3 + 6 + 2 + 3 + 1},
        {"markup is escaped", QStringLiteral("a&b"), QStringLiteral("x\"/><y"), QStringLiteral("<1>"),
         QStringLiteral("'"), QStringLiteral("&amp;"),
         int(strlen("a&amp;b") + strlen("x&quot;/&gt;&lt;y") + strlen("&lt;1&gt;") + strlen("&apos;")
             + strlen("&amp;amp;"))},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.what);
        varlo.puidAndChannelno = c.destId;
        auto controller = PtzController::initWithVarlo(varlo);
        controller->setUserId(c.userId);
        controller->ptzByOpId(c.opId, c.param1, c.param2);
        const QNetworkDatagram datagram = camera.next();
        ASSERT_TRUE(datagram.isValid());
        const auto [body, length] = split(datagram.data());
        EXPECT_EQ(length, 185 + c.valueBytes);
        EXPECT_EQ(body.size(), length);
        // The body stays one element per line, whatever the values held.
        EXPECT_EQ(body.count("\r\n"), 6);
        EXPECT_EQ(body.count("<IE_"), 2);
    }
    EXPECT_TRUE(platform::UIAlertView::takeShownLog().isEmpty());
}

TEST_F(PtzControllerTest, AnUnsetUserIdIsSentEmpty)
{
    auto controller = PtzController::initWithVarlo(varlo);
    // initWithVarlo leaves userId unset. It is then written as an empty attribute, not as the word
    // null.
    ASSERT_FALSE(controller->userId());
    controller->ptzByOpId(QStringLiteral("3"), QString(), QString());
    const QByteArray data = camera.next().data();
    EXPECT_TRUE(data.contains("UserID=\"\" DestID=\"PU-001:1\""));
    EXPECT_FALSE(data.contains("null"));
}

struct RefusedCase {
    const char *what;
    std::optional<QString> host;
    std::optional<QString> port; // nothing: the camera's port
    QString opId;
};

TEST_F(PtzControllerTest, ACommandThatCannotGoOutIsToldAndNotSent)
{
    // Each case must log exactly the send-failed alert and put nothing on the wire. The cases are
    // an empty or unset host; a port that is empty, zero, above 65535 or not a number; and a value
    // outside ASCII.
    const RefusedCase cases[] = {
        {"no host", QString(), std::nullopt, QStringLiteral("1")},
        {"unset host", std::nullopt, std::nullopt, QStringLiteral("1")},
        {"empty port", QStringLiteral("127.0.0.1"), QString(), QStringLiteral("1")},
        {"port zero", QStringLiteral("127.0.0.1"), QStringLiteral("0"), QStringLiteral("1")},
        {"port out of range", QStringLiteral("127.0.0.1"), QStringLiteral("70000"), QStringLiteral("1")},
        {"port not a number", QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("1")},
        {"a value outside ASCII", QStringLiteral("127.0.0.1"), std::nullopt, QStringLiteral("上")},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        // vauptzadd is always replaced, even by an unset value. vauptzport changes only when the
        // case gives a port.
        varlo.vauptzadd = c.host;
        if (c.port)
            varlo.vauptzport = c.port;
        auto controller = PtzController::initWithVarlo(varlo);
        controller->ptzByOpId(c.opId, QStringLiteral("5"), QStringLiteral("0"));
        EXPECT_EQ(platform::UIAlertView::takeShownLog(), kSendFailedAlert);
        EXPECT_TRUE(camera.nothingArrives());
        // TearDown closes this case's alert now, since the fixture would otherwise call it only
        // once, after the whole loop.
        TearDown();
    }
}

TEST_F(PtzControllerTest, ThePortIsReadAsTheNumberItStartsWith)
{
    // A leading space and the text after the digits are ignored. The port is the number at the
    // start.
    varlo.vauptzport = QStringLiteral(" %1;udp").arg(camera.port());
    auto controller = PtzController::initWithVarlo(varlo);
    controller->ptzByOpId(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"));
    EXPECT_TRUE(camera.next().isValid());
}

TEST_F(PtzControllerTest, RepliesOfTheCameraAreReadAndDropped)
{
    // The controller holds the control port itself when it is free.
    Camera probe;
    const quint16 freePort = probe.port();
    // The probe's port is free again once the probe closes. A matching localPort shows the
    // controller bound that very port.
    probe.socket.close();
    varlo.vauptzport = QString::number(freePort);
    auto controller = PtzController::initWithVarlo(varlo);
    ASSERT_EQ(controller->udpSocket()->localPort(), freePort);

    QUdpSocket cameraSide;
    for (int i = 0; i < 3; ++i)
        cameraSide.writeDatagram(QByteArray("SIP/2.0 200 OK\r\n\r\n"), QHostAddress::LocalHost, freePort);
    // This condition never holds, so the wait just runs the event loop for 100 ms. The replies are
    // delivered and handled, and no alert may come of them.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(platform::UIAlertView::takeShownLog().isEmpty());

    // Its own commands come back to it, and are dropped as well.
    controller->ptzByOpId(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"));
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(platform::UIAlertView::takeShownLog().isEmpty());
}

// Nothing is delivered before beginReceiving. Each call to it hands over exactly one queued
// datagram, in arrival order.
TEST(UdpSocket, HandsOverOneDatagramPerReceive)
{
    platform::UdpSocket socket;
    ASSERT_TRUE(socket.bindToPort(0));
    QList<QByteArray> received;
    socket.didReceiveData = [&](const QByteArray &data, const QHostAddress &, quint16) { received.append(data); };

    QUdpSocket sender;
    sender.writeDatagram(QByteArray("one"), QHostAddress::LocalHost, socket.localPort());
    sender.writeDatagram(QByteArray("two"), QHostAddress::LocalHost, socket.localPort());
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(received.isEmpty());

    socket.beginReceiving();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_EQ(received, QList<QByteArray>{"one"});

    socket.beginReceiving();
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.last(), QByteArray("two"));
}

TEST(UdpSocket, SendsToANameAndRefusesWhatCannotGo)
{
    Camera camera;
    platform::UdpSocket socket;
    std::optional<platform::Error> late;
    socket.didNotSendData = [&](long, const platform::Error &error) { late = error; };

    platform::Error error;
    // An empty payload is refused at once, with false and BadParamError. A zero port is refused
    // with false as well.
    EXPECT_FALSE(socket.sendData(QByteArray(), QStringLiteral("127.0.0.1"), camera.port(), 0, &error));
    EXPECT_EQ(error.code, platform::UdpSocket::BadParamError);
    EXPECT_FALSE(socket.sendData("x", QStringLiteral("127.0.0.1"), 0, 0, &error));

    // "localhost" is looked up on the loop, then sent.
    ASSERT_TRUE(socket.sendData("by name", QStringLiteral("localhost"), camera.port(), 7, &error));
    const QNetworkDatagram datagram = camera.next();
    EXPECT_EQ(datagram.data(), QByteArray("by name"));
    EXPECT_FALSE(late);

    socket.close();
    // After close, any send fails with BadConfigError.
    EXPECT_FALSE(socket.sendData("x", QStringLiteral("127.0.0.1"), camera.port(), 0, &error));
    EXPECT_EQ(error.code, platform::UdpSocket::BadConfigError);
}

} // namespace
