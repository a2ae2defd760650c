// The map kit's base map from a slippy-map tile server (the demo's stand-in on
// a free port): downloads, the disk cache, bad replies, and the map drawing them.
#include "BaseMapTilesFixture.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/MapView.h"
#include "platform/uikit/Screenshot.h"
#include "tiles/BaseMapDrawing.h"

#include "support/TempDocuments.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::BaseMapTiles;
using platform::TileKey;
using testsupport::waitUntil;

using maptest::BaseMapTilesTest;

// Checks the template rule case by case, then that configured(), reading kServerSetting, gives no
// tiles when the setting is empty or not a usable template, and one shared instance when it is.
TEST(BaseMapTileSetting, OnlyHttpTemplatesWithAllThreePlaceholders)
{
    const struct {
        const char *url;
        bool usable;
    } cases[] = {
        {"https://tile.example.org/{z}/{x}/{y}.png", true},
        {"http://127.0.0.1:18083/{z}/{x}/{y}.png", true},
        {"http://tiles.example.org/base?z={z}&x={x}&y={y}", true},
        {"", false},
        {"http://tile.example.org/{z}/{x}.png", false},
        {"ftp://tile.example.org/{z}/{x}/{y}.png", false},
        {"file:///tmp/{z}/{x}/{y}.png", false},
        {"http:///{z}/{x}/{y}.png", false},
    };
    // The failing cases cover a missing {y}, a scheme other than http or https, and a template
    // with no host; each prints its url when it fails.
    for (const auto &c : cases)
        EXPECT_EQ(BaseMapTiles::isUsableTemplate(QString::fromLatin1(c.url)), c.usable) << c.url;

    testsupport::TempDocuments documents;
    {
        testsupport::ScopedEnv none(BaseMapTiles::kServerSetting, QString());
        EXPECT_EQ(BaseMapTiles::configured(), nullptr);
        // A MapView built with no arguments takes its tiles from configured(), so with no setting
        // it has none.
        EXPECT_EQ(platform::MapView().baseMapTiles(), nullptr) << "the plain base map";
    }
    {
        testsupport::ScopedEnv bad(BaseMapTiles::kServerSetting, QStringLiteral("tiles.example.org"));
        EXPECT_EQ(BaseMapTiles::configured(), nullptr);
    }
    testsupport::ScopedEnv good(BaseMapTiles::kServerSetting, QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    const auto tiles = BaseMapTiles::configured();
    ASSERT_NE(tiles, nullptr);
    // A second call returns the same pointer, so every map view shares one cache.
    EXPECT_EQ(BaseMapTiles::configured(), tiles) << "one cache for every map view";
    EXPECT_EQ(platform::MapView().baseMapTiles(), tiles);
    // urlFor puts the key's level, x and y into {z}, {x} and {y}: level 12, x 3405, y 1735 give
    // /12/3405/1735.png.
    EXPECT_EQ(tiles->urlFor({12, 3405, 1735}).toString(), QStringLiteral("http://127.0.0.1:9/12/3405/1735.png"));
}

TEST_F(BaseMapTilesTest, DownloadsOnceThenReadsFromDisk)
{
    {
        auto tiles = makeTiles();
        // The spy counts tileLoaded emissions; the one download must emit exactly once.
        QSignalSpy loaded(tiles.get(), &BaseMapTiles::tileLoaded);
        const QImage image = fetch(*tiles, fuzhou);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(256, 256));
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                  standin::drawBaseMapTile(fuzhou.z, fuzhou.x, fuzhou.y).convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(loaded.size(), 1);
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_TRUE(QFileInfo(tiles->cachePath(fuzhou)).isFile());
        // The disk cache sits inside the fixture's documents folder, so each test starts with an
        // empty cache.
        EXPECT_TRUE(tiles->cachePath(fuzhou).startsWith(documents.path()));
        // In memory now: asked again, nothing happens.
        tiles->request({fuzhou});
        EXPECT_TRUE(tiles->isIdle());
    }
    // A new run: from the disk, without the server.
    server.stop();
    // The server is stopped, so a fresh instance that still gets the tile must have read the file
    // written above; zero downloads started confirms it.
    auto tiles = makeTiles();
    EXPECT_FALSE(fetch(*tiles, fuzhou).isNull());
    EXPECT_EQ(tiles->downloadsStarted(), 0);
}

TEST_F(BaseMapTilesTest, StaleOrDamagedFilesAreFetchedAgain)
{
    auto first = makeTiles();
    ASSERT_FALSE(fetch(*first, fuzhou).isNull());
    const TileKey other{13, 6811, 3471};
    ASSERT_FALSE(fetch(*first, other).isNull());
    // The first instance is dropped before the files are edited, so the later instance holds no
    // copy in memory and must go to disk.
    first.reset();
    {
        QFile stale(makeTiles()->cachePath(fuzhou));
        ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
        // Backdating the modification time by kMaxAgeDays + 1 days makes the file stale while its
        // image stays valid.
        ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addDays(-(BaseMapTiles::kMaxAgeDays + 1)),
                                      QFileDevice::FileModificationTime));
        QFile damaged(makeTiles()->cachePath(other));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a png");
    }
    auto tiles = makeTiles();
    // The stale one shows at once and comes anew; the damaged one only comes anew.
    EXPECT_FALSE(fetch(*tiles, fuzhou).isNull());
    EXPECT_FALSE(fetch(*tiles, other).isNull());
    // Two downloads here plus the two made by the first instance give four requests at the server.
    EXPECT_EQ(tiles->downloadsStarted(), 2);
    EXPECT_EQ(server.requestCount(), 4);
    // The damaged file has been replaced by the downloaded tile.
    EXPECT_FALSE(QImage(tiles->cachePath(other)).isNull());
}

