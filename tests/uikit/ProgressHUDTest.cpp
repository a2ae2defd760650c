/*
 * Checks a progress overlay that runs a task on a worker thread and then applies the task's result
 * on the main thread. Each test builds a screen that acts as the overlay's delegate and starts a
 * load with showWhileExecuting. Where a test inspects the overlay mid-task, a binary semaphore
 * holds the worker task open. The task returns a Commit closure, and the tests check that the
 * closure runs on the main thread before hudWasHidden reports the tag, and that neither touches a
 * screen that has been destroyed or taken off a navigation stack. waitUntil, waitForTasks and
 * explicit posted-event delivery drive the event loop between steps.
 */
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <semaphore>

using platform::ProgressHUD;
using testsupport::waitUntil;

namespace {

// A screen that records how its loads end.
class Screen : public QObject, public platform::ProgressHUDDelegate {
public:
    // The overlays are parented to this widget. At 320x480, its centre pixel (160, 240) is the one
    // the screenshot check compares.
    QWidget view;
    // Commits and hides are appended in the order they happen, so a test can assert that the
    // result was applied before the report.
    QStringList log;
    // Holds the tags of overlays whose hide was reported, in arrival order. The tests wait for it
    // to become non-empty as the sign that a load has ended.
    QList<int> tags;
    QStringList results;
    // Starts true, so it reads false only after a report made while the overlay was no longer a
    // child of view.
    bool hudStillInView = true;
    Screen() { view.resize(320, 480); }
    void hudWasHidden(ProgressHUD *hud) override
    {
        tags.append(hud->tag);
        // Taken at the moment of the report. The first test expects false here, meaning the
        // overlay was already detached.
        hudStillInView = hud->parentWidget() == &view;
        log.append(QStringLiteral("hidden:%1").arg(hud->tag));
    }
    // Delegate and tag are set before showWhileExecuting starts the task, so they are in place
    // whenever the report arrives.
    ProgressHUD *load(int tag, bool add, ProgressHUD::Task task)
    {
        auto *hud = new ProgressHUD(&view);
        // With add false, the overlay is never added. The second test relies on this to show that
        // such an overlay stays invisible but still reports.
        if (add)
            hud->addToView();
        hud->setDelegate(this);
        hud->tag = tag;
        hud->setLabelText(QStringLiteral("正在加载数据..."));
        hud->showWhileExecuting(std::move(task));
        return hud;
    }
};

} // namespace

