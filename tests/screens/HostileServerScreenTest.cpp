// Screens whose server means harm: a reply of 3 GB, one that never ends, one
// that trickles, a list of millions of tiny items. The load ends, its overlay
// goes, the user sees the alert of a failed exchange, and nothing stored
// (favourites, history, the chosen city, feedback records) is lost.
#include "screens/TabScreenFixture.h"

#include "core/manager/HttpHelper.h"
#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "feedback/FeedbackServer.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "screens/HomeViewController.h"
#include "screens/RecommendListViewController.h"
#include "screens/RecommendViewController.h"
#include "support/MemoryPeak.h"

#include <QAbstractButton>

using Fault = standin::PlatformServer::Fault;

namespace {

const struct {
    const char *name;
    Fault fault;
} kHostile[] = {
    {"3 GB", Fault::HugeReply},
    {"endless", Fault::EndlessReply},
    {"trickle", Fault::TrickleReply},
};

class HostileServerScreenTest : public tabtest::TabScreenTest {
protected:
    void SetUp() override
    {
        TabScreenTest::SetUp();
        // A trickle would hold a load for the whole minute; a short deadline says the same.
        platform::HttpClient::setDeadline(1500);
        server().hostile().setTrickleInterval(50);
        platform::UIActionSheet::setAnswerer([](const platform::UIActionSheet &) { return std::optional<int>(0); });
    }
    void TearDown() override
    {
        TabScreenTest::TearDown();
        platform::HttpClient::setDeadline(deadline_);
        platform::UIActionSheet::setAnswerer(nullptr);
    }

    standin::PlatformServer &server() { return platformServer.server(); }

    // The URL table with the entries given pointing straight at the platform
    // stand-in (the scripted proxy would take a hostile body whole).
    void pointAtServer(const QVariantMap &entries = {})
    {
        QVariantMap table = server().urlTable();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            table.insert(it.key(), it.value());
        ASSERT_TRUE(standin::writeStringTable(documents.filePath("ServerUrl.plist"), table));
    }

    // Waits until the server saw every hostile body's connection closed by the client.
    void expectAllAbandoned()
    {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return server().hostile().abandoned() == server().hostile().begun(); }, 60000));
        EXPECT_GT(server().hostile().begun(), 0);
    }

    const int deadline_ = platform::HttpClient::deadline();
};

platform::UIButton *buttonWithTag(platform::ViewController *screen, int tag)
{
    for (auto *b : screen->view()->findChildren<platform::UIButton *>())
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

} // namespace

TEST_F(HostileServerScreenTest, TheHomeListFailsWithTheNetworkAlertAndKeepsWhatIsStored)
{
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    CoreManager::addLastArea(tabtest::fuzhou());
    tabtest::addFuzhouFavourite(QStringLiteral("350100001"), QStringLiteral("五一广场"), QStringLiteral("1"));
    Varlo seen = Varlo::init();
    seen.varloId = QStringLiteral("350100002");
    seen.puName = QStringLiteral("东街口");
    seen.cityId = QStringLiteral("350100");
    seen.typeCode = QStringLiteral("1");
    ASSERT_TRUE(CoreManager::addHistoryVarlo(seen));

    auto *home = new HomeViewController;
    open(home);
    ASSERT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_GT(home->tav_list->numberOfRowsInSection(0), 0);

    pointAtServer();
    for (const auto &c : kHostile) {
        SCOPED_TRACE(c.name);
        testsupport::MemoryPeak peak;
        server().setFault(c.fault);
        shown.clear();
        platform::UIButton *mode = buttonWithTag(home, 911);
        ASSERT_TRUE(mode);
        mode->click();
        settle();  // the load ended and its overlay is gone
        EXPECT_EQ(shown, QStringList{"|远程服务器无法连接，请确定您的网络是否正常|确定"});
        EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), 0);
        expectAllAbandoned();
        EXPECT_LT(peak.growthMb(), 200);
    }
    EXPECT_EQ(CoreManager::queryFavVarloByTypeCode(QStringLiteral("1"), QStringLiteral("350100")).size(), 1);
    EXPECT_EQ(CoreManager::queryHistoryVarlosByTypeCode(QStringLiteral("1"), QStringLiteral("350100")).size(), 1);
    ASSERT_TRUE(CoreManager::queryLastArea().has_value());
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350100"));
}

