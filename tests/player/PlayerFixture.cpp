/*
 * Builds the live player fixture. SetUp points the client at a local platform server whose play
 * addresses lead to one shared RTSP clip server. It writes that server's URL table into the
 * temporary documents, records each alert as "title|message" and answers it with button 0, and
 * opens a window with a host controller. present() makes a player screen, presents it on the host
 * and then hands its media player's callbacks to the LabelSpy, which passes them on to the screen.
 * The wait helpers poll until tasks, frames or deletion are done, and TearDown undoes each setting
 * in reverse.
 */
#include "PlayerFixture.h"

#include "core/utils/ShareManager.h"
#include "api/SampleData.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "rtsp/ClipMaker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace playertest {

void LabelSpy::mediaPlayerStateChanged(VLCMediaPlayer *player)
{
    // The QPointer is null once the screen is destroyed, so there is nothing to pass the call to.
    if (!screen)
        return;
    screen->mediaPlayerStateChanged(player);
    // Checked again: the screen may have been destroyed while it handled the change. The label is
    // read with its line breaks removed, as stateText() does.
    if (screen)
        seen.push_back({player->state(), player->bufferring(),
                        screen->view()->findChild<QLabel *>(QStringLiteral("stateLable"))->text().remove(QLatin1Char('\n'))});
}

void LabelSpy::mediaPlayerTimeChanged(VLCMediaPlayer *player)
{
    if (screen)
        screen->mediaPlayerTimeChanged(player);
}

standin::rtsp::ClipRtspServer &clipServer()
{
    // Built on the first call and kept for the rest of the program; once made it is not built
    // again, even if making the clip or starting the server failed.
    static std::unique_ptr<standin::rtsp::ClipRtspServer> server;
    if (!server) {
        server = std::make_unique<standin::rtsp::ClipRtspServer>();
        QString error;
        const QString clip = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
        if (clip.isEmpty() || !server->start(0, clip, &error))
            ADD_FAILURE() << "clip server: " << error.toStdString();
    }
    return *server;
}

void PlayerTest::setNetwork(const char *network)
{
    qputenv("KELVORA_NETWORK", network);
}

void PlayerTest::SetUp()
{
    // The previous environment values are kept so TearDown can restore them.
    previousTable_ = qgetenv("KELVORA_SERVER_URL_TABLE");
    previousNetwork_ = qgetenv("KELVORA_NETWORK");
    setNetwork("wifi");
    // TearDown sets the tap interval back to -1.
    platform::UITapGestureRecognizer::setTapInterval(150);

    // The platform server's play addresses are based on the clip server's URL, set before this
    // server starts.
    server.setRtspBase(clipServer().url());
    ASSERT_GT(server.start(0), 0);
    const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
    // The URL table goes into a file in the temporary documents, and the environment variable
    // points the client at that file.
    ASSERT_TRUE(standin::writeStringTable(table, server.urlTable()));
    qputenv("KELVORA_SERVER_URL_TABLE", table.toUtf8());
    ShareManager::getInstance().setAreaCode(QStringLiteral("350100"));

    // The log of shown alerts is taken and dropped before this test's alerts.
    platform::UIAlertView::takeShownLog();
    platform::UIAlertView::setAnswerer([this](const platform::UIAlertView &alert) -> std::optional<int> {
        alerts << alert.title() + QLatin1Char('|') + alert.message();
        return 0;
    });

    // The host is held by a raw pointer and deleted in TearDown before the window is reset.
    window = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
    host = new platform::ViewController;
    window->addSubviewOfController(host);
    window->makeKeyAndVisible();
}

void PlayerTest::TearDown()
{
    // Only a player that is still open is dismissed.
    if (player && !player->isClosed())
        player->dismiss(nullptr);
    // Order: background tasks finish, then the screen is waited out of existence, then the host
    // and the window go, and the posted events from those deletions are handled.
    platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
    waitForDismissal();
    delete host;
    window.reset();
    QCoreApplication::processEvents();
    platform::UIAlertView::setAnswerer(nullptr);
    platform::UITapGestureRecognizer::setTapInterval(-1);
    ShareManager::getInstance().setAreaCode(std::nullopt);
    server.stop();
    testsupport::restoreEnv("KELVORA_SERVER_URL_TABLE", previousTable_);
    testsupport::restoreEnv("KELVORA_NETWORK", previousNetwork_);
}

