/*
 * Checks how the record types turn decoded JSON replies into fields, and how Varlo derives
 * distances, labels and sort order from the position LastLocation stores. Reply values follow one
 * rule: numbers and strings become text, while null, lists and objects count as absent, after
 * which some fields fall back to defaults, some to the empty string, and others stay unset.
 * LocatedTest cases expect no stored location until they add one, so a case that measures must
 * call addLastLocation first. The entity cases build records with dic2Object from small JSON texts
 * and compare each field read back.
 */
#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/ActionVarlo.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/entity/Version.h"
#include "core/entity/VideoInfo.h"
#include "core/manager/LastLocation.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TempDocuments.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Invalid JSON gives a null document, whose object() is empty.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Varlo keeps coordinates as text, so they are written with six decimals.
Varlo cameraAt(const QString &id, double lat, double lon)
{
    Varlo v;
    v.varloId = id;
    v.latitude = QString::number(lat, 'f', 6);
    v.longitude = QString::number(lon, 'f', 6);
    return v;
}

const GeoPosition kFuzhou{26.0745, 119.2965};

} // namespace

TEST(VarloRecord, OnlyAnIdLeavesTheRightFieldsUnsetOrDefaulted)
{
    // A numeric varloId of 42 becomes the text "42".
    const Varlo v = Varlo::dic2Object(json(R"({"varloId":42})"));
    EXPECT_EQ(v.varloId, QStringLiteral("42"));
    for (const auto *unset : {&v.puidAndChannelno, &v.puName, &v.isOnline, &v.showflag, &v.highflag,
                              &v.panoramaflag, &v.accessFlag})
        EXPECT_FALSE(unset->has_value());
    // These fields fall back to defaults rather than staying unset: "1", "1", "3", "0" and "0".
    EXPECT_EQ(v.playbackflag, QStringLiteral("1"));
    EXPECT_EQ(v.ptzlag, QStringLiteral("1"));
    EXPECT_EQ(v.netType, QStringLiteral("3"));
    EXPECT_EQ(v.linkType, QStringLiteral("0"));
    EXPECT_EQ(v.showPlayErrorFlag, QStringLiteral("0"));
    // These fields become the empty string, not unset.
    for (const auto *empty : {&v.vauptzadd, &v.vauptzport, &v.vaurtspadd, &v.vaurtspport, &v.oldName,
                              &v.provincesId, &v.cityId, &v.countyId, &v.provincesName, &v.cityName,
                              &v.countyName, &v.lable, &v.latitude, &v.longitude, &v.rtspAddr, &v.typeCode,
                              &v.typeName, &v.imgUrl, &v.thumUrl, &v.userId, &v.actionId})
        EXPECT_EQ(*empty, QString(""));
    EXPECT_FALSE(v.isFaved);
}

TEST(VarloRecord, ReadsNumbersNestedTypeAndOddKinds)
{
    const Varlo v = Varlo::dic2Object(json(R"({"varloId":"A7","netType":2,"linkType":"4","highflag":1,
        "puName":"福州五一广场","latitude":"26.07","showPlayErrorFlag":1,"isOnline":null,"ptzlag":[1],
        "cityId":{"x":1},"varloType":{"typeCode":3,"typeName":"城市地标","userId":"u9","imgUrl":"i","thumUrl":"t"}})"));
    EXPECT_EQ(v.varloId, QStringLiteral("A7"));
    // The number 2 becomes "2", and the nested varloType object supplies typeCode, typeName,
    // userId, imgUrl and thumUrl.
    EXPECT_EQ(v.netType, QStringLiteral("2"));
    EXPECT_EQ(v.linkType, QStringLiteral("4"));
    EXPECT_EQ(v.highflag, QStringLiteral("1"));
    EXPECT_EQ(v.puName, QStringLiteral("福州五一广场"));
    EXPECT_EQ(v.showPlayErrorFlag, QStringLiteral("1"));
    EXPECT_FALSE(v.isOnline.has_value()) << "null counts as absent";
    EXPECT_EQ(v.ptzlag, QStringLiteral("1")) << "a list counts as absent";
    EXPECT_EQ(v.cityId, QString("")) << "an object counts as absent";
    EXPECT_EQ(v.typeCode, QStringLiteral("3"));
    EXPECT_EQ(v.typeName, QStringLiteral("城市地标"));
    EXPECT_EQ(v.userId, QStringLiteral("u9"));
    EXPECT_EQ(v.imgUrl, QStringLiteral("i"));

    // A varloType that is not an object leaves the type fields empty, and a null netType gets the
    // default "3".
    const Varlo noType = Varlo::dic2Object(json(R"({"varloType":"not an object","netType":null})"));
    EXPECT_EQ(noType.typeCode, QString(""));
    EXPECT_EQ(noType.netType, QStringLiteral("3"));
}

