#include "ClipRtspServer.h"
#include "PictureChecks.h"
#include "StillPicture.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtcpbuffer.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <gst/video/video.h>

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <optional>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <utility>

namespace standin::rtsp {

namespace {

// GStreamer hands what we give it (the server, each session's join, a
// jitter setting) to its threads through its own locks, which wait on
// futexes ThreadSanitizer does not see, and its pool threads outlive one
// server; it also orders a callback's end before the object's release.
// Whoever sets such an object up, or frees it, takes this lock first, and
// every callback takes it on entry and again on leaving (never across its
// work, which may wait on GStreamer's threads), so that those orders are
// ones ThreadSanitizer sees. Constant-initialized: no thread writes it
// before use.
std::mutex handOff;

void published()
{
    std::lock_guard lock(handOff);
}

// What a callback was handed, for the length of the callback.
template <class T>
class HandedOver {
public:
    explicit HandedOver(gpointer data) : object_(static_cast<T *>(data)) { published(); }
    ~HandedOver() { published(); }
    HandedOver(const HandedOver &) = delete;
    HandedOver &operator=(const HandedOver &) = delete;
    T *operator->() const { return object_; }
    operator T *() const { return object_; }

private:
    T *const object_;
};

} // namespace

struct ClipRtspServer::Impl : std::enable_shared_from_this<ClipRtspServer::Impl> {
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    guint sourceId = 0;
    std::thread thread;
    uint16_t port = 0;
    Payload payload = Payload::H264Aac;
    mutable std::mutex mutex;
    std::vector<SetupRecord> setups;
    int keyframeRequests = 0;
    int keyframeRequestsAfterCut = 0;
    int receiverReports = 0;
    Options options;
    std::optional<Live> live;
    int lostPort = -1;   // a UDP socket bound and never read
    int lostSockets[2] = {-1, -1};
    std::vector<GstElement *> sources;  // the live sessions' test sources
    std::optional<std::chrono::steady_clock::time_point> firstKeyframe;
    std::atomic<bool> loseOne{false};
    // The latest live session's numbered pictures: the keyframes sent, and
    // when each picture went out (by number; none while held back).
    int latestJoin = 0;
    std::vector<SentKeyframe> keyframes;
    std::vector<std::optional<std::chrono::steady_clock::time_point>> picturesSent;
    std::vector<double> encodeDelays;  // ms each picture spent in the encoder
    int mostInEncoder = 0;             // pictures it held at once

    ~Impl()
    {
        published();  // after the last callback that read the server
        for (int fd : lostSockets)
            if (fd >= 0)
                close(fd);
    }

    static void record(Impl *self, GstRTSPContext *ctx)
    {
        gchar *transport = nullptr;
        if (ctx->request)
            gst_rtsp_message_get_header(ctx->request, GST_RTSP_HDR_TRANSPORT, &transport, 0);
        SetupRecord record;
        record.transport = QString::fromUtf8(transport ? transport : "");
        record.tcp = record.transport.contains(QLatin1String("RTP/AVP/TCP"))
                     || record.transport.contains(QLatin1String("interleaved="));
        record.at = std::chrono::steady_clock::now();
        std::lock_guard lock(self->mutex);
        self->setups.push_back(record);
    }

    // Records every SETUP, refused ones too; with lost UDP, points the
    // client's ports at a socket nobody reads.
    static GstRTSPStatusCode onPreSetup(GstRTSPClient *, GstRTSPContext *ctx, gpointer data)
    {
        const HandedOver<Impl> self(data);
        record(self, ctx);
        if (!self->options.udpLost)
            return GST_RTSP_STS_OK;
        gchar *transport = nullptr;
        if (!ctx->request || gst_rtsp_message_get_header(ctx->request, GST_RTSP_HDR_TRANSPORT, &transport, 0) != GST_RTSP_OK)
            return GST_RTSP_STS_OK;
        // The server has already taken its own pointer to this header's text
        // when the signal comes, so the ports are rewritten in place, in the
        // same width (leading zeros still read as the same numbers).
        char *ports = std::strstr(transport, "client_port=");
        if (!ports)
            return GST_RTSP_STS_OK;
        ports += std::strlen("client_port=");
        const size_t width = std::strspn(ports, "0123456789-");
        const size_t dash = std::strcspn(ports, "-");
        if (dash >= width)
            return GST_RTSP_STS_OK;
        const QByteArray first = QByteArray::number(self->lostPort).rightJustified(int(dash), '0');
        const QByteArray second = QByteArray::number(self->lostPort + 1).rightJustified(int(width - dash - 1), '0');
        if (size_t(first.size()) != dash || size_t(second.size()) != width - dash - 1)
            return GST_RTSP_STS_OK;  // too wide to fit: the test that needs it fails visibly
        std::memcpy(ports, first.constData(), dash);
        std::memcpy(ports + dash + 1, second.constData(), width - dash - 1);
        return GST_RTSP_STS_OK;
    }

