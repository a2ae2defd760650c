#pragma once

#include "support/QtPrinters.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// Points the documents folder (settings, databases, caches) at a fresh
// temporary folder for the life of the object.
class TempDocuments {
public:
    TempDocuments();
    ~TempDocuments();
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// A test fixture with its own documents folder.
class DocumentsTest : public ::testing::Test {
protected:
    TempDocuments documents;
};

// Puts an environment variable back as it was: unset when it was empty.
void restoreEnv(const char *name, const QByteArray &previous);

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value) : name_(name), previous_(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv() { restoreEnv(name_, previous_); }

private:
    const char *name_;
    QByteArray previous_;
};

// How long a test waits for what must happen: only a hang takes this long,
// however loaded the machine. Waits end as soon as the thing happens.
constexpr int kWaitLimitMs = 30000;

// Replaces the file's content; false when it could not be written whole.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs the event loop until the condition holds or the time runs out.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitLimitMs);

} // namespace testsupport
