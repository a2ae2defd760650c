/*
 * Holds the SQL text for the three tables of the local database (favourite cameras, watched
 * cameras and areas) and the deletes, inserts and selects run on them. The camera column list is
 * written once, in a macro shared by the inserts and the selects. Because of that, a row read back
 * comes out in the same column order it was bound in.
 */
#pragma once

// The statements of the local database "kelvora.db", word for word as the file
// has always been written and read: other versions of the client open the same
// file, so table and column names (spelling included) must not change. Every
// value reaches SQLite through a positional parameter, never through the text.

namespace db {

// This table has no key or unique constraint, so nothing here stops two equal rows from being
// stored. SQL_DEL_FAV is the statement that removes the rows sharing a camera's typeCode, cityId
// and varloId.
inline constexpr const char *SQL_CREATE_FAV =
    "create table if not exists fav (varloId text,puidAndChannelno text,puName text,isOnline text,"
    "playbackflag text,ptzlag text,vauptzadd text,vauptzport text,vaurtspadd text,vaurtspport text,"
    "oldName text,provincesId text,cityId text,countyId text,provincesName text,cityName text,"
    "countyName text,lable text,latitude text,longitude text,showflag text,highflag text,"
    "panoramaflag text,accessFlag text,rtspAddr text,typeCode text,typeName text,imgUrl text,"
    "thumUrl text,actionId text)";

// With AUTOINCREMENT, ids only grow and are never reused, even after deletes. So "order by id
// desc" returns rows newest first: rows with ids 1, 2 and 5 come back as 5, 2, 1.
inline constexpr const char *SQL_CREATE_HISTORY =
    "create table if not exists history (id INTEGER PRIMARY KEY AUTOINCREMENT,varloId text,"
    "puidAndChannelno text,puName text,isOnline text,playbackflag text,ptzlag text,vauptzadd text,"
    "vauptzport text,vaurtspadd text,vaurtspport text,oldName text,provincesId text,cityId text,"
    "countyId text,provincesName text,cityName text,countyName text,lable text,latitude text,"
    "longitude text,showflag text,highflag text,panoramaflag text,accessFlag text,rtspAddr text,"
    "typeCode text,typeName text,imgUrl text,thumUrl text,actionId text)";

// areaCode is the primary key, so inserting a second row with a code already present fails on the
// uniqueness constraint.
inline constexpr const char *SQL_CREATE_AREA =
    "create table if not exists area (areaCode text PRIMARY KEY,areaName text,parentCode text,"
    "areaType text,areaOrder text,latitiude text,longitude text)";

// The three parameters bind positionally as typeCode, cityId, varloId. An "=" against a bound NULL
// is never true, so a camera lacking any of the three matches no row. SQLite ignores identifier
// case, so "typecode" names the typeCode column.
inline constexpr const char *SQL_DEL_FAV = "delete from fav where typecode=? and cityId=? and varloId=?";
inline constexpr const char *SQL_DEL_HISTORY = "delete from history where typecode=? and cityId=? and varloId=?";
// Has no where clause, so it empties the whole area table.
inline constexpr const char *SQL_DEL_AREA = "delete from area";

// These are the 30 camera columns. Adjacent string literals join at compile time, so the inserts
// bind and the selects return values in exactly this order. Value i of an insert is column i of a
// select.
#define KELVORA_VARLO_COLUMNS                                                                          \
    "varloId,puidAndChannelno,puName,isOnline,playbackflag,ptzlag,vauptzadd,vauptzport,vaurtspadd,"    \
    "vaurtspport,oldName,provincesId,cityId,countyId,provincesName,cityName,countyName,lable,latitude," \
    "longitude,showflag,highflag,panoramaflag,accessFlag,rtspAddr,typeCode,typeName,imgUrl,thumUrl,"    \
    "actionId"

inline constexpr const char *SQL_INSERT_FAV =
    "insert into fav (" KELVORA_VARLO_COLUMNS ") values "
    "(?, ?, ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ";
inline constexpr const char *SQL_INSERT_HISTORY =
    "insert into history (" KELVORA_VARLO_COLUMNS ") values "
    "(?, ?, ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ";
inline constexpr const char *SQL_INSERT_AREA =
    "insert into area (areaCode,areaName,parentCode,areaType,areaOrder,latitiude,longitude) values "
    "(?,?,?,?,?,?,?) ";

// There is no order by, so rows come back in whatever order SQLite scans them.
inline constexpr const char *SQL_QUERY_FAV =
    "select " KELVORA_VARLO_COLUMNS " from fav where typeCode=? and cityId=?";
// The NOTYPECODE forms take only the cityId parameter, matching cameras of every type in the city.
inline constexpr const char *SQL_QUERY_FAV_NOTYPECODE =
    "select " KELVORA_VARLO_COLUMNS " from fav where cityId=?";
inline constexpr const char *SQL_QUERY_FAV_IDS = "select varloId from fav where typeCode=? and cityId=?";
inline constexpr const char *SQL_QUERY_FAV_IDS_NOTYPECODE = "select varloId from fav where cityId=?";
inline constexpr const char *SQL_QUERY_HISTORY =
    "select " KELVORA_VARLO_COLUMNS " from history where typeCode=? and cityId=? order by id desc";
inline constexpr const char *SQL_QUERY_HISTORY_NOTYPECODE =
    "select " KELVORA_VARLO_COLUMNS " from history where cityId=? order by id desc";

#undef KELVORA_VARLO_COLUMNS

// Selects six columns and leaves out areaOrder. A reader takes them by position: code, name,
// parent, type, latitude, longitude.
inline constexpr const char *SQL_QUERY_AREA_AREACODE =
    "select areaCode,areaName,parentCode,areaType,latitiude,longitude from area where areaCode=?";
inline constexpr const char *SQL_QUERY_AREA_AREANAME =
    "select areaCode,areaName,parentCode,areaType,latitiude,longitude from area where areaName=?";
// areaOrder is a text column, so sorting compares text: "10" sorts before "9".
inline constexpr const char *SQL_QUERY_AREA_NOPARENTCODE =
    "select areaCode,areaName,parentCode,areaType,latitiude,longitude from area where areaType=? "
    "order by areaOrder";
inline constexpr const char *SQL_QUERY_AREA =
    "select areaCode,areaName,parentCode,areaType,latitiude,longitude from area where areaType=? "
    "and parentCode=? order by areaOrder";
// count(areaCode) counts only rows whose areaCode is not NULL; tcount names the result column.
inline constexpr const char *SQL_COUNT_AREA = "select count(areaCode) as tcount from area";

} // namespace db
