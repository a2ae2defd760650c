// Runs every suite inside an offscreen QApplication, so widgets, timers and
// queued calls work as they do in the client.
#include "platform/foundation/ProgramEnd.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    platform::setExitStatus(status);
    return status;
}
