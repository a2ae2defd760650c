// The traffic tiles' work off the main thread: what a text costs is counted
// before it is read, the reading is done once, and the service on the main
// thread only installs what the work hands back.
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/TmcText.h"
#include "map/traffic/TmcTileWork.h"
#include "platform/foundation/Log.h"

#include "TrafficTestSupport.h"
#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include <QThread>
#include <gtest/gtest.h>
#include <future>

namespace {

const QByteArray kBox = "119.27|26.12|119.36|26.04";
const QString kKey = QStringLiteral("x=3405&y=1740&z=12&type=");

QByteArray repeated(const QByteArray &piece, qsizetype times)
{
    return piece.repeated(times);
}

// A short road in the box's middle (2 pixels): a thousand stay within the
// length a tile is drawn with.
const QByteArray kRoad = "#R1;119.3,26.08,119.301,26.08";

struct TextCase {
    const char *name;
    QByteArray text;
    qsizetype records;
    qsizetype points;
    // What exceeds a tile's bounds ("points", "records"), or nothing.
    const char *excess;
    // Roads read when it is within.
    qsizetype roads;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

const qsizetype kRecords = tmctext::kMaxTileRecords;
const qsizetype kPoints = tmctext::kMaxTilePoints;

const TextCase kTexts[] = {
    {"emptyRecordsAtTheCap", kBox + repeated("#", kRecords), kRecords, 0, nullptr, 0},
    {"emptyRecordsPastTheCap", kBox + repeated("#", kRecords + 1), kRecords + 1, 0, "records", 0},
    {"fourMillionEmptyRecords", kBox + repeated("#", 4000000), 4000000, 0, "records", 0},
    {"tinyRecordsAtTheCap", kBox + repeated("#r", kRecords), kRecords, 0, nullptr, 0},
    {"tinyRecordsPastTheCap", kBox + repeated("#r", kRecords + 1), kRecords + 1, 0, "records", 0},
    {"tinyRoadsPastTheCap", kBox + repeated("#r;1", kRecords + 1), kRecords + 1, (kRecords + 1) / 2, "records", 0},
    {"oneHugeRecord", kBox + "#" + QByteArray(3000000, 'r') + ";119.28,26.08,119.35,26.09#", 2, 2, nullptr, 1},
    {"oneHugeRecordOfCommas", kBox + "#r;" + QByteArray(2 * kPoints + 2, ','), 1, kPoints + 1, "points", 0},
    {"mixed", kBox + repeated("#", 1000) + repeated("#r", 1000) + repeated(kRoad, 1000) + repeated("#", 999),
     kRecords - 1, 2000, nullptr, 1000},
    {"mixedInAnotherOrder", kBox + repeated(kRoad, 1000) + repeated("#r", 1000) + repeated("#", 2001),
     kRecords + 1, 2000, "records", 0},
    {"nonFinitePoints", kBox + repeated("#N;119.3,26.08,inf,nan,1e999,26.1,119.301,26.08", 500), 500, 2000, nullptr,
     500},
    {"nonFinitePointsPastTheCap", kBox + repeated("#N;inf,nan,nan,inf", 2001), 2001, 4002, "points", 0},
};

class TileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TileText, IsCountedBeforeItIsRead)
{
    const TextCase &c = GetParam();
    const tmctext::TileTally counted = tmctext::tally(c.text);
    EXPECT_EQ(counted.bytes, c.text.size());
    EXPECT_EQ(counted.records, c.records);
    EXPECT_EQ(counted.points, c.points);
    EXPECT_EQ(tmctext::pointCount(c.text), c.points);
    if (c.excess)
        return;
    // Read once: the box and the roads, as the two readers give them.
    const QString text = *tmctext::decodeUtf8(c.text);
    const std::optional<tmctext::Tile> tile = tmctext::parseTile(text);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->box.west, tmctext::parseBox(text)->west);
    EXPECT_EQ(tile->box.south, tmctext::parseBox(text)->south);
    const QList<tmctext::Road> roads = tmctext::parseRoads(text);
    ASSERT_EQ(tile->roads.size(), c.roads);
    ASSERT_EQ(roads.size(), c.roads);
    for (qsizetype i = 0; i < roads.size(); ++i) {
        EXPECT_EQ(tile->roads[i].id, roads[i].id);
        EXPECT_EQ(tile->roads[i].points, roads[i].points);
    }
}

