// The main road of the client: the application starts, the home screen lists
// the chosen city's cameras, a tap on a row presents the player, the stream
// plays, and the play report reaches the server when the player closes.
#include "AppDelegate.h"
#include "core/manager/CoreManager.h"
#include "core/utils/ShareManager.h"
#include "location/FakeLocation.h"
#include "api/PlatformServer.h"
#include "platform/media/VideoSurface.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "screens/HomeViewController.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitUntil;

class PlayerFromHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTable_ = qgetenv("KELVORA_SERVER_URL_TABLE");
        previousNetwork_ = qgetenv("KELVORA_NETWORK");
        qputenv("KELVORA_NETWORK", "wifi");
        QString error;
        const QString clip = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
        ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
        ASSERT_TRUE(rtsp.start(0, clip, &error)) << error.toStdString();
        platformServer.setRtspBase(rtsp.url());
        ASSERT_GT(platformServer.start(0), 0);
        const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
        ASSERT_TRUE(standin::writeStringTable(table, platformServer.urlTable()));
        qputenv("KELVORA_SERVER_URL_TABLE", table.toUtf8());

        // A user who has used the client before: Fuzhou chosen, the traffic
        // reminder turned off, standing in the city centre.
        Area fuzhou = Area::init();
        fuzhou.areaCode = QStringLiteral("350100");
        fuzhou.areaName = QStringLiteral("福州市");
        fuzhou.parentCode = QStringLiteral("350000");
        CoreManager::addLastArea(fuzhou);
        CoreManager::setNoAllowAlert(true);
        CoreManager::addLastLocation(GeoPosition{26.0745, 119.2965});

        platform::UIAlertView::setAnswerer([](const platform::UIAlertView &alert) -> std::optional<int> {
            // Not now for the update offer; the first button otherwise.
            return alert.title() == QStringLiteral("升级提醒") ? 1 : 0;
        });
        platform::UIApplication::setURLOpener([](const QUrl &) { return true; });
    }

    void TearDown() override
    {
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::UIAlertView::setAnswerer(nullptr);
        platform::UIApplication::setURLOpener(nullptr);
        ShareManager::getInstance().setAreaCode(std::nullopt);
        platformServer.stop();
        rtsp.stop();
        testsupport::restoreEnv("KELVORA_SERVER_URL_TABLE", previousTable_);
        testsupport::restoreEnv("KELVORA_NETWORK", previousNetwork_);
    }

    MVLCMovieViewController *presentedPlayer() const
    {
        return app->navController()->findChild<MVLCMovieViewController *>();
    }

    // Starts the client and taps the camera's row on the home screen.
    void openFromHome(const QString &wanted)
    {
        app = std::make_unique<AppDelegate>();
        ASSERT_TRUE(app->application());
        auto *home = app->navController()->findChild<HomeViewController *>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return home->varloList_show().size() == 9 && platform::ProgressHUD::runningTasks() == 0
                   && home->view()->findChildren<platform::ProgressHUD *>().isEmpty()
                   && platform::UIAlertView::visibleAlerts().isEmpty();
        }));

        int row = -1;
        for (int i = 0; i < home->varloList_show().size(); ++i)
            if (home->varloList_show().at(i).varloId == wanted)
                row = i;
        ASSERT_GE(row, 0);
        home->tav_list->scrollToRowAtIndexPath({0, row});
        QCoreApplication::processEvents();
        platform::UITableViewCell *cell = home->tav_list->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        QWidget *window = app->window();
        // On the camera's name, away from the icon and the star.
        const QPoint at = cell->mapTo(window, QPoint(150, cell->height() / 2));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    testsupport::TempDocuments documents;
    fakes::FakeLocationWorld location;
    standin::rtsp::ClipRtspServer rtsp;
    standin::PlatformServer platformServer;
    std::unique_ptr<AppDelegate> app;

private:
    QByteArray previousTable_;
    QByteArray previousNetwork_;
};

