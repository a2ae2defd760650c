#pragma once

#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/ViewController.h"

#include <QStringList>

class QLineEdit;

// Sharing the client's download link by SMS: an editable message prefilled
// with the link, and recipients typed or picked from the address book, handed
// to the desktop's SMS composer. Nothing goes to the platform's server.
class RecomViewController : public platform::ViewController,
                            public platform::UITextViewDelegate,
                            public platform::ABPeoplePickerNavigationControllerDelegate,
                            public platform::MFMessageComposeViewControllerDelegate {
    Q_OBJECT
public:
    explicit RecomViewController(const QString &nibName = QStringLiteral("RecomViewController"), QObject *parent = nullptr);

    void viewDidLoad() override;

    // "Kelvora客户端下载地址: http://<download host>/wap/link?name=kelv", the
    // host being "DOWNLOAD_HOST" of the server URL table; empty when the table
    // names no host, as there is no link then.
    static QString shareText();

    // The number found in one recipient entry.
    static QString getPhoneNumber(const QString &text);
    // Rebuilds sendphones from the recipient field.
    void getSendphones();
    const QStringList &sendphones() const { return sendphones_; }

    bool shouldChangeTextInRange(platform::UITextView *textView, const platform::TextRange &range,
                                 const QString &text) override;
    bool peoplePickerNavigationController(platform::ABPeoplePickerNavigationController *picker,
                                          const platform::ABPerson &person) override;
    void peoplePickerNavigationControllerDidCancel(platform::ABPeoplePickerNavigationController *picker) override;
    void messageComposeViewController(platform::MFMessageComposeViewController *controller,
                                      platform::MessageComposeResult result) override;
    bool textFieldShouldReturn(QLineEdit *field);

    platform::UITextView *messageView = nullptr;
    QLineEdit *numberField = nullptr;

public slots:
    void sendMsg(QObject *sender = nullptr);
    void showAddressBook(QObject *sender = nullptr);
    void backButtonClicked(QObject *sender = nullptr);
    void cancelInput(QObject *sender = nullptr);

private:
    QStringList sendphones_;
};
