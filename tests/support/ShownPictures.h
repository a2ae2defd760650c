#pragma once

// What a player's frame sink shows of the stand-in live camera, whose
// pictures carry their numbers (see rtsp/PictureChecks.h).
#include "platform/media/FrameSink.h"
#include "rtsp/PictureChecks.h"

#include <QCoreApplication>
#include <QThread>

#include <optional>

namespace testsupport {

// One look at the screen: how many new pictures it has shown so far, the
// camera's number of the last one, and when that one was shown.
struct ShownPicture {
    int count = 0;
    int number = -1;
    platform::media::FrameSink::Clock::time_point at;
};

// Looks until a numbered picture is read with the count the same before and
// after: the sink counts a picture as it swaps it in (FrameSink::frameCount),
// so the count and the time belong to the picture read. None when no numbered
// picture shows within the tries (a grey picture, nothing yet). Main thread only.
inline std::optional<ShownPicture> lookAtScreen(const platform::media::FrameSink &sink, int tries = 200)
{
    for (int i = 0; i < tries; ++i) {
        const int before = sink.frameCount();
        const auto at = sink.lastFrameTime();
        const std::optional<int> number = standin::rtsp::pictureNumber(sink.lastFrame());
        if (number && at && sink.frameCount() == before)
            return ShownPicture{before, *number, *at};
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

} // namespace testsupport