// A list past what any city holds, within the reply limit: 32 MB of tiny
// items, or one camera more than a list may hold. The load fails with the
// alert of an unreadable reply, and the client holds less than 300 MB more.
TEST_F(HostileServerScreenTest, AListPastAnyCityFailsWithTheServerAlertAndKeepsWhatIsStored)
{
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    CoreManager::addLastArea(tabtest::fuzhou());
    tabtest::addFuzhouFavourite(QStringLiteral("350100001"), QStringLiteral("五一广场"), QStringLiteral("1"));
    auto *home = new HomeViewController;
    open(home);
    ASSERT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();

    // Nothing here trickles: the flood is taken whole at whatever pace the
    // machine has (a sanitizer build needs more than the short deadline), so
    // that the reply is refused for what it holds.
    platform::HttpClient::setDeadline(deadline_);
    const qint64 limit = platform::HttpClient::maxReplyBytes();
    const struct {
        const char *name;
        QByteArray item;
        qint64 count;
    } cases[] = {
        {"32 MB of empty objects", "{}", standin::PlatformServer::floodCountFilling("{}", limit)},
        {"32 MB of one-key objects", R"({"a":0})", standin::PlatformServer::floodCountFilling(R"({"a":0})", limit)},
        {"one camera too many", R"({"varloId":"1","cityId":"350100"})", HttpHelper::kMaxListItems + 1},
    };
    pointAtServer();
    server().setFault(Fault::FloodedList);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().setFlood(c.item, c.count);
        testsupport::MemoryPeak peak;
        shown.clear();
        platform::UIButton *mode = buttonWithTag(home, 911);
        ASSERT_TRUE(mode);
        mode->click();
        settle();
        EXPECT_EQ(shown, QStringList{"|远程服务器交互失败，请稍候重试|确定"});
        EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), 0);
        EXPECT_LT(peak.growthMb(), 300);
    }
    EXPECT_EQ(CoreManager::queryFavVarloByTypeCode(QStringLiteral("1"), QStringLiteral("350100")).size(), 1);
}

TEST_F(HostileServerScreenTest, FeedbackFailsWithItsAlertAndKeepsTheStoredRecords)
{
    standin::FeedbackServer feedback;
    ASSERT_GT(feedback.start(0), 0);
    for (const char *serial : {"S1", "S2"}) {
        RecommendEntity e = RecommendEntity::recommendWithMsg(QStringLiteral("画面卡顿"), 1);
        e.req_serial = QString::fromLatin1(serial);
        e.submit_time = QStringLiteral("2026-12-14 09:00:01");
        ASSERT_TRUE(RecommedHelper::addRecommendToDB(e));
    }
    const QString base = server().baseUrl();
    pointAtServer({{"RECOMMEND_URL", base + "/hostile/feedback/submit"},
                   {"RECOMMEND_REPEAT_URL", base + "/varlo/api/x/x/x/feedback/answers?req_serial=%@"}});

    auto *form = new RecommendViewController;
    open(form);
    const QString text = QStringLiteral("东街口的摄像头画面模糊");
    for (const auto &c : kHostile) {
        SCOPED_TRACE(c.name);
        testsupport::MemoryPeak peak;
        server().setFault(c.fault);

        // The list: its alert, and the stored records still listed.
        shown.clear();
        auto *table = form->outlet<platform::UITableView>("tableView");
        ASSERT_TRUE(table);
        table->selectRowAtIndexPath({0, 0});
        settle();
        auto *list = top<RecommendListViewController>();
        ASSERT_TRUE(list);
        EXPECT_EQ(shown, QStringList{"|加载数据失败，请确保手机可以正常访问网络!|确定"});
        EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 2);
        nav->popViewControllerAnimated(false);
        settle();

        // A submit: its alert, nothing stored, the text kept for another try.
        shown.clear();
        form->textView->setText(text);
        auto *submit = form->outlet<QAbstractButton>("submitButton");
        ASSERT_TRUE(submit);
        submit->click();
        settle();
        EXPECT_EQ(shown, QStringList{"|意见提交失败，请确保手机可以正常访问网络!|确定"});
        EXPECT_EQ(nav->topViewController(), form);
        EXPECT_EQ(form->textView->text(), text);

        expectAllAbandoned();
        EXPECT_LT(peak.growthMb(), 200);
    }
    const auto items = RecommedHelper::queryRecommendFromDB().value_or(RecommedHelper::Items{});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).opinion_content, QStringLiteral("画面卡顿"));
    EXPECT_TRUE(feedback.submissions().isEmpty());
}
