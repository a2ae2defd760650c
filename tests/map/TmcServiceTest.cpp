/*
 * Drives the traffic service controller against a local traffic server over real sockets, while
 * the controller's timers run on a virtual clock, and checks the order and timing of status and
 * tile downloads, the cache files, the overlays handed to a recording delegate, and error
 * handling. The fixture starts the server, writes its host and ports into user defaults, sets a
 * 320x413 map to zoom 14 over Fuzhou, and only then builds the service, which reads those settings
 * when it is constructed. Tests advance the clock to fire the service's steps: the status 1.0 s
 * after a region change, then the tiles 0.2 s later. They then wait in real time for the network
 * work to finish. Parameterised suites run each server failure kind, and each kind of roadless
 * status, through shared checks.
 */
#include "map/traffic/MercatorTransform.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mapkit/MapView.h"
#include "traffic/TrafficServer.h"

#include "TrafficTestSupport.h"
#include "VirtualClock.h"
#include "support/MemoryPeak.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using standin::TrafficServer;
using Port = standin::TrafficServer::Port;
using Failure = standin::TrafficServer::Failure;

namespace {

// Map centre for the fixture; CityChange also passes it to show that setting the same city again
// changes nothing.
const platform::GeoCoordinate kFuzhou{26.08, 119.30};

class TrafficService : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        // The ports the server reports afterwards through statusPort and tilePort are the ones
        // written into the settings below.
        ASSERT_TRUE(server.start(0, 0));
        // These settings must be written before makeService, because the controller takes its host
        // and both ports from them when it is built (see BuiltFromTheSettingsWithTheCacheFolder).
        platform::UserDefaults::setString(QRVTmcServiceController::kHostSettingKey, QStringLiteral("127.0.0.1"));
        platform::UserDefaults::setInteger(QRVTmcServiceController::kStatusPortSettingKey, server.statusPort());
        platform::UserDefaults::setInteger(QRVTmcServiceController::kTilePortSettingKey, server.tilePort());
        // The grid of expected tile keys in StatusFirstThenTilesAFifthOfASecondLater is computed
        // at this same level 14.
        map.setZoomLevel(14);
        map.setCenterCoordinate(kFuzhou);
        makeService();
    }
    void TearDown() override
    {
        // service may already be null when a test reset it itself; detaching first keeps any
        // callback made during the reset away from the delegate.
        if (service)
            service->setDelegate(nullptr);
        service.reset();
        // Some tests stop the server themselves before TearDown; it stops only after the service
        // is gone.
        server.stop();
    }
    void makeService()
    {
        // The clock is shared, so advancing it from the test fires the controller's timers; 350100
        // is the city code that appears in statusUrl.
        service = QRVTmcServiceController::initWithcityCode(350100, true, clock);
        service->setDelegate(&delegate);
    }

    // The network is real; only the service's timers run in virtual time.
    bool settle(const std::function<bool()> &condition, int ms = testsupport::kWaitLimitMs)
    {
        // Polls in real time and returns false once ms runs out, which is why callers wrap it in
        // ASSERT_TRUE.
        return testsupport::waitUntil(condition, ms);
    }
    bool idle() { return settle([&] { return !service->isDownloading(); }); }
    // Counts every request the server logged on that port, failed ones included, so retries raise
    // the count.
    int statusRequests() const { return int(server.requests(Port::Status).size()); }
    int tileRequests() const { return int(server.requests(Port::Tiles).size()); }
    QStringList vectorFiles() const
    {
        // Cached vector texts sit in the vector subfolder of the contents directory, one file per
        // downloaded tile; an empty list means no tile reply was kept.
        return QDir(service->contentsDirectory() + "/vector").entryList({"*vectordata.png"}, QDir::Files);
    }

    // Region change, status, and every visible tile shown.
    void loadEverything()
    {
        // The region change arms the step 1.0 s later; the step asks for the status, moving
        // didDownloadTmc from 1 to 2 and to 0 once the status is stored.
        service->freshScreenCoordinateRangeWithmapView(&map);
        clock->advance(1.0);
        ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
        // The tile step runs 0.2 s after the status step, and only then is wantedTiles filled.
        clock->advance(0.2);
        ASSERT_FALSE(service->wantedTiles().isEmpty());
        ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == service->wantedTiles().size(); }));
        ASSERT_TRUE(idle());
    }

    TrafficServer server;
    // activeTimers on this clock lets tests check that hiding or destroying the service leaves no
    // timer behind.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    RecordingTmcDelegate delegate;
    // Its corners (0,413) and (320,0) are the south-west and north-east points that the tile grid
    // is computed from.
    platform::MapView map{QRect(0, 0, 320, 413)};
    std::unique_ptr<QRVTmcServiceController> service;
};

