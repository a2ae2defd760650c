/*
 * Builds the SMS composer's screen and carries it to a single ending. Recipients and body are kept
 * in fields until the view is loaded; after that the setters also write through to the label and
 * the text edit. Send builds an "sms:" URI from the recipients and the current body and hands it
 * to SmsHandler. Both buttons end in finish, which runs once and either tells the delegate or
 * dismisses the composer itself.
 */
#include "platform/uikit/MFMessageComposeViewController.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/SmsHandler.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace platform {

namespace {

// Makes a 56×30 translucent button on the bar at horizontal offset x; 7 px from the top centres it
// vertically in the 44-px bar.
QPushButton *barButton(const QString &text, QWidget *bar, int x)
{
    auto *button = new QPushButton(text, bar);
    button->setGeometry(x, 7, 56, 30);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40);"
                                         " border: 1px solid rgba(255,255,255,110); border-radius: 6px; }"));
    return button;
}

} // namespace

MFMessageComposeViewController::MFMessageComposeViewController(QObject *parent) : ViewController(QString(), parent)
{
    setTitle(QStringLiteral("新信息"));
}

bool MFMessageComposeViewController::canSendText()
{
    return SmsHandler::isAvailable();
}

void MFMessageComposeViewController::setRecipients(const QStringList &recipients)
{
    recipients_ = recipients;
    // Before loadView the label does not exist yet; loadView reads recipients_ itself, so the list
    // shows whichever comes first.
    if (recipientsLabel_)
        recipientsLabel_->setText(recipients_.join(QStringLiteral(", ")));
}

QString MFMessageComposeViewController::body() const
{
    // Once the view exists the text edit holds what the user typed, which may differ from body_;
    // before that the stored body is all there is.
    return bodyView_ ? bodyView_->toPlainText() : body_;
}

void MFMessageComposeViewController::setBody(const QString &body)
{
    body_ = body;
    if (bodyView_)
        bodyView_->setPlainText(body);
}

void MFMessageComposeViewController::setNavigationBarTintColor(const QColor &color)
{
    tint_ = color;
    // Before the view is loaded only tint_ is kept; loadView calls this again once bar_ exists, so
    // the colour is applied then.
    if (bar_)
        bar_->setStyleSheet(QStringLiteral("#composeBar { background: %1; }").arg(tint_.name()));
}

QWidget *MFMessageComposeViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("messageCompose"));
    view->resize(screenSize());
    view->setStyleSheet(QStringLiteral("#messageCompose { background: white; }"));

    bar_ = new QWidget(view);
    bar_->setObjectName(QStringLiteral("composeBar"));
    bar_->setAttribute(Qt::WA_StyledBackground);
    bar_->setGeometry(0, 0, 320, 44);
    // bar_ must be assigned before this call, or the stored tint would not reach the bar.
    setNavigationBarTintColor(tint_);
    auto *title = newLabel(bar_, this->title());
    title->setGeometry(64, 0, 192, 44);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    QPushButton *cancelButton = barButton(QStringLiteral("取消"), bar_, 6);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &MFMessageComposeViewController::cancel);
    QPushButton *sendButton = barButton(QStringLiteral("发送"), bar_, 258);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(sendButton, &QPushButton::clicked, this, &MFMessageComposeViewController::send);

    auto *to = newLabel(view, QStringLiteral("收件人:"));
    to->setGeometry(10, 50, 60, 30);
    to->setStyleSheet(QStringLiteral("color: #7a8899; font-size: 15px;"));
    recipientsLabel_ = newLabel(view);
    recipientsLabel_->setObjectName(QStringLiteral("recipientsLabel"));
    recipientsLabel_->setGeometry(70, 50, 240, 30);
    recipientsLabel_->setStyleSheet(QStringLiteral("color: #1c6fd1; font-size: 15px;"));
    recipientsLabel_->setText(recipients_.join(QStringLiteral(", ")));
    auto *line = new QWidget(view);
    line->setGeometry(0, 84, 320, 1);
    line->setStyleSheet(QStringLiteral("background: #d5dce6;"));

    bodyView_ = new QPlainTextEdit(view);
    bodyView_->setObjectName(QStringLiteral("bodyView"));
    bodyView_->setGeometry(10, 94, 300, 200);
    bodyView_->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #1c2736; font-size: 15px; background: #f3f6fa;"
                                            " border: 1px solid #d5dce6; border-radius: 8px; }"));
    bodyView_->setPlainText(body_);
    return view;
}

void MFMessageComposeViewController::send()
{
    // After the composer has ended, a further press does nothing, so the URI is never handed over
    // twice.
    if (finished_)
        return;
    // body() rather than body_, so the edited text is what gets sent.
    sentUri_ = SmsHandler::uri(recipients_, body());
    QString reason;
    // On failure the reason goes to the log, the user sees an alert, and the ending is reported as
    // Failed rather than Sent.
    if (!SmsHandler::open(sentUri_, &reason)) {
        Log::write(QStringLiteral("SMS not handed over: %1").arg(reason));
        // The system's own word on a message that did not go out.
        (new UIAlertView(QString(), QStringLiteral("短信未能发出"), QStringLiteral("确定")))->show();
        finish(MessageComposeResultFailed);
        return;
    }
    finish(MessageComposeResultSent);
}

void MFMessageComposeViewController::cancel()
{
    finish(MessageComposeResultCancelled);
}

void MFMessageComposeViewController::finish(MessageComposeResult result)
{
    // finished_ makes this run once: the delegate hears exactly one result, and later sends or
    // cancels are ignored.
    if (finished_)
        return;
    finished_ = true;
    // The delegate is held only as a QObject, and dynamic_cast checks that it implements the
    // delegate interface. When there is none, it has been deleted (QPointer null) or it lacks the
    // interface, the composer dismisses itself; otherwise dismissing is left to the delegate.
    if (auto *d = dynamic_cast<MFMessageComposeViewControllerDelegate *>(delegate_.data()))
        d->messageComposeViewController(this, result);
    else
        dismissModalViewControllerAnimated(true);
}

} // namespace platform
