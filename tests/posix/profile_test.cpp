// The terminal profile: from the built-in table of families where the host has no entry
// (the knowledge this layer had before it read entries, unchanged), and from Debian's
// entries (tools/packages-test.txt installs ncurses-term).
#include <gtest/gtest.h>

#include <string>

#include "pc/posix/tty-profile.h"
#include "pc/posix/tty-terminfo.h"

namespace {

TerminalEnvironment environment(const char *term, const char *sty = nullptr,
                                const char *tmux = nullptr, const char *colorTerm = nullptr,
                                const char *menuColors = nullptr, const char *xtermVersion = nullptr)
{
    return TerminalEnvironment{term, colorTerm, nullptr, menuColors, sty, tmux, xtermVersion};
}

TerminalProfile builtIn(const TerminalEnvironment &env)
{
    TerminalProfile p;
    profileBuild(&p, env, nullptr);
    return p;
}

// The entry of the system's database; the profile made from it.
bool fromSystem(const char *term, TerminalProfile *p, const TerminalEnvironment *env = nullptr)
{
    TerminfoPlaces places = {nullptr, "/nonexistent", nullptr};
    TerminfoFile file;
    if (!terminfoLoad(term, places, &file))
        return false;
    TerminalEnvironment plain = environment(term);
    profileBuild(p, env != nullptr ? *env : plain, &file.entry);
    terminfoRelease(&file);
    return true;
}

const char *tmuxSocket = "/tmp/tmux-0/default,1,0";

}  // namespace

TEST(ProfileFamilies, WhatEachTerminalIsReliedOnWithoutAnEntry)
{
    struct { const char *term, *sty, *tmux; bool lineDrawing, eraseUncoloured, wrapsAtOnce,
             cursorShape, gnuScreen; } cases[] = {
        {"xterm-256color", nullptr, nullptr, true, false, false, true, false},
        {"screen", "1.pts-0", nullptr, true, true, false, true, true},
        {"screen-256color", nullptr, nullptr, true, true, false, true, true},
        {"xterm-256color", "1.pts-0", nullptr, true, true, false, true, true},   // STY tells
        {"screen", nullptr, tmuxSocket, true, false, false, true, false},          // tmux says screen
        {"tmux-256color", nullptr, tmuxSocket, true, false, false, true, false},
        {"linux", nullptr, nullptr, true, false, false, false, false},
        {"ansi", nullptr, nullptr, false, false, true, false, false},
        {"pcansi-mono", nullptr, nullptr, false, false, true, false, false},
        {"cons25", nullptr, nullptr, false, false, true, false, false},
        {"vt52", nullptr, nullptr, false, false, true, false, false},
        {"sun", nullptr, nullptr, true, false, true, false, false},
        {"", nullptr, nullptr, false, false, true, false, false},
        {"xterm-kitty", nullptr, nullptr, true, false, false, true, false},
    };
    for (auto &c : cases) {
        TerminalProfile p = builtIn(environment(c.term, c.sty, c.tmux));
        EXPECT_FALSE(p.fromEntry);
        EXPECT_EQ(p.refusal, nullptr) << c.term;
        EXPECT_EQ(p.lineDrawing, c.lineDrawing) << c.term;
        EXPECT_EQ(p.eraseUncoloured, c.eraseUncoloured) << c.term;
        EXPECT_EQ(p.wrapsAtOnce, c.wrapsAtOnce) << c.term;
        EXPECT_EQ(p.cursorShape, c.cursorShape) << c.term;
        EXPECT_EQ(p.gnuScreen, c.gnuScreen) << c.term;
        EXPECT_TRUE(p.compactCursor && p.compactSgr && p.compactLineSet) << c.term;
        EXPECT_EQ(p.keyCount, 0) << c.term;
    }
    EXPECT_TRUE(builtIn(environment("linux")).linuxConsole);
    EXPECT_TRUE(builtIn(environment("linux-16color")).linuxConsole);
    EXPECT_FALSE(builtIn(environment("xterm")).linuxConsole);
    EXPECT_NE(builtIn(environment("dumb")).refusal, nullptr);
}