    static void onClient(GstRTSPServer *, GstRTSPClient *client, gpointer data)
    {
        const HandedOver<Impl> self(data);
        g_signal_connect(client, "pre-setup-request", G_CALLBACK(onPreSetup), self);
    }

    // Every RTCP packet the session receives from the client: its receiver
    // reports, and its keyframe requests, one a packet whether it asks by
    // PLI, by FIR or by both (the session hands each of them to the encoder,
    // unless one came within two round trips).
    static void onReceivingRtcp(GObject *, GstBuffer *buffer, gpointer data)
    {
        const HandedOver<Join> join(data);
        GstRTCPBuffer rtcp = GST_RTCP_BUFFER_INIT;
        if (!gst_rtcp_buffer_map(buffer, GST_MAP_READ, &rtcp))
            return;
        int reports = 0;
        bool asksForKeyframe = false;
        GstRTCPPacket packet;
        for (gboolean more = gst_rtcp_buffer_get_first_packet(&rtcp, &packet); more;
             more = gst_rtcp_packet_move_to_next(&packet)) {
            const GstRTCPType type = gst_rtcp_packet_get_type(&packet);
            if (type == GST_RTCP_TYPE_RR)
                ++reports;
            else if (type == GST_RTCP_TYPE_PSFB) {
                const GstRTCPFBType feedback = gst_rtcp_packet_fb_get_type(&packet);
                asksForKeyframe |= feedback == GST_RTCP_PSFB_TYPE_PLI || feedback == GST_RTCP_PSFB_TYPE_FIR;
            }
        }
        gst_rtcp_buffer_unmap(&rtcp);
        Impl *self = join->server;
        std::lock_guard lock(self->mutex);
        self->receiverReports += reports;
        if (asksForKeyframe) {
            ++self->keyframeRequests;
            if (join->cut == Join::Cut::Done)
                ++self->keyframeRequestsAfterCut;
        }
    }

    static bool isKeyframeRequest(GstEvent *event)
    {
        const GstStructure *s = gst_event_get_structure(event);
        return GST_EVENT_TYPE(event) == GST_EVENT_CUSTOM_UPSTREAM && s
               && gst_structure_has_name(s, "GstForceKeyUnit");
    }

    // One live session: joined between two keyframes, as a client joins a
    // running camera. Pictures flow from the start, but until the first
    // keyframe goes out, every keyframe made before the next one is due is
    // held back unless asked for (so what comes first cannot be decoded
    // alone); then the encoder is asked for one. Later keyframes all go out:
    // the pictures after one are coded against it.
    struct Join {
        Impl *server = nullptr;
        // A session's streaming threads may outlive the server that made it:
        // what they record into stays until the last of them is gone.
        std::shared_ptr<Impl> keepServer;
        GstElement *encoder = nullptr;
        gint64 keyframeDue = -1;  // monotonic microseconds; -1 before the first picture
        bool requested = false;   // a client's keyframe request is being answered
        bool keyframeSent = false;
        int id = 0;               // the latest one's records are kept
        int pictures = 0;         // numbered so far
        // The pictures in the encoder, oldest first, with when each went in:
        // it makes one picture of each, in order (no B-frames), with time
        // stamps of its own that keep the pictures' spacing. Each is known by
        // its time stamp after the first picture's.
        struct InEncoder {
            int number = 0;
            GstClockTime sinceFirst = 0;
            std::chrono::steady_clock::time_point in;
        };
        std::deque<InEncoder> inEncoder;
        GstClockTime firstIn = GST_CLOCK_TIME_NONE, firstOut = GST_CLOCK_TIME_NONE;
        // The first keyframe's packets: not yet seen, being cut, done with.
        enum class Cut { Waiting, Cutting, Done };
        std::atomic<Cut> cut{Cut::Waiting};
        guint16 seqShift = 0;     // packets left out, taken off later numbers
    };

