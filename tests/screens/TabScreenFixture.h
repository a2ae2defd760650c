#pragma once

// A tab screen as the tab bar shows it (the root of a bar-hidden navigation
// stack in the window) against the stand-in platform behind the scripted
// proxy, with a fake location platform and alerts answered and recorded.
#include "HomeTestSupport.h"
#include "core/manager/CoreManager.h"
#include "core/utils/ShareManager.h"
#include "location/FakeLocation.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <QCoreApplication>
#include <memory>

namespace tabtest {

inline Area area(const QString &code, const QString &name, const QString &parent)
{
    Area a = Area::init();
    a.areaCode = code;
    a.areaName = name;
    a.parentCode = parent;
    return a;
}
inline Area fuzhou() { return area(QStringLiteral("350100"), QStringLiteral("福州市"), QStringLiteral("350000")); }
inline Area quanzhou() { return area(QStringLiteral("350500"), QStringLiteral("泉州市"), QStringLiteral("350000")); }

// Stores a camera of Fuzhou as a favourite of the kind (its type code).
inline void addFuzhouFavourite(const QString &varloId, const QString &puName, const QString &typeCode)
{
    Varlo liked = Varlo::init();
    liked.varloId = varloId;
    liked.puName = puName;
    liked.cityId = QStringLiteral("350100");
    liked.typeCode = typeCode;
    ASSERT_TRUE(CoreManager::addFavVarlo(liked));
}

// The user's fix comes in and the geocoder names the place Gulou district,
// Wusi road: the address label reads "鼓楼区五四路".
inline void locateOnWusiRoad(fakes::FakeLocationWorld &location, double latitude = 26.08, double longitude = 119.30)
{
    ASSERT_TRUE(location.manager());
    location.manager()->fix(latitude, longitude);
    ASSERT_TRUE(location.geocoder());
    location.geocoder()->answer({fakes::placemark(QStringLiteral("福州市"), QStringLiteral("鼓楼区"),
                                                  QStringLiteral("五四路"))},
                                std::nullopt);
}

class TabScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTable_ = qgetenv("KELVORA_SERVER_URL_TABLE");
        previousNetwork_ = qgetenv("KELVORA_NETWORK");
        qputenv("KELVORA_NETWORK", "wifi");
        const QString path = documents.filePath("ServerUrl.plist");
        ASSERT_TRUE(standin::writeStringTable(path, platformServer.urlTable()));
        qputenv("KELVORA_SERVER_URL_TABLE", path.toUtf8());
        // Streams are asked for on a port where nothing listens: these tests
        // look at what the player asks for, not at pictures.
        platformServer.server().setRtspBase(QStringLiteral("rtsp://127.0.0.1:1/live/{camera}"));
        CoreManager::setNoAllowAlert(true);
        // The user stands in the centre of Fuzhou.
        CoreManager::addLastLocation(GeoPosition{26.0745, 119.2965});
        platform::UIAlertView::setAnswerer([this](const platform::UIAlertView &alert) -> std::optional<int> {
            shown.append(alert.title() + QLatin1Char('|') + alert.message() + QLatin1Char('|')
                         + alert.buttonTitles().join(QLatin1Char(',')));
            return 0;
        });
    }

    void TearDown() override
    {
        nav.reset();
        window.reset();
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::UIAlertView::setAnswerer(nullptr);
        ShareManager::getInstance().setArea(std::nullopt);
        ShareManager::getInstance().setAreaCode(std::nullopt);
        testsupport::restoreEnv("KELVORA_SERVER_URL_TABLE", previousTable_);
        testsupport::restoreEnv("KELVORA_NETWORK", previousNetwork_);
    }

    // Shows the screen as the root of its stack in the window; without waiting,
    // its loads may still run (or be held) on return.
    void open(platform::ViewController *root, bool wait = true)
    {
        nav = std::make_unique<platform::NavigationController>(root);
        nav->setNavigationBarHidden(true);
        window = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
        window->addSubviewOfController(nav.get());
        window->makeKeyAndVisible();
        if (wait)
            settle();
    }

    // Waits until no load runs, no overlay is left and every alert is answered.
    void settle()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return platform::ProgressHUD::runningTasks() == 0 && window->findChildren<platform::ProgressHUD *>().isEmpty()
                   && platform::UIAlertView::visibleAlerts().isEmpty();
        }));
        QCoreApplication::processEvents();
    }

    template <class T> T *top() const { return qobject_cast<T *>(nav->topViewController()); }
    template <class T> T *presented() const { return qobject_cast<T *>(nav->presentedViewController()); }

    // The requests of a path the platform server has received, in order.
    QList<standin::PlatformServer::Request> requests(const QString &path) const
    {
        QList<standin::PlatformServer::Request> list;
        for (const auto &r : platformServer.server().requests())
            if (r.path == path)
                list.append(r);
        return list;
    }

    testsupport::TempDocuments documents;
    fakes::FakeLocationWorld location;
    mutable ScriptedPlatform platformServer;
    std::unique_ptr<platform::NavigationController> nav;
    std::unique_ptr<platform::UIWindow> window;
    QStringList shown;
    QByteArray previousTable_;
    QByteArray previousNetwork_;
};

} // namespace tabtest
