// A client's end in one process per case, for EndOfProgramTest: the process
// must end, with exit code 0, whatever its players are doing.
//   end_of_program_child <case> [rtsp-url]
#include "platform/foundation/Dispatch.h"
#include "player/VLCMediaPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A video output whose closing never ends: the library's stop of its player
// never returns.
struct EndlessClose {
    std::mutex mutex;
    std::condition_variable never;
    std::atomic<int> shown{0};
    std::vector<unsigned char> pixels;

    // The decoder's size, so that the library keeps the output it opens.
    static unsigned setup(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines)
    {
        auto *self = static_cast<EndlessClose *>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = *width * 4;
        lines[0] = *height;
        self->pixels.resize(size_t(pitches[0]) * lines[0]);
        return 1;
    }
    static void cleanup(void *opaque)
    {
        auto *self = static_cast<EndlessClose *>(opaque);
        std::unique_lock guard(self->mutex);
        // Only the close after a picture was shown: the one of the end.
        if (self->shown > 0)
            self->never.wait(guard, [] { return false; });
    }
    static void *lock(void *opaque, void **planes)
    {
        planes[0] = static_cast<EndlessClose *>(opaque)->pixels.data();
        return nullptr;
    }
    static void display(void *opaque, void *) { ++static_cast<EndlessClose *>(opaque)->shown; }
};

bool pumpUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Whether a call handed to the main thread once the application had begun
// to end was dropped rather than posted to it.
bool lateCallDropped = false;

void postWhileEnding()
{
    auto token = std::make_shared<int>(0);
    std::thread([token] { platform::dispatchToMain([token] {}); }).join();
    lateCallDropped = token.use_count() == 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QByteArray name = argv[1];
    const QString url = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (name == "late-post")
        qAddPostRoutine(&postWhileEnding);  // runs after the ones the application adds
    {
        QApplication app(argc, argv);
        if (name == "late-post") {
            // nothing more: the application ends
        } else if (name == "idle-player") {
            // Given a media, never played, never deleted.
            auto *player = new VLCMediaPlayer;
            player->setMedia(VLCMedia::mediaWithURL(QUrl(url)));
        } else if (name == "playing-player") {
            auto *player = new VLCMediaPlayer;
            player->setTcpMode(1);
            player->setMedia(VLCMedia::mediaWithURL(QUrl(url)));
            player->play();
            if (!pumpUntil([&] { return player->state() == VLCMediaPlayer::PlayerStatePlaying; }))
                return 4;
        } else if (name == "endless-stop") {
            // Its stop, at the application's end, never returns.
            auto *output = new EndlessClose;
            auto *player = new VLCMediaPlayer;
            libvlc_video_set_callbacks(player->libVLCMediaPlayer(), &EndlessClose::lock, nullptr,
                                       &EndlessClose::display, output);
            libvlc_video_set_format_callbacks(player->libVLCMediaPlayer(), &EndlessClose::setup, &EndlessClose::cleanup);
            player->setTcpMode(1);
            player->setMedia(VLCMedia::mediaWithURL(QUrl(url)));
            player->play();
            if (!pumpUntil([&] { return output->shown > 0; }))
                return 4;
        } else {
            return 2;
        }
    }
    if (name == "late-post" && !lateCallDropped)
        return 3;
    std::fprintf(stderr, "end_of_program_child: %s ended\n", name.constData());
    return 0;
}
