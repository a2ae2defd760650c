// The platform's own location parts against real peers: the replayed NMEA log
// and the stand-in reverse geocoder on a local port.
#include "geocoder/GeocoderServer.h"
#include "location/FakeLocation.h"
#include "platform/foundation/Bundle.h"
#include "platform/location/LocationManager.h"
#include "platform/location/PositionSourceLocationManager.h"
#include "platform/location/NominatimGeocoder.h"
#include "platform/net/BackgroundFetch.h"
#include "platform/net/HttpClient.h"
#include "support/MemoryPeak.h"
#include "support/TempDocuments.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

using testsupport::ScopedEnv;

// Collects what a completion was given; calls counts how often it ran, so a test can check for
// once or never.
struct GeocodeResult {
    bool done = false;
    int calls = 0;
    QList<Placemark> placemarks;
    std::optional<Error> error;
};

// The lambda holds result by reference, so result must outlive any request that may still call it.
ReverseGeocoder::Completion recordInto(GeocodeResult &result)
{
    return [&result](const QList<Placemark> &placemarks, const std::optional<Error> &error) {
        result.done = true;
        ++result.calls;
        result.placemarks = placemarks;
        result.error = error;
    };
}

Location at(double latitude, double longitude)
{
    Location location;
    location.coordinate = {latitude, longitude};
    return location;
}

class GeocoderTest : public ::testing::Test {
protected:
    // Port 0 lets the server pick a free port; a start result that is not positive fails the test
    // before any lookup.
    void SetUp() override { ASSERT_GT(server.start(0), 0); }

    GeocodeResult geocode(NominatimGeocoder &geocoder, const Location &location)
    {
        GeocodeResult result;
        geocoder.reverseGeocodeLocation(location, recordInto(result));
        // The completion comes from the event loop, so geocode polls until it has run.
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.done; }));
        return result;
    }

    standin::GeocoderServer server;
};

struct PlaceCase {
    const char *what;
    double latitude;
    double longitude;
    std::optional<QString> locality;
    std::optional<QString> subLocality;
    std::optional<QString> thoroughfare;
};

TEST_F(GeocoderTest, MapsCityDistrictAndRoadOfTheSampleData)
{
    const PlaceCase cases[] = {
        {"a road in a district", 26.0880, 119.3035, QStringLiteral("福州市"), QStringLiteral("鼓楼区"),
         QStringLiteral("五四路")},
        {"another city's road", 24.8890, 118.6200, QStringLiteral("泉州市"), QStringLiteral("丰泽区"),
         QStringLiteral("泉秀路")},
        {"a district away from its roads", 30.7470, 120.8100, QStringLiteral("嘉兴市"), QStringLiteral("南湖区"),
         std::nullopt},
        {"in the city, outside its districts", 26.3000, 119.3000, QStringLiteral("福州市"), std::nullopt, std::nullopt},
        {"far from every town", 28.0000, 123.5000, std::nullopt, std::nullopt, std::nullopt},
    };
    // Here the base URL ends with a slash and elsewhere it does not; both must reach the same
    // service.
    NominatimGeocoder geocoder(server.baseUrl() + QStringLiteral("/"));
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        const GeocodeResult result = geocode(geocoder, at(c.latitude, c.longitude));
        ASSERT_FALSE(result.error) << result.error->localizedDescription().toStdString();
        ASSERT_EQ(result.placemarks.size(), 1);
        EXPECT_EQ(result.placemarks[0].locality, c.locality);
        EXPECT_EQ(result.placemarks[0].subLocality, c.subLocality);
        EXPECT_EQ(result.placemarks[0].thoroughfare, c.thoroughfare);
        // Every sample place reports the same country.
        EXPECT_EQ(result.placemarks[0].country, QStringLiteral("中国"));
    }
    // Exactly one request per case: no lookup is repeated or answered from earlier results.
    EXPECT_EQ(server.requestCount(), int(std::size(cases)));
}

TEST_F(GeocoderTest, FailuresOfTheServiceAreErrorsOnTheLoop)
{
    // With the server answering 503, the result is a network error in the location domain with no
    // placemarks.
    server.setFailureStatus(503);
    NominatimGeocoder failing(server.baseUrl());
    GeocodeResult result = geocode(failing, at(26.0880, 119.3035));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, kLocationErrorDomain);
    EXPECT_EQ(result.error->code, LocationErrorNetwork);
    EXPECT_TRUE(result.placemarks.isEmpty());

    const QString url = server.baseUrl();
    // A stopped server refuses the connection, and that too is a network error.
    server.stop();
    NominatimGeocoder refused(url);
    result = geocode(refused, at(26.0880, 119.3035));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, LocationErrorNetwork);

    // Without a service set up the answer still comes, and not inside the call.
    NominatimGeocoder unset{QString()};
    GeocodeResult unsetResult;
    unset.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(unsetResult));
    // The completion has not run right after the call, which shows it is posted to the loop rather
    // than called inside reverseGeocodeLocation.
    EXPECT_FALSE(unsetResult.done);
    ASSERT_TRUE(testsupport::waitUntil([&] { return unsetResult.done; }));
    ASSERT_TRUE(unsetResult.error);
}

