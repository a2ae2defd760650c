#pragma once

#include "platform/uikit/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace platform {

class MFMessageComposeViewController;

enum MessageComposeResult {
    MessageComposeResultCancelled = 0,
    MessageComposeResultSent,
    MessageComposeResultFailed,
};

// Told once how the composer ended; the presenter dismisses it.
class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewController(MFMessageComposeViewController *controller,
                                              MessageComposeResult result) = 0;
};

// The SMS composer of this desktop: shows the recipients and an editable
// body; its send hands an "sms:" URI of both to the desktop's SMS program
// (SmsHandler), which does the sending.
class MFMessageComposeViewController : public ViewController {
    Q_OBJECT
public:
    explicit MFMessageComposeViewController(QObject *parent = nullptr);

    // Whether this desktop has a program that sends texts.
    static bool canSendText();

    // Must be a QObject implementing MFMessageComposeViewControllerDelegate; not owned.
    void setMessageComposeDelegate(QObject *delegate) { delegate_ = delegate; }

    QStringList recipients() const { return recipients_; }
    void setRecipients(const QStringList &recipients);
    // The body as the user has it now.
    QString body() const;
    void setBody(const QString &body);
    void setNavigationBarTintColor(const QColor &color);

    // The URI the last send handed over (empty before).
    QString sentURI() const { return sentUri_; }

public slots:
    void send();
    void cancel();

protected:
    QWidget *loadView() override;

private:
    void finish(MessageComposeResult result);

    QPointer<QObject> delegate_;
    QStringList recipients_;
    QString body_;
    QColor tint_ = QColor(QStringLiteral("#23558f"));
    QString sentUri_;
    QWidget *bar_ = nullptr;
    QLabel *recipientsLabel_ = nullptr;
    QPlainTextEdit *bodyView_ = nullptr;
    bool finished_ = false;
};

} // namespace platform
