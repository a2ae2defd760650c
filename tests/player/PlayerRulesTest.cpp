// The player's pure decisions: which networks refuse a camera, which transport
// a play asks for, the buffering text and what counts as a playable address.
#include "player/MVLCMovieViewController.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using Player = MVLCMovieViewController;

namespace {

Varlo camera(const char *netType, const char *linkType)
{
    Varlo v = Varlo::init();
    v.netType = QString::fromLatin1(netType);
    v.linkType = QString::fromLatin1(linkType);
    return v;
}

struct RuleCase {
    const char *linkType;
    bool playsOnWifi;
    bool playsOnMobile;
    bool playsOnWap;
};

// netType "2": "1" only off Wi-Fi and off WAP; "2" only on WAP; "3" and "5"
// everywhere but WAP; "4" everywhere but Wi-Fi; "6" on Wi-Fi or WAP; others everywhere.
const RuleCase kRules[] = {
    {"0", true, true, true},   {"1", false, true, false}, {"2", false, false, true},
    {"3", true, true, false},  {"4", false, true, true},  {"5", true, true, false},
    {"6", true, false, true},  {"9", true, true, true},   {"", true, true, true},
};

} // namespace

// Each row is checked on three networks, given as the (wifi, wap) pairs (true, false), (false,
// false) and (false, true). refusedByNetworkRules returns true for a refusal, so it is negated to
// compare with the plays flags. Wi-Fi and WAP together is never tried for netType "2".
TEST(PlayerRulesTest, NetTypeTwoRefusesByLinkTypeAndNetwork)
{
    for (const RuleCase &c : kRules) {
        const Varlo v = camera("2", c.linkType);
        EXPECT_EQ(!Player::refusedByNetworkRules(v, true, false), c.playsOnWifi) << "wifi, linkType " << c.linkType;
        EXPECT_EQ(!Player::refusedByNetworkRules(v, false, false), c.playsOnMobile) << "mobile, linkType " << c.linkType;
        EXPECT_EQ(!Player::refusedByNetworkRules(v, false, true), c.playsOnWap) << "wap, linkType " << c.linkType;
    }
}

// Any netType other than "2" is paired with link types the table refuses somewhere, on all four
// (wifi, wap) pairs including both at once. None of them may be refused.
TEST(PlayerRulesTest, OtherNetTypesAreNeverRefused)
{
    for (const char *netType : {"1", "3", "0", ""}) {
        for (const char *link : {"1", "2", "4", "6"}) {
            const Varlo v = camera(netType, link);
            for (bool wifi : {false, true})
                for (bool wap : {false, true})
                    EXPECT_FALSE(Player::refusedByNetworkRules(v, wifi, wap)) << netType << "/" << link;
        }
    }
    // An unset netType, as opposed to "2", is not refused either, even with link type "1", which
    // the "2" table refuses on Wi-Fi.
    Varlo unset = camera("2", "1");
    unset.netType.reset();
    EXPECT_FALSE(Player::refusedByNetworkRules(unset, true, false));
}

TEST(PlayerRulesTest, TransportFollowsTheLastMatchingRule)
{
    // transportCalls returns every transport call a play would make, in order. Only the last call
    // decides, so an empty list means the transport is left as it was, written here as -1.
    const auto last = [](const std::vector<int> &calls) { return calls.empty() ? -1 : calls.back(); };
    const QString other = QStringLiteral("350100");
    const QString shaoxing = QStringLiteral("330600");
    struct Case {
        const char *what;
        std::optional<QString> chosenCity;
        bool wifi;
        const char *netType;
        bool loging;
        std::optional<QString> areaCode;
        int expected;  // 1 TCP, 0 UDP, -1 left as it was
    } cases[] = {
        {"member camera of 350500, even on Wi-Fi", other, true, "1", true, QStringLiteral("350500"), 0},
        {"member camera of another city", shaoxing, false, "3", true, QStringLiteral("350100"), -1},
        {"netType 2 on Wi-Fi", other, true, "2", false, std::nullopt, 0},
        {"netType 1 in 330600 off Wi-Fi", shaoxing, false, "1", false, std::nullopt, 1},
        {"Wi-Fi in 330400", QStringLiteral("330400"), true, "3", false, std::nullopt, 1},
        {"another city, mobile", other, false, "3", false, std::nullopt, 1},
        {"no city chosen yet", std::nullopt, false, "3", false, std::nullopt, 1},
        {"330600, mobile, netType 3", shaoxing, false, "3", false, std::nullopt, -1},
        {"350500 without the member flag", shaoxing, false, "3", false, QStringLiteral("350500"), -1},
    };
    // Link type "0" is fixed, so only the city, network, netType, member flag and area code vary
    // between cases.
    for (const Case &c : cases) {
        Varlo v = camera(c.netType, "0");
        EXPECT_EQ(last(Player::transportCalls(c.chosenCity, c.wifi, v, c.loging, c.areaCode)), c.expected) << c.what;
    }
    // Every rule that applies makes its own call, in order.
    EXPECT_EQ(Player::transportCalls(other, true, camera("2", "0"), true, QStringLiteral("350500")),
              (std::vector<int>{1, 1, 0, 0}));
}

