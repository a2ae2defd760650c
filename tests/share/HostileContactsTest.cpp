// The address book against what a contacts folder may hold besides cards: a
// link to a device, a FIFO, cards of binary junk, ten thousand cards. Nothing
// of it holds the reader or the picker, and no card beside it is lost.
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/AddressBook.h"
#include "platform/uikit/EContactReaderBounds.h"
#include "support/JunkText.h"
#include "support/StderrCapture.h"
#include "support/TempDocuments.h"

#include <QFile>
#include <QRandomGenerator>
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

// Bytes of every value but the line break, the same on every run.
QByteArray binaryJunk(qsizetype size)
{
    QByteArray junk(size, Qt::Uninitialized);
    QRandomGenerator random(29);
    for (char &c : junk) {
        c = char(random.bounded(256));
        if (c == '\n')
            c = '\x01';
    }
    return junk;
}

QByteArray junkCard(qsizetype size)
{
    return "BEGIN:VCARD\nVERSION:3.0\nFN:Junk\nNOTE:" + testsupport::printableJunk(size) + "\nEND:VCARD\n";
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

// Bytes that are no card text: a megabyte of them took the card library
// minutes, a warning per byte. Such a card is skipped (said once in the log)
// and never reaches the library; the cards beside it are read.
TEST(HostileContactsTest, CardsThatAreNotTextAreSkippedAndTheOthersRead)
{
    const struct {
        const char *what;
        QByteArray card;
    } cases[] = {
        // A NUL would also end the card inside a value: a quoted-printable
        // value cut after its "=" made the library read on past the end.
        {"encoded value ending in NUL", bytes("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Q\r\nN;ENCODING=QUOTED-PRINTABLE:=\0\r\nEND:VCARD\r\n")},
        {"NUL inside a name", bytes("BEGIN:VCARD\nVERSION:3.0\nFN:Zh\0ang\nEND:VCARD\n")},
        {"NULs only", bytes("BEGIN:VCARD\n\0\0\0\nEND:VCARD\n")},
        {"a control byte", "BEGIN:VCARD\nVERSION:3.0\nFN:Bell\x07\nEND:VCARD\n"},
        {"DEL", "BEGIN:VCARD\nVERSION:3.0\nFN:Del\x7f\nEND:VCARD\n"},
        {"a megabyte of binary junk", "BEGIN:VCARD\nVERSION:3.0\nFN:Junk\nNOTE:" + binaryJunk(1024 * 1024) + "\nEND:VCARD\n"},
    };
    const QByteArray before = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:甲\r\nNOTE:tab\tand CR are text\r\nEND:VCARD\r\n";
    const QByteArray after = "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nEND:VCARD\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList log;
        platform::Log::setWatcher([&](const QString &line) { log << line; });
        EXPECT_EQ(namesOf(platform::readVCards(before + c.card + after)), (QStringList{"甲", "乙"}));
        platform::Log::setWatcher(nullptr);
        EXPECT_EQ(log, QStringList{"1 vCard records that are not text were skipped"});
    }
}

