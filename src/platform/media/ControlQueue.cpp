#include "platform/media/ControlQueue.h"

#include "platform/foundation/ProgramEnd.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::media {

namespace {

// The calls posted to every queue and not yet run to their end. Made once and
// never destroyed: a call abandoned at the end of the program may still
// finish while the process's statics are being destroyed.
struct Outstanding {
    std::mutex mutex;
    std::condition_variable changed;
    long calls = 0;
    std::optional<std::chrono::steady_clock::time_point> endDeadline;
};

Outstanding &outstanding()
{
    static Outstanding *const all = new Outstanding;
    return *all;
}

// The process's exit (glibc runs it with the exit status). A call still
// running at the bound (a stop held by the network, a video output closing
// on a loaded machine) would go on while the exit finalizes the process's
// libraries, the library's plugins and drivers among them, under it: the
// process then ends here, its output flushed, without that finalization.
void endAtExit(int status, void *)
{
    if (ControlQueue::waitAtEnd())
        return;
    platform::endProcessNow(status);
}

} // namespace

struct ControlQueue::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> calls;
    bool released = false;
    bool started = false;

    void run()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return released || !calls.empty(); });
                if (calls.empty())
                    break;
                call = std::move(calls.front());
                calls.pop_front();
            }
            call();
            // What the call held goes before the call counts as done.
            call = nullptr;
            Outstanding &all = outstanding();
            std::lock_guard lock(all.mutex);
            if (--all.calls == 0)
                all.changed.notify_all();
        }
    }
};

ControlQueue::ControlQueue() : state_(std::make_shared<State>()) {}

ControlQueue::~ControlQueue()
{
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
}

void ControlQueue::post(std::function<void()> call)
{
    {
        Outstanding &all = outstanding();
        std::lock_guard lock(all.mutex);
        static const bool waitsAtExit = on_exit(&endAtExit, nullptr) == 0;
        (void)waitsAtExit;
        ++all.calls;
        // Work after an end's wait: that was not the program's end (a test
        // ends an application and goes on), and the next end counts anew.
        all.endDeadline.reset();
    }
    std::lock_guard lock(state_->mutex);
    state_->calls.push_back(std::move(call));
    state_->changed.notify_all();
    if (state_->started)
        return;
    state_->started = true;
    // The thread holds the state: it outlives the queue until its calls ran.
    std::thread([state = state_] { state->run(); }).detach();
}

void ControlQueue::waitForAll()
{
    Outstanding &all = outstanding();
    std::unique_lock lock(all.mutex);
    all.changed.wait(lock, [&] { return all.calls == 0; });
}

bool ControlQueue::waitAtEnd()
{
    Outstanding &all = outstanding();
    std::unique_lock lock(all.mutex);
    if (!all.endDeadline)
        all.endDeadline = std::chrono::steady_clock::now() + kEndWait;
    return all.changed.wait_until(lock, *all.endDeadline, [&] { return all.calls == 0; });
}

} // namespace platform::media
