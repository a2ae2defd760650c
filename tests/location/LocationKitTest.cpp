// The location kit over a scripted platform, and over the real one (replayed
// NMEA log, stand-in geocoder).
#include "FakeLocation.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "geocoder/GeocoderServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>

using fakes::placemark;

namespace {

// A city, a district in it and a road; an expected address is the district followed by the road,
// as in kGulou + kWusi.
const QString kFuzhou = QStringLiteral("福州市");
const QString kGulou = QStringLiteral("鼓楼区");
const QString kWusi = QStringLiteral("五四路");

// Writes each call as a word, with what the kit held at the time.
class RecordingDelegate : public LocationKitDelegate {
public:
    void locationServerClosed(LocationKit *) override { calls << QStringLiteral("closed"); }
    void locationUpdatingCancel(LocationKit *) override { calls << QStringLiteral("cancel"); }
    void locationUpdatingError(LocationKit *) override { calls << QStringLiteral("error"); }
    void locationAddressFinded(LocationKit *kit) override
    {
        calls << QStringLiteral("found");
        // City and address are copied during the call, so a test sees what the kit held when it
        // reported, even if the kit is dropped afterwards.
        city = kit->city();
        address = kit->address();
        // Lets a test act from inside the callback, such as dropping the kit that is reporting.
        if (onFound)
            onFound();
    }

    QStringList calls;
    std::optional<QString> city;
    std::optional<QString> address;
    std::function<void()> onFound;
};

// The world member is built before each test body runs, so every kit a test makes gets the fake
// manager and geocoder.
class LocationKitTest : public testsupport::DocumentsTest {
protected:
    std::shared_ptr<LocationKit> startedKit()
    {
        // A shared_ptr, so a test can watch the kit with a weak_ptr.
        auto kit = std::make_shared<LocationKit>();
        kit->setDelegate(&delegate);
        kit->startUpdatingLocation();
        return kit;
    }

    // One request from start to the geocoder's answer.
    std::shared_ptr<LocationKit> locate(const QList<platform::Placemark> &placemarks,
                                        std::shared_ptr<LocationKit> kit = nullptr)
    {
        // A kit that is passed in is restarted, not replaced, so city and address from its earlier
        // lookup carry into the next one.
        if (!kit)
            kit = startedKit();
        else
            kit->startUpdatingLocation();
        // The position makes the kit start a lookup; world.geocoder() is the newest geocoder, and
        // it is only there once that lookup has begun. Answering without an error then gives one
        // delegate call.
        world.manager()->fix(26.0880, 119.3035);
        world.geocoder()->answer(placemarks, std::nullopt);
        return kit;
    }

    fakes::FakeLocationWorld world;
    RecordingDelegate delegate;
};

TEST_F(LocationKitTest, ServicesOffOrDeniedOnlyTellTheDelegateSo)
{
    // For "off" services are disabled and authorisation is undetermined; for "denied" services are
    // on but authorisation is Denied. Both must report closed and make no manager.
    for (const bool denied : {false, true}) {
        SCOPED_TRACE(denied ? "denied" : "off");
        world.enabled = denied;
        world.authorization = denied ? platform::LocationAuthorization::Denied : platform::LocationAuthorization::NotDetermined;
        delegate.calls.clear();
        auto kit = startedKit();
        EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("closed")});
        EXPECT_EQ(world.managersMade, 0);
        // No manager was made, and state() stays 0.
        EXPECT_EQ(kit->state(), 0);
    }
    // No position arrived, so none was stored.
    EXPECT_FALSE(CoreManager::queryLastLocation());

    // Restricted or undecided authorisation does not stop a start.
    world.enabled = true;
    world.authorization = platform::LocationAuthorization::Restricted;
    auto kit = startedKit();
    EXPECT_EQ(world.managersMade, 1);
    EXPECT_TRUE(world.manager()->running);
    // A started manager asks for the best accuracy.
    EXPECT_EQ(world.manager()->desiredAccuracy(), platform::kLocationAccuracyBest);
}

// One row: what the geocoder answers with, and the city and address the delegate must then hold.
struct PlacemarkCase {
    const char *what;
    QList<platform::Placemark> placemarks;
    std::optional<QString> city;
    std::optional<QString> address;
};

