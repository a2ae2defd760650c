// Hostile inputs through the real screens, one line each: the peak memory
// above the start (the kernel's high-water mark, set back before each input),
// the longest the main thread went without handling an event from opening the
// screen to the end of its load, the time to that end, and what the user saw.
//
//   hostile_inputs_bench [--junk-kb N]
//
// 1. The camera search answered with lists no city has (1,000,000 empty
//    objects; 32 MB of short number lists), and with the most cameras a list
//    may hold (20,000 like a city's).
// 2. The contact picker over two cards beside a card of N KB of binary junk
//    (256 by default); the bytes written to stderr meanwhile are counted.
// 3. The feedback list over a "recommend.db" locked by another connection, and
//    over a damaged one.
//
// Built from the same source against an older client, it gives the figures
// before a change, to be run beside the figures after it.
#include "BenchSupport.h"
#include "ListBenchSupport.h"
#include "common/LocalHttpServer.h"
#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/RecommendListViewController.h"
#include "screens/SearchResultView.h"
#include "support/MemoryPeak.h"
#include "support/StderrCapture.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <fcntl.h>
#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::msBetween;
using bench::StallWatch;
using bench::waitFor;
using testsupport::MemoryPeak;

QStringList g_alerts;

// Every alert is answered at once, its message kept.
void recordAlerts()
{
    platform::UIAlertView::setAnswerer([](const platform::UIAlertView &alert) -> std::optional<int> {
        g_alerts << alert.message();
        return 0;
    });
}

void printLine(const char *screen, const char *input, double peakMb, double stallMs, double doneMs, const QString &seen)
{
    std::printf("%-9s %-42s peak +%5.0f MB  stall %8.1f ms  done %9.1f ms  %s\n", screen, input, peakMb, stallMs,
                doneMs, seen.toUtf8().constData());
    std::fflush(stdout);
}

bool loadEnded(platform::ViewController *screen)
{
    return platform::ProgressHUD::runningTasks() == 0 && screen->view()->findChildren<platform::ProgressHUD *>().isEmpty();
}

QString seenOf(int rows)
{
    return g_alerts.isEmpty() ? QStringLiteral("%1 rows, no alert").arg(rows)
                              : QStringLiteral("%1 rows, alert \"%2\"").arg(rows).arg(g_alerts.join(QStringLiteral("; ")));
}

// Pushes the screen, waits for the end of its load, prints what it cost and
// what the user saw, and pops it again.
void measureLoad(platform::NavigationController &nav, const char *screenName, const char *input,
                 platform::ViewController *screen, const std::function<platform::UITableView *()> &table)
{
    g_alerts.clear();
    // What the heap holds freed goes back first, so that no input is served
    // from the pages of the one before.
    malloc_trim(0);
    MemoryPeak peak;
    StallWatch stall;
    stall.start();
    const auto start = Clock::now();
    nav.pushViewController(screen, false);
    const bool ended = waitFor([&] { return loadEnded(screen); }, 600000);
    if (QWidget *window = screen->view()->window())
        platform::renderWidget(window);
    const double done = msBetween(start, Clock::now());
    const double stalled = stall.stop();
    const int rows = table() ? table()->numberOfRowsInSection(0) : -1;
    printLine(screenName, input, double(peak.growthMb()), stalled, done,
              ended ? seenOf(rows) : QStringLiteral("still loading"));
    nav.popViewControllerAnimated(false);
    waitFor([] { return false; }, 50);
}

// ---- 1. Lists -------------------------------------------------------------------

QByteArray listReply(const QByteArray &item, qint64 count)
{
    QByteArray body = R"({"returnCode":"1","msg":"ok","varlos":[)";
    body.reserve(body.size() + count * (item.size() + 1) + 2);
    for (qint64 i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += item;
    }
    return body + "]}";
}