TEST_F(PlayerFromHomeTest, ATappedHomeRowPlaysAndIsReported)
{
    const QString wanted = QStringLiteral("10001");
    openFromHome(wanted);
    if (HasFatalFailure())
        return;
    QWidget *window = app->window();
    QPointer<MVLCMovieViewController> player = presentedPlayer();
    ASSERT_NE(player, nullptr) << "the row tap presents the player";
    EXPECT_EQ(player->varlo()->varloId, wanted);
    ASSERT_TRUE(waitUntil([&] { return player->mediaPlayer()->frameSink()->frameCount() >= 5; }));
    EXPECT_FALSE(player->view()->findChild<QLabel *>(QStringLiteral("titleLable"))->text().isEmpty());

    auto *back = player->view()->findChild<platform::UIButton *>(QStringLiteral("backBtn"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window, back->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return platformServer.playReports().size() == 1; }));
    const auto report = platformServer.playReports().at(0);
    EXPECT_EQ(report.value("varloId"), wanted);
    EXPECT_EQ(report.value("status"), QStringLiteral("1"));
    EXPECT_EQ(report.value("subStatus"), QStringLiteral("1"));
    EXPECT_EQ(report.value("errorMsg"), QString());
    EXPECT_EQ(report.value("playTime").toInt() % 1000, 0) << "whole seconds, in milliseconds";
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return player.isNull();
    }));
    auto *home = app->navController()->findChild<HomeViewController *>();
    EXPECT_TRUE(home->view()->isVisible() || home->view()->isVisibleTo(window)) << "back on the home screen";
}

// On an X server (a virtual one here) the library draws into the player's own
// window. What is on screen where the video goes is the clip's coloured bars,
// with the spinner and the loading text gone: no other window of the client
// (the home screen below, the player's front layer) covers the picture.
TEST_F(PlayerFromHomeTest, OnAnXServerTheVideoWindowShowsThePicture)
{
    if (!platform::media::VideoSurface::nativeWindowsAvailable())
        GTEST_SKIP() << "no native windows on " << QGuiApplication::platformName().toStdString();
    openFromHome(QStringLiteral("10001"));
    if (HasFatalFailure())
        return;
    QPointer<MVLCMovieViewController> player = presentedPlayer();
    ASSERT_NE(player, nullptr);
    QWidget *movieView = player->view()->findChild<QWidget *>(QStringLiteral("movieView"));
    ASSERT_NE(movieView, nullptr);
    auto *surface = platform::media::VideoSurface::surfaceFor(movieView);
    auto *spinner = player->view()->findChild<platform::UIActivityIndicatorView *>();
    auto *state = player->view()->findChild<QLabel *>(QStringLiteral("stateLable"));
    ASSERT_TRUE(waitUntil([&] {
        return surface->frameSink()->firstFrameTime().has_value() && !(spinner && spinner->isAnimating())
               && !(state && state->isVisible());
    })) << "the player learns that the picture shows";
    EXPECT_TRUE(surface->testAttribute(Qt::WA_NativeWindow));
    EXPECT_FALSE(player->view()->testAttribute(Qt::WA_NativeWindow)) << "no native windows for the screens";

    const QRect area(movieView->mapToGlobal(QPoint(0, 0)), movieView->size());
    // The clip's bars are strongly coloured; the screen's own pixels there
    // (black, the grey spinner and text) are not.
    int coloured = 0, samples = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = app->window()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        coloured = samples = 0;
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8, ++samples) {
                const QColor c = shot.pixelColor(x, y);
                coloured += c.hsvSaturation() > 200 && c.value() > 150;
            }
        return coloured * 4 > samples;
    })) << coloured << " of " << samples << " samples strongly coloured";
    const QString shotDir = QStringLiteral(KELVORA_SCREENSHOT_DIR);
    QDir().mkpath(shotDir);
    app->window()->screen()->grabWindow(0).save(shotDir + QStringLiteral("/player-video-window.png"));
}
