// The member login and the member's cameras through the real screens: the
// more and home tabs' login buttons, the input checks, the server's refusal,
// remembering the login in the system's secret store, and a member camera
// playing over RTSP with the member's city and origin.
#include "LongListChecks.h"
#include "ScreensFixture.h"

#include "core/utils/UITools.h"
#include "platform/foundation/SecureStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "screens/HomeViewController.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/MoreViewController.h"
#include "screens/UserVarloListCell.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using testsupport::waitUntil;

namespace {

// The member account the platform server accepts in these tests. The lists and plays below are
// requested with it.
const QString kUser = QStringLiteral("fzhome");
// A password with the characters a URL or a settings file would trip over.
const QString kPassword = QStringLiteral("Kv-2026 home");

// Both images are brought to ARGB32 first, so the comparison is of pixels and not of how each
// image happens to be stored.
bool sameImage(const QImage &a, const QString &name)
{
    return a.convertToFormat(QImage::Format_ARGB32) == platform::UIImage::imageNamed(name).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each test gets a started client whose password store starts empty. TearDown clears the stored
// password again and checks that no log line contains it.
class MemberScreensTest : public ClientTest {
protected:
    void SetUp() override
    {
#if defined(KELVORA_MEMBER_SECRET_SERVICE_RUN)
        // In the build meant for a real secret service, the tests are skipped unless the
        // environment says that service is there.
        if (!qEnvironmentVariableIsSet("KELVORA_REAL_SECRET_SERVICE"))
            GTEST_SKIP() << "runs with a real secret service (member_more_secret_service_tests)";
#endif
        ClientTest::SetUp();
        // Otherwise an in-memory store replaces the shared one, so runs never touch the machine's
        // own store.
        if (!qEnvironmentVariableIsSet("KELVORA_REAL_SECRET_SERVICE"))
            platform::SecureStore::setShared(std::make_shared<platform::MemorySecureStore>());
        // Whatever an earlier test left in the store.
        CoreManager::setLastPassword(std::nullopt);
        // The client is started only after the store has been chosen and the password cleared, so
        // it reads no password left by an earlier test.
        start();
    }

    void TearDown() override
    {
        // The input panel is reported hidden, so a test that left it shown does not raise the next
        // test's form.
        platform::testing::reportInputPanelVisible(false);
        // The password is cleared only when a client was started. A skipped SetUp leaves app null.
        if (app)
            CoreManager::setLastPassword(std::nullopt);
        // The log is checked after the base TearDown, so lines written while shutting down are
        // checked too. The shorter "Kv-2026" also counts, to catch a partly hidden password.
        ClientTest::TearDown();
        // The password must not have reached the log, not even masked differently.
        for (const QString &line : logLines())
            EXPECT_FALSE(line.contains(kPassword) || line.contains(QStringLiteral("Kv-2026"))) << "a log line holds the password";
    }

    // The more tab's login button: the login form, shown.
    MemberLoginViewController *openLoginFromMore()
    {
        // Index 3 is the more tab, and its root screen holds btn_login. The result is null when
        // the top after the click is not the login form.
        platform::NavigationController *more = showTab(3);
        auto *screen = qobject_cast<MoreViewController *>(more->viewControllers().first());
        screen->view()->findChild<platform::UIButton *>(QStringLiteral("btn_login"))->click();
        settle();
        return qobject_cast<MemberLoginViewController *>(more->topViewController());
    }

    // Chooses the city on the city sheet, as a user taps it.
    void chooseCity(MemberLoginViewController *login, const QString &name)
    {
        // The sheet is answered with the index of the button titled name, or −1 when the sheet
        // lacks it. The answerer is cleared at once, so later sheets aren't answered the same way.
        sheetAnswer = [name](const platform::UIActionSheet &sheet) -> std::optional<int> {
            const int index = int(sheet.buttonTitles().indexOf(name));
            return index >= 0 ? index : -1;
        };
        login->view()->findChild<platform::UIButton *>(QStringLiteral("btn_city"))->click();
        settle();
        sheetAnswer = nullptr;
    }

    void type(MemberLoginViewController *login, const QString &user, const QString &password)
    {
        // The text is set directly, with no key events, so no edit signal is needed for the login
        // to read it.
        login->txf_userName->setText(user);
        login->txf_password->setText(password);
    }

    void tapLogin(MemberLoginViewController *login)
    {
        // Settling after the click lets alerts, requests and pushes from the login finish before
        // the caller checks them.
        login->view()->findChild<QPushButton *>(QStringLiteral("btn_login"))->click();
        settle();
    }

    // The member's login from the more tab, in Fuzhou: the member list shown.
    LoginVarloListViewController *logInToList()
    {
        // The result is null if the form didn't open or if the login did not push the member list.
        MemberLoginViewController *login = openLoginFromMore();
        if (!login)
            return nullptr;
        chooseCity(login, QStringLiteral("福州市"));
        type(login, kUser, kPassword);
        tapLogin(login);
        return qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController());
    }

    // The stored password compared without ever printing it.
    static bool storedPasswordIs(const std::optional<QString> &expected)
    {
        // The comparison returns only a bool, so a failing check never prints either password.
        return CoreManager::getLastPassword() == expected;
    }

    static bool settingsFileHolds(const QString &text)
    {
        // The raw settings file is searched for the text. If it cannot be opened the result is
        // false.
        QFile file(platform::UserDefaults::filePath());
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }

    platform::NavigationController *moreStack() const
    {
        // Index 3 is the more tab, the stack the login form is pushed on.
        return qobject_cast<platform::NavigationController *>(app->tabView()->tabViewControllers().at(3));
    }
};

TEST_F(MemberScreensTest, TheInputChecksComeInOrderAndOnlyThePassingOnesLowerTheForm)
{
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    EXPECT_TRUE(tabBarHolder()->isHidden()) << "the login covers the tab bar";
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("请选择城市"));
    // The cities arrive asynchronously, so the test waits until both are in, in server order.
    ASSERT_TRUE(waitUntil([&] { return login->areaArray().size() == 2; }));
    EXPECT_EQ(login->areaArray().at(0).areaName, QStringLiteral("福州市"));
    EXPECT_EQ(login->areaArray().at(1).areaName, QStringLiteral("泉州市"));
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("member-login-empty.png"))));

    // A desktop shows no on-screen keyboard: the form stays at rest, its
    // user-name row in sight, as it opens, as the focus moves and after an alert.
    const auto userNameRowInSight = [&] {
        // At rest means no scroll offset and the whole user-name field visible.
        return login->scrollView->contentOffset() == QPointF(0, 0)
               && login->txf_userName->visibleRegion().boundingRect() == login->txf_userName->rect();
    };
    EXPECT_TRUE(userNameRowInSight()) << "as the form opens";
    // The window is made active first, because focus checks such as hasFocus below rely on an
    // active window.
    app->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return app->window()->isActiveWindow(); }));
    login->txf_userName->setFocus();
    settle();
    login->txf_password->setFocus();
    settle();
    EXPECT_TRUE(login->txf_password->hasFocus());
    EXPECT_TRUE(userNameRowInSight()) << "after a focus change";
    // The empty user name is refused before the password or city is looked at.
    type(login, QString(), QStringLiteral("x"));
    tapLogin(login);
    EXPECT_EQ(alerts, QStringList{"|请输入用户名|确定"});
    login->txf_userName->setFocus();
    settle();
    EXPECT_TRUE(userNameRowInSight()) << "after an alert";
    EXPECT_FALSE(login->scrollView->isAnimating());

    // An on-screen keyboard coming up moves the form up; going away puts it back.
    platform::testing::reportInputPanelVisible(true);
    // An input panel reported shown raises the form by 107 pixels. Hiding it restores 0, and
    // showing it again raises it once more before the cases below.
    ASSERT_TRUE(waitUntil([&] { return login->scrollView->contentOffset() == QPointF(0, 107); }));
    platform::testing::reportInputPanelVisible(false);
    ASSERT_TRUE(waitUntil([&] { return login->scrollView->contentOffset() == QPointF(0, 0); }));
    platform::testing::reportInputPanelVisible(true);
    ASSERT_TRUE(waitUntil([&] { return login->scrollView->contentOffset() == QPointF(0, 107); }));

    // The checks run in the order user name, password, city. The first two failures leave the form
    // raised at 107. The third passes both text checks and lowers the form to 0 before its city
    // alert.
    struct Case {
        QString user;
        QString password;
        QString alert;
        QPointF offsetAfter;
    } cases[] = {
        {"", "x", "|请输入用户名|确定", {0, 107}},
        {"someone", "", "|请输入密码|确定", {0, 107}},
        {"someone", "x", "|请选择城市|确定", {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alert.toStdString());
        alerts.clear();
        type(login, c.user, c.password);
        tapLogin(login);
        EXPECT_EQ(alerts, QStringList{c.alert});
        ASSERT_TRUE(waitUntil([&] { return login->scrollView->contentOffset() == c.offsetAfter; }))
            << login->scrollView->contentOffset().y();
    }
    // None of the refused inputs reaches /user/auth.
    EXPECT_EQ(platformServer.count("/user/auth"), 0) << "nothing reaches the server";
    platform::testing::reportInputPanelVisible(false);

    // The return key: from the user name on to the password, from there a login.
    login->txf_userName->setFocus();
    // Events are processed so the focus has landed before the signal is emitted directly below.
    QCoreApplication::processEvents();
    // Emitted directly rather than typed, so only the form's handler is exercised. It moves the
    // focus to the password.
    Q_EMIT login->txf_userName->returnPressed();
    EXPECT_TRUE(login->txf_password->hasFocus());
    alerts.clear();
    login->txf_password->setText(QString());
    // Return in the password field starts a login, and that login checks the password just
    // emptied.
    Q_EMIT login->txf_password->returnPressed();
    settle();
    EXPECT_EQ(alerts, QStringList{"|请输入密码|确定"});

    // Back to the more tab, which shows the tab bar again.
    login->view()->findChild<QPushButton *>(QStringLiteral("backButton"))->click();
    settle();
    // Back leaves only the more screen on the stack, and the tab bar shows again.
    EXPECT_EQ(moreStack()->viewControllers().size(), 1);
    EXPECT_FALSE(tabBarHolder()->isHidden());
}

