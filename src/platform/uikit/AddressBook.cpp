#include "platform/uikit/AddressBook.h"

#include <QDir>
#include <QFile>

namespace platform {

QList<ABPerson> AddressBook::peopleOfVCardFolder(const QString &folder)
{
    QList<ABPerson> people;
    if (folder.isEmpty())
        return people;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable,
                                            QDir::Name);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        // An address book is small; a huge file is not one and is left alone.
        constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
        if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
            continue;
        people += readVCards(file.readAll());
    }
    return people;
}

QList<ABPerson> AddressBook::people()
{
    if (std::optional<QList<ABPerson>> people = readEdsAddressBooks())
        return *people;
    return peopleOfVCardFolder(qEnvironmentVariable("KELVORA_CONTACTS_DIR"));
}

} // namespace platform
