// What the screens of menu and notice look like, for the terminal tests: the frames, the
// menu bar of a fixture, and waiting until the screen is what a test expects.
#ifndef TESTS_E2E_SCREENS_H
#define TESTS_E2E_SCREENS_H

#include "harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The six parts of a frame: corners top-left, top-right, bottom-left, bottom-right, then
// the vertical and the horizontal edge.
struct FrameGlyphs {
    char32_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
};
inline constexpr FrameGlyphs doubleLine = {U'\u2554', U'\u2557', U'\u255A', U'\u255D',
                                           U'\u2551', U'\u2550'};

inline std::string describe(char32_t c)
{
    char code[16];
    snprintf(code, sizeof code, "U+%04X", (unsigned)c);
    return "'" + utf8(c) + "' (" + code + ")";
}

// "" when the frame from (top, left) to (bottom, right) stands there in those glyphs,
// else the first cell that is wrong. Sides only: the inside is not looked at, nor the
// columns from skipFrom up to skipTo of the top edge (where a text stands over it).
inline std::string frameProblem(const Terminal &t, int top, int left, int bottom, int right,
                                const FrameGlyphs &g, int skipFrom = 0, int skipTo = 0)
{
    auto check = [&](int r, int c, char32_t want) -> std::string {
        char32_t seen = t.cell(r, c).ch;
        if (seen == want)
            return "";
        return "frame cell (" + std::to_string(r) + ", " + std::to_string(c) + ") is " +
               describe(seen) + ", not " + describe(want);
    };
    std::string problem;
    auto note = [&](const std::string &p) {
        if (problem.empty())
            problem = p;
    };
    note(check(top, left, g.topLeft));
    note(check(top, right, g.topRight));
    note(check(bottom, left, g.bottomLeft));
    note(check(bottom, right, g.bottomRight));
    for (int c = left + 1; c < right; ++c) {
        if (c < skipFrom || c >= skipTo)
            note(check(top, c, g.horizontal));
        note(check(bottom, c, g.horizontal));
    }
    for (int r = top + 1; r < bottom; ++r) {
        note(check(r, left, g.vertical));
        note(check(r, right, g.vertical));
    }
    return problem;
}

// Waits until problem(screen) gives "" and reports the last problem and the screen if it
// never does.
inline ::testing::AssertionResult waitUntil(Terminal &term,
                                            const std::function<std::string(const Terminal &)> &problem,
                                            double timeoutSeconds = Terminal::defaultTimeout)
{
    std::string last;
    bool ok = term.waitFor([&](const Terminal &t) {
        last = problem(t);
        return last.empty();
    }, timeoutSeconds);
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << last << "\n" << term.dump();
}

// The terminal modes that a program must give back: the line discipline as it was.
inline ::testing::AssertionResult modesRestored(const struct termios &before,
                                                const struct termios &after)
{
    if (!(after.c_lflag & ICANON) || !(after.c_lflag & ECHO))
        return ::testing::AssertionFailure()
               << "ICANON " << bool(after.c_lflag & ICANON) << ", ECHO "
               << bool(after.c_lflag & ECHO) << " after the program";
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag ||
        after.c_oflag != before.c_oflag || after.c_cflag != before.c_cflag)
        return ::testing::AssertionFailure() << std::hex << "modes differ: lflag "
               << before.c_lflag << " -> " << after.c_lflag << ", iflag " << before.c_iflag
               << " -> " << after.c_iflag << ", oflag " << before.c_oflag << " -> "
               << after.c_oflag;
    return ::testing::AssertionSuccess();
}

}  // namespace e2e

#endif