    // Draws the session's next picture number into the raw picture.
    static GstPadProbeReturn onRawPicture(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        const HandedOver<Join> join(data);
        GstVideoInfo video;
        GstCaps *caps = gst_pad_get_current_caps(pad);
        const bool known = caps && gst_video_info_from_caps(&video, caps) && GST_VIDEO_INFO_IS_YUV(&video)
                           && GST_VIDEO_INFO_COMP_DEPTH(&video, 0) == 8;
        if (caps)
            gst_caps_unref(caps);
        if (!known)
            return GST_PAD_PROBE_OK;
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        const int number = join->pictures++;
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &video, buffer, GST_MAP_READWRITE)) {
            drawNumber(&frame, number);
            gst_video_frame_unmap(&frame);
        }
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (join->firstIn == GST_CLOCK_TIME_NONE)
            join->firstIn = pts;
        join->inEncoder.push_back({number, pts - join->firstIn, std::chrono::steady_clock::now()});
        return GST_PAD_PROBE_OK;
    }

    static void drawNumber(GstVideoFrame *frame, int number)
    {
        const QSize size(GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame));
        const GstVideoFormatInfo *format = frame->info.finfo;
        for (int cell = kNumberFirstCell; cell < kNumberColumns; ++cell) {
            const int bit = cell - kNumberFirstCell - 1;
            const bool white = cell == kNumberFirstCell
                               || (bit >= 0 && bit < kNumberBits && (number >> (kNumberBits - 1 - bit) & 1));
            const QRect r = numberCell(cell, size);
            // Studio-range luma, and no colour.
            for (int c = 0; c < int(GST_VIDEO_FRAME_N_COMPONENTS(frame)) && c < 3; ++c) {
                const guint8 value = c ? 128 : white ? 235 : 16;
                auto *base = static_cast<guint8 *>(GST_VIDEO_FRAME_COMP_DATA(frame, c));
                const int stride = GST_VIDEO_FRAME_COMP_STRIDE(frame, c);
                const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(frame, c);
                const int x0 = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(format, c, r.left());
                const int x1 = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(format, c, r.right() + 1);
                const int y0 = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(format, c, r.top());
                const int y1 = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(format, c, r.bottom() + 1);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        base[y * stride + x * step] = value;
            }
        }
    }

    // The picture the encoder made: its number (-1 when unknown), how long
    // the encoder held it, and how many pictures it held then (this one too).
    struct Made {
        int number = -1;
        double heldMs = -1;
        int pictures = 0;
    };

    // Takes the picture the encoder made. Pictures it left out are passed over.
    static Made takePicture(Join *join, GstBuffer *coded)
    {
        const GstClockTime pts = GST_BUFFER_PTS(coded);
        if (join->firstOut == GST_CLOCK_TIME_NONE)
            join->firstOut = pts;
        const GstClockTime sinceFirst = pts - join->firstOut;
        const auto match = std::find_if(join->inEncoder.begin(), join->inEncoder.end(),
                                        [&](const Join::InEncoder &p) { return p.sinceFirst == sinceFirst; });
        // (without a match, in order, as the encoder makes them)
        if (match != join->inEncoder.end())
            join->inEncoder.erase(join->inEncoder.begin(), match);
        if (join->inEncoder.empty())
            return {};
        const int held = int(join->inEncoder.size());
        const Join::InEncoder picture = join->inEncoder.front();
        join->inEncoder.pop_front();
        return {picture.number,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - picture.in).count(), held};
    }

    // Records a picture of the latest session coming out of the encoder:
    // how long the encoder held it, and when a numbered one was sent (a sent
    // keyframe, and whether a request made it). Called with the server's
    // mutex held.
    static void recordEncoded(Join *join, const Made &made, bool sent, std::optional<bool> keyframeRequested)
    {
        Impl *self = join->server;
        if (join->id != self->latestJoin)
            return;
        if (made.heldMs >= 0)
            self->encodeDelays.push_back(made.heldMs);
        self->mostInEncoder = std::max(self->mostInEncoder, made.pictures);
        const int number = made.number;
        if (number < 0 || !sent)
            return;
        if (self->picturesSent.size() <= size_t(number))
            self->picturesSent.resize(size_t(number) + 1);
        self->picturesSent[size_t(number)] = std::chrono::steady_clock::now();
        if (keyframeRequested)
            self->keyframes.push_back({number, *keyframeRequested});
    }

    // What one H.264 RTP packet holds: parameter sets or a keyframe's NAL
    // units, and whether it starts a keyframe slice below the top one.
    struct PacketContent {
        bool parameterSets = false;
        bool keyframe = false;
        bool startsLowerSlice = false;
    };

    static PacketContent inspect(const guint8 *p, guint len)
    {
        PacketContent c;
        if (len < 2)
            return c;
        auto firstMbNotZero = [](const guint8 *slice, guint n) {
            // first_mb_in_slice is ue(v): zero is the single bit 1
            return n > 0 && !(slice[0] & 0x80);
        };
        const guint8 type = p[0] & 0x1f;
        if (type == 7 || type == 8)
            c.parameterSets = true;
        else if (type == 5) {
            c.keyframe = true;
            c.startsLowerSlice = firstMbNotZero(p + 1, len - 1);
        } else if (type == 24) {
            for (guint off = 1; off + 3 <= len;) {
                const guint n = guint(p[off]) << 8 | p[off + 1];
                const guint8 inner = p[off + 2] & 0x1f;
                c.parameterSets |= inner == 7 || inner == 8;
                c.keyframe |= inner == 5;
                off += 2 + n;
            }
        } else if (type == 28 && (p[1] & 0x1f) == 5) {
            c.keyframe = true;
            c.startsLowerSlice = (p[1] & 0x80) && firstMbNotZero(p + 2, len - 2);
        }
        return c;
    }

    // One packet of the session's first keyframe as the camera's options
    // say: the packet (renumbered past those left out), or null when left out.
    static GstBuffer *cutPacket(Join *join, GstBuffer *buffer)
    {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (join->cut == Join::Cut::Done) {
            if (join->seqShift == 0)
                return buffer;
            buffer = gst_buffer_make_writable(buffer);
            if (gst_rtp_buffer_map(buffer, GST_MAP_READWRITE, &rtp)) {
                gst_rtp_buffer_set_seq(&rtp, guint16(gst_rtp_buffer_get_seq(&rtp) - join->seqShift));
                gst_rtp_buffer_unmap(&rtp);
            }
            return buffer;
        }
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
            return buffer;
        const PacketContent c = inspect(static_cast<const guint8 *>(gst_rtp_buffer_get_payload(&rtp)),
                                        gst_rtp_buffer_get_payload_len(&rtp));
        gst_rtp_buffer_unmap(&rtp);
        if (join->server->live->firstKeyframe == Live::FirstKeyframe::OnePacketLost) {
            // the keyframe's second packet: its first slice's middle or a later slice
            if (!c.keyframe)
                return buffer;
            if (join->cut == Join::Cut::Waiting) {
                join->cut = Join::Cut::Cutting;
                return buffer;
            }
            join->cut = Join::Cut::Done;
            gst_buffer_unref(buffer);
            return nullptr;
        }
        if (join->cut == Join::Cut::Waiting && !c.parameterSets && !c.keyframe)
            return buffer;
        if (c.startsLowerSlice) {
            join->cut = Join::Cut::Done;
            return cutPacket(join, buffer);
        }
        join->cut = Join::Cut::Cutting;
        ++join->seqShift;
        gst_buffer_unref(buffer);
        return nullptr;
    }

    // One packet on its way: lost when a test asked for it, else as the
    // first keyframe's cut has it.
    static GstBuffer *passPacket(Join *join, GstBuffer *buffer)
    {
        if (join->server->loseOne.exchange(false)) {
            gst_buffer_unref(buffer);
            return nullptr;
        }
        if (join->server->live->firstKeyframe == Live::FirstKeyframe::Whole)
            return buffer;
        return cutPacket(join, buffer);
    }

    // The payloader sends a fragmented NAL unit's packets as one list.
    static GstPadProbeReturn onRtp(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        const HandedOver<Join> join(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
            GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
            GstBufferList *kept = gst_buffer_list_new();
            for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                if (GstBuffer *b = passPacket(join, gst_buffer_ref(gst_buffer_list_get(list, i))))
                    gst_buffer_list_add(kept, b);
            gst_buffer_list_unref(list);
            if (gst_buffer_list_length(kept) == 0) {
                GST_PAD_PROBE_INFO_DATA(info) = nullptr;
                gst_buffer_list_unref(kept);
                return GST_PAD_PROBE_HANDLED;
            }
            GST_PAD_PROBE_INFO_DATA(info) = kept;
            return GST_PAD_PROBE_OK;
        }
        GstBuffer *b = passPacket(join, GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = b;
        return b ? GST_PAD_PROBE_OK : GST_PAD_PROBE_HANDLED;
    }

    static void forceKeyframe(GstElement *encoder)
    {
        GstPad *pad = gst_element_get_static_pad(encoder, "src");
        gst_pad_send_event(pad, gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
                                                     gst_structure_new("GstForceKeyUnit", "all-headers",
                                                                       G_TYPE_BOOLEAN, TRUE, nullptr)));
        gst_object_unref(pad);
    }

    static GstPadProbeReturn onEncoded(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        const HandedOver<Join> join(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (join->keyframeDue < 0) {
            const Live &live = *join->server->live;
            const int afterMs = live.keyframeAfterMs >= 0
                                    ? live.keyframeAfterMs
                                    : g_random_int_range(40, std::max(41, live.keyframeSeconds * 1000));
            join->keyframeDue = g_get_monotonic_time() + gint64(afterMs) * 1000;
            // At 0 the session starts with the encoder's first keyframe, this
            // one, and the next follows on schedule.
            if (afterMs > 0) {
                GSource *timer = g_timeout_source_new(guint(afterMs));
                g_source_set_callback(timer, [](gpointer e) -> gboolean {
                    forceKeyframe(GST_ELEMENT(e));
                    return G_SOURCE_REMOVE;
                }, gst_object_ref(join->encoder), gst_object_unref);
                g_source_attach(timer, join->server->context);
                g_source_unref(timer);
            }
        }
        const Made made = takePicture(join, buffer);
        Impl *self = join->server;
        const bool keyframe = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        // The flag is set on the thread that receives RTCP: it is read and
        // cleared in one step, or a request coming in between would be lost.
        std::lock_guard lock(self->mutex);
        if (!keyframe) {
            recordEncoded(join, made, true, std::nullopt);
            return GST_PAD_PROBE_OK;
        }
        if (!join->keyframeSent && !join->requested && g_get_monotonic_time() < join->keyframeDue - 15000) {
            recordEncoded(join, made, false, std::nullopt);
            return GST_PAD_PROBE_DROP;
        }
        recordEncoded(join, made, true, join->requested);
        join->requested = false;
        if (!join->keyframeSent) {
            join->keyframeSent = true;
            self->firstKeyframe = std::chrono::steady_clock::now();
        }
        return GST_PAD_PROBE_OK;
    }

    // Keyframe requests travel upstream from the RTP session to the encoder.
    static GstPadProbeReturn onUpstreamEvent(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        if (!isKeyframeRequest(GST_PAD_PROBE_INFO_EVENT(info)))
            return GST_PAD_PROBE_OK;
        // The join is read only on the way to the lock its free takes too.
        const HandedOver<Join> join(data);
        Impl *self = join->server;
        std::lock_guard lock(self->mutex);
        if (!self->live || !self->live->honoursKeyframeRequests)
            return GST_PAD_PROBE_DROP;
        join->requested = true;
        return GST_PAD_PROBE_OK;
    }

    // Holds each picture's packets back for a random time up to the jitter.
    // The camera keeps its pace: the time held stays below a picture's time
    // on average, so the delays do not add up.
    struct Jitter {
        int maxMs = 0;
        GstClockTime lastPts = GST_CLOCK_TIME_NONE;
    };

    static GstPadProbeReturn onPacket(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        const HandedOver<Jitter> jitter(data);
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_PTS(buffer) != jitter->lastPts) {
            jitter->lastPts = GST_BUFFER_PTS(buffer);
            g_usleep(gulong(g_random_int_range(0, jitter->maxMs + 1)) * 1000);
        }
        return GST_PAD_PROBE_OK;
    }

    static void onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer data)
    {
        const HandedOver<Impl> self(data);
        GstElement *bin = gst_rtsp_media_get_element(media);
        auto *join = new Join;
        join->server = self;
        {
            std::lock_guard lock(self->mutex);
            join->keepServer = self->shared_from_this();
            join->id = ++self->latestJoin;
            self->keyframes.clear();
            self->picturesSent.clear();
            self->encodeDelays.clear();
            self->mostInEncoder = 0;
        }
        GstElement *encoder = self->live ? gst_bin_get_by_name(GST_BIN(bin), "enc") : nullptr;
        join->encoder = encoder;
        Jitter *jitter = self->options.jitterMs > 0 ? new Jitter{self->options.jitterMs, GST_CLOCK_TIME_NONE} : nullptr;
        // Set up: GStreamer's threads may read them from here on.
        published();
        // Freed with the media, which holds the probes' pads, on whichever
        // thread lets the media go. GStreamer orders the probes before it in
        // ways ThreadSanitizer does not see; the server's lock, which the
        // probes take after reading the join, orders them where it does.
        g_object_set_data_full(G_OBJECT(media), "kelvora-join", join, [](gpointer j) {
            published();  // after the last callback that read the join
            auto *join = static_cast<Join *>(j);
            const std::shared_ptr<Impl> server = std::move(join->keepServer);  // outlives the lock
            std::lock_guard lock(server->mutex);
            delete join;
        });
        if (GstElement *pay = gst_bin_get_by_name(GST_BIN(bin), "pay0")) {
            GstPad *src = gst_element_get_static_pad(pay, "src");
            gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, onUpstreamEvent, join, nullptr);
            if (self->live)
                gst_pad_add_probe(src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onRtp,
                                  join, nullptr);
            if (jitter)
                gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, onPacket, std::exchange(jitter, nullptr),
                                  [](gpointer j) {
                                      published();
                                      delete static_cast<Jitter *>(j);
                                  });
            gst_object_unref(src);
            gst_object_unref(pay);
        }
        if (GstElement *source = self->live ? gst_bin_get_by_name(GST_BIN(bin), "src") : nullptr) {
            std::lock_guard lock(self->mutex);
            self->sources.push_back(source);
        }
        delete jitter;  // no payloader to hold it
        if (encoder) {
            GstPad *src = gst_element_get_static_pad(encoder, "src");
            gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, onEncoded, join, nullptr);
            gst_object_unref(src);
            GstPad *sink = gst_element_get_static_pad(encoder, "sink");
            gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, onRawPicture, join, nullptr);
            gst_object_unref(sink);
            gst_object_unref(encoder); // the bin keeps it as long as the probe
        }
        gst_object_unref(bin);
        g_signal_connect(media, "prepared", G_CALLBACK(onPrepared), self);
    }

    static void onPrepared(GstRTSPMedia *media, gpointer)
    {
        // The session is the media's, and goes before the join the media frees.
        gpointer join = g_object_get_data(G_OBJECT(media), "kelvora-join");
        for (guint i = 0; i < gst_rtsp_media_n_streams(media); ++i) {
            if (GObject *session = gst_rtsp_stream_get_rtpsession(gst_rtsp_media_get_stream(media, i))) {
                g_signal_connect(session, "on-receiving-rtcp", G_CALLBACK(onReceivingRtcp), join);
                g_object_unref(session);
            }
        }
    }

    static GstRTSPFilterResult dropClient(GstRTSPServer *, GstRTSPClient *, gpointer)
    {
        return GST_RTSP_FILTER_REMOVE;
    }
};

