#pragma once

namespace platform {

// The map kit's process-wide manager: started once at launch, before any map
// view is made.
class MapManager {
public:
    bool start();
    bool isStarted() const { return started_; }

private:
    bool started_ = false;
};

} // namespace platform
