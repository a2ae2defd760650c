// The share screen in a window: the message with the download link, the
// contact picker over vCard files of a temporary folder, and the SMS composer
// handing its URI to a recording "sms:" handler registered in private XDG
// folders, so nothing of the machine's own desktop is read or touched.
#include "api/PlatformServer.h"
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/SmsHandler.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/RecomViewController.h"
#include "support/ScreenWindow.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ABPeoplePickerNavigationController;
using platform::MFMessageComposeViewController;
using platform::SmsHandler;
using platform::UIAlertView;
using testsupport::waitUntil;

namespace {

// The desktop's folders for this process: GIO reads them once, so they are set
// before anything asks for a handler, and stay for the whole run.
class PrivateDesktop : public ::testing::Environment {
public:
    // Each name is resolved under one temporary folder. folders() creates that folder on its first
    // call and keeps it as a function-local static, so the folder stays for the whole run and
    // every test sees the same desktop.
    static QString dir(const QString &name) { return folders().filePath(name); }

    // This runs once, before any test, because the class is registered as a global environment
    // below. The folders are made before the variables point at them, so the first handler lookup
    // already finds these paths.
    void SetUp() override
    {
        // mkpath also makes missing parents. "data/applications" is where registerRecordingHandler
        // puts its desktop entry.
        for (const char *name : {"data", "config", "system-data", "system-config", "data/applications"})
            QDir().mkpath(dir(QString::fromLatin1(name)));
        qputenv("XDG_DATA_HOME", dir(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir(QStringLiteral("config")).toUtf8());
        // The system-wide data and config lists point at empty private folders, so no handler or
        // default from the machine is found. That is why the first test can assert that no SMS
        // program is available.
        qputenv("XDG_DATA_DIRS", dir(QStringLiteral("system-data")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir(QStringLiteral("system-config")).toUtf8());
        // With no current desktop set, only the plain mimeapps.list written by
        // registerRecordingHandler decides the default for the sms scheme.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // No session bus: the address book is the vCard folder, never the
        // machine's own Evolution address book.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir(QStringLiteral("no-bus"))).toUtf8());
        qunsetenv("DISPLAY");
    }

private:
    // A function-local static is constructed once, on first use, and removed only when the process
    // ends.
    static QTemporaryDir &folders()
    {
        static QTemporaryDir d;
        return d;
    }
};

// gtest takes ownership of the environment. The pointer is kept only so the registration runs
// during static initialization, before main starts the tests.
[[maybe_unused]] const auto *const privateDesktop = ::testing::AddGlobalTestEnvironment(new PrivateDesktop);

// This returns true only if the file opened and every byte was written. Existing content is
// truncated, so a rewritten table or script fully replaces the old one.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Registers a program that writes each URI it is given, one a line, to the file.
void registerRecordingHandler(const QString &recording)
{
    // The recording path is pasted into the shell text through arg(). Each launch appends "$1" and
    // a newline, so every URI handed over becomes exactly one line of the recording.
    const QString script = PrivateDesktop::dir(QStringLiteral("record-sms"));
    ASSERT_TRUE(writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(recording).toUtf8()));
    // The entry's Exec runs the script directly through its shebang, so it needs the owner execute
    // bit.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The entry claims the x-scheme-handler/sms type. %u passes the single URI as "$1", and
    // NoDisplay keeps the entry out of menus.
    ASSERT_TRUE(writeFile(PrivateDesktop::dir(QStringLiteral("data/applications/kelvora-record-sms.desktop")),
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Record SMS\nExec=%1 %u\n"
                                         "MimeType=x-scheme-handler/sms;\nNoDisplay=true\n")
                              .arg(script)
                              .toUtf8()));
    // This file sits under XDG_CONFIG_HOME and makes the entry above the default handler for sms
    // URIs.
    ASSERT_TRUE(writeFile(PrivateDesktop::dir(QStringLiteral("config/mimeapps.list")),
                          "[Default Applications]\nx-scheme-handler/sms=kelvora-record-sms.desktop\n"));
    // GIO notices new desktop files through its own folder monitors.
    ASSERT_TRUE(waitUntil([] { return SmsHandler::isAvailable(); }));
}

// These are three cards with CRLF line ends. 张三 has a home number and two cell numbers. 李 四 has
// only a work number. Anna Smith has one cell number with a foreign country prefix. The recipient
// tests below depend on exactly these numbers.
const QByteArray kContacts =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nTEL;TYPE=HOME:0591-8765 4321\r\n"
    "TEL;TYPE=CELL:+86 138 1234 5678\r\nTEL;TYPE=CELL:139-0000-1111\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:李 四\r\nTEL;TYPE=WORK:(0591) 8765-4321\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Smith\r\nTEL;TYPE=CELL:+44 7911 123456\r\nEND:VCARD\r\n";

// Typing as a keyboard does it, one key press a character (any script).
void type(QWidget *widget, const QString &text)
{
    // Each character goes as a KeyPress with Key_unknown and the character as its text, so the
    // widget inserts it through its normal text input. sendEvent delivers it synchronously, before
    // the next character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

// Each test starts from a fresh documents folder, a contacts folder holding kContacts, and a share
// screen shown in a window.
class ShareScreenTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        // The cards and the URL table are written before the screen is built, because the screen
        // reads them when it is created. The environment guards are emplaced into optionals, so
        // the variables are restored when the fixture is destroyed.
        ASSERT_TRUE(writeFile(contacts.filePath(QStringLiteral("friends.vcf")), kContacts));
        contactsEnv.emplace("KELVORA_CONTACTS_DIR", contacts.path());
        // With DOWNLOAD_HOST set, the message gets the download link expected in kShareText.
        const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
        ASSERT_TRUE(standin::writeStringTable(table, {{QStringLiteral("DOWNLOAD_HOST"), QStringLiteral("dl.kelvora.test:8080")}}));
        tableEnv.emplace("KELVORA_SERVER_URL_TABLE", table);

        // share is a plain pointer into the screen held by screen. The last test replaces both
        // together after rewriting the table.
        share = new RecomViewController;
        screen.emplace(share);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The screen is dropped first. Processing events afterwards lets its deferred deletions
        // run before the next test builds a new one.
        screen.reset();
        QCoreApplication::processEvents();
    }

