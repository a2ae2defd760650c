#include "StoreFixtures.h"

#include "core/manager/CoreManager.h"
#include "api/PlatformServer.h"
#include "platform/foundation/Log.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace storetest;
using standin::PlatformServer;

// The facade against the stand-in platform server on 127.0.0.1, with a fresh
// documents folder (settings and "kelvora.db") for each test. One server serves
// the suite: stopping it waits out the client's kept-alive connections.
class CoreManagerTest : public testsupport::DocumentsTest {
protected:
    // start(0) lets the system pick a free port. If starting fails, the port stays 0, which every
    // SetUp asserts against.
    static void SetUpTestSuite()
    {
        serverOfSuite = new PlatformServer;
        serverOfSuite->start(0);
    }
    // Deleting the server stops it once, after the last test of the suite.
    static void TearDownTestSuite()
    {
        delete serverOfSuite;
        serverOfSuite = nullptr;
    }
    // Clearing the recorded requests means requestsTo sees only this test's requests. The table is
    // rewritten because the documents folder is new for each test.
    void SetUp() override
    {
        ASSERT_NE(server.port(), 0);
        server.clearRequests();
        pointClientAt(server.urlTable());
    }
    // The variable names a file in the documents folder, which is removed after the test, so it
    // must not outlive the test.
    void TearDown() override { qunsetenv("KELVORA_SERVER_URL_TABLE"); }

    // The table's path goes into the environment variable. Any CoreManager created afterwards uses
    // it, so a later call replaces the server for the managers that follow.
    void pointClientAt(const QVariantMap &table)
    {
        const QString path = documents.filePath(QStringLiteral("ServerUrl.plist"));
        ASSERT_TRUE(standin::writeStringTable(path, table));
        qputenv("KELVORA_SERVER_URL_TABLE", path.toLocal8Bit());
    }
    // A table that points at a port where nothing listens any more.
    void makeServerUnreachable()
    {
        // A second server is started only to get a free port. Its table is taken before it stops,
        // so that port has no listener and requests fail with URL errors.
        PlatformServer gone;
        ASSERT_NE(gone.start(0), 0);
        const QVariantMap table = gone.urlTable();
        gone.stop();
        pointClientAt(table);
    }
    // This returns the requests for one path, in the order the server received them.
    QList<PlatformServer::Request> requestsTo(const QString &path) const
    {
        QList<PlatformServer::Request> found;
        for (const auto &r : server.requests())
            if (r.path == path)
                found << r;
        return found;
    }
    // This asks for the camera list of city 350100 with no kind and no name filter. It uses EXPECT
    // rather than ASSERT because the helper returns a value.
    QList<Varlo> fuzhouCameras()
    {
        CoreManager manager;
        const QList<Varlo> list = manager.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, std::nullopt);
        EXPECT_FALSE(manager.error.has_value());
        return list;
    }

    // The reference below binds when each fixture is built. That happens after SetUpTestSuite, so
    // the pointer is already set.
    static PlatformServer *serverOfSuite;
    PlatformServer &server = *serverOfSuite;
};

PlatformServer *CoreManagerTest::serverOfSuite = nullptr;

TEST_F(CoreManagerTest, InitAreasFillsTheTableAndAFailureLeavesItAlone)
{
    CoreManager manager;
    manager.initAreas();
    EXPECT_FALSE(manager.error.has_value());
    EXPECT_GT(DBHelper::countAreas(), 1);
    ASSERT_TRUE(CoreManager::queryAreaByAreaCode(QStringLiteral("350100")).has_value());
    EXPECT_EQ(CoreManager::queryAreaByName(QStringLiteral("福建省"))->areaCode, QStringLiteral("350000"));

    // From here on the table holds one marker area that no answer of the server has.
    ASSERT_TRUE(DBHelper::addAreas({area("990000", "marker")}));

    // A success without any area is no reason to empty the table.
    server.setFault(PlatformServer::Fault::EmptyPayload);
    CoreManager empty;
    empty.initAreas();
    server.setFault(PlatformServer::Fault::None);
    EXPECT_FALSE(empty.error.has_value());
    EXPECT_EQ(CoreManager::countAreas(), 1);

    // Unreachable is the failure case: there is an error in the URL domain, and the marker table
    // is still intact.
    makeServerUnreachable();
    CoreManager offline;
    offline.initAreas();
    ASSERT_TRUE(offline.error.has_value());
    EXPECT_EQ(offline.error->domain, platform::kURLErrorDomain);
    EXPECT_EQ(CoreManager::countAreas(), 1);
    EXPECT_TRUE(CoreManager::queryAreaByAreaCode(QStringLiteral("990000")).has_value());
}

