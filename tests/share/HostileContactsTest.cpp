// The address book against what a contacts folder may hold besides cards: a
// link to a device, a FIFO, a card with NUL bytes, ten thousand cards. Nothing
// of it holds the reader or the picker, and no card beside it is lost.
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/AddressBook.h"
#include "support/TempDocuments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::ABPeoplePickerNavigationController;
using platform::ABPerson;
using testsupport::waitUntil;
using testsupport::writeFile;

namespace {

// The most memory the process has held so far, in bytes.
qint64 peakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

QStringList namesOf(const QList<ABPerson> &people)
{
    QStringList names;
    for (const ABPerson &p : people)
        names << p.compositeName;
    return names;
}

// The whole of a literal, NUL bytes inside it included.
template <qsizetype N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

constexpr qint64 kMaxGrowth = 200 * 1024 * 1024;

TEST(HostileContactsTest, SpecialFilesAmongTheCardsAreSkippedAndTheCardsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("a.vcf")), "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n"));
    // Read for ever, or held until a writer comes: neither is a file of cards.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("b-zero.vcf"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), dir.filePath(QStringLiteral("c-random.vcf"))));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("d-fifo.vcf"))).constData(), 0600), 0);
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("e.vcf")), "BEGIN:VCARD\nVERSION:3.0\nFN:E\nEND:VCARD\n"));

    const qint64 before = peakMemory();
    EXPECT_EQ(namesOf(platform::AddressBook::peopleOfVCardFolder(dir.path())), (QStringList{"A", "E"}));
    EXPECT_LT(peakMemory() - before, kMaxGrowth);
}

TEST(HostileContactsTest, NulBytesNeverReachTheCardReader)
{
    const struct {
        const char *what;
        QByteArray text;
        QStringList names;
    } cases[] = {
        // A quoted-printable value cut after its "=" by the NUL: the library
        // would read on past the end of the card.
        {"encoded value ending in NUL",
         bytes("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Q\r\nN;ENCODING=QUOTED-PRINTABLE:=\0\r\nEND:VCARD\r\n"),
         {"Q"}},
        {"NUL inside a name", bytes("BEGIN:VCARD\nVERSION:3.0\nFN:Zh\0ang\nEND:VCARD\n"), {"Zhang"}},
        {"NULs only", bytes("BEGIN:VCARD\n\0\0\0\nEND:VCARD\n"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(platform::readVCards(c.text)), c.names) << c.what;
}

TEST(HostileContactsTest, ThePickerShowsTenThousandCardsReadOffTheMainThread)
{
    QTemporaryDir dir;
    QByteArray cards;
    constexpr int kCards = 10000;
    for (int i = 0; i < kCards; ++i)
        cards += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:联系人 %1\r\nTEL;TYPE=CELL:+86 138 %2\r\nEND:VCARD\r\n")
                     .arg(i)
                     .arg(i, 8, 10, QLatin1Char('0'))
                     .toUtf8();
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("many.vcf")), cards));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.vcf"))));
    testsupport::ScopedEnv folder("KELVORA_CONTACTS_DIR", dir.path());
    testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")));

    const qint64 before = peakMemory();
    ABPeoplePickerNavigationController picker;
    picker.view();
    // Opening returned before the cards were read, and the main thread goes on
    // handling events while they are.
    EXPECT_FALSE(picker.isLoaded());
    bool eventBeforeCards = false;
    QTimer::singleShot(0, &picker, [&] { eventBeforeCards = !picker.isLoaded(); });
    ASSERT_TRUE(waitUntil([&] { return picker.isLoaded(); }, 120000));
    EXPECT_TRUE(eventBeforeCards);

    ASSERT_EQ(picker.people().size(), kCards);
    EXPECT_EQ(picker.people().at(9999).compositeName, QStringLiteral("联系人 9999"));
    EXPECT_EQ(picker.tableView()->numberOfRowsInSection(0), kCards);
    EXPECT_TRUE(picker.view()->findChild<QLabel *>(QStringLiteral("emptyLabel"))->isHidden());
    EXPECT_LT(peakMemory() - before, kMaxGrowth);
}

} // namespace
