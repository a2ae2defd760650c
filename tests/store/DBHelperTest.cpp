/*
 * Tests DBHelper's SQLite store of favourite cameras, viewing history and areas, each starting
 * from the empty documents folder of testsupport::DocumentsTest. Each test writes through DBHelper
 * and checks the result through DBHelper's own queries, or through a separate connection from the
 * fixtures (openDirect, rowCount). That separate connection also puts triggers into the file to
 * make chosen inserts fail, and holds exclusive locks to make writes wait. The busy time-out is
 * static state shared by all tests: some tests shorten it and TearDown puts it back.
 */
#include "StoreFixtures.h"

#include "core/manager/CoreManager.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace storetest;

class DBHelperTest : public testsupport::DocumentsTest {
protected:
    // Restoring 5000 ms after every test keeps a shortened time-out from leaking into later tests,
    // even when a test fails before restoring it itself; OnTheMainThreadALockedFileFailsFast
    // asserts this value.
    void TearDown() override { DBHelper::setBusyTimeoutMs(5000); }
};

// The tables a client makes must be exactly those every other version of the
// file has: what `.schema` prints for them is compared with the statements.
TEST_F(DBHelperTest, SchemaOfANewFileMatchesTheStatements)
{
    Varlo v = camera("1");
    // One write to each of the three tables, so that all of them exist before the schema is read.
    ASSERT_TRUE(DBHelper::addFavVarlo(v));
    ASSERT_TRUE(DBHelper::addHistoryVarlo(v));
    ASSERT_TRUE(DBHelper::addAreas({area("350100", "福州")}));

    const QString columns = QStringLiteral(
        "varloId text,puidAndChannelno text,puName text,isOnline text,playbackflag text,ptzlag text,"
        "vauptzadd text,vauptzport text,vaurtspadd text,vaurtspport text,oldName text,provincesId text,"
        "cityId text,countyId text,provincesName text,cityName text,countyName text,lable text,latitude text,"
        "longitude text,showflag text,highflag text,panoramaflag text,accessFlag text,rtspAddr text,"
        "typeCode text,typeName text,imgUrl text,thumUrl text,actionId text");
    // Keyed by table name, so the QMap comparison does not depend on the order sqlite_master lists
    // tables; history differs from fav only by its leading AUTOINCREMENT id.
    const QMap<QString, QString> expected = {
        {"fav", "CREATE TABLE fav (" + columns + ")"},
        {"history", "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT," + columns + ")"},
        {"area", "CREATE TABLE area (areaCode text PRIMARY KEY,areaName text,parentCode text,areaType text,"
                 "areaOrder text,latitiude text,longitude text)"},
    };

    SQLite::Database db = openDirect();
    SQLite::Statement schema(db, "select name, sql from sqlite_master where type='table' order by name");
    QMap<QString, QString> actual;
    while (schema.executeStep())
        actual.insert(QString::fromStdString(schema.getColumn(0).getString()),
                      QString::fromStdString(schema.getColumn(1).getString()));
    actual.remove("sqlite_sequence"); // SQLite's own, made for AUTOINCREMENT
    EXPECT_EQ(actual, expected);

    // And as the sqlite3 shell's ".schema" prints it, where the shell is installed.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Without a sqlite3 executable only the shell half is skipped; the sqlite_master comparison
    // above has already run.
    if (shell.isEmpty())
        return;
    QProcess process;
    process.start(shell, {DBHelper::databasePath(), QStringLiteral(".schema")});
    ASSERT_TRUE(process.waitForFinished(testsupport::kWaitLimitMs));
    // The shell prints each statement on its own line ending in ';', which is why a ';' is
    // appended to each expected statement below.
    QStringList printed = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    printed.removeAll(QStringLiteral("CREATE TABLE sqlite_sequence(name,seq);"));
    QStringList wanted;
    for (const QString &sql : expected)
        wanted << sql + ';';
    // Both lists are sorted, so the order in which the shell prints tables is not relied on.
    printed.sort();
    wanted.sort();
    EXPECT_EQ(printed, wanted);
}