// The colour mode the families have, and what the environment asks: NO_COLOR aside,
// MENU_COLORS, COLORTERM, the -direct suffix, the xterms that name themselves.
TEST(ProfileFamilies, TheColourModeWithoutAnEntry)
{
    struct { TerminalEnvironment env; ColorMode mode; } cases[] = {
        {environment("xterm"), colorSixteen},
        {environment("linux"), colorBoldBright},
        {environment("linux-16color"), colorBoldBright},
        {environment("cons25"), colorBoldBright},
        {environment("ansi"), colorBoldBright},
        {environment("sun-color"), colorBoldBright},
        {environment("screen"), colorSixteen},
        {environment(nullptr), colorSixteen},
        {environment("xterm-256color"), colorCube},
        {environment("tmux"), colorCube},
        {environment("xterm-kitty"), colorCube},
        {environment("foot"), colorCube},
        {environment("wezterm"), colorCube},
        {environment("xterm-direct"), colorDirect},
        {environment("screen-direct", "1.pts-0"), colorCube},   // GNU screen drops 24 bits
        {environment("xterm", nullptr, nullptr, "truecolor"), colorDirect},
        {environment("xterm", nullptr, nullptr, "24BIT"), colorDirect},
        {environment("xterm-256color", "1.pts-0", nullptr, "truecolor"), colorCube},
        {environment("linux", nullptr, nullptr, "truecolor"), colorBoldBright},
        // The xterms that say so in their own variables, not through a multiplexer.
        {environment("xterm", nullptr, nullptr, nullptr, nullptr, "390"), colorCube},
        {environment("xterm", nullptr, tmuxSocket, nullptr, nullptr, "390"), colorSixteen},
        {environment("xterm", "1.pts-0", nullptr, nullptr, nullptr, "390"), colorSixteen},
        {environment("vt100", nullptr, nullptr, nullptr, nullptr, "390"), colorSixteen},
        // What the user asks for.
        {environment("xterm-256color", nullptr, nullptr, "truecolor", "16"), colorSixteen},
        {environment("linux", nullptr, nullptr, nullptr, "16"), colorBoldBright},
        {environment("xterm", nullptr, nullptr, nullptr, "256"), colorCube},
        {environment("xterm", nullptr, nullptr, nullptr, "24bit"), colorDirect},
        {environment("xterm", nullptr, nullptr, nullptr, "TrueColor"), colorDirect},
        {environment("xterm", nullptr, nullptr, nullptr, "lots"), colorSixteen},
    };
    for (auto &c : cases)
        EXPECT_EQ(builtIn(c.env).colors, c.mode)
            << (c.env.term ? c.env.term : "(unset)") << " COLORTERM="
            << (c.env.colorTerm ? c.env.colorTerm : "") << " MENU_COLORS="
            << (c.env.menuColors ? c.env.menuColors : "");
}

// From Debian's entries: what each says, with the corrections of the families.
TEST(ProfileEntries, WhatEachEntrySays)
{
    struct { const char *term; ColorMode colors; bool compactCursor, compactSgr, wrapsAtOnce,
             cursorShape, mouse, lineDrawing; } cases[] = {
        {"xterm-256color", colorCube, true, true, false, true, true, true},
        {"xterm", colorSixteen, true, true, false, true, true, true},     // 90-97 all the same
        {"xterm-mono", colorNone, true, true, false, true, true, true},
        {"vt100", colorNone, true, true, false, false, false, true},
        {"vt220", colorNone, true, true, false, false, false, true},
        {"linux", colorBoldBright, true, true, false, false, true, true},
        {"screen", colorBoldBright, true, true, false, false, true, true},
        {"tmux-256color", colorCube, true, true, false, true, true, true},
        {"pcansi", colorBoldBright, true, true, true, false, false, true},
        {"vt52", colorNone, false, false, false, false, false, true},
        {"wy50", colorNone, false, false, true, false, false, true},
        {"adm3a", colorNone, false, false, true, false, false, false},
        {"hp2621", colorNone, false, false, true, false, false, false},
        {"sun", colorNone, true, true, true, false, false, false},
    };
    for (auto &c : cases) {
        TerminalProfile p;
        ASSERT_TRUE(fromSystem(c.term, &p)) << c.term << ": no entry (ncurses-term installed?)";
        EXPECT_TRUE(p.fromEntry) << c.term;
        EXPECT_EQ(p.refusal, nullptr) << c.term;
        EXPECT_EQ(p.colors, c.colors) << c.term;
        EXPECT_EQ(p.compactCursor, c.compactCursor) << c.term;
        EXPECT_EQ(p.compactSgr, c.compactSgr) << c.term;
        EXPECT_EQ(p.wrapsAtOnce, c.wrapsAtOnce) << c.term;
        EXPECT_EQ(p.cursorShape, c.cursorShape) << c.term;
        EXPECT_EQ(p.mouse, c.mouse) << c.term;
        EXPECT_EQ(p.lineDrawing, c.lineDrawing) << c.term;
    }
    // No cursor addressing: refused, and why.
    for (const char *term : {"tty33", "dumb"}) {
        TerminalProfile p;
        ASSERT_TRUE(fromSystem(term, &p)) << term;
        ASSERT_NE(p.refusal, nullptr) << term;
        EXPECT_NE(std::string(p.refusal).find("cursor addressing"), std::string::npos);
    }
}