TEST_F(TrafficService, BuiltFromTheSettingsWithTheCacheFolder)
{
    EXPECT_EQ(service->httpIp(), "127.0.0.1");
    EXPECT_EQ(service->httpPortCityTmc(), server.statusPort());
    EXPECT_EQ(service->httpPort(), server.tilePort());
    EXPECT_EQ(service->contentsDirectory(), documents.filePath("QorvTmcImage"));
    EXPECT_TRUE(QDir(documents.filePath("QorvTmcImage/vector")).exists());
    EXPECT_EQ(service->statusUrl(),
              QStringLiteral("http://127.0.0.1:%1/?citycode=350100&filter=a,b").arg(server.statusPort()));
    EXPECT_EQ(service->tileUrl(QRVTmcServiceController::tileKey(3405, 1740, 12)),
              QStringLiteral("http://127.0.0.1:%1/?x=3405&y=1740&z=12&type=vectordata&to=baidu_test")
                  .arg(server.tilePort()));
    // Before any region change the download state is 1 and the zoom level is still 0.
    EXPECT_EQ(service->didDownloadTmc(), 1);
    EXPECT_EQ(service->zoomLevel(), 0);
}

TEST_F(TrafficService, StatusFirstThenTilesAFifthOfASecondLater)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    // The step fires exactly 1.0 s after the region change: at 0.99 s nothing has run yet, and at
    // 1.00 s the state becomes 2.
    clock->advance(0.99);
    EXPECT_EQ(service->didDownloadTmc(), 1);
    clock->advance(0.01);
    // The first step only asks for the status.
    EXPECT_EQ(service->didDownloadTmc(), 2);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    EXPECT_EQ(server.requests(Port::Status), QStringList{"/?citycode=350100&filter=a,b"});
    EXPECT_EQ(tileRequests(), 0);
    EXPECT_TRUE(QFile::exists(service->statusFilePath()));

    // Likewise, tiles are first asked for exactly 0.2 s after the status step.
    clock->advance(0.19);
    EXPECT_EQ(tileRequests(), 0);
    clock->advance(0.01);
    const QStringList wanted = service->wantedTiles();
    // The visible cells of the map at level 14.
    const platform::GeoCoordinate ne = map.convertPointToCoordinate(QPointF(320, 0));
    const platform::GeoCoordinate sw = map.convertPointToCoordinate(QPointF(0, 413));
    // The expected keys come from the same Mercator grid helper, fed with the visible corners, in
    // the order of its result cells.
    const auto grid = MercatorTransform::WithSearchGridsMinX(sw.longitude, sw.latitude, ne.longitude, ne.latitude, 14);
    QStringList expected;
    for (const GridCell &cell : grid.resultGrids)
        expected << QRVTmcServiceController::tileKey(int(cell.column), int(cell.row), 14);
    EXPECT_EQ(wanted, expected);

    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == expected.size(); }));
    EXPECT_EQ(tileRequests(), expected.size());
    // tileKey ends in "type=", so the request path is the key followed by
    // "vectordata&to=baidu_test".
    EXPECT_TRUE(server.requests(Port::Tiles).contains("/?" + expected.first() + "vectordata&to=baidu_test"));
    EXPECT_EQ(delegate.overlays.size(), expected.size());
    for (const QString &key : expected) {
        // Each shown tile leaves both a cached vector text and a drawn base image.
        EXPECT_TRUE(QFile::exists(service->vectorFilePath(key))) << key.toStdString();
        EXPECT_TRUE(QFile::exists(service->baseImagePath(key))) << key.toStdString();
        ASSERT_TRUE(delegate.overlayFor(key)) << key.toStdString();
    }
    EXPECT_TRUE(delegate.errors.isEmpty());
}