TEST_F(MemberScreensTest, ARefusedLoginShowsTheServersMessageAndStoresNothing)
{
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    // Remembering is turned on, so the test shows that even then a refused login stores nothing.
    login->btn_remember->click();
    ASSERT_TRUE(CoreManager::isAllowMember());
    chooseCity(login, QStringLiteral("福州市"));
    type(login, kUser, QStringLiteral("not the password"));
    alerts.clear();
    login->view()->findChild<QPushButton *>(QStringLiteral("btn_login"))->click();
    // The overlay is looked for before settle, while the /user/auth request is still running.
    const auto huds = login->view()->findChildren<platform::ProgressHUD *>();
    ASSERT_EQ(huds.size(), 1);
    EXPECT_TRUE(huds[0]->isAddedToView());
    EXPECT_EQ(huds[0]->labelText(), QStringLiteral("正在验证用户身份..."));
    settle();
    EXPECT_EQ(alerts, QStringList{"|用户名或密码错误|确定"});
    EXPECT_EQ(platformServer.count("/user/auth"), 1);
    EXPECT_EQ(moreStack()->topViewController(), login) << "the form stays";
    // After the refusal no user name, no password and no login area have been stored.
    EXPECT_FALSE(CoreManager::getLastUserName().has_value());
    EXPECT_TRUE(storedPasswordIs(std::nullopt));
    EXPECT_FALSE(platform::UserDefaults::contains(QStringLiteral("KEY_LASTLOGINAREA")));
}

