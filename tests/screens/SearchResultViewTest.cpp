// The camera search through the tabs that push it, against the stand-in
// platform: the keyword as the server receives it, results nearest first with
// their favourite marks, failures, and the player and map it opens.
#include "TabScreenFixture.h"

#include "LongListChecks.h"

#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "map/MyMapViewController.h"
#include "player/MVLCMovieViewController.h"
#include "screens/HomeViewController.h"
#include "screens/LuKuanViewController.h"
#include "screens/SearchResultView.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

using tabtest::fuzhou;
using tabtest::quanzhou;

class SearchTest : public tabtest::TabScreenTest {
protected:
    // The road tab's search bar, confirmed with this text.
    SearchResultView *searchFromRoad(const QString &text, bool cancelButton = false)
    {
        // Only the first search of a test builds and opens the road tab; later calls type into the
        // same road screen, which must still be on the stack.
        if (!nav) {
            road = new LuKuanViewController;
            open(road);
        }
        road->searchBar->setText(text);
        // Both buttons are expected to push the search; the flag picks which one the test
        // exercises.
        if (cancelButton)
            road->searchBar->tapCancelButton();
        else
            road->searchBar->tapSearchButton();
        // Waits for the search's load and overlay to end, so the pushed screen holds its results
        // on return.
        settle();
        // Null when the top of the stack is not a search screen, which each test asserts against.
        return top<SearchResultView>();
    }

    // A new keyword confirmed in the screen's own field; the overlay's label
    // while it searches.
    QString confirm(SearchResultView *search, const QString &text)
    {
        search->searchBar->setText(text);
        // Invoked as a signal, like the return key in the field, so the screen's own handler runs
        // the search.
        QMetaObject::invokeMethod(search->searchBar, "returnPressed");
        QStringList labels;
        // Read before settle(): the overlay exists only while the search runs, so this captures
        // its label, and an empty string means none was shown.
        for (const platform::ProgressHUD *hud : search->view()->findChildren<platform::ProgressHUD *>())
            labels << hud->labelText();
        settle();
        return labels.join(QLatin1Char(','));
    }

    QStringList names(SearchResultView *search) const
    {
        QStringList list;
        // A camera without a name is listed as an empty string, so the list keeps one entry per
        // result.
        for (const Varlo &v : search->resultList())
            list << v.puName.value_or(QString());
        return list;
    }

    // Becomes null if the road screen is destroyed.
    QPointer<LuKuanViewController> road;
};

TEST_F(SearchTest, TheKeywordReachesTheServerWhole)
{
    CoreManager::addLastArea(quanzhou());
    const QString keyword = QStringLiteral("A&B=1? 东门");
    SearchResultView *search = searchFromRoad(keyword);
    ASSERT_TRUE(search);
    // The last list request is the one the road tab's search sent.
    const auto asked = requests("/varlo/list").last();
    EXPECT_EQ(asked.value("name"), keyword);
    EXPECT_EQ(asked.value("cityCode"), QStringLiteral("350500"));
    EXPECT_EQ(asked.value("typeCode"), QString()) << "every kind, also from the road tab";
    // Exactly three parameters: a keyword split at "&", "=" or "?" would have added more.
    EXPECT_EQ(asked.query.size(), 3);
    EXPECT_EQ(names(search), QStringList{"泉州SM广场 A&B=1? 东门"});
    EXPECT_EQ(search->lable->text(), keyword);
    EXPECT_EQ(search->searchBar->text(), keyword);

    // A keyword cut at "&" would have found both of these.
    EXPECT_EQ(confirm(search, QStringLiteral("A")), QStringLiteral("正在搜索..."));
    // The title label and the stored keyword both follow the newly confirmed text.
    EXPECT_EQ(search->lable->text(), QStringLiteral("A"));
    EXPECT_EQ(search->keyword, QStringLiteral("A"));
    EXPECT_EQ(names(search).size(), 2);
    // Counted before the repeat so the next check sees exactly one more request.
    const int searches = requests("/varlo/list").size();
    confirm(search, QStringLiteral("A"));
    EXPECT_EQ(requests("/varlo/list").size(), searches + 1) << "the same keyword twice searches twice";

    // The cancel button searches too; an empty text is sent as an empty name.
    search->backClicked();
    // Pops back to the road tab so the next search pushes a fresh screen.
    settle();
    search = searchFromRoad(QString(), true);
    ASSERT_TRUE(search);
    EXPECT_EQ(requests("/varlo/list").last().value("name"), QString());
    // The empty name is still sent as a parameter, not left out of the query.
    EXPECT_EQ(requests("/varlo/list").last().rawQuery.contains("name="), true);
    EXPECT_EQ(search->resultList().size(), 12) << "whatever the server returns is listed";
}

