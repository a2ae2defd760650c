// The base map against a tile server that means harm: an image bomb (a small
// PNG of 6000 x 5000 pixels) as every tile, a reply that never ends, and one
// that trickles a byte at a time. The tiles stay empty, memory stays bounded
// and every download slot comes free again.
#include "BaseMapTilesFixture.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/MapView.h"
#include "platform/uikit/Screenshot.h"

#include "support/MemoryPeak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::BaseMapTiles;
using platform::TileKey;
using standin::BaseMapTileServer;
using Fault = standin::BaseMapTileServer::Fault;
using testsupport::waitUntil;

namespace {

constexpr qint64 kTileBytes = qint64(BaseMapTiles::kTileSize) * BaseMapTiles::kTileSize * 4;

class BaseMapTilesBoundsTest : public maptest::BaseMapTilesTest {
protected:
    // Asks for the tiles and waits until nothing is left to do.
    static void fetchAll(BaseMapTiles &tiles, const QList<TileKey> &keys)
    {
        tiles.request(keys);
        ASSERT_TRUE(waitUntil([&] { return tiles.isIdle(); }, 60000));
    }

    // A block of tiles around Fuzhou at level 14.
    static QList<TileKey> block(int count)
    {
        QList<TileKey> keys;
        for (int i = 0; i < count; ++i)
            keys.append({14, 13620 + i % 8, 6942 + i / 8});
        return keys;
    }
};

} // namespace

