/*
 * Starts a platform server, a traffic server and a base-map tile server on free ports, and points
 * the client at them through environment variables and settings entries. It also stores Fuzhou as
 * the chosen city and presents MyMapViewController modally over a host controller in a fresh
 * window. Tests call open with an optional camera list, then the wait helpers, then close, and
 * TearDown backs out of any screen still open. The traffic service's timers run on the shared
 * VirtualClock, so waitForTraffic moves time by hand. Every alert is answered with button 0.
 */
#pragma once

// The map screen as the client presents it, against the stand-in platform,
// traffic and base-map tile servers on free ports, in a temporary documents
// folder, with the traffic service's timers in virtual time.
#include "VirtualClock.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/manager/CoreManager.h"
#include "map/MyMapViewController.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "api/PlatformServer.h"
#include "api/SampleData.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/MapView.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewController.h"
#include "support/TempDocuments.h"
#include "tiles/BaseMapTileServer.h"
#include "traffic/TrafficServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace maptest {

// Creates the screenshots folder if needed and returns the file's path inside it.
inline QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
    return QStringLiteral(KELVORA_SCREENSHOT_DIR "/") + name;
}

// A camera of the sample data (Fuzhou's are 0 to 8, nearest the centre first).
inline Varlo sampleCamera(int index)
{
    // index goes to at, so it must be within the sample camera list.
    return Varlo::dic2Object(standin::SampleData::instance().cameras.at(index).object);
}

inline Varlo cameraAt(const QString &name, const std::optional<QString> &latitude,
                      const std::optional<QString> &longitude)
{
    // Copies sample camera 0 and replaces only its name and coordinates. nullopt coordinates give
    // a camera without a position.
    Varlo varlo = sampleCamera(0);
    varlo.puName = name;
    varlo.latitude = latitude;
    varlo.longitude = longitude;
    return varlo;
}

// Fuzhou, chosen through a city chooser: its settings form has no coordinates.
inline void chooseFuzhou(const std::optional<std::pair<QString, QString>> &coordinates = std::nullopt)
{
    // Area::init supplies the defaults that the other fields keep.
    Area fuzhou = Area::init();
    fuzhou.areaCode = QStringLiteral("350100");
    fuzhou.areaName = QStringLiteral("福州市");
    fuzhou.parentCode = QStringLiteral("350000");
    QVariantMap dic = fuzhou.area2Dic();
    // Coordinates go under the latitiude and longitude keys. By default they are left out, as in
    // an entry written by a chooser pick.
    if (coordinates) {
        dic.insert(QStringLiteral("latitiude"), coordinates->first);
        dic.insert(QStringLiteral("longitude"), coordinates->second);
    }
    platform::UserDefaults::setDictionary(QStringLiteral("KEY_LASTAREA"), dic);
}

class MapScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // start(0) takes a free port, and a non-positive return means the server did not start.
        ASSERT_GT(platformServer.start(0), 0);
        // The URL table is written into the temporary documents folder, and its path is set in
        // KELVORA_SERVER_URL_TABLE for the client.
        const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
        ASSERT_TRUE(standin::writeStringTable(table, platformServer.urlTable()));
        tableEnv = std::make_unique<testsupport::ScopedEnv>("KELVORA_SERVER_URL_TABLE", table);
        ASSERT_TRUE(traffic.start(0, 0));
        // The traffic server's two ports go into the settings keys the traffic controller
        // declares.
        platform::UserDefaults::setInteger(QRVTmcServiceController::kStatusPortSettingKey, traffic.statusPort());
        platform::UserDefaults::setInteger(QRVTmcServiceController::kTilePortSettingKey, traffic.tilePort());
        ASSERT_GT(tiles.start(0), 0);
        tileEnv = std::make_unique<testsupport::ScopedEnv>(platform::BaseMapTiles::kServerSetting,
                                                           tiles.urlTemplate());
        chooseFuzhou();
        // Every alert is answered with button index 0, so no test waits on one.
        platform::UIAlertView::setAnswerer([](const platform::UIAlertView &) -> std::optional<int> { return 0; });
        window = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
        host = new platform::ViewController;
        window->addSubviewOfController(host);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Order matters: the map is backed out first, then HUD tasks and deferred deletes finish,
        // then the host and window go, and deferred deletes run again for what their deletion
        // queued.
        if (screen)
            screen->backAction();
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete host;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::UIAlertView::setAnswerer(nullptr);
    }

    MyMapViewController *open(const std::optional<QList<Varlo>> &cameras)
    {
        auto *map = new MyMapViewController;
        map->varloList = cameras;
        // The traffic service uses the fixture's clock, so its timers move only when the test
        // advances it.
        map->trafficClock = clock;
        host->presentModalViewController(map, false);
        // Kept in a QPointer, so close and TearDown can see when the screen has been deleted.
        screen = map;
        return map;
    }

    platform::MapView *mapView() const { return screen->mapView(); }

    // Closes the map with its back button and waits until it is gone.
    bool close()
    {
        if (!screen)
            return true;
        screen->backAction();
        // Deferred deletes are run inside the wait, because the screen is deleted after backAction
        // returns, not during it.
        return testsupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull();
        });
    }

    // Draws the map until every base tile it shows has come in.
    bool waitForBaseMap()
    {
        const auto &baseTiles = mapView()->baseMapTiles();
        if (!baseTiles)
            return false;
        // Drawing after the first tiles arrive may ask for more, so the map is drawn and waited on
        // twice.
        for (int round = 0; round < 2; ++round) {
            platform::renderWidget(mapView());
            if (!testsupport::waitUntil([&] { return baseTiles->isIdle(); }))
                return false;
        }
        return true;
    }

    // Lets the traffic service fetch and draw what the map shows now.
    bool waitForTraffic()
    {
        QRVTmcServiceController *service = screen->qrvServiceController();
        if (!service)
            return false;
        // Advancing 1.0 second of virtual time lets the service's timers run. The wait then needs
        // didDownloadTmc to return 0 with no download running, and a further 0.2 seconds lets the
        // tiles be published.
        clock->advance(1.0);
        if (!testsupport::waitUntil([&] { return service->didDownloadTmc() == 0 && !service->isDownloading(); }))
            return false;
        clock->advance(0.2);
        return testsupport::waitUntil([&] {
            // A non-empty wanted list is required, so a service that has wanted nothing yet does
            // not count as done.
            return !service->wantedTiles().isEmpty()
                && service->publishedTiles().size() == service->wantedTiles().size();
        });
    }

    testsupport::TempDocuments documents;
    // KELVORA_NETWORK is set to wifi for the whole test.
    testsupport::ScopedEnv network{"KELVORA_NETWORK", QStringLiteral("wifi")};
    std::unique_ptr<testsupport::ScopedEnv> tableEnv;
    std::unique_ptr<testsupport::ScopedEnv> tileEnv;
    standin::PlatformServer platformServer{[] {
        standin::PlatformServer::Options options;
        // Nothing listens there: the player is asked to play and fails at once.
        options.rtspBase = QStringLiteral("rtsp://127.0.0.1:9/live/{camera}");
        return options;
    }()};
    standin::TrafficServer traffic;
    standin::BaseMapTileServer tiles;
    // Shared with every screen opened, so one advance moves that screen's traffic timers.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<platform::UIWindow> window;
    platform::ViewController *host = nullptr;
    QPointer<MyMapViewController> screen;
};

} // namespace maptest