TEST(VarloRecord, DistanceTexts)
{
    const struct {
        double metres;
        const char *text;
    } cases[] = {{0, "0米"}, {999.9, "999米"}, {1000, "1公里"}, {1999, "1公里"}, {25400, "25公里"}};
    for (const auto &c : cases)
        EXPECT_EQ(distanceText(c.metres), QString::fromUtf8(c.text)) << c.metres;
}

class LocatedTest : public testsupport::DocumentsTest {};

TEST_F(LocatedTest, LastLocationRoundTripsAndNeedsBothCoordinates)
{
    EXPECT_FALSE(LastLocation::queryLastLocation().has_value());
    const GeoPosition p{26.074512345678901, 119.29651234567891};
    // Both doubles must round-trip exactly through the stored settings.
    LastLocation::addLastLocation(p);
    ASSERT_TRUE(LastLocation::queryLastLocation().has_value());
    EXPECT_EQ(LastLocation::queryLastLocation()->latitude, p.latitude);
    EXPECT_EQ(LastLocation::queryLastLocation()->longitude, p.longitude);

    // A stored dictionary with only a latitude yields no location.
    platform::UserDefaults::setDictionary("KEY_LASTLOCATION", {{"latitude", 26.0}});
    EXPECT_FALSE(LastLocation::queryLastLocation().has_value());
}

TEST_F(LocatedTest, WithoutAPositionNothingIsMeasured)
{
    const Varlo v = cameraAt("1", 26.08, 119.30);
    // Without a stored position getDistance returns 9999999.0 and the distance text is empty.
    EXPECT_EQ(v.getDistance(), 9999999.0);
    EXPECT_EQ(v.getDistanceName(), QString());
}

TEST_F(LocatedTest, DistanceAndItsTextFromTheStoredPosition)
{
    LastLocation::addLastLocation(kFuzhou);
    // 0.01° of latitude is about 1112 m.
    const Varlo north = cameraAt("1", kFuzhou.latitude + 0.01, kFuzhou.longitude);
    EXPECT_NEAR(north.getDistance(), 1112, 3);
    EXPECT_EQ(north.getDistanceName(), QStringLiteral("1公里"));
    const Varlo near = cameraAt("2", kFuzhou.latitude + 0.005, kFuzhou.longitude);
    // 0.005° of latitude is about 556 m, truncated to 555.
    EXPECT_EQ(near.getDistanceName(), QStringLiteral("555米"));

    Varlo zero = cameraAt("3", 0, 0);
    // A latitude of "0" is still measured, over a thousand kilometres, but suppresses the distance
    // text.
    zero.latitude = "0";
    EXPECT_GT(zero.getDistance(), 1000000) << "measured to latitude 0";
    EXPECT_EQ(zero.getDistanceName(), QString()) << "but a coordinate of \"0\" shows no text";

    Varlo unset = north;
    unset.longitude.reset();
    // An unset coordinate gives the no-position value 9999999.0.
    EXPECT_EQ(unset.getDistance(), 9999999.0);
    Varlo empty = north;
    empty.latitude = QString("");
    empty.longitude = QString("");
    // Empty coordinates read as 0,0, so the distance is over 10000 km, yet no text is shown.
    EXPECT_GT(empty.getDistance(), 10000000) << "an empty coordinate reads as 0";
    EXPECT_EQ(empty.getDistanceName(), QString());
}