TEST_F(BaseMapTilesTest, BadRepliesGiveNoTileAndAreNotAskedAgainAtOnce)
{
    using Fault = standin::BaseMapTileServer::Fault;
    // key gives each fault its own tile column, 13620, 13621 and 13622, so one fault's remembered
    // failure cannot hide another's request.
    int key = 0;
    for (Fault fault : {Fault::NotAnImage, Fault::NotFound, Fault::Oversized}) {
        SCOPED_TRACE(int(fault));
        server.setFault(fault);
        auto tiles = makeTiles();
        const TileKey tile{14, 13620 + key++, 6942};
        const int before = server.requestCount();
        EXPECT_TRUE(fetch(*tiles, tile).isNull());
        EXPECT_FALSE(QFileInfo::exists(tiles->cachePath(tile)));
        EXPECT_EQ(server.requestCount(), before + 1);
        // The second fetch comes well within kRetrySeconds, so the failed key must not be
        // requested again.
        EXPECT_TRUE(fetch(*tiles, tile).isNull());
        EXPECT_EQ(server.requestCount(), before + 1) << "not before " << BaseMapTiles::kRetrySeconds << " s";
    }
    // A tile server that is not there at all: the map simply stays plain.
    server.stop();
    auto tiles = makeTiles();
    EXPECT_TRUE(fetch(*tiles, fuzhou).isNull());
}

TEST_F(BaseMapTilesTest, TheMapDrawsTheTilesItShows)
{
    platform::MapView map(QRect(0, 0, 320, 413));
    map.setBaseMapTiles(makeTiles());
    map.setZoomLevel(13);
    map.setCenterCoordinate({26.08, 119.30});
    map.show();
    platform::renderWidget(&map);
    // The first render asks for the visible tiles; waiting until idle lets them all arrive before
    // the second render draws them.
    ASSERT_TRUE(waitUntil([&] { return map.baseMapTiles()->isIdle(); }));
    const QImage shot = platform::renderWidget(&map);
    // The pixel under the map's centre is that of the tile that holds it.
    const platform::MapPoint centre = platform::mapPointForCoordinate(map.centerCoordinate());
    // At level 13 the world is 2^13 = 8192 tiles wide, so perTile is the world size over 8192; the
    // centre's map point over perTile gives the tile's x and y, and the fractional part times 256
    // the pixel inside it.
    const double perTile = platform::kMapWorldSize / (1 << 13);
    const TileKey key{13, int(centre.x / perTile), int(centre.y / perTile)};
    const QImage tile = map.baseMapTiles()->cachedTile(key);
    ASSERT_FALSE(tile.isNull());
    const QPoint inTile(int((centre.x / perTile - key.x) * 256), int((centre.y / perTile - key.y) * 256));
    // (160, 206) is the centre of the 320 x 413 view by integer division; the red channels may
    // differ by at most 2.
    EXPECT_LE(qAbs(shot.pixelColor(160, 206).red() - tile.pixelColor(inTile).red()), 2);
    // Every visible tile came, none twice.
    EXPECT_EQ(map.baseMapTiles()->downloadsStarted(), server.requestCount());
    EXPECT_GE(server.requestCount(), 4);
}

TEST_F(BaseMapTilesTest, ALowerLevelStandsInUntilTheTilesCome)
{
    platform::MapView map(QRect(0, 0, 320, 413));
    map.setBaseMapTiles(makeTiles());
    // Level 12 is loaded first, so its tiles are already held when the view moves to level 13.
    map.setZoomLevel(12);
    map.setCenterCoordinate({26.08, 119.30});
    map.show();
    platform::renderWidget(&map);
    ASSERT_TRUE(waitUntil([&] { return map.baseMapTiles()->isIdle(); }));
    // The server is gone: level 13 never comes, level 12 shows enlarged.
    server.stop();
    map.setZoomLevel(13);
    const QImage zoomed = platform::renderWidget(&map);
    // Without a tile the map shows its bare ground, 0xEEEBE4.
    const QRgb ground = qRgb(0xEE, 0xEB, 0xE4);
    int drawn = 0;
    // Every fourth pixel in each direction gives 80 x 104 = 8320 samples; more than 2000 that
    // differ from the ground means roughly a quarter of the view shows drawn tiles.
    for (int y = 0; y < zoomed.height(); y += 4)
        for (int x = 0; x < zoomed.width(); x += 4)
            drawn += zoomed.pixel(x, y) != ground;
    EXPECT_GT(drawn, 2000) << "the land, roads and water of level 12, not the bare ground";
}