TEST_F(MemberScreensTest, ARememberedLoginIsStoredFilledInAgainAndForgottenWhenTurnedOff)
{
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    EXPECT_TRUE(sameImage(login->btn_remember->image(), QStringLiteral("member_checkBox_no.png")));
    login->btn_remember->click();
    // The setting is stored as soon as the box is ticked, before any login.
    EXPECT_TRUE(CoreManager::isAllowMember()) << "stored at once";
    EXPECT_TRUE(sameImage(login->btn_remember->image(), QStringLiteral("member_checkBox_yes.png")));

    chooseCity(login, QStringLiteral("福州市"));
    // The sheet is recorded as its title, then "|", then its buttons joined by commas.
    EXPECT_EQ(sheets.last(), QStringLiteral("选择城市|福州市,泉州市"));
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("福州市"));
    type(login, kUser, kPassword);
    alerts.clear();
    tapLogin(login);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();

    // The member list, pushed with the login.
    auto *list = qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(tabBarHolder()->isHidden());
    QStringList names;
    for (const Varlo &v : list->varloList())
        names << v.puName.value_or(QString());
    // The member cameras are listed in server order, but each row shows only its name.
    EXPECT_EQ(names, (QStringList{"福州金桥花园小区东门", "福州金桥花园地下车库入口", "福州金桥花园儿童乐园"}));
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 3);
    auto *cell = qobject_cast<UserVarloListCell *>(list->tableView->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lb_varloName->text(), QStringLiteral("福州金桥花园地下车库入口"));
    EXPECT_EQ(cell->lb_typeName->text(), QString()) << "only the name is shown";
    EXPECT_EQ(list->tableView->rectForRowAtIndexPath({0, 1}).height(), 52) << "the interface file's row height";
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("member-list.png"))));

    // Stored: the name and the city in the settings, the password only in the secret store.
    EXPECT_EQ(CoreManager::getLastUserName(), kUser);
    EXPECT_TRUE(storedPasswordIs(kPassword)) << "the password is remembered";
    ASSERT_TRUE(CoreManager::getLastLoginArea().has_value());
    EXPECT_EQ(CoreManager::getLastLoginArea()->areaCode, QStringLiteral("350100"));
    // The settings file must not contain the password in any form that can be searched as text.
    EXPECT_FALSE(settingsFileHolds(kPassword)) << "the settings file holds the password";

    // Back on the form, what was typed meanwhile is replaced by the stored login.
    login->txf_userName->setText(QStringLiteral("someone else"));
    login->txf_password->setText(QStringLiteral("other"));
    // Returning to the form overwrites the typed text with the stored name and password.
    list->toLoginView();
    settle();
    EXPECT_EQ(moreStack()->topViewController(), login);
    EXPECT_TRUE(tabBarHolder()->isHidden());
    EXPECT_EQ(login->txf_userName->text(), kUser);
    // The password is compared inside EXPECT_TRUE so a failure does not print it.
    EXPECT_TRUE(login->txf_password->text() == kPassword);

    // Opened anew from the more tab, the form comes filled in.
    login->cancelAction();
    settle();
    // A newly opened form fills in the name, the password and the city from storage.
    login = openLoginFromMore();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->txf_userName->text(), kUser);
    EXPECT_TRUE(login->txf_password->text() == kPassword);
    ASSERT_TRUE(login->loginArea().has_value());
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("福州市"));
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("member-login-remembered.png"))));

    // Turning remembering off forgets the password at once; name and city may stay.
    login->btn_remember->click();
    EXPECT_FALSE(CoreManager::isAllowMember());
    EXPECT_TRUE(sameImage(login->btn_remember->image(), QStringLiteral("member_checkBox_no.png")));
    EXPECT_TRUE(storedPasswordIs(std::nullopt)) << "the password is still stored";
    EXPECT_EQ(CoreManager::getLastUserName(), kUser);
    EXPECT_TRUE(platform::UserDefaults::contains(QStringLiteral("KEY_LASTLOGINAREA")));
    login->cancelAction();
    settle();
    login = openLoginFromMore();
    EXPECT_EQ(login->txf_userName->text(), QString());
    EXPECT_EQ(login->txf_password->text(), QString());
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("请选择城市"));

    // With remembering off a login stores nothing new.
    chooseCity(login, QStringLiteral("泉州市"));
    type(login, QStringLiteral("qzshop"), QStringLiteral("shop#8866"));
    tapLogin(login);
    ASSERT_TRUE(qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController()));
    EXPECT_EQ(CoreManager::getLastUserName(), kUser);
    EXPECT_EQ(CoreManager::getLastLoginArea()->areaCode, QStringLiteral("350100"));
    EXPECT_TRUE(storedPasswordIs(std::nullopt));
}

