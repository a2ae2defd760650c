#pragma once

// The map kit's base map against the stand-in tile server on a free port,
// with a documents folder of its own.
#include "platform/foundation/Paths.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "tiles/BaseMapTileServer.h"

#include "support/TempDocuments.h"

#include <gtest/gtest.h>
#include <memory>

namespace maptest {

class BaseMapTilesTest : public testsupport::DocumentsTest {
protected:
    using BaseMapTiles = platform::BaseMapTiles;
    using TileKey = platform::TileKey;

    void SetUp() override
    {
        ASSERT_GT(server.start(0), 0);
        url = server.urlTemplate();
    }

    std::unique_ptr<BaseMapTiles> makeTiles()
    {
        return std::make_unique<BaseMapTiles>(url, BaseMapTiles::cacheFolderFor(url, platform::documentsDirectory()));
    }

    // Asks for the tile and waits until it is in, or the tiles are idle again.
    static QImage fetch(BaseMapTiles &tiles, const TileKey &key)
    {
        tiles.request({key});
        testsupport::waitUntil([&] { return tiles.isIdle(); });
        return tiles.cachedTile(key);
    }

    standin::BaseMapTileServer server;
    QString url;
    // Fuzhou's centre at level 13.
    const TileKey fuzhou{13, 6810, 3471};
};

} // namespace maptest