// A service that means harm is held to the HTTP client's bounds: the lookup
// fails as any failed lookup does, saying why, and the service sees the
// connection closed.
TEST_F(GeocoderTest, AHostileReplyIsAFailedLookupSayingWhy)
{
    using Kind = standin::HostileBodies::Kind;
    // Kept so it can be restored after the cases, since setDeadline changes it for all later
    // requests.
    const int deadline = HttpClient::deadline();
    // 32 * 1024 * 1024 bytes is the limit that the expected messages call 32 MB.
    EXPECT_EQ(HttpClient::maxReplyBytes(), 32 * 1024 * 1024);
    server.hostile().setTrickleInterval(50);
    const struct {
        const char *what;
        Kind kind;
        int deadline;  // a trickle would take the whole minute; a shorter deadline says the same
        const char *why;
        bool closed;   // the server got out less than its body
    } cases[] = {
        {"a length of 3 GB", Kind::Huge, deadline, "The server's reply is larger than 32 MB", true},
        {"a reply that never ends", Kind::Endless, deadline, "The server's reply is larger than 32 MB", true},
        {"a byte now and then", Kind::Trickle, 1500, "The server did not complete its reply within 1.5 s", true},
        // Counted as it inflates: a bomb and endless gzip bodies are as large
        // as what they inflate to.
        {"a gzip bomb", Kind::GzipBomb, deadline, "The server's reply is larger than 32 MB", false},
        {"endless gzip, 30:1", Kind::GzipEndless30, deadline, "The server's reply is larger than 32 MB", true},
        {"endless gzip, 1000:1", Kind::GzipEndless1000, deadline, "The server's reply is larger than 32 MB", true},
    };
    NominatimGeocoder geocoder(server.baseUrl());
    int closed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setHostileBody(c.kind);
        HttpClient::setDeadline(c.deadline);
        // Made afresh for each case, so growth is measured over that lookup alone and must stay
        // under 200 MB even for bodies that claim or inflate past the limit.
        testsupport::MemoryPeak peak;
        const GeocodeResult result = geocode(geocoder, at(26.0880, 119.3035));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, kLocationErrorDomain);
        EXPECT_EQ(result.error->code, LocationErrorNetwork);
        EXPECT_TRUE(result.error->localizedDescription().startsWith(QString::fromLatin1(c.why)))
            << result.error->localizedDescription().toStdString();
        EXPECT_TRUE(result.placemarks.isEmpty());
        // abandoned() counts connections the client dropped before the body ended; closed keeps
        // the running total, so each case expects exactly one more.
        if (c.closed) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return server.hostile().abandoned() == closed + 1; }, 60000));
            closed = server.hostile().abandoned();
        }
        EXPECT_LT(peak.growthMb(), 200);
    }
    HttpClient::setDeadline(deadline);

    // And the next lookup of a service that behaves is answered.
    server.setHostileBody(std::nullopt);
    const GeocodeResult result = geocode(geocoder, at(26.0880, 119.3035));
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.placemarks.value(0).locality, QStringLiteral("福州市"));
}

// An answer as large as a reply may be is read and parsed off the main
// thread: its place still comes, on the main thread; a geocoder that goes
// away, or is asked again, while the answer is read and parsed is told
// nothing of it.
TEST_F(GeocoderTest, ALargeAnswerIsReadOffTheMainThreadAndDroppedWhenNoLongerWanted)
{
    // 30 MB of padding keeps the answer under the 32 MB limit: 31457280 against 33554432 bytes.
    server.setPaddingBytes(30 * 1024 * 1024);
    {
        NominatimGeocoder geocoder(server.baseUrl());
        // Counts reads started on the fetch thread; one more afterwards shows this reply was read
        // there.
        const int fetches = BackgroundFetch::started();
        QThread *thread = nullptr;
        GeocodeResult result;
        geocoder.reverseGeocodeLocation(at(26.0880, 119.3035), [&](const QList<Placemark> &placemarks,
                                                                   const std::optional<Error> &error) {
            thread = QThread::currentThread();
            recordInto(result)(placemarks, error);
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return result.done; }, 60000));
        ASSERT_FALSE(result.error) << result.error->localizedDescription().toStdString();
        EXPECT_EQ(result.placemarks.value(0).locality, QStringLiteral("福州市"));
        // The completion still runs on the application's main thread.
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(BackgroundFetch::started(), fetches + 1) << "read on the fetch thread";
    }

    // Waiting for asked + 1 and then asked + 2 makes sure each request has reached the server
    // before its geocoder goes or is asked again.
    const int asked = server.requestCount();
    GeocodeResult gone;
    {
        // Destroyed once the server has the request, while the large answer may still be on its
        // way or being parsed; gone must stay untouched.
        NominatimGeocoder geocoder(server.baseUrl());
        geocoder.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(gone));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == asked + 1; }));
    }
    NominatimGeocoder again(server.baseUrl());
    GeocodeResult first;
    GeocodeResult second;
    again.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(first));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == asked + 2; }));
    // The replacing request gets a small answer, so it can finish while the first answer is still
    // read.
    server.setPaddingBytes(0);
    again.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(second));
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.done; }, 60000));
    // Long enough for the dropped answers to have been parsed.
    QThreadPool::globalInstance()->waitForDone(60000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(gone.done);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.error);
}