// Each change restarts the 1.0 s wait: changes at 0, 0.5 and 1.4 s put the single step at 2.4 s,
// and 0.5 + 0.9 + 0.99 = 2.39 s is just short of it.
TEST_F(TrafficService, RegionChangesWithinASecondMakeOneStep)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(0.5);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(0.9);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(0.99);
    EXPECT_EQ(service->didDownloadTmc(), 1);
    clock->advance(0.01);
    EXPECT_EQ(service->didDownloadTmc(), 2);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    clock->advance(5.0);
    ASSERT_TRUE(idle());
    // Even 5 s later only one status request has gone out.
    EXPECT_EQ(statusRequests(), 1);
}

TEST_F(TrafficService, ZoomChangeWhileTheStatusIsQueued)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_EQ(service->didDownloadTmc(), 2);
    ASSERT_EQ(service->queuedUrls(), QStringList{service->statusUrl()});

    // A zoom change while the status request is queued empties the queue, returns the state to 1
    // and records the new level.
    map.setZoomLevel(15);
    service->freshScreenCoordinateRangeWithmapView(&map);
    EXPECT_EQ(service->didDownloadTmc(), 1);
    EXPECT_TRUE(service->queuedUrls().isEmpty());
    EXPECT_EQ(service->zoomLevel(), 15);
    // The answer to the dropped request is not kept.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFile::exists(service->statusFilePath()));

    // The new change arms a fresh step 1.0 s later, and that step's status is kept.
    clock->advance(1.0);
    EXPECT_EQ(service->didDownloadTmc(), 2);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    EXPECT_TRUE(QFile::exists(service->statusFilePath()));
}

TEST_F(TrafficService, TilesLeavingTheScreenAreTakenBackAndUnqueued)
{
    loadEverything();
    const QStringList before = service->wantedTiles();

    // The tile server goes away: the new tiles stay queued.
    server.setRefusing(Port::Tiles, true);
    map.setCenterCoordinate({26.08, 119.40});
    // mapViewWillChange followed by the region change is the path that takes back tiles which left
    // the screen.
    service->mapViewWillChange(&map);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    const QStringList after = service->wantedTiles();
    QStringList left;
    for (const QString &key : before)
        if (!after.contains(key))
            left << key;
    ASSERT_FALSE(left.isEmpty());
    // Compared as a list, so removals must come in the order the old tiles were wanted.
    EXPECT_EQ(delegate.removed, left);
    for (const QString &key : left) {
        EXPECT_FALSE(service->publishedTiles().contains(key));
        EXPECT_FALSE(delegate.overlayFor(key));
    }
    // The refused tile connection surfaces as exactly one delegate error.
    ASSERT_TRUE(settle([&] { return delegate.errors.size() == 1; }));
    const QStringList queuedBefore = service->queuedUrls();
    ASSERT_FALSE(queuedBefore.isEmpty());

    // Moving on again: queued tiles that left lose their entries.
    map.setCenterCoordinate({26.08, 119.60});
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    for (const QString &url : queuedBefore)
        EXPECT_FALSE(service->queuedUrls().contains(url)) << url.toStdString();
    QStringList expectedQueue;
    for (const QString &key : service->wantedTiles())
        expectedQueue << service->tileUrl(key);
    const QStringList queued = service->queuedUrls();
    // Compared as sets, since only which URLs are queued is checked, not their order.
    EXPECT_EQ(QSet<QString>(queued.begin(), queued.end()), QSet<QString>(expectedQueue.begin(), expectedQueue.end()));
}

TEST_F(TrafficService, FailedDownloadIsRetriedAfterTenSeconds)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    // The trailing 1 limits the failure to a single request, so only the first tile fails.
    server.setFailure(Port::Tiles, Failure::ServerErrorHtml, 1);
    clock->advance(0.2);
    ASSERT_TRUE(settle([&] { return delegate.errors.size() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(tileRequests(), 1);
    EXPECT_TRUE(vectorFiles().isEmpty());
    const QString failed = server.requests(Port::Tiles).first();
    // The failed request went to the back of the queue.
    EXPECT_TRUE(service->queuedUrls().last().endsWith(failed));

    // The retry comes exactly 10 s after the failure: at 9.9 s no new request has gone out, and at
    // 10.0 s the queue runs again.
    clock->advance(9.9);
    // Lets any pending event run, so that a request sent too early would show in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(tileRequests(), 1);
    clock->advance(0.1);
    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == service->wantedTiles().size(); }));
    // One more request than tiles, because the failed tile was asked for twice.
    EXPECT_EQ(tileRequests(), service->wantedTiles().size() + 1);
    EXPECT_EQ(delegate.errors.size(), 1);
}