void benchLists(platform::NavigationController &nav, const QTemporaryDir &documents)
{
    struct Input {
        const char *name;
        QByteArray body;
    };
    const qint64 limit = 32 * 1024 * 1024;
    const QByteArray numbers = "[0,0,0,0,0,0,0]";
    Input inputs[] = {
        {"1,000,000 empty objects (3 MB)", listReply("{}", 1000000)},
        {"32 MB of number lists [0,0,0,0,0,0,0]", listReply(numbers, (limit - 64) / (numbers.size() + 1))},
        {"20,000 cameras of a city", bench::cameraReply(20000)},
    };
    // The body served is the one of the input being measured, sent in slices
    // of the one copy, so that the server adds nothing to the peak.
    std::shared_ptr<const QByteArray> current;
    std::mutex lock;
    standin::LocalHttpServer http;
    httplib::Server &server = http.reset();
    server.Get(R"(/varlo/api/[^/]*/[^/]*/[^/]*(/[^?]*))", [&](const httplib::Request &req, httplib::Response &res) {
        std::shared_ptr<const QByteArray> body;
        {
            std::lock_guard<std::mutex> guard(lock);
            body = current;
        }
        if (req.matches[1].str() != "/varlo/list" || !body) {
            res.set_content(R"({"returnCode":"1","msg":"ok","areas":[]})", "application/json;charset=UTF-8");
            return;
        }
        res.set_content_provider(size_t(body->size()), "application/json;charset=UTF-8",
                                 [body](size_t offset, size_t length, httplib::DataSink &sink) {
                                     const size_t n = std::min<size_t>(length, 1 << 20);
                                     return sink.write(body->constData() + offset, std::min(n, size_t(body->size()) - offset));
                                 });
    });
    const int port = http.listen(0);
    if (port <= 0) {
        std::fprintf(stderr, "server did not start\n");
        return;
    }
    bench::prepareClient(port, documents);
    recordAlerts();
    for (Input &input : inputs) {
        {
            std::lock_guard<std::mutex> guard(lock);
            current = std::make_shared<const QByteArray>(std::move(input.body));
        }
        auto *search = new SearchResultView;
        search->keyword = QStringLiteral("福州");
        measureLoad(nav, "search", input.name, search, [search] { return search->tableView; });
        std::lock_guard<std::mutex> guard(lock);
        current.reset();
    }
    http.stop();
}

// ---- 2. Contacts ----------------------------------------------------------------

void benchContacts(int junkKb)
{
    QTemporaryDir contacts;
    qputenv("KELVORA_CONTACTS_DIR", contacts.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + contacts.filePath(QStringLiteral("no-bus"))).toUtf8());
    QByteArray junk(qsizetype(junkKb) * 1024, Qt::Uninitialized);
    QRandomGenerator random(29);
    for (char &c : junk) {
        c = char(random.bounded(256));
        if (c == '\n')
            c = '\x01';
    }
    QFile file(contacts.filePath(QStringLiteral("contacts.vcf")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("BEGIN:VCARD\nVERSION:3.0\nFN:甲\nTEL;TYPE=CELL:13800000001\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:Junk\nNOTE:" + junk + "\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nTEL;TYPE=CELL:13800000002\nEND:VCARD\n");
    file.close();

    malloc_trim(0);
    MemoryPeak peak;
    testsupport::StderrCapture errors(contacts.filePath(QStringLiteral("stderr.txt")));
    StallWatch stall;
    stall.start();
    const auto start = Clock::now();
    platform::ABPeoplePickerNavigationController picker;
    picker.view();
    const bool loaded = waitFor([&] { return picker.isLoaded(); }, 600000);
    const double done = msBetween(start, Clock::now());
    const double stalled = stall.stop();
    const qint64 written = errors.restore();
    const QString input = QStringLiteral("2 cards beside %1 KB of binary junk").arg(junkKb);
    printLine("picker", input.toUtf8().constData(), double(peak.growthMb()), stalled, done,
              loaded ? QStringLiteral("%1 rows; %2 bytes to stderr")
                           .arg(picker.tableView()->numberOfRowsInSection(0))
                           .arg(written)
                     : QStringLiteral("still empty; %1 bytes to stderr").arg(written));
}

// ---- 3. Feedback store ------------------------------------------------------------

void benchFeedback(platform::NavigationController &nav, const QTemporaryDir &documents)
{
    const QString path = documents.filePath(QStringLiteral("recommend.db"));
    QFile::remove(path);
    for (const char *serial : {"S1", "S2"}) {
        RecommendEntity e = RecommendEntity::recommendWithMsg(QStringLiteral("画面卡顿"), 1);
        e.req_serial = QString::fromLatin1(serial);
        RecommedHelper::addRecommendToDB(e);
    }
    auto measure = [&](const char *input) {
        auto *list = new RecommendListViewController;
        measureLoad(nav, "feedback", input, list, [list] { return list->tableView; });
    };
    {
        SQLite::Database holder(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        holder.exec("begin exclusive");
        measure("2 records, the file locked by another program");
    }
    QFile damaged(path);
    if (damaged.open(QIODevice::WriteOnly | QIODevice::Truncate))
        damaged.write(QByteArray("SQLite format 3") + QByteArray(4096, '\x5a'));
    damaged.close();
    measure("a damaged file");
}

} // namespace

int main(int argc, char **argv)
{
    const int junkKb = bench::intOption(argc, argv, "--junk-kb", 256, 1);
    bench::defaultEnv("KELVORA_RESOURCES", KELVORA_RESOURCE_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication application(argc, argv);
    recordAlerts();

    platform::NavigationController nav(new platform::ViewController);
    nav.setNavigationBarHidden(true);
    platform::UIWindow window(platform::UIWindow::mainScreenBounds());
    window.addSubviewOfController(&nav);
    window.makeKeyAndVisible();

    benchLists(nav, documents);
    benchContacts(junkKb);
    benchFeedback(nav, documents);
    return 0;
}
