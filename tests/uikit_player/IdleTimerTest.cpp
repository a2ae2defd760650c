#include "platform/uikit/IdleTimer.h"

#include <gtest/gtest.h>

using platform::IdleTimer;

TEST(IdleTimerTest, KeepsItsStateWhetherOrNotADesktopScreenSaverRuns)
{
    EXPECT_FALSE(IdleTimer::isDisabled());
    IdleTimer::setDisabled(true);
    EXPECT_TRUE(IdleTimer::isDisabled());
    IdleTimer::setDisabled(true);
    EXPECT_TRUE(IdleTimer::isDisabled());
    IdleTimer::setDisabled(false);
    EXPECT_FALSE(IdleTimer::isDisabled());
    // Headless, there is no session bus: nothing may stay inhibited.
    EXPECT_FALSE(IdleTimer::isScreenSaverInhibited());
}
