#pragma once

#include "platform/uikit/OverlayButtons.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace platform {

// What an alert and an action sheet share: a layer over the key window, dimmed,
// holding a title and a row of buttons that takes the keys while it is shown
// (the focus goes round its buttons) and gives them back where they were. It is
// answered once, through a button or (a sheet) without one, and then deletes
// itself.
class ButtonOverlay : public QWidget {
    Q_OBJECT
public:
    ~ButtonOverlay() override;

    QString title() const { return title_; }
    QStringList buttonTitles() const { return buttons_; }

    // Told the index of the tapped button, before the overlay closes.
    std::function<void(int buttonIndex)> clickedButtonAtIndex;
    // Run after the overlay has closed through a button, with its index.
    std::function<void(int buttonIndex)> completion;

    int tag = 0;

protected:
    // `dim` is the alpha of the black laid over the window.
    ButtonOverlay(const QString &title, int dim);

    // The button at the index, in the box: a tap on it answers the overlay.
    QPushButton *addButton(int index, QWidget *box);
    // Shows the overlay on top with the focus on the button at the index,
    // noting where the focus was.
    void showOnTop(int focusIndex);
    // A test's answer, taken on the next turn of the loop if still shown.
    void answerLater(int index);
    virtual void takeAnswer(int index) = 0;
    virtual void tapButton(int index) = 0;

    // The first call of a close: tells the tapped button (if any) and returns
    // true; any later call returns false.
    bool beginClose(std::optional<int> index);
    // The focus goes back to where it was before the overlay, if still shown.
    void restoreFocus();
    // The end of a close: the overlay goes, then its completion for the button
    // (or `without` when none was tapped) runs.
    void endClose(std::optional<int> index, const std::function<void()> &without = {});

    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    QString title_;
    QStringList buttons_;
    OverlayButtons buttonWidgets_;

private:
    int dim_;
    bool closed_ = false;
    // Where the keyboard focus was before the overlay took it.
    QPointer<QWidget> focusBefore_;
};

} // namespace platform
