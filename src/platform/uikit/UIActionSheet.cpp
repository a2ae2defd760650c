/*
 * Builds and runs the action sheet. The constructor orders the titles (destructive, others,
 * cancel) into buttons_ and records their indices. show() lays the box along the bottom of an
 * overlay covering the key window, and adds the sheet to a static list of visible sheets. Every
 * way of closing goes through close(), which leaves that list, hides the sheet and passes the
 * index to endClose. A static answerer, when one is set, may pick an answer for each sheet as it
 * shows.
 */
#include "platform/uikit/UIActionSheet.h"

#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UILabelExt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {
// Sheets shown and not yet closed, oldest first; readers skip entries whose QPointer has turned
// null, and the destructor removes its own entry.
QList<QPointer<UIActionSheet>> &visible()
{
    static QList<QPointer<UIActionSheet>> list;
    return list;
}
UIActionSheet::Answerer &answerer()
{
    static UIActionSheet::Answerer a;
    return a;
}
} // namespace

UIActionSheet::UIActionSheet(const QString &title, const QString &cancelButtonTitle,
                             const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : ButtonOverlay(title, 100)
{
    // A null title means no destructive button; an empty but non-null title still makes one.
    if (!destructiveButtonTitle.isNull()) {
        destructive_ = 0;
        buttons_.append(destructiveButtonTitle);
    }
    buttons_.append(otherButtonTitles);
    others_ = int(otherButtonTitles.size());
    // Cancel takes the index just after the titles added so far: with a destructive button and two
    // others, that is 3.
    if (!cancelButtonTitle.isNull()) {
        cancel_ = int(buttons_.size());
        buttons_.append(cancelButtonTitle);
    }
}

UIActionSheet::~UIActionSheet()
{
    visible().removeAll(QPointer<UIActionSheet>(this));
}

void UIActionSheet::show()
{
    // Called first, because the box's width and bottom position below are read from the overlay's
    // size.
    UIWindow::coverKeyWindow(this, QSize(320, 480));

    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("sheetBox"));
    // The focus rule names the cancel and destructive buttons too: a rule by
    // name outranks a bare ":focus", and Return presses the focused button.
    box_->setStyleSheet(QStringLiteral(
        "#sheetBox { background: rgba(28, 36, 52, 240); border-top: 1px solid rgba(255,255,255,90); }"
        "QLabel { color: #d8dee8; }"
        "QPushButton { color: #1b2333; background: #f2f4f8; border: 1px solid #9aa5b8; border-radius: 8px;"
        " min-height: 40px; font-weight: bold; }"
        "QPushButton#destructive { color: white; background: #c8352e; border-color: #8e1f1a; }"
        "QPushButton#cancel { color: white; background: #3a4458; border-color: #1f2533; }"
        "QPushButton:focus, QPushButton#destructive:focus, QPushButton#cancel:focus { border: 3px solid #ffb300; }"));
    auto *layout = new QVBoxLayout(box_);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(8);
    if (!title_.isEmpty()) {
        auto *t = newLabel(box_, title_);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        layout->addWidget(t);
    }
    for (int i = 0; i < buttons_.size(); ++i) {
        QPushButton *b = addButton(i, box_);
        if (i == destructive_)
            b->setObjectName(QStringLiteral("destructive"));
        else if (i == cancel_)
            b->setObjectName(QStringLiteral("cancel"));
        layout->addWidget(b);
    }
    // The width is fixed before adjustSize so the height is worked out for the full width; the box
    // then sits flush with the bottom edge.
    box_->setFixedWidth(width());
    box_->adjustSize();
    box_->move(0, height() - box_->height());

    // Listed before the answerer is asked, so visibleSheets() already contains this sheet when the
    // answerer sees it.
    visible().append(this);
    showOnTop(0);

    // If the answerer returns nullopt, the sheet stays up for the user; if it returns an index,
    // that index goes to answerLater.
    if (answerer())
        if (auto index = answerer()(*this))
            answerLater(*index);
}

void UIActionSheet::takeAnswer(int index)
{
    // A negative answer (the answerer's -1) closes the sheet without a button.
    if (index < 0)
        dismiss();
    else
        tapButton(index);
}

void UIActionSheet::tapButton(int index)
{
    // Indices out of range are ignored, so Return on a sheet with no buttons does nothing.
    if (index < 0 || index >= buttons_.size())
        return;
    close(index);
}

void UIActionSheet::dismiss()
{
    close(std::nullopt);
}

void UIActionSheet::close(std::optional<int> index)
{
    // When beginClose refuses, the sheet stays listed and shown.
    if (!beginClose(index))
        return;
    visible().removeAll(QPointer<UIActionSheet>(this));
    hide();
    // The sheet is hidden, unlisted and focus restored before endClose, so anything endClose sets
    // off no longer finds it in visibleSheets().
    restoreFocus();
    endClose(index, dismissedWithoutButton);
}

void UIActionSheet::mousePressEvent(QMouseEvent *event)
{
    // box_ is set only in show(); a press inside the box's rectangle does nothing here, and only a
    // press outside it dismisses the sheet.
    if (box_ && !box_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void UIActionSheet::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int focused = buttonWidgets_.focused();
        // When no button has focus, Return taps index 0: the destructive button when there is one,
        // else the first other button.
        tapButton(focused >= 0 ? focused : 0);
        return;
    }
    case Qt::Key_Escape:
        dismiss();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Down moves the focus forward and Up moves it back through the sheet's focusable
        // children.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QList<UIActionSheet *> UIActionSheet::visibleSheets()
{
    QList<UIActionSheet *> list;
    for (const auto &s : visible())
        if (s)
            list.append(s.data());
    return list;
}

void UIActionSheet::setAnswerer(Answerer a)
{
    // Replaces the one shared answerer; an empty function turns answering off, because show()
    // tests it first.
    answerer() = std::move(a);
}

} // namespace platform
