#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <memory>
#include <optional>

// How both database files are used: every operation opens the file, works in
// one exclusive transaction or one query, and closes it again.
namespace sqlitestore {

using Text = std::optional<QString>;

// A file held by another connection is waited for at most this long on the
// main thread, whatever the caller asks: the window must not freeze behind
// another process's lock. Such a call fails as any failed write does.
constexpr int kMainThreadBusyTimeoutMs = 50;
int busyTimeoutOnThisThread(int busyTimeoutMs);

// Opens the file, creating it when missing. A file that cannot be opened is
// logged as "Could not open db." and gives nothing.
std::unique_ptr<SQLite::Database> open(const QString &path, int busyTimeoutMs);

// Runs the work inside one exclusive transaction: a failure of any statement
// (or of the BEGIN or the COMMIT) rolls all of it back and gives false.
bool write(const QString &path, int busyTimeoutMs, const QString &what,
           const std::function<void(SQLite::Database &)> &work);

// A column's text by name; NULL is unset.
Text columnText(SQLite::Statement &statement, const char *name);

// An unset value is bound as NULL, which no comparison of a where clause matches.
void bindText(SQLite::Statement &statement, int index, const Text &value);

} // namespace sqlitestore