Varlo PlayerTest::sampleCamera(int index)
{
    return Varlo::dic2Object(standin::SampleData::instance().cameras.at(index).object);
}

const standin::SampleEvent *PlayerTest::singleCameraEvent()
{
    // The loop keeps the last matching event; nullptr when there is none.
    const standin::SampleEvent *single = nullptr;
    for (const auto &ev : standin::SampleData::instance().events)
        if (ev.cityId == QStringLiteral("350100") && ev.object.value("singleFlag").toString() == QStringLiteral("1"))
            single = &ev;
    return single;
}

MVLCMovieViewController *PlayerTest::present(const std::function<void(MVLCMovieViewController &)> &configure)
{
    auto *screen = new MVLCMovieViewController;
    // configure runs before the screen is presented; player and spy.screen are QPointers and
    // become null when the screen is deleted.
    configure(*screen);
    player = screen;
    spy.screen = screen;
    host->presentModalViewController(screen, true);
    // The screen's own callbacks, with the label read after each.
    screen->mediaPlayer()->setDelegate(&spy);
    return screen;
}

MVLCMovieViewController *PlayerTest::presentCamera(const Varlo &varlo)
{
    return present([&](MVLCMovieViewController &p) { p.setVarlo(varlo); });
}

bool PlayerTest::waitForTask()
{
    const bool done = testsupport::waitUntil(
        [this] {
            // Done only when no task runs anywhere and the player's view, if there is one, shows
            // no HUD; processEvents afterwards lets the result be handled.
            return platform::ProgressHUD::runningTasks() == 0
                   && (!player || player->view()->findChildren<platform::ProgressHUD *>().isEmpty());
        });
    QCoreApplication::processEvents();
    return done;
}

bool PlayerTest::waitForFrames(int frames, int timeoutMs)
{
    // Times out after the header's default of 15000 ms unless another limit is given.
    return testsupport::waitUntil(
        [&] { return player && player->mediaPlayer()->frameSink()->frameCount() >= frames; }, timeoutMs);
}

bool PlayerTest::waitForDismissal()
{
    return testsupport::waitUntil([this] {
        // A screen dismissed outside any running event loop is deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return player.isNull();
    });
}

void PlayerTest::tapBack()
{
    auto *back = player->view()->findChild<platform::UIButton *>(QStringLiteral("backBtn"));
    // On failure ASSERT_NE returns from this function without clicking.
    ASSERT_NE(back, nullptr);
    // Through the window system: the control under the finger gets the touch.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window.get(), back->rect().center()));
}

QString PlayerTest::stateText() const
{
    // The label breaks a long text into lines; the text is the same.
    return player->view()->findChild<QLabel *>(QStringLiteral("stateLable"))->text().remove(QLatin1Char('\n'));
}

bool PlayerTest::spinnerTurning() const
{
    auto *spinner = player->view()->findChild<platform::UIActivityIndicatorView *>(QStringLiteral("activityView"));
    // False as well when the spinner is not found.
    return spinner && spinner->isAnimating();
}

QList<standin::PlatformServer::Request> PlayerTest::reportsAfterClose(int expected)
{
    // The first wait ends once `expected` reports are in or time runs out; the second can never
    // succeed, so it only waits 300 ms. The list returned may hold more or fewer than `expected`.
    testsupport::waitUntil([&] { return server.playReports().size() >= expected; });
    // Time for one more that should not come.
    testsupport::waitUntil([] { return false; }, 300);
    return server.playReports();
}

int PlayerTest::playAddressRequests() const
{
    int n = 0;
    for (const auto &r : server.requests())
        n += r.path == QLatin1String("/varlo/play");
    return n;
}

} // namespace playertest