TEST_F(TrafficService, PeriodicRefreshColoursAgainFromTheCache)
{
    qint64 now = 1000 * 60;
    // The server answers with levels that depend on this clock, so moving now changes the status
    // it sends.
    server.setClock([&now] { return now; });
    loadEverything();
    const int tilesFetched = tileRequests();
    const QStringList keys = service->wantedTiles();
    delegate.removed.clear();

    now += 600; // the levels move on
    // The periodic refresh comes 300 s after construction and removes the
    // status and the coloured tiles; its refresh step follows 1.0 s later.
    clock->advance(QRVTmcServiceController::kDefaultFreshInterval - clock->now());
    EXPECT_FALSE(QFile::exists(service->statusFilePath()));
    for (const QString &key : keys)
        EXPECT_FALSE(QFile::exists(service->colouredImagePath(key)));
    EXPECT_EQ(service->didDownloadTmc(), 1);
    // The levels stay until the new status arrives, and the download state goes back to 1.
    EXPECT_TRUE(service->hasRoadLevels()); // kept until the new status arrives
    clock->advance(1.0);
    EXPECT_EQ(service->didDownloadTmc(), 2);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    EXPECT_EQ(statusRequests(), 2);
    // After the new status is stored, hasRoadLevels reads false.
    EXPECT_FALSE(service->hasRoadLevels());
    // The new status took every overlay back...
    EXPECT_EQ(QSet<QString>(delegate.removed.begin(), delegate.removed.end()),
              QSet<QString>(keys.begin(), keys.end()));
    // ...and they come back 0.2 s later from the cached vector texts.
    clock->advance(0.2);
    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == keys.size(); }));
    // No new tile requests: the overlays are redrawn from the vector texts already on disk.
    EXPECT_EQ(tileRequests(), tilesFetched);
    for (const QString &key : keys)
        EXPECT_TRUE(QFile::exists(service->vectorFilePath(key)));
}

TEST_F(TrafficService, VectorTextsSurviveTheNextService)
{
    loadEverything();
    const int tilesFetched = tileRequests();
    const QStringList keys = service->wantedTiles();
    service->setDelegate(nullptr);
    service.reset();
    // Destroying the service leaves no timer running on the shared clock.
    EXPECT_EQ(clock->activeTimers(), 0);
    // The status and coloured tiles go with the next construction; vectors stay.
    makeService();
    EXPECT_FALSE(QFile::exists(service->statusFilePath()));
    // A new service deletes the old status and coloured tiles but keeps one vector text per tile.
    EXPECT_EQ(vectorFiles().size(), keys.size());
    delegate.overlays.clear();
    loadEverything();
    // The second load draws from the kept vector texts without fetching any tile again.
    EXPECT_EQ(tileRequests(), tilesFetched);
    EXPECT_EQ(delegate.overlays.size(), keys.size());
}

struct FailureCase {
    const char *name;
    Port port;
    Failure failure;
    // Expected code of the delegate's error; 0 means the code is not checked, only the domain.
    int errorCode;
};

// gtest prints the case by its name in failure messages.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrafficServiceFailure : public TrafficService, public ::testing::WithParamInterface<FailureCase> {};

