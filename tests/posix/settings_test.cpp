/*
 * Checks three functions that turn environment values into terminal settings: the colour mode from
 * a terminal name, UTF-8 or not from the locale variables, and the traits from both together. The
 * expectations pass their values as arguments and set no environment variables, so the results
 * don't depend on where the tests run. The last two tests walk tables of cases, and a failed row
 * prints its inputs and lets the rest run.
 */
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
    // With no terminal name at all the answer is the same as for xterm, not the console one.
    EXPECT_EQ(posixColorModeForTerm(nullptr), colorSixteen);
}

// The character set by the variables alone, the same in every build: the first set and
// not empty of LC_ALL, LC_CTYPE and LANG decides, installed or not.
TEST(Settings, TheLocaleVariablesNameTheCharacterSet)
{
    // A set variable hides those after it even when it says less: "C" in LC_ALL beats en_US.UTF-8
    // in LC_CTYPE. The last row keeps a mere prefix match from passing.
    struct { const char *all, *ctype, *lang; bool utf8; } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, "xx_YY.Utf-8", "C", true},          // not installed anywhere
        {"C", "en_US.UTF-8", "en_US.UTF-8", false},
        {"", "", "de_DE.UTF-8@euro", true},           // empty ones are passed over
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "en_US", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, nullptr, false},           // nothing set: the C locale
        {nullptr, nullptr, "en_US.UTF-88", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(posixLocaleIsUtf8(c.all, c.ctype, c.lang), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Settings, WhatEachTerminalIsReliedOn)
{
    // The traits are filled by position and are all bool, so reordering the struct's fields would
    // shift these expectations without a compile error. "screen" appears with and without TMUX
    // because tmux may use that name too, and the second flag must then be false.
    struct { const char *term, *sty, *tmux; bool utf8; TerminalTraits traits; } cases[] = {
        {"xterm-256color", nullptr, nullptr, true, {false, false, false, true}},
        {"xterm-256color", nullptr, nullptr, false, {true, false, false, true}},
        {"screen", "1.pts-0", nullptr, true, {false, true, false, true}},
        {"screen-256color", nullptr, nullptr, true, {false, true, false, true}},
        {"xterm-256color", "1.pts-0", nullptr, true, {false, true, false, true}},   // STY tells
        {"screen", nullptr, "/tmp/tmux-0/default,1,0", true, {false, false, false, true}},
        {"tmux-256color", nullptr, "/tmp/tmux-0/default,1,0", false, {true, false, false, true}},
        {"linux", nullptr, nullptr, false, {true, false, false, false}},
        {"ansi", nullptr, nullptr, false, {false, false, true, false}},
        {"sun", nullptr, nullptr, false, {true, false, true, false}},
    };
    for (auto &c : cases) {
        TerminalEnvironment env = {c.term, nullptr, nullptr, nullptr, c.sty, c.tmux, nullptr};
        TerminalTraits t = posixTerminalTraits(env, c.utf8);
        EXPECT_EQ(t.lineDrawing, c.traits.lineDrawing) << c.term << " utf8 " << c.utf8;
        EXPECT_EQ(t.eraseUncoloured, c.traits.eraseUncoloured) << c.term;
        EXPECT_EQ(t.wrapsAtOnce, c.traits.wrapsAtOnce) << c.term;
        EXPECT_EQ(t.cursorShape, c.traits.cursorShape) << c.term;
    }
}
