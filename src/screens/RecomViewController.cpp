/*
 * Runs the screen that shares the client's download link by SMS. viewDidLoad fills the message
 * view with the link text. Recipients come from the number field, either typed or appended as
 * "name<number>;" by the address-book picker. sendMsg splits that field into numbers, checks that
 * a link and SMS support exist, and hands recipients and the edited message to the composer. The
 * picker and composer are presented modally, and each of their callbacks dismisses what it
 * presented.
 */
#include "screens/RecomViewController.h"

#include "core/utils/UITools.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/NavigationController.h"
#include "screens/ScreenNavigation.h"

#include <QLineEdit>
#include <QRegularExpression>

using platform::ABPeoplePickerNavigationController;
using platform::MFMessageComposeViewController;

RecomViewController::RecomViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

QString RecomViewController::shareText()
{
    const QString host = platform::Bundle::serverUrlTable().value(QStringLiteral("DOWNLOAD_HOST")).toString();
    // An empty host yields an empty text; sendMsg treats that as having no link to share.
    if (host.isEmpty()) {
        platform::Log::write(QStringLiteral("DOWNLOAD_HOST missing from the server URL table"));
        return QString();
    }
    return QStringLiteral("Kelvora客户端下载地址: http://%1/wap/link?name=kelv").arg(host);
}

void RecomViewController::viewDidLoad()
{
    // Cleared on load so a reused controller does not start out with recipients gathered earlier.
    sendphones_.clear();
    platform::ViewController::viewDidLoad();
    messageView = outlet<platform::UITextView>("messageView");
    numberField = outlet<QLineEdit>("numberField");
    if (messageView) {
        messageView->setDelegate(this);
        messageView->setText(shareText());
    }
    if (numberField)
        connect(numberField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(numberField); });
}

QString RecomViewController::getPhoneNumber(const QString &text)
{
    // A real number is read whole: "+86 138 1234 5678" and "(0591) 8765-4321"
    // must not lose digits to the plain rule below.
    if (const std::optional<QString> number = platform::readPhoneNumber(text))
        return *number;
    // Fallback: brackets, dashes and spaces are removed and the first run of 7 to 11 digits is
    // kept. For example, "Ann<138 1234 5678>" becomes "Ann<13812345678>" and yields "13812345678".
    // A longer run gives only its first 11 digits, and text with no such run is returned whole,
    // cleaned.
    QString cleaned = text;
    cleaned.remove(QRegularExpression(QStringLiteral("[()\\- ]")));
    static const QRegularExpression digits(QStringLiteral("\\d{7,11}"));
    const QRegularExpressionMatch match = digits.match(cleaned);
    return match.hasMatch() ? match.captured() : cleaned;
}

void RecomViewController::getSendphones()
{
    sendphones_.clear();
    const QString field = numberField ? numberField->text() : QString();
    // The field is split on ';', the separator the picker writes after each contact; entries whose
    // number comes out empty are skipped.
    for (const QString &entry : field.split(QLatin1Char(';'))) {
        const QString number = getPhoneNumber(entry);
        if (!number.isEmpty())
            sendphones_.append(number);
    }
}

void RecomViewController::sendMsg(QObject *)
{
    // Recipients are rebuilt from the field as it reads now, so edits made since the last send
    // count.
    getSendphones();
    // Without a download host there is no link to share; a message without
    // one is not sent.
    if (shareText().isEmpty()) {
        UITools::easyAlert(QStringLiteral("下载链接暂不可用，无法分享"), QStringLiteral("确定"));
        return;
    }
    if (!MFMessageComposeViewController::canSendText()) {
        UITools::easyAlert(QStringLiteral("设备没有短信功能"), QStringLiteral("关闭"));
        return;
    }
    auto *composer = new MFMessageComposeViewController;
    composer->setMessageComposeDelegate(this);
    composer->setNavigationBarTintColor(Qt::black);
    composer->setRecipients(sendphones_);
    // The body is the message view's current text, so the user's edits to the prefilled link are
    // what gets sent.
    composer->setBody(messageView ? messageView->text() : QString());
    presentModalViewController(composer, true);
}

void RecomViewController::messageComposeViewController(MFMessageComposeViewController *, platform::MessageComposeResult)
{
    // The composer is dismissed whatever the result, so sent, cancelled and failed messages all
    // return to this screen.
    dismissModalViewControllerAnimated(true);
}

void RecomViewController::showAddressBook(QObject *)
{
    // Focus leaves the field before the picker covers the screen, which closes the keyboard.
    if (numberField)
        numberField->clearFocus();
    auto *picker = new ABPeoplePickerNavigationController;
    picker->setPeoplePickerDelegate(this);
    presentModalViewController(picker, true);
}

bool RecomViewController::peoplePickerNavigationController(ABPeoplePickerNavigationController *,
                                                           const platform::ABPerson &person)
{
    QString number;
    for (const platform::ABPhone &phone : person.phones) {
        // Only the first number labelled as mobile is taken; a contact without one is appended
        // with empty brackets, "Name<>;".
        if (phone.label == platform::kABPersonPhoneMobileLabel) {
            number = getPhoneNumber(phone.value);
            break;
        }
    }
    if (numberField)
        numberField->setText(numberField->text() + QStringLiteral("%1<%2>;").arg(person.compositeName, number));
    dismissModalViewControllerAnimated(true);
    return false;
}

void RecomViewController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController *)
{
    dismissModalViewControllerAnimated(true);
}

bool RecomViewController::shouldChangeTextInRange(platform::UITextView *textView, const platform::TextRange &,
                                                  const QString &text)
{
    // A typed newline ends editing instead of going into the message.
    if (text == QLatin1String("\n")) {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}

bool RecomViewController::textFieldShouldReturn(QLineEdit *field)
{
    if (field)
        field->clearFocus();
    return false;
}

void RecomViewController::cancelInput(QObject *)
{
    // The bar above the keyboard ends the message's editing.
    if (messageView)
        messageView->resignFirstResponder();
}

void RecomViewController::backButtonClicked(QObject *)
{
    popScreen(this);
}