TEST_F(SearchTest, ResultsComeNearestFirstWithTheirFavouriteMarks)
{
    // Fuzhou's code 350100 is sent as the city, matching the favourite stored below.
    CoreManager::addLastArea(fuzhou());
    // A favourite of this city under another kind still marks the camera.
    ASSERT_NO_FATAL_FAILURE(tabtest::addFuzhouFavourite(QStringLiteral("10005"), QStringLiteral("福州杨桥中路西湖段"),
                                                        QStringLiteral("3")));

    SearchResultView *search = searchFromRoad(QStringLiteral("福州"));
    ASSERT_TRUE(search);
    const QList<Varlo> results = search->resultList();
    // Fuzhou's cameras but its three demonstrations, which are named for what they show.
    ASSERT_EQ(results.size(), 6);
    // Distances are measured from the fixture's last location, 26.0745, 119.2965; equal distances
    // may stand in either order.
    for (int i = 1; i < results.size(); ++i)
        EXPECT_LE(results[i - 1].getDistance(), results[i].getDistance()) << "row " << i;
    EXPECT_EQ(results.first().puName, QStringLiteral("福州五一广场"));

    ASSERT_EQ(search->tableView->numberOfRowsInSection(0), results.size());
    const QImage on = platform::UIImage::imageNamed(QStringLiteral("Favorites-a.png"));
    for (int i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        // Scrolled first, since a cell may exist only for a row in sight.
        search->tableView->scrollToRowAtIndexPath({0, i});
        auto *cell = qobject_cast<RoadListCell *>(search->tableView->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->varlo().varloId, results[i].varloId);
        // Only camera 10005 is a favourite, although it was stored under kind 3.
        EXPECT_EQ(results[i].isFaved, results[i].varloId == QStringLiteral("10005"));
        // The star shows the Favorites-a.png image exactly when the result is marked.
        EXPECT_EQ(cell->btn_fav->image(platform::UIButton::Normal) == on, results[i].isFaved);
        EXPECT_EQ(search->tableView->rectForRowAtIndexPath({0, i}).height(), cell->height());
    }
    // Back at the top so the screenshot shows the first rows.
    search->tableView->scrollToRowAtIndexPath({0, 0});

    QDir().mkpath(KELVORA_SCREENSHOT_DIR);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), KELVORA_SCREENSHOT_DIR "/search_results.png"));
}

TEST_F(SearchTest, ThousandsOfResultsMakeOnlyTheRowsInSight)
{
    CoreManager::addLastArea(fuzhou());
    platformServer.answer("/varlo/list", longlist::cameraReply(2000));
    SearchResultView *search = searchFromRoad(QStringLiteral("福州"));
    ASSERT_TRUE(search);
    // A reference, so the star toggled below is seen in the list the screen keeps.
    const QList<Varlo> &results = search->resultList();
    ASSERT_EQ(results.size(), 2000);
    ASSERT_EQ(search->tableView->numberOfRowsInSection(0), 2000);
    // Far fewer cells than the 2000 rows: only rows in sight are made.
    EXPECT_LT(longlist::cameraCellCount(), 60) << "no cell for rows out of sight";

    // The count this returns must also stay under 60 after scrolling through all rows.
    EXPECT_LT(longlist::scrollThroughChecking(search->tableView, results, window.get()), 60);
    EXPECT_GT(search->tableView->reusableCellCount(), 0);

    // A star changed on a row stays changed when the row comes back on a reused cell.
    search->tableView->scrollToRowAtIndexPath({0, 7});
    auto *row = qobject_cast<RoadListCell *>(search->tableView->cellForRowAtIndexPath({0, 7}));
    ASSERT_TRUE(row);
    const bool faved = results[7].isFaved;
    row->btn_fav->click();
    EXPECT_NE(results[7].isFaved, faved);
    // Row 1200 pushes row 7 out of sight, so coming back puts it on a reused cell.
    search->tableView->scrollToRowAtIndexPath({0, 1200});
    search->tableView->scrollToRowAtIndexPath({0, 7});
    longlist::expectRowLikeFreshCell(search->tableView, 7, results[7]);

    // A new search replaces every row.
    platformServer.answer("/varlo/list", longlist::cameraReply(3));
    confirm(search, QStringLiteral("五四"));
    ASSERT_EQ(search->tableView->numberOfRowsInSection(0), 3);
    for (int i = 0; i < 3; ++i)
        longlist::expectRowLikeFreshCell(search->tableView, i, search->resultList()[i]);
}

