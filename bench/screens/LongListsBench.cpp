// Long camera lists through the real screens:
//
//   long_lists_bench [--rounds N] [--cameras N] [--members N]
//
// 1. An event page and a camera search answered with 5,000 cameras each: from
//    the moment the server has handed its reply over to the moment the rows
//    are drawn; the longest the main thread went without handling an event
//    from the push until the rows were drawn, and (in two of the rounds)
//    while the list is then scrolled from top to bottom one screenful per
//    frame; the memory the screen took (growth of the heap in use from before
//    the push to the rows drawn, and to the end of the scroll). Beside it, in interleaved rounds of the same run, the bare parse
//    of the same reply bytes into camera records.
//    Goals: rows within 150 ms of the reply (median), no stall over 50 ms,
//    memory growth under 60 MB.
// 2. The member camera list with 2,000 cameras scrolled from top to bottom
//    five times: the widget count and the resident set after each pass.
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "common/LocalHttpServer.h"
#include "core/manager/CoreManager.h"
#include "api/PlatformServer.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/ActionPageViewController.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/SearchResultView.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::msBetween;
using bench::Series;
using bench::StallWatch;
using bench::waitFor;

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The heap in use (allocated and not freed), in MB: unlike the resident set it
// falls again when a screen goes, so each round's growth is its own.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// CPU time of the whole process (all threads), in ms.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct ListFigures {
    Series replyToRows;
    Series cpu;
    Series stallBuilding;
    Series stallScrolling;
    Series memory;
    Series memoryScrolled;
    Series parse;
};