TEST_F(LocationKitTest, PlacemarksFillCityAndAddress)
{
    // The rows fix the rules. The city is the locality. An address needs a district and adds the
    // road when there is one. A placemark without a locality sets nothing, even if it has a
    // district. Of several placemarks, the last one that has a locality decides.
    const PlacemarkCase cases[] = {
        {"locality, district and road", {placemark(kFuzhou, kGulou, kWusi)}, kFuzhou, kGulou + kWusi},
        {"no road: the district alone", {placemark(kFuzhou, kGulou, std::nullopt)}, kFuzhou, kGulou},
        {"far from any town", {placemark(std::nullopt, kGulou, kWusi)}, std::nullopt, std::nullopt},
        {"no placemark at all", {}, std::nullopt, std::nullopt},
        {"no district: the city alone", {placemark(kFuzhou, std::nullopt, kWusi)}, kFuzhou, std::nullopt},
        {"the second of two wins",
         {placemark(QStringLiteral("泉州市"), QStringLiteral("丰泽区"), QStringLiteral("泉秀路")),
          placemark(kFuzhou, kGulou, std::nullopt)},
         kFuzhou, kGulou},
        {"a later placemark without a locality changes nothing",
         {placemark(kFuzhou, kGulou, kWusi), placemark(std::nullopt, QStringLiteral("台江区"), std::nullopt)},
         kFuzhou, kGulou + kWusi},
    };
    for (const PlacemarkCase &c : cases) {
        SCOPED_TRACE(c.what);
        delegate.calls.clear();
        // Each row gets a fresh kit from locate, so nothing carries over between rows.
        auto kit = locate(c.placemarks);
        // Exactly one found call, even when both city and address come back empty.
        EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("found")});
        EXPECT_EQ(delegate.city, c.city);
        EXPECT_EQ(delegate.address, c.address);
    }
}

TEST_F(LocationKitTest, ALaterLookupWithoutDistrictKeepsTheAddress)
{
    // The same kit is used three times. The second answer has a locality but no district, so the
    // city changes and the first address stays. The third has no locality, so the city stays as
    // well.
    auto kit = locate({placemark(kFuzhou, kGulou, kWusi)});
    locate({placemark(QStringLiteral("泉州市"), std::nullopt, QStringLiteral("泉秀路"))}, kit);
    EXPECT_EQ(kit->city(), QStringLiteral("泉州市"));
    EXPECT_EQ(kit->address(), kGulou + kWusi);
    locate({placemark(std::nullopt, std::nullopt, std::nullopt)}, kit);
    EXPECT_EQ(kit->city(), QStringLiteral("泉州市"));
}

TEST_F(LocationKitTest, TheFirstFixIsStoredAndEndsTheManager)
{
    auto kit = startedKit();
    ASSERT_TRUE(kit->isAwaitingFix());
    // All these digits show that the coordinate is passed to the geocoder and stored unrounded.
    world.manager()->fix(26.08812345678901, 119.30351234567891);
    EXPECT_FALSE(kit->isAwaitingFix());
    // After one position the kit lets its manager go, so the world has none left.
    EXPECT_TRUE(world.managers.isEmpty());
    ASSERT_TRUE(kit->isGeocoding());
    EXPECT_EQ(world.geocoder()->asked.size(), 1);
    EXPECT_EQ(world.geocoder()->asked[0].coordinate, (platform::Coordinate{26.08812345678901, 119.30351234567891}));

    const auto stored = CoreManager::queryLastLocation();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->latitude, 26.08812345678901);
    EXPECT_EQ(stored->longitude, 119.30351234567891);

    // A failed lookup is an error; the position stays stored.
    world.geocoder()->answer({}, platform::makeError(platform::kLocationErrorDomain, platform::LocationErrorNetwork, {}));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("error")});
    EXPECT_TRUE(CoreManager::queryLastLocation());
    EXPECT_FALSE(kit->city());
}

TEST_F(LocationKitTest, OnlyASecondStartOfTheSameKitReportsCancel)
{
    auto first = startedKit();
    auto other = startedKit();
    EXPECT_TRUE(delegate.calls.isEmpty());
    // Each kit starts its own manager, and no delegate call is made.
    EXPECT_EQ(world.managers.size(), 2);

    // Restarting a running kit reports cancel, drops its old manager and makes a new one:
    // managersMade goes from 2 to 3 while two managers stay alive.
    first->startUpdatingLocation();
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("cancel")});
    // The first kit's earlier manager is gone, its new one runs.
    EXPECT_EQ(world.managers.size(), 2);
    EXPECT_EQ(world.managersMade, 3);
    EXPECT_EQ(first->state(), 1);
}

