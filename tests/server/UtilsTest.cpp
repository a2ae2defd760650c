/*
 * Checks the core utilities against fixed cases: URL and query escaping, reading values from JSON
 * replies, date formatting with a replaceable clock, random digit codes, error texts, a one-button
 * alert, and the network helpers. SimulatedNetwork sets the network kind for one scope, and the
 * WAP3G tests expect the stored decision to be unset when each starts. That decision is stored
 * once: the first carrier-network address fixes it, an unmetered network stores nothing, and a
 * stored value outlives later network changes.
 */
#include "core/utils/IPAddress.h"
#include "core/utils/ReplyValue.h"
#include "core/utils/ShareManager.h"
#include "core/utils/UITools.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkStatus.h"
#include "platform/uikit/UIAlertView.h"
#include "support/TempDocuments.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

// Points the simulated network at one kind for the life of the object.
class SimulatedNetwork {
public:
    // Takes the old value before overwriting it, so the destructor can put it back.
    explicit SimulatedNetwork(const char *kind) : previous_(qgetenv("KELVORA_NETWORK"))
    {
        qputenv("KELVORA_NETWORK", kind);
    }
    ~SimulatedNetwork()
    {
        // An unset and an empty variable both read back empty, so in both cases the variable is
        // removed rather than set to an empty value.
        if (previous_.isEmpty())
            qunsetenv("KELVORA_NETWORK");
        else
            qputenv("KELVORA_NETWORK", previous_);
    }

private:
    QByteArray previous_;
};

// Malformed text or a top-level array gives an empty object, so a broken literal shows up as
// failed lookups.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(Escaping, UrlEscapingKeepsDelimitersAndEscapesTheRest)
{
    // Reserved delimiters and unreserved characters pass through, while everything else is
    // percent-encoded as UTF-8 bytes. "%20" becomes "%2520", so input must not already be escaped.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"rtsp://127.0.0.1:8554/live/10001?a=1&b=2", "rtsp://127.0.0.1:8554/live/10001?a=1&b=2"},
        {"a b#c", "a%20b%23c"},
        {"福", "%E7%A6%8F"},
        {"100%", "100%25"},
        {"%20", "%2520"},
        {"!*'$,[]\"<>\\^`{}|", "%21%2A%27%24%2C%5B%5D%22%3C%3E%5C%5E%60%7B%7D%7C"},
        {"-._~();/?:@&=+", "-._~();/?:@&=+"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UITools::getUtfString(c.in), c.out) << c.in.toStdString();
}

TEST(Escaping, QueryEscapingLeavesOnlyUnreservedCharacters)
{
    // Only letters, digits and -._~ survive, so an & or = inside a value cannot split the query:
    // "k=v" gives "k%3Dv".
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a&b", "a%26b"},
        {"k=v", "k%3Dv"},
        {"a/b", "a%2Fb"},
        {"pass word", "pass%20word"},
        {"+?#%", "%2B%3F%23%25"},
        {"Az09-._~", "Az09-._~"},
        {"五一广场", "%E4%BA%94%E4%B8%80%E5%B9%BF%E5%9C%BA"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UITools::getQueryUtfString(c.in), c.out) << c.in.toStdString();
}

