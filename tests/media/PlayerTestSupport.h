#pragma once

#include "platform/media/VideoSurface.h"
#include "player/VLCMediaPlayer.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "support/TempDocuments.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mediatest {

// Remembers what the player reported, in order.
struct StateLog : VLCMediaPlayerDelegate {
    std::vector<int> states;
    std::vector<float> buffering;              // at each buffering state
    std::vector<std::optional<QString>> errors; // at each error state
    int timeChanges = 0;

    void mediaPlayerStateChanged(VLCMediaPlayer *player) override;
    void mediaPlayerTimeChanged(VLCMediaPlayer *) override { ++timeChanges; }
    bool saw(int state) const;
};

// A media for the address; extra options such as ":rtsp-reply-timeout=1000".
std::shared_ptr<VLCMedia> mediaFor(const QString &url, const QStringList &options = {});

// A clip server shared by a suite: started on first use, on a free port.
standin::rtsp::ClipRtspServer &sharedClipServer(int seconds, bool audio);

// Runs the event loop for the time, without waiting on anything.
void pump(int ms);

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort();

// A 320 x 240 view, shown, so that it hears of its size as on a screen.
struct ShownView : platform::media::VideoSurface {
    ShownView()
    {
        resize(320, 240);
        show();
    }
};

// Plays the address with RTP inside the RTSP connection.
bool playOverTcp(VLCMediaPlayer &player, const QString &url);

// Waits until no more than so many hold the view's frame sink (the view, the
// players still alive, the one asking): a player's release holds it until it
// has run on the player's control thread.
bool sinkHeldBy(const platform::media::VideoSurface &view, long holders);

} // namespace mediatest
