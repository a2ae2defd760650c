// A recorded video from the events tab: the client opens on the events tab,
// a tap on an event opens its page, a tap on a video tile presents the player,
// which plays the video's own clip from the RTSP server without asking the
// platform for an address and without writing the history.
#include "AppDelegate.h"
#include "core/manager/CoreManager.h"
#include "location/FakeLocation.h"
#include "api/PlatformServer.h"
#include "api/SampleData.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "screens/ActionPageViewController.h"
#include "screens/TraveViewController.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

bool idle(platform::ViewController *screen)
{
    // Idle means no ProgressHUD task is running, the screen shows no HUD and no alert is visible.
    return platform::ProgressHUD::runningTasks() == 0 && screen->view()->findChildren<platform::ProgressHUD *>().isEmpty()
           && platform::UIAlertView::visibleAlerts().isEmpty();
}

void tap(QWidget *window, QWidget *target, QPoint at)
{
    // Clicks through the window system at a point given in the target's own coordinates, mapped
    // into the window's, so whatever widget lies under that point receives the press.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, at));
}

} // namespace

TEST(PlayerFromEventPageTest, AVideoTilePlaysItsRecordedClip)
{
    // Temporary documents, a fake location and a wifi network setting last for this test only.
    testsupport::TempDocuments documents;
    fakes::FakeLocationWorld location;
    testsupport::ScopedEnv network("KELVORA_NETWORK", QStringLiteral("wifi"));

    // Live cameras play the long clip at "/clip"; each recorded video has a
    // short clip of its own at "/video-<id>".
    QString error;
    const QString live = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
    ASSERT_FALSE(live.isEmpty()) << error.toStdString();
    // The second clip serves the recorded videos; error is reused for it.
    const QString recorded = standin::rtsp::makeClip({4, false}, standin::rtsp::clipCacheDir(), &error);
    ASSERT_FALSE(recorded.isEmpty()) << error.toStdString();
    standin::rtsp::ClipRtspServer rtsp;
    ASSERT_TRUE(rtsp.start(0, live, &error)) << error.toStdString();
    // Every sample video key is mounted at "/<key>" with the recorded clip.
    for (const QString &video : standin::SampleData::instance().videoKeys())
        ASSERT_TRUE(rtsp.mount(QLatin1Char('/') + video, recorded));
    standin::PlatformServer platformServer;
    platformServer.setRtspBase(rtsp.url());
    // Recorded video addresses come from the RTSP server's URL for the "/{video}" path, while live
    // cameras use the plain base.
    platformServer.setVideoBase(rtsp.url(QStringLiteral("/{video}")));
    ASSERT_GT(platformServer.start(0), 0);
    const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
    ASSERT_TRUE(standin::writeStringTable(table, platformServer.urlTable()));
    // The environment points the client at the URL table only while this scope lasts.
    testsupport::ScopedEnv urls("KELVORA_SERVER_URL_TABLE", table);

    // Stored before the app starts, so the client reads them at launch: Fuzhou as the chosen area,
    // a last street, the no-alert flag and SelectedTAB set to 2.
    Area fuzhou = Area::init();
    fuzhou.areaCode = QStringLiteral("350100");
    fuzhou.areaName = QStringLiteral("福州市");
    CoreManager::addLastArea(fuzhou);
    CoreManager::addLastStreet(QStringLiteral("鼓楼区五四路"));
    CoreManager::setNoAllowAlert(true);
    platform::UserDefaults::setInteger(QStringLiteral("SelectedTAB"), 2);
    // Every alert is answered with button 0.
    platform::UIAlertView::setAnswerer([](const platform::UIAlertView &) { return std::optional<int>(0); });

    {
        // The app lives in an inner scope, so it is destroyed before the answerer is cleared and
        // the servers stop.
        AppDelegate app;
        ASSERT_TRUE(app.application());
        QWidget *window = app.window();
        auto *tab = app.navController()->findChild<TraveViewController *>();
        ASSERT_NE(tab, nullptr);
        // Waits until the tab's event list has loaded and nothing is running or shown over it.
        ASSERT_TRUE(waitUntil([&] { return tab->travel_Actions().has_value() && idle(tab); }));
        tab->photosView->endAction();
        QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
        // 300 ms of event handling pass before the screenshot is taken.
        QTest::qWait(300);
        EXPECT_TRUE(platform::saveScreenshot(window, QStringLiteral(KELVORA_SCREENSHOT_DIR "/events-tab-client.png")));

        // "夜景巡礼": two recorded videos.
        platform::UITableViewCell *cell = tab->tav_list->cellForRowAtIndexPath({0, 0});
        ASSERT_NE(cell, nullptr);
        // Taps the first row at x 150, halfway down the cell.
        tap(window, cell, QPoint(150, cell->height() / 2));
        ActionPageViewController *page = nullptr;
        // The page is searched for on each poll, since only the tap creates it; it counts as ready
        // once its videos and page info have arrived and it is idle.
        ASSERT_TRUE(waitUntil([&] {
            page = app.navController()->findChild<ActionPageViewController *>();
            return page && page->videoArray() && page->pageInfo() && idle(page);
        }));
        ASSERT_EQ(page->videoArray()->size(), 2);
        const QString address = page->videoArray()->at(1).rtsp.value_or(QString());
        EXPECT_TRUE(address.endsWith(QStringLiteral("/video-5052"))) << address.toStdString();

        // Requests are cleared here, so the empty check later covers only what the video tap
        // caused.
        platformServer.clearRequests();
        QWidget *tile = page->vedioGirdView->viewsFromGird().at(1);
        tap(window, tile, tile->rect().center());
        // Held in a QPointer so the later wait can see the screen deleted.
        QPointer<MVLCMovieViewController> player = app.navController()->findChild<MVLCMovieViewController *>();
        ASSERT_NE(player, nullptr) << "the tile presents the player";
        ASSERT_TRUE(waitUntil([&] { return player->mediaPlayer() && player->mediaPlayer()->frameSink()->frameCount() >= 3; }));
        // The player plays exactly the second video's own address, not one from the platform.
        EXPECT_EQ(player->playedUrl(), QUrl(address));
        // The bar names the video; there is no camera to keep, so no star.
        EXPECT_EQ(player->view()->findChild<QLabel *>(QStringLiteral("titleLable"))->text(),
                  page->videoArray()->at(1).videoName.value_or(QString()));
        EXPECT_FALSE(player->view()->findChild<platform::UIButton *>(QStringLiteral("favBtn"))->isVisibleTo(player->view()));
        EXPECT_TRUE(platform::saveScreenshot(window, QStringLiteral(KELVORA_SCREENSHOT_DIR "/event-video-player.png")));
        EXPECT_TRUE(platformServer.requests().isEmpty()) << "a recorded video needs no address from the platform";
        // No history entry is written for the area.
        EXPECT_TRUE(CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, fuzhou.areaCode).isEmpty());

        // After dismissal, deferred deletes are sent on each poll until the QPointer is null.
        player->dismiss();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return player.isNull();
        }));
        // Checked only after the player is gone, so any report made on close would already have
        // been sent.
        EXPECT_TRUE(platformServer.playReports().isEmpty()) << "no play report for a recorded video";
        // Background tasks finish before the app is destroyed at the end of the scope.
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
    }
    // Deletions posted while the app was destroyed are handled before the answerer is cleared and
    // both servers stop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::UIAlertView::setAnswerer(nullptr);
    platformServer.stop();
    rtsp.stop();
}