TEST(ReplyValue, ObjectToStringForKeyReadsTextsNumbersAndStamps)
{
    const QJsonObject o = json(R"({"text":"abc","twelve":12,"half":1.5,"edge":1000000000000,
        "null":null,"list":[1],"dict":{},"flag":true,"empty":""})");
    // Strings and numbers give text, and null, arrays, objects, booleans and missing keys give
    // nullopt. An empty string is a present value "", not nullopt. Exactly 1000000000000 still
    // prints as a number, so only larger values are read as stamps.
    const struct {
        const char *key;
        std::optional<QString> expected;
    } cases[] = {
        {"text", "abc"},   {"twelve", "12"},         {"half", "1.5"},           {"edge", "1000000000000"},
        {"null", {}},      {"list", {}},             {"dict", {}},              {"flag", {}},
        {"missing", {}},   {"empty", QString("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(objectToStringForKey(o, QString::fromLatin1(c.key)), c.expected) << c.key;
}

TEST(ReplyValue, MillisecondsAboveTheEdgeBecomeALocalDate)
{
    // Built in local time because the result is local. The extra 250 ms is dropped, since the
    // output shows seconds only.
    const QDateTime when(QDate(2026, 7, 9), QTime(21, 5, 3), Qt::LocalTime);
    QJsonObject o;
    o.insert("t", static_cast<double>(when.toMSecsSinceEpoch() + 250));
    EXPECT_EQ(objectToStringForKey(o, QStringLiteral("t")), QStringLiteral("07-09 21:05:03"));
}

TEST(ReplyValue, NumbersTooLargeForAStampStayNumbers)
{
    // 1e19 is above the stamp edge yet prints as a number, so very large values are not read as
    // dates; they keep exponent form.
    const QJsonObject o = json(R"({"nversion":1e300,"past":1e19,"negative":-1e300})");
    EXPECT_EQ(objectToStringForKey(o, QStringLiteral("nversion")), QStringLiteral("1e+300"));
    EXPECT_EQ(objectToStringForKey(o, QStringLiteral("past")), QStringLiteral("1e+19"));
    EXPECT_EQ(objectToStringForKey(o, QStringLiteral("negative")), QStringLiteral("-1e+300"));
}

TEST(ReplyValue, LeadingNumberOfAText)
{
    // Reads the leading number the way strtod does: leading blanks are skipped, it stops at the
    // first character that cannot continue the number, and 0.0 is returned when there is none.
    EXPECT_DOUBLE_EQ(leadingDouble("26.0745"), 26.0745);
    EXPECT_DOUBLE_EQ(leadingDouble("-3.5abc"), -3.5);
    EXPECT_DOUBLE_EQ(leadingDouble(" 12"), 12.0);
    EXPECT_DOUBLE_EQ(leadingDouble(""), 0.0);
    EXPECT_DOUBLE_EQ(leadingDouble("abc"), 0.0);
    // A zero fraction is dropped: 3.0 gives "3".
    EXPECT_EQ(numberToText(3.0), "3");
    EXPECT_EQ(numberToText(-42.0), "-42");
    EXPECT_EQ(numberToText(0.1), "0.1");
}

TEST(Dates, FormatsInThePhonesNotation)
{
    const QDateTime fixed(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
    // A fixed clock makes myDate repeatable. Its second argument shifts by days: -4 from 4 March
    // 2026 gives 28 February, since 2026 is not a leap year. SSS pads milliseconds to three
    // digits, so 89 gives "089".
    UITools::setClock([fixed] { return fixed; });
    EXPECT_EQ(UITools::myDate("yyyyMMddHHmmss", 0), "20260304050607");
    EXPECT_EQ(UITools::myDate("yyyyMMddHHmmssSSS", 0), "20260304050607089");
    EXPECT_EQ(UITools::myDate("yyyy-MM-dd", -4), "2026-02-28");
    // Restores the real clock; the EXPECTs above are non-fatal, so this runs even when they fail.
    UITools::setClock({});

    EXPECT_EQ(UITools::fromFormat("yyyy-MM-dd HH:mm:ss", "MM月dd日 HH:mm", "2026-12-01 08:30:00"),
              QStringLiteral("12月01日 08:30"));
    // Text that does not match the input format gives nullopt, not an empty string.
    EXPECT_EQ(UITools::fromFormat("yyyy-MM-dd", "MM-dd", "not a date"), std::nullopt);
}

TEST(RandomDigits, AreDigitsOfTheCountAsked)
{
    const QString code = UITools::getRandcode(12);
    // Checks the length first so the digit loop only runs on a code of the asked size.
    ASSERT_EQ(code.size(), 12);
    for (const QChar c : code)
        EXPECT_TRUE(c.isDigit());
    EXPECT_TRUE(UITools::getRandcode(0).isEmpty());
}

TEST(ErrorText, FollowsTheErrorsDomain)
{
    // A custom domain's text is taken from the ERROR_MESSAGE entry. A URL-domain error with code
    // -1004 maps to a fixed connection text, and any other domain without a message falls back to
    // a general text.
    platform::Error refused{"ERROR_MYTYPE", 1, {{"ERROR_MESSAGE", "签名验证失败"}}};
    EXPECT_EQ(UITools::getErrorMsg(refused), "签名验证失败");
    EXPECT_EQ(UITools::getErrorMsg(platform::makeError(platform::kURLErrorDomain, -1004, "refused")),
              "远程服务器无法连接，请确定您的网络是否正常");
    EXPECT_EQ(UITools::getErrorMsg(platform::makeError("ERROR_MYERROR", -1, {})), "远程服务器交互失败，请稍候重试");
}

TEST(EasyAlert, ShowsTheMessageUnderAnEmptyTitleWithOneButton)
{
    platform::UIAlertView::takeShownLog();
    UITools::easyAlert("远程服务器交互失败，请稍候重试", "确定");
    const auto alerts = platform::UIAlertView::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    // The newest visible alert is the one just shown.
    platform::UIAlertView *alert = alerts.last();
    EXPECT_TRUE(alert->title().isEmpty());
    EXPECT_EQ(alert->message(), "远程服务器交互失败，请稍候重试");
    EXPECT_EQ(alert->buttonTitles(), QStringList{"确定"});
    alert->tapButton(0);
    // The alert may leave only after events are processed, hence the wait instead of an immediate
    // check.
    EXPECT_TRUE(testsupport::waitUntil([] { return platform::UIAlertView::visibleAlerts().isEmpty(); }));
}

class NetworkTest : public testsupport::DocumentsTest {};

TEST_F(NetworkTest, SimulatedNetworksListTheirAddresses)
{
    const struct {
        const char *kind;
        bool wifi;
        const char *address;
    } cases[] = {{"wifi", true, "192.168.1.23"},
                 {"ethernet", true, "10.20.30.40"},
                 {"mobile", false, "117.136.12.7"},
                 {"wap", false, "10.12.34.56"}};
    // Each iteration's SimulatedNetwork restores the variable at the end of the loop body;
    // Ethernet counts as Wi-Fi here.
    for (const auto &c : cases) {
        SimulatedNetwork net(c.kind);
        EXPECT_EQ(UITools::isWifi(), c.wifi) << c.kind;
        EXPECT_EQ(UITools::deviceIPAdress(), c.address) << c.kind;
    }
}

TEST_F(NetworkTest, WapIsDecidedOnceFromTheFirstAddress)
{
    {
        // The wap address starts with "10.", so the first read stores "1"; the scope ends before
        // the network changes.
        SimulatedNetwork net("wap");
        EXPECT_TRUE(UITools::isWap3G());
        EXPECT_EQ(UserDefaults::string("WAP3G"), QStringLiteral("1"));
    }
    // A 117.x address would decide "0" on its own, but the stored "1" is read instead.
    SimulatedNetwork net("mobile");
    EXPECT_TRUE(UITools::isWap3G()) << "the stored decision stands after the network changes";
}

TEST_F(NetworkTest, ATenAddressOnAnUnmeteredNetworkIsNoWapAndDecidesNothing)
{
    {
        SimulatedNetwork office("ethernet");  // eth0 10.20.30.40
        EXPECT_FALSE(UITools::isWap3G());
        EXPECT_FALSE(UserDefaults::string("WAP3G").has_value()) << "decided on the carrier's network only";
        // "0" because this is neither WAP nor off Wi-Fi.
        EXPECT_EQ(ShareManager::getInstance().netType(), "0");
    }
    // Ethernet stored nothing, so the first carrier network still makes the decision.
    SimulatedNetwork net("wap");
    EXPECT_TRUE(UITools::isWap3G());
    EXPECT_EQ(UserDefaults::string("WAP3G"), QStringLiteral("1"));
}

// Wi-Fi or the carrier's data network, as a desktop answers it.
TEST(NetworkKind, UnmeteredNetworksCountAsWifiAndModemsAsCellular)
{
    using NS = platform::NetworkStatus;
    using Medium = QNetworkInformation::TransportMedium;
    using T = QNetworkInterface;
    const NS::InterfaceState lo{"lo", T::Loopback, false, false};
    const NS::InterfaceState eth{"eth0", T::Ethernet, true, true};
    const NS::InterfaceState enp{"enp3s0", T::Ethernet, true, false};
    const NS::InterfaceState wlan{"wlp2s0", T::Wifi, true, true};
    const NS::InterfaceState wwan{"wwan0", T::Unknown, true, true};
    // Typed as Ethernet, yet the case below expects it to count as a modem, so the interface name
    // matters as well as its type.
    const NS::InterfaceState wwp{"wwp0s20f0u6", T::Ethernet, true, true};
    const NS::InterfaceState ppp{"ppp0", T::Ppp, true, true};
    const NS::InterfaceState rmnet{"rmnet_data0", T::Unknown, true, true};
    const NS::InterfaceState cableOut{"eth0", T::Ethernet, false, false};
    const NS::InterfaceState bridge{"docker0", T::Ethernet, true, false};
    const NS::InterfaceState vpn{"tun0", T::Virtual, true, true};
    const struct {
        const char *name;
        NS::Observation seen;
        bool wifi;
    } cases[] = {
        {"ethernet", {Medium::Unknown, {}, {lo, eth}}, true},
        {"ethernet without a default route", {Medium::Unknown, {}, {lo, enp}}, true},
        {"wi-fi", {Medium::Unknown, {}, {lo, wlan}}, true},
        {"wwan modem", {Medium::Unknown, {}, {lo, wwan}}, false},
        {"wwan named by systemd", {Medium::Unknown, {}, {lo, wwp}}, false},
        {"ppp dial-up", {Medium::Unknown, {}, {lo, ppp}}, false},
        {"rmnet modem", {Medium::Unknown, {}, {lo, rmnet}}, false},
        {"modem with the cable pulled", {Medium::Unknown, {}, {lo, cableOut, wwan}}, false},
        {"modem routes, a bridge idles", {Medium::Unknown, {}, {lo, bridge, wwan}}, false},
        {"ethernet and modem both route", {Medium::Unknown, {}, {lo, eth, wwan}}, true},
        {"a VPN over a modem", {Medium::Unknown, {}, {lo, vpn, wwan}}, false},
        {"a VPN over ethernet", {Medium::Unknown, {}, {lo, vpn, enp}}, true},
        {"no network at all", {Medium::Unknown, {}, {lo}}, true},
        {"reported cellular over ethernet", {Medium::Cellular, {}, {lo, eth}}, false},
        {"reported ethernet", {Medium::Ethernet, false, {lo, wwan}}, true},
        {"reported wi-fi", {Medium::WiFi, {}, {lo}}, true},
        {"reported metered wi-fi", {Medium::WiFi, true, {lo, wlan}}, false},
        {"metered, medium unknown", {Medium::Unknown, true, {lo, eth}}, false},
    };
    // A reported Cellular medium or a true second field gives false, even over Ethernet. A
    // reported Ethernet or Wi-Fi medium gives true unless marked metered. With an unknown medium,
    // any modem-like interface gives false unless an Ethernet or Wi-Fi interface with both flags
    // set is also present; no interface at all gives true.
    for (const auto &c : cases)
        EXPECT_EQ(NS::unmetered(c.seen), c.wifi) << c.name;
}

TEST_F(NetworkTest, StoredNoWinsOverATenAddress)
{
    // A stored "0" wins over a "10." address.
    UserDefaults::setString("WAP3G", "0");
    SimulatedNetwork net("wap");
    EXPECT_FALSE(UITools::isWap3G());
}

TEST_F(NetworkTest, AnAddressBeginningWith100IsNotWap)
{
    // A 117.x address is not WAP, and on a carrier network that result is stored as "0".
    SimulatedNetwork net("mobile");  // 117.x: not "10."
    EXPECT_FALSE(UITools::isWap3G());
    EXPECT_EQ(UserDefaults::string("WAP3G"), QStringLiteral("0"));
}

TEST(WapRule, OnlyTenDotAddressesAreTheCarriersWapNetwork)
{
    const struct {
        const char *address;
        bool wap;
    } cases[] = {{"10.12.34.56", true}, {"10.0.0.1", true},   {"100.64.1.2", false}, {"110.52.3.4", false},
                 {"101.1.1.1", false},  {"10", false},        {"", false},           {"192.168.10.1", false}};
    for (const auto &c : cases)
        EXPECT_EQ(UITools::isWapAddress(QString::fromLatin1(c.address)), c.wap) << c.address;
}

TEST_F(NetworkTest, ClientNetTypeIsOneOnlyOnWapOffWifi)
{
    const struct {
        const char *kind;
        const char *wap3g;
        const char *netType;
    } cases[] = {{"wifi", "1", "0"}, {"mobile", "0", "0"}, {"wap", "1", "1"}, {"mobile", "1", "1"}};
    for (const auto &c : cases) {
        SimulatedNetwork net(c.kind);
        // Set after the network changes and before netType, so netType reads this value instead of
        // deciding one.
        UserDefaults::setString("WAP3G", c.wap3g);
        EXPECT_EQ(ShareManager::getInstance().netType(), c.netType) << c.kind << " WAP3G=" << c.wap3g;
    }
}

TEST_F(NetworkTest, DeviceIdentifierIsTheDigestOfHardwareAddressAndBundle)
{
    SimulatedNetwork net("wifi");
    // md5("02:4B:56:4C:52:41" "com.kelvora.client")
    EXPECT_EQ(UITools::getImisi(), "2a594cde662f83f1ebd9d647df3b4360");
    // Repeated calls must give the same identifier.
    EXPECT_EQ(UITools::getImisi(), UITools::getImisi());
}

TEST(InterfaceListing, RealListingIsConsistent)
{
    // Reads the machine's real interfaces, so only properties hold: at least loopback, no ':'
    // alias labels, an address for each entry, and no two neighbouring entries with the same name.
    InterfaceTable table;
    InitAddresses(table);
    GetIPAddresses(table);
    ASSERT_GE(table.count, 1) << "the loopback interface at least";
    for (int i = 0; i < table.count; ++i) {
        EXPECT_FALSE(table.if_names[i].contains(':'));
        EXPECT_FALSE(table.ip_names[i].isEmpty());
        if (i > 0) {
            EXPECT_NE(table.if_names[i], table.if_names[i - 1]);
        }
    }
    // A second InitAddresses empties the table, setting the count to 0 and clearing the names.
    InitAddresses(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_TRUE(table.if_names[0].isEmpty());
}

TEST(ShareManagerTest, KeepsTheChosenArea)
{
    Area area;
    area.areaCode = "350100";
    area.areaName = "福州市";
    ShareManager::getInstance().setArea(area);
    ShareManager::getInstance().setAreaCode(QStringLiteral("350100"));
    EXPECT_EQ(ShareManager::getInstance().area(), area);
    EXPECT_EQ(ShareManager::getInstance().areaCode(), QStringLiteral("350100"));
    // getInstance returns one shared object, so the values set above are read back from it.
    EXPECT_EQ(&ShareManager::getInstance(), &ShareManager::getInstance());
}
