// The stand-in servers for the run command: `kelvora-standin --demo DIR` starts
// every local server on its fixed port, writes DIR/ServerUrl.plist pointing at
// them, and serves until it is stopped.
#include "core/entity/Area.h"
#include "core/manager/CoreManager.h"
#include "feedback/FeedbackServer.h"
#include "geocoder/GeocoderServer.h"
#include "api/PlatformServer.h"
#include "api/SampleData.h"
#include "tiles/BaseMapTileServer.h"
#include "traffic/TrafficServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Fixed local ports of the demo.
constexpr int kPlatformPort = 18080;
constexpr int kRtspPort = 8554;  // the clip server's "/clip"; every camera that works plays it
constexpr int kFeedbackPort = 18081;
constexpr int kGeocoderPort = 18082;
constexpr int kMapTilePort = 18083;
// The client's default traffic ports.
constexpr int kTrafficStatusPort = 8091;
constexpr int kTrafficTilePort = 8097;

// A demo client starts in the sample city unless the user chose one already.
void seedChosenCity(const QString &documents, const QString &cityCode)
{
    qputenv("KELVORA_DOCUMENTS", documents.toLocal8Bit());
    if (CoreManager::queryLastArea())
        return;
    for (const auto &value : standin::SampleData::instance().cities) {
        const Area city = Area::dic2Object(value.toObject());
        if (city.areaCode == cityCode) {
            CoreManager::addLastArea(city);
            return;
        }
    }
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    // The base map's tiles are drawn with fonts, which needs a GUI
    // application; this process never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvora-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in servers for the Kelvora client."));
    parser.addHelpOption();
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Serve on the demo's fixed ports and write "
                                                                    "DIR/ServerUrl.plist."),
                            QStringLiteral("DIR"));
    parser.addOption(demo);
    QCommandLineOption seed(QStringLiteral("seed-documents"),
                            QStringLiteral("Make the sample city 350100 the chosen city in the client's documents "
                                           "folder DOCS when none is chosen there."),
                            QStringLiteral("DOCS"));
    parser.addOption(seed);
    QCommandLineOption offerUpdate(QStringLiteral("offer-update"),
                                   QStringLiteral("Name a newer client version, so the client offers an update."));
    parser.addOption(offerUpdate);
    parser.process(app);
    if (!parser.isSet(demo)) {
        parser.showHelp(1);
    }
    const QString dir = parser.value(demo);
    QDir().mkpath(dir);
    const QString tablePath = QDir(dir).filePath(QStringLiteral("ServerUrl.plist"));

    QTextStream err(stderr);
    QVariantMap table;

    standin::PlatformServer::Options platformOptions;
    platformOptions.rtspBase = QStringLiteral("rtsp://127.0.0.1:%1/clip").arg(kRtspPort);
    platformOptions.offerUpdate = parser.isSet(offerUpdate);
    // Each recorded video has a clip of its own there (kelvora-rtsp-serve --recorded).
    platformOptions.videoBase = QStringLiteral("rtsp://127.0.0.1:%1/{video}").arg(kRtspPort);
    standin::PlatformServer platform(platformOptions);
    if (platform.start(kPlatformPort) != kPlatformPort) {
        err << "kelvora-standin: cannot listen on 127.0.0.1:" << kPlatformPort << Qt::endl;
        return 1;
    }
    table.insert(platform.urlTable());
    err << "platform API on " << platform.baseUrl() << Qt::endl;

    standin::FeedbackServer feedback;
    if (feedback.start(kFeedbackPort) != kFeedbackPort) {
        err << "kelvora-standin: cannot listen on 127.0.0.1:" << kFeedbackPort << Qt::endl;
        return 1;
    }
    feedback.setAutoAnswer(true, 2);
    table.insert(feedback.urlTable());
    err << "feedback server on http://127.0.0.1:" << kFeedbackPort << Qt::endl;

    standin::GeocoderServer geocoder;
    if (geocoder.start(kGeocoderPort) != kGeocoderPort) {
        err << "kelvora-standin: cannot listen on 127.0.0.1:" << kGeocoderPort << Qt::endl;
        return 1;
    }
    err << "reverse geocoder on " << geocoder.baseUrl() << Qt::endl;

    standin::BaseMapTileServer mapTiles;
    if (mapTiles.start(kMapTilePort) != kMapTilePort) {
        err << "kelvora-standin: cannot listen on 127.0.0.1:" << kMapTilePort << Qt::endl;
        return 1;
    }
    err << "base map tiles on " << mapTiles.urlTemplate() << Qt::endl;

    standin::TrafficServer traffic;
    if (!traffic.start(kTrafficStatusPort, kTrafficTilePort)) {
        err << "kelvora-standin: cannot listen on 127.0.0.1:" << kTrafficStatusPort << " and " << kTrafficTilePort
            << Qt::endl;
        return 1;
    }
    err << "traffic status on port " << kTrafficStatusPort << ", road tiles on port " << kTrafficTilePort << Qt::endl;

    if (parser.isSet(seed))
        seedChosenCity(parser.value(seed), QStringLiteral("350100"));

    // Every port is ours now, so no other demo runs from this table: a table
    // left from an earlier run points at servers that are gone.
    QFile::remove(tablePath);
    if (!standin::writeStringTable(tablePath, table)) {
        err << "kelvora-standin: cannot write " << tablePath << Qt::endl;
        return 1;
    }
    err << "server URL table in " << tablePath << Qt::endl;

    // SIGINT/SIGTERM end the event loop so every server stops cleanly.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    const int code = app.exec();
    QFile::remove(tablePath);
    return code;
}
