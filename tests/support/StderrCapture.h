#pragma once

// What a process writes to stderr while one of these lives, sent into a file
// of its own (a library that prints may write gigabytes: they are counted on
// disk, not held).
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class StderrCapture {
public:
    explicit StderrCapture(const QString &path) : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Puts stderr back (the first time); the bytes written to it meanwhile.
    qint64 restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        struct stat info {};
        return ::stat(QFile::encodeName(path_).constData(), &info) == 0 ? qint64(info.st_size) : 0;
    }

    // The first bytes written.
    QByteArray head(qint64 bytes) const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
    }

private:
    QString path_;
    int saved_ = -1;
};

} // namespace testsupport
