#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace standin::rtsp {

// How one client set up one stream, as the server saw it.
struct SetupRecord {
    bool tcp = false;      // RTP inside the RTSP connection (interleaved channels)
    QString transport;     // the client's Transport header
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
    };

    ClipRtspServer();
    ~ClipRtspServer();
    ClipRtspServer(const ClipRtspServer &) = delete;
    ClipRtspServer &operator=(const ClipRtspServer &) = delete;

    // port 0 takes a free one. False (and the reason) when the server cannot start.
    bool start(uint16_t port, const QString &clipPath, QString *error = nullptr);
    bool start(uint16_t port, const QString &clipPath, const Options &options, QString *error = nullptr);
    void stop();

    uint16_t port() const;
    // "rtsp://127.0.0.1:<port>/clip"
    QString url() const;
    // Serves another clip at the path ("/video-5011") of the running server,
    // in the payload the server was started with. False when not running.
    bool mount(const QString &path, const QString &clipPath);
    // "rtsp://127.0.0.1:<port><path>"
    QString url(const QString &path) const;

    // Every SETUP the server answered, oldest first.
    std::vector<SetupRecord> setups() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace standin::rtsp