TEST_F(MemberScreensTest, TwoThousandMemberCamerasScrolledFiveTimesKeepTheirWidgetCount)
{
    // 2000 cameras with ids 300000 to 301999, served as this member's list.
    platformServer.answer("/user/varlos", longlist::cameraReply(2000));
    LoginVarloListViewController *list = logInToList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 2000);

    // Top to bottom a screenful at a time, five times: rows that scrolled out
    // come back for the rows scrolling in, so the widgets stop growing.
    QScrollBar *bar = list->tableView->verticalScrollBar();
    // One step is one screenful, the viewport's height.
    const int step = list->tableView->viewport()->height();
    QList<int> widgets;
    for (int pass = 0; pass < 5; ++pass) {
        // y runs one step past the maximum so the bottom position is also visited. min clamps it
        // to the bar's range.
        for (int y = 0; y <= bar->maximum() + step; y += step) {
            bar->setValue(std::min(y, bar->maximum()));
            platform::renderWidget(app->window());
            // The top row is the scroll value divided by the row height, taking row 0's height as
            // every row's. For example, a value of 5200 with rows of 52 gives row 100.
            const int row = bar->value() / list->tableView->rectForRowAtIndexPath({0, 0}).height();
            auto *cell = qobject_cast<UserVarloListCell *>(list->tableView->cellForRowAtIndexPath({0, row}));
            ASSERT_TRUE(cell) << "row " << row;
            ASSERT_EQ(cell->lb_varloName->text(), list->varloList().at(row).puName.value_or(QString())) << "row " << row;
        }
        settle();
        // The widgets are counted after each full pass, once the pass has settled.
        widgets << int(QApplication::allWidgets().size());
    }
    // The last pass may hold at most a tenth more widgets than the first. For example, 3000 allows
    // up to 3300.
    EXPECT_LE(widgets.last(), widgets.first() + widgets.first() / 10) << widgets.first() << " -> " << widgets.last();
    // From the second pass on the count must not change, so cells scrolled out are being reused.
    EXPECT_EQ(widgets.last(), widgets[1]) << "no pass after the first adds a widget";
    // Visible plus reusable cells must stay under 40 for all 2000 rows.
    EXPECT_LT(list->tableView->visibleCells().size() + list->tableView->reusableCellCount(), 40);
    auto *last = qobject_cast<UserVarloListCell *>(list->tableView->cellForRowAtIndexPath({0, 1999}));
    ASSERT_TRUE(last);
    // 301999 is 300000 + 1999, the last camera of cameraReply.
    EXPECT_EQ(last->varlo().varloId, QStringLiteral("301999"));
}

