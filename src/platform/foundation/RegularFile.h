#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// A file named from outside (a setting, a folder a person points at) is read
// only when it is a regular file of at most maxSize bytes. A device, a FIFO or
// a socket, behind a link or not, is never opened: one gives bytes for ever,
// another holds its reader until someone writes.

// The file opened for reading, or nothing.
std::unique_ptr<QFile> openRegularFile(const QString &path, qint64 maxSize);

// The file's bytes, or nothing (also when it grew past the limit meanwhile).
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize);

} // namespace platform
