// Alerts, action sheets and screens under the keyboard, with the keys
// delivered as the window system delivers them: to the focused widget of the
// active window and on to the widgets around it.
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "support/TempDocuments.h"
#include "support/UserInput.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <semaphore>

using namespace platform;
using testsupport::pressKey;
using testsupport::waitUntil;

namespace {

// A screen with its own back button and a text field, as the interface files
// give them; the back button takes the screen away the way it came.
class BackScreen : public ViewController {
public:
    explicit BackScreen(QString backName) : backName_(std::move(backName)) {}
    QLineEdit *field = nullptr;

    void viewDidLoad() override
    {
        auto *back = new QPushButton(QStringLiteral("返回"), view());
        back->setObjectName(backName_);
        back->setGeometry(6, 7, 52, 30);
        field = new QLineEdit(view());
        field->setGeometry(20, 60, 200, 30);
        QObject::connect(back, &QPushButton::clicked, this, [this] {
            if (NavigationController *nav = navigationController())
                nav->popViewControllerAnimated(false);
            else
                dismissModalViewControllerAnimated(false);
        });
    }

private:
    QString backName_;
};

// A back screen that loads behind the progress overlay and records what of
// the load reaches it.
class LoadingScreen : public BackScreen, public ProgressHUDDelegate {
public:
    explicit LoadingScreen(QStringList &reached) : BackScreen(QStringLiteral("backButton")), reached_(reached) {}
    QPointer<ProgressHUD> hud;

    // Starts a load that returns once released.
    void load(std::binary_semaphore &release)
    {
        hud = new ProgressHUD(view());
        hud->addToView();
        hud->setDelegate(this);
        hud->showWhileExecuting([&release, this]() -> ProgressHUD::Commit {
            release.acquire();
            return [this] { reached_ << QStringLiteral("commit"); };
        });
    }
    void hudWasHidden(ProgressHUD *) override { reached_ << QStringLiteral("hidden"); }

private:
    QStringList &reached_;
};

struct ActiveWindow {
    ViewController *root = new ViewController;
    NavigationController nav{root};
    UIWindow window{UIWindow::mainScreenBounds()};
    ActiveWindow()
    {
        nav.setNavigationBarHidden(true);
        window.addSubviewOfController(&nav);
        window.makeKeyAndVisible();
        window.activateWindow();
    }
    bool active() { return waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }); }
};

QString shotDir()
{
    return qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
}

// Whether the button is drawn with the focus frame of the given colour.
bool drawnWith(QWidget *button, QRgb colour)
{
    const QImage image = button->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                return true;
    return false;
}

} // namespace