static QString launchLine(const QString &clipPath, ClipRtspServer::Payload payload)
{
    using Payload = ClipRtspServer::Payload;
    QString location = clipPath;
    location.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    QString line = QStringLiteral("( filesrc location=\"%1\" ! qtdemux name=d ").arg(location);
    // qtdemux names its pads video_0 and audio_0; sound goes out only when the clip has some.
    const bool audio = clipPath.contains(QLatin1String("-aac"));
    if (payload == Payload::Mp2t) {
        line += QStringLiteral("d.video_0 ! queue ! h264parse ! mpegtsmux name=m ! rtpmp2tpay name=pay0 pt=33 ");
        if (audio)
            line += QStringLiteral("d.audio_0 ! queue ! aacparse ! m. ");
        return line + QStringLiteral(")");
    }
    line += QStringLiteral("d.video_0 ! queue ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=-1 ");
    if (!audio)
        return line + QStringLiteral(")");
    const QString narrowband = QStringLiteral("d.audio_0 ! queue ! aacparse ! avdec_aac ! audioconvert ! audioresample ! "
                                              "audio/x-raw,rate=8000,channels=1 ! ");
    switch (payload) {
    case Payload::H264Pcmu:
        line += narrowband + QStringLiteral("mulawenc ! rtppcmupay name=pay1 ");
        break;
    case Payload::H264Pcma:
        line += narrowband + QStringLiteral("alawenc ! rtppcmapay name=pay1 ");
        break;
    default:
        line += QStringLiteral("d.audio_0 ! queue ! aacparse ! rtpmp4gpay name=pay1 pt=97 ");
        break;
    }
    return line + QStringLiteral(")");
}

