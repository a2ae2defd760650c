// What the user waits for on two long lists:
//
//   screens_bench [--rounds N]
//
// 1. A camera search answered with 1,000 cameras: from the moment the server
//    has handed over its reply to the moment the result rows are drawn, through
//    the real search screen (request, parse, sort, favourite marks, one row per
//    result, table). Beside it, in interleaved rounds of the same run, the bare
//    parse of the same reply bytes into camera records. Goal: rows within
//    100 ms of the reply.
// 2. The city chooser with 400 hot cities scrolled from top to bottom, one
//    step per frame, each frame drawn: every frame under 16 ms.
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "common/LocalHttpServer.h"
#include "core/manager/CoreManager.h"
#include "map/SuperCityChooseViewController.h"
#include "api/PlatformServer.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/SearchResultView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <httplib.h>
#include <vector>

namespace {

using bench::Clock;
using bench::msBetween;
using bench::Series;
using bench::waitFor;

QByteArray hotCitiesReply(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"areaCode", QString::number(110100 + i * 100)},
                                {"areaName", QStringLiteral("城市%1").arg(i)},
                                {"parentCode", QString::number(110000 + (i / 10) * 10000)},
                                {"areaType", 2},
                                {"count", i % 25}});
    return QJsonDocument(QJsonObject{{"returnCode", "1"}, {"msg", "ok"}, {"areas", list}}).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = bench::intOption(argc, argv, "--rounds", 11, 9);
    bench::defaultEnv("KELVORA_RESOURCES", KELVORA_RESOURCE_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication application(argc, argv);

    // A server that answers the search and the hot cities with long lists and
    // notes when it has handed its search reply over.
    const QByteArray search = bench::cameraReply(1000);
    const QByteArray hot = hotCitiesReply(400);
    std::atomic<long long> repliedAt{0};
    standin::LocalHttpServer http;
    httplib::Server &server = http.reset();
    server.Get(R"(/varlo/api/[^/]*/[^/]*/[^/]*(/[^?]*))", [&](const httplib::Request &req, httplib::Response &res) {
        const std::string path = req.matches[1].str();
        if (path == "/varlo/list") {
            res.set_content(search.toStdString(), "application/json;charset=UTF-8");
            repliedAt = Clock::now().time_since_epoch().count();
        } else if (path == "/area/havedatas") {
            res.set_content(hot.toStdString(), "application/json;charset=UTF-8");
        } else {
            res.set_content(R"({"returnCode":"1","msg":"ok","areas":[{"areaCode":"350100","areaName":"福州市"}]})",
                            "application/json;charset=UTF-8");
        }
    });
    const int port = http.listen(0);
    if (port <= 0) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    bench::prepareClient(port, documents);

    // ---- 1. Search -------------------------------------------------------------
    // Each round is a user's search from the tab: a new screen is pushed with
    // the keyword and searches at once; it is popped after the round.
    platform::NavigationController nav(new platform::ViewController);
    nav.setNavigationBarHidden(true);
    platform::UIWindow window(platform::UIWindow::mainScreenBounds());
    window.addSubviewOfController(&nav);
    window.makeKeyAndVisible();

    Series replyToRows{"search: reply handed over -> 1,000 rows drawn"};
    Series parse{"bare parse of the same reply"};
    Series rowsBuilt{"  rows alone: marks, 1,000 copies filled"};
    Series wholeSearch{"search: screen pushed -> rows drawn"};
    Series measuring{"  texts of 1,000 new rows measured"};
    for (int round = -1; round < rounds; ++round) {
        repliedAt = 0;
        const auto started = Clock::now();
        auto *screen = new SearchResultView;
        screen->keyword = QStringLiteral("福州");
        nav.pushViewController(screen, false);
        if (!waitFor([&] { return screen->view()->findChildren<platform::ProgressHUD *>().isEmpty(); })) {
            std::fprintf(stderr, "round %d: the search did not finish\n", round);
            return 1;
        }
        platform::renderWidget(&window);
        const auto drawn = Clock::now();
        if (screen->tableView->numberOfRowsInSection(0) != 1000) {
            std::fprintf(stderr, "round %d: %d rows\n", round, screen->tableView->numberOfRowsInSection(0));
            return 1;
        }
        // The first round only warms the caches up.
        if (round >= 0) {
            const Clock::time_point replied{Clock::duration(repliedAt.load())};
            replyToRows.ms.push_back(msBetween(replied, drawn));
            wholeSearch.ms.push_back(msBetween(started, drawn));

            // The rows again, as the finished callback builds them.
            const auto built = Clock::now();
            screen->refushCells();
            rowsBuilt.ms.push_back(msBetween(built, Clock::now()));
            screen->tableView->reloadData();
        }
        nav.popViewControllerAnimated(false);
        waitFor([] { return false; }, 50);

        // The bare parse, in the same round.
        const auto parsing = Clock::now();
        QList<Varlo> records = bench::bareParse(search);
        if (round >= 0)
            parse.ms.push_back(msBetween(parsing, Clock::now()));
        if (records.size() != 1000)
            return 1;
        // Measuring texts no row has shown yet.
        for (Varlo &v : records)
            v.puName = *v.puName + QString::number(round + 2);
        const auto measureStart = Clock::now();
        const std::optional<GeoPosition> position = LastLocation::queryLastLocation();
        for (const Varlo &v : records)
            RoadListCell::measureAhead(v, position);
        if (round >= 0)
            measuring.ms.push_back(msBetween(measureStart, Clock::now()));
    }

    std::printf("Camera search answered with 1,000 cameras, %d interleaved rounds\n", rounds);
    replyToRows.print();
    parse.print();
    rowsBuilt.print();
    measuring.print();
    wholeSearch.print();
    std::printf("%-46s  %8.2f ms -> %s\n\n", "goal: rows within 100 ms of the reply (median)", replyToRows.median(),
                replyToRows.median() <= 100 ? "met" : "MISSED");

    // ---- 2. Hot cities --------------------------------------------------------------
    auto *chooser = new SuperCityChooseViewController;
    nav.pushViewController(chooser, false);
    if (!waitFor([&] {
            return platform::ProgressHUD::runningTasks() == 0 && chooser->tableView->numberOfRowsInSection(1) == 400;
        })) {
        std::fprintf(stderr, "the hot cities did not load\n");
        return 1;
    }
    QScrollBar *bar = chooser->tableView->verticalScrollBar();
    const int step = 12;  // points per frame: a quick flick
    Series frames{"hot cities: one scroll step drawn"};
    Series passes{"  a whole pass top to bottom"};
    for (int pass = 0; pass <= rounds; ++pass) {
        bar->setValue(0);
        platform::renderWidget(&window);
        const auto passStart = Clock::now();
        for (int y = step; y <= bar->maximum() + step; y += step) {
            const auto frameStart = Clock::now();
            bar->setValue(std::min(y, bar->maximum()));
            platform::renderWidget(&window);
            // The first pass only warms the caches up.
            if (pass > 0)
                frames.ms.push_back(msBetween(frameStart, Clock::now()));
        }
        if (pass > 0)
            passes.ms.push_back(msBetween(passStart, Clock::now()));
    }
    std::printf("City chooser with 400 hot cities, %d passes of %d frames\n", rounds,
                int(frames.ms.size() / std::max(1, rounds)));
    frames.print();
    passes.print();
    std::printf("%-46s  %8.2f ms -> %s\n", "goal: every frame under 16 ms (slowest)", frames.max(),
                frames.max() < 16 ? "met" : "MISSED");
    http.stop();
    return 0;
}
