/*
 * Tests alerts and action sheets shown over a window with a logging screen. They cover button
 * indices, delegate and completion callbacks, closing without a button, and stacked alerts. Each
 * test installs answerers to tap buttons and waits for the event loop to deliver them. The Shown
 * fixture clears those answerers when it is destroyed.
 */
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/Screenshot.h"
#include "support/AppearanceLog.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::LoggingScreen;
using testsupport::waitUntil;

namespace {

// The members are built in declaration order: the log, then the screen that writes to it, then the
// stack holding the screen, then the window. The constructor clears the log so the screen's own
// first appearance is not counted.
struct Shown {
    QStringList log;
    LoggingScreen *screen = new LoggingScreen("S", &log);
    NavigationController nav{screen};
    UIWindow window{UIWindow::mainScreenBounds()};
    Shown()
    {
        window.addSubviewOfController(&nav);
        window.makeKeyAndVisible();
        log.clear();
    }
    ~Shown()
    {
        // The answerers are cleared so alerts and sheets in later tests are not answered by a
        // lambda from this one.
        UIAlertView::setAnswerer(nullptr);
        UIActionSheet::setAnswerer(nullptr);
    }
};

} // namespace

TEST(AlertTest, TheThreeFormsReportTheTappedButton)
{
    Shown shown;
    // The one-button alert without a title.
    auto *easy = new UIAlertView(QString(), QStringLiteral("远程服务器无法连接"), QStringLiteral("确定"));
    easy->show();
    EXPECT_EQ(easy->buttonTitles(), QStringList{"确定"});
    // The shown log records "title|message", so an empty title leaves a leading "|".
    EXPECT_EQ(UIAlertView::takeShownLog(), QStringList{"|远程服务器无法连接"});
    easy->tapButton(0);
    EXPECT_TRUE(UIAlertView::visibleAlerts().isEmpty());

    // The delegate form is told the index while the alert is still up; the
    // completion form runs after it has gone.
    QStringList events;
    auto *alert = new UIAlertView(QStringLiteral("流量收费提示"), QStringLiteral("是否继续？"), QStringLiteral("取消"),
                                  {QStringLiteral("不再提示")});
    alert->tag = 111;
    alert->clickedButtonAtIndex = [&](int i) {
        events << QStringLiteral("clicked %1 visible=%2").arg(i).arg(UIAlertView::visibleAlerts().size());
    };
    alert->completion = [&](int i) {
        events << QStringLiteral("done %1 visible=%2").arg(i).arg(UIAlertView::visibleAlerts().size());
    };
    // The answerer picks button 1 for the alert tagged 111 and button 0 for any other.
    UIAlertView::setAnswerer([](const UIAlertView &a) -> std::optional<int> { return a.tag == 111 ? 1 : 0; });
    alert->show();
    // The answer is delivered through the event loop, so the test waits for both callbacks instead
    // of checking right after show.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"clicked 1 visible=1", "done 1 visible=0"}));
    EXPECT_TRUE(shown.log.isEmpty()) << "alerts cause no appearance events: " << shown.log.join(',').toStdString();
}

TEST(ActionSheetTest, IndicesRunDestructiveOthersCancel)
{
    UIActionSheet sheet(QStringLiteral("排序"), QStringLiteral("取消"), QStringLiteral("删除"),
                        {QStringLiteral("附近"), QStringLiteral("最近")});
    // Buttons are ordered destructive first, then the others, then cancel last, which gives
    // indices 0, 1 and 2, and 3.
    EXPECT_EQ(sheet.buttonTitles(), (QStringList{"删除", "附近", "最近", "取消"}));
    EXPECT_EQ(sheet.destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet.firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet.cancelButtonIndex(), 3);

    UIActionSheet plain(QString(), QStringLiteral("取消"), QString(), {QStringLiteral("附近")});
    // Without a destructive button its index is -1, the others start at 0, and cancel moves to 1.
    EXPECT_EQ(plain.destructiveButtonIndex(), -1);
    EXPECT_EQ(plain.firstOtherButtonIndex(), 0);
    EXPECT_EQ(plain.cancelButtonIndex(), 1);
}

TEST(ActionSheetTest, ClosingWithoutAButtonIsItsOwnCase)
{
    Shown shown;
    struct Case {
        std::optional<int> answer;
        QStringList expected;
    } cases[] = {
        {2, {"clicked 2", "done 2"}},
        {-1, {"without"}},
    };
    for (const Case &c : cases) {
        QStringList events;
        auto *sheet = new UIActionSheet(QString(), QStringLiteral("取消"), QString(),
                                        {QStringLiteral("附近"), QStringLiteral("最近")});
        sheet->clickedButtonAtIndex = [&](int i) { events << QStringLiteral("clicked %1").arg(i); };
        sheet->completion = [&](int i) { events << QStringLiteral("done %1").arg(i); };
        sheet->dismissedWithoutButton = [&] { events << QStringLiteral("without"); };
        UIActionSheet::setAnswerer([&](const UIActionSheet &) { return c.answer; });
        sheet->show();
        ASSERT_TRUE(waitUntil([&] { return UIActionSheet::visibleSheets().isEmpty(); }));
        EXPECT_EQ(events, c.expected);
    }
    EXPECT_TRUE(shown.log.isEmpty());

    // A touch outside the sheet closes it without a button.
    UIActionSheet::setAnswerer(nullptr);
    bool without = false;
    auto *sheet = new UIActionSheet(QStringLiteral("选择列表"), QStringLiteral("取消"), QStringLiteral("清空记录"),
                                    {QStringLiteral("附近"), QStringLiteral("最近"), QStringLiteral("常用")});
    sheet->dismissedWithoutButton = [&] { without = true; };
    sheet->show();
    const QImage shot = platform::renderWidget(&shown.window);
    // A screenshot is saved only when KELVORA_SCREENSHOT_DIR names a folder.
    if (!qEnvironmentVariableIsEmpty("KELVORA_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("KELVORA_SCREENSHOT_DIR") + "/action-sheet.png");
    // The press is sent to the sheet at a point near its top, which the test expects to count as
    // outside the buttons.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(160, 20), sheet->mapToGlobal(QPointF(160, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet, &press);
    EXPECT_TRUE(without);
    EXPECT_TRUE(UIActionSheet::visibleSheets().isEmpty());
}

TEST(AlertTest, OneAlertAtATimeAndTheEarlierComesBack)
{
    Shown shown;
    auto *first = new UIAlertView(QStringLiteral("流量收费提示"), QStringLiteral("是否继续？"), QStringLiteral("取消"));
    first->show();
    QPointer<UIAlertView> second = new UIAlertView(QStringLiteral("升级提醒"), QStringLiteral("发现最新版本"),
                                                   QStringLiteral("是"), {QStringLiteral("否")});
    second->show();
    // The newer alert hides the earlier one, but both count as visible alerts until each is
    // answered.
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(UIAlertView::visibleAlerts().size(), 2);
    second->tapButton(1);
    // Tapping a button on the second alert brings the first back on screen.
    EXPECT_TRUE(first->isVisible());
    first->tapButton(0);
    EXPECT_TRUE(UIAlertView::visibleAlerts().isEmpty());
}
