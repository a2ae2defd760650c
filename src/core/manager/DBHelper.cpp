/*
 * Keeps favourites, history and the area table in one SQLite file in the documents folder. It
 * opens a new connection for each read and write, with a shared busy timeout. Camera rows map to
 * Varlo fields through one column table used both to bind inserts, by position, and to read rows,
 * by column name. Reads return a stated empty value when the file cannot be opened or any step
 * throws. Only the add calls create the fav and history tables, so reads and removals treat a
 * missing table as empty.
 */
#include "core/manager/DBHelper.h"

#include "core/manager/SqliteStore.h"

#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/manager/DBStatements.h"
#include "core/utils/FieldTable.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSet>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

using namespace db;

namespace {

using sqlitestore::bindText;
using sqlitestore::columnText;

using Text = std::optional<QString>;

// Milliseconds a connection waits on a locked file; atomic because the store may be used from any
// thread, and the value is read at each open.
std::atomic<int> busyTimeout{5000};

// The camera columns of fav and history, in table order, with the field each holds.
constexpr int kRtspAddrColumn = 24;
// kRtspAddrColumn must stay the place of the rtspAddr entry (24, counting from 0), because
// bindVarloRow writes an empty text there whatever the camera holds. isFaved, userId, netType,
// linkType and showPlayErrorFlag have no column here.
const std::array<TextField<Varlo>, 30> kVarloColumns = {{
    {"varloId", &Varlo::varloId},
    {"puidAndChannelno", &Varlo::puidAndChannelno},
    {"puName", &Varlo::puName},
    {"isOnline", &Varlo::isOnline},
    {"playbackflag", &Varlo::playbackflag},
    {"ptzlag", &Varlo::ptzlag},
    {"vauptzadd", &Varlo::vauptzadd},
    {"vauptzport", &Varlo::vauptzport},
    {"vaurtspadd", &Varlo::vaurtspadd},
    {"vaurtspport", &Varlo::vaurtspport},
    {"oldName", &Varlo::oldName},
    {"provincesId", &Varlo::provincesId},
    {"cityId", &Varlo::cityId},
    {"countyId", &Varlo::countyId},
    {"provincesName", &Varlo::provincesName},
    {"cityName", &Varlo::cityName},
    {"countyName", &Varlo::countyName},
    {"lable", &Varlo::lable},
    {"latitude", &Varlo::latitude},
    {"longitude", &Varlo::longitude},
    {"showflag", &Varlo::showflag},
    {"highflag", &Varlo::highflag},
    {"panoramaflag", &Varlo::panoramaflag},
    {"accessFlag", &Varlo::accessFlag},
    {"rtspAddr", &Varlo::rtspAddr},
    {"typeCode", &Varlo::typeCode},
    {"typeName", &Varlo::typeName},
    {"imgUrl", &Varlo::imgUrl},
    {"thumUrl", &Varlo::thumUrl},
    {"actionId", &Varlo::actionId},
}};

// A play address is never kept, and the coordinates are never written unset.
void vaildVarlo(Varlo &varlo)
{
    // Only unset fields change, and the caller's own record is the one changed; a play address
    // that is set stays on the record and is dropped at bind time instead.
    for (Text *field : {&varlo.rtspAddr, &varlo.latitude, &varlo.longitude}) {
        if (!*field)
            *field = QString();
    }
}

// The 30 values of a camera row: unset fields as empty texts, no play address.
void bindVarloRow(SQLite::Statement &statement, const Varlo &varlo)
{
    for (int i = 0; i < int(kVarloColumns.size()); ++i) {
        const Text &value = varlo.*kVarloColumns[i].field;
        // For example, a camera with a play address and an unset cityName binds empty texts at
        // places 25 (rtspAddr) and 16 (cityName).
        const QString text = (i == kRtspAddrColumn || !value) ? QString() : *value;
        // SQLite places count from 1, so entry i goes to place i+1; the insert statements must
        // list their columns in the table's order for this to line up.
        statement.bind(i + 1, text.toStdString());
    }
}

void bindVarloKey(SQLite::Statement &statement, const Varlo &varlo)
{
    // A row is keyed by kind, city and id, in this order, which both delete statements must
    // follow.
    bindText(statement, 1, varlo.typeCode);
    bindText(statement, 2, varlo.cityId);
    bindText(statement, 3, varlo.varloId);
}

Varlo readVarlo(SQLite::Statement &statement)
{
    // Starting from init() leaves the fields without a column at their defaults, netType "3" among
    // them.
    Varlo varlo = Varlo::init();
    readFields(varlo, kVarloColumns, [&](const char *name) { return columnText(statement, name); });
    return varlo;
}

// areaOrder is written by addAreas but is not among the columns read back into an Area.
const TextField<Area> kAreaColumns[] = {
    {"areaCode", &Area::areaCode}, {"areaName", &Area::areaName},   {"parentCode", &Area::parentCode},
    {"areaType", &Area::areaType}, {"latitiude", &Area::latitiude}, {"longitude", &Area::longitude},
};

Area readArea(SQLite::Statement &statement)
{
    Area area = Area::init();
    readFields(area, kAreaColumns, [&](const char *name) { return columnText(statement, name); });
    return area;
}

std::unique_ptr<SQLite::Database> openDatabase()
{
    // Null when the file cannot be opened; each caller owns its connection, and the connection
    // closes when the pointer goes.
    return sqlitestore::open(DBHelper::databasePath(), busyTimeout.load());
}

// One write: its statements run inside one exclusive transaction, and a failure
// of any of them (or of the BEGIN or the COMMIT) rolls all of them back.
bool runWrite(const char *what, const std::function<void(SQLite::Database &)> &work)
{
    return sqlitestore::write(DBHelper::databasePath(), busyTimeout.load(), QLatin1String(what), work);
}

// One query. A table that is not there yet (only the adds create theirs) reads
// as an empty one.
template <typename Result>
Result runRead(Result nothing, const std::function<Result(SQLite::Database &)> &work)
{
    const auto database = openDatabase();
    // A file that cannot be opened gives the same empty value as a failed query, so callers cannot
    // tell the two apart.
    if (!database)
        return nothing;
    try {
        return work(*database);
    } catch (const std::exception &) {
        return nothing;
    }
}

QList<Varlo> queryVarlos(const char *withType, const char *withoutType, const Text &typeCode, const Text &cityCode)
{
    return runRead<QList<Varlo>>({}, [&](SQLite::Database &database) {
        // With no kind, the statement without the type filter is used, and the city moves from
        // place 2 to place 1.
        SQLite::Statement query(database, typeCode ? withType : withoutType);
        if (typeCode) {
            bindText(query, 1, typeCode);
            bindText(query, 2, cityCode);
        } else {
            bindText(query, 1, cityCode);
        }
        QList<Varlo> list;
        // The list keeps the statement's row order; nothing is sorted here.
        while (query.executeStep())
            list.append(readVarlo(query));
        return list;
    });
}

bool addVarlo(const char *create, const char *remove, const char *insert, Varlo &varlo)
{
    // The record is changed before the write is tried, so even a failed write leaves unset play
    // address and coordinates as empty texts.
    vaildVarlo(varlo);
    // The row that is written is this copy, taken after that change.
    const Varlo row = varlo;
    return runWrite("A camera", [&](SQLite::Database &database) {
        // Creating the table on each add is what lets reads and removals meet a file without it.
        database.exec(create);
        // Deleting any row with the same kind, city and id first makes an add replace an earlier
        // one rather than store a second. The insert runs in the same write, so a failed insert
        // keeps the old row.
        SQLite::Statement del(database, remove);
        bindVarloKey(del, row);
        del.exec();
        SQLite::Statement ins(database, insert);
        bindVarloRow(ins, row);
        ins.exec();
    });
}

bool removeVarlo(const char *table, const char *remove, const Varlo &varlo)
{
    return runWrite("A removal", [&](SQLite::Database &database) {
        // Only the adds create their table: on a file without it there is nothing to remove.
        if (!database.tableExists(table))
            return;
        SQLite::Statement del(database, remove);
        bindVarloKey(del, varlo);
        del.exec();
    });
}

} // namespace