TEST_F(MemberScreensTest, WithoutASecretServiceTheUserIsToldAndNothingIsKept)
{
    // The current store is kept so it can be put back once the login has run.
    const std::shared_ptr<platform::SecureStore> previous = platform::SecureStore::shared();
    auto none = std::make_shared<platform::MemorySecureStore>();
    // This store reports itself unavailable, so remembering the password cannot succeed.
    none->setAvailable(false);
    platform::SecureStore::setShared(none);
    MemberLoginViewController *login = openLoginFromMore();
    login->btn_remember->click();
    chooseCity(login, QStringLiteral("福州市"));
    type(login, kUser, kPassword);
    alerts.clear();
    tapLogin(login);
    // The store is restored before the checks, so TearDown's password clearing works on the store
    // the test began with.
    platform::SecureStore::setShared(previous);
    EXPECT_EQ(alerts, QStringList{"|本机没有可用的密钥服务，密码未能记住|确定"});
    EXPECT_TRUE(qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController()))
        << "the login goes on";
    EXPECT_FALSE(settingsFileHolds(kPassword));
}

TEST_F(MemberScreensTest, TheCitySheetIsNeverEmptyAndClosingItChoosesNothing)
{
    // The city fetch fails: the sheet would hold no city and could not be closed.
    platformServer.answer("/area/citys", std::string());
    // The city fetch was answered with an empty body, so the form opens with no cities.
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->areaArray().isEmpty());
    EXPECT_TRUE(alerts.isEmpty()) << "a failed city fetch is not reported";
    const int fetches = platformServer.count("/area/citys");
    login->btn_city->click();
    settle();
    // With no cities the tap shows no sheet, but it sends the fetch again.
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(platformServer.count("/area/citys"), fetches + 1) << "a tap asks for the cities again";
    type(login, kUser, kPassword);
    tapLogin(login);
    EXPECT_EQ(alerts, QStringList{"|请选择城市|确定"});

    // Once the cities come, the tap brings the sheet; closing it without a city changes nothing.
    platformServer.answer("/area/citys", std::nullopt);
    // Answering with std::nullopt puts the cities back. The test leaves this tap's sheet
    // unanswered, after which no city is chosen and the button keeps its prompt.
    login->btn_city->click();
    settle();
    EXPECT_EQ(sheets, QStringList{"选择城市|福州市,泉州市"});
    EXPECT_FALSE(login->loginArea().has_value());
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("请选择城市"));
    chooseCity(login, QStringLiteral("泉州市"));
    // 350500 is the Quanzhou code, the second city on the sheet.
    EXPECT_EQ(login->loginArea()->areaCode, QStringLiteral("350500"));
}