static GstRTSPMediaFactory *clipFactory(const QString &clipPath, ClipRtspServer::Payload payload)
{
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launchLine(clipPath, payload).toUtf8().constData());
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    gst_rtsp_media_factory_set_protocols(factory, GstRTSPLowerTrans(GST_RTSP_LOWER_TRANS_TCP | GST_RTSP_LOWER_TRANS_UDP));
    return factory;
}

ClipRtspServer::ClipRtspServer() : d(std::make_shared<Impl>()) {}

ClipRtspServer::~ClipRtspServer() { stop(); }

bool ClipRtspServer::start(uint16_t port, const QString &clipPath, QString *error)
{
    return start(port, clipPath, Options{}, error);
}

bool ClipRtspServer::start(uint16_t port, const QString &clipPath, const Options &options, QString *error)
{
    stop();
    if (!QFileInfo::exists(clipPath)) {
        if (error)
            *error = QStringLiteral("no clip at %1").arg(clipPath);
        return false;
    }
    return serve(port, launchLine(clipPath, options.payload), options, nullptr, error);
}

static QString liveLaunchLine(const ClipRtspServer::Live &live)
{
    // Moving bars and a running clock: every picture differs from the last.
    const bool flat = live.pattern != QLatin1String("smpte");
    QString clock = QStringLiteral("timeoverlay font-desc=\"Sans 24\" !");
    if (live.still)
        clock = QStringLiteral("%1 ! timeoverlay font-desc=\"%2\" halignment=left valignment=top xpad=4 ypad=4 !")
                    .arg(QLatin1String(stillTextElement), QLatin1String(stillClockFont));
    // As a live camera encodes: each picture goes out before the next comes
    // in (no B-frames, no lookahead, one thread, so also exactly the slices
    // asked for). With frame threads x264 holds a picture per thread.
    QString encoder = QStringLiteral("threads=1 rc-lookahead=0 sync-lookahead=0 option-string=slices=%1").arg(live.slices);
    if (live.frameThreads)
        encoder = live.slices > 1 ? QStringLiteral("sliced-threads=false option-string=slices=%1").arg(live.slices)
                                  : QString();
    return QStringLiteral("( videotestsrc name=src is-live=true pattern=%1 %2 ! video/x-raw,width=%3,height=%4,framerate=%5/1 ! "
                          "%6 videoconvert ! x264enc name=enc tune=zerolatency speed-preset=ultrafast bframes=0 "
                          "key-int-max=%7 %8 ! video/x-h264,profile=constrained-baseline ! "
                          "rtph264pay name=pay0 pt=96 config-interval=-1 )")
        .arg(live.pattern, flat || live.still ? QString() : QStringLiteral("horizontal-speed=4"))
        .arg(live.width)
        .arg(live.height)
        .arg(live.fps)
        .arg(flat ? QString() : clock)
        .arg(live.fps * live.keyframeSeconds)
        .arg(encoder);
}

