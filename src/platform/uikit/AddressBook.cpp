#include "platform/uikit/AddressBook.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>


namespace platform {


QList<ABPerson> AddressBook::peopleOfVCardFolder(const QString &folder)
{
    QList<ABPerson> people;
    if (folder.isEmpty())
        return people;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable,
                                            QDir::Name);
    // An address book is small: a huge file is not one and is left alone, and
    // a folder of more files, or more bytes, than any address book holds is
    // read only so far, in name order.
    constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
    qint64 bytesLeft = kMaxFolderBytes;
    qsizetype filesRead = 0;
    for (const QString &name : files) {
        if (filesRead == kMaxFolderFiles || bytesLeft <= 0) {
            Log::write(QStringLiteral("Address book: only the first %1 vCard files (%2 MB) of %3 are read")
                           .arg(filesRead).arg((kMaxFolderBytes - bytesLeft) >> 20).arg(folder));
            break;
        }
        if (const std::optional<QByteArray> bytes =
                readRegularFile(dir.filePath(name), std::min(kMaxFileSize, bytesLeft))) {
            ++filesRead;
            bytesLeft -= bytes->size();
            people += readVCards(*bytes);
        }
    }
    return people;
}

QList<ABPerson> AddressBook::people()
{
    // The session's books are asked on a thread of their own, waited for only
    // so long: not every library call on the way gives up when asked to, and a
    // service that never answers must not keep the address book from the user.
    // A late answer is dropped with the thread when it comes.
    constexpr std::chrono::seconds kSessionDeadline{12};
    auto answer = std::make_shared<std::promise<std::optional<QList<ABPerson>>>>();
    std::future<std::optional<QList<ABPerson>>> books = answer->get_future();
    std::thread([answer] { answer->set_value(readEdsAddressBooks()); }).detach();
    if (books.wait_for(kSessionDeadline) == std::future_status::ready)
        if (std::optional<QList<ABPerson>> people = books.get())
            return *people;
    return peopleOfVCardFolder(qEnvironmentVariable("KELVORA_CONTACTS_DIR"));
}

} // namespace platform
