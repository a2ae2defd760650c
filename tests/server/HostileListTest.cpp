// Lists a platform server may send within the reply limit. Past what any city
// holds a list is refused with the text of an unreadable reply, unparsed when
// its shape alone would parse into hundreds of megabytes; up to that, it is
// read. Either way the client holds less than 300 MB more than before.
#include "ServerFixture.h"

#include "core/manager/HttpHelper.h"
#include "core/utils/UITools.h"
#include "support/MemoryPeak.h"

#include <gtest/gtest.h>
#include <malloc.h>

using Fault = standin::PlatformServer::Fault;
using standin::PlatformServer;

namespace {

constexpr qint64 kMostGrowthMb = 300;

// A count of the peak from here, what the heap holds freed given back first:
// else a case would be served from the pages of the one before and read low.
testsupport::MemoryPeak countFromHere()
{
    malloc_trim(0);
    return testsupport::MemoryPeak();
}

// A camera with every field the record reads set to the text given.
QByteArray cameraWithEveryField(const QByteArray &text)
{
    QByteArray item = "{";
    for (const char *key :
         {"varloId", "puidAndChannelno", "puName", "isOnline", "playbackflag", "ptzlag", "vauptzadd", "vauptzport",
          "vaurtspadd", "vaurtspport", "oldName", "provincesId", "cityId", "countyId", "provincesName", "cityName",
          "countyName", "lable", "latitude", "longitude", "showflag", "highflag", "panoramaflag", "accessFlag",
          "rtspAddr", "typeCode", "typeName", "imgUrl", "thumUrl", "userId", "actionId", "netType", "linkType",
          "showPlayErrorFlag"})
        item += '"' + QByteArray(key) + "\":\"" + text + "\",";
    item += R"("varloType":{"typeCode":")" + text + R"(","typeName":")" + text + "\"}}";
    return item;
}

class HostileListTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        server.setFault(Fault::FloodedList);
    }

    // The item repeated to fill the whole reply limit.
    static qint64 filling(const QByteArray &item)
    {
        return PlatformServer::floodCountFilling(item, platform::HttpClient::maxReplyBytes());
    }
};

TEST_F(HostileListTest, AListPastAnyCityIsRefusedAsAnUnreadableReply)
{
    const struct {
        const char *what;
        QByteArray item;
        qint64 count;
    } cases[] = {
        {"32 MB of empty objects", "{}", filling("{}")},
        {"32 MB of numbers", "0", filling("0")},
        {"32 MB of one-key objects", R"({"a":0})", filling(R"({"a":0})")},
        {"32 MB of lists in lists", "[[[[0]]]]", filling("[[[[0]]]]")},
        {"32 MB of two-field cameras", R"({"varloId":"1","puName":"a"})",
         filling(R"({"varloId":"1","puName":"a"})")},
        {"one camera more than a list may hold", R"({"varloId":1})", HttpHelper::kMaxListItems + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setFlood(c.item, c.count);
        const testsupport::MemoryPeak peak = countFromHere();
        HttpHelper h;
        EXPECT_TRUE(h.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, std::nullopt).isEmpty());
        ASSERT_TRUE(h.error.has_value());
        EXPECT_EQ(h.error->domain, QStringLiteral("ERROR_MYTYPE"));
        EXPECT_EQ(h.error->code, 1);
        EXPECT_EQ(UITools::getErrorMsg(*h.error), QStringLiteral("远程服务器交互失败，请稍候重试"));
        EXPECT_LT(peak.growthMb(), kMostGrowthMb);
    }
    // Each refusal says why in the log.
    EXPECT_EQ(logLines().filter(QStringLiteral("more than any the server sends")).size(), 5);
    EXPECT_EQ(logLines().filter(QStringLiteral("longer than any the server sends")).size(), 1);
}

TEST_F(HostileListTest, AListUpToTheMostIsReadWithinTheBound)
{
    const struct {
        const char *what;
        QByteArray item;
    } cases[] = {
        // The most records: every field a text of its own.
        {"every field set", cameraWithEveryField("1")},
        // The most text: names that take the rest of the reply limit.
        {"long names", R"({"varloId":"1","puName":")"
                           + QByteArray(platform::HttpClient::maxReplyBytes() / HttpHelper::kMaxListItems - 64, 'x')
                           + "\"}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setFlood(c.item, HttpHelper::kMaxListItems);
        const testsupport::MemoryPeak peak = countFromHere();
        HttpHelper h;
        const QList<Varlo> list = h.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, std::nullopt);
        EXPECT_FALSE(h.error.has_value()) << UITools::getErrorMsg(h.error.value_or(platform::Error{})).toStdString();
        EXPECT_EQ(list.size(), HttpHelper::kMaxListItems);
        EXPECT_LT(peak.growthMb(), kMostGrowthMb);
    }
}

} // namespace