bool ClipRtspServer::startLive(uint16_t port, const Live &live, QString *error)
{
    return startLive(port, live, Options{}, error);
}

bool ClipRtspServer::startLive(uint16_t port, const Live &live, const Options &options, QString *error)
{
    stop();
    return serve(port, liveLaunchLine(live), options, &live, error);
}

bool ClipRtspServer::serve(uint16_t port, const QString &launch, const Options &options, const Live *live,
                           QString *error)
{
    d->options = options;
    d->live = live ? std::optional<Live>(*live) : std::nullopt;
    {
        std::lock_guard lock(d->mutex);
        d->setups.clear();
        d->keyframeRequests = d->keyframeRequestsAfterCut = d->receiverReports = 0;
    }
    if (options.udpLost && d->lostPort < 0) {
        // An even port and the one after it, bound here and never read.
        for (int attempt = 0; attempt < 64 && d->lostPort < 0; ++attempt) {
            int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            if (bind(a, reinterpret_cast<sockaddr *>(&addr), len) == 0
                && getsockname(a, reinterpret_cast<sockaddr *>(&addr), &len) == 0 && ntohs(addr.sin_port) % 2 == 0) {
                addr.sin_port = htons(uint16_t(ntohs(addr.sin_port) + 1));
                if (bind(b, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
                    d->lostPort = ntohs(addr.sin_port) - 1;
                    d->lostSockets[0] = a;
                    d->lostSockets[1] = b;
                    continue;
                }
            }
            close(a);
            close(b);
        }
    }
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });

    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(d->server, "127.0.0.1");
    gst_rtsp_server_set_service(d->server, QByteArray::number(port).constData());

    d->payload = options.payload;
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch.toUtf8().constData());
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    gst_rtsp_media_factory_set_protocols(
        factory, GstRTSPLowerTrans((options.tcp ? GST_RTSP_LOWER_TRANS_TCP : 0) | (options.udp ? GST_RTSP_LOWER_TRANS_UDP : 0)));
    g_signal_connect(factory, "media-configure", G_CALLBACK(Impl::onMediaConfigure), d.get());

    if (!options.user.isEmpty()) {
        GstRTSPAuth *auth = gst_rtsp_auth_new();
        GstRTSPToken *token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "user", NULL);
        if (options.digest) {
            gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
            gst_rtsp_auth_add_digest(auth, options.user.toUtf8().constData(), options.password.toUtf8().constData(),
                                     token);
        } else {
            gchar *basic = gst_rtsp_auth_make_basic(options.user.toUtf8().constData(),
                                                    options.password.toUtf8().constData());
            gst_rtsp_auth_add_basic(auth, basic, token);
            g_free(basic);
        }
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(d->server, auth);
        g_object_unref(auth);
        gst_rtsp_media_factory_add_role(factory, "user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, NULL);
    }

    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(d->server);
    gst_rtsp_mount_points_add_factory(mounts, "/clip", factory);
    g_object_unref(mounts);
    g_signal_connect(d->server, "client-connected", G_CALLBACK(Impl::onClient), d.get());

    GError *gerror = nullptr;
    GSource *source = gst_rtsp_server_create_source(d->server, nullptr, &gerror);
    if (!source) {
        if (error)
            *error = QString::fromUtf8(gerror ? gerror->message : "cannot listen");
        g_clear_error(&gerror);
        stop();
        return false;
    }
    published();
    d->sourceId = g_source_attach(source, d->context);
    g_source_unref(source);
    d->port = uint16_t(gst_rtsp_server_get_bound_port(d->server));
    d->thread = std::thread([loop = d->loop, context = d->context] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return true;
}

