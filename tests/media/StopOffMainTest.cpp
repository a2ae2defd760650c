// The library's stop waits for its input and outputs to end. It runs on the
// player's control thread: a stop, a new play and the player's release return
// to the main thread at once, and nothing reaches a player that has gone.
#include "PlayerTestSupport.h"

#include "platform/media/ControlQueue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace mediatest;

namespace {

// A video output whose first picture is held until the test lets it go: the
// library's stop cannot end before then.
struct HeldOutput {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    bool releasedByWatchdog = false;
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
    void release(bool byWatchdog)
    {
        std::lock_guard guard(mutex);
        if (!released)
            releasedByWatchdog = byWatchdog;
        released = true;
        changed.notify_all();
    }
    bool isHolding()
    {
        std::lock_guard guard(mutex);
        return holding;
    }
};

} // namespace

TEST(StopOffTheMainThread, AStopHeldUpInTheLibraryHoldsUpNothingElse)
{
    auto &server = sharedClipServer(10, false);
    HeldOutput output;
    // Only a main thread stuck in the stop would wait this long: the output is
    // then let go, and the test fails below.
    std::thread watchdog([&] {
        std::unique_lock guard(output.mutex);
        if (!output.changed.wait_for(guard, std::chrono::milliseconds(testsupport::kWaitLimitMs),
                                     [&] { return output.released; })) {
            guard.unlock();
            output.release(true);
        }
    });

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
