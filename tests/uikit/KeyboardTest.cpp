#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The keyboard comes up when a text input takes the focus from something that
// takes no text; moving between text inputs keeps it up.
TEST(KeyboardTest, ShownOnceWhenTheFocusEntersTheTextInputs)
{
    platform::watchKeyboard();
    QObject observer;
    int shown = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, platform::kKeyboardDidShowNotification,
                                                              [&](const QVariantMap &) { ++shown; });
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("ok"));
    auto *name = new QLineEdit;
    auto *password = new QLineEdit;
    auto *readOnly = new QLineEdit;
    readOnly->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(name), static_cast<QWidget *>(password),
                       static_cast<QWidget *>(readOnly)}) {
        w->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(w);
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isActiveWindow(); }));

    struct Step {
        QWidget *focus;
        int shownAfter;
    } steps[] = {{button, 0}, {name, 1}, {password, 1}, {readOnly, 1}, {password, 2}, {button, 2}, {name, 3}};
    for (const Step &step : steps) {
        step.focus->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, step.shownAfter) << step.focus->metaObject()->className();
    }
}