// The keys of the entry that the decoder's own forms read otherwise: a VT52's ESC A is
// its up arrow (Alt-A elsewhere), a Wyse 50's ^K and ^H are its up and left arrows; an
// xterm's all come out of the decoder alike, and none is kept.
TEST(ProfileEntries, TheTerminalsOwnKeys)
{
    struct { const char *term; const char *bytes; uint16_t code; } cases[] = {
        {"vt52", "\x1b" "A", 0x4800}, {"vt52", "\x1b" "D", 0x4B00}, {"vt52", "\x1b" "C", 0x4D00},
        {"wy50", "\x0b", 0x4800}, {"wy50", "\x08", 0x4B00}, {"wy50", "\x0c", 0x4D00},
        {"wy50", "\n", 0x5000}, {"wy50", "\x1e", 0x4700},
        {"hp2621", "\x1b" "i", 0x0F00}, {"hp2621", "\x1b" "p\r", 0x3B00},
        {"adm3a", "\x0c", 0x4D00},
    };
    for (auto &c : cases) {
        TerminalProfile p;
        ASSERT_TRUE(fromSystem(c.term, &p)) << c.term;
        uint16_t code = 0;
        size_t taken = 0;
        size_t length = std::string(c.bytes).size();
        ASSERT_EQ(profileKey(&p, (const uint8_t *)c.bytes, length, &code, &taken), 1)
            << c.term << " " << c.bytes;
        EXPECT_EQ(code, c.code) << c.term;
        EXPECT_EQ(taken, length) << c.term;
        // A part of one waits for the rest.
        if (length > 1) {
            EXPECT_EQ(profileKey(&p, (const uint8_t *)c.bytes, 1, &code, &taken), 0) << c.term;
        }
    }
    TerminalProfile xterm;
    ASSERT_TRUE(fromSystem("xterm-256color", &xterm));
    EXPECT_EQ(xterm.keyCount, 0);
}

// Corrections of the families that understate themselves, and the user's choice.
TEST(ProfileEntries, CorrectionsAndTheEnvironment)
{
    TerminalProfile p;
    // Inside tmux an erase is filled in the current colours whatever TERM says.
    TerminalEnvironment inTmux = environment("screen", nullptr, tmuxSocket);
    ASSERT_TRUE(fromSystem("screen", &p, &inTmux));
    EXPECT_FALSE(p.eraseUncoloured);
    EXPECT_FALSE(p.gnuScreen);
    // tmux's own TERM over ssh, where TMUX is not passed: tmux all the same.
    ASSERT_TRUE(fromSystem("tmux-256color", &p));
    EXPECT_FALSE(p.eraseUncoloured);
    TerminalEnvironment inScreen = environment("screen", "1.pts-0");
    ASSERT_TRUE(fromSystem("screen", &p, &inScreen));
    EXPECT_TRUE(p.eraseUncoloured);
    EXPECT_TRUE(p.gnuScreen);
    // COLORTERM with an entry of colours; an entry without colours keeps none.
    TerminalEnvironment truecolor = environment("xterm-256color", nullptr, nullptr, "truecolor");
    ASSERT_TRUE(fromSystem("xterm-256color", &p, &truecolor));
    EXPECT_EQ(p.colors, colorDirect);
    TerminalEnvironment monoTrue = environment("vt220", nullptr, nullptr, "truecolor");
    ASSERT_TRUE(fromSystem("vt220", &p, &monoTrue));
    EXPECT_EQ(p.colors, colorNone);
    TerminalEnvironment asked = environment("xterm-256color", nullptr, nullptr, nullptr, "16");
    ASSERT_TRUE(fromSystem("xterm-256color", &p, &asked));
    EXPECT_EQ(p.colors, colorSixteen);
    EXPECT_EQ(profileCap(&p, capSetaf), nullptr);   // ECMA-48's forms, not the entry's 256
    TerminalEnvironment noColor = {"xterm-256color", nullptr, "1", nullptr, nullptr, nullptr, nullptr};
    ASSERT_TRUE(fromSystem("xterm-256color", &p, &noColor));
    EXPECT_EQ(p.colors, colorNone);
    EXPECT_EQ(builtIn(noColor).colors, colorNone);
}
