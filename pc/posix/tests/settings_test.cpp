/*
 * Pins down how text from the environment becomes settings: a pace, with the second argument as
 * fallback, and a colour mode picked by terminal name.
 */
#include <gtest/gtest.h>

#include "pc/posix/settings.h"

TEST(Settings, PaceFromTheEnvironmentValue)
{
    EXPECT_EQ(posixPaceSetting(nullptr, 400), 400);
    EXPECT_EQ(posixPaceSetting("", 400), 400);
    EXPECT_EQ(posixPaceSetting("0", 400), 0);
    EXPECT_EQ(posixPaceSetting("off", 400), 0);
    EXPECT_EQ(posixPaceSetting("2000", 400), 2000);
    // Text that is no number and a negative number give the fallback, but a number too large is
    // cut to 1000000.
    EXPECT_EQ(posixPaceSetting("fast", 400), 400);
    EXPECT_EQ(posixPaceSetting("-5", 400), 400);
    EXPECT_EQ(posixPaceSetting("99999999999", 400), 1000000);
}

TEST(Settings, BrightColoursByBoldOnTheConsoles)
{
    EXPECT_EQ(posixColorModeForTerm("linux"), colorBoldBright);
    EXPECT_EQ(posixColorModeForTerm("linux-16color"), colorBoldBright);
    EXPECT_EQ(posixColorModeForTerm("cons25"), colorBoldBright);
    EXPECT_EQ(posixColorModeForTerm("xterm-256color"), colorSixteen);
    EXPECT_EQ(posixColorModeForTerm("screen"), colorSixteen);
    EXPECT_EQ(posixColorModeForTerm("tmux-256color"), colorSixteen);
    EXPECT_EQ(posixColorModeForTerm(nullptr), colorSixteen);
}