// Printable junk: a megabyte of it took the card library 6.6 s and wrote
// 1.25 GB of warnings to stderr, four megabytes 88 s. A card past the size
// (1 MB), or holding lines that are no vCard lines, is skipped (said once in
// the log) and never reaches the library; what the library still warns of
// goes to the debug log, counted, and none of it to stderr.
TEST(HostileContactsTest, PrintableJunkIsSkippedAndTheLibraryWarnsOnlyIntoTheDebugLog)
{
    const QString tooLarge = QStringLiteral("1 vCard records larger than 1024 KB were skipped");
    const QString notLines = QStringLiteral("1 vCard records with lines that are no vCard lines were skipped");
    const struct {
        const char *what;
        QByteArray card;
        QStringList log;       // what the log says besides the library's lines
        bool libraryWarns;     // the card reaches the library, which warns
    } cases[] = {
        {"a megabyte of junk lines", junkCard(1024 * 1024), {tooLarge}, false},
        {"four megabytes of junk lines", junkCard(4 * 1024 * 1024), {tooLarge}, false},
        {"half a megabyte of junk lines", junkCard(512 * 1024), {notLines}, false},
        {"a kilobyte of junk lines", junkCard(1024), {notLines}, false},
        {"a line with no name", "BEGIN:VCARD\nVERSION:3.0\nFN:X\n:no name\nEND:VCARD\n", {notLines}, false},
        {"a parameter name of punctuation", "BEGIN:VCARD\nVERSION:3.0\nFN:X\nTEL;%%=1:1\nEND:VCARD\n", {notLines}, false},
        {"an escape the library does not know", "BEGIN:VCARD\nVERSION:3.0\nFN:X\nNOTE:a\\qb\nEND:VCARD\n", {}, true},
    };
    const QByteArray before = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:甲\r\n"
                              "NOTE;ENCODING=QUOTED-PRINTABLE:folded=\r\nvalue\r\n"
                              "item1.TEL;TYPE=\"cell,voice\":138\r\n PHOTO-FOLDED\r\nEND:VCARD\r\n";
    const QByteArray after = "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nEND:VCARD\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList log;
        platform::Log::setWatcher([&](const QString &line) {
            if (!line.startsWith(QLatin1String("libebook")))
                log << line;
        });
        const int warnings = platform::vcard::libraryLogLines();
        QTemporaryDir dir;
        testsupport::StderrCapture stderrText(dir.filePath(QStringLiteral("stderr.txt")));
        const QList<ABPerson> people = platform::readVCards(before + c.card + after);
        stderrText.restore();
        const QByteArray written = stderrText.head(1 << 20);
        platform::Log::setWatcher(nullptr);
        QStringList names = namesOf(people);
        names.removeAll(QStringLiteral("X"));
        EXPECT_EQ(names, (QStringList{"甲", "乙"}));
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(platform::vcard::libraryLogLines() > warnings, c.libraryWarns);
        // The client's own log lines go there; the library's never do.
        EXPECT_FALSE(written.contains("libebook")) << written.left(300).toStdString();
        EXPECT_LT(written.size(), 1024);
    }
}

// Two cards beside a megabyte of junk in the contacts folder: the picker
// lists the two.
TEST(HostileContactsTest, ThePickerListsTheCardsBesideAMegabyteOfJunk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("contacts.vcf")),
                          "BEGIN:VCARD\nVERSION:3.0\nFN:甲\nTEL;TYPE=CELL:13800000001\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:3.0\nFN:Junk\nNOTE:" + binaryJunk(1024 * 1024) + "\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nTEL;TYPE=CELL:13800000002\nEND:VCARD\n"));
    testsupport::ScopedEnv folder("KELVORA_CONTACTS_DIR", dir.path());
    testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")));

    ABPeoplePickerNavigationController picker;
    picker.view();
    ASSERT_TRUE(waitUntil([&] { return picker.isLoaded(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(namesOf(picker.people()), (QStringList{"甲", "乙"}));
    EXPECT_EQ(picker.tableView()->numberOfRowsInSection(0), 2);
}

// The picker over cards beside a megabyte and four megabytes of printable
// junk: it lists the other cards, and the log says why the junk is missing.
TEST(HostileContactsTest, ThePickerListsTheCardsBesidePrintableJunk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("a.vcf")),
                          "BEGIN:VCARD\nVERSION:3.0\nFN:甲\nTEL;TYPE=CELL:13800000001\nEND:VCARD\n" + junkCard(1024 * 1024)
                              + "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nTEL;TYPE=CELL:13800000002\nEND:VCARD\n"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("b.vcf")),
                          junkCard(4 * 1024 * 1024) + "BEGIN:VCARD\nVERSION:3.0\nFN:丙\nEND:VCARD\n"));
    testsupport::ScopedEnv folder("KELVORA_CONTACTS_DIR", dir.path());
    testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")));

    QStringList log;
    platform::Log::setWatcher([&](const QString &line) { log << line; });
    ABPeoplePickerNavigationController picker;
    picker.view();
    ASSERT_TRUE(waitUntil([&] { return picker.isLoaded(); }, testsupport::kWaitLimitMs));
    platform::Log::setWatcher(nullptr);
    EXPECT_EQ(namesOf(picker.people()), (QStringList{"甲", "乙", "丙"}));
    EXPECT_EQ(picker.tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(log.count(QStringLiteral("1 vCard records larger than 1024 KB were skipped")), 2);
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
