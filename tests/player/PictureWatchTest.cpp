// The rule a play is judged by: no new picture shown for the interval, from
// the play on, fails it once, whatever the count did before. Driven by a
// clock and a count of our own, so no case waits for the interval.
#include "player/PictureWatch.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// One step of a play: so much time passes, the count moves (or not), and the
// watch looks.
struct Step {
    std::chrono::milliseconds after;
    int newPictures = 0;
    enum Act { Look, Pause, Resume, Stop, Start } act = Look;
};

struct WatchCase {
    const char *name;
    std::vector<Step> steps;
    int stalls;             // stalled() sent so many times in all
    int stalledAfterStep;   // the step after which it was sent first; -1 for none
};

std::ostream &operator<<(std::ostream &out, const WatchCase &c) { return out << c.name; }

class PictureWatchRule : public ::testing::TestWithParam<WatchCase> {};

const WatchCase kCases[] = {
    {"NothingForTheIntervalFromThePlayOn", {{9999ms}, {1ms}, {5000ms}, {20000ms}}, 1, 1},
    {"PicturesKeepItGoing", {{4000ms, 1}, {4000ms, 1}, {4000ms, 1}, {4000ms, 1}, {9999ms}}, 0, -1},
    {"ThePictureStandsStillAfterPlaying", {{500ms, 1}, {500ms, 3}, {9999ms}, {1ms}}, 1, 3},
    // The time counts from the last change seen: one picture at 9.9 s gives another interval.
    {"ALatePictureStartsItAgain", {{9900ms, 1}, {9999ms}, {1ms}}, 1, 2},
    {"APauseIsNotJudged", {{3000ms}, {0ms, 0, Step::Pause}, {60000ms}, {0ms, 0, Step::Resume}, {9999ms}, {1ms}}, 1, 5},
    {"StoppedItSendsNothing", {{3000ms}, {0ms, 0, Step::Stop}, {60000ms}}, 0, -1},
    {"OnceStalledItWaitsForTheNextPlay",
     {{10000ms}, {10000ms}, {0ms, 0, Step::Start}, {9000ms}, {1000ms}},
     2, 0},
};

TEST_P(PictureWatchRule, FailsAPlayOnceNoNewPictureCameForTheInterval)
{
    const WatchCase &c = GetParam();
    PictureWatch::Clock::time_point now{};
    int count = 0;
    PictureWatch watch([&] { return count; }, [&] { return now; });
    QSignalSpy stalled(&watch, &PictureWatch::stalled);
    watch.start();
    int firstStall = -1;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        now += step.after;
        count += step.newPictures;
        switch (step.act) {
        case Step::Pause: watch.pause(); break;
        case Step::Resume: watch.resume(); break;
        case Step::Stop: watch.stop(); break;
        case Step::Start: watch.start(); break;
        case Step::Look: break;
        }
        watch.check();
        if (firstStall < 0 && !stalled.isEmpty())
            firstStall = int(i);
    }
    EXPECT_EQ(stalled.size(), c.stalls);
    EXPECT_EQ(firstStall, c.stalledAfterStep);
}

INSTANTIATE_TEST_SUITE_P(Plays, PictureWatchRule, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PictureWatch, SaysWhatFailedInTheIntervalItJudgedBy)
{
    const std::pair<int, QString> texts[] = {
        {0, QStringLiteral("10 秒内没有新画面")},
        {2000, QStringLiteral("2 秒内没有新画面")},
        {1500, QStringLiteral("1.5 秒内没有新画面")},
    };
    for (const auto &[interval, text] : texts) {
        PictureWatch::setNoPictureInterval(interval);
        PictureWatch watch([] { return 0; }, &PictureWatch::Clock::now);
        watch.start();
        EXPECT_EQ(watch.failureText(), text) << interval;
    }
    PictureWatch::setNoPictureInterval(0);
}

} // namespace
