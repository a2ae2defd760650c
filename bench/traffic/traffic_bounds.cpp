// What hostile peers of the map screen cost the client, each on its own:
//  - the traffic server: a status reply that never ends, a road tile of
//    180,000 points, and one whose roads are full of "inf", "nan" and 1e308
//    points (the service as the map screen runs it, real clock, one tile);
//  - the reverse geocoder: a reply naming 3 GB, one that never ends, one that
//    trickles a byte every 200 ms;
//  - the HTTP client: a gzip bomb (64 KB that inflate to 64 MB).
//
//   traffic_bounds_bench [--case NAME] [--wait SECONDS] [--trickle-wait SECONDS]
//
// For each case: how it ended (the failure reported, or what came), the peak
// resident memory above the start, the longest the main loop went without
// turning, and what the server got out. A case ends at its outcome, at its
// wait (10 s; the trickle 70 s, past the client's 60 s deadline) or at 1.5 GB.
// Memory a case held may stay with the process: run one case a process
// (--case) for figures of each alone.
#include "BenchSupport.h"
#include "HostileProbe.h"
#include "TrafficCase.h"
#include "geocoder/GeocoderServer.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/QRVTmcServiceControllerDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/location/NominatimGeocoder.h"
#include "platform/mapkit/MapView.h"
#include "platform/net/HttpClient.h"
#include "traffic/TrafficServer.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <httplib.h>
#include <memory>
#include <thread>

namespace {

using Failure = standin::TrafficServer::Failure;
using Kind = standin::HostileBodies::Kind;

struct Outcome {
    QString how;
    double sentMb = 0;
};

void report(const char *name, bench::HostileProbe &probe, const Outcome &outcome)
{
    probe.finish();
    std::printf("  %-22s peak +%6.0f MB  longest stall %7.1f ms  wall %7.0f ms  sent %7.1f MB%s\n"
                "  %-22s -> %s\n",
                name, probe.peakMb(), probe.stallMs(), probe.wallMs(), outcome.sentMb,
                probe.stopped() ? "  STOPPED at 1.5 GB" : "", "", qPrintable(outcome.how));
    std::fflush(stdout);
}

// The traffic service over Fuzhou at level 14, the server failing on one
// port: until the first tile is shown or a download fails.
void trafficCase(const char *name, standin::TrafficServer::Port port, Failure failure, int waitMs)
{
    auto traffic = std::make_unique<bench::TrafficCase>(port, failure,
                                                        QStringLiteral("QorvTmcImage-%1").arg(int(failure)));
    const auto &delegate = traffic->delegate;
    auto &server = traffic->server;
    bench::HostileProbe probe;
    traffic->start();
    bench::waitFor([&] { return delegate.overlays > 0 || !delegate.errors.isEmpty() || probe.stopped(); }, waitMs);
    probe.finish();
    Outcome outcome;
    outcome.sentMb = double(server.hostile().bytesSent()) / (1024 * 1024);
    if (!delegate.errors.isEmpty())
        outcome.how = QStringLiteral("failure reported: ") + delegate.errors.first();
    else if (delegate.overlays > 0)
        outcome.how = QStringLiteral("a tile shown (%1 downloads)").arg(server.requests(standin::TrafficServer::Port::Tiles).size());
    else
        outcome.how = QStringLiteral("nothing reported in %1 s").arg(probe.wallMs() / 1000, 0, 'f', 1);
    report(name, probe, outcome);
    traffic.reset();
    bench::waitFor([] { return false; }, 300);
}

void geocoderCase(const char *name, Kind kind, int waitMs)
{
    standin::GeocoderServer server;
    server.start(0);
    server.setHostileBody(kind);
    platform::NominatimGeocoder geocoder(server.baseUrl());
    bool done = false;
    Outcome outcome;
    bench::HostileProbe probe;
    platform::Location at;
    at.coordinate = {26.0880, 119.3035};
    geocoder.reverseGeocodeLocation(at, [&](const QList<platform::Placemark> &placemarks,
                                            const std::optional<platform::Error> &error) {
        done = true;
        outcome.how = error ? QStringLiteral("failed lookup: ") + error->localizedDescription()
                            : QStringLiteral("%1 placemarks").arg(placemarks.size());
    });
    bench::waitFor([&] { return done || probe.stopped(); }, waitMs);
    probe.finish();
    if (!done)
        outcome.how = QStringLiteral("no answer in %1 s").arg(probe.wallMs() / 1000, 0, 'f', 1);
    outcome.sentMb = double(server.hostile().bytesSent()) / (1024 * 1024);
    report(name, probe, outcome);
    geocoder.cancelGeocode();
    server.stop();
    bench::waitFor([] { return false; }, 300);
}

void gzipBombCase(const char *name)
{
    standin::HostileBodies hostile;
    httplib::Server server;
    server.Get("/bomb", [&](const httplib::Request &, httplib::Response &res) {
        hostile.serve(Kind::GzipBomb, res, "application/json;charset=UTF-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bench::HostileProbe probe;
    const platform::HttpResponse response =
        platform::HttpClient::get(QStringLiteral("http://127.0.0.1:%1/bomb").arg(port));
    Outcome outcome;
    outcome.how = response.error ? QStringLiteral("failure: ") + response.error->localizedDescription()
                                 : QStringLiteral("a reply of status %1 with %2 bytes")
                                       .arg(response.statusCode)
                                       .arg(response.body.size());
    outcome.sentMb = double(hostile.bytesSent()) / (1024 * 1024);
    report(name, probe, outcome);
    hostile.stop();
    server.stop();
    thread.join();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication app(argc, argv);
    const int waitMs = bench::intOption(argc, argv, "--wait", 10, 1) * 1000;
    const int trickleMs = bench::intOption(argc, argv, "--trickle-wait", 70, 1) * 1000;
    QString only;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--case"))
            only = QString::fromLocal8Bit(argv[i + 1]);
    using Port = standin::TrafficServer::Port;
    const struct {
        const char *name;
        std::function<void(const char *)> run;
    } cases[] = {
        {"traffic endless", [&](const char *n) { trafficCase(n, Port::Status, Failure::Endless, waitMs); }},
        {"traffic dense tile", [&](const char *n) { trafficCase(n, Port::Tiles, Failure::DenseRoads, waitMs); }},
        {"traffic inf/nan tile", [&](const char *n) { trafficCase(n, Port::Tiles, Failure::NonFiniteRoads, waitMs); }},
        {"geocoder 3 GB", [&](const char *n) { geocoderCase(n, Kind::Huge, waitMs); }},
        {"geocoder endless", [&](const char *n) { geocoderCase(n, Kind::Endless, waitMs); }},
        {"geocoder trickle", [&](const char *n) { geocoderCase(n, Kind::Trickle, trickleMs); }},
        {"gzip bomb", [&](const char *n) { gzipBombCase(n); }},
    };
    for (const auto &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        c.run(c.name);
    }
    return 0;
}
