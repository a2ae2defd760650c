#include "platform/uikit/AddressBook.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The bytes of a regular file of at most maxSize bytes; nothing for anything
// else. A device, a FIFO or a socket, behind a link or not, is never read: one
// gives bytes for ever, another holds its reader until someone writes.
std::optional<QByteArray> readSmallRegularFile(const QString &path, qint64 maxSize)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return std::nullopt;
    // Should the file be swapped for a FIFO after the look above, opening it
    // does not wait for a writer, and the second look refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // A file that grew past the limit since is left alone too.
    QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize)
        return std::nullopt;
    return bytes;
}

} // namespace

QList<ABPerson> AddressBook::peopleOfVCardFolder(const QString &folder)
{
    QList<ABPerson> people;
    if (folder.isEmpty())
        return people;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable,
                                            QDir::Name);
    for (const QString &name : files) {
        // An address book is small; a huge file is not one and is left alone.
        constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
        if (const std::optional<QByteArray> bytes = readSmallRegularFile(dir.filePath(name), kMaxFileSize))
            people += readVCards(*bytes);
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
