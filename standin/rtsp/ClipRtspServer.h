#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

namespace standin::rtsp {

// How one client set up one stream, as the server saw it.
struct SetupRecord {
    bool tcp = false;      // RTP inside the RTSP connection (interleaved channels)
    QString transport;     // the client's Transport header
    std::chrono::steady_clock::time_point at;  // when it came
};

// A real RTSP server (GStreamer's) serving one clip at "/clip" on 127.0.0.1,
// over TCP-interleaved and UDP alike. Every session starts the clip anew at
// its first keyframe. Runs on its own thread from start() to stop().
class ClipRtspServer {
public:
    // How the clip goes out: H.264 with its AAC sound, with the sound as G.711
    // (mu-law or A-law), or both muxed into MPEG-TS.
    enum class Payload { H264Aac, H264Pcmu, H264Pcma, Mp2t };

    struct Options {
        Payload payload = Payload::H264Aac;
        QString user;      // with a user, clients must authenticate
        QString password;
        bool digest = false; // Digest instead of Basic
        bool tcp = true;     // offers RTP inside the RTSP connection (else answers 461)
        bool udp = true;     // offers RTP over UDP
        // Over UDP, the packets go to a port where nobody reads them, as when
        // a firewall drops them on the way.
        bool udpLost = false;
        // Each RTP packet leaves up to this much later than made (order kept).
        int jitterMs = 0;
    };

    // A live camera instead of a clip: a moving test picture made as it is
    // sent, H.264 without sound.
    struct Live {
        int width = 640;
        int height = 480;
        int fps = 25;
        int keyframeSeconds = 2;
        // The client joins this long before the next keyframe: the keyframe the
        // session would start with is not sent, and the next one comes then.
        // 0: the session starts with the encoder's first keyframe. Negative: a
        // random moment of the interval, for each session.
        int keyframeAfterMs = 1000;
        // Asked by RTCP for a keyframe (PLI or FIR), the encoder makes one at once.
        bool honoursKeyframeRequests = true;
        // videotestsrc pattern name: "smpte" (moving bars) or a flat "white".
        QString pattern = QStringLiteral("smpte");
        // "smpte" standing still with a small clock in the top left corner, a
        // picture to compare with stillPicture() outside stillClockArea().
        bool still = false;
        // Each picture in this many slices, as many cameras send them.
        int slices = 1;
        // What becomes of the first keyframe each session sends (made on
        // schedule or asked for): sent whole; sent without its first slice and
        // the parameter sets before it, as a client that joins while it goes
        // out receives it (the packets renumbered, so no gap shows); or with
        // one of its packets lost on the way.
        enum class FirstKeyframe { Whole, WithoutFirstSlice, OnePacketLost };
        FirstKeyframe firstKeyframe = FirstKeyframe::Whole;
        // x264 with a thread a picture, as the camera first ran: with several
        // slices it holds some pictures per core (5 on 4 cores, 11 on 8)
        // before the first goes out. For comparing figures only: no live
        // camera adds that delay.
        bool frameThreads = false;
    };

    ClipRtspServer();
    ~ClipRtspServer();
    ClipRtspServer(const ClipRtspServer &) = delete;
    ClipRtspServer &operator=(const ClipRtspServer &) = delete;

    // port 0 takes a free one. False (and the reason) when the server cannot start.
    bool start(uint16_t port, const QString &clipPath, QString *error = nullptr);
    bool start(uint16_t port, const QString &clipPath, const Options &options, QString *error = nullptr);
    bool startLive(uint16_t port, const Live &live, const Options &options, QString *error = nullptr);
    bool startLive(uint16_t port, const Live &live, QString *error = nullptr);
    void stop();

    uint16_t port() const;
    // "rtsp://127.0.0.1:<port>/clip"
    QString url() const;
    // Serves another clip at the path ("/video-5011") of the running server,
    // in the payload the server was started with. False when not running.
    bool mount(const QString &path, const QString &clipPath);
    // "rtsp://127.0.0.1:<port><path>"
    QString url(const QString &path) const;

    // Every SETUP the server received, oldest first.
    std::vector<SetupRecord> setups() const;
    // Live only: switches the test picture of every running session to the
    // videotestsrc pattern ("white", "black", "smpte"), from now on.
    void setPattern(const QString &pattern);

    // Live only: the next RTP packet a session sends is lost on the way (the
    // packets after it keep their numbers, so the gap shows).
    void loseNextPacket();

    // Keyframe requests received: RTCP packets that ask for a keyframe, by
    // PLI, by FIR or by both, each counted once, whether or not the camera
    // honours them. And RTCP receiver reports received.
    int keyframeRequests() const;
    int receiverReports() const;
    // Keyframe requests that came after a session's first keyframe went out
    // cut (Live::firstKeyframe).
    int keyframeRequestsAfterCut() const;
    // When the latest live session sent its first keyframe (steady clock).
    std::optional<std::chrono::steady_clock::time_point> lastFirstKeyframe() const;

    // Live only: every session numbers its pictures from 0 on and draws the
    // number into each (pictureNumber() of PictureChecks.h reads it back).
    // The keyframes the latest session sent, oldest first: the picture, and
    // whether a client's request made it (else the camera's schedule did).
    struct SentKeyframe {
        int picture = 0;
        bool requested = false;
    };
    std::vector<SentKeyframe> sentKeyframes() const;
    // When the latest session sent the picture (steady clock); none for a
    // picture it has not sent, or held back.
    std::optional<std::chrono::steady_clock::time_point> pictureSent(int picture) const;
    // The camera's own delay in the latest session: the median time a
    // picture spent in its encoder. None before a picture came out.
    std::optional<double> encodeDelayMs() const;
    // The most pictures the latest session's encoder held at once, the one
    // coming out included: 1 when each comes out before the next goes in.
    int mostPicturesInEncoder() const;

private:
    bool serve(uint16_t port, const QString &launch, const Options &options, const Live *live, QString *error);

    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace standin::rtsp
