#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace standin::rtsp {

// What the scripted server does with one kind of request.
struct ScriptedReply {
    enum class Action {
        Answer,   // reply with the status (and the usual headers when it is 200)
        Silent,   // never reply
        Reset,    // reset the connection instead of replying
        Garbage,  // reply with bytes that are not RTSP
        Flood,    // never reply: stream the hostile video instead (LineEnds)
    };
    Action action = Action::Answer;
    QString status = QStringLiteral("200 OK");  // code and reason phrase
    int delayMs = 0;  // an answer comes this long after the request
};

// What the server does once it has answered PLAY.
struct AfterPlay {
    enum class Action { Nothing, Reset, Garbage };
    Action action = Action::Nothing;
    int delayMs = 0;
};

// What the server streams once it has answered PLAY, inside the RTSP
// connection on the video stream's channel: H.264 as a broken camera sends
// it, as fast as the connection takes it, until the client goes. Such a
// camera does not answer keyframe requests.
enum class HostileVideo {
    None,
    // Keyframe slices of one timestamp, never with the marker: one access
    // unit without end.
    EndlessAccessUnit,
    // Whole keyframes, each in one packet with the marker, all of one
    // timestamp: the stream's time never moves.
    FrozenKeyframes,
    // A keyframe slice in fragments (FU-A): its start, then middle fragments
    // without end.
    EndlessFragment,
    // Whole keyframes whose time moves on a thirtieth of a second each: as
    // fast as they go, a clock that runs far ahead of the wall clock. These
    // three send pictures a decoder decodes (320x240, 116 KB each, in
    // fragments), with a description of their own parameter sets.
    FastKeyframes,
    // Whole keyframes whose timestamps leap forward by 0x7fff0000 and back by
    // 0x7ffe0000 in turn.
    LeapingKeyframes,
    // Whole keyframes whose time runs backwards, a thirtieth of a second each.
    BackwardsKeyframes,
    // One whole keyframe, then RTP frames of four bytes (no RTP header).
    EmptyFramesAfterAPicture,
    // RTP frames of four bytes from the start.
    EmptyFrames,
    // One whole keyframe, then filler-data NAL units (no picture) whose
    // time moves on.
    FillerAfterAPicture,
    // Pictures of 4,097 NAL units each, one more than any picture may hold,
    // whose time moves on.
    OversizedPictures,
    // MPEG-TS (payload type 33) of null packets only, whose time moves on:
    // no picture in it. For a description of one MPEG-TS stream.
    TransportWithoutVideo,
    // Line ends ("\r\n") without end, outside any frame (with Flood).
    LineEnds,
};

// An RTSP server of our own on 127.0.0.1 whose answers a test scripts: error
// replies, silence, resets and garbage. It describes one H.264 stream and one
// G.711 stream and sends no media unless told to (HostileVideo); over UDP it
// records the datagrams that reach its RTP ports. One client at a time; runs
// on its own thread.
class ScriptedRtspServer {
public:
    struct Datagram {
        uint16_t port = 0;
        QByteArray data;
    };

    ScriptedRtspServer();
    ~ScriptedRtspServer();
    ScriptedRtspServer(const ScriptedRtspServer &) = delete;
    ScriptedRtspServer &operator=(const ScriptedRtspServer &) = delete;

    // Set before start(). Requests without a script are answered "200 OK".
    void setReply(const QString &method, const ScriptedReply &reply);
    void setAfterPlay(const AfterPlay &afterPlay);
    // The session time-out named in SETUP replies (60 s unless set).
    void setSessionTimeout(int seconds);
    void setVideo(HostileVideo video);
    // At most so many bytes of that video a second (unbounded unless set).
    void setVideoRate(int bytesPerSecond);
    // The session description DESCRIBE answers, instead of the usual one.
    void setDescription(const QByteArray &sdp);
    // A description of so many H.264 streams ("trackID=0".."trackID=<n-1>")
    // and one G.711 stream after them; or of so many MPEG-TS streams alone.
    static QByteArray manyStreams(int count, bool mpegTs = false);
    // The usual description, grown to about so many bytes by attribute lines.
    static QByteArray paddedDescription(int bytes);

    bool start(QString *error = nullptr);
    void stop();

    uint16_t port() const;
    // "rtsp://127.0.0.1:<port>/stream"
    QString url() const;
    // The server's RTP ports of the two streams, as named in SETUP replies.
    uint16_t videoRtpPort() const;
    uint16_t audioRtpPort() const;

    // The methods received, oldest first.
    std::vector<QString> requests() const;
    std::vector<Datagram> datagrams() const;
    // RTCP packets asking for a keyframe (PLI or FIR) that came inside the
    // connection, and the video bytes sent.
    int keyframeRequests() const;
    qint64 videoBytesSent() const;
    // Whether a client's connection is open at the server's end.
    bool clientConnected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace standin::rtsp
