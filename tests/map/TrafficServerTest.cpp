#include "map/traffic/MercatorTransform.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/TmcText.h"
#include "traffic/TrafficRoads.h"
#include "traffic/TrafficServer.h"

#include "support/QtPrinters.h"

#include <httplib.h>

#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

using standin::TrafficServer;
namespace roads = standin::traffic;

namespace {

TEST(TrafficRoads, TileBoxesAreTheClientsGridCells)
{
    for (const roads::City &city : roads::cities()) {
        for (int level = 10; level <= 18; ++level) {
            const GridCell cell = TransformToDeterminantX(city.longitude - kGridLongitudeOffset,
                                                          city.latitude - kGridLatitudeOffset, level);
            const int x = int(cell.column), y = int(cell.row);
            const auto corners = MercatorTransform::GetGridViewX(x, y, level);
            const auto box = tmctext::parseBox(QString::fromUtf8(roads::tileText(x, y, level)));
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->west, corners.southWest.longitude, 1e-12) << city.code << "@" << level;
            EXPECT_NEAR(box->south, corners.southWest.latitude, 1e-12) << city.code << "@" << level;
            EXPECT_NEAR(box->east, corners.northEast.longitude, 1e-12) << city.code << "@" << level;
            EXPECT_NEAR(box->north, corners.northEast.latitude, 1e-12) << city.code << "@" << level;
            // The city centre lies inside the box of its own cell.
            EXPECT_TRUE(city.longitude >= box->west && city.longitude < box->east);
            EXPECT_TRUE(city.latitude >= box->south && city.latitude < box->north);
        }
    }
}

TEST(TrafficRoads, StatusNamesRoadsThatTheTilesCarryAndChangesOverTime)
{
    for (const roads::City &city : roads::cities()) {
        QSet<QString> tileIds;
        const auto cells = MercatorTransform::WithSearchGridsMinX(city.longitude - 0.2, city.latitude - 0.2,
                                                                  city.longitude + 0.2, city.latitude + 0.2, 12);
        for (const GridCell &cell : cells.resultGrids)
            for (const auto &road : tmctext::parseRoads(QString::fromUtf8(
                     roads::tileText(int(cell.column), int(cell.row), 12))))
                tileIds.insert(road.id);

        QSet<QByteArray> texts;
        for (qint64 slot = 0; slot < 5; ++slot) {
            const QByteArray status = roads::statusText(city.code, slot);
            ASSERT_TRUE(tmctext::isUsableStatus(status)) << city.code;
            texts.insert(status);
            const auto levels = tmctext::parseStatus(QString::fromUtf8(status));
            for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
                EXPECT_TRUE(tileIds.contains(it.key())) << it.key().toStdString();
                EXPECT_TRUE(it.value() == "A" || it.value() == "B" || it.value() == "C");
            }
        }
        EXPECT_GT(texts.size(), 1) << "levels change between time slots";
    }
    EXPECT_TRUE(roads::statusText(999999, 0).isEmpty());
}

TEST(TrafficRoads, RoadsContinueAcrossTileEdges)
{
    // Every stretch of a road in a tile reaches past the tile's box at the ends
    // where the road goes on, so neighbouring tiles draw overlapping strokes.
    const GridCell cell = TransformToDeterminantX(119.30 - kGridLongitudeOffset, 26.08 - kGridLatitudeOffset, 14);
    const QString text = QString::fromUtf8(roads::tileText(int(cell.column), int(cell.row), 14));
    const auto box = *tmctext::parseBox(text);
    const auto stretches = tmctext::parseRoads(text);
    ASSERT_FALSE(stretches.isEmpty());
    int crossing = 0;
    for (const auto &stretch : stretches) {
        const QPointF first = stretch.points.first();
        if (first.x() < box.west || first.x() > box.east || first.y() < box.south || first.y() > box.north)
            ++crossing;
    }
    EXPECT_GT(crossing, 0);
}

class TrafficServerHttp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(0, 0)); }
    httplib::Result getStatus(const std::string &target)
    {
        httplib::Client client("127.0.0.1", server.statusPort());
        return client.Get(target.c_str());
    }
    httplib::Result getTile(const std::string &target)
    {
        httplib::Client client("127.0.0.1", server.tilePort());
        return client.Get(target.c_str());
    }
    TrafficServer server;
};

TEST_F(TrafficServerHttp, AnswersTheClientsRequests)
{
    qint64 now = 6000;
    server.setClock([&now] { return now; });
    auto status = getStatus("/?citycode=350100&filter=a,b");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(QByteArray::fromStdString(status->body), roads::statusText(350100, 100));

    auto tile = getTile("/?x=13621&y=6962&z=14&type=vectordata&to=baidu_test");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->status, 200);
    EXPECT_EQ(QByteArray::fromStdString(tile->body), roads::tileText(13621, 6962, 14));

    EXPECT_EQ(getStatus("/?citycode=123&filter=a,b")->status, 404);
    EXPECT_EQ(getTile("/?x=-1&y=6962&z=14&type=vectordata")->status, 400);
    EXPECT_EQ(getTile("/?x=16384&y=6962&z=14&type=vectordata")->status, 400);
    EXPECT_EQ(getTile("/?x=1&y=1&z=14&type=image")->status, 400);
    EXPECT_EQ(server.requests(TrafficServer::Port::Tiles).size(), 4);
    EXPECT_EQ(QUrl::fromPercentEncoding(server.requests(TrafficServer::Port::Status).first().toUtf8()),
              "/?citycode=350100&filter=a,b");
}

TEST_F(TrafficServerHttp, FailuresOnDemand)
{
    server.setFailure(TrafficServer::Port::Tiles, TrafficServer::Failure::ServerErrorHtml, 1);
    auto first = getTile("/?x=1&y=1&z=4&type=vectordata");
    EXPECT_EQ(first->status, 500);
    EXPECT_NE(first->body.find("<html>"), std::string::npos);
    EXPECT_EQ(getTile("/?x=1&y=1&z=4&type=vectordata")->status, 200); // only once

    server.setFailure(TrafficServer::Port::Tiles, TrafficServer::Failure::RedirectAway);
    auto moved = getTile("/?x=1&y=1&z=4&type=vectordata");
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location").rfind("http://127.0.0.1:", 0), 0u);
    server.clearFailures();

    ASSERT_TRUE(server.setRefusing(TrafficServer::Port::Status, true));
    EXPECT_FALSE(getStatus("/?citycode=350100"));
    ASSERT_TRUE(server.setRefusing(TrafficServer::Port::Status, false));
    EXPECT_EQ(getStatus("/?citycode=350100")->status, 200);
}

} // namespace