    // After the click, this waits until no alert is still visible. The recorded alerts are then
    // complete before the test compares them.
    void tap(const char *button)
    {
        auto *b = share->outlet<QPushButton>(button);
        ASSERT_TRUE(b) << button;
        b->click();
        ASSERT_TRUE(waitUntil([] { return UIAlertView::visibleAlerts().isEmpty(); }));
        QCoreApplication::processEvents();
    }

    // Opens the picker and chooses the named person, or cancels with an empty name.
    void pick(const QString &name)
    {
        tap("addressBookButton");
        auto *picker = qobject_cast<ABPeoplePickerNavigationController *>(share->presentedViewController());
        ASSERT_TRUE(picker);
        // The picker reads the cards off the main thread, so people() is only looked at once
        // isLoaded() reports true.
        ASSERT_TRUE(waitUntil([picker] { return picker->isLoaded(); }));
        if (name.isEmpty()) {
            picker->view()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        } else {
            // The search keeps the last row with a matching name. If the name is absent, row stays
            // -1 and the assertion below stops the test.
            int row = -1;
            for (int i = 0; i < picker->people().size(); ++i)
                if (picker->people().at(i).compositeName == name)
                    row = i;
            ASSERT_GE(row, 0) << name.toStdString();
            picker->tableView()->selectRowAtIndexPath({0, row});
        }
        QCoreApplication::processEvents();
        // Both cancel and a choice must dismiss the picker, so nothing is presented afterwards.
        EXPECT_EQ(share->presentedViewController(), nullptr);
    }

    // This returns null when nothing is presented or when the presented controller is not a
    // composer.
    MFMessageComposeViewController *composer() const
    {
        return qobject_cast<MFMessageComposeViewController *>(share->presentedViewController());
    }