// A reply past a tile's bounds is refused for what it holds and the log says
// why; one within is kept and drawn. The work runs where it is called.
TEST_P(TileText, AsAReplyIsRefusedOrKeptAndDrawn)
{
    const TextCase &c = GetParam();
    testsupport::TempDocuments documents;
    QStringList logged;
    platform::Log::setWatcher([&](const QString &line) { logged << line; });
    tmcwork::CacheGuard guard;
    tmcwork::TileWork work;
    work.key = kKey;
    work.fromReply = true;
    work.reply = c.text;
    work.zoomLevel = 14;
    work.vectorPath = documents.filePath("vector.png");
    work.basePath = documents.filePath("base.png");
    work.colouredPath = documents.filePath("coloured.png");
    work.statusPath = documents.filePath("status.png");
    const tmcwork::TileResult result = tmcwork::drawTile(work, guard);
    platform::Log::setWatcher({});
    if (c.excess) {
        EXPECT_EQ(result.refusal, QStringLiteral("The road tile holds too many %1.").arg(c.excess));
        EXPECT_TRUE(result.shownPath.isEmpty());
        EXPECT_FALSE(QFile::exists(work.vectorPath));
        EXPECT_EQ(logged.filter(QStringLiteral("The road tile %1 holds").arg(kKey)).filter(c.excess).size(), 1);
    } else {
        EXPECT_TRUE(result.refusal.isEmpty()) << result.refusal.toStdString();
        EXPECT_EQ(result.shownPath, work.basePath);
        EXPECT_TRUE(QFile::exists(work.vectorPath));
        EXPECT_FALSE(QImage(work.basePath).isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TileText, ::testing::ValuesIn(kTexts),
                         [](const auto &info) { return std::string(info.param.name); });

// Holds the traffic work thread until released, so that what is queued
// behind it can be seen waiting.
class HeldWorkThread {
public:
    HeldWorkThread()
    {
        tmcwork::pool().start([future = release_.get_future().share()] { future.wait(); });
    }
    ~HeldWorkThread() { release(); }
    void release()
    {
        if (!released_)
            release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

QByteArray roadTile()
{
    return kBox + "#R1;119.28,26.08,119.35,26.08#";
}

class TileWorkOfTheService : public OfflineTrafficService {
protected:
    void TearDown() override
    {
        OfflineTrafficService::TearDown();
        tmcwork::pool().waitForDone();
    }
};

// The tile is read, drawn and written on the work thread; the main thread
// goes on meanwhile and installs the overlay once it is drawn.
TEST_F(TileWorkOfTheService, DrawsOffTheMainThreadAndInstallsOnIt)
{
    ASSERT_TRUE(writeText(service->vectorFilePath(kKey), roadTile()));
    QThread *drewOn = nullptr;
    platform::Log::setWatcher([&](const QString &line) {
        if (line.contains(QStringLiteral("no vectordata")))
            drewOn = QThread::currentThread();
    });
    HeldWorkThread held;
    service->Drawing(kKey, service->colouredImagePath(kKey));
    // Asked for, not drawn: the main thread is free while the work waits.
    EXPECT_TRUE(service->isDrawing());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.overlays.isEmpty());
    EXPECT_FALSE(QFile::exists(service->baseImagePath(kKey)));
    held.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isDrawing(); }));
    ASSERT_EQ(delegate.overlays.size(), 1);
    EXPECT_EQ(delegate.overlays[0]->imagePath(), service->baseImagePath(kKey));
    EXPECT_FALSE(QImage(service->baseImagePath(kKey)).isNull());

    // A tile whose base cannot be written says so from the thread that drew it.
    QFile::remove(service->baseImagePath(kKey));
    ASSERT_TRUE(QDir().mkpath(service->baseImagePath(kKey)));
    delegate.overlays.clear();
    service->Drawing(kKey, service->colouredImagePath(kKey));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isDrawing(); }));
    platform::Log::setWatcher({});
    EXPECT_TRUE(delegate.overlays.isEmpty());
    ASSERT_NE(drewOn, nullptr);
    EXPECT_NE(drewOn, QCoreApplication::instance()->thread());
}

// A tile that leaves the screen, or is asked for again, while it is drawn is
// not installed from that drawing; a service that goes away drops it all and
// its work writes nothing more.
TEST_F(TileWorkOfTheService, WorkThatNoLongerCountsIsDropped)
{
    ASSERT_TRUE(writeText(service->vectorFilePath(kKey), roadTile()));
    {
        HeldWorkThread held;
        service->Drawing(kKey, service->colouredImagePath(kKey));
        service->suspend();
        EXPECT_FALSE(service->isDrawing());
    }
    tmcwork::pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.overlays.isEmpty());
    EXPECT_FALSE(QFile::exists(service->baseImagePath(kKey)));

    HeldWorkThread held;
    service->Drawing(kKey, service->colouredImagePath(kKey));
    service.reset();
    held.release();
    tmcwork::pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.overlays.isEmpty());
    EXPECT_FALSE(QFile::exists(documents.filePath("QorvTmcImage/vector/") + kKey + "image.png"));
}

TEST(TileStatus, ReadOnceAsItIsJudged)
{
    const QByteArray statuses[] = {"R17,A\r\nR18,B\r\n", "", "R17,A", "R17,A\r\nR1", "no status here",
                                   "R17,A\r\nnot a road\r\nR18,B\r\n", "R1,\xff\xfe\r\n", "R1,A,x\r\nlonely\r\n"};
    for (const QByteArray &body : statuses) {
        const std::optional<QHash<QString, QString>> levels = tmctext::readStatus(body);
        EXPECT_EQ(levels.has_value(), tmctext::isUsableStatus(body)) << body.toStdString();
        if (levels) {
            EXPECT_EQ(*levels, tmctext::parseStatus(*tmctext::decodeUtf8(body))) << body.toStdString();
        }
    }
}

} // namespace
