#pragma once

#include "platform/uikit/ButtonOverlay.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace platform {

// A modal alert drawn over the key window: a title, a message and buttons.
// Button indices follow the phone: the cancel button is 0 when there is one,
// the other buttons follow in order. Alerts cause no appearance events.
class UIAlertView : public ButtonOverlay {
    Q_OBJECT
public:
    UIAlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                const QStringList &otherButtonTitles = {});
    ~UIAlertView() override;

    QString message() const { return message_; }
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    // The button Return presses: the cancel button, the one the phone sets
    // apart, or else the first. It has the keyboard focus as the alert opens;
    // Escape presses the cancel button.
    int defaultButtonIndex() const { return buttons_.isEmpty() ? -1 : 0; }

    void show();
    // Taps the button at the index (what a user's touch does).
    void tapButton(int index) override;

    // Alerts on screen now, oldest first.
    static QList<UIAlertView *> visibleAlerts();

    // For tests and scripted runs: every alert shown is offered to the answerer,
    // which may return the index of the button to tap (on the next turn of the loop).
    using Answerer = std::function<std::optional<int>(const UIAlertView &alert)>;
    static void setAnswerer(Answerer answerer);

    // Every alert shown since the last call, as "title|message" texts (for tests).
    static QStringList takeShownLog();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeAnswer(int index) override { tapButton(index); }
    void takeFocus();

    QString message_;
    bool hasCancel_ = false;
};

} // namespace platform