TEST(NominatimReply, AServiceThatFindsNothingGivesNoPlacemark)
{
    // An error reply gives no placemark at all, not an empty one.
    EXPECT_FALSE(NominatimGeocoder::placemarkFromReply(
        QJsonObject{{QStringLiteral("error"), QStringLiteral("Unable to geocode")}}));
    // Towns and villages are localities too; a suburb is the district.
    const auto placemark = NominatimGeocoder::placemarkFromReply(QJsonObject{
        {QStringLiteral("address"), QJsonObject{{QStringLiteral("town"), QStringLiteral("琅岐镇")},
                                                {QStringLiteral("suburb"), QStringLiteral("东岐村")}}}});
    ASSERT_TRUE(placemark);
    EXPECT_EQ(placemark->locality, QStringLiteral("琅岐镇"));
    EXPECT_EQ(placemark->subLocality, QStringLiteral("东岐村"));
    EXPECT_FALSE(placemark->thoroughfare);
}

TEST_F(GeocoderTest, ACancelledRequestNeverAnswers)
{
    NominatimGeocoder geocoder(server.baseUrl());
    GeocodeResult first;
    geocoder.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(first));
    geocoder.cancelGeocode();
    // Cancelling ends the lookup at once.
    EXPECT_FALSE(geocoder.isGeocoding());

    // A second request replaces the first; only it answers.
    GeocodeResult second;
    // first is used again for a request the next line replaces at once, so first.calls staying 0
    // covers both the cancelled and the replaced request.
    geocoder.reverseGeocodeLocation(at(26.0880, 119.3035), recordInto(first));
    geocoder.reverseGeocodeLocation(at(24.8890, 118.6200), recordInto(second));
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.done; }));
    // This wait never succeeds; it only gives a late answer to the first request time to arrive.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.placemarks.value(0).locality, QStringLiteral("泉州市"));
}

TEST_F(GeocoderTest, TheGeocoderMayBeDestroyedInsideItsCompletion)
{
    auto geocoder = std::make_unique<NominatimGeocoder>(server.baseUrl());
    bool done = false;
    // The completion destroys the geocoder that is calling it, and nothing may touch the geocoder
    // afterwards during the short wait below.
    geocoder->reverseGeocodeLocation(at(26.0880, 119.3035), [&](const QList<Placemark> &, const std::optional<Error> &) {
        geocoder.reset();
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(geocoder);
}

// dropOnFix runs after each position is recorded, so a test can destroy the manager from inside
// the callback.
class RecordingManagerDelegate : public LocationManagerDelegate {
public:
    void locationManagerDidUpdateToLocation(LocationManager *manager, const Location &newLocation,
                                            const std::optional<Location> &oldLocation) override
    {
        fixes.append(newLocation);
        if (dropOnFix)
            dropOnFix();
    }
    void locationManagerDidFailWithError(LocationManager *, const Error &error) override { errors.append(error); }

    QList<Location> fixes;
    QList<Error> errors;
    std::function<void()> dropOnFix;
};

TEST(NmeaLocationManager, ReplaysTheLogNamedInTheSettings)
{
    // Without fakes, create() gives the platform's manager, which replays the log named by the
    // variable.
    LocationServices::reset();
    ScopedEnv log("KELVORA_NMEA_LOG", Bundle::pathForResource(QStringLiteral("location/fuzhou-wusi-road.nmea")));
    ASSERT_TRUE(LocationManager::locationServicesEnabled());

    RecordingManagerDelegate delegate;
    std::unique_ptr<LocationManager> manager = LocationManager::create();
    manager->setDelegate(&delegate);
    // Taking the first fix and dropping the manager at once is what the kit does.
    delegate.dropOnFix = [&] { manager.reset(); };
    manager->startUpdatingLocation();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.fixes.isEmpty(); }));
    // The manager was destroyed inside its first callback.
    EXPECT_FALSE(manager);
    EXPECT_NEAR(delegate.fixes[0].coordinate.latitude, 26.0880, 1e-6);
    EXPECT_NEAR(delegate.fixes[0].coordinate.longitude, 119.3035, 1e-6);
    // A wait that never succeeds: it gives a destroyed manager's replay time to deliver more, and
    // only one position may have arrived.
    testsupport::waitUntil([] { return false; }, 1200);
    EXPECT_EQ(delegate.fixes.size(), 1);
}