    void shoot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
        EXPECT_TRUE(platform::saveScreenshot(screen->window.get(), QStringLiteral(KELVORA_SCREENSHOT_DIR "/") + name));
    }

    // Each test gets its own contacts folder, so no test sees cards another test left behind.
    QTemporaryDir contacts;
    std::optional<testsupport::ScopedEnv> contactsEnv;
    std::optional<testsupport::ScopedEnv> tableEnv;
    testsupport::AlertRecorder alertRecorder;
    // This binds to alertRecorder's list. It works because alertRecorder is declared, and
    // therefore constructed, before it.
    QStringList &alerts = alertRecorder.shown;
    RecomViewController *share = nullptr;
    std::optional<testsupport::ScreenWindow> screen;
};

const QString kShareText = QStringLiteral("Kelvora客户端下载地址: http://dl.kelvora.test:8080/wap/link?name=kelv");

TEST_F(ShareScreenTest, RecipientsFromTypedTextAndPickedPeopleAndNoSmsProgram)
{
    ASSERT_FALSE(SmsHandler::isAvailable()) << "the private desktop starts without an SMS program";
    EXPECT_EQ(share->messageView->text(), kShareText);
    shoot(QStringLiteral("share.png"));

    // The typed number ends with a separator, and each chosen person is appended after it as
    // name<number>;.
    share->numberField->setText(QStringLiteral("13500001111;"));
    // The first of two mobile numbers, read whole.
    pick(QStringLiteral("张三"));
    // Nothing from a cancelled picker.
    pick(QString());
    // No mobile number at all: the name with empty brackets.
    pick(QStringLiteral("李 四"));
    pick(QStringLiteral("Anna Smith"));
    // Worked example: 张三's first cell number "+86 138 1234 5678" becomes "13812345678". Anna's
    // "+44 7911 123456" becomes "+447911123456". 李 四 has no cell number, so the entry is "李 四<>".
    // The cancelled pick adds nothing.
    EXPECT_EQ(share->numberField->text(),
              QStringLiteral("13500001111;张三<13812345678>;李 四<>;Anna Smith<+447911123456>;"));

    tap("sendButton");
    // No sms handler is registered yet, so sending shows this one alert and never presents a
    // composer.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("|设备没有短信功能|关闭")});
    EXPECT_EQ(composer(), nullptr);
    // sendphones keeps only the number from each name<number> entry. An entry with empty brackets
    // keeps its name without the space: "李 四<>" becomes "李四<>".
    EXPECT_EQ(share->sendphones(),
              (QStringList{"13500001111", "13812345678", "李四<>", "+447911123456"}));

    // The picker as the user sees it.
    tap("addressBookButton");
    // The picker is opened again after sending, only to check that all three cards are listed and
    // to take its screenshot.
    auto *picker = qobject_cast<ABPeoplePickerNavigationController *>(share->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([picker] { return picker->isLoaded(); }));
    EXPECT_EQ(picker->people().size(), 3);
    shoot(QStringLiteral("share-picker.png"));
}