TEST_F(LocationKitTest, AManagerFailureIsFollowedByALaterFix)
{
    auto kit = startedKit();
    // A LocationUnknown failure reports an error, but the kit keeps waiting on the same manager,
    // so a later position still leads to a lookup and found.
    world.manager()->fail(platform::LocationErrorLocationUnknown);
    EXPECT_TRUE(kit->isAwaitingFix());
    world.manager()->fix(26.0880, 119.3035);
    world.geocoder()->answer({placemark(kFuzhou, kGulou, kWusi)}, std::nullopt);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("error"), QStringLiteral("found")}));
}

TEST_F(LocationKitTest, ARefusalStopsTheManager)
{
    auto kit = startedKit();
    // A Denied failure, unlike LocationUnknown, ends the wait and drops the manager, and no
    // position is stored.
    world.manager()->fail(platform::LocationErrorDenied);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("error")});
    EXPECT_FALSE(kit->isAwaitingFix());
    EXPECT_TRUE(world.managers.isEmpty());
    EXPECT_FALSE(CoreManager::queryLastLocation());
}

TEST_F(LocationKitTest, StoppingLeavesARunningLookupToReport)
{
    auto kit = startedKit();
    // Stopping before any position drops the manager without a cancel call.
    kit->stopUpdatingLocation();
    EXPECT_TRUE(world.managers.isEmpty());
    EXPECT_TRUE(delegate.calls.isEmpty());

    kit->startUpdatingLocation();
    world.manager()->fix(26.0880, 119.3035);
    // Stopping while the lookup runs reports cancel, yet the lookup is not cancelled and still
    // ends in found.
    kit->stopUpdatingLocation();
    world.geocoder()->answer({placemark(kFuzhou, kGulou, kWusi)}, std::nullopt);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("cancel"), QStringLiteral("found")}));
}

TEST_F(LocationKitTest, ADroppedKitLivesUntilItsLookupHasReported)
{
    auto kit = startedKit();
    std::weak_ptr<LocationKit> watch = kit;
    world.manager()->fix(26.0880, 119.3035);
    // The test gives up its only owner while the lookup runs, and the kit still stays alive until
    // it has reported.
    kit.reset();
    ASSERT_FALSE(watch.expired());

    // The screen still hears the answer, then the kit goes.
    world.geocoder()->answer({placemark(kFuzhou, kGulou, kWusi)}, std::nullopt);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("found")});
    EXPECT_EQ(delegate.city, kFuzhou);
    // The kit may be released only after the answer returns, so the test polls for it; its
    // geocoder goes with it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return watch.expired(); }));
    EXPECT_TRUE(world.geocoders.isEmpty());
}

