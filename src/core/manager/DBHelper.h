#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct Area;
struct Varlo;

// The client's local data in one SQLite file, "kelvora.db" in the documents
// folder: favourite cameras (table fav), the cameras the user chose to watch
// (table history) and the provinces and cities (table area).
//
// Every operation opens the file, works in one exclusive transaction or runs one
// query, and closes it again; nothing lives on between calls, so any thread may
// call any operation. A write either happens whole or not at all: when one of
// its statements fails the transaction is rolled back and the operation says NO.
// A file locked by another connection is waited for (busyTimeoutMs; on the
// main thread at most 50 ms) before the operation gives up. Failures are not shown to anyone: reads give empty lists,
// nothing or 0.
class DBHelper {
public:
    // Stores the camera as a favourite, replacing an equal row (same typeCode,
    // cityId and varloId). The camera is marked isFaved only once the row is in.
    static bool addFavVarlo(Varlo &varlo);
    // Removes the camera from the favourites; the mark goes once that is done.
    static bool removeFavVarlo(Varlo &varlo);
    // The favourites of the city, of one kind or (no type code) of all kinds,
    // in the table's order.
    static QList<Varlo> queryFaveVarlo(const std::optional<QString> &typeCode,
                                       const std::optional<QString> &cityCode);
    // Only their ids: what the favourite marks of a list need.
    static QSet<QString> queryFaveVarloIds(const std::optional<QString> &typeCode,
                                           const std::optional<QString> &cityCode);

    // Records the camera as the newest entry of its city's history.
    static bool addHistoryVarlo(Varlo &varlo);
    static bool removeHistoryVarlo(Varlo &varlo);
    // The history of the city, newest first.
    static QList<Varlo> queryHistoryVarlo(const std::optional<QString> &typeCode,
                                          const std::optional<QString> &cityCode);

    // Replaces the table area by the list. Of several areas with one code the
    // first is kept.
    static bool addAreas(const QList<Area> &areas);
    static std::optional<Area> queryAreaByAreaCode(const std::optional<QString> &areaCode);
    // The first area of that name.
    static std::optional<Area> queryAreaByName(const std::optional<QString> &areaName);
    // The areas of a type (and of a parent, when one is given) by their order.
    static QList<Area> queryAreas(const std::optional<QString> &areaType,
                                  const std::optional<QString> &parentCode);
    static int countAreas();

    // The database file.
    static QString databasePath();

    // How long an operation waits for a file that another connection holds.
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int ms);
};
