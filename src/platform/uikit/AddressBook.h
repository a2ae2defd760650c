#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

// The label the platform gives a mobile number.
inline const QString kABPersonPhoneMobileLabel = QStringLiteral("_$!<Mobile>!$_");

struct ABPhone {
    QString label; // kABPersonPhoneMobileLabel for a mobile number, else the card's own type
    QString value; // as written in the address book
    bool operator==(const ABPhone &) const = default;
};

// One person of the user's address book.
struct ABPerson {
    QString compositeName;
    QList<ABPhone> phones; // in the order the address book keeps them
    bool operator==(const ABPerson &) const = default;
};

// The user's address book on this desktop: the Evolution Data Server address
// books where the session offers them, else the vCard files (*.vcf) of the
// folder named by KELVORA_CONTACTS_DIR. Read anew on each call; empty when
// there is neither.
class AddressBook {
public:
    static QList<ABPerson> people();

    // The people of a folder of vCard files, the files in name order: at most
    // kMaxFolderFiles files and kMaxFolderBytes in all.
    static QList<ABPerson> peopleOfVCardFolder(const QString &folder);

    static constexpr qsizetype kMaxFolderFiles = 1000;
    static constexpr qint64 kMaxFolderBytes = 64 * 1024 * 1024;
};

// The people of the vCards in a text (one or more "BEGIN:VCARD" ... "END:VCARD"
// records, vCard 2.1, 3.0 or 4.0). Damaged records are skipped, and so is a
// record past 1 MB, one that is not text (holding a NUL or a control byte
// other than tab, CR and LF) and one holding a line that is no vCard line;
// the cards beside it are read, and each kind skipped is said once in the
// log. Cards are read for 5 s at most; those after are skipped. The card
// library's own warnings go to the debug log, not to stderr. A record that
// is not UTF-8 is read as Latin-1.
QList<ABPerson> readVCards(const QByteArray &bytes);

// The people of every enabled Evolution Data Server address book of the
// session; nothing when the session offers none.
std::optional<QList<ABPerson>> readEdsAddressBooks();

// Reads an address-book entry as a phone number: a valid number of the home
// region as its national digits ("13812345678", "059187654321"), a valid
// number of another region in E.164 ("+447911123456"). Nothing when the text
// is not a valid number.
std::optional<QString> readPhoneNumber(const QString &text, const QString &homeRegion = QStringLiteral("CN"));

} // namespace platform