TEST(BaseMapTileImage, OnlyImagesOfATileSizeAreDecoded)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QSize decoded;  // (0, 0): none
        bool refused;
    } cases[] = {
        {"a tile", BaseMapTileServer::plainPng(256, 256), {256, 256}, false},
        {"a high-density tile", BaseMapTileServer::plainPng(512, 512), {512, 512}, false},
        {"one pixel too wide", BaseMapTileServer::plainPng(513, 1), {0, 0}, true},
        {"one pixel too high", BaseMapTileServer::plainPng(1, 513), {0, 0}, true},
        {"a bomb", BaseMapTileServer::plainPng(6000, 5000), {0, 0}, true},
        {"no image", QByteArray("<html>busy</html>"), {0, 0}, false},
        {"nothing", QByteArray(), {0, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = !c.refused;
        const QImage image = BaseMapTiles::decodeTile(c.bytes, &refused);
        EXPECT_EQ(image.size(), c.decoded);
        EXPECT_EQ(refused, c.refused);
    }
    EXPECT_LT(BaseMapTileServer::plainPng(6000, 5000).size(), 200 * 1024) << "the bomb is small as sent";
}

TEST_F(BaseMapTilesBoundsTest, ABombAsEveryTileIsRefusedByItsHeaderAndTheMapStaysPlain)
{
    server.setFault(Fault::Bomb);
    testsupport::MemoryPeak peak;
    auto tiles = makeTiles();
    const QList<TileKey> keys = block(24);
    fetchAll(*tiles, keys);
    EXPECT_EQ(server.requestCount(), 24);
    EXPECT_EQ(tiles->imagesRefused(), 24);
    EXPECT_EQ(tiles->largestDecodedPixels(), 0) << "no bomb decoded";
    EXPECT_EQ(tiles->memoryCacheBytes(), 0);
    for (const TileKey &key : keys) {
        EXPECT_TRUE(tiles->cachedTile(key).isNull());
        EXPECT_FALSE(QFileInfo::exists(tiles->cachePath(key))) << "nothing kept on disk";
    }

    // The map over them: its plain ground.
    platform::MapView map(QRect(0, 0, 320, 413));
    map.setBaseMapTiles(std::shared_ptr<BaseMapTiles>(std::move(tiles)));
    map.setZoomLevel(13);
    map.setCenterCoordinate({26.08, 119.30});
    map.show();
    platform::renderWidget(&map);
    ASSERT_TRUE(waitUntil([&] { return map.baseMapTiles()->isIdle(); }, 60000));
    const QImage shot = platform::renderWidget(&map);
    EXPECT_GE(map.baseMapTiles()->imagesRefused(), 24 + 4);
    EXPECT_EQ(shot.pixel(160, 206), qRgb(0xEE, 0xEB, 0xE4));
    EXPECT_LT(peak.growthMb(), 200);
}

TEST_F(BaseMapTilesBoundsTest, ABombInTheDiskCacheIsRefusedAndTheTileFetchedAnew)
{
    auto tiles = makeTiles();
    const QString path = tiles->cachePath(fuzhou);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile bomb(path);
    ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
    bomb.write(BaseMapTileServer::plainPng(6000, 5000));
    bomb.close();

    testsupport::MemoryPeak peak;
    fetchAll(*tiles, {fuzhou});
    EXPECT_EQ(tiles->imagesRefused(), 1);
    EXPECT_EQ(tiles->downloadsStarted(), 1);
    EXPECT_EQ(tiles->cachedTile(fuzhou).size(), QSize(256, 256));
    EXPECT_EQ(tiles->largestDecodedPixels(), 256 * 256);
    EXPECT_EQ(QImage(path).size(), QSize(256, 256)) << "the good tile took the bomb's place";
    EXPECT_LT(peak.growthMb(), 200);
}

TEST_F(BaseMapTilesBoundsTest, TheMemoryCacheIsBoundedByBytes)
{
    auto tiles = makeTiles();
    EXPECT_EQ(BaseMapTiles::kMemoryCacheBytes, 192 * kTileBytes);
    tiles->setMemoryCacheLimit(6 * kTileBytes);
    const QList<TileKey> keys = block(16);
    for (const TileKey &key : keys) {
        fetchAll(*tiles, {key});
        EXPECT_LE(tiles->memoryCacheBytes(), 6 * kTileBytes);
        EXPECT_FALSE(tiles->cachedTile(key).isNull());
    }
    int held = 0;
    for (const TileKey &key : keys)
        held += !tiles->cachedTile(key).isNull();
    EXPECT_EQ(held, 6);
    EXPECT_EQ(tiles->memoryCacheBytes(), 6 * kTileBytes);
}

TEST_F(BaseMapTilesBoundsTest, AReplyThatNeverEndsIsGivenUpPastTheTileLimit)
{
    // Plain, and gzip that inflates 30 and 1000 times: counted as inflated.
    int closed = 0;
    int asked = 0;
    for (const Fault fault : {Fault::Endless, Fault::GzipEndless30, Fault::GzipEndless1000}) {
        SCOPED_TRACE(int(fault));
        server.setFault(fault);
        testsupport::MemoryPeak peak;
        const qint64 sentBefore = server.hostile().bytesSent();
        auto tiles = makeTiles();
        const QList<TileKey> keys = block(4);
        fetchAll(*tiles, keys);
        for (const TileKey &key : keys)
            EXPECT_TRUE(tiles->cachedTile(key).isNull());
        // The client closed every connection; the server sent not much more
        // than the limit: besides it, what Qt may buffer for a reply (about
        // 10 MB) and what the kernel's receive buffer grows to (up to 32 MB
        // here).
        EXPECT_TRUE(waitUntil([&] { return server.hostile().abandoned() == closed + 4; }, 60000));
        closed = server.hostile().abandoned();
        EXPECT_LT(server.hostile().bytesSent() - sentBefore, 4 * (BaseMapTiles::kMaxTileBytes + 48 * 1024 * 1024));
        EXPECT_LT(peak.growthMb(), 200);
        // Not asked again at once.
        tiles->request(keys);
        EXPECT_TRUE(tiles->isIdle());
        asked += 4;
        EXPECT_EQ(server.requestCount(), asked);
    }
}

TEST_F(BaseMapTilesBoundsTest, ATricklingTileFreesItsSlotAtItsDeadlineAndIsAskedAgainLater)
{
    server.setFault(Fault::Trickle);
    server.hostile().setTrickleInterval(50);
    auto tiles = makeTiles();
    tiles->setDownloadDeadline(500);
    tiles->setRetryDelay(200);
    const QList<TileKey> keys = block(6);
    tiles->request(keys);
    EXPECT_EQ(tiles->downloadsInFlight(), 4) << "every slot taken";
    ASSERT_TRUE(waitUntil([&] { return tiles->isIdle(); }, 60000));
    for (const TileKey &key : keys)
        EXPECT_TRUE(tiles->cachedTile(key).isNull());
    // A byte every 50 ms never trips the transfer time-out: the client let go
    // while the server was still sending, at the deadline.
    EXPECT_TRUE(waitUntil([&] { return server.hostile().abandoned() == 6; }, 60000));
    EXPECT_EQ(server.requestCount(), 6);

    server.setFault(Fault::None);
    ASSERT_TRUE(waitUntil([&] {
        tiles->request(keys);
        for (const TileKey &key : keys)
            if (tiles->cachedTile(key).isNull())
                return false;
        return true;
    }, 60000));
    EXPECT_EQ(server.requestCount(), 12);
}