TEST_F(DBHelperTest, AddingTheSameCameraTwiceKeepsOneRowAndHistoryMovesItToTheTop)
{
    Varlo a = camera("1"), b = camera("2");
    ASSERT_TRUE(DBHelper::addFavVarlo(a));
    // The second add of the same camera replaces the first rather than adding a row beside it.
    ASSERT_TRUE(DBHelper::addFavVarlo(a));
    EXPECT_EQ(rowCount("fav"), 1);

    ASSERT_TRUE(DBHelper::addHistoryVarlo(a));
    ASSERT_TRUE(DBHelper::addHistoryVarlo(b));
    // History reads newest first: b was added after a, so "camera 2" leads.
    EXPECT_EQ(names(DBHelper::queryHistoryVarlo(std::nullopt, QStringLiteral("350100"))),
              QStringList({"camera 2", "camera 1"}));
    // Re-adding a moves it back to the top without making a second row, so the count below stays
    // 2.
    ASSERT_TRUE(DBHelper::addHistoryVarlo(a));
    EXPECT_EQ(names(DBHelper::queryHistoryVarlo(std::nullopt, QStringLiteral("350100"))),
              QStringList({"camera 1", "camera 2"}));
    EXPECT_EQ(rowCount("history"), 2);
}

// An unset key value is bound as NULL and matches nothing, so such a camera
// is stored again on each add: the long-standing behaviour of the file.
TEST_F(DBHelperTest, UnsetKeyValuesNeverMatchARemoval)
{
    struct Case {
        const char *what;
        // A pointer to member lets one loop body clear either key field in turn.
        Varlo::Text Varlo::*field;
    };
    for (const Case &c : {Case{"varloId", &Varlo::varloId}, Case{"typeCode", &Varlo::typeCode}}) {
        SCOPED_TRACE(c.what);
        // A new documents folder per case, so the two rows of the first case are not counted in
        // the second.
        testsupport::TempDocuments fresh;
        Varlo v = camera("7");
        v.*c.field = std::nullopt;
        ASSERT_TRUE(DBHelper::addFavVarlo(v));
        ASSERT_TRUE(DBHelper::addFavVarlo(v));
        // Two rows: the NULL key matches nothing, so the delete run by each add removes nothing.
        EXPECT_EQ(rowCount("fav"), 2);
        // The removal reports success even though it matched no row.
        EXPECT_TRUE(DBHelper::removeFavVarlo(v));
        EXPECT_EQ(rowCount("fav"), 2);
    }
}

