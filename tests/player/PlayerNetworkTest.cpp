// The network rules and the transport table, with the transport a play asks
// for checked at the RTSP server.
#include "PlayerFixture.h"

#include "core/utils/ShareManager.h"
#include "api/SampleData.h"

#include <QMap>

using namespace playertest;
using testsupport::waitUntil;

namespace {

// The exact text a camera refused by the network rules shows; the refused branch below compares
// stateText() against it as a whole string.
const QString kRefused = QStringLiteral("当前网络暂不支持该视频协议");

// One row of the link-type table: the camera's linkType, the network the test simulates through
// setNetwork, and whether a netType "2" camera with that linkType is expected to play on it.
struct NetworkCase {
    const char *linkType;
    const char *network;  // KELVORA_NETWORK: wifi, mobile, wap
    bool plays;
};

// Builds each row's test name from its link type and network, e.g. {"3", "wap", false} becomes
// "link3_wap"; no pair repeats in the table, so the names stay distinct.
std::string caseName(const ::testing::TestParamInfo<NetworkCase> &info)
{
    return std::string("link") + info.param.linkType + "_" + info.param.network;
}

} // namespace

// Waits for the play's SETUPs and tells whether they asked for RTP inside the
// RTSP connection; no value when no stream was set up.
class TransportProbe {
public:
    // before_ is the server's SETUP count when the probe is made. Build the probe before
    // presenting the camera, so that only the next play's SETUPs are looked at; built afterwards,
    // that play's own SETUPs would be taken as earlier ones.
    explicit TransportProbe(const standin::rtsp::ClipRtspServer &server) : server_(server), before_(server.setups().size()) {}
    // Waits for two SETUPs beyond before_, one per stream of the play, and returns the transport
    // of the first. Example: before_ = 4 and the server reaches 6 SETUPs, so setups[4] gives the
    // answer and setups[5] must agree.
    std::optional<bool> tcp() const
    {
        if (!waitUntil([&] { return server_.setups().size() >= before_ + 2; }))
            return std::nullopt;
        // Taken once after the wait, so both indices are read from the same copy of the list.
        const auto setups = server_.setups();
        const bool tcp = setups[before_].tcp;
        EXPECT_EQ(setups[before_ + 1].tcp, tcp) << "both streams of one play go the same way";
        return tcp;
    }

private:
    const standin::rtsp::ClipRtspServer &server_;
    size_t before_;
};

class NetworkRules : public PlayerTest, public ::testing::WithParamInterface<NetworkCase> {};

// Every row uses netType "2" and varies only the linkType and the network, so the table below is
// the whole of what decides whether a play starts.
TEST_P(NetworkRules, NetTypeTwoPlaysOnlyWhereItsLinkTypeAllows)
{
    const NetworkCase &c = GetParam();
    setNetwork(c.network);
    Varlo camera = goodCamera();
    camera.netType = QStringLiteral("2");
    camera.linkType = QString::fromLatin1(c.linkType);
    TransportProbe probe(clipServer());
    presentCamera(camera);
    // Refused rows: the refusal text is already expected right after presentCamera, before the
    // task ends, and closing the screen must produce no report at all.
    if (!c.plays) {
        EXPECT_EQ(stateText(), kRefused);
        ASSERT_TRUE(waitForTask());
        EXPECT_EQ(playAddressRequests(), 0) << "a refused camera asks for nothing";
        tapBack();
        EXPECT_TRUE(reportsAfterClose(0).isEmpty());
        return;
    }
    // Allowed rows ask the platform server for the play address exactly once.
    ASSERT_TRUE(waitForTask());
    EXPECT_EQ(playAddressRequests(), 1);
    EXPECT_NE(stateText(), kRefused);
    // netType "2" takes RTP over UDP on every network.
    EXPECT_EQ(probe.tcp(), std::optional<bool>(false));
}

// Seven link types times three networks, with the expected outcome for each. For example, "0"
// plays everywhere, "1" only on mobile and "2" only on wap.
INSTANTIATE_TEST_SUITE_P(
    LinkTypes, NetworkRules,
    ::testing::Values(NetworkCase{"0", "wifi", true}, NetworkCase{"0", "mobile", true}, NetworkCase{"0", "wap", true},
                      NetworkCase{"1", "wifi", false}, NetworkCase{"1", "mobile", true}, NetworkCase{"1", "wap", false},
                      NetworkCase{"2", "wifi", false}, NetworkCase{"2", "mobile", false}, NetworkCase{"2", "wap", true},
                      NetworkCase{"3", "wifi", true}, NetworkCase{"3", "mobile", true}, NetworkCase{"3", "wap", false},
                      NetworkCase{"4", "wifi", false}, NetworkCase{"4", "mobile", true}, NetworkCase{"4", "wap", true},
                      NetworkCase{"5", "wifi", true}, NetworkCase{"5", "mobile", true}, NetworkCase{"5", "wap", false},
                      NetworkCase{"6", "wifi", true}, NetworkCase{"6", "mobile", false}, NetworkCase{"6", "wap", true}),
    caseName);

// A transport-table case: the network, the city put into ShareManager, the camera's netType, the
// login flag, an optional area code for the controller ("" for none) and whether TCP is expected.
struct TransportCase {
    const char *name;
    const char *network;
    const char *chosenCity;
    const char *netType;
    bool loging;
    const char *areaCode;
    bool tcp;
};

