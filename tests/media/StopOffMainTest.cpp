// The library's stop waits for its input and outputs to end. It runs on the
// player's control thread: a stop, a new play and the player's release return
// to the main thread at once, and nothing reaches a player that has gone.
#include "CallbackOutput.h"
#include "PlayerTestSupport.h"

#include "platform/media/ControlQueue.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace mediatest;

namespace {

// What the test holds the library with, until it lets go (or the watchdog does).
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool releasedByWatchdog = false;

    void release(bool byWatchdog)
    {
        std::lock_guard guard(mutex);
        if (!released)
            releasedByWatchdog = byWatchdog;
        released = true;
        changed.notify_all();
    }
};

// A video output whose first picture is held until the test lets it go: the
// library's stop cannot end before then.
struct HeldOutput : Hold {
    bool holding = false;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(320 * 240 * 4);

    static void *lock(void *opaque, void **planes)
    {
        auto *self = static_cast<HeldOutput *>(opaque);
        std::unique_lock guard(self->mutex);
        self->holding = true;
        self->changed.notify_all();
        self->changed.wait(guard, [self] { return self->released; });
        planes[0] = self->pixels.data();
        return nullptr;
    }
    bool isHolding()
    {
        std::lock_guard guard(mutex);
        return holding;
    }
};

// Lets the held output go when the test has not within the hang guard: only
// a main thread stuck behind the library's stop leaves it held that long.
template <typename Held>
std::thread watchdogFor(Held &output)
{
    return std::thread([&output] {
        std::unique_lock guard(output.mutex);
        if (!output.changed.wait_for(guard, std::chrono::milliseconds(testsupport::kWaitLimitMs),
                                     [&] { return output.released; })) {
            guard.unlock();
            output.release(true);
        }
    });
}

} // namespace

TEST(StopOffTheMainThread, AStopHeldUpInTheLibraryHoldsUpNothingElse)
{
    auto &server = sharedClipServer(10, false);
    HeldOutput output;
    // Only a main thread stuck in the stop would wait this long: the output is
    // then let go, and the test fails below.
    std::thread watchdog = watchdogFor(output);

    auto player = std::make_unique<VLCMediaPlayer>();
    StateLog log;
    player->setDelegate(&log);
    libvlc_video_set_callbacks(player->libVLCMediaPlayer(), &HeldOutput::lock, nullptr, nullptr, &output);
    libvlc_video_set_format(player->libVLCMediaPlayer(), "RV32", 320, 240, 320 * 4);
    player->setTcpMode(1);
    player->setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return output.isHolding(); }));

    player->stop();
    ASSERT_TRUE(player->play());
    player->stop();
    const size_t states = log.states.size();
    player.reset();
    // The main thread got here with the picture still held.
    EXPECT_FALSE(output.releasedByWatchdog);

    output.release(false);
    watchdog.join();
    platform::media::ControlQueue::waitForAll();
    pump(100);
    EXPECT_EQ(log.states.size(), states);
}

namespace {

// An output whose close is held until the test lets it go: while it is held,
// the library's stop holds its lock, and any call into the library that
// takes that lock waits.
struct HeldClose : CallbackOutput, Hold {
    bool armed = false;  // an output closed before (a new format) is not held
    bool closing = false;

    HeldClose()
    {
        onClose = [this] {
            std::unique_lock guard(mutex);
            if (!armed)
                return;
            closing = true;
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
        };
    }
    void arm()
    {
        std::lock_guard guard(mutex);
        armed = true;
    }
    // The stop is inside the library, holding its lock.
    bool holding()
    {
        std::lock_guard guard(mutex);
        return closing && !released;
    }
};

struct HeldCall {
    const char *name;
    std::function<void(VLCMediaPlayer &)> call;
};

} // namespace