// Every failure kind must end as exactly one delegate error in the URL error domain, with no
// vector text cached and no overlay shown.
TEST_P(TrafficServiceFailure, EndsAsAFailedDownloadWithNothingCached)
{
    const FailureCase &c = GetParam();
    // The growth limit checked at the end guards against huge or endless bodies being held in
    // memory.
    testsupport::MemoryPeak peak;
    server.setFailure(c.port, c.failure);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    // A tile failure needs the status step to finish first, then the tile step 0.2 s later.
    if (c.port == Port::Tiles) {
        ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
        clock->advance(0.2);
    }
    if (c.failure == Failure::SlowDrip) {
        // Bytes trickle in; the request's deadline ends it.
        ASSERT_TRUE(settle([&] { return (c.port == Port::Tiles ? tileRequests() : statusRequests()) == 1; }));
        // Real time passes for 300 ms while the download stays open and no error has been reported
        // yet.
        testsupport::waitUntil([] { return false; }, 300);
        EXPECT_TRUE(service->isDownloading());
        EXPECT_TRUE(delegate.errors.isEmpty());
        // The deadline runs on the virtual clock, so advancing by kRequestTimeout ends the
        // dripping request.
        clock->advance(QRVTmcServiceController::kRequestTimeout);
    }
    ASSERT_TRUE(settle([&] { return delegate.errors.size() == 1; })) << c.name;
    ASSERT_TRUE(idle());
    EXPECT_EQ(delegate.errors[0].domain, platform::kURLErrorDomain);
    if (c.errorCode) {
        EXPECT_EQ(delegate.errors[0].code, c.errorCode) << c.name;
    }
    EXPECT_TRUE(vectorFiles().isEmpty()) << c.name;
    EXPECT_TRUE(delegate.overlays.isEmpty()) << c.name;
    // A failed status stays queued with the state left at 2, ready for a retry; failed tiles leave
    // every wanted tile queued.
    if (c.port == Port::Status) {
        EXPECT_FALSE(QFile::exists(service->statusFilePath())) << c.name;
        EXPECT_EQ(service->didDownloadTmc(), 2);
        EXPECT_EQ(service->queuedUrls(), QStringList{service->statusUrl()});
    } else {
        EXPECT_EQ(service->queuedUrls().size(), service->wantedTiles().size());
    }
    if (c.failure == Failure::Endless) {
        // Refused while it came: the server saw the connection closed.
        EXPECT_TRUE(settle([&] { return server.hostile().abandoned() == 1; }, 60000));
    }
    EXPECT_LT(peak.growthMb(), 200);
    // Stopped here so the server shuts down within the test body, not only in TearDown.
    server.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrafficServiceFailure,
    ::testing::Values(FailureCase{"tile500", Port::Tiles, Failure::ServerErrorHtml, platform::URLErrorUnknown},
                      FailureCase{"tileEmpty", Port::Tiles, Failure::EmptyBody, platform::URLErrorBadServerResponse},
                      FailureCase{"tileBox", Port::Tiles, Failure::MalformedBox, platform::URLErrorBadServerResponse},
                      FailureCase{"tileNonFinite", Port::Tiles, Failure::NonFinite, platform::URLErrorBadServerResponse},
                      FailureCase{"tileRedirect", Port::Tiles, Failure::RedirectAway, 0},
                      FailureCase{"tileDrip", Port::Tiles, Failure::SlowDrip, platform::URLErrorTimedOut},
                      FailureCase{"tileHuge", Port::Tiles, Failure::HugeBody, platform::URLErrorDataLengthExceedsMaximum},
                      FailureCase{"tileEndless", Port::Tiles, Failure::Endless, platform::URLErrorDataLengthExceedsMaximum},
                      // Records that draw nothing, counted before they are read.
                      FailureCase{"tileEmptyRecords", Port::Tiles, Failure::EmptyRecords,
                                  platform::URLErrorBadServerResponse},
                      FailureCase{"tileTinyRecords", Port::Tiles, Failure::TinyRecords,
                                  platform::URLErrorBadServerResponse},
                      FailureCase{"tileDense", Port::Tiles, Failure::DenseRoads, platform::URLErrorBadServerResponse},
                      FailureCase{"status500", Port::Status, Failure::ServerErrorHtml, 0},
                      FailureCase{"statusGarbage", Port::Status, Failure::MalformedBox, platform::URLErrorBadServerResponse},
                      FailureCase{"statusRedirect", Port::Status, Failure::RedirectAway, 0},
                      FailureCase{"statusDrip", Port::Status, Failure::SlowDrip, platform::URLErrorTimedOut},
                      FailureCase{"statusEndless", Port::Status, Failure::Endless,
                                  platform::URLErrorDataLengthExceedsMaximum}),
    [](const auto &info) { return std::string(info.param.name); });

// A city without jams answers with a status that lists no roads: the tiles
// come (green), and a refresh that finds the jams gone shows them gone.
class TrafficServiceNoRoads : public TrafficService, public ::testing::WithParamInterface<Failure> {};

