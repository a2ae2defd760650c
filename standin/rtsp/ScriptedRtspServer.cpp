/*
 * Plays a scripted RTSP server on the loopback address, answering one client at a time. start()
 * opens a TCP listener, two UDP sockets for video and audio RTP, and a wake pipe, then runs
 * Impl::run on its own thread until stop() writes to the pipe. Requests are cut from the
 * connection by readClient and answered by handle, as the reply set for that method says: silent,
 * reset, garbage, a flood, or a status line that can be delayed. A 200 PLAY can start the
 * HostileVideo, which hostileUnit builds unit by unit and stream() sends as interleaved frames,
 * paced by videoRate. The requests, datagrams, keyframe requests and video bytes seen are kept
 * under the mutex for callers; the setters write Impl without it, so they belong before start().
 */
#include "ScriptedRtspServer.h"

#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace standin::rtsp {

namespace {

using Clock = std::chrono::steady_clock;

// The description handle serves by default: one H.264 video at payload type 96 (trackID=0) and one
// PCMU audio at type 0 (trackID=1). decodableDescription and paddedDescription both start from it.
const char kSdp[] =
    "v=0\r\n"
    "o=- 0 0 IN IP4 127.0.0.1\r\n"
    "s=Scripted\r\n"
    "c=IN IP4 127.0.0.1\r\n"
    "t=0 0\r\n"
    "a=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1;profile-level-id=42c01e;"
    "sprop-parameter-sets=Z0LAHtkAoD2wEQAAAwABAAADADIPFi5I,aMuMsg==\r\n"
    "a=control:trackID=0\r\n"
    "m=audio 0 RTP/AVP 0\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=control:trackID=1\r\n";

// Binds a non-blocking UDP socket to loopback port 0, so the kernel picks a free port, which
// getsockname writes to *port. On any failure the socket is closed, -1 is returned and *port is
// left as it was.
int udpSocket(uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Returns the trimmed value of the first line whose name before the colon matches
// case-insensitively, so "cseq: 3" gives "3". Returns an empty string when none matches, and the
// CSeq echoed back is then empty.
QString header(const QString &request, const QString &name)
{
    for (const QString &line : request.split(QStringLiteral("\r\n"))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Whether a compound RTCP packet asks for a keyframe: a PLI (RFC 4585) or a
// FIR (RFC 5104), both payload-specific feedback.
bool asksForKeyframe(const QByteArray &rtcp)
{
    // Walks the packets of a compound RTCP datagram. Each packet's 16-bit length counts 32-bit
    // words minus one, so the next packet starts 4 × (length + 1) bytes on: a length of 7 moves 32
    // bytes. Type 206 is payload-specific feedback, and formats 1 and 4 are PLI and FIR. The walk
    // stops when fewer than 4 bytes remain.
    const auto *p = reinterpret_cast<const uint8_t *>(rtcp.constData());
    const size_t len = size_t(rtcp.size());
    for (size_t off = 0; off + 4 <= len;) {
        const unsigned format = p[off] & 0x1f;
        if (p[off + 1] == 206 && (format == 1 || format == 4))
            return true;
        off += 4 * ((size_t(p[off + 2]) << 8 | p[off + 3]) + 1);
    }
    return false;
}

// Frames a packet for the RTSP connection: '$', the channel, then a 16-bit big-endian length.
// Because that length has 16 bits, hostileUnit keeps every packet it frames below 65,536 bytes.
QByteArray interleaved(int channel, const QByteArray &packet)
{
    QByteArray frame(4, '\0');
    frame[0] = '$';
    frame[1] = char(channel);
    frame[2] = char(packet.size() >> 8);
    frame[3] = char(packet.size());
    return frame + packet;
}

// Builds a 12-byte RTP header with version 2 and no padding, extension or CSRCs. The marker sits
// in the top bit of byte 1, beside the payload type. Sequence number and timestamp are big-endian,
// and only the first two SSRC bytes are set.
QByteArray rtpPacket(int payloadType, uint16_t seq, uint32_t ts, bool marker, const QByteArray &payload)
{
    QByteArray rtp(12, '\0');
    rtp[0] = char(0x80);
    rtp[1] = char((marker ? 0x80 : 0) | payloadType);
    rtp[2] = char(seq >> 8);
    rtp[3] = char(seq);
    rtp[4] = char(ts >> 24);
    rtp[5] = char(ts >> 16);
    rtp[6] = char(ts >> 8);
    rtp[7] = char(ts);
    rtp[8] = 0x4b;  // SSRC
    rtp[9] = 0x56;
    return rtp + payload;
}

// Writes H.264's bit syntax, for a picture any decoder takes.
class BitWriter {
public:
    // Writes the lowest `bits` bits of value, most significant first.
    void u(int bits, uint32_t value)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Unsigned Exp-Golomb: `bits` becomes floor(log2(value + 1)), written as that many zeros
    // followed by value + 1 in bits + 1 bits. For ue(7), value + 1 is 8 and bits is 3, giving
    // 0001000; ue(0) is a single 1.
    void ue(uint32_t value)
    {
        int bits = 0;
        while ((value + 1) >> (bits + 1))
            ++bits;
        u(bits, 0);
        u(bits + 1, value + 1);
    }
    // Signed Exp-Golomb mapping: a positive k becomes 2k − 1 and any other k becomes −2k. So se(1)
    // writes ue(1), se(−1) writes ue(2), and se(0) writes ue(0).
    void se(int value) { ue(value > 0 ? uint32_t(2 * value - 1) : uint32_t(-2 * value)); }
    // Pads the current byte with zeros, as I_PCM samples and the end of an RBSP need. It does
    // nothing on a byte boundary.
    void alignWithZeros()
    {
        while (used_ != 0)
            bit(0);
    }
    void byte(uint8_t value) { u(8, value); }
    // The RBSP stop bit, then zero padding to the byte.
    void trailing()
    {
        bit(1);
        alignWithZeros();
    }
    // The NAL unit: its header, then the bits with emulation prevention.
    QByteArray nal(uint8_t header) const
    {
        // Escapes emulation: after two zero bytes, any byte from 0 to 3 gets a 3 put before it,
        // and the zero count starts over, so 00 00 01 goes out as 00 00 03 01. The header byte is
        // written unescaped.
        QByteArray out(1, char(header));
        int zeros = 0;
        for (uint8_t b : bytes_) {
            if (zeros >= 2 && b <= 3) {
                out += char(3);
                zeros = 0;
            }
            out += char(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    // Starts a new zero byte whenever used_ is 0 and sets bits from the most significant down.
    // used_ wraps at 8.
    void bit(int value)
    {
        if (used_ == 0)
            bytes_.push_back(0);
        if (value)
            bytes_.back() |= uint8_t(0x80 >> used_);
        used_ = (used_ + 1) % 8;
    }
    // The unescaped payload; used_ counts the bits already filled in its last byte, and 0 means a
    // byte boundary.
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// A 320x240 baseline picture: every macroblock raw (I_PCM), about 116 KB, as
// large as a real camera's keyframe and decoded whole by any decoder.
constexpr int kPictureMbs = 20 * 15;

// A baseline SPS for 20 × 15 macroblocks, that is 320 × 240. Its log2 max frame num of 4 makes
// frame_num 4 bits wide, as decodableIdr writes it, and picture order type 2 puts no picture-order
// fields in the slice header.
QByteArray decodableSps()
{
    BitWriter w;
    w.u(8, 66);   // baseline
    w.u(8, 0xc0);
    w.u(8, 30);   // level 3
    w.ue(0);      // sps id
    w.ue(0);      // log2 max frame num - 4
    w.ue(2);      // picture order from frame num
    w.ue(1);      // reference frames
    w.u(1, 0);
    // Width and height are coded minus one: 19 and 14 mean 20 and 15 macroblocks.
    w.ue(19);     // 20 macroblocks wide
    w.ue(14);     // 15 high
    w.u(1, 1);    // frames only
    w.u(1, 1);
    w.u(1, 0);    // no cropping
    w.u(1, 0);    // no VUI
    w.trailing();
    return w.nal(0x67);
}

// A PPS for SPS 0 with CAVLC and one slice group. The deblocking-control flag is 0, so slices
// carry no deblocking fields, which is why decodableIdr writes none after the QP delta.
QByteArray decodablePps()
{
    BitWriter w;
    w.ue(0);
    w.ue(0);
    w.u(1, 0);    // CAVLC
    w.u(1, 0);
    w.ue(0);      // one slice group
    w.ue(0);
    w.ue(0);
    w.u(1, 0);
    w.u(2, 0);
    w.se(0);
    w.se(0);
    w.se(0);
    w.u(1, 0);
    w.u(1, 0);
    w.u(1, 0);
    w.trailing();
    return w.nal(0x68);
}

// One IDR slice covering all 300 macroblocks, each written as I_PCM: a 9-bit mb_type, alignment,
// then 384 sample bytes, which are 256 luma and 2 × 64 chroma. Sample values stay within
// 0x40..0xbf, so they are never zero and never need escaping. Units 0 and 1 give different samples
// and idr_pic_id.
QByteArray decodableIdr(qint64 unit)
{
    BitWriter w;
    w.ue(0);      // first macroblock
    w.ue(7);      // I slice, all of the picture's
    w.ue(0);      // pps id
    w.u(4, 0);    // frame num
    w.ue(uint32_t(unit % 2));  // idr_pic_id differs between neighbours
    // The two IDR reference-marking flags: no_output_of_prior_pics and long_term_reference, both
    // 0.
    w.u(1, 0);
    w.u(1, 0);
    w.se(0);      // slice QP delta
    for (int mb = 0; mb < kPictureMbs; ++mb) {
        w.ue(25);  // I_PCM
        // pcm_alignment_zero_bits before the raw samples.
        w.alignWithZeros();
        for (int i = 0; i < 384; ++i)
            w.byte(uint8_t(0x40 + ((i + mb + unit) & 0x7f)));
    }
    w.trailing();
    return w.nal(0x65);
}

// The description of one H.264 stream of those pictures, and the G.711 stream.
QByteArray decodableDescription()
{
    // Swaps the value after "sprop-parameter-sets=" (21 characters, hence + 21), up to the line
    // end, for the base64 SPS and PPS of the pictures above. A decoder can then start from the
    // description; the rest of the line and of kSdp stays as it was.
    QByteArray sdp = kSdp;
    const int from = sdp.indexOf("sprop-parameter-sets=") + 21;
    const int to = sdp.indexOf("\r\n", from);
    return sdp.replace(from, to - from, decodableSps().toBase64() + ',' + decodablePps().toBase64());
}

// Only these three kinds send decodableIdr pictures, so only they get the rewritten description.
bool decodableVideo(HostileVideo video)
{
    return video == HostileVideo::FastKeyframes || video == HostileVideo::LeapingKeyframes
           || video == HostileVideo::BackwardsKeyframes;
}

// The timestamp of the hostile video's unit: most never move.
uint32_t hostileTimestamp(HostileVideo video, qint64 unit)
{
    const uint32_t base = 0x12345678;
    const auto steps = uint32_t(unit);
    switch (video) {
    case HostileVideo::FastKeyframes:
    case HostileVideo::FillerAfterAPicture:
    case HostileVideo::OversizedPictures:
    case HostileVideo::TransportWithoutVideo:
        // 3000 ticks of the 90 kHz clock per unit, that is 1/30 s.
        return base + steps * 3000;
    case HostileVideo::BackwardsKeyframes:
        return base - steps * 3000;
    case HostileVideo::LeapingKeyframes:
        // forward by 0x7fff0000, back by 0x7ffe0000: on by 0x10000 a pair
        return base + (steps / 2) * 0x10000u + (steps % 2) * 0x7fff0000u;
    default:
        // Every other kind keeps one timestamp for all units.
        return base;
    }
}

// The interleaved frames of one unit of the hostile video (a picture, a
// fragment, a frame), numbering their RTP packets from seq on.
QByteArray hostileUnit(HostileVideo video, int channel, qint64 unit, uint16_t &seq)
{
    // Built once: 60,000 bytes in one RTP packet of 60,012 bytes, under the 16-bit interleaved
    // length.
    static const QByteArray keyframe = QByteArray("\x65\x88", 2) + QByteArray(59998, '\x5a');
    const uint32_t ts = hostileTimestamp(video, unit);
    // Each call takes the next sequence number from seq, which is the caller's videoSeq, so
    // numbering runs on across units and wraps at 65535.
    const auto one = [&](const QByteArray &payload, bool marker, int payloadType = 96) {
        return interleaved(channel, rtpPacket(payloadType, seq++, ts, marker, payload));
    };
    switch (video) {
    case HostileVideo::EndlessAccessUnit:
        // an IDR slice starting at the first macroblock
        return one(QByteArray("\x65\x88", 2) + QByteArray(1398, '\x5a'), false);
    case HostileVideo::FrozenKeyframes:
        // The same packet and the same timestamp for every unit, each one marked as complete.
        return one(keyframe, true);
    case HostileVideo::FastKeyframes:
    case HostileVideo::LeapingKeyframes:
    case HostileVideo::BackwardsKeyframes: {
        // in FU-A fragments of up to 60,000 bytes
        static const QByteArray picture = decodableIdr(0);
        static const QByteArray other = decodableIdr(1);
        const QByteArray &nal = unit % 2 ? other : picture;
        QByteArray frames;
        // Starts at 1 because FU-A leaves out the NAL header byte. The indicator keeps its NRI
        // bits with type 28, and the FU header carries start, end and the NAL type. A picture of
        // about 116 KB goes out as two fragments: 60,000 bytes with the start bit, then the rest
        // with the end bit and the marker.
        for (qsizetype at = 1; at < nal.size(); at += 60000) {
            const bool last = at + 60000 >= nal.size();
            const char header = char((at == 1 ? 0x80 : 0) | (last ? 0x40 : 0) | (nal[0] & 0x1f));
            frames += one(QByteArray(1, char((nal[0] & 0xe0) | 28)) + header + nal.mid(at, 60000), last);
        }
        return frames;
    }
    case HostileVideo::EndlessFragment:
        // FU-A of an IDR slice: the start, then middle fragments
        return one(unit == 0 ? QByteArray("\x7c\x85\x88", 3) + QByteArray(1397, '\x5a')
                             : QByteArray("\x7c\x05", 2) + QByteArray(1398, '\x5a'),
                   false);
    case HostileVideo::EmptyFramesAfterAPicture:
        if (unit == 0)
            return one(keyframe, true);
        // A 4-byte payload, shorter than an RTP header's 12 bytes.
        return interleaved(channel, QByteArray("\x80\x60\x00\x00", 4));
    case HostileVideo::EmptyFrames:
        return interleaved(channel, QByteArray("\x80\x60\x00\x00", 4));
    case HostileVideo::FillerAfterAPicture:
        if (unit == 0)
            return one(keyframe, true);
        // After the one keyframe, each unit is a marked 1001-byte payload, with the timestamp
        // advancing.
        return one(QByteArray("\x0c", 1) + QByteArray(1000, '\xff'), true);
    case HostileVideo::OversizedPictures: {
        QByteArray frames;
        // 4097 small packets sharing one timestamp, with the marker only on the last.
        for (int nal = 0; nal <= 4096; ++nal)
            frames += one(QByteArray("\x65\x88\x5a", 3), nal == 4096);
        return frames;
    }
    case HostileVideo::TransportWithoutVideo: {
        QByteArray nulls;
        // Seven 188-byte packets, 1316 bytes, sent with payload type 33.
        for (int i = 0; i < 7; ++i)
            nulls += QByteArray("\x47\x1f\xff\x10", 4) + QByteArray(184, '\xff');
        return one(nulls, false, 33);
    }
    case HostileVideo::LineEnds:
        // 2048 "\r\n" pairs as raw bytes on the connection, outside any interleaved frame.
        return QByteArray(4096, '\r').replace(QByteArray("\r\r"), QByteArray("\r\n"));
    case HostileVideo::None:
        break;
    }
    return {};
}

} // namespace

struct ScriptedRtspServer::Impl {
    // Methods without an entry are answered with a default-constructed ScriptedReply.
    std::map<QString, ScriptedReply> replies;
    AfterPlay afterPlay;
    HostileVideo video = HostileVideo::None;
    // Bytes per second for the video; 0 or less sends it as fast as the connection takes it.
    int videoRate = 0;
    int sessionTimeout = 60;
    QByteArray description;  // else the usual one, for the video
    // Atomic because clientConnected reads it from other threads without the mutex.
    std::atomic<bool> connected{false};
    int listenFd = -1, videoFd = -1, audioFd = -1;
    // A byte written to wake[1] makes poll return, and the loop ends.
    int wake[2] = {-1, -1};
    uint16_t port = 0, videoPort = 0, audioPort = 0;
    std::thread thread;
    // Guards requests, datagrams, keyframeRequests and videoBytesSent, the values callers read
    // while the thread runs.
    mutable std::mutex mutex;
    std::vector<QString> requests;
    std::vector<Datagram> datagrams;
    int keyframeRequests = 0;
    qint64 videoBytesSent = 0;

    // server thread only
    int client = -1;
    // Bytes received that do not yet form a whole request or interleaved frame.
    QByteArray pending;
    std::optional<Clock::time_point> afterPlayAt;
    // the hostile video: its channel, and what waits to go out while it streams
    int videoChannel = 0;
    bool streaming = false;
    qint64 framesMade = 0;
    uint16_t videoSeq = 0;
    QByteArray outgoing;
    // How much of outgoing has already been sent; the sent prefix is dropped only when stream()
    // refills the queue.
    qsizetype outgoingSent = 0;
    Clock::time_point streamStart;
    // Video bytes sent since streamStart, compared against videoRate for pacing.
    qint64 streamed = 0;
    // Each reply with its due time. The times never decrease, so replies leave in the order they
    // were made.
    std::deque<std::pair<Clock::time_point, QByteArray>> delayed;  // replies not yet due, in order

    void run();
    void handle(const QByteArray &request);
    bool readClient();
    void stream();
    void startStreaming();
    bool streamAhead() const;
    int pollTimeoutMs() const;
    // While the video streams, text joins the queue so a reply is never cut into the middle of an
    // interleaved frame.
    void sendText(const QByteArray &text)
    {
        // behind the video frames already queued, never inside one
        if (streaming)
            outgoing += text;
        else
            ::send(client, text.constData(), size_t(text.size()), MSG_NOSIGNAL);
    }
    void resetClient()
    {
        // SO_LINGER with a zero timeout makes close send a reset instead of an orderly shutdown.
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        closeClient();
    }
    // Clears every piece of per-connection state, so the next accepted client starts with no
    // pending bytes, timers, queue or stream.
    void closeClient()
    {
        if (client >= 0)
            close(client);
        client = -1;
        pending.clear();
        afterPlayAt.reset();
        streaming = false;
        outgoing.clear();
        outgoingSent = 0;
        streamed = 0;
        delayed.clear();
        connected = false;
    }
    void sendGarbage()
    {
        static const char garbage[] = "\x01\x02 this is not RTSP \xff\xfe\r\n\r\n";
        // sizeof − 1 leaves out the terminating NUL.
        sendText(QByteArray(garbage, sizeof(garbage) - 1));
    }
};

void ScriptedRtspServer::Impl::handle(const QByteArray &raw)
{
    const QString request = QString::fromLatin1(raw);
    const QStringList first = request.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(' '));
    const QString method = first.value(0);
    const QString url = first.value(1);
    {
        std::lock_guard lock(mutex);
        // Recorded before the reply is chosen, so even silent or reset requests count.
        requests.push_back(method);
    }
    const ScriptedReply reply = replies.count(method) ? replies.at(method) : ScriptedReply{};
    switch (reply.action) {
    case ScriptedReply::Action::Silent:
        return;
    case ScriptedReply::Action::Reset:
        resetClient();
        return;
    case ScriptedReply::Action::Garbage:
        sendGarbage();
        return;
    case ScriptedReply::Action::Flood:
        startStreaming();
        return;
    case ScriptedReply::Action::Answer:
        break;
    }

    // The status text goes out as it is set, with the request's CSeq echoed back.
    QByteArray out = "RTSP/1.0 " + reply.status.toLatin1() + "\r\nCSeq: "
                     + header(request, QStringLiteral("CSeq")).toLatin1() + "\r\n";
    QByteArray body;
    // Only 200 replies get the method's headers; any other status carries just the CSeq.
    if (reply.status.startsWith(QLatin1String("200"))) {
        if (method == QLatin1String("OPTIONS"))
            out += "Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, GET_PARAMETER\r\n";
        else if (method == QLatin1String("DESCRIBE")) {
            // A description set by setDescription wins. Otherwise the decodable kinds get the
            // rewritten SDP, and all others get kSdp.
            body = description.isEmpty() ? (decodableVideo(video) ? decodableDescription() : QByteArray(kSdp))
                                         : description;
            // The request URL plus "/", so relative trackID controls resolve beneath it.
            out += "Content-Type: application/sdp\r\nContent-Base: " + url.toLatin1() + "/\r\n";
        } else if (method == QLatin1String("SETUP")) {
            QString transport = header(request, QStringLiteral("Transport"));
            const int interleaved = transport.indexOf(QLatin1String("interleaved="));
            // 12 is the length of "interleaved=". "RTP/AVP/TCP;interleaved=2-3" for trackID=0 sets
            // channel 2; the audio SETUP leaves it as it was.
            if (interleaved >= 0 && !url.contains(QLatin1String("trackID=1")))
                videoChannel = transport.mid(interleaved + 12).section(QLatin1Char('-'), 0, 0).toInt();
            if (interleaved < 0) {
                const uint16_t rtp = url.contains(QLatin1String("trackID=1")) ? audioPort : videoPort;
                // Over UDP the transport is echoed with the matching socket's port pair, for
                // example ";server_port=40000-40001".
                transport += QStringLiteral(";server_port=%1-%2").arg(rtp).arg(rtp + 1);
            }
            out += "Session: 5a17ed;timeout=" + QByteArray::number(sessionTimeout) + "\r\nTransport: "
                   + transport.toLatin1() + "\r\n";
        } else if (method == QLatin1String("PLAY")) {
            out += "Session: 5a17ed\r\n";
            if (afterPlay.action != AfterPlay::Action::Nothing)
                afterPlayAt = Clock::now() + std::chrono::milliseconds(afterPlay.delayMs);
        }
    }
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n" + body;
    // Once anything waits, every later reply queues behind it, even with no delay. A reply with 0
    // ms made 10 ms after one due in 500 ms takes that reply's due time.
    if (reply.delayMs > 0 || !delayed.empty()) {
        const auto due = Clock::now() + std::chrono::milliseconds(reply.delayMs);
        delayed.emplace_back(delayed.empty() ? due : std::max(due, delayed.back().first), out);
        // Returning here means a delayed PLAY reply does not start the video.
        return;
    }
    sendText(out);
    if (method == QLatin1String("PLAY") && reply.status.startsWith(QLatin1String("200"))
        && video != HostileVideo::None)
        startStreaming();
}

// Does nothing while already streaming. Otherwise it restarts unit numbering, sequence numbers and
// the pacing clock.
void ScriptedRtspServer::Impl::startStreaming()
{
    if (streaming)
        return;
    streaming = true;
    framesMade = 0;
    videoSeq = 0;
    streamStart = Clock::now();
}

// Requests, and interleaved frames (RTCP from the client) between them.
// Whether bytes came.
bool ScriptedRtspServer::Impl::readClient()
{
    char buf[4096];
    const ssize_t n = recv(client, buf, sizeof(buf), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeClient();
        return false;
    }
    if (n < 0)
        return false;
    pending.append(buf, int(n));
    while (client >= 0 && !pending.isEmpty()) {
        if (pending.at(0) == '$') {
            if (pending.size() < 4)
                return true;
            // The frame's 16-bit big-endian length; the loop waits until the 4-byte header and the
            // whole body are there.
            const int len = int(uint8_t(pending.at(2))) << 8 | uint8_t(pending.at(3));
            if (pending.size() < 4 + len)
                return true;
            if (asksForKeyframe(pending.mid(4, len))) {
                std::lock_guard lock(mutex);
                ++keyframeRequests;
            }
            pending.remove(0, 4 + len);
            continue;
        }
        const int end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return true;
        const QByteArray request = pending.left(end + 4);
        pending.remove(0, end + 4);
        handle(request);
    }
    return true;
}

// Tops the queue up with video frames and sends what the connection takes.
void ScriptedRtspServer::Impl::stream()
{
    // Refills once fewer than 256 KiB wait unsent: it drops the sent prefix, then adds units until
    // 256 KiB are queued. The 65,536-unit cap ends the loop for kinds whose units are empty. With
    // pictures of about 116 KB, three units are added.
    if (outgoing.size() - outgoingSent < 256 * 1024) {
        outgoing.remove(0, outgoingSent);
        outgoingSent = 0;
        for (int i = 0; i < 65536 && outgoing.size() - outgoingSent < 256 * 1024; ++i, ++framesMade)
            outgoing += hostileUnit(video, videoChannel, framesMade, videoSeq);
    }
    qint64 allowed = outgoing.size() - outgoingSent;
    if (videoRate > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - streamStart);
        // The byte budget so far, minus what was sent. At 100,000 B/s, 250 ms in and 20,000 bytes
        // sent, 5,000 more may go now.
        allowed = std::min(allowed, videoRate * qint64(elapsed.count()) / 1000 - streamed);
    }
    if (allowed <= 0)
        return;
    // Non-blocking, so a partial send just advances outgoingSent and the rest waits for the next
    // POLLOUT.
    const ssize_t n = ::send(client, outgoing.constData() + outgoingSent, size_t(allowed), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        outgoingSent += n;
        streamed += n;
        std::lock_guard lock(mutex);
        videoBytesSent += n;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The client closed with our frames unread, which resets the
        // connection; what it wrote just before (its TEARDOWN) is still
        // in our socket and counts as received.
        while (client >= 0 && readClient()) {
        }
        closeClient();
    }
}

// Whether a video sent at its rate has gone out as far as it may for now.
bool ScriptedRtspServer::Impl::streamAhead() const
{
    // When ahead of its rate, run() stops asking for POLLOUT, so poll does not spin; pollTimeoutMs
    // wakes the loop every 10 ms instead.
    if (videoRate <= 0)
        return false;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - streamStart);
    return streamed >= videoRate * qint64(elapsed.count()) / 1000;
}

int ScriptedRtspServer::Impl::pollTimeoutMs() const
{
    // The earlier of the AfterPlay time and the first delayed reply. No timer means −1, to wait
    // for I/O; a time already past gives 0.
    std::optional<Clock::time_point> next = afterPlayAt;
    if (!delayed.empty() && (!next || delayed.front().first < *next))
        next = delayed.front().first;
    int timeout = -1;
    if (next) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
        timeout = int(std::max<qint64>(0, left.count()));
    }
    // a video at its rate goes on in steps
    if (streaming && videoRate > 0 && (timeout < 0 || timeout > 10))
        timeout = 10;
    return timeout;
}

void ScriptedRtspServer::Impl::run()
{
    for (;;) {
        // Order: wake pipe, listener, video UDP, audio UDP, then the client. The client entry is
        // polled only while there is one.
        pollfd fds[5] = {{wake[0], POLLIN, 0}, {listenFd, POLLIN, 0}, {videoFd, POLLIN, 0},
                         {audioFd, POLLIN, 0},
                         {client, short(POLLIN | (streaming && !streamAhead() ? POLLOUT : 0)), 0}};
        const nfds_t count = client >= 0 ? 5 : 4;
        // A failed poll, such as an interrupted one, is simply retried.
        if (poll(fds, count, pollTimeoutMs()) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            // A new connection replaces the current one after all of that one's state is cleared.
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                closeClient();
                client = fd;
                connected = true;
            }
        }
        for (int i : {2, 3}) {
            if (!(fds[i].revents & POLLIN))
                continue;
            char buf[2048];
            // Up to 2048 bytes per datagram, recorded with the port it arrived on; empty datagrams
            // are recorded too.
            const ssize_t n = recv(fds[i].fd, buf, sizeof(buf), 0);
            if (n >= 0) {
                std::lock_guard lock(mutex);
                datagrams.push_back({i == 2 ? videoPort : audioPort, QByteArray(buf, int(n))});
            }
        }
        // readClient can close the client, so the client is checked again before streaming.
        if (count == 5 && client >= 0 && (fds[4].revents & (POLLIN | POLLHUP | POLLERR)))
            readClient();
        if (count == 5 && client >= 0 && streaming && (fds[4].revents & POLLOUT))
            stream();
        // Due replies leave in order; while the video streams, sendText queues them behind it.
        while (client >= 0 && !delayed.empty() && Clock::now() >= delayed.front().first) {
            sendText(delayed.front().second);
            delayed.pop_front();
        }
        // Fires once per PLAY: a reset or garbage on the connection.
        if (afterPlayAt && Clock::now() >= *afterPlayAt && client >= 0) {
            afterPlayAt.reset();
            if (afterPlay.action == AfterPlay::Action::Reset)
                resetClient();
            else
                sendGarbage();
        }
    }
    closeClient();
}

ScriptedRtspServer::ScriptedRtspServer() : d(std::make_unique<Impl>()) {}

// Joins the thread before Impl goes away, since the thread holds a raw pointer to it.
ScriptedRtspServer::~ScriptedRtspServer() { stop(); }

void ScriptedRtspServer::setReply(const QString &method, const ScriptedReply &reply)
{
    d->replies[method] = reply;
}

void ScriptedRtspServer::setAfterPlay(const AfterPlay &afterPlay) { d->afterPlay = afterPlay; }

void ScriptedRtspServer::setSessionTimeout(int seconds) { d->sessionTimeout = seconds; }

void ScriptedRtspServer::setVideo(HostileVideo video) { d->video = video; }

void ScriptedRtspServer::setVideoRate(int bytesPerSecond) { d->videoRate = bytesPerSecond; }

void ScriptedRtspServer::setDescription(const QByteArray &sdp) { d->description = sdp; }

// Each padding line is 12 + 985 + 2 = 999 bytes. Lines are added while the total stays at or below
// `bytes`, so the result is kSdp plus k × 999 bytes, or kSdp alone when even one line would pass
// the limit.
QByteArray ScriptedRtspServer::paddedDescription(int bytes)
{
    QByteArray sdp = kSdp;
    const QByteArray line = "a=x-padding:" + QByteArray(985, 'p') + "\r\n";
    while (sdp.size() + line.size() <= bytes)
        sdp += line;
    return sdp;
}

// `count` video media with trackIDs 0 to count − 1. With mpegTs they use payload type 33 and there
// is no audio; otherwise they are H.264, followed by one PCMU audio at trackID=count.
QByteArray ScriptedRtspServer::manyStreams(int count, bool mpegTs)
{
    QByteArray sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Many\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\na=control:*\r\n";
    for (int i = 0; i < count; ++i) {
        if (mpegTs)
            sdp += "m=video 0 RTP/AVP 33\r\n";
        else
            sdp += "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n";
        sdp += "a=control:trackID=" + QByteArray::number(i) + "\r\n";
    }
    if (!mpegTs)
        sdp += "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=" + QByteArray::number(count)
               + "\r\n";
    return sdp;
}

bool ScriptedRtspServer::start(QString *error)
{
    // Stops a running server first, so its thread and sockets never overlap with the new ones.
    stop();
    d->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // The chain stops at the first failure, and stop() then closes whatever was already opened.
    // Binding port 0 takes a free port, which getsockname reads back.
    if (d->listenFd < 0 || bind(d->listenFd, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || listen(d->listenFd, 8) != 0
        || getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || (d->videoFd = udpSocket(&d->videoPort)) < 0 || (d->audioFd = udpSocket(&d->audioPort)) < 0
        || pipe2(d->wake, O_CLOEXEC) != 0) {
        if (error)
            *error = QStringLiteral("cannot open the scripted server's sockets");
        stop();
        return false;
    }
    d->port = ntohs(addr.sin_port);
    // Passes the raw Impl pointer; stop() joins before the sockets close and before Impl is
    // destroyed.
    d->thread = std::thread([impl = d.get()] { impl->run(); });
    return true;
}

void ScriptedRtspServer::stop()
{
    if (d->thread.joinable()) {
        const char byte = 0;
        (void)!write(d->wake[1], &byte, 1);
        d->thread.join();
    }
    // Every descriptor is set to −1 after closing, so a second stop() closes nothing twice.
    for (int *fd : {&d->listenFd, &d->videoFd, &d->audioFd, &d->wake[0], &d->wake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

uint16_t ScriptedRtspServer::port() const { return d->port; }
// Unlike ClipRtspServer, the path here is "/stream".
QString ScriptedRtspServer::url() const { return QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(d->port); }
uint16_t ScriptedRtspServer::videoRtpPort() const { return d->videoPort; }
uint16_t ScriptedRtspServer::audioRtpPort() const { return d->audioPort; }

// Returns a copy taken under the lock, as the other readers below do.
std::vector<QString> ScriptedRtspServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

std::vector<ScriptedRtspServer::Datagram> ScriptedRtspServer::datagrams() const
{
    std::lock_guard lock(d->mutex);
    return d->datagrams;
}

int ScriptedRtspServer::keyframeRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->keyframeRequests;
}

// Read without the mutex; the atomic makes this safe to call from any thread.
bool ScriptedRtspServer::clientConnected() const { return d->connected; }

qint64 ScriptedRtspServer::videoBytesSent() const
{
    std::lock_guard lock(d->mutex);
    return d->videoBytesSent;
}

} // namespace standin::rtsp