// play() runs one camera to its SETUPs, then closes the screen and waits until it is gone. Because
// of this, one test can chain several plays and each starts from a closed screen.
class TransportTest : public PlayerTest {
protected:
    // Plays a camera as the case says and returns the transport the server saw.
    std::optional<bool> play(const TransportCase &c)
    {
        setNetwork(c.network);
        // ShareManager is a process-wide instance, so this area code remains set after the play.
        ShareManager::getInstance().setAreaCode(QString::fromLatin1(c.chosenCity));
        Varlo camera = goodCamera();
        camera.netType = QString::fromLatin1(c.netType);
        TransportProbe probe(clipServer());
        // present applies the callback to the controller before it is shown, so the camera, the
        // login flag and the area code are all in place when the play starts.
        present([&](MVLCMovieViewController &p) {
            p.setVarlo(camera);
            p.setLogingFlag(c.loging);
            // Tests for an empty C string: an empty areaCode leaves the controller's own area code
            // unset.
            if (*c.areaCode)
                p.setAreaCode(QString::fromLatin1(c.areaCode));
        });
        // The probe is read before the dismissal; closing first could end the play before both
        // SETUPs reach the server.
        const auto tcp = probe.tcp();
        player->dismiss(nullptr);
        waitForDismissal();
        return tcp;
    }
};

class TransportTable : public TransportTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TransportTable, TheFirstMatchingLineDecides)
{
    const TransportCase &c = GetParam();
    EXPECT_EQ(play(c), std::optional<bool>(c.tcp));
}

// Each row is built to match one line of the transport table, e.g. netType "2" on Wi-Fi gets UDP
// and netType "1" on mobile in 330600 gets TCP.
INSTANTIATE_TEST_SUITE_P(
    Lines, TransportTable,
    ::testing::Values(TransportCase{"memberOf350500OnWifi", "wifi", "350100", "1", true, "350500", false},
                      TransportCase{"netType2OnWifi", "wifi", "350100", "2", false, "", false},
                      TransportCase{"netType1InShaoxingOnMobile", "mobile", "330600", "1", false, "", true},
                      TransportCase{"wifiInJiaxing", "wifi", "330400", "3", false, "", true},
                      TransportCase{"anotherCityOnMobile", "mobile", "350100", "3", false, "", true}),
    [](const auto &info) { return std::string(info.param.name); });

// "Otherwise": the transport is what the previous play in the process left.
TEST_F(TransportTest, OtherwiseThePreviousPlaysTransportStays)
{
    // netType "3" on mobile in 330600 matches no line of the table, so it keeps whatever the play
    // before it used. The order matters here: the first otherwise follows UDP and expects false,
    // the second follows TCP and expects true.
    const TransportCase udp{"udp", "mobile", "330600", "2", false, "", false};
    const TransportCase tcp{"tcp", "mobile", "330600", "1", false, "", true};
    const TransportCase otherwise{"otherwise", "mobile", "330600", "3", false, "", false};
    EXPECT_EQ(play(udp), std::optional<bool>(false));
    EXPECT_EQ(play(otherwise), std::optional<bool>(false));
    EXPECT_EQ(play(tcp), std::optional<bool>(true));
    EXPECT_EQ(play(otherwise), std::optional<bool>(true));
}

// What a new user meets in the demo: on Wi-Fi, on Ethernet and on mobile data
// every sample camera plays but the few that fail on purpose, and those say
// what they show ("演示：..."). No name repeats its city.
TEST(DemoCameras, AllButTheNamedDemonstrationsPlayOnEveryCommonNetwork)
{
    const QString demo = QStringLiteral("演示：");
    int demonstrations = 0;
    QMap<QString, int> playingPerCity;
    // A sample camera counts as failing when it is refused on either kind of network or has a play
    // fault. A camera fails exactly when its name carries the demonstration prefix.
    for (const standin::SampleCamera &cam : standin::SampleData::instance().cameras) {
        const Varlo v = Varlo::dic2Object(cam.object);
        const QString name = v.puName.value_or(QString());
        SCOPED_TRACE(name.toStdString());
        const bool refusedUnmetered = MVLCMovieViewController::refusedByNetworkRules(v, true, false);
        const bool refusedMobile = MVLCMovieViewController::refusedByNetworkRules(v, false, false);
        const bool fails = refusedUnmetered || refusedMobile || cam.playFault != standin::SampleCamera::PlayFault::None;
        EXPECT_EQ(fails, name.startsWith(demo));
        if (fails)
            ++demonstrations;
        else
            ++playingPerCity[cam.cityId];
        // Takes the first two characters of the city name; the camera's name may contain them at
        // most once.
        const QString city = v.cityName.value_or(QString()).left(2);
        EXPECT_LE(name.count(city), 1) << "the city named twice";
    }
    // Between one and four demonstrations in total, exactly four cities that have playing cameras,
    // and at least six playing cameras in each of those cities.
    EXPECT_GE(demonstrations, 1);
    EXPECT_LE(demonstrations, 4);
    ASSERT_EQ(playingPerCity.size(), 4);
    for (auto it = playingPerCity.begin(); it != playingPerCity.end(); ++it)
        EXPECT_GE(it.value(), 6) << it.key().toStdString() << ": most of a city's cameras play";
}
