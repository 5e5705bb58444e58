#include <gtest/gtest.h>

#include "pc/posix/settings.h"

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