TEST_F(ShareScreenTest, TheComposerHandsTheEditedMessageToTheSmsProgram)
{
    const QString recording = documents.filePath(QStringLiteral("received-uris"));
    registerRecordingHandler(recording);

    // The user edits the message; the return key adds no line break.
    share->messageView->setFocus();
    // The cursor moves to the end so the typed characters are appended to the existing message,
    // not inserted at the start.
    share->messageView->moveCursor(QTextCursor::End);
    type(share->messageView, QStringLiteral(" 快来试试"));
    // The Return key must add nothing, so the body equals the typed text alone.
    QTest::keyClick(share->messageView, Qt::Key_Return);
    type(share->messageView, QStringLiteral("!"));
    const QString body = kShareText + QStringLiteral(" 快来试试!");
    ASSERT_EQ(share->messageView->text(), body);

    share->numberField->setText(QStringLiteral("13500001111;"));
    pick(QStringLiteral("李 四"));
    tap("sendButton");
    EXPECT_TRUE(alerts.isEmpty());
    MFMessageComposeViewController *first = composer();
    ASSERT_TRUE(first);
    // The composer gets the same recipient form that sendphones gives.
    EXPECT_EQ(first->recipients(), (QStringList{"13500001111", "李四<>"}));
    EXPECT_EQ(first->body(), body);
    shoot(QStringLiteral("share-composer.png"));
    // The composer's send button hands the URI to the recording handler, then dismisses the
    // composer.
    first->view()->findChild<QPushButton *>(QStringLiteral("sendButton"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(composer(), nullptr) << "the composer is dismissed once it has handed the message over";

    // The second send carries only what the field holds now.
    share->numberField->setText(QStringLiteral("13700002222"));
    tap("sendButton");
    MFMessageComposeViewController *second = composer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->recipients(), QStringList{QStringLiteral("13700002222")});
    second->view()->findChild<QPushButton *>(QStringLiteral("sendButton"))->click();
    QCoreApplication::processEvents();

    // A field of only a separator gives no empty recipient. Cancelled: nothing
    // handed over, field and message kept.
    share->numberField->setText(QStringLiteral(";"));
    tap("sendButton");
    ASSERT_TRUE(composer());
    EXPECT_TRUE(composer()->recipients().isEmpty());
    composer()->view()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(composer(), nullptr);
    EXPECT_EQ(share->numberField->text(), QStringLiteral(";"));
    EXPECT_EQ(share->messageView->text(), body);

    // Only the two sent messages reach the handler, because the cancelled one is never handed
    // over. Recipients are joined with commas and percent-encoded as UTF-8, so "李四<>" ends in
    // %3C%3E.
    const QByteArray escapedBody = QUrl::toPercentEncoding(body);
    const QStringList expected{
        QStringLiteral("sms:13500001111,%E6%9D%8E%E5%9B%9B%3C%3E?body=") + QString::fromLatin1(escapedBody),
        QStringLiteral("sms:13700002222?body=") + QString::fromLatin1(escapedBody)};
    QStringList received;
    // The handler runs as a separate process and writes later, so the file is polled until two
    // lines exist. SkipEmptyParts drops the empty piece after the last newline.
    ASSERT_TRUE(waitUntil([&] {
        QFile file(recording);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        received = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return received.size() >= 2;
    }));
    EXPECT_EQ(received, expected);
    // %0A would be an encoded line break in the body.
    EXPECT_FALSE(received.first().contains(QStringLiteral("%0A"))) << "no line break in the body";
}

// Characters allowed in a recipient, such as + - ( ), stay as they are. A comma or ? inside a
// recipient is encoded, because both are separators in the URI. The body encodes space, &, = and
// ;, and é becomes its UTF-8 bytes %C3%A9. No recipients and no body give just "sms:".
TEST(SmsUriTest, RecipientsAndBodyAreEscapedAsRfc5724Asks)
{
    EXPECT_EQ(SmsHandler::uri({QStringLiteral("+86-138(0)"), QStringLiteral("a,b?c")}, QStringLiteral("a b&c=d;é")),
              QStringLiteral("sms:+86-138(0),a%2Cb%3Fc?body=a%20b%26c%3Dd%3B%C3%A9"));
    EXPECT_EQ(SmsHandler::uri({}, QString()), QStringLiteral("sms:"));
}

} // namespace

TEST_F(ShareScreenTest, WithoutADownloadHostTheLinkIsUnavailableAndNothingIsSent)
{
    const QString recording = documents.filePath(QStringLiteral("received-uris"));
    registerRecordingHandler(recording);
    // A URL table without "DOWNLOAD_HOST": there is no link to share.
    ASSERT_TRUE(standin::writeStringTable(documents.filePath(QStringLiteral("ServerUrl.plist")),
                                          {{QStringLiteral("URL_BASE"), QStringLiteral("http://127.0.0.1:1/")}}));
    // The URL table is read when the screen is built, so the screen is rebuilt after the table
    // loses DOWNLOAD_HOST.
    screen.reset();
    share = new RecomViewController;
    screen.emplace(share);
    QCoreApplication::processEvents();
    EXPECT_FALSE(share->messageView->text().contains(QStringLiteral("http:///"))) << share->messageView->text().toStdString();

    share->numberField->setText(QStringLiteral("13500001111"));
    tap("sendButton");
    EXPECT_EQ(alerts, QStringList{QStringLiteral("|下载链接暂不可用，无法分享|确定")});
    EXPECT_EQ(composer(), nullptr);
    // The handler was never launched, so it never created the recording file.
    EXPECT_FALSE(QFile::exists(recording));
}