TEST_F(CoreManagerTest, PlayAddressGoesOnTheCameraWithTheSettingsOfTheMoment)
{
    Varlo varlo = fuzhouCameras().value(0);
    ASSERT_TRUE(varlo.varloId.has_value());
    // The high mode is set before asking, and with it off the play request carries streamType "2".
    CoreManager::setVideoHighMode(false);

    CoreManager manager;
    const auto address = manager.getRtspUrlByVarloId(varlo, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("0"));
    EXPECT_FALSE(manager.error.has_value());
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(address->startsWith(QStringLiteral("rtsp://")));
    // The record is passed by reference, and its rtspAddr is set to the returned address.
    EXPECT_EQ(varlo.rtspAddr, address);

    const auto plays = requestsTo(QStringLiteral("/varlo/play"));
    ASSERT_EQ(plays.size(), 1);
    // The play request's requestId equals lastTimeStampId, the newest id taken.
    EXPECT_EQ(plays[0].value("requestId"), CoreManager::lastTimeStampId()) << "each play takes a new request id";
    EXPECT_EQ(plays[0].value("streamType"), QStringLiteral("2"));
}

TEST_F(CoreManagerTest, FailedPlayAddressLeavesTheCameraWithoutOne)
{
    Varlo varlo = fuzhouCameras().value(0);
    // The stale address is set so the test can see that a failed request clears it rather than
    // keeping it.
    varlo.rtspAddr = QStringLiteral("rtsp://127.0.0.1:8554/live/old");
    makeServerUnreachable();

    CoreManager manager;
    EXPECT_EQ(manager.getRtspUrlByVarloId(varlo, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("0")),
              std::nullopt);
    EXPECT_EQ(varlo.rtspAddr, std::nullopt);
    ASSERT_TRUE(manager.error.has_value());
    EXPECT_EQ(manager.error->domain, platform::kURLErrorDomain);
}

// A background task asks on its own copy of the record and hands it back; the
// list on the main thread is not touched meanwhile.
TEST_F(CoreManagerTest, WorkerThreadAsksOnItsOwnCopy)
{
    const QList<Varlo> shown = fuzhouCameras();
    ASSERT_FALSE(shown.isEmpty());
    Varlo copy = shown.first();
    std::optional<QString> address;
    std::optional<platform::Error> error;
    // The lambda captures its variables by reference. That is sound because the test waits for the
    // thread to finish before reading them or leaving scope. The manager is created inside the
    // thread.
    QThread *task = QThread::create([&copy, &address, &error] {
        CoreManager manager;
        address = manager.getRtspUrlByVarloId(copy, QStringLiteral("350100"), std::nullopt, QStringLiteral("3"),
                                              QStringLiteral("0"));
        error = manager.error;
    });
    task->start();
    ASSERT_TRUE(testsupport::waitUntil([task] { return task->isFinished(); }));
    delete task;
    EXPECT_FALSE(error.has_value());
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(copy.rtspAddr, address);
    EXPECT_EQ(shown.first().rtspAddr, QString()) << "the shown record is untouched";
}

TEST_F(CoreManagerTest, MemberLoginSendsTheTypedTextsAndFailsExactlyWithAnError)
{
    struct Case {
        const char *password;
        bool accepted;
    };
    // The accepted password holds &, = and a space, so it only matches if it arrives as one form
    // value. "pass" is refused, and error is set exactly when the call returns false.
    for (const Case &c : {Case{"pass&word=1 2", true}, Case{"pass", false}}) {
        SCOPED_TRACE(c.password);
        CoreManager manager;
        const bool ok = manager.authenticationByUserName(QStringLiteral("fzuser"), QString::fromUtf8(c.password),
                                                         QStringLiteral("350100"));
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(manager.error.has_value(), !ok);
    }
    CoreManager manager;
    const QList<Varlo> mine = manager.queryVarloListByUserName(QStringLiteral("fzuser"), QStringLiteral("pass&word=1 2"),
                                                               QStringLiteral("350100"));
    EXPECT_FALSE(manager.error.has_value());
    EXPECT_EQ(mine.size(), 3);
}

