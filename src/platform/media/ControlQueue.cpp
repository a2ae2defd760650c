#include "platform/media/ControlQueue.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::media {

namespace {

// The queues' threads still running, for waitForAll().
std::mutex runningMutex;
std::condition_variable runningChanged;
int running = 0;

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
        }
        std::lock_guard lock(runningMutex);
        --running;
        runningChanged.notify_all();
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
    std::lock_guard lock(state_->mutex);
    state_->calls.push_back(std::move(call));
    state_->changed.notify_all();
    if (state_->started)
        return;
    state_->started = true;
    {
        std::lock_guard runningLock(runningMutex);
        static const bool waitsAtExit = std::atexit(&ControlQueue::waitForAll) == 0;
        (void)waitsAtExit;
        ++running;
    }
    // The thread holds the state: it outlives the queue until its calls ran.
    std::thread([state = state_] { state->run(); }).detach();
}

void ControlQueue::waitForAll()
{
    std::unique_lock lock(runningMutex);
    runningChanged.wait(lock, [] { return running == 0; });
}

} // namespace platform::media