TEST_F(LocatedTest, RowLabelJoinsDistanceQualityAndLabel)
{
    const struct {
        const char *high;
        const char *pano;
        const char *word;
    } cases[] = {{"1", "1", "高清,全景"}, {"1", "0", "高清"}, {"0", "1", "全景"}, {"0", "0", "标清"}, {"", "", "标清"}};
    for (const auto &c : cases) {
        Varlo v;
        v.highflag = QString::fromLatin1(c.high);
        v.panoramaflag = QString::fromLatin1(c.pano);
        // With no distance and no label the quality word is still framed by two spaces on each
        // side.
        EXPECT_EQ(v.getLableString(), QStringLiteral("  ") + QString::fromUtf8(c.word) + QStringLiteral("  "));
    }
    LastLocation::addLastLocation(kFuzhou);
    Varlo v = cameraAt("1", kFuzhou.latitude + 0.005, kFuzhou.longitude);
    v.highflag = "1";
    v.lable = "主干道";
    // Distance, quality and label are joined by two spaces; getFullName appends the quality in
    // parentheses.
    EXPECT_EQ(v.getLableString(), QStringLiteral("555米  高清  主干道"));
    v.puName = "五一广场";
    EXPECT_EQ(v.getFullName(), QStringLiteral("五一广场(高清)"));
}

TEST_F(LocatedTest, SortPutsTheNearestFirstAndKeepsTiesInOrder)
{
    LastLocation::addLastLocation(kFuzhou);
    QList<Varlo> list{
        cameraAt("far", kFuzhou.latitude + 0.2, kFuzhou.longitude),
        cameraAt("tieA", kFuzhou.latitude + 0.05, kFuzhou.longitude),
        cameraAt("near", kFuzhou.latitude + 0.001, kFuzhou.longitude),
        cameraAt("tieB", kFuzhou.latitude + 0.05, kFuzhou.longitude),
    };
    Varlo empty;
    empty.varloId = "empty";
    list.insert(1, empty);  // empty coordinates: measured to 0,0, so last
    // sortByJW orders by distance and keeps equal distances in their list order, so tieA stays
    // ahead of tieB; the camera without coordinates is measured to 0,0 and ends last.
    Varlo::sortByJW(list);
    QStringList order;
    for (const Varlo &v : list)
        order << *v.varloId;
    EXPECT_EQ(order, (QStringList{"near", "tieA", "tieB", "far", "empty"}));
    EXPECT_EQ(list[0].compareVarloByJW(list[1]), -1);
    EXPECT_EQ(list[1].compareVarloByJW(list[0]), 1);
    // compareVarloByJW answers -1 for equal distances as well as for nearer ones.
    EXPECT_EQ(list[1].compareVarloByJW(list[2]), -1) << "equal distances answer 'before'";
}

TEST_F(LocatedTest, WithoutAPositionTheSortLeavesTheOrder)
{
    QList<Varlo> list{cameraAt("b", 30, 120), cameraAt("a", 26, 119), cameraAt("c", 24, 118)};
    // With no stored position the list keeps its original order.
    Varlo::sortByJW(list);
    EXPECT_EQ(*list[0].varloId, "b");
    EXPECT_EQ(*list[2].varloId, "c");
}

TEST(AreaRecord, ReadsRepliesAndRoundTripsTheSettingsForm)
{
    const Area a = Area::dic2Object(json(R"({"areaCode":"350100","areaName":"福州市","parentCode":"350000",
        "areaOrder":3,"count":9})"));
    // The number 3 becomes "3", an absent count reads as 0, and an empty object leaves areaCode
    // unset.
    EXPECT_EQ(a.areaOrder, QStringLiteral("3"));
    EXPECT_EQ(a.areaType, QString("")) << "absent type is the empty text";
    EXPECT_EQ(a.count, 9);
    EXPECT_EQ(Area::dic2Object(json(R"({"areaCode":"1"})")).count, 0);
    EXPECT_FALSE(Area::dic2Object(json("{}")).areaCode.has_value());

    // The settings form carries code, name, parent and order; type and coordinates come back empty
    // and count comes back 0.
    const Area back = Area::initWithDic(a.area2Dic());
    EXPECT_EQ(back.areaCode, a.areaCode);
    EXPECT_EQ(back.areaName, a.areaName);
    EXPECT_EQ(back.parentCode, a.parentCode);
    EXPECT_EQ(back.areaOrder, a.areaOrder);
    EXPECT_EQ(back.areaType, QString(""));
    EXPECT_EQ(back.latitiude, QString(""));
    EXPECT_EQ(back.longitude, QString(""));
    EXPECT_EQ(back.count, 0);

    Area noCode = a;
    noCode.areaCode.reset();
    const QVariantMap dic = noCode.area2Dic();
    // An unset areaCode is left out of the dictionary, while an empty areaType is still written,
    // and reading the dictionary back keeps areaCode unset.
    EXPECT_FALSE(dic.contains("areaCode"));
    EXPECT_TRUE(dic.contains("areaType"));
    EXPECT_FALSE(Area::initWithDic(dic).areaCode.has_value());
}

