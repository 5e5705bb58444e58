// menu under the real GNU screen at its default settings (no background-colour erase):
// the outer emulator shows what GNU screen holds in its window, so an erase that GNU
// screen filled with the default background shows there as a hole in the blue.
#include "screens.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;

const char screenProgram[] = "/usr/bin/screen";

const std::string menuFile = "SET COLOR FOREGRND LIGHT CYAN\nSET COLOR BACKGRND BLUE\n"
                             "SET TEXT \" Pick one \"\nls\ndf -h\ndate\n";

// "" when all 80 x 25 cells are on blue but the highlighted label's (on cyan).
std::string holes(const Terminal &t)
{
    if (t.text(12, 54, 18) != "Vantor Series 7100")
        return "no title";
    if (t.text(22, 3, 2) != "ls")
        return "no bar";
    int wrong = 0;
    std::string first;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            int want = (r == 22 && c >= 3 && c < 5) ? e2e::pcCyan : e2e::pcBlue;
            if (t.cell(r, c).shownBg() != want) {
                if (wrong++ == 0)
                    first = "(" + std::to_string(r) + "," + std::to_string(c) + ")";
            }
        }
    return wrong == 0 ? "" : std::to_string(wrong) + " cells of the wrong background, first " + first;
}

// GNU screen's session lives on in a process of its own when the run's terminal goes
// away early (a failed check): ended by name through its own socket folder.
struct SessionEnd {
    std::string sockets;
    ~SessionEnd()
    {
        std::string quit = "SCREENDIR='" + sockets +
                           "' /usr/bin/screen -S menutest -X quit >/dev/null 2>&1";
        if (system(quit.c_str()) != 0) {
            // None left to end: the run ended it itself.
        }
    }
};

struct ScreenRun {
    const char *name;
    std::vector<std::string> inside;   // what GNU screen runs: menu, or menu told otherwise
    bool holesExpected;
};

TEST(GnuScreen, NoCellOfTheWrongBackground)
{
    if (access(screenProgram, X_OK) != 0)
        GTEST_SKIP() << "GNU screen is not installed (make test installs it)";
    // The same run with menu not told it is inside GNU screen: the holes show, so the
    // check can see them.
    const ScreenRun runs[] = {
        {"as found", {MENU_PROGRAM, "menu.dat"}, false},
        // Not told, it cannot leave the mouse off there either (GNU screen would keep
        // the Esc that ends the run while its window reports the mouse): the user does.
        {"not told", {"/usr/bin/env", "-u", "STY", "TERM=xterm", "MENU_MOUSE=0", MENU_PROGRAM,
                      "menu.dat"}, true},
    };
    for (const ScreenRun &run : runs) {
        TempDir dir;
        dir.write("menu.dat", menuFile);
        dir.write("screenrc", "startup_message off\nhardstatus off\n");
        std::string sockets = dir.file("sockets");
        mkdir(sockets.c_str(), 0700);
        SessionEnd sessionEnd{sockets};
        Options options;
        options.argv = {screenProgram, "-c", dir.file("screenrc"), "-S", "menutest"};
        options.argv.insert(options.argv.end(), run.inside.begin(), run.inside.end());
        options.cwd = dir.path();
        options.env["SCREENDIR"] = sockets;
        options.env["SYSSCREENRC"] = "/dev/null";
        options.env["STY"] = std::nullopt;
        options.env["TMUX"] = std::nullopt;
        Terminal term(options);
        std::string problem;
        bool clean = term.waitFor([&](const Terminal &t) {
            problem = holes(t);
            return problem.empty();
        }, run.holesExpected ? 5.0 : Terminal::defaultTimeout);
        if (run.holesExpected) {
            // Drawn, then looked at: the holes are there.
            ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
                problem = holes(t);
                return problem.find("cells of the wrong background") != std::string::npos;
            })) << run.name << ": " << problem << "\n" << term.dump();
            EXPECT_FALSE(clean);
        } else {
            EXPECT_TRUE(clean) << run.name << ": " << problem << "\n" << term.dump();
        }
        term.sendKeys("\x1b");
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(result.exited) << run.name << "\n" << term.dump();
    }
}

}  // namespace
