#include "platform/foundation/Log.h"

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// What the calls write to the error output (the console).
template <class Calls> QString consoleOf(Calls calls)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("(no temporary file)");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    calls();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Lines below the default level reach the watchers (as every line does) but
// the console only when asked for with the logging rule.
TEST(LogTest, DebugLinesReachTheConsoleOnlyWhenAskedFor)
{
    QStringList watched;
    platform::Log::setWatcher([&](const QString &line) { watched << line; });
    const QString quiet = consoleOf([] {
        platform::Log::write(QStringLiteral("shown line"));
        platform::Log::debug(QStringLiteral("page 3"));
    });
    EXPECT_TRUE(quiet.contains(QStringLiteral("shown line"))) << quiet.toStdString();
    EXPECT_FALSE(quiet.contains(QStringLiteral("page 3"))) << quiet.toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("kelvora.debug.debug=true"));
    const QString asked = consoleOf([] { platform::Log::debug(QStringLiteral("page 4")); });
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(asked.contains(QStringLiteral("page 4"))) << asked.toStdString();

    platform::Log::setWatcher(nullptr);
    EXPECT_EQ(watched, (QStringList{"shown line", "page 3", "page 4"}));
}