TEST_P(TrafficServiceNoRoads, IsAnAnswerNotAFailedDownload)
{
    loadEverything();
    ASSERT_TRUE(service->hasRoadLevels());
    const QStringList keys = service->wantedTiles();
    server.setFailure(Port::Status, GetParam());

    // One second past the periodic refresh, so its status step has also fired.
    clock->advance(QRVTmcServiceController::kDefaultFreshInterval - clock->now() + 1.0);
    ASSERT_TRUE(settle([&] { return statusRequests() == 2 && !service->isDownloading(); }));
    // The empty answer is stored: the state reaches 0 and the delegate gets no error.
    EXPECT_EQ(service->didDownloadTmc(), 0);
    EXPECT_TRUE(delegate.errors.isEmpty());
    clock->advance(0.2);
    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == keys.size(); }));
    // Every tile shown is a picture on disk: the coloured ones went with the
    // refresh, and the roads are green again.
    ASSERT_EQ(delegate.overlays.size(), keys.size());
    for (const auto &overlay : std::as_const(delegate.overlays)) {
        EXPECT_TRUE(QFile::exists(overlay->imagePath())) << overlay->imagePath().toStdString();
        // Every overlay points into the vector folder, because the coloured images went with the
        // refresh.
        EXPECT_TRUE(overlay->imagePath().contains("/vector/")) << overlay->imagePath().toStdString();
    }
    // And the status is not asked for again before the next refresh.
    clock->advance(QRVTmcServiceController::kDefaultFreshInterval - 10.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(statusRequests(), 2);
}

// Test names are Empty and LineWithoutEnd.
INSTANTIATE_TEST_SUITE_P(Cases, TrafficServiceNoRoads, ::testing::Values(Failure::EmptyBody, Failure::NoRoads),
                         [](const auto &info) { return info.param == Failure::EmptyBody ? "Empty" : "LineWithoutEnd"; });

// A server that keeps failing is asked again after 10 s, then 20, 40, 80...
TEST_F(TrafficService, RetriesOfAFailingServerGrowFurtherApart)
{
    server.setFailure(Port::Status, Failure::ServerErrorHtml);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    double at = 1.0;
    for (const int expectedRequests : {1, 2, 3, 4}) {
        ASSERT_TRUE(settle([&] { return statusRequests() == expectedRequests && !service->isDownloading(); }))
            << expectedRequests;
        // The wait doubles with each failure: kRetryDelay, then twice, four times and eight times
        // it.
        const double wait = QRVTmcServiceController::kRetryDelay * (1 << (expectedRequests - 1));
        clock->advance(wait - 0.1);
        QCoreApplication::processEvents();
        // Just 0.1 s before each retry is due, the request count has not grown yet.
        EXPECT_EQ(statusRequests(), expectedRequests) << "after " << at + wait - 0.1 << " s";
        clock->advance(0.1);
        at += wait;
    }
    // Starting at 1.0 s, the four waits of 10, 20, 40 and 80 s end at 151 s.
    EXPECT_EQ(at, 151.0);
    ASSERT_TRUE(settle([&] { return statusRequests() == 5; }));
}

TEST_F(TrafficService, RefusedConnectionIsAFailedDownload)
{
    server.setRefusing(Port::Status, true);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return delegate.errors.size() == 1; }));
    // A refused connection reports the cannot-connect-to-host code, and nothing is written to the
    // status file.
    EXPECT_EQ(delegate.errors[0].code, platform::URLErrorCannotConnectToHost);
    EXPECT_FALSE(QFile::exists(service->statusFilePath()));
    // Once the server is back, the retry brings the status.
    ASSERT_TRUE(server.setRefusing(Port::Status, false));
    // Once the server accepts again, the retry after kRetryDelay brings the status.
    clock->advance(QRVTmcServiceController::kRetryDelay);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
}

TEST_F(TrafficService, RedirectWithinTheServerIsKeptUnderTheRequestedTile)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    // Only the first tile is redirected to another path on the same server.
    server.setFailure(Port::Tiles, Failure::RedirectInside, 1);
    clock->advance(0.2);
    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == service->wantedTiles().size(); }));
    EXPECT_TRUE(delegate.errors.isEmpty());
    // The redirected request carries moved=1, yet the tile is cached and shown under the key that
    // was asked for.
    EXPECT_TRUE(server.requests(Port::Tiles).join(' ').contains("moved=1"));
    EXPECT_EQ(vectorFiles().size(), service->wantedTiles().size());
}

