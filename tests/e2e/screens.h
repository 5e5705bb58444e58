// What the screens of menu and notice look like, for the terminal tests and the rough
// tests: the frames, the product title and notice's prompt, waiting until the screen is
// what a test expects, and the state a terminal is left in when a program has gone.
#ifndef TESTS_E2E_SCREENS_H
#define TESTS_E2E_SCREENS_H

#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline const std::string productTitle = "Vantor Series 7100";
// Light cyan on blue, as the sample menu file has it: colours other than the terminal's
// own, so that a pen left set would show.
inline const std::string colourDirectives = "SET COLOR FOREGRND LIGHT CYAN\n"
                                            "SET COLOR BACKGRND BLUE\n";
inline const std::string noticePrompt = "Strike a key when ready . . .";

// A run of program (a path) in cwd with the arguments.
inline Options programOptions(const std::string &program, const std::string &cwd,
                              const std::vector<std::string> &args = {})
{
    Options options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return options;
}

// "" when notice's prompt stands on row 23 and the cursor behind it.
inline std::string noticePromptProblem(const Terminal &t)
{
    int length = (int)noticePrompt.size();
    if (t.text(23, 0, length) != noticePrompt)
        return "no prompt on row 23";
    if (!(t.cursor() == Position{23, length}))
        return "cursor not at (23, " + std::to_string(length) + ")";
    return "";
}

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

// Whether the program has left the terminal's mouse reports on, by the last switch of
// them in its output.
// Both forms count: the modes one by one, or in one sequence as the entry's XM has them.
inline bool mouseReportingOn(const std::string &output)
{
    auto last = [&](const char *a, const char *b) {
        size_t x = output.rfind(a), y = output.rfind(b);
        if (x == std::string::npos)
            return y;
        return y == std::string::npos ? x : std::max(x, y);
    };
    size_t on = last("\x1b[?1000h", "\x1b[?1006;1000h"), off = last("\x1b[?1000l", "\x1b[?1006;1000l");
    return on != std::string::npos && (off == std::string::npos || off < on);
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

// What a terminal that took in `bytes` (and nothing else) is left with: the state a
// person's terminal is in when the program has gone. Computed on a screen of its own, so
// the harness's screen is not touched.
struct TerminalEnd {
    bool cursorVisible = true;
    bool autowrap = true;          // a probe written at the last column went on to the next row
    std::string penProblem;        // "" when the pen is plain: default colours, no attributes
    std::vector<std::string> titles;       // window titles and icon names the bytes set
    std::vector<std::string> strings;      // OSC and DCS strings the emulator did not know
    std::string cursorShape;       // the parameter of the last DECSCUSR (CSI n SP q); "" none
};

// The parameter of the last cursor shape sequence (CSI n SP q) in bytes; "" when none.
inline std::string lastCursorShape(const std::string &bytes)
{
    std::string shape;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        size_t j = at + 2;
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9')
            ++j;
        if (j + 1 < bytes.size() && bytes[j] == ' ' && bytes[j + 1] == 'q')
            shape = bytes.substr(at + 2, j - at - 2);
    }
    return shape;
}

inline TerminalEnd terminalEnd(const std::string &bytes, int rows = 25, int columns = 80)
{
    vt::Screen screen(rows, columns);
    screen.feed(bytes);
    TerminalEnd end;
    end.cursorVisible = screen.cursorVisible();
    end.titles = screen.titles();
    end.cursorShape = lastCursorShape(bytes);
    end.strings = screen.unknownStrings();
    std::string pen;
    for (const std::string &attribute : screen.penAttributes())
        pen += (pen.empty() ? "" : ", ") + attribute;
    if (!pen.empty())
        end.penProblem = "the pen is left with " + pen;
    // A text that reaches the last column goes on at the start of the next row only
    // when autowrap is on.
    screen.feed("\x1b[1;" + std::to_string(columns) + "Hab");
    end.autowrap = screen.cell(1, 0).ch == U'b';
    return end;
}

// "" when the terminal is as a shell needs it after the program: the line discipline's
// modes as they were at the start (ICANON, ECHO ...), the cursor shown, colours and
// attributes reset, autowrap on, the cursor's own shape, no mouse reports.
inline std::string givenBackProblem(const Terminal &term, const struct termios &modes)
{
    ::testing::AssertionResult restored = modesRestored(term.initialTermios(), modes);
    if (!restored)
        return restored.message();
    TerminalEnd end = terminalEnd(term.output(), term.rows(), term.columns());
    if (!end.cursorVisible)
        return "the cursor is left hidden";
    if (!end.penProblem.empty())
        return end.penProblem;
    if (!end.autowrap)
        return "autowrap is left off";
    if (end.cursorShape != "" && end.cursorShape != "0")
        return "the cursor is left in shape " + end.cursorShape;
    if (mouseReportingOn(term.output()))
        return "the mouse reports are left on";
    return "";
}

}  // namespace e2e

#endif
