// The end of a client's process is ordered and bounded: the players are
// released and their control threads end, or are left after a bound, before
// the application goes, and nothing is posted to an application that is
// ending. Each case runs in a process of its own (EndOfProgramChild).
#include "EndOfProgramRun.h"
#include "PlayerTestSupport.h"

using namespace mediatest;

TEST(EndOfProgram, TheProcessEndsWhateverItsPlayersAreDoing)
{
    auto &server = sharedClipServer(10, false);
    const struct {
        const char *name;
        QString url;
    } cases[] = {
        {"idle-player", QStringLiteral("rtsp://127.0.0.1:%1/a").arg(closedPort())},
        {"playing-player", server.url()},
        {"endless-stop", server.url()},
        {"late-post", QString()},
    };
    for (const auto &c : cases) {
        const ChildEnd end = runEndOfProgramChild(c.name, c.url);
        const std::string output = end.output.toStdString();
        EXPECT_TRUE(end.ended) << c.name << " still running:\n" << output;
        EXPECT_EQ(end.status, QProcess::NormalExit) << c.name << ":\n" << output;
        EXPECT_EQ(end.code, 0) << c.name << ":\n" << output;
        EXPECT_TRUE(end.output.contains(QStringLiteral("end_of_program_child: %1 ended").arg(QString::fromLatin1(c.name))))
            << output;
    }
}