TEST_F(TrafficService, MapMoveDuringADownloadRestartsItAtTheNextStep)
{
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    // The first tile drips, so its download is still open when the map moves.
    server.setFailure(Port::Tiles, Failure::SlowDrip, 1);
    clock->advance(0.2);
    ASSERT_TRUE(settle([&] { return tileRequests() == 1; }));
    const QString first = server.requests(Port::Tiles).first();
    EXPECT_TRUE(service->isDownloading());

    service->mapViewWillChange(&map);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    // The cut download is asked for again, and this time it comes.
    ASSERT_TRUE(settle([&] { return service->publishedTiles().size() == service->wantedTiles().size(); }));
    // The cut tile is requested a second time and then completes without any error reaching the
    // delegate.
    EXPECT_EQ(server.requests(Port::Tiles).count(first), 2);
    EXPECT_TRUE(delegate.errors.isEmpty());
    // Once the step has run, the map no longer counts as moving.
    EXPECT_FALSE(service->mapisMoving());
}

TEST_F(TrafficService, DestroyedMidDownloadStopsEverything)
{
    server.setFailure(Port::Status, Failure::SlowDrip);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return statusRequests() == 1; }));
    EXPECT_TRUE(service->isDownloading());
    // Destroyed while the status is still dripping in.
    service.reset();
    EXPECT_EQ(clock->activeTimers(), 0);
    // 200 ms of real time pass to show that no late error reaches the delegate.
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(delegate.errors.isEmpty());
    server.stop();
}

TEST_F(TrafficService, SuspendTakesOverlaysBackAndResumeStartsAgain)
{
    loadEverything();
    const QStringList keys = service->wantedTiles();
    // Hiding takes back every overlay, sets the state to 0 and stops every timer.
    service->showTmc(false);
    EXPECT_EQ(QSet<QString>(delegate.removed.begin(), delegate.removed.end()),
              QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(service->didDownloadTmc(), 0);
    EXPECT_EQ(clock->activeTimers(), 0);
    // Hidden: map moves are ignored.
    service->freshScreenCoordinateRangeWithmapView(&map);
    EXPECT_EQ(clock->activeTimers(), 0);

    service->showTmc(true);
    EXPECT_EQ(service->didDownloadTmc(), 1);
    // Showing again sets the state to 1 and starts only the periodic refresh, so a region change
    // is needed before the next status step.
    EXPECT_EQ(clock->activeTimers(), 1); // the periodic refresh only
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(settle([&] { return service->didDownloadTmc() == 0; }));
    EXPECT_EQ(statusRequests(), 2);
}

TEST_F(TrafficService, CellsBeyondTheDateLineAreDropped)
{
    service->suspend(); // status state 0: steps go straight to the tiles
    map.setZoomLevel(12);
    // At zoom 12 there are 2^12 = 4096 tile columns, and the screen's east edge passes 180
    // degrees.
    map.setCenterCoordinate({10.0, 179.99});
    ASSERT_GT(map.convertPointToCoordinate(QPointF(320, 0)).longitude, 180.0);
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    const QStringList wanted = service->wantedTiles();
    ASSERT_FALSE(wanted.isEmpty());
    for (const QString &key : wanted) {
        // The column is parsed from the key's first field "x=N", before the first '&'.
        const int x = key.section('&', 0, 0).mid(2).toInt();
        EXPECT_TRUE(x >= 0 && x < 4096) << key.toStdString();
    }
    // The last column is still there.
    EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(), [](const QString &k) { return k.startsWith("x=4095&"); }));
}

TEST_F(TrafficService, CityChange)
{
    // The same city code returns false; a new code returns true, moves the map to the given
    // centre, sets the state back to 1 and changes the status URL.
    EXPECT_FALSE(service->setCityCode(350100, &map, kFuzhou));
    EXPECT_TRUE(service->setCityCode(350500, &map, {24.87, 118.68}));
    EXPECT_NEAR(map.centerCoordinate().latitude, 24.87, 1e-9);
    EXPECT_EQ(service->didDownloadTmc(), 1);
    EXPECT_TRUE(service->statusUrl().contains("citycode=350500"));
}

} // namespace