void ClipRtspServer::stop()
{
    if (d->thread.joinable()) {
        // Clients are dropped on the server's own thread, then the loop ends.
        g_main_context_invoke(d->context, [](gpointer data) -> gboolean {
            const HandedOver<Impl> impl(data);
            gst_rtsp_server_client_filter(impl->server, Impl::dropClient, nullptr);
            g_main_loop_quit(impl->loop);
            return G_SOURCE_REMOVE;
        }, d.get());
        d->thread.join();
    }
    if (d->sourceId && d->context) {
        if (GSource *source = g_main_context_find_source_by_id(d->context, d->sourceId))
            g_source_destroy(source);
    }
    d->sourceId = 0;
    {
        std::lock_guard lock(d->mutex);
        for (GstElement *source : d->sources)
            gst_object_unref(source);
        d->sources.clear();
    }
    if (d->server)
        g_object_unref(d->server);
    d->server = nullptr;
    if (d->loop)
        g_main_loop_unref(d->loop);
    d->loop = nullptr;
    if (d->context)
        g_main_context_unref(d->context);
    d->context = nullptr;
    d->port = 0;
}

uint16_t ClipRtspServer::port() const { return d->port; }

QString ClipRtspServer::url() const
{
    return QStringLiteral("rtsp://127.0.0.1:%1/clip").arg(d->port);
}

