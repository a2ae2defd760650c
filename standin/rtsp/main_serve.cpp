// Serves a generated clip over RTSP until interrupted:
//   kelvora-rtsp-serve [--port 8554] [--seconds 60] [--no-audio] [--cache DIR] [--recorded]
// Prints the stream's address once it is ready. With --recorded every recorded
// video of the sample events is served too, at "/video-<id>", from a clip of
// its own.
#include "api/SampleData.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    // Defaults: port 8554 and a clip of 60 seconds.
    uint16_t port = 8554;
    standin::rtsp::ClipSpec spec;
    spec.seconds = 60;
    QString cache = standin::rtsp::clipCacheDir();
    bool recorded = false;
    // A flag that takes a value needs one after it; a flag without its value, or any unknown
    // argument, prints the usage and exits with 2. atoi gives 0 for text that is not a number, so
    // "--port abc" asks for port 0, and --seconds is raised to at least 1.
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--port") && hasValue)
            port = uint16_t(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds") && hasValue)
            spec.seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-audio"))
            spec.audio = false;
        else if (!std::strcmp(argv[i], "--cache") && hasValue)
            cache = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--recorded"))
            recorded = true;
        else {
            std::fprintf(stderr, "usage: %s [--port N] [--seconds S] [--no-audio] [--cache DIR] [--recorded]\n", argv[0]);
            return 2;
        }
    }

    // SIGINT and SIGTERM are blocked before the clip is made and the server started, so any thread
    // started later inherits the mask and the sigwait below receives them; without this their
    // default action would end the process without stop().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QString error;
    const QString clip = standin::rtsp::makeClip(spec, cache, &error);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    standin::rtsp::ClipRtspServer server;
    if (!server.start(port, clip, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (recorded) {
        // Every recorded video is mounted on this one clip, made in the same cache; a failure here
        // ends with 1 even though the main stream already runs.
        const QString clipOfVideos = standin::rtsp::makeClip({30, false}, cache, &error);
        if (clipOfVideos.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (const QString &video : standin::SampleData::instance().videoKeys())
            server.mount(QLatin1Char('/') + video, clipOfVideos);
    }
    std::printf("%s\n", qPrintable(server.url()));
    // stdout to a pipe is block-buffered, so the flush lets a process reading it see the address
    // at once.
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