// The percentage is rounded to a whole number, so 44.6 gives 45. It is then right-aligned in four
// characters after the label and followed by '%'. For example, 5 gets three leading spaces and 100
// gets one.
TEST(PlayerRulesTest, BufferingTextRightAlignsTheRoundedPercentage)
{
    EXPECT_EQ(Player::bufferingText(45), QStringLiteral("视频加载中  45%"));
    EXPECT_EQ(Player::bufferingText(100), QStringLiteral("视频加载中 100%"));
    EXPECT_EQ(Player::bufferingText(5), QStringLiteral("视频加载中   5%"));
    EXPECT_EQ(Player::bufferingText(0), QStringLiteral("视频加载中   0%"));
    EXPECT_EQ(Player::bufferingText(44.6), QStringLiteral("视频加载中  45%"));
}

TEST(PlayerRulesTest, PlayableAddressesKeepTheirShapeAndOthersAreRefused)
{
    // A well-formed rtsp address comes back unchanged in fully encoded form, port and query order
    // included.
    const QUrl plain = Player::playableUrl(QStringLiteral("rtsp://127.0.0.1:8554/live/10001?a=1&b=2"));
    EXPECT_EQ(plain.toString(QUrl::FullyEncoded), QStringLiteral("rtsp://127.0.0.1:8554/live/10001?a=1&b=2"));
    // Non-ASCII characters and the space in the path come back percent-encoded. The host and user
    // info are still parsed out of the same string.
    const QUrl spaced = Player::playableUrl(QStringLiteral("rtsp://user:pw@127.0.0.1/摄像 1"));
    ASSERT_TRUE(spaced.isValid());
    EXPECT_EQ(spaced.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(spaced.userName(), QStringLiteral("user"));
    EXPECT_TRUE(spaced.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("/%E6%91%84%E5%83%8F%201")));
    // Refusal is signalled by an invalid QUrl: empty input, plain text, a bare path, a scheme with
    // no host, and nonsense all yield one.
    for (const char *bad : {"", "not a url", "/live/10001", "rtsp://", "rtsp:///live/1", "::::"})
        EXPECT_FALSE(Player::playableUrl(QString::fromUtf8(bad)).isValid()) << bad;
}

// A server's play address is a network address: nothing else the library
// could open (the user's files, shares, screen or camera) is played.
TEST(PlayerRulesTest, OnlyNetworkAddressesArePlayable)
{
    const struct {
        const char *address;
        bool playable;
    } cases[] = {
        {"rtsp://127.0.0.1:8554/live/1", true},
        {"RTSP://127.0.0.1:8554/live/1", true},
        {"http://127.0.0.1/record/1.mp4", true},
        {"https://127.0.0.1/record/1.mp4", true},
        {"rtsps://127.0.0.1/live/1", false},
        {"file:///etc/passwd", false},
        {"file://localhost/etc/passwd", false},
        {"smb://server/share/a.mp4", false},
        {"sftp://server/a.mp4", false},
        {"screen://", false},
        {"v4l2:///dev/video0", false},
        {"dshow://", false},
        {" rtsp://127.0.0.1/live/1", false},
        {"\trtsp://127.0.0.1/live/1", false},
        {"127.0.0.1:8554/live/1", false},
    };
    // Only rtsp, http and https are accepted, in any letter case. Leading whitespace and a missing
    // scheme are refused rather than trimmed or guessed.
    for (const auto &c : cases) {
        const QUrl url = Player::playableUrl(QString::fromUtf8(c.address));
        EXPECT_EQ(url.isValid(), c.playable) << c.address;
        if (c.playable)
            EXPECT_EQ(url.scheme(), QString::fromLatin1(c.address).section(QLatin1Char(':'), 0, 0).toLower());
    }
}
