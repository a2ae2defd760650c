// A client's end in one process per case, for EndOfProgramTest: the process
// must end, with exit code 0, whatever its players are doing. The window case
// (on an X server, with KELVORA_VIDEO_OUTPUT=window) must end with the status
// main gave, before the application goes.
//   end_of_program_child <case> [rtsp-url]
#include "CallbackOutput.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/ProgramEnd.h"
#include "platform/media/FrameSink.h"
#include "player/VLCMediaPlayer.h"

#include <QApplication>
#include <QWidget>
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

// An output whose close, once a picture was shown, never ends: the library's
// stop of its player never returns.
CallbackOutput *endlessOutput()
{
    auto *output = new CallbackOutput;
    output->onClose = [output] {
        // Never destroyed: the wait outlasts the program's statics.
        static auto *mutex = new std::mutex;
        static auto *never = new std::condition_variable;
        std::unique_lock guard(*mutex);
        if (output->shown > 0)
            never->wait(guard, [] { return false; });
    };
    return output;
}

// The player the program never deletes, as a client might; held here, so
// that a leak check does not take it for lost memory.
VLCMediaPlayer *unreleased = nullptr;
CallbackOutput *unreleasedOutput = nullptr;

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

// Plays the camera through the output (held, never deleted); true once a
// picture was shown.
bool playUntilShown(VLCMediaPlayer *player, CallbackOutput *output, const QString &url)
{
    unreleasedOutput = output;
    output->attach(player->libVLCMediaPlayer());
    player->setTcpMode(1);
    player->setMedia(VLCMedia::mediaWithURL(QUrl(url)));
    player->play();
    return pumpUntil([output] { return output->shown > 0; });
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
            auto *player = unreleased = new VLCMediaPlayer;
            player->setMedia(VLCMedia::mediaWithURL(QUrl(url)));
        } else if (name == "playing-player") {
            if (!playUntilShown(unreleased = new VLCMediaPlayer, new CallbackOutput, url))
                return 4;
        } else if (name == "endless-stop") {
            // Its stop, at the application's end, never returns.
            if (!playUntilShown(unreleased = new VLCMediaPlayer, endlessOutput(), url))
                return 4;
        } else if (name == "endless-stop-in-window") {
            // A player that draws into a window: its release, at the
            // application's end, stands for an output closing in that window
            // past the bound (the test's output never closes).
            auto *view = new QWidget;
            view->resize(320, 240);
            view->show();
            auto *player = unreleased = new VLCMediaPlayer(view);
            if (!player->frameSink() || !player->frameSink()->drawsIntoWindow())
                return 6;
            if (!playUntilShown(player, endlessOutput(), url))
                return 4;
            platform::setExitStatus(5);
        } else {
            return 2;
        }
    }
    if (name == "late-post" && !lateCallDropped)
        return 3;
    std::fprintf(stderr, "end_of_program_child: %s ended\n", name.constData());
    return 0;
}
