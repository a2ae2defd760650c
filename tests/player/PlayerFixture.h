#pragma once

// The live player against the stand-in platform server and GStreamer's RTSP
// server serving a real clip, through real libVLC with our RTSP access.
#include "core/entity/Varlo.h"
#include "api/PlatformServer.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipRtspServer.h"
#include "platform/uikit/UIWindow.h"
#include "support/TempDocuments.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace standin {
struct SampleEvent;
}

namespace playertest {

// Records what the state label says after each state change the screen handled.
struct LabelSpy : VLCMediaPlayerDelegate {
    QPointer<MVLCMovieViewController> screen;
    struct Seen {
        int state;
        float buffering;
        QString label;
    };
    std::vector<Seen> seen;
    void mediaPlayerStateChanged(VLCMediaPlayer *player) override;
    void mediaPlayerTimeChanged(VLCMediaPlayer *player) override;
};

// GStreamer's RTSP server with a 10 s H.264/AAC clip at "/clip", shared by
// the whole test program.
standin::rtsp::ClipRtspServer &clipServer();

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera of the sample data as a city list gives it (no play address).
    static Varlo sampleCamera(int index);
    // The camera every network plays: "福州五一广场".
    static Varlo goodCamera() { return sampleCamera(0); }
    // A Fuzhou event of the sample data that opens its one camera directly.
    static const standin::SampleEvent *singleCameraEvent();

    // Makes the player for the camera (or event, or video) and presents it.
    MVLCMovieViewController *present(const std::function<void(MVLCMovieViewController &)> &configure);
    MVLCMovieViewController *presentCamera(const Varlo &varlo);

    // Waits until the screen's background task has returned and been handled.
    bool waitForTask();
    bool waitForFrames(int frames, int timeoutMs = 15000);
    // Waits until the presented screen is gone (dismissed and deleted).
    bool waitForDismissal();
    // Taps the back button, as a user does.
    void tapBack();
    QString stateText() const;
    bool spinnerTurning() const;

    // The play reports the server has received, once `expected` of them have
    // arrived (or the wait ran out) and a moment more has passed.
    QList<standin::PlatformServer::Request> reportsAfterClose(int expected);
    int playAddressRequests() const;
    size_t setupCount() const { return clipServer().setups().size(); }

    static void setNetwork(const char *network);

    testsupport::TempDocuments documents;
    standin::PlatformServer server;
    std::unique_ptr<platform::UIWindow> window;
    platform::ViewController *host = nullptr;
    QPointer<MVLCMovieViewController> player;
    LabelSpy spy;
    QStringList alerts;

private:
    QByteArray previousTable_;
    QByteArray previousNetwork_;
};

} // namespace playertest