QString DBHelper::databasePath()
{
    // Every connection, for reads and writes alike, opens the file by this path.
    return platform::documentsPath(QStringLiteral("kelvora.db"));
}

int DBHelper::busyTimeoutMs()
{
    return busyTimeout.load();
}

void DBHelper::setBusyTimeoutMs(int ms)
{
    // Takes effect at the next open; connections already open keep the timeout they were given.
    busyTimeout.store(ms);
}

bool DBHelper::addFavVarlo(Varlo &varlo)
{
    const bool stored = addVarlo(SQL_CREATE_FAV, SQL_DEL_FAV, SQL_INSERT_FAV, varlo);
    // The mark is set only after a write that succeeded, so on failure isFaved keeps its old
    // value.
    if (stored)
        varlo.isFaved = true;
    return stored;
}

bool DBHelper::removeFavVarlo(Varlo &varlo)
{
    const bool removed = removeVarlo("fav", SQL_DEL_FAV, varlo);
    if (removed)
        varlo.isFaved = false;
    return removed;
}

QList<Varlo> DBHelper::queryFaveVarlo(const std::optional<QString> &typeCode, const std::optional<QString> &cityCode)
{
    return queryVarlos(SQL_QUERY_FAV, SQL_QUERY_FAV_NOTYPECODE, typeCode, cityCode);
}

