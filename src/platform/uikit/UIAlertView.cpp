/*
 * Builds and runs alerts. The constructor puts the cancel title first when one is given. show()
 * centres a box on an overlay over the key window, hides earlier alerts, logs the title and
 * message, and offers the alert to a static answerer. tapButton() closes the alert, then brings
 * back the newest remaining alert or else restores the earlier focus. A static list of QPointers
 * holds the alerts shown, oldest first.
 */
#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UILabelExt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {
// Alerts shown and not yet closed, oldest first; the last live entry is the one on screen.
QList<QPointer<UIAlertView>> &visible()
{
    static QList<QPointer<UIAlertView>> list;
    return list;
}
UIAlertView::Answerer &answerer()
{
    static UIAlertView::Answerer a;
    return a;
}
// Filled by show() and emptied by takeShownLog().
QStringList &shownLog()
{
    static QStringList log;
    return log;
}
} // namespace

UIAlertView::UIAlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                         const QStringList &otherButtonTitles)
    : ButtonOverlay(title, 90), message_(message)
{
    // A null cancel title means no cancel button; an empty one still makes button 0.
    hasCancel_ = !cancelButtonTitle.isNull();
    if (hasCancel_)
        buttons_.append(cancelButtonTitle);
    buttons_.append(otherButtonTitles);
}

UIAlertView::~UIAlertView()
{
    visible().removeAll(QPointer<UIAlertView>(this));
}

void UIAlertView::show()
{
    UIWindow::coverKeyWindow(this, QSize(280, 160));

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("alertBox"));
    box->setStyleSheet(QStringLiteral(
        "#alertBox { background: rgba(20, 40, 80, 235); border: 2px solid white; border-radius: 10px; }"
        "QLabel { color: white; } QPushButton { color: white; background: rgba(255,255,255,40);"
        " border: 1px solid rgba(255,255,255,120); border-radius: 6px; min-height: 30px; }"
        "QPushButton:focus { border: 2px solid #ffd54a; }"));
    auto *layout = new QVBoxLayout(box);
    if (!title_.isEmpty()) {
        auto *t = newLabel(box, title_);
        t->setAlignment(Qt::AlignCenter);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        t->setWordWrap(true);
        layout->addWidget(t);
    }
    auto *m = newLabel(box, message_);
    m->setObjectName(QStringLiteral("alertMessage"));
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    layout->addWidget(m);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < buttons_.size(); ++i)
        row->addWidget(addButton(i, box));
    layout->addLayout(row);
    // The box is the overlay's width less 36, kept between 200 and 284: a 280-wide overlay gives
    // 244, and a 600-wide one gives 284.
    const int boxWidth = std::min(284, std::max(width() - 36, 200));
    box->setFixedWidth(boxWidth);
    box->adjustSize();
    // Centred, but never placed above the top when the box is taller than the overlay.
    box->move((width() - boxWidth) / 2, std::max(0, (height() - box->height()) / 2));

    // One alert at a time, as on the phone: an earlier one waits behind this
    // one and comes back when it closes.
    for (const auto &earlier : visible())
        if (earlier)
            earlier->QWidget::hide();
    // Earlier alerts that were hidden stay in the list, so tapButton can bring them back later.
    visible().append(this);
    shownLog().append(title_ + QLatin1Char('|') + message_);
    // The default button takes the focus as the alert opens.
    showOnTop(defaultButtonIndex());

    if (answerer())
        if (auto index = answerer()(*this))
            answerLater(*index);
}

void UIAlertView::tapButton(int index)
{
    // Indices out of range are ignored, and beginClose may refuse; in either case the alert stays.
    if (index < 0 || index >= buttons_.size() || !beginClose(index))
        return;
    visible().removeAll(QPointer<UIAlertView>(this));
    hide();
    bool earlierShown = false;
    // Walks from the newest end, so the most recent earlier alert that is still alive is shown,
    // raised and focused.
    for (auto it = visible().rbegin(); it != visible().rend(); ++it) {
        if (*it) {
            (*it)->QWidget::show();
            (*it)->raise();
            (*it)->takeFocus();
            earlierShown = true;
            break;
        }
    }
    // The keys go back to where the user was typing.
    if (!earlierShown)
        restoreFocus();
    // endClose runs last, after the stack and the focus are settled.
    endClose(index);
}

QList<UIAlertView *> UIAlertView::visibleAlerts()
{
    QList<UIAlertView *> list;
    for (const auto &a : visible())
        if (a)
            list.append(a.data());
    return list;
}

void UIAlertView::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

QStringList UIAlertView::takeShownLog()
{
    QStringList log;
    // Swapping empties the shared log and returns what it held.
    log.swap(shownLog());
    return log;
}

void UIAlertView::takeFocus()
{
    // Used when an earlier alert comes back, so its default button has the focus again.
    buttonWidgets_.focus(defaultButtonIndex());
}

void UIAlertView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The button the user moved to with Tab, else the default one.
        const int focused = buttonWidgets_.focused();
        tapButton(focused >= 0 ? focused : defaultButtonIndex());
        return;
    }
    case Qt::Key_Escape:
        // With no cancel button, cancelButtonIndex() is -1, so tapButton ignores Escape.
        tapButton(cancelButtonIndex());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace platform
