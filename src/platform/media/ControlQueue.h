#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform::media {

// Runs a player's libVLC control calls (media, play, pause, stop, release) in
// the order posted, one at a time, on a thread of its own. A libVLC stop waits
// for the input to end, and the input may be reading from a server: the main
// thread posts the stop and goes on.
class ControlQueue {
public:
    // How long the end of the program waits for calls still to run, in all.
    static constexpr std::chrono::milliseconds kEndWait{1000};

    ControlQueue();
    // Lets go without waiting: what was posted still runs, in order, and the
    // thread then ends.
    ~ControlQueue();
    ControlQueue(const ControlQueue &) = delete;
    ControlQueue &operator=(const ControlQueue &) = delete;

    void post(std::function<void()> call);

    // Waits until no queue has a call to run or running. For tests: it waits
    // as long as that takes.
    static void waitForAll();

    // The end of the program: waits like waitForAll, but no longer than
    // kEndWait counted from the first time it is called with no call posted
    // since (the application's end, then the process's exit), so
    // that a stop held up by the network or the resolver cannot hold the
    // program's end. A queue with nothing to run is not waited for (its
    // thread is left blocked, as the player that owns it was never released).
    // True when nothing was left running. The process's exit waits so too,
    // and when a call is left running it ends the process at once (_Exit,
    // with the exit status), before the libraries under that call are
    // finalized.
    static bool waitAtEnd();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform::media
