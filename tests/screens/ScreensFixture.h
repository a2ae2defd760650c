#pragma once

// The whole client started as a user starts it, against the stand-in platform
// (behind the scripted proxy), with alerts and sheets answered by the test and
// every log line kept.
#include "HomeTestSupport.h"

#include "AppDelegate.h"
#include "core/manager/CoreManager.h"
#include "location/FakeLocation.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecureStore.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <gtest/gtest.h>
#include <memory>

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
        ASSERT_TRUE(standin::writeStringTable(table, platformServer.urlTable()));
        env_.push_back(std::make_unique<testsupport::ScopedEnv>("KELVORA_SERVER_URL_TABLE", table));
        env_.push_back(std::make_unique<testsupport::ScopedEnv>("KELVORA_NETWORK", QStringLiteral("wifi")));
        // No stream unless a test serves one; nothing on a fixed port.
        platformServer.server().setRtspBase(QStringLiteral("rtsp://127.0.0.1:1/live/{camera}"));
        // Up to date, no traffic reminder, Fuzhou chosen, the area table filled.
        platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
        CoreManager::setNoAllowAlert(true);
        Area fuzhou = Area::init();
        fuzhou.areaCode = QStringLiteral("350100");
        fuzhou.areaName = QStringLiteral("福州市");
        fuzhou.parentCode = QStringLiteral("350000");
        CoreManager::addLastArea(fuzhou);
        CoreManager::addLastLocation(GeoPosition{26.0745, 119.2965});
        CoreManager areas;
        areas.initAreas();
        ASSERT_FALSE(areas.error.has_value());

        platform::Log::setWatcher([this](const QString &line) {
            QMutexLocker lock(&logMutex_);
            logLines_.append(line);
        });
        platform::UIAlertView::setAnswerer([this](const platform::UIAlertView &alert) -> std::optional<int> {
            alerts.append(alert.title() + QLatin1Char('|') + alert.message() + QLatin1Char('|')
                          + alert.buttonTitles().join(QLatin1Char(',')));
            return alertAnswers.value(alert.title(), 0);
        });
        platform::UIActionSheet::setAnswerer([this](const platform::UIActionSheet &sheet) -> std::optional<int> {
            sheets.append(sheet.title() + QLatin1Char('|') + sheet.buttonTitles().join(QLatin1Char(',')));
            return sheetAnswer ? sheetAnswer(sheet) : -1;
        });
        platform::UIApplication::setURLOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        platform::UIApplication::setTerminator([this](int status) { terminated.append(status); });
    }

    void TearDown() override
    {
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Log::setWatcher(nullptr);
        platform::UIAlertView::setAnswerer(nullptr);
        platform::UIActionSheet::setAnswerer(nullptr);
        platform::UIApplication::setURLOpener(nullptr);
        platform::UIApplication::setTerminator(nullptr);
    }

    // Starts the client and waits until the home tab has settled.
    void start()
    {
        app = std::make_unique<AppDelegate>();
        ASSERT_TRUE(app->application());
        settle();
    }

    // Waits until no task runs, no overlay covers a view and nothing waits for
    // an answer (of the user or of the secret store).
    void settle()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return platform::ProgressHUD::runningTasks() == 0 && platform::SecureStore::pendingCalls() == 0
                   && app->window()->findChildren<platform::ProgressHUD *>().isEmpty()
                   && platform::UIAlertView::visibleAlerts().isEmpty()
                   && platform::UIActionSheet::visibleSheets().isEmpty();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Taps the tab's item and returns the tab's navigation stack.
    platform::NavigationController *showTab(int index)
    {
        GTabBar *bar = app->tabView();
        bar->selectedItem(bar->tabItemsArray().at(index));
        settle();
        return qobject_cast<platform::NavigationController *>(bar->tabViewControllers().at(index));
    }

    QWidget *tabBarHolder() const { return app->tabView()->tabBarHolder(); }

    QStringList logLines() const
    {
        QMutexLocker lock(&logMutex_);
        return logLines_;
    }

    static QString screenshotPath(const QString &name)
    {
        QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
        return QDir(QStringLiteral(KELVORA_SCREENSHOT_DIR)).filePath(name);
    }

    testsupport::TempDocuments documents;
    fakes::FakeLocationWorld location;
    ScriptedPlatform platformServer;
    std::unique_ptr<AppDelegate> app;
    // "title|message|buttons" of every alert, "title|buttons" of every sheet.
    QStringList alerts;
    QStringList sheets;
    QMap<QString, int> alertAnswers;
    std::function<std::optional<int>(const platform::UIActionSheet &)> sheetAnswer;
    QList<QUrl> opened;
    QList<int> terminated;

private:
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    mutable QMutex logMutex_;
    QStringList logLines_;
};
