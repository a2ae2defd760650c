// The member login with a secret service that owns its bus name but never
// answers (SilentSecretService on the session bus of a dbus-run-session): the
// login, the remembered form and turning remembering off go on at once, while
// a timer on the main thread keeps ticking; once the store's time limit has
// passed the service counts as absent and the user is told as without one.
#include "ScreensFixture.h"

#include "platform/foundation/KeychainSecureStore.h"
#include "platform/foundation/SecureStore.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/MoreViewController.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

using platform::SecureStore;
using testsupport::waitUntil;

namespace {

const QString kUser = QStringLiteral("fzhome");
const QString kPassword = QStringLiteral("Kv-2026 home");
const QString kNotRemembered = QStringLiteral("|本机没有可用的密钥服务，密码未能记住|确定");

// Counts the ticks of a 10 ms timer on the main thread and the longest gap
// between two of them while a call of the store is unanswered: a main thread
// that waits for the secret service stops the ticking.
class Ticker {
public:
    Ticker()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Only the gaps while the service keeps a call unanswered.
            const qint64 gap = clock_.restart();
            if (SecureStore::pendingCalls() > 0) {
                longest_ = std::max(longest_, gap);
                ++silentTicks;
            }
            ++ticks;
        });
    }
    void start()
    {
        ticks = 0;
        silentTicks = 0;
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 longestGapMs() const { return longest_; }
    int ticks = 0;
    int silentTicks = 0; // ticks while a call of the store was unanswered

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

} // namespace

class SilentSecretServiceTest : public ClientTest {
protected:
    static void SetUpTestSuite()
    {
        // The bus must outlive the process: GLib ends a process whose session bus goes away.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        service_ = new QProcess;
        service_->start(QStringLiteral(KELVORA_SILENT_SECRET_SERVICE), {});
        if (!service_->waitForReadyRead(10000) || service_->readLine().trimmed() != "ready") {
            delete service_;
            service_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (service_) {
            service_->kill();
            service_->waitForFinished(5000);
        }
        delete service_;
        service_ = nullptr;
    }

    void SetUp() override
    {
        if (!service_)
            GTEST_SKIP() << "runs on a session bus of its own (dbus-run-session)";
        previous_ = SecureStore::shared();
        // A longer limit than the shipped 5 s, so that a slow machine still has
        // the service unanswered while the test looks at the screen.
        SecureStore::setShared(std::make_shared<platform::KeychainSecureStore>(QStringLiteral("com.kelvora.client.test"), 12000));
        ClientTest::SetUp();
        start();
    }

    void TearDown() override
    {
        if (!service_)
            return;
        // Every call has had its answer (the time limit's) before the client goes.
        EXPECT_TRUE(waitUntil([] { return SecureStore::pendingCalls() == 0; }, 30000));
        ClientTest::TearDown();
        SecureStore::setShared(previous_);
        std::printf("longest main-thread gap while the service was silent: %lld ms\n",
                    qlonglong(ticker.longestGapMs()));
    }

    // The more tab's login button, tapped; the form is pushed at once.
    MemberLoginViewController *tapMoreLogin()
    {
        platform::NavigationController *more = showTab(3);
        auto *screen = qobject_cast<MoreViewController *>(more->viewControllers().first());
        screen->view()->findChild<platform::UIButton *>(QStringLiteral("btn_login"))->click();
        return qobject_cast<MemberLoginViewController *>(more->topViewController());
    }

    platform::NavigationController *moreStack() const
    {
        return qobject_cast<platform::NavigationController *>(app->tabView()->tabViewControllers().at(3));
    }

    // The main thread handles events while a call of the store is unanswered:
    // one that waited for the service would not tick at all until the call's
    // time limit. A slow machine only ticks less often, never not at all.
    void expectTicksWhileSilent()
    {
        const int from = ticker.silentTicks;
        waitUntil([&] { return ticker.silentTicks >= from + 20 || SecureStore::pendingCalls() == 0; }, 15000);
        EXPECT_GE(ticker.silentTicks, from + 3) << "the main thread stood still while the service was silent";
    }

    Ticker ticker;

private:
    static inline QProcess *service_ = nullptr;
    std::shared_ptr<SecureStore> previous_;
};

TEST_F(SilentSecretServiceTest, ALoginGoesOnAtOnceAndTheUserIsToldThePasswordWasNotRemembered)
{
    MemberLoginViewController *login = tapMoreLogin();
    ASSERT_TRUE(login);
    settle();
    login->btn_remember->click();
    ASSERT_TRUE(CoreManager::isAllowMember());
    sheetAnswer = [](const platform::UIActionSheet &sheet) -> std::optional<int> {
        return int(sheet.buttonTitles().indexOf(QStringLiteral("福州市")));
    };
    login->btn_city->click();
    settle();
    login->txf_userName->setText(kUser);
    login->txf_password->setText(kPassword);
    alerts.clear();

    ticker.start();
    login->view()->findChild<QPushButton *>(QStringLiteral("btn_login"))->click();
    // The member list asks for its cameras while the service still holds the password.
    ASSERT_TRUE(waitUntil([&] { return platformServer.count("/user/varlos") == 1; }, 15000));
    EXPECT_GT(SecureStore::pendingCalls(), 0) << "the member list came only after the secret service";
    auto *list = qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->tableView->numberOfRowsInSection(0) == 3; }, 15000));
    expectTicksWhileSilent();
    EXPECT_TRUE(alerts.isEmpty()) << "nothing is said before the service has had its time";

    // After the store's time limit the service counts as absent.
    ASSERT_TRUE(waitUntil([&] { return SecureStore::pendingCalls() == 0 && !alerts.isEmpty(); }, 30000));
    EXPECT_EQ(alerts, QStringList{kNotRemembered});
    EXPECT_EQ(moreStack()->topViewController(), list) << "the login went on";
}

TEST_F(SilentSecretServiceTest, TheRememberedFormOpensAtOnceAndTurningRememberingOffReturnsAtOnce)
{
    CoreManager::setAllowMember(true);
    CoreManager::setLastUserName(kUser);
    ticker.start();
    MemberLoginViewController *login = tapMoreLogin();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->txf_userName->text(), kUser) << "what the settings hold is filled in at once";
    expectTicksWhileSilent();

    // The user types meanwhile; the late answer does not replace it.
    login->txf_password->setFocus();
    QTest::keyClicks(login->txf_password, QStringLiteral("typed"));
    EXPECT_EQ(login->txf_password->text(), QStringLiteral("typed"));

    // Turning remembering off is stored at once and forgets the password in the background.
    const int pending = SecureStore::pendingCalls();
    login->btn_remember->click();
    EXPECT_FALSE(CoreManager::isAllowMember());
    EXPECT_EQ(SecureStore::pendingCalls(), pending + 1) << "the removal waits for the service, the screen does not";
    expectTicksWhileSilent();

    ASSERT_TRUE(waitUntil([] { return SecureStore::pendingCalls() == 0; }, 30000));
    EXPECT_EQ(login->txf_password->text(), QStringLiteral("typed"));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
}
