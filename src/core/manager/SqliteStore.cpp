/*
 * Holds the helpers that every feedback store operation uses. open creates a short-lived SQLite
 * connection, and its busy timeout is capped on the main thread. write runs a caller's statements
 * in one exclusive transaction that commits only if none throws. columnText and bindText map SQL
 * NULL to unset optional text and back.
 */
#include "core/manager/SqliteStore.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>

namespace sqlitestore {

int busyTimeoutOnThisThread(int busyTimeoutMs)
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object no thread counts as the main one and no cap applies. On the
    // main thread a request for 5000 ms becomes min(5000, 50) = 50.
    if (app && QThread::currentThread() == app->thread())
        return std::min(busyTimeoutMs, kMainThreadBusyTimeoutMs);
    return busyTimeoutMs;
}

std::unique_ptr<SQLite::Database> open(const QString &path, int busyTimeoutMs)
{
    try {
        // encodeName converts the path to the platform's file-name encoding before SQLite sees it.
        // Both failing to open and failing to create end in the catch below.
        return std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                  busyTimeoutOnThisThread(busyTimeoutMs));
    } catch (const std::exception &) {
        platform::Log::write(QStringLiteral("Could not open db."));
        return nullptr;
    }
}

bool write(const QString &path, int busyTimeoutMs, const QString &what,
           const std::function<void(SQLite::Database &)> &work)
{
    const auto database = open(path, busyTimeoutMs);
    if (!database)
        return false;
    try {
        // If anything below throws, the Transaction is destroyed without commit and rolls back.
        // Exclusive locking makes other connections wait, up to their busy timeout, until the
        // transaction ends.
        SQLite::Transaction transaction(*database, SQLite::TransactionBehavior::EXCLUSIVE);
        work(*database);
        transaction.commit();
        return true;
    } catch (const std::exception &e) {
        // what names the kind of data in the log line, for example "A feedback item was not
        // written: …".
        platform::Log::write(QStringLiteral("%1 was not written: %2").arg(what, QString::fromUtf8(e.what())));
        return false;
    }
}

Text columnText(SQLite::Statement &statement, const char *name)
{
    const SQLite::Column column = statement.getColumn(name);
    if (column.isNull())
        return std::nullopt;
    // Column text is read as std::string and decoded as UTF-8 by fromStdString.
    return QString::fromStdString(column.getString());
}

void bindText(SQLite::Statement &statement, int index, const Text &value)
{
    // Unset text binds NULL, whereas set but empty text binds ''.
    if (value)
        statement.bind(index, value->toStdString());
    else
        statement.bind(index);
}

} // namespace sqlitestore
