// The end of a client's process is ordered and bounded: the players are
// released and their control threads end, or are left after a bound, before
// the application goes, and nothing is posted to an application that is
// ending. Each case runs in a process of its own (EndOfProgramChild).
#include "PlayerTestSupport.h"

#include <QProcess>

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
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QString::fromLatin1(c.name)};
        if (!c.url.isEmpty())
            arguments << c.url;
        child.start(QStringLiteral(KELVORA_END_OF_PROGRAM_CHILD), arguments);
        ASSERT_TRUE(child.waitForStarted()) << c.name;
        // A hang guard only: a process that has not ended by then never will.
        const bool ended = child.waitForFinished(testsupport::kWaitLimitMs);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_TRUE(ended) << c.name << " still running:\n" << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.name << ":\n" << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << c.name << ":\n" << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("end_of_program_child: %1 ended").arg(QString::fromLatin1(c.name))))
            << output.toStdString();
    }
}