TEST(ActionRecord, ContentAndSingleFlag)
{
    // When both are present, the actionContent object is taken over the raw content.
    const ActionInfo both = ActionInfo::dic2Object(json(R"({"actionId":501,"content":"raw",
        "actionContent":{"actionId":501,"title":"t"}})"));
    EXPECT_EQ(both.actionId, QStringLiteral("501"));
    ASSERT_TRUE(std::holds_alternative<ActionContent>(both.content));
    EXPECT_EQ(std::get<ActionContent>(both.content).title, QStringLiteral("t"));

    const ActionInfo raw = ActionInfo::dic2Object(json(R"({"content":"raw"})"));
    // Raw content alone is kept as a QJsonValue, and no content at all gives std::monostate.
    ASSERT_TRUE(std::holds_alternative<QJsonValue>(raw.content));
    EXPECT_EQ(std::get<QJsonValue>(raw.content).toString(), "raw");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ActionInfo::dic2Object({}).content));

    const struct {
        const char *reply;
        bool single;
    } cases[] = {{R"({"singleFlag":"1"})", true}, {R"({"singleFlag":1})", true}, {R"({"singleFlag":"0"})", false},
                 {R"({"singleFlag":""})", false}, {"{}", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ActionInfo::dic2Object(json(c.reply)).isSingle(), c.single) << c.reply;
}

TEST(VersionRecord, NumbersMemoAndVideo)
{
    const Version v = Version::dic2Object(json(R"({"nversion":12,"memo":"新增功能#修复问题","forceVersion":"5"})"));
    EXPECT_EQ(v.nversion, QStringLiteral("12"));
    // fontMemo replaces each '#' with a line break; with no memo it returns nothing.
    EXPECT_EQ(v.fontMemo(), QStringLiteral("新增功能\n修复问题"));
    EXPECT_EQ(v.forceVersion, QStringLiteral("5"));
    EXPECT_FALSE(v.clientName.has_value());
    EXPECT_FALSE(Version().fontMemo().has_value());
    EXPECT_EQ(Version::dic2Object(json(R"({"memo":3})")).memo, QStringLiteral("3"));

    const VideoInfo video = VideoInfo::dic2Object(json(R"({"videoId":5011,"rtsp":"rtsp://x/v","thumUrl":"a","imgUrl":"b"})"));
    EXPECT_EQ(video.videoId, QStringLiteral("5011"));
    // description joins thumUrl and then imgUrl, so "a" and "b" give "ab".
    EXPECT_EQ(video.description(), "ab");
    EXPECT_FALSE(video.videoName.has_value());

    // The page reads its event from "action" and its cameras from "varlos".
    const ActionPageInfo page = ActionPageInfo::dic2Object(json(R"({"action":{"actionId":7},"varlos":[{"varloId":1},{"varloId":2}]})"));
    ASSERT_TRUE(page.actionInfo.has_value());
    EXPECT_EQ(page.actionInfo->actionId, QStringLiteral("7"));
    EXPECT_EQ(page.varlolist.size(), 2);
}

TEST(ActionVarloRecord, ReadsEveryFieldThroughTheReplyValueRule)
{
    const ActionVarlo a = ActionVarlo::dic2Object(json(R"({"actionId":501,"thumRul":"t","addTime":1700000000000,
        "orderNum":2,"puName":"五一广场"})"));
    EXPECT_EQ(a.actionId, QStringLiteral("501"));
    EXPECT_EQ(a.thumRul, QStringLiteral("t"));
    // addTime is read as milliseconds since the epoch and shown in local time as month-day and
    // time.
    EXPECT_EQ(a.addTime, QDateTime::fromMSecsSinceEpoch(1700000000000).toString("MM-dd HH:mm:ss"));
    EXPECT_EQ(a.orderNum, QStringLiteral("2"));
    EXPECT_FALSE(a.varloId.has_value());
    EXPECT_FALSE(a.varlo.has_value());
}