TEST_F(MemberScreensTest, ARememberedCityMissingFromTheAreaTableIsNotChosen)
{
    CoreManager::setAllowMember(true);
    CoreManager::setLastUserName(kUser);
    ASSERT_TRUE(CoreManager::setLastPassword(kPassword));
    // The stored city code is one that is not among the cities served. The name and password are
    // still filled in, but no city is chosen.
    platform::UserDefaults::setString(QStringLiteral("KEY_LASTLOGINAREA"), QStringLiteral("999999"));
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->txf_userName->text(), kUser);
    EXPECT_TRUE(login->txf_password->text() == kPassword);
    EXPECT_FALSE(login->loginArea().has_value());
    EXPECT_EQ(login->btn_city->text(), QStringLiteral("请选择城市"));
    // With no city chosen, the login is refused on the form itself.
    tapLogin(login);
    EXPECT_EQ(alerts, QStringList{"|请选择城市|确定"});
}

TEST_F(MemberScreensTest, AFailedMemberListIsReportedAndLeftEmpty)
{
    // The login itself succeeds and the list is pushed, but the list request is refused with the
    // server's message.
    platformServer.answer("/user/varlos", ScriptedPlatform::refusal(QStringLiteral("会员服务已到期")));
    MemberLoginViewController *login = openLoginFromMore();
    ASSERT_TRUE(login);
    chooseCity(login, QStringLiteral("福州市"));
    type(login, kUser, kPassword);
    alerts.clear();
    tapLogin(login);
    auto *list = qobject_cast<LoginVarloListViewController *>(moreStack()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(alerts, QStringList{"|会员服务已到期|确定"});
    EXPECT_TRUE(list->varloList().isEmpty());
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
    // The login carried the typed credentials and the chosen city.
    const auto requests = platformServer.server().requests();
    // The test finds the first /user/auth request to check what the login sent.
    const auto auth = std::find_if(requests.begin(), requests.end(),
                                   [](const auto &r) { return r.path == QLatin1String("/user/auth"); });
    ASSERT_NE(auth, requests.end());
    EXPECT_EQ(auth->value("userName"), kUser);
    EXPECT_TRUE(auth->value("password") == kPassword);
    EXPECT_EQ(auth->value("areaCode"), QStringLiteral("350100"));

    // The platform checks the list request's credentials as it checks a login's.
    platformServer.answer("/user/varlos", std::nullopt);
    // These calls go to CoreManager directly, not through the screens. A wrong password yields an
    // empty list and the refusal text, and a city other than the account's also sets an error.
    CoreManager wrong;
    EXPECT_TRUE(wrong.queryVarloListByUserName(kUser, QStringLiteral("guess"), QStringLiteral("350100")).isEmpty());
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_EQ(UITools::getErrorMsg(*wrong.error), QStringLiteral("用户名或密码错误"));
    CoreManager otherCity;
    otherCity.queryVarloListByUserName(kUser, kPassword, QStringLiteral("350500"));
    EXPECT_TRUE(otherCity.error.has_value());
}

TEST_F(MemberScreensTest, TheHomeTabsLoginButtonOpensTheLoginToo)
{
    auto *home = qobject_cast<platform::NavigationController *>(app->tabView()->tabViewControllers().at(0));
    // The home tab (index 0) has its own btn_login. It pushes the same form onto the home stack
    // and hides the tab bar.
    home->viewControllers().first()->view()->findChild<platform::UIButton *>(QStringLiteral("btn_login"))->click();
    settle();
    EXPECT_TRUE(qobject_cast<MemberLoginViewController *>(home->topViewController()));
    EXPECT_TRUE(tabBarHolder()->isHidden());
}

TEST_F(MemberScreensTest, AMemberCameraPlaysWithTheLoginCityAndTheMemberOrigin)
{
    QString error;
    // A clip is made and served over RTSP on a free port (start(0)). The platform's play replies
    // then point at that server.
    const QString clip = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    standin::rtsp::ClipRtspServer rtsp;
    ASSERT_TRUE(rtsp.start(0, clip, &error)) << error.toStdString();
    platformServer.server().setRtspBase(rtsp.url());

    LoginVarloListViewController *list = logInToList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->varloList().size(), 3);
    const int listRequests = platformServer.count("/user/varlos");
    EXPECT_EQ(listRequests, 1);

    // The recorded requests are cleared, so only those sent by the tap are counted below.
    platformServer.server().clearRequests();
    list->tableView->selectRowAtIndexPath({0, 0});
    QPointer<MVLCMovieViewController> player = app->navController()->findChild<MVLCMovieViewController *>();
    ASSERT_TRUE(player) << "the tap presents the player";
    EXPECT_TRUE(player->logingFlag());
    EXPECT_EQ(player->areaCode(), QStringLiteral("350100"));
    EXPECT_EQ(player->reqFlag(), QStringLiteral("2"));
    // The camera counts as playing once at least three frames have reached the player's sink.
    ASSERT_TRUE(waitUntil([&] { return player->mediaPlayer()->frameSink()->frameCount() >= 3; }))
        << "the member camera plays";

    QList<standin::PlatformServer::Request> plays;
    for (const auto &r : platformServer.server().requests())
        if (r.path == QLatin1String("/varlo/play"))
            plays.append(r);
    ASSERT_EQ(plays.size(), 1);
    // 20001 is the first camera of the member list served here.
    EXPECT_EQ(plays[0].value("varloId"), QStringLiteral("20001"));
    EXPECT_EQ(plays[0].value("origin"), QStringLiteral("2"));
    EXPECT_EQ(plays[0].value("areaCode"), QStringLiteral("350100"));
    EXPECT_EQ(plays[0].value("areaFlag"), QStringLiteral("1"));
    EXPECT_EQ(platformServer.count("/user/varlos"), listRequests) << "no reload for the play";

    player->view()->findChild<platform::UIButton *>(QStringLiteral("backBtn"))->click();
    // Posted deferred deletes are delivered on each poll, so the QPointer turns null once the
    // player is really deleted.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return player.isNull();
    }));
    settle();
    // The list's close button goes back to the first screen of the tab.
    list->cancelBtnClick();
    settle();
    EXPECT_EQ(moreStack()->viewControllers().size(), 1);
    EXPECT_FALSE(tabBarHolder()->isHidden());
}