bool ClipRtspServer::mount(const QString &path, const QString &clipPath)
{
    if (!d->server || !path.startsWith(QLatin1Char('/')) || !QFileInfo::exists(clipPath))
        return false;
    // The mount points take their own lock, so this is safe beside the server's thread.
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(d->server);
    gst_rtsp_mount_points_add_factory(mounts, path.toUtf8().constData(), clipFactory(clipPath, d->payload));
    g_object_unref(mounts);
    return true;
}

QString ClipRtspServer::url(const QString &path) const
{
    return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(d->port).arg(path);
}

std::vector<SetupRecord> ClipRtspServer::setups() const
{
    std::lock_guard lock(d->mutex);
    return d->setups;
}

void ClipRtspServer::setPattern(const QString &pattern)
{
    std::lock_guard lock(d->mutex);
    for (GstElement *source : d->sources)
        gst_util_set_object_arg(G_OBJECT(source), "pattern", pattern.toUtf8().constData());
}

void ClipRtspServer::loseNextPacket() { d->loseOne = true; }

int ClipRtspServer::keyframeRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->keyframeRequests;
}

std::optional<std::chrono::steady_clock::time_point> ClipRtspServer::lastFirstKeyframe() const
{
    std::lock_guard lock(d->mutex);
    return d->firstKeyframe;
}

std::vector<ClipRtspServer::SentKeyframe> ClipRtspServer::sentKeyframes() const
{
    std::lock_guard lock(d->mutex);
    return d->keyframes;
}

std::optional<std::chrono::steady_clock::time_point> ClipRtspServer::pictureSent(int picture) const
{
    std::lock_guard lock(d->mutex);
    if (picture < 0 || size_t(picture) >= d->picturesSent.size())
        return std::nullopt;
    return d->picturesSent[size_t(picture)];
}

std::optional<double> ClipRtspServer::encodeDelayMs() const
{
    std::lock_guard lock(d->mutex);
    if (d->encodeDelays.empty())
        return std::nullopt;
    std::vector<double> delays = d->encodeDelays;
    std::nth_element(delays.begin(), delays.begin() + delays.size() / 2, delays.end());
    return delays[delays.size() / 2];
}

int ClipRtspServer::mostPicturesInEncoder() const
{
    std::lock_guard lock(d->mutex);
    return d->mostInEncoder;
}

int ClipRtspServer::keyframeRequestsAfterCut() const
{
    std::lock_guard lock(d->mutex);
    return d->keyframeRequestsAfterCut;
}

int ClipRtspServer::receiverReports() const
{
    std::lock_guard lock(d->mutex);
    return d->receiverReports;
}

} // namespace standin::rtsp