// Every call of the facade made while the library's stop holds its lock
// returns with the stop still holding it: none waits for the lock. Setters
// are queued behind the stop; queries that need the input answer as for a
// stopped player.
TEST(StopOffTheMainThread, NoCallWaitsForTheLockAStopHolds)
{
    auto &server = sharedClipServer(10, false);
    HeldClose output;
    std::thread watchdog = watchdogFor(output);
    QTemporaryDir snapshots;
    const HeldCall calls[] = {
        {"setRate", [](VLCMediaPlayer &p) { p.setRate(1.5f); }},
        {"fastForward", [](VLCMediaPlayer &p) { p.fastForward(); }},
        {"rewind", [](VLCMediaPlayer &p) { p.rewind(); }},
        {"rate", [](VLCMediaPlayer &p) { p.rate(); }},
        {"setVideoAspectRatio", [](VLCMediaPlayer &p) { p.setVideoAspectRatio(QStringLiteral("16:9")); }},
        {"videoAspectRatio", [](VLCMediaPlayer &p) { p.videoAspectRatio(); }},
        {"setVideoCropGeometry", [](VLCMediaPlayer &p) { p.setVideoCropGeometry(QStringLiteral("4:3")); }},
        {"videoCropGeometry", [](VLCMediaPlayer &p) { p.videoCropGeometry(); }},
        {"setDeinterlaceFilter", [](VLCMediaPlayer &p) { p.setDeinterlaceFilter(QStringLiteral("blend")); }},
        {"currentVideoSubTitleIndex", [](VLCMediaPlayer &p) { EXPECT_EQ(p.currentVideoSubTitleIndex(), p.kNoIndex); }},
        {"setCurrentVideoSubTitleIndex", [](VLCMediaPlayer &p) { p.setCurrentVideoSubTitleIndex(-1); }},
        {"videoSubTitlesNames", [](VLCMediaPlayer &p) { EXPECT_TRUE(p.videoSubTitlesNames().isEmpty()); }},
        {"currentAudioTrackIndex", [](VLCMediaPlayer &p) { EXPECT_EQ(p.currentAudioTrackIndex(), p.kNoIndex); }},
        {"setCurrentAudioTrackIndex", [](VLCMediaPlayer &p) { p.setCurrentAudioTrackIndex(-1); }},
        {"audioTrackNames", [](VLCMediaPlayer &p) { EXPECT_TRUE(p.audioTrackNames().isEmpty()); }},
        {"currentChapterIndex", [](VLCMediaPlayer &p) { EXPECT_EQ(p.currentChapterIndex(), p.kNoIndex); }},
        {"setCurrentChapterIndex", [](VLCMediaPlayer &p) { p.setCurrentChapterIndex(0); }},
        {"countOfChapters", [](VLCMediaPlayer &p) { EXPECT_EQ(p.countOfChapters(), 0); }},
        {"currentTitleIndex", [](VLCMediaPlayer &p) { EXPECT_EQ(p.currentTitleIndex(), p.kNoIndex); }},
        {"setCurrentTitleIndex", [](VLCMediaPlayer &p) { p.setCurrentTitleIndex(0); }},
        {"countOfTitles", [](VLCMediaPlayer &p) { EXPECT_EQ(p.countOfTitles(), 0); }},
        {"audioChannel", [](VLCMediaPlayer &p) { EXPECT_EQ(p.audioChannel(), 0); }},
        {"setAudioChannel", [](VLCMediaPlayer &p) { p.setAudioChannel(1); }},
        {"volume", [](VLCMediaPlayer &p) { EXPECT_EQ(p.audio()->volume(), -1); }},
        {"setVolume", [](VLCMediaPlayer &p) { p.audio()->setVolume(50); }},
        {"isMuted", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.audio()->isMuted()); }},
        {"setMute", [](VLCMediaPlayer &p) { p.audio()->setMute(true); }},
        {"isSeekable", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.isSeekable()); }},
        {"canPause", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.canPause()); }},
        {"willPlay", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.willPlay()); }},
        {"hasVideoOut", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.hasVideoOut()); }},
        {"framesPerSecond", [](VLCMediaPlayer &p) { EXPECT_EQ(p.framesPerSecond(), 0.0f); }},
        {"videoSize", [](VLCMediaPlayer &p) { EXPECT_FALSE(p.videoSize().has_value()); }},
        {"saveVideoSnapshotAt", [&](VLCMediaPlayer &p) {
             EXPECT_FALSE(p.saveVideoSnapshotAt(snapshots.filePath(QStringLiteral("a.png")), 32, 24));
         }},
        {"setTime", [](VLCMediaPlayer &p) { p.setTime(VLCTime(1000)); }},
        {"setPosition", [](VLCMediaPlayer &p) { p.setPosition(0.5f); }},
        {"jumpForward", [](VLCMediaPlayer &p) { p.mediumJumpForward(); }},
        {"gotoNextFrame", [](VLCMediaPlayer &p) { p.gotoNextFrame(); }},
        {"setTcpMode", [](VLCMediaPlayer &p) { p.setTcpMode(1); }},
        {"state", [](VLCMediaPlayer &p) { p.state(); }},
        {"pause", [](VLCMediaPlayer &p) { p.pause(); }},
        {"stop", [](VLCMediaPlayer &p) { p.stop(); }},
    };

    auto player = std::make_unique<VLCMediaPlayer>();
    output.attach(player->libVLCMediaPlayer());
    player->setTcpMode(1);
    player->setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return output.shown > 0; }));
    output.arm();
    player->stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return output.holding(); }));

    for (const HeldCall &c : calls) {
        c.call(*player);
        EXPECT_TRUE(output.holding()) << c.name << " returned only after the stop";
    }
    player.reset();
    EXPECT_TRUE(output.holding()) << "the release";

    output.release(false);
    watchdog.join();
    platform::media::ControlQueue::waitForAll();
}
