// Alerts, action sheets and screens under the keyboard, with the keys
// delivered as the window system delivers them: to the focused widget of the
// active window and on to the widgets around it.
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "support/TempDocuments.h"
#include "support/UserInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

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