// Return presses the default button (the cancel button, the one the phone sets
// apart), Escape the cancel button; Tab and the arrows move the focus round
// the buttons, which shows on the focused one, and Return presses that one.
TEST(AlertKeysTest, ReturnEscapeAndTabAnswerTheAlert)
{
    ActiveWindow w;
    ASSERT_TRUE(w.active());
    auto *screen = new BackScreen(QStringLiteral("backButton"));
    w.nav.pushViewController(screen, false);
    screen->field->setFocus();

    struct Case {
        const char *name;
        QString cancel;
        QList<Qt::Key> keys;
        int answered; // -1: still open
    } cases[] = {
        {"Return", QStringLiteral("取消"), {Qt::Key_Return}, 0},
        {"Enter", QStringLiteral("取消"), {Qt::Key_Enter}, 0},
        {"Escape", QStringLiteral("取消"), {Qt::Key_Escape}, 0},
        {"Tab then Return", QStringLiteral("取消"), {Qt::Key_Tab, Qt::Key_Return}, 1},
        {"Tab round then Return", QStringLiteral("取消"), {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, 0},
        {"Right then Return", QStringLiteral("取消"), {Qt::Key_Right, Qt::Key_Return}, 1},
        {"Shift+Tab then Return", QStringLiteral("取消"), {Qt::Key_Backtab, Qt::Key_Return}, 1},
        {"no cancel: Escape leaves it", QString(), {Qt::Key_Escape}, -1},
        {"no cancel: Return", QString(), {Qt::Key_Return}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> answers;
        auto *alert = new UIAlertView(QStringLiteral("流量收费提示"), QStringLiteral("是否继续？"), c.cancel,
                                      {QStringLiteral("不再提示")});
        alert->completion = [&](int index) { answers.append(index); };
        alert->show();
        for (Qt::Key key : c.keys)
            ASSERT_TRUE(pressKey(key));
        if (c.answered < 0) {
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_EQ(UIAlertView::visibleAlerts(), QList<UIAlertView *>{alert});
            alert->tapButton(0);
        } else {
            EXPECT_EQ(answers, QList<int>{c.answered});
            EXPECT_TRUE(UIAlertView::visibleAlerts().isEmpty());
        }
        EXPECT_TRUE(screen->field->hasFocus()) << "the keys go back to the field";
        EXPECT_EQ(w.nav.viewControllers().size(), 2) << "no key went to the screen under the alert";
    }

    // The focus shows on the button that has it.
    auto *alert = new UIAlertView(QString(), QStringLiteral("是否继续？"), QStringLiteral("取消"), {QStringLiteral("好")});
    alert->show();
    const QList<QPushButton *> buttons = alert->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    const QRgb focusFrame = qRgb(0xff, 0xd5, 0x4a);
    EXPECT_TRUE(buttons[0]->hasFocus());
    EXPECT_TRUE(drawnWith(buttons[0], focusFrame));
    EXPECT_FALSE(drawnWith(buttons[1], focusFrame));
    if (!shotDir().isEmpty())
        saveScreenshot(&w.window, shotDir() + QStringLiteral("/alert-before-return.png"));
    int answered = -1;
    alert->completion = [&](int index) { answered = index; };
    ASSERT_TRUE(pressKey(Qt::Key_Return));
    EXPECT_EQ(answered, 0);
    if (!shotDir().isEmpty())
        saveScreenshot(&w.window, shotDir() + QStringLiteral("/alert-after-return.png"));
}

// Return presses the focused button of a sheet (the first as it opens; the
// arrows and Tab move round them); Escape closes it without any button, so a
// sheet whose cancel button is a choice changes nothing.
TEST(SheetKeysTest, ReturnPressesTheFocusedButtonAndEscapeClosesWithoutOne)
{
    ActiveWindow w;
    ASSERT_TRUE(w.active());
    auto *screen = new BackScreen(QStringLiteral("backButton"));
    w.nav.pushViewController(screen, false);
    screen->field->setFocus();

    struct Case {
        const char *name;
        QList<Qt::Key> keys;
        QStringList events;
    } cases[] = {
        {"Return", {Qt::Key_Return}, {"clicked 0", "done 0"}},
        {"Down then Return", {Qt::Key_Down, Qt::Key_Return}, {"clicked 1", "done 1"}},
        {"Up round then Return", {Qt::Key_Up, Qt::Key_Return}, {"clicked 2", "done 2"}},
        {"Tab twice then Return", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, {"clicked 2", "done 2"}},
        {"Escape", {Qt::Key_Escape}, {"without"}},
        {"Down then Escape", {Qt::Key_Down, Qt::Key_Escape}, {"without"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList events;
        // The settings' sheet: its cancel button is one of the two formats.
        auto *sheet = new UIActionSheet(QStringLiteral("请选择视频格式"), QStringLiteral("高清格式"),
                                        QStringLiteral("标清格式"), {QStringLiteral("自动")});
        sheet->clickedButtonAtIndex = [&](int i) { events << QStringLiteral("clicked %1").arg(i); };
        sheet->completion = [&](int i) { events << QStringLiteral("done %1").arg(i); };
        sheet->dismissedWithoutButton = [&] { events << QStringLiteral("without"); };
        sheet->show();
        for (Qt::Key key : c.keys)
            ASSERT_TRUE(pressKey(key));
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(UIActionSheet::visibleSheets().isEmpty());
        EXPECT_TRUE(screen->field->hasFocus()) << "the keys go back to the field";
        EXPECT_EQ(w.nav.viewControllers().size(), 2) << "Escape closed the sheet, not the screen";
    }

    // The focus shows on whichever button has it, the destructive and the
    // cancel one included.
    auto *sheet = new UIActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("删除"), {QStringLiteral("保存")});
    sheet->show();
    const QList<QPushButton *> buttons = sheet->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 3);
    const QRgb focusRing = qRgb(0xff, 0xb3, 0x00);
    for (int focused = 0; focused < 3; ++focused) {
        SCOPED_TRACE(buttons[focused]->text().toStdString());
        ASSERT_TRUE(buttons[focused]->hasFocus());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(drawnWith(buttons[i], focusRing), i == focused) << buttons[i]->text().toStdString();
        if (!shotDir().isEmpty())
            saveScreenshot(&w.window, shotDir() + QStringLiteral("/sheet-focus-%1.png").arg(focused));
        ASSERT_TRUE(pressKey(Qt::Key_Down));
    }
    ASSERT_TRUE(pressKey(Qt::Key_Escape));
}

// Escape goes back from a pushed screen, from its text field as well, closes
// a presented screen, and does nothing at the first screen.
TEST(EscapeKeyTest, GoesBackFromPushedScreensAndClosesPresentedOnes)
{
    ActiveWindow w;
    ASSERT_TRUE(w.active());
    auto *first = new BackScreen(QStringLiteral("backButton"));
    auto *second = new BackScreen(QStringLiteral("backButton"));
    w.nav.pushViewController(first, false);
    w.nav.pushViewController(second, false);
    second->field->setFocus();
    ASSERT_TRUE(second->field->hasFocus());

    ASSERT_TRUE(pressKey(Qt::Key_Escape));
    EXPECT_EQ(w.nav.topViewController(), first);
    ASSERT_TRUE(pressKey(Qt::Key_Escape)) << "with the focus gone with the screen";
    EXPECT_EQ(w.nav.viewControllers().size(), 1);
    ASSERT_TRUE(pressKey(Qt::Key_Escape));
    EXPECT_EQ(w.nav.viewControllers().size(), 1) << "the first screen stays";

    // A presented screen (the player's back button is "backBtn") is closed.
    auto *presented = new BackScreen(QStringLiteral("backBtn"));
    w.nav.presentModalViewController(presented, false);
    presented->field->setFocus();
    ASSERT_TRUE(pressKey(Qt::Key_Escape));
    EXPECT_EQ(w.nav.presentedViewController(), nullptr);

    // The navigation bar's own back button counts as well.
    w.nav.setNavigationBarHidden(false);
    w.nav.pushViewController(new ViewController, false);
    ASSERT_TRUE(pressKey(Qt::Key_Escape));
    EXPECT_EQ(w.nav.viewControllers().size(), 1);
}

// Escape leaves a screen while it loads, as when it is idle; the overlay
// keeps every other key from the screen, and the load's answer reaches nothing.
TEST(EscapeKeyTest, LeavesAScreenWhileItLoadsAndTheAnswerReachesNothing)
{
    ActiveWindow w;
    ASSERT_TRUE(w.active());
    for (bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "presented" : "pushed");
        QStringList reached;
        QPointer<LoadingScreen> screen = new LoadingScreen(reached);
        if (presented)
            w.nav.presentModalViewController(screen, false);
        else
            w.nav.pushViewController(screen, false);
        screen->field->setFocus();
        std::binary_semaphore release{0};
        screen->load(release);
        ASSERT_TRUE(screen->hud && screen->hud->isRunning());

        for (Qt::Key key : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Return})
            ASSERT_TRUE(pressKey(key));
        EXPECT_TRUE(screen->field->text().isEmpty()) << "the overlay holds the other keys";
        ASSERT_TRUE(pressKey(Qt::Key_Escape));
        EXPECT_EQ(w.nav.viewControllers().size(), 1);
        EXPECT_EQ(w.nav.presentedViewController(), nullptr);

        release.release();
        ASSERT_TRUE(ProgressHUD::waitForTasks(testsupport::kWaitLimitMs));
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull();
        }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(reached.isEmpty()) << reached.join(',').toStdString();
    }
}