TEST_F(LocationKitTest, ADestroyedKitStopsEverythingAndSaysNothing)
{
    {
        auto kit = std::make_unique<LocationKit>();
        kit->setDelegate(&delegate);
        kit->startUpdatingLocation();
    }
    // A unique_ptr kit destroyed while its manager runs leaves no manager behind.
    EXPECT_TRUE(world.managers.isEmpty());

    auto kit = std::make_unique<LocationKit>();
    kit->setDelegate(&delegate);
    kit->startUpdatingLocation();
    world.manager()->fix(26.0880, 119.3035);
    ASSERT_EQ(world.geocoders.size(), 1);
    // Destroying the kit during a lookup drops the geocoder and calls no delegate method, whereas
    // stopping still reports.
    kit.reset();
    EXPECT_TRUE(world.geocoders.isEmpty());
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(LocationKitTest, TheDelegateMayDropItsKitWhenTold)
{
    auto kit = startedKit();
    // Dropping the last owner from inside locationAddressFinded must not crash; the geocoder only
    // goes once the event loop has run, hence the wait below.
    delegate.onFound = [&] { kit.reset(); };
    world.manager()->fix(26.0880, 119.3035);
    world.geocoder()->answer({placemark(kFuzhou, kGulou, kWusi)}, std::nullopt);
    EXPECT_FALSE(kit);
    EXPECT_TRUE(testsupport::waitUntil([&] { return world.geocoders.isEmpty(); }));
}

// A failureStatus of 0 lets the local server answer normally; 503 makes it fail, and that row
// expects error.
struct StandInCase {
    const char *what;
    double latitude;
    double longitude;
    int failureStatus;
    QStringList calls;
    std::optional<QString> city;
    std::optional<QString> address;
};

// Scripted fixes, answered by the stand-in geocoder over HTTP.
TEST(LocationKitWithStandInGeocoder, CityAndAddressOfTheSampleCities)
{
    testsupport::TempDocuments documents;
    standin::GeocoderServer server;
    ASSERT_GT(server.start(0), 0);
    qputenv("KELVORA_GEOCODER_URL", server.baseUrl().toUtf8());
    // true keeps the platform's own geocoder, which reaches the local server through the variable
    // set above, while positions still come from the fake manager.
    fakes::FakeLocationWorld world(true);
    const QStringList found{QStringLiteral("found")};
    const StandInCase cases[] = {
        {"a road in a district", 26.0880, 119.3035, 0, found, kFuzhou, kGulou + kWusi},
        {"a district away from its roads", 30.7470, 120.8100, 0, found, QStringLiteral("嘉兴市"), QStringLiteral("南湖区")},
        {"in the city, outside its districts", 26.3000, 119.3000, 0, found, kFuzhou, std::nullopt},
        {"far from any town", 28.0000, 123.5000, 0, found, std::nullopt, std::nullopt},
        {"the geocoder failing", 26.0880, 119.3035, 503, {QStringLiteral("error")}, std::nullopt, std::nullopt},
    };
    for (const StandInCase &c : cases) {
        SCOPED_TRACE(c.what);
        server.setFailureStatus(c.failureStatus);
        // A new delegate and kit for each row, so each row's calls start empty.
        RecordingDelegate delegate;
        auto kit = std::make_shared<LocationKit>();
        kit->setDelegate(&delegate);
        kit->startUpdatingLocation();
        world.manager()->fix(c.latitude, c.longitude);
        // The answer comes over HTTP, so the test polls until the delegate has been called.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !delegate.calls.isEmpty(); }));
        EXPECT_EQ(delegate.calls, c.calls);
        EXPECT_EQ(kit->city(), c.city);
        EXPECT_EQ(kit->address(), c.address);
        // The position is stored even in the row where the geocoder fails.
        EXPECT_EQ(CoreManager::queryLastLocation(), (GeoPosition{c.latitude, c.longitude}));
    }
    qunsetenv("KELVORA_GEOCODER_URL");
}

// The real platform: the demo's NMEA track in Fuzhou and the stand-in geocoder.
TEST(LocationKitOnThePlatform, FindsTheStreetOfTheReplayedTrack)
{
    testsupport::TempDocuments documents;
    // Resetting the services removes any fake, so the kit gets the platform's manager, which
    // replays the NMEA log named below.
    platform::LocationServices::reset();
    standin::GeocoderServer server;
    ASSERT_GT(server.start(0), 0);
    qputenv("KELVORA_NMEA_LOG", platform::Bundle::pathForResource(QStringLiteral("location/fuzhou-wusi-road.nmea")).toUtf8());
    qputenv("KELVORA_GEOCODER_URL", server.baseUrl().toUtf8());

    RecordingDelegate delegate;
    auto kit = std::make_shared<LocationKit>();
    kit->setDelegate(&delegate);
    kit->startUpdatingLocation();
    // The result is kept and the variables are cleared before the assertion, so a failed wait does
    // not leave them set for later tests.
    const bool reported = testsupport::waitUntil([&] { return !delegate.calls.isEmpty(); });
    qunsetenv("KELVORA_NMEA_LOG");
    qunsetenv("KELVORA_GEOCODER_URL");
    ASSERT_TRUE(reported);

    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("found")});
    EXPECT_EQ(kit->city(), kFuzhou);
    EXPECT_EQ(kit->address(), kGulou + kWusi);
    const auto stored = CoreManager::queryLastLocation();
    ASSERT_TRUE(stored);
    // The stored position is parsed from the log's text, so it is compared within 1e-6 degrees,
    // not exactly.
    EXPECT_NEAR(stored->latitude, 26.0880, 1e-6);
    EXPECT_NEAR(stored->longitude, 119.3035, 1e-6);
}

} // namespace
