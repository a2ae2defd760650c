/*
 * Builds the placeholder screen's view: a gradient title bar, a back button and a centred note,
 * placed at fixed positions for a 320-wide screen.
 */
#include "platform/uikit/PendingScreen.h"

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>
#include <QPushButton>

namespace platform {

PendingScreen::PendingScreen(const QString &nibName, const QString &title, QObject *parent)
    : ViewController(nibName, parent)
{
    setTitle(title);
}

QWidget *PendingScreen::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("pendingScreen"));
    view->resize(screenSize());
    view->setStyleSheet(QStringLiteral("#pendingScreen { background: #eef2f7; }"));
    // The bar is a plain label filled with the title once, when the view loads.
    auto *bar = newLabel(view, title());
    bar->setGeometry(0, 0, 320, 44);
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f7fc6, stop:1 #23558f);"
                                      " color: white; font-size: 18px; font-weight: bold;"));
    auto *back = new QPushButton(QStringLiteral("返回"), view);
    // Named like the navigation bar's back button, so lookups for that name find this one too.
    back->setObjectName(QStringLiteral("backButton"));
    back->setGeometry(6, 7, 52, 30);
    back->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,45);"
                                       " border: 1px solid rgba(255,255,255,120); border-radius: 6px; }"));
    // Pops only when the screen sits on a navigation stack; anywhere else the button does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (navigationController())
            navigationController()->popViewControllerAnimated(true);
    });
    auto *note = newLabel(view, QStringLiteral("该功能即将开放，敬请期待"));
    note->setGeometry(20, 160, 280, 40);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: #6b7889; font-size: 15px;"));
    return view;
}

} // namespace platform