TEST_F(CoreManagerTest, NameFilterReachesTheServerAsOneValue)
{
    CoreManager manager;
    // If the filter were not encoded, "&b=c" would split it into a second parameter. Exactly one
    // "name" and no "b" show it arrived whole.
    const QString filter = QStringLiteral("a&b=c d%");
    EXPECT_TRUE(manager.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, filter).isEmpty());
    EXPECT_FALSE(manager.error.has_value());
    const auto lists = requestsTo(QStringLiteral("/varlo/list"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].value("name"), filter);
    EXPECT_EQ(lists[0].count("name"), 1);
    EXPECT_EQ(lists[0].count("b"), 0);

    // The two characters from index 2 of the third camera's name are used as the filter, and every
    // result must contain them.
    const QString part = fuzhouCameras().value(2).puName->mid(2, 2);
    const QList<Varlo> found = CoreManager().queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, part);
    ASSERT_FALSE(found.isEmpty());
    for (const Varlo &v : found)
        EXPECT_TRUE(v.puName->contains(part));
}

TEST_F(CoreManagerTest, FavouriteMarksFollowTheStore)
{
    QList<Varlo> list = fuzhouCameras();
    ASSERT_GE(list.size(), 8);
    // The server's list has one camera known only by device and channel.
    // An index, not an iterator: the list grows below.
    const qsizetype withoutId =
        std::find_if(list.cbegin(), list.cend(), [](const Varlo &v) { return !v.varloId; }) - list.cbegin();
    ASSERT_LT(withoutId, list.size());

    Varlo favourite = list[0];
    ASSERT_TRUE(CoreManager::addFavVarlo(favourite));
    EXPECT_TRUE(favourite.isFaved);
    Varlo unnamed = list[withoutId];
    ASSERT_TRUE(CoreManager::addFavVarlo(unnamed));
    list.append(list[0]); // the same camera twice in one list
    list[1].isFaved = true; // a stale mark

    // With no kind and city 350100, a row is marked exactly when its id equals the favourite's id.
    // The stale mark on row 1 is cleared, the duplicate at the end is marked, and the id-less
    // favourite marks nothing.
    CoreManager::varloSetFav(list, std::nullopt, QStringLiteral("350100"));
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].isFaved, list[i].varloId == favourite.varloId);
    }
    EXPECT_TRUE(list.last().isFaved);
    EXPECT_FALSE(list[withoutId].isFaved) << "a camera without an id is never marked";

    // Marks under another kind than the favourite's find nothing.
    CoreManager::varloSetFav(list, QStringLiteral("no-such-kind"), QStringLiteral("350100"));
    for (const Varlo &v : list)
        EXPECT_FALSE(v.isFaved);

    // Removing clears isFaved on the record passed in, and the next marking pass finds nothing.
    ASSERT_TRUE(CoreManager::removeFavVarlo(favourite));
    EXPECT_FALSE(favourite.isFaved);
    CoreManager::varloSetFav(list, std::nullopt, QStringLiteral("350100"));
    for (const Varlo &v : list)
        EXPECT_FALSE(v.isFaved);
}

// The marks of a list as long as a city's against many favourites: each row
// looked up among the favourites' ids, the ids read once from the store.
TEST_F(CoreManagerTest, ALongListIsMarkedFromTheFavouritesIds)
{
    // Twenty rows (i % 1000 == 999) get no id, and even rows start with stale marks. Worked
    // example: row 14 is marked. Row 4 loses its stale mark. Row 5999 is a multiple of 7 but has
    // no id, so it stays unmarked.
    QList<Varlo> rows(20000);
    for (int i = 0; i < rows.size(); ++i) {
        if (i % 1000 != 999)
            rows[i].varloId = QString::number(i);
        rows[i].isFaved = i % 2 == 0;  // stale marks
    }
    QSet<QString> ids;
    for (int i = 0; i < 20000; i += 7)
        ids.insert(QString::number(i));
    ids.insert(QStringLiteral("no such camera"));
    CoreManager::markFavourites(rows, ids);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].isFaved, i % 7 == 0 && i % 1000 != 999);
    }

    QList<Varlo> list = fuzhouCameras();
    ASSERT_GE(list.size(), 2);
    Varlo favourite = list[1];
    ASSERT_TRUE(CoreManager::addFavVarlo(favourite));
    // favVarloIds gives the ids stored under a kind and city, here only the favourite's.
    EXPECT_EQ(CoreManager::favVarloIds(std::nullopt, QStringLiteral("350100")), QSet<QString>{*favourite.varloId});
    EXPECT_TRUE(CoreManager::favVarloIds(QStringLiteral("no-such-kind"), QStringLiteral("350100")).isEmpty());
}