TEST(NmeaLocationManager, AMissingLogMeansNoLocationServices)
{
    LocationServices::reset();
    ScopedEnv log("KELVORA_NMEA_LOG", QStringLiteral("/nonexistent/track.nmea"));
    // A log path that does not exist means services count as disabled.
    EXPECT_FALSE(LocationManager::locationServicesEnabled());

    // Started anyway, the manager reports a failure on the loop instead of a fix.
    RecordingManagerDelegate delegate;
    std::unique_ptr<LocationManager> manager = LocationManager::create();
    manager->setDelegate(&delegate);
    manager->startUpdatingLocation();
    // Nothing is reported inside startUpdatingLocation; the failure comes from the loop later.
    EXPECT_TRUE(delegate.errors.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.errors.isEmpty(); }));
    EXPECT_EQ(delegate.errors[0].domain, kLocationErrorDomain);
    EXPECT_TRUE(delegate.fixes.isEmpty());
}

// A log that is no walk: a FIFO (opening one waits for a writer), a folder,
// or a file past the limit. Each is a failure told on the loop, never a hang.
TEST(NmeaLocationManager, ALogThatIsNoRegularFileOfSentencesFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("walk.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.nmea"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past kMaxNmeaLogBytes, so the size limit is what rejects it.
        ASSERT_TRUE(file.resize(PositionSourceLocationManager::kMaxNmeaLogBytes + 1)); // sparse: costs no disk
    }
    // The FIFO, the folder and the oversized file must each give an error and no position, and the
    // wait ending shows that opening the FIFO did not block the loop.
    for (const QString &path : {fifo, dir.path(), huge}) {
        SCOPED_TRACE(path.toStdString());
        LocationServices::reset();
        ScopedEnv log("KELVORA_NMEA_LOG", path);
        RecordingManagerDelegate delegate;
        std::unique_ptr<LocationManager> manager = LocationManager::create();
        manager->setDelegate(&delegate);
        manager->startUpdatingLocation();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.errors.isEmpty(); }));
        EXPECT_EQ(delegate.errors[0].domain, kLocationErrorDomain);
        EXPECT_TRUE(delegate.fixes.isEmpty());
    }
}

} // namespace

namespace {
// Keeps only the coordinates it is told and ignores failures.
struct CountingDelegate : platform::LocationManagerDelegate {
    QList<platform::Coordinate> told;
    void locationManagerDidUpdateToLocation(platform::LocationManager *, const platform::Location &location,
                                            const std::optional<platform::Location> &) override
    {
        told.append(location.coordinate);
    }
    void locationManagerDidFailWithError(platform::LocationManager *, const platform::Error &) override {}
};
} // namespace

TEST(LocationManagerFixes, DistanceFilterAndTheNewestFixOfTheProcess)
{
    // The fake world makes create() return a FakeManager that the test can drive.
    fakes::FakeLocationWorld world;
    auto first = platform::LocationManager::create();
    CountingDelegate delegate;
    first->setDelegate(&delegate);
    // The filter measures from the last reported position. 26.080 is told; 26.081 (about 111 m)
    // and 26.085 (about 555 m) are within 1000 m of it; 26.100 (about 2.2 km) is told; 26.101 is
    // about 111 m past 26.100 and is not.
    first->setDistanceFilter(1000.0);
    first->startUpdatingLocation();
    // 0.001 degrees of latitude are about 111 m, 0.02 about 2.2 km.
    for (double latitude : {26.080, 26.081, 26.085, 26.100, 26.101})
        world.manager()->fix(latitude, 119.30);
    ASSERT_EQ(delegate.told.size(), 2);
    EXPECT_EQ(delegate.told[1].latitude, 26.100);
    // Every fix, told or not, is the newest a new manager knows of.
    auto second = platform::LocationManager::create();
    // A manager made afterwards already knows the process's newest position, 26.101, although the
    // filter kept it from the delegate.
    ASSERT_TRUE(second->location());
    EXPECT_EQ(second->location()->coordinate.latitude, 26.101);
}
