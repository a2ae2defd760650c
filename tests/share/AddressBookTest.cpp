// Reading vCards and phone numbers of the address book.
#include "platform/uikit/AddressBook.h"
#include "screens/RecomViewController.h"
#include "support/TempDocuments.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ABPerson;
using platform::ABPhone;
using platform::kABPersonPhoneMobileLabel;

namespace {

const QString kHome = QStringLiteral("_$!<Home>!$_");
const QString kWork = QStringLiteral("_$!<Work>!$_");
const QString kOther = QStringLiteral("_$!<Other>!$_");

TEST(PhoneNumberTest, ValidNumbersAreReadWholeAndOthersByTheDigitRule)
{
    const struct {
        const char *entry;
        const char *number;
    } cases[] = {
        // Dashes between the groups of a mobile number.
        {"138-1234-5678", "13812345678"},
        // Country code and blanks: the whole mobile number, not "8613812345".
        {"+86 138 1234 5678", "13812345678"},
        // Area code in parentheses: the number as dialled at home, not "05918765432".
        {"(0591) 8765-4321", "059187654321"},
        // Another country's number goes out in E.164.
        {"+44 7911 123456", "+447911123456"},
        // A picker entry.
        {"张三<13812345678>", "13812345678"},
        // A picker entry without a number: its cleaned form.
        {"张 三(小)-<>", "张三小<>"},
        // Not a valid number: the first run of 7 to 11 digits after cleaning.
        {"no. 0000-1234567890123", "00001234567"},
        {"1234567", "1234567"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecomViewController::getPhoneNumber(QString::fromUtf8(c.entry)), QString::fromUtf8(c.number))
            << c.entry;

    EXPECT_EQ(platform::readPhoneNumber(QStringLiteral("+86 591 8765 4321")), QStringLiteral("059187654321"));
    EXPECT_EQ(platform::readPhoneNumber(QStringLiteral("138"), QStringLiteral("CN")), std::nullopt);
    EXPECT_EQ(platform::readPhoneNumber(QStringLiteral("020 7946 0958"), QStringLiteral("GB")),
              QStringLiteral("02079460958"));
}

TEST(VCardTest, PeopleWithTheirNumbersInOrderAndMobileLabels)
{
    const struct {
        const char *what;
        QByteArray text;
        QList<ABPerson> people;
    } cases[] = {
        {"vCard 3.0, two mobiles and a home number",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nN:张;三;;;\r\nTEL;TYPE=HOME:0591-8765 4321\r\n"
         "TEL;TYPE=CELL:+86 138 1234 5678\r\nTEL;TYPE=cell,voice:139-0000-1111\r\nEND:VCARD\r\n",
         {{QStringLiteral("张三"),
           {{kHome, QStringLiteral("0591-8765 4321")},
            {kABPersonPhoneMobileLabel, QStringLiteral("+86 138 1234 5678")},
            {kABPersonPhoneMobileLabel, QStringLiteral("139-0000-1111")}}}}},
        {"vCard 2.1 bare types, folded name, two cards in one file",
         "BEGIN:VCARD\nVERSION:2.1\nN:Wang;Wu\nFN:Wang\n Wu\nTEL;WORK;VOICE:87654321\nTEL;CELL:13700002222\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:2.1\nORG:福州交警支队\nTEL:110\nEND:VCARD\n",
         {{QStringLiteral("WangWu"),
           {{kWork, QStringLiteral("87654321")}, {kABPersonPhoneMobileLabel, QStringLiteral("13700002222")}}},
          {QStringLiteral("福州交警支队"), {{kOther, QStringLiteral("110")}}}}},
        {"no formatted name: the structured one",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n",
         {{QStringLiteral("Jane Doe"), {}}}},
        {"an unfinished card and noise around a good one",
         "garbage\nBEGIN:VCARD\nVERSION:3.0\nFN:李四\nEND:VCARD\nBEGIN:VCARD\nFN:半张\n",
         {{QStringLiteral("李四"), {}}}},
        {"Latin-1 bytes are kept", QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Jos\xe9\nEND:VCARD\n"),
         {{QStringLiteral("José"), {}}}},
        {"nothing", QByteArray(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::readVCards(c.text), c.people) << c.what;
}

TEST(VCardTest, TheFolderIsReadFileByFileInNameOrder)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("b.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:B\nEND:VCARD\n");
    write(QStringLiteral("a.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n");
    write(QStringLiteral("notes.txt"), "BEGIN:VCARD\nVERSION:3.0\nFN:C\nEND:VCARD\n");
    QStringList names;
    for (const ABPerson &p : platform::AddressBook::peopleOfVCardFolder(dir.path()))
        names << p.compositeName;
    EXPECT_EQ(names, (QStringList{"A", "B"}));

    testsupport::ScopedEnv env("KELVORA_CONTACTS_DIR", dir.path());
    EXPECT_EQ(platform::AddressBook::people().size(), 2);
    testsupport::ScopedEnv none("KELVORA_CONTACTS_DIR", dir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(platform::AddressBook::people().isEmpty());
}

// A folder of more files than an address book holds is read only so far, in
// name order; so is one of more bytes.
TEST(VCardTest, AFolderIsReadOnlyUpToItsLimits)
{
    auto card = [](int i) {
        return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:P%1\nEND:VCARD\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    };
    QTemporaryDir many;
    for (int i = 0; i < platform::AddressBook::kMaxFolderFiles + 5; ++i) {
        QFile file(many.filePath(QStringLiteral("%1.vcf").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card(i));
    }
    const QList<ABPerson> first = platform::AddressBook::peopleOfVCardFolder(many.path());
    ASSERT_EQ(first.size(), platform::AddressBook::kMaxFolderFiles);
    EXPECT_EQ(first.first().compositeName, QStringLiteral("P00000"));
    EXPECT_EQ(first.last().compositeName, QStringLiteral("P00999"));

    // Files of 15 MB each (a card, then one long line outside any card): the
    // fifth passes the folder's 64 MB and is not read, nor anything after it.
    QTemporaryDir large;
    for (int i = 0; i < 6; ++i) {
        QFile file(large.filePath(QStringLiteral("%1.vcf").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card(i));
        file.write(QByteArray(15 * 1024 * 1024, 'x') + '\n');
    }
    EXPECT_EQ(platform::AddressBook::peopleOfVCardFolder(large.path()).size(), 4);
}

} // namespace