TEST_F(SearchTest, AFailedSearchAfterAGoodOneLeavesNoRows)
{
    CoreManager::addLastArea(fuzhou());
    SearchResultView *search = searchFromRoad(QStringLiteral("福州"));
    ASSERT_TRUE(search);
    // Six rows, Fuzhou's cameras as in the test above.
    ASSERT_EQ(search->tableView->numberOfRowsInSection(0), 6);
    // The map receives the screen's current list; six here.
    search->showMap();
    auto *map = presented<MyMapViewController>();
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->varloList);
    EXPECT_EQ(map->varloList->size(), 6);
    // Dismissed so the overlay is gone before the next search.
    map->dismissModalViewControllerAnimated(false);
    settle();

    platformServer.answer("/varlo/list", ScriptedPlatform::refusal(QStringLiteral("查询过于频繁")));
    confirm(search, QStringLiteral("五一"));
    // The refusal's alert has an empty title, the server's message and one OK button.
    EXPECT_EQ(shown, QStringList{"|查询过于频繁|确定"});
    EXPECT_TRUE(search->resultList().isEmpty());
    EXPECT_EQ(search->tableView->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(search->tableView->visibleCells().isEmpty());

    // The map after a failure receives an empty list, not the earlier six rows.
    search->showMap();
    map = presented<MyMapViewController>();
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->varloList);
    EXPECT_TRUE(map->varloList->isEmpty());
}

// A search that finds nothing says so over the empty list; one that finds
// cameras, or fails (its alert says why), does not.
TEST_F(SearchTest, ASearchThatFindsNothingSaysSo)
{
    CoreManager::addLastArea(fuzhou());
    SearchResultView *search = searchFromRoad(QStringLiteral("没有这个路口"));
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->resultList().isEmpty());
    // Looked up by object name, since the label is not a public member of the screen.
    auto *empty = search->view()->findChild<QLabel *>(QStringLiteral("emptyLabel"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("没有找到监控点"));
    QDir().mkpath(KELVORA_SCREENSHOT_DIR);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), KELVORA_SCREENSHOT_DIR "/search_nothing_found.png"));

    confirm(search, QStringLiteral("五一广场"));
    ASSERT_EQ(search->resultList().size(), 1);
    // A search that finds a camera hides the label again.
    EXPECT_FALSE(empty->isVisible());

    confirm(search, QStringLiteral("还是没有"));
    EXPECT_TRUE(empty->isVisible());
    platformServer.answer("/varlo/list", ScriptedPlatform::refusal(QStringLiteral("查询过于频繁")));
    confirm(search, QStringLiteral("五一"));
    EXPECT_EQ(shown, QStringList{"|查询过于频繁|确定"});
    // A failure leaves the label hidden; its alert already says why.
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(SearchTest, AResultPlaysAsASearchResultAndLeavesNoHistory)
{
    CoreManager::addLastArea(fuzhou());
    SearchResultView *search = searchFromRoad(QStringLiteral("五一广场"));
    ASSERT_TRUE(search);
    ASSERT_EQ(search->resultList().size(), 1);
    // Selecting the row presents the player over the stack rather than pushing it.
    search->tableView->selectRowAtIndexPath({0, 0});
    auto *player = presented<MVLCMovieViewController>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->varlo()->varloId, search->resultList().first().varloId);
    // Flag 3 marks a play started from the search.
    EXPECT_EQ(player->reqFlag(), QStringLiteral("3"));
    // The play request arrives after the player is presented, so the test waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !requests("/varlo/play").isEmpty(); }));
    const auto play = requests("/varlo/play").first();
    EXPECT_EQ(play.value("origin"), QStringLiteral("3"));
    EXPECT_EQ(play.value("varloId"), search->resultList().first().varloId);
    // No camera played from a search is kept in Fuzhou's history, whatever its kind.
    EXPECT_TRUE(CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100")).isEmpty());
}

TEST_F(SearchTest, TheHomeSearchBarOpensItToo)
{
    CoreManager::addLastArea(fuzhou());
    // The version check is answered as up to date before the home screen opens.
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    auto *home = new HomeViewController;
    open(home);
    home->searchBar->setText(QStringLiteral("鼓山"));
    home->searchBar->tapSearchButton();
    settle();
    // The home tab pushes the same search screen onto its own stack.
    auto *search = top<SearchResultView>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->keyword, QStringLiteral("鼓山"));
    EXPECT_EQ(requests("/varlo/list").last().value("name"), QStringLiteral("鼓山"));
    EXPECT_EQ(search->resultList().size(), 1);
}