TEST_F(DBHelperTest, QueriesFilterByCityAndOptionallyByKind)
{
    // a and b are in city 350100 with kinds 1 and 2; c has kind 1 but city 350200, so it never
    // appears in the 350100 queries.
    Varlo a = camera("1", "350100", "1"), b = camera("2", "350100", "2"), c = camera("3", "350200", "1");
    for (Varlo *v : {&a, &b, &c}) {
        ASSERT_TRUE(DBHelper::addFavVarlo(*v));
        ASSERT_TRUE(DBHelper::addHistoryVarlo(*v));
    }
    EXPECT_EQ(names(DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100"))),
              QStringList({"camera 1", "camera 2"}));
    EXPECT_EQ(names(DBHelper::queryFaveVarlo(QStringLiteral("2"), QStringLiteral("350100"))),
              QStringList({"camera 2"}));
    EXPECT_EQ(names(DBHelper::queryHistoryVarlo(std::nullopt, QStringLiteral("350100"))),
              QStringList({"camera 2", "camera 1"}));
    EXPECT_EQ(names(DBHelper::queryHistoryVarlo(QStringLiteral("1"), QStringLiteral("350100"))),
              QStringList({"camera 1"}));
    // With no city the query returns nothing rather than every row.
    EXPECT_TRUE(DBHelper::queryFaveVarlo(std::nullopt, std::nullopt).isEmpty());
}

TEST_F(DBHelperTest, StoredCameraComesBackWithoutPlayAddressOrTransientFields)
{
    // Quotes, a semicolon and a comment marker in the name: spliced into the SQL, they would break
    // the statement or drop the table.
    Varlo v = camera("9", "350100", "1", QStringLiteral("O'Brien \"cam\"; drop table fav; --"));
    v.rtspAddr = QStringLiteral("rtsp://127.0.0.1/live");
    v.latitude = std::nullopt;
    v.longitude = std::nullopt;
    v.isOnline = std::nullopt;
    v.userId = QStringLiteral("u1");
    v.netType = QStringLiteral("1");
    v.linkType = QStringLiteral("2");
    v.showPlayErrorFlag = QStringLiteral("1");
    v.highflag = QStringLiteral("1");
    ASSERT_TRUE(DBHelper::addFavVarlo(v));

    // The add writes back into the caller's record, turning its unset coordinates into empty
    // texts.
    EXPECT_EQ(v.latitude, QString()) << "the add fills the unset coordinates of the record it stores";
    EXPECT_EQ(v.longitude, QString());

    const QList<Varlo> back = DBHelper::queryFaveVarlo(QStringLiteral("1"), QStringLiteral("350100"));
    ASSERT_EQ(back.size(), 1);
    const Varlo &r = back.first();
    EXPECT_EQ(r.puName, v.puName) << "texts are bound, never spliced into the statement";
    // The play address and the transient fields are not stored: they come back empty or as fixed
    // values (netType "3", linkType "0", showPlayErrorFlag "0") whatever was set.
    EXPECT_EQ(r.rtspAddr, QString());
    EXPECT_EQ(r.isOnline, QString()) << "unset fields are stored as empty texts";
    EXPECT_EQ(r.highflag, QStringLiteral("1"));
    EXPECT_EQ(r.userId, QString());
    EXPECT_EQ(r.netType, QStringLiteral("3"));
    EXPECT_EQ(r.linkType, QStringLiteral("0"));
    EXPECT_EQ(r.showPlayErrorFlag, QStringLiteral("0"));
    // The favourite mark is not read back from the stored row.
    EXPECT_FALSE(r.isFaved);
}

TEST_F(DBHelperTest, FavouriteMarkFollowsSuccessfulWrites)
{
    Varlo v = camera("1");
    ASSERT_TRUE(DBHelper::addFavVarlo(v));
    // The mark is set only once the write has succeeded, and cleared only once the removal has.
    EXPECT_TRUE(v.isFaved);
    ASSERT_TRUE(DBHelper::removeFavVarlo(v));
    EXPECT_FALSE(v.isFaved);
    EXPECT_EQ(rowCount("fav"), 0);
}

// The insert of an add runs after its delete: when it fails the delete must be
// undone too, or re-adding a favourite would lose it.
TEST_F(DBHelperTest, FailedInsertAfterTheDeleteKeepsTheOldRow)
{
    Varlo old = camera("1", "350100", "1", QStringLiteral("kept"));
    ASSERT_TRUE(DBHelper::addFavVarlo(old));
    ASSERT_TRUE(DBHelper::addHistoryVarlo(old));
    {
        SQLite::Database db = openDirect();
        // The triggers are stored in the file, so DBHelper's own connection runs them; they abort
        // only inserts whose puName is 'refused'.
        for (const char *table : {"fav", "history"})
            db.exec(std::string("create trigger refuse_") + table + " before insert on " + table +
                    " when new.puName = 'refused' begin select raise(abort, 'refused'); end");
    }

    Varlo again = camera("1", "350100", "1", QStringLiteral("refused"));
    // Same id and kind as old, so the add's delete reaches "kept" before its insert is refused.
    EXPECT_FALSE(DBHelper::addFavVarlo(again));
    EXPECT_FALSE(again.isFaved) << "no mark for a favourite that was not stored";
    EXPECT_EQ(names(DBHelper::queryFaveVarlo(QStringLiteral("1"), QStringLiteral("350100"))), QStringList({"kept"}));

    // History follows the same rule: the refused insert leaves the earlier row in place.
    EXPECT_FALSE(DBHelper::addHistoryVarlo(again));
    EXPECT_EQ(names(DBHelper::queryHistoryVarlo(QStringLiteral("1"), QStringLiteral("350100"))), QStringList({"kept"}));
}

TEST_F(DBHelperTest, FailedAreaInsertKeepsTheOldTable)
{
    ASSERT_TRUE(DBHelper::addAreas({area("350100", "福州"), area("350200", "厦门")}));
    {
        SQLite::Database db = openDirect();
        db.exec("create trigger refuse_area before insert on area when new.areaName = 'refused' "
                "begin select raise(abort, 'refused'); end");
    }
    // Beijing would be inserted before the refused area; the count stays 2 and 110000 is absent,
    // so a replacement lands whole or not at all.
    EXPECT_FALSE(DBHelper::addAreas({area("110000", "北京"), area("120000", "refused")}));
    EXPECT_EQ(DBHelper::countAreas(), 2);
    EXPECT_TRUE(DBHelper::queryAreaByAreaCode(QStringLiteral("350200")).has_value());
    EXPECT_FALSE(DBHelper::queryAreaByAreaCode(QStringLiteral("110000")).has_value());
}

TEST_F(DBHelperTest, AreasAreReplacedWholeAndReadBackWithoutOrder)
{
    // Five areas with 350100 twice, so four rows are expected; two areas share the name 福州 to test
    // lookup by name.
    ASSERT_TRUE(DBHelper::addAreas({area("350200", "厦门", "350000", "2", "2"),
                                    area("350100", "福州", "350000", "2", "1"),
                                    area("350100", "duplicate", "350000", "2", "3"),
                                    area("350000", "福建", "0", "1", "1"),
                                    area("999999", "福州", "0", "3", "9")}));
    EXPECT_EQ(DBHelper::countAreas(), 4) << "of a repeated code the first area stays";

    const auto fz = DBHelper::queryAreaByAreaCode(QStringLiteral("350100"));
    ASSERT_TRUE(fz.has_value());
    EXPECT_EQ(fz->areaName, QStringLiteral("福州"));
    EXPECT_EQ(fz->parentCode, QStringLiteral("350000"));
    EXPECT_EQ(fz->areaType, QStringLiteral("2"));
    // The order is stored but not returned, and count stays 0 on the area read back.
    EXPECT_EQ(fz->areaOrder, QString()) << "the order is not read back";
    EXPECT_EQ(fz->count, 0);

    const auto byName = DBHelper::queryAreaByName(QStringLiteral("福州"));
    ASSERT_TRUE(byName.has_value());
    // Either area named 福州 is accepted, since the lookup promises no order among equal names.
    EXPECT_TRUE(byName->areaCode == QStringLiteral("350100") || byName->areaCode == QStringLiteral("999999"));
    EXPECT_FALSE(DBHelper::queryAreaByName(QStringLiteral("nowhere")).has_value());
    EXPECT_FALSE(DBHelper::queryAreaByAreaCode(std::nullopt).has_value());

    QStringList cities;
    // Type 2 under parent 350000 selects the two cities; 350100 is expected first although 厦门 was
    // added first.
    for (const Area &a : DBHelper::queryAreas(QStringLiteral("2"), QStringLiteral("350000")))
        cities << *a.areaName;
    EXPECT_EQ(cities, QStringList({"福州", "厦门"}));
    // A null parent with type 1 finds the single province.
    EXPECT_EQ(DBHelper::queryAreas(QStringLiteral("1"), std::nullopt).size(), 1);

    // An empty list empties the table and still counts as success.
    ASSERT_TRUE(DBHelper::addAreas({}));
    EXPECT_EQ(DBHelper::countAreas(), 0);
}

TEST_F(DBHelperTest, NewFileHasNothingAndRemovalsSucceed)
{
    Varlo v = camera("1");
    v.isFaved = true;
    // Removing from a file with no rows succeeds and clears the mark.
    EXPECT_TRUE(DBHelper::removeFavVarlo(v));
    EXPECT_FALSE(v.isFaved);
    EXPECT_TRUE(DBHelper::removeHistoryVarlo(v));
    EXPECT_TRUE(DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100")).isEmpty());
    EXPECT_TRUE(DBHelper::queryHistoryVarlo(QStringLiteral("1"), QStringLiteral("350100")).isEmpty());
    EXPECT_FALSE(DBHelper::queryAreaByName(QStringLiteral("福州")).has_value());
    EXPECT_TRUE(DBHelper::queryAreas(QStringLiteral("1"), std::nullopt).isEmpty());
    EXPECT_EQ(DBHelper::countAreas(), 0);
}

TEST_F(DBHelperTest, FileThatCannotBeOpenedChangesNothing)
{
    // A folder where the file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir(documents.path()).mkdir(QStringLiteral("kelvora.db")));
    QStringList log;
    // The watcher collects log lines so the open failure can be checked; it is reset before the
    // check because it holds a reference to this local list.
    platform::Log::setWatcher([&](const QString &line) { log << line; });

    Varlo v = camera("1");
    EXPECT_FALSE(DBHelper::addFavVarlo(v));
    EXPECT_FALSE(v.isFaved);
    v.isFaved = true;
    EXPECT_FALSE(DBHelper::removeFavVarlo(v));
    // A failed removal leaves the mark as it was.
    EXPECT_TRUE(v.isFaved);
    EXPECT_FALSE(DBHelper::addAreas({area("350100", "福州")}));
    EXPECT_TRUE(DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100")).isEmpty());
    EXPECT_EQ(DBHelper::countAreas(), 0);
    platform::Log::setWatcher(nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not open db.")));
}

// Another connection holding the file: a write waits for it, and gives up
// whole when it is held longer than the busy time-out.
TEST_F(DBHelperTest, LockedFileIsWaitedForThenGivenUpWhole)
{
    Varlo first = camera("1");
    ASSERT_TRUE(DBHelper::addFavVarlo(first));

    SQLite::Database holder = openDirect();
    // The separate connection keeps the exclusive lock until it commits.
    holder.exec("begin exclusive");
    // A 50 ms time-out makes this write give up quickly while the lock is held.
    DBHelper::setBusyTimeoutMs(50);
    Varlo second = camera("2");
    EXPECT_FALSE(DBHelper::addFavVarlo(second));
    EXPECT_FALSE(second.isFaved);

    DBHelper::setBusyTimeoutMs(5000);
    // The releaser commits after 100 ms, well inside the restored 5000 ms time-out.
    QThread *releaser = QThread::create([&holder] {
        QThread::msleep(100);
        holder.exec("commit");
    });
    // Only a worker thread waits the whole busy time-out.
    bool stored = false;
    // The write runs on a worker thread, which waits the whole time-out; on the main thread it
    // would give up early.
    QThread *writer = QThread::create([&] { stored = DBHelper::addFavVarlo(second); });
    releaser->start();
    writer->start();
    // Both threads are joined before they are deleted, since their lambdas hold references to
    // locals of this test.
    writer->wait();
    releaser->wait();
    delete writer;
    delete releaser;
    EXPECT_TRUE(stored);
    EXPECT_EQ(rowCount("fav"), 2);
}

// The window must not freeze behind another process holding the file: on the
// main thread a store call gives up within a fraction of the busy time-out,
// and fails as any failed write does. (Half the time-out, however loaded the
// machine: only a call that waited the whole time-out takes that long.)
TEST_F(DBHelperTest, OnTheMainThreadALockedFileFailsFast)
{
    Varlo kept = camera("1");
    ASSERT_TRUE(DBHelper::addFavVarlo(kept));
    // With the default back, the bound checked below is 2500 ms.
    ASSERT_EQ(DBHelper::busyTimeoutMs(), 5000);

    SQLite::Database holder = openDirect();
    holder.exec("begin exclusive");
    QElapsedTimer timer;
    // Each call checks both its failure result and that the favourite mark is unchanged.
    const struct {
        const char *what;
        std::function<bool()> call;
    } calls[] = {
        {"add", [] { Varlo v = camera("2"); return !DBHelper::addFavVarlo(v) && !v.isFaved; }},
        {"remove", [&kept] { return !DBHelper::removeFavVarlo(kept) && kept.isFaved; }},
        {"query", [] { return DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100")).isEmpty(); }},
        {"marks", [] {
             QList<Varlo> list{camera("1")};
             // camera 1 is stored, but with the file locked varloSetFav cannot read the favourites
             // and leaves it unmarked.
             CoreManager::varloSetFav(list, std::nullopt, QStringLiteral("350100"));
             return !list[0].isFaved;
         }},
    };
    for (const auto &c : calls) {
        timer.start();
        EXPECT_TRUE(c.call()) << c.what;
        // The timer restarts for each call, so each call is held to the bound on its own.
        EXPECT_LT(timer.elapsed(), DBHelper::busyTimeoutMs() / 2) << c.what;
    }
    holder.exec("commit");
    // Only kept remains: the failed add of camera 2 stored nothing.
    EXPECT_EQ(rowCount("fav"), 1);
    // Once the lock is released, the same removal that failed above succeeds.
    EXPECT_TRUE(DBHelper::removeFavVarlo(kept));
}

TEST_F(DBHelperTest, ManyThreadsWritingAtOnceAllLand)
{
    std::atomic<int> failures{0};
    QList<QThread *> threads;
    // Four threads of 20 cameras each, with ids t*100+i (0–19, 100–119, 200–219, 300–319), so no
    // two adds share a key and 80 rows are expected per table.
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t, &failures] {
            for (int i = 0; i < 20; ++i) {
                Varlo v = camera(QString::number(t * 100 + i));
                // Atomic, since several threads can count a failure at the same time.
                if (!DBHelper::addFavVarlo(v) || !DBHelper::addHistoryVarlo(v))
                    ++failures;
                // Reads are interleaved with the writes; their results are ignored, and only the
                // writes' success is checked.
                DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100"));
            }
        });
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rowCount("fav"), 80);
    EXPECT_EQ(rowCount("history"), 80);
}