QSet<QString> DBHelper::queryFaveVarloIds(const std::optional<QString> &typeCode,
                                          const std::optional<QString> &cityCode)
{
    return runRead<QSet<QString>>({}, [&](SQLite::Database &database) {
        SQLite::Statement query(database, typeCode ? SQL_QUERY_FAV_IDS : SQL_QUERY_FAV_IDS_NOTYPECODE);
        // With a kind, the kind takes place 1 and the city place 2; without one, the city takes
        // place 1. For example, typeCode "2" and cityCode "10" bind "2" then "10".
        bindText(query, 1, typeCode ? typeCode : cityCode);
        if (typeCode)
            bindText(query, 2, cityCode);
        QSet<QString> ids;
        while (query.executeStep())
            if (const Text id = columnText(query, "varloId"))
                ids.insert(*id);
        return ids;
    });
}

bool DBHelper::addHistoryVarlo(Varlo &varlo)
{
    // History adds take the same path as favourites, with the same replace-by-key, but leave
    // isFaved alone.
    return addVarlo(SQL_CREATE_HISTORY, SQL_DEL_HISTORY, SQL_INSERT_HISTORY, varlo);
}

bool DBHelper::removeHistoryVarlo(Varlo &varlo)
{
    return removeVarlo("history", SQL_DEL_HISTORY, varlo);
}

QList<Varlo> DBHelper::queryHistoryVarlo(const std::optional<QString> &typeCode, const std::optional<QString> &cityCode)
{
    return queryVarlos(SQL_QUERY_HISTORY, SQL_QUERY_HISTORY_NOTYPECODE, typeCode, cityCode);
}

bool DBHelper::addAreas(const QList<Area> &areas)
{
    return runWrite("The area list", [&](SQLite::Database &database) {
        database.exec(SQL_CREATE_AREA);
        // The table is emptied and refilled within one write, so a failure anywhere leaves the old
        // areas in place.
        database.exec(SQL_DEL_AREA);
        SQLite::Statement insert(database, SQL_INSERT_AREA);
        // A code the list repeats would break the primary key; its first area stays.
        QSet<QString> codes;
        for (const Area &area : areas) {
            // Only set codes are checked for repeats, and every area without a code is inserted.
            // For example, codes "1", "2", "1" insert the first two areas.
            if (area.areaCode) {
                if (codes.contains(*area.areaCode))
                    continue;
                codes.insert(*area.areaCode);
            }
            bindText(insert, 1, area.areaCode);
            bindText(insert, 2, area.areaName);
            bindText(insert, 3, area.parentCode);
            bindText(insert, 4, area.areaType);
            bindText(insert, 5, area.areaOrder);
            bindText(insert, 6, area.latitiude);
            bindText(insert, 7, area.longitude);
            insert.exec();
            // reset lets the one prepared insert run again with the next area's values.
            insert.reset();
        }
    });
}

std::optional<Area> DBHelper::queryAreaByAreaCode(const std::optional<QString> &areaCode)
{
    return runRead<std::optional<Area>>(std::nullopt, [&](SQLite::Database &database) {
        SQLite::Statement query(database, SQL_QUERY_AREA_AREACODE);
        bindText(query, 1, areaCode);
        std::optional<Area> last;
        // Every match is read and the last one is kept, so if rows share a code the last in the
        // statement's order wins; no match gives nothing.
        while (query.executeStep())
            last = readArea(query);
        return last;
    });
}

std::optional<Area> DBHelper::queryAreaByName(const std::optional<QString> &areaName)
{
    return runRead<std::optional<Area>>(std::nullopt, [&](SQLite::Database &database) -> std::optional<Area> {
        SQLite::Statement query(database, SQL_QUERY_AREA_AREANAME);
        bindText(query, 1, areaName);
        // Only the first row that matches the name is taken.
        if (query.executeStep())
            return readArea(query);
        return std::nullopt;
    });
}

QList<Area> DBHelper::queryAreas(const std::optional<QString> &areaType, const std::optional<QString> &parentCode)
{
    return runRead<QList<Area>>({}, [&](SQLite::Database &database) {
        // With no parent, the statement without that filter is used; the type takes place 1 either
        // way.
        SQLite::Statement query(database, parentCode ? SQL_QUERY_AREA : SQL_QUERY_AREA_NOPARENTCODE);
        bindText(query, 1, areaType);
        if (parentCode)
            bindText(query, 2, parentCode);
        QList<Area> list;
        while (query.executeStep())
            list.append(readArea(query));
        return list;
    });
}

int DBHelper::countAreas()
{
    return runRead<int>(0, [](SQLite::Database &database) {
        SQLite::Statement query(database, SQL_COUNT_AREA);
        // A query that returns no row reads as 0, the same as a missing table or a file that
        // cannot be opened.
        if (!query.executeStep())
            return 0;
        // The count is read by the column name tcount, which SQL_COUNT_AREA must keep.
        return query.getColumn("tcount").getInt();
    });
}
