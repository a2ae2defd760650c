#pragma once

#include <functional>
#include <memory>

namespace platform::media {

// Runs a player's libVLC control calls (media, play, pause, stop, release) in
// the order posted, one at a time, on a thread of its own. A libVLC stop waits
// for the input to end, and the input may be reading from a server: the main
// thread posts the stop and goes on.
class ControlQueue {
public:
    ControlQueue();
    // Lets go without waiting: what was posted still runs, in order, and the
    // thread then ends.
    ~ControlQueue();
    ControlQueue(const ControlQueue &) = delete;
    ControlQueue &operator=(const ControlQueue &) = delete;

    void post(std::function<void()> call);

    // Waits until every queue's thread has ended; at the end of the process,
    // so that no stop is cut short by the process going away.
    static void waitForAll();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform::media
