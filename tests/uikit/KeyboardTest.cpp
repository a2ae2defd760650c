/*
 * Checks the keyboard notifications posted through the default notification center. Moving the
 * focus between widgets posts nothing, while a reported input panel posts "did show" or "did hide"
 * only when its visibility changes. KeyboardLog starts the watch, records every posted name in
 * order, and reports the panel hidden again when it is destroyed, so one test's panel state does
 * not carry into the next.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
struct KeyboardLog {
    QObject observer;
    QStringList posted;
    KeyboardLog()
    {
        platform::watchKeyboard();
        // The name is captured by value so each observer appends its own notification.
        for (const QString &name : {platform::kKeyboardDidShowNotification, platform::kKeyboardDidHideNotification})
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer, name, [this, name](const QVariantMap &) { posted.append(name); });
    }
    ~KeyboardLog() { platform::testing::reportInputPanelVisible(false); }
};
} // namespace

// A desktop with a physical keyboard shows no on-screen keyboard: the focus
// moving into and between text inputs posts nothing, so no form moves for it.
TEST(KeyboardTest, TheFocusEnteringTextInputsPostsNothingWithoutAnInputPanel)
{
    KeyboardLog log;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("ok"));
    auto *name = new QLineEdit;
    auto *password = new QLineEdit;
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(name), static_cast<QWidget *>(password)}) {
        // StrongFocus lets setFocus move the focus to the button as well as the text fields.
        w->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(w);
    }
    window.show();
    window.activateWindow();
    // The focus moves within a window only once it is active, so the test waits for that first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isActiveWindow(); }));
    // The focus goes into, out of and back into text inputs, ending on name, which the check below
    // expects.
    for (QWidget *focus : {static_cast<QWidget *>(button), static_cast<QWidget *>(name),
                           static_cast<QWidget *>(password), static_cast<QWidget *>(button),
                           static_cast<QWidget *>(name)}) {
        focus->setFocus();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(log.posted, QStringList());
    EXPECT_FALSE(platform::isKeyboardVisible());
}

// An input panel that comes up posts "did show" once, however often it is
// reported up; going away posts "did hide".
TEST(KeyboardTest, AnInputPanelPostsShowAndHideOnEachChange)
{
    KeyboardLog log;
    const QString show = platform::kKeyboardDidShowNotification;
    const QString hide = platform::kKeyboardDidHideNotification;
    struct Step {
        bool panel;
        QStringList postedAfter;
    } steps[] = {
        {false, {}},
        {true, {show}},
        {true, {show}},
        {false, {show, hide}},
        {false, {show, hide}},
        {true, {show, hide, show}},
    };
    // postedAfter is the whole log so far: a report repeating the current state adds nothing, and
    // the first step, hidden while already hidden, posts nothing.
    for (const Step &step : steps) {
        platform::testing::reportInputPanelVisible(step.panel);
        EXPECT_EQ(log.posted, step.postedAfter) << "panel " << step.panel;
        EXPECT_EQ(platform::isKeyboardVisible(), step.panel);
    }
}