TEST_F(CoreManagerTest, HistoryIsNewestFirst)
{
    QList<Varlo> list = fuzhouCameras();
    ASSERT_GE(list.size(), 2);
    // Worked example: list[1] is added second, so it comes first in the history. After it is
    // removed, one entry is left.
    ASSERT_TRUE(CoreManager::addHistoryVarlo(list[0]));
    ASSERT_TRUE(CoreManager::addHistoryVarlo(list[1]));
    const QList<Varlo> history = CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100"));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].varloId, list[1].varloId);
    ASSERT_TRUE(CoreManager::removeHistoryVarlo(list[1]));
    EXPECT_EQ(CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100")).size(), 1);
}

TEST_F(CoreManagerTest, ListsAndRecordsOfTheServer)
{
    CoreManager manager;
    EXPECT_EQ(manager.queryProvinces().size(), 2);
    EXPECT_EQ(manager.queryCitysByProvincesCode(QStringLiteral("350000")).size(), 2);
    EXPECT_FALSE(manager.queryHaveDatasArea().isEmpty());
    EXPECT_FALSE(manager.queryHotArea().isEmpty());
    const auto version = manager.versionCheck();
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->nversion, QStringLiteral("12"));

    const QList<ActionInfo> events = manager.queryHomePageActionInfosByAreaCode(QStringLiteral("350100"), std::nullopt);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_FALSE(manager.queryRecommendActionInfosByAreaCode(QStringLiteral("350100"), std::nullopt).isEmpty());
    // This and queryVideosByActionId run only for their requests; their results are not checked.
    manager.queryNormalActionInfosByAreaCode(QStringLiteral("350100"), std::nullopt);
    const auto page = manager.queryActionPageInfo(events.first());
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->actionInfo, events.first());
    EXPECT_FALSE(page->varlolist.isEmpty());
    EXPECT_EQ(requestsTo(QStringLiteral("/action/page")).value(0).value("cityCode"), events.first().cityId)
        << "an event's page is asked for in the event's own city";
    manager.queryVideosByActionId(events.first().actionId);

    const auto camera = manager.queryVarloFromActionInfo(events.first(), std::nullopt);
    ASSERT_TRUE(camera.has_value());
    EXPECT_FALSE(camera->rtspAddr.value_or(QString()).isEmpty());
    // Asking for an event's camera also takes a new request id, so lastTimeStampId matches it.
    EXPECT_EQ(requestsTo(QStringLiteral("/action/varlo")).value(0).value("requestId"), CoreManager::lastTimeStampId());
    EXPECT_FALSE(manager.error.has_value());

    // A default ActionInfo is refused, and the refusal shows up as an error.
    CoreManager refused;
    EXPECT_FALSE(refused.queryActionPageInfo(ActionInfo{}).has_value());
    EXPECT_TRUE(refused.error.has_value());
}

TEST_F(CoreManagerTest, PlayReportIsSentWithoutWaitingAndItsErrorTextLogged)
{
    const Varlo varlo = fuzhouCameras().value(0);
    QStringList log;
    platform::Log::setWatcher([&log](const QString &line) { log << line; });
    CoreManager manager;
    // The call returns without waiting for the report. Its error text is logged exactly as given,
    // "%@" included.
    manager.playCallback(varlo, 12, QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("%@ 454 Not Found"));
    platform::Log::setWatcher(nullptr);
    EXPECT_FALSE(manager.error.has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("%@ 454 Not Found")));
    // The report arrives later, so the test polls. The 12 passed in arrives as playTime "12000".
    ASSERT_TRUE(testsupport::waitUntil([this] { return !server.playReports().isEmpty(); }));
    EXPECT_EQ(server.playReports().first().value("playTime"), QStringLiteral("12000"));
}