TEST(ProgressHUDTest, TaskRunsOnAWorkerAndTheResultIsTakenOverOnTheMainThread)
{
    Screen screen;
    screen.view.show();
    std::atomic<bool> onWorker{false};
    std::binary_semaphore release{0};
    QPointer<ProgressHUD> hud = screen.load(7, true, [&]() -> ProgressHUD::Commit {
        // Records whether the task body ran off the application's main thread.
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        release.acquire();
        const QString made = QStringLiteral("list");
        // Captures made by value and screen by reference. The suffix records which thread the
        // commit ran on, and the test expects "@main".
        return [&screen, made] {
            screen.log.append(QStringLiteral("commit:") + made + (QThread::currentThread() == QCoreApplication::instance()->thread() ? "@main" : "@worker"));
        };
    });
    // While the task runs the overlay covers the view.
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->geometry(), screen.view.rect());
    EXPECT_EQ(hud->labelText(), QStringLiteral("正在加载数据..."));
    const QImage shot = platform::renderWidget(&screen.view);
    // The centre and corner pixels differ only if a box is painted over the middle of the view.
    EXPECT_NE(shot.pixel(160, 240), shot.pixel(5, 5)) << "the box is drawn in the middle";
    // A screenshot is saved only when the environment variable names a directory.
    if (!qEnvironmentVariableIsEmpty("KELVORA_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("KELVORA_SCREENSHOT_DIR") + "/progress-overlay.png");
    release.release();
    ASSERT_TRUE(waitUntil([&] { return !screen.tags.isEmpty(); }));
    EXPECT_TRUE(onWorker);
    // A log of commit then hidden:7 shows the result was applied before the delegate heard of the
    // hide.
    EXPECT_EQ(screen.log, (QStringList{"commit:list@main", "hidden:7"}));
    EXPECT_FALSE(screen.hudStillInView) << "the overlay leaves the view before it reports";
    // After reporting, the overlay is deleted, and the QPointer going null observes this.
    ASSERT_TRUE(waitUntil([&] { return hud.isNull(); }));
    EXPECT_EQ(ProgressHUD::runningTasks(), 0);
}

TEST(ProgressHUDTest, AnOverlayNotAddedShowsNothingAndStillReports)
{
    Screen screen;
    screen.view.show();
    // A default-constructed Commit gives the main thread nothing to apply, yet the load must still
    // report.
    QPointer<ProgressHUD> hud = screen.load(111, false, [] { return ProgressHUD::Commit(); });
    EXPECT_FALSE(hud->isVisible());
    EXPECT_FALSE(hud->isAddedToView());
    ASSERT_TRUE(waitUntil([&] { return !screen.tags.isEmpty(); }));
    EXPECT_EQ(screen.tags, QList<int>{111});
}

TEST(ProgressHUDTest, TwoLoadsOnOneScreenReportByTheirOwnTags)
{
    Screen screen;
    std::binary_semaphore first{0};
    screen.load(0, true, [&] {
        first.acquire();
        return ProgressHUD::Commit([&screen] { screen.results.append("list"); });
    });
    screen.load(111, false, [&] { return ProgressHUD::Commit([&screen] { screen.results.append("banner"); }); });
    ASSERT_TRUE(waitUntil([&] { return screen.tags.size() == 1; }));
    EXPECT_EQ(screen.tags, QList<int>{111}) << "the second load ends first";
    first.release();
    ASSERT_TRUE(waitUntil([&] { return screen.tags.size() == 2; }));
    EXPECT_EQ(screen.tags, (QList<int>{111, 0}));
    EXPECT_EQ(screen.results, (QStringList{"banner", "list"}));
}

TEST(ProgressHUDTest, ATaskWhoseScreenHasGoneNeverTouchesIt)
{
    // Runs once with the overlay added and once without.
    for (bool added : {true, false}) {
        SCOPED_TRACE(added ? "added" : "not added");
        std::binary_semaphore release{0};
        std::atomic<bool> committed{false};
        auto screen = std::make_unique<Screen>();
        screen->load(0, added, [&] {
            release.acquire();
            return ProgressHUD::Commit([&committed] { committed = true; });
        });
        // Destroying the screen destroys view and, through Qt parent ownership, the overlay child
        // while the task is still blocked.
        screen.reset();
        release.release();
        ASSERT_TRUE(ProgressHUD::waitForTasks(testsupport::kWaitLimitMs));
        // Posted events and then deferred deletions are delivered, so any queued commit would have
        // run before committed is checked.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(committed);
    }
}

namespace {

// A screen of a navigation stack that records how its load ends.
class StackScreen : public platform::ViewController, public platform::ProgressHUDDelegate {
public:
    QStringList reached;
    void hudWasHidden(ProgressHUD *) override { reached << QStringLiteral("hidden"); }
};

} // namespace

// A screen popped or dismissed while its task runs counts as gone at once:
// its deletion comes later, and an answer arriving in between (only the
// overlay's own events run here) touches nothing.
TEST(ProgressHUDTest, AScreenTakenAwayCountsAsGoneBeforeItIsDeleted)
{
    // Covers both ways a screen leaves the stack: popped after a push, and dismissed after a modal
    // present.
    for (bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "dismissed" : "popped");
        platform::NavigationController nav(new platform::ViewController);
        nav.view()->show();
        QPointer<StackScreen> screen = new StackScreen;
        if (presented)
            nav.presentModalViewController(screen, false);
        else
            nav.pushViewController(screen, false);
        std::binary_semaphore release{0};
        QPointer<ProgressHUD> hud = new ProgressHUD(screen->view());
        hud->addToView();
        hud->setDelegate(screen);
        hud->showWhileExecuting([&]() -> ProgressHUD::Commit {
            release.acquire();
            return [&screen] { screen->reached << QStringLiteral("commit"); };
        });
        if (presented)
            nav.dismissModalViewControllerAnimated(false);
        else
            nav.popViewControllerAnimated(false);
        // The screen counts as gone as soon as it is popped or dismissed, before it is deleted.
        EXPECT_TRUE(screen->hasLeft());

        release.release();
        ASSERT_TRUE(ProgressHUD::waitForTasks(testsupport::kWaitLimitMs));
        // Posted events but no deferred deletion (outside an event loop Qt
        // leaves those to the loop): waitUntil would run the deletion too.
        QElapsedTimer waited;
        waited.start();
        // Delivers ordinary posted events in a loop until the overlay stops running, bounded by
        // the wait limit, without ever delivering DeferredDelete.
        while (hud->isRunning() && waited.elapsed() < testsupport::kWaitLimitMs) {
            QCoreApplication::sendPostedEvents();
            QThread::msleep(2);
        }
        ASSERT_FALSE(hud->isRunning());
        // The screen still exists here, so an empty reached list shows that both the commit and
        // the report were skipped rather than lost with the object.
        ASSERT_TRUE(screen) << "not yet deleted";
        EXPECT_TRUE(screen->reached.isEmpty()) << screen->reached.join(',').toStdString();
        // Only now is the deferred deletion delivered, and the screen disappears.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(screen);
    }
}
