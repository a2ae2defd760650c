/*
 * Builds Varlo and Area records with defaults, for tests to store and compare. It also opens the
 * client's SQLite file directly to count rows, and lists camera names with a marker for unset
 * ones.
 */
#pragma once

#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/manager/DBHelper.h"
#include "support/TempDocuments.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

namespace storetest {

// An empty name becomes "camera " plus the id, so each camera gets a distinct name by default.
inline Varlo camera(const QString &id, const QString &city = QStringLiteral("350100"),
                    const QString &type = QStringLiteral("1"), const QString &name = QString())
{
    Varlo v = Varlo::init();
    v.varloId = id;
    v.cityId = city;
    v.typeCode = type;
    v.puName = name.isEmpty() ? QStringLiteral("camera ") + id : name;
    return v;
}

// The parameters come in the order parent, type, order; callers that pass five arguments must keep
// that order.
inline Area area(const QString &code, const QString &name, const QString &parent = QStringLiteral("350000"),
                 const QString &type = QStringLiteral("2"), const QString &order = QStringLiteral("1"))
{
    Area a = Area::init();
    a.areaCode = code;
    a.areaName = name;
    a.parentCode = parent;
    a.areaType = type;
    a.areaOrder = order;
    return a;
}

// A second connection to the client's database file, for looking inside it and
// for doing to it what another process might.
inline SQLite::Database openDirect()
{
    // OPEN_CREATE makes an empty database file when none exists yet.
    return SQLite::Database(DBHelper::databasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

inline int rowCount(const char *table)
{
    SQLite::Database db = openDirect();
    // A table the client has not created yet counts as zero rows rather than failing the query.
    if (!db.tableExists(table))
        return 0;
    return db.execAndGet(std::string("select count(*) from ") + table).getInt();
}

inline QStringList names(const QList<Varlo> &list)
{
    QStringList out;
    for (const Varlo &v : list)
        out << v.puName.value_or(QStringLiteral("<unset>"));
    return out;
}

} // namespace storetest
