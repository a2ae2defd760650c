#pragma once

#include "platform/uikit/ButtonOverlay.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace platform {

// A sheet of choices sliding up from the bottom of the key window. Button
// indices: the destructive button first (when there is one), then the other
// buttons in order, then the cancel button. A touch outside the sheet closes it
// without a button: that is its own case (dismissedWithoutButton), not "cancel".
// On a desktop the keyboard answers it too: the first button has the focus,
// Tab and the arrow keys move it, Return presses the focused button and Escape
// closes the sheet without a button, like a touch outside it.
class UIActionSheet : public ButtonOverlay {
    Q_OBJECT
public:
    UIActionSheet(const QString &title, const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                  const QStringList &otherButtonTitles = {});
    ~UIActionSheet() override;

    int destructiveButtonIndex() const { return destructive_; }
    int cancelButtonIndex() const { return cancel_; }
    int firstOtherButtonIndex() const { return others_ > 0 ? (destructive_ == 0 ? 1 : 0) : -1; }

    // Run after the sheet has closed without any button.
    std::function<void()> dismissedWithoutButton;

    void show();
    void tapButton(int index) override;
    // Closes the sheet without a button (a touch outside it).
    void dismiss();

    static QList<UIActionSheet *> visibleSheets();

    // For tests: every sheet shown is offered to the answerer, which may return
    // a button index, or -1 to close the sheet without a button.
    using Answerer = std::function<std::optional<int>(const UIActionSheet &sheet)>;
    static void setAnswerer(Answerer answerer);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // -1 closes the sheet without a button.
    void takeAnswer(int index) override;
    void close(std::optional<int> index);

    int destructive_ = -1;
    int cancel_ = -1;
    int others_ = 0;
    QWidget *box_ = nullptr;
};

} // namespace platform
