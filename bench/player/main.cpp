// Tap-to-first-picture of the live player, measured end to end:
//
//   player_bench [--runs N]
//
// In one process: GStreamer's RTSP server with the test clip, the stand-in
// platform server, and the client as it starts (window, tab bar, home screen
// with Fuzhou's cameras). Each run taps the nearest camera's row, waits for the
// first decoded picture, and closes the player with its back button. Beside it,
// in the same run, the engine alone (a bare player on the same address and
// transport) from play to its first picture, the play-address request alone,
// and one turn of the main loop. The screen should add no more than the
// request and a loop turn to the engine's time.
#include "AppDelegate.h"
#include "BenchSupport.h"
#include "core/manager/CoreManager.h"
#include "core/utils/ShareManager.h"
#include "location/FakeLocation.h"
#include "api/PlatformServer.h"
#include "platform/media/VideoSurface.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "screens/HomeViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using bench::Clock;
using bench::msBetween;
using bench::Series;
using bench::waitFor;

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = bench::intOption(argc, argv, "--runs", 10, 1);
    bench::defaultEnv("VLC_PLUGIN_PATH", KELVORA_VLC_PLUGIN_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    qputenv("KELVORA_NETWORK", "wifi");
    QApplication application(argc, argv);

    QString error;
    const QString clip = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
    standin::rtsp::ClipRtspServer rtsp;
    if (clip.isEmpty() || !rtsp.start(0, clip, &error)) {
        std::fprintf(stderr, "RTSP server: %s\n", qPrintable(error));
        return 1;
    }
    standin::PlatformServer platformServer;
    platformServer.setRtspBase(rtsp.url());
    if (platformServer.start(0) <= 0) {
        std::fprintf(stderr, "platform server did not start\n");
        return 1;
    }
    const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
    standin::writeStringTable(table, platformServer.urlTable());
    qputenv("KELVORA_SERVER_URL_TABLE", table.toUtf8());

    Area fuzhou = Area::init();
    fuzhou.areaCode = QStringLiteral("350100");
    fuzhou.areaName = QStringLiteral("福州市");
    fuzhou.parentCode = QStringLiteral("350000");
    CoreManager::addLastArea(fuzhou);
    CoreManager::setNoAllowAlert(true);
    CoreManager::addLastLocation(GeoPosition{26.0745, 119.2965});
    fakes::FakeLocationWorld location;
    platform::UIAlertView::setAnswerer([](const platform::UIAlertView &alert) -> std::optional<int> {
        return alert.title() == QStringLiteral("升级提醒") ? 1 : 0;
    });
    platform::UIApplication::setURLOpener([](const QUrl &) { return true; });

    AppDelegate app;
    app.application();
    QWidget *window = app.window();
    auto *home = app.navController()->findChild<HomeViewController *>();
    if (!home || !waitFor([&] {
            return home->varloList_show().size() == 9 && platform::ProgressHUD::runningTasks() == 0
                   && platform::UIAlertView::visibleAlerts().isEmpty();
        })) {
        std::fprintf(stderr, "the home list did not load\n");
        return 1;
    }
    const QString wanted = QStringLiteral("10001");
    int row = 0;
    for (int i = 0; i < home->varloList_show().size(); ++i)
        if (home->varloList_show().at(i).varloId == wanted)
            row = i;

    Series tapToFrame{"tap on a home row -> first picture"};
    Series engine{"engine: play -> first picture"};
    Series request{"play-address request"};
    Series loopTurn{"one main-loop turn"};
    Series viewLoad{"  of it: the player's view loaded"};
    Series playerMade{"  of that: the library's player made"};
    Series history{"  home row's history write"};

    for (int run = 0; run < runs; ++run) {
        // The screen, from the user's tap.
        home->tav_list->scrollToRowAtIndexPath({0, row});
        QCoreApplication::processEvents();
        platform::UITableViewCell *cell = home->tav_list->cellForRowAtIndexPath({0, row});
        const QPoint at = cell->mapTo(window, QPoint(150, cell->height() / 2));
        const auto tapped = Clock::now();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        QPointer<MVLCMovieViewController> player = app.navController()->findChild<MVLCMovieViewController *>();
        if (!player || !waitFor([&] { return player->mediaPlayer()->frameSink()->firstFrameTime().has_value(); })) {
            std::fprintf(stderr, "run %d: no picture\n", run);
            return 1;
        }
        tapToFrame.ms.push_back(msBetween(tapped, *player->mediaPlayer()->frameSink()->firstFrameTime()));
        auto *back = player->view()->findChild<platform::UIButton *>(QStringLiteral("backBtn"));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window, back->rect().center()));
        waitFor([&] { return player.isNull(); });
        settle(150);

        // The engine alone, on the same address over the same transport.
        {
            platform::media::VideoSurface surface;
            surface.resize(320, 436);
            VLCMediaPlayer bare(&surface);
            bare.setTcpMode(1);
            bare.setMedia(VLCMedia::mediaWithURL(QUrl(rtsp.url())));
            const auto started = Clock::now();
            bare.play();
            if (waitFor([&] { return surface.frameSink()->firstFrameTime().has_value(); }))
                engine.ms.push_back(msBetween(started, *surface.frameSink()->firstFrameTime()));
            bare.stop();
        }
        settle(150);

        // The play-address request alone, as the screen's task makes it.
        {
            Varlo camera = home->varloList_show().at(row);
            camera.rtspAddr.reset();
            CoreManager manager;
            const auto started = Clock::now();
            manager.getRtspUrlByVarloId(camera, std::nullopt, std::nullopt, std::nullopt,
                                        ShareManager::getInstance().netType());
            request.ms.push_back(msBetween(started, Clock::now()));
        }

        // Where the rest of the screen's share goes: loading the screen from
        // its interface file (its images read anew, as every screen does),
        // making the library's player, and the home row's history write.
        {
            auto started = Clock::now();
            auto *probe = new MVLCMovieViewController;
            probe->view();
            viewLoad.ms.push_back(msBetween(started, Clock::now()));
            delete probe;
            started = Clock::now();
            { VLCMediaPlayer made; }
            playerMade.ms.push_back(msBetween(started, Clock::now()));
            Varlo camera = home->varloList_show().at(row);
            started = Clock::now();
            CoreManager::addHistoryVarlo(camera);
            history.ms.push_back(msBetween(started, Clock::now()));
        }

        // One turn of the main loop: a call queued to it comes back.
        {
            bool turned = false;
            const auto started = Clock::now();
            QTimer::singleShot(0, [&] { turned = true; });
            waitFor([&] { return turned; });
            loopTurn.ms.push_back(msBetween(started, Clock::now()));
        }
    }

    std::printf("Live player, %d runs, RTP inside the RTSP connection (Wi-Fi)\n", runs);
    tapToFrame.print();
    engine.print();
    request.print();
    loopTurn.print();
    std::printf("The screen's share besides the request:\n");
    viewLoad.print();
    playerMade.print();
    history.print();
    const double added = tapToFrame.median() - engine.median();
    const double allowed = request.median() + loopTurn.median();
    std::printf("%-40s  %8.2f ms (request + loop turn: %.2f ms) -> %s\n", "screen's share (medians)", added, allowed,
                added <= allowed ? "within" : "OVER");
    return 0;
}