// Scrolls the table from top to bottom one screenful per frame, each frame
// drawn; false when the table never reached its end.
bool scrollThrough(platform::UITableView *table, QWidget *window)
{
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(0);
    const int step = std::max(1, table->viewport()->height());
    for (int y = 0;; y += step) {
        bar->setValue(std::min(y, bar->maximum()));
        platform::renderWidget(window);
        QCoreApplication::processEvents();
        if (bar->value() >= bar->maximum())
            return true;
        if (y > bar->maximum() + step)
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = bench::intOption(argc, argv, "--rounds", 9, 9);
    const int cameras = bench::intOption(argc, argv, "--cameras", 5000, 1);
    const int members = bench::intOption(argc, argv, "--members", 2000, 1);
    bench::defaultEnv("KELVORA_RESOURCES", KELVORA_RESOURCE_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication application(argc, argv);

    const QByteArray list = bench::cameraReply(cameras);
    const QByteArray memberList = bench::cameraReply(members);
    std::atomic<long long> repliedAt{0};
    standin::LocalHttpServer http;
    httplib::Server &server = http.reset();
    server.Get(R"(/varlo/api/[^/]*/[^/]*/[^/]*(/[^?]*))", [&](const httplib::Request &req, httplib::Response &res) {
        const std::string path = req.matches[1].str();
        if (path == "/varlo/list" || path == "/action/page") {
            res.set_content(list.toStdString(), "application/json;charset=UTF-8");
            repliedAt = Clock::now().time_since_epoch().count();
        } else if (path == "/user/varlos") {
            res.set_content(memberList.toStdString(), "application/json;charset=UTF-8");
        } else if (path == "/action/videos") {
            res.set_content(R"({"returnCode":"1","msg":"ok","videos":[]})", "application/json;charset=UTF-8");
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

    platform::NavigationController nav(new platform::ViewController);
    nav.setNavigationBarHidden(true);
    platform::UIWindow window(platform::UIWindow::mainScreenBounds());
    window.addSubviewOfController(&nav);
    window.makeKeyAndVisible();
    StallWatch stalls;

    // ---- 1. Event page and search, interleaved ------------------------------------
    struct Screen {
        const char *name;
        std::function<platform::ViewController *()> make;
        std::function<platform::UITableView *(platform::ViewController *)> table;
        ListFigures figures;
    };
    Screen screens[] = {
        {"event page",
         [] {
             auto *page = new ActionPageViewController;
             ActionInfo action;
             action.actionId = QStringLiteral("9001");
             action.actionName = QStringLiteral("福州马拉松赛道沿线实况");
             page->actionInfo = action;
             return page;
         },
         [](platform::ViewController *s) { return static_cast<ActionPageViewController *>(s)->varloTableView; },
         {}},
        {"search",
         [] {
             auto *search = new SearchResultView;
             search->keyword = QStringLiteral("福州");
             return search;
         },
         [](platform::ViewController *s) { return static_cast<SearchResultView *>(s)->tableView; },
         {}},
    };
    for (int round = -1; round < rounds; ++round) {
        for (Screen &s : screens) {
            repliedAt = 0;
            waitFor([] { return false; }, 30);
            const double before = heapInUseMb();
            const double cpuBefore = processCpuMs();
            stalls.start();
            platform::ViewController *screen = s.make();
            nav.pushViewController(screen, false);
            if (!waitFor([&] { return platform::ProgressHUD::runningTasks() == 0
                                      && screen->view()->findChildren<platform::ProgressHUD *>().isEmpty(); },
                         60000)) {
                std::fprintf(stderr, "round %d: the %s did not load\n", round, s.name);
                return 1;
            }
            platform::renderWidget(&window);
            const auto drawn = Clock::now();
            const double building = stalls.stop();
            const double cpu = processCpuMs() - cpuBefore;
            platform::UITableView *rows = s.table(screen);
            if (!rows || rows->numberOfRowsInSection(0) != cameras) {
                std::fprintf(stderr, "round %d: %s shows %d rows\n", round, s.name,
                             rows ? rows->numberOfRowsInSection(0) : -1);
                return 1;
            }
            const double grown = heapInUseMb() - before;
            // A whole list scrolled through takes long: two rounds show it.
            double scrolling = -1;
            double grownScrolled = -1;
            if (round == 0 || round == 1) {
                stalls.start();
                if (!scrollThrough(rows, &window)) {
                    std::fprintf(stderr, "round %d: the %s did not scroll to its end\n", round, s.name);
                    return 1;
                }
                scrolling = stalls.stop();
                grownScrolled = heapInUseMb() - before;
            }
            nav.popViewControllerAnimated(false);
            waitFor([] { return false; }, 50);

            const auto parsing = Clock::now();
            const QList<Varlo> records = bench::bareParse(list);
            const double parsed = msBetween(parsing, Clock::now());
            if (records.size() != cameras)
                return 1;
            // The first round only warms the caches up.
            if (round < 0)
                continue;
            const Clock::time_point replied{Clock::duration(repliedAt.load())};
            s.figures.replyToRows.ms.push_back(msBetween(replied, drawn));
            s.figures.cpu.ms.push_back(cpu);
            s.figures.stallBuilding.ms.push_back(building);
            if (scrolling >= 0) {
                s.figures.stallScrolling.ms.push_back(scrolling);
                s.figures.memoryScrolled.ms.push_back(grownScrolled);
            }
            s.figures.memory.ms.push_back(grown);
            s.figures.parse.ms.push_back(parsed);
        }
    }
    std::printf("Long lists, %d cameras, %d interleaved rounds (figures in ms; memory in MB)\n", cameras, rounds);
    for (Screen &s : screens) {
        ListFigures &f = s.figures;
        std::printf("%s\n", s.name);
        auto line = [](const char *what, const Series &series) {
            Series named = series;
            named.name = what;
            named.print();
        };
        line("  reply handed over -> rows drawn", f.replyToRows);
        line("  bare parse of the same reply", f.parse);
        line("  CPU, all threads, push -> rows drawn", f.cpu);
        line("  longest main-thread stall, push -> drawn", f.stallBuilding);
        line("  longest main-thread stall, scrolling", f.stallScrolling);
        auto megabytes = [](const char *what, const Series &series) {
            if (series.ms.empty())
                return;
            std::printf("%-46s  median %8.1f MB   min %8.1f   max %8.1f   (%zu)\n", what, series.median(),
                        *std::min_element(series.ms.begin(), series.ms.end()), series.max(), series.ms.size());
        };
        megabytes("  heap in use growth, push -> drawn", f.memory);
        megabytes("  heap in use growth, push -> scrolled through", f.memoryScrolled);
        std::printf("  goals: rows %s, stalls %s, memory %s\n", f.replyToRows.median() <= 150 ? "met" : "MISSED",
                    std::max(f.stallBuilding.max(), f.stallScrolling.max()) <= 50 ? "met" : "MISSED",
                    std::max(f.memory.median(), f.memoryScrolled.median()) < 60 ? "met" : "MISSED");
    }

    // ---- 2. Member cameras scrolled five times ----------------------------------------
    auto *memberScreen = new LoginVarloListViewController;
    memberScreen->userName = QStringLiteral("fzhome");
    memberScreen->password = QStringLiteral("secret");
    memberScreen->areaCode = QStringLiteral("350100");
    nav.pushViewController(memberScreen, false);
    if (!waitFor([&] { return platform::ProgressHUD::runningTasks() == 0
                              && memberScreen->view()->findChildren<platform::ProgressHUD *>().isEmpty(); },
                 60000)
        || memberScreen->tableView->numberOfRowsInSection(0) != members) {
        std::fprintf(stderr, "the member list did not load\n");
        return 1;
    }
    std::printf("\nMember cameras, %d rows, scrolled top to bottom one screenful per frame\n", members);
    for (int pass = 1; pass <= 5; ++pass) {
        stalls.start();
        scrollThrough(memberScreen->tableView, &window);
        const double stall = stalls.stop();
        waitFor([] { return false; }, 30);
        std::printf("  pass %d: %6lld widgets, heap in use %7.1f MB, resident %7.1f MB, longest stall %6.1f ms\n",
                    pass, qlonglong(QApplication::allWidgets().size()), heapInUseMb(), residentMb(), stall);
    }
    http.stop();
    return 0;
}