// A presented screen whose way back is its cancel button (the contact
// picker, the message composer) is closed by Escape, from its list or text too.
TEST(EscapeKeyTest, ClosesScreensWhoseWayBackIsACancelButton)
{
    testsupport::TempDocuments documents;
    testsupport::ScopedEnv contacts("KELVORA_CONTACTS_DIR", documents.path());
    ActiveWindow w;
    ASSERT_TRUE(w.active());
    const struct {
        const char *name;
        std::function<ViewController *()> make;
        const char *focused;
    } cases[] = {
        {"contact picker", [] { return new ABPeoplePickerNavigationController; }, "peopleTable"},
        {"message composer",
         [] {
             auto *composer = new MFMessageComposeViewController;
             composer->setRecipients({QStringLiteral("13800000000")});
             composer->setBody(QStringLiteral("快来看"));
             return composer;
         },
         "bodyView"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ViewController> screen = c.make();
        w.nav.presentModalViewController(screen, false);
        // The picker reads the (empty) address book on a thread of its own.
        if (auto *picker = qobject_cast<ABPeoplePickerNavigationController *>(screen.data())) {
            ASSERT_TRUE(waitUntil([&] { return picker->isLoaded(); }));
        }
        auto *focused = screen->view()->findChild<QWidget *>(QString::fromLatin1(c.focused));
        ASSERT_TRUE(focused);
        focused->setFocus();
        ASSERT_TRUE(pressKey(Qt::Key_Escape));
        EXPECT_EQ(w.nav.presentedViewController(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(screen);
    }
}
