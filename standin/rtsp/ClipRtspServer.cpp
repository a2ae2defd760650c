#include "ClipRtspServer.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <QFileInfo>

#include <mutex>
#include <thread>

namespace standin::rtsp {

struct ClipRtspServer::Impl {
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    guint sourceId = 0;
    std::thread thread;
    uint16_t port = 0;
    Payload payload = Payload::H264Aac;
    mutable std::mutex mutex;
    std::vector<SetupRecord> setups;

    static void onSetup(GstRTSPClient *, GstRTSPContext *ctx, gpointer data)
    {
        auto *self = static_cast<Impl *>(data);
        gchar *transport = nullptr;
        if (ctx->request)
            gst_rtsp_message_get_header(ctx->request, GST_RTSP_HDR_TRANSPORT, &transport, 0);
        SetupRecord record;
        record.transport = QString::fromUtf8(transport ? transport : "");
        record.tcp = record.transport.contains(QLatin1String("RTP/AVP/TCP"))
                     || record.transport.contains(QLatin1String("interleaved="));
        std::lock_guard lock(self->mutex);
        self->setups.push_back(record);
    }

    static void onClient(GstRTSPServer *, GstRTSPClient *client, gpointer data)
    {
        g_signal_connect(client, "setup-request", G_CALLBACK(onSetup), data);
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

ClipRtspServer::ClipRtspServer() : d(std::make_unique<Impl>()) {}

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
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });

    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(d->server, "127.0.0.1");
    gst_rtsp_server_set_service(d->server, QByteArray::number(port).constData());

    d->payload = options.payload;
    GstRTSPMediaFactory *factory = clipFactory(clipPath, options.payload);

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
            auto *impl = static_cast<Impl *>(data);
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

} // namespace standin::rtsp
