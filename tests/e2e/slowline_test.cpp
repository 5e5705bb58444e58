// menu over a slow line: a pty whose speed is set as a serial line's would be. There the
// title goes out in a few steps (each one write to the terminal) and the menu comes after
// about the bytes of its final screen alone; on a line of 38400 baud it is revealed as on
// any fast one. The steps are counted as the writes that strace sees, so nothing here
// depends on how fast the machine is.
#include "screens.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
namespace keys = e2e::keys;

const std::string prompt = " Arrows move, Enter runs, Esc leaves ";
const std::string menuFile = e2e::colourDirectives + "SET TEXT \"" + prompt + "\"\n"
                             "date\n"
                             "df -h\n"
                             "ls -la\n";

const char strace[] = "/usr/bin/strace";

struct MenuRun {
    e2e::ScreenImage screen;
    e2e::Position cursor;
    size_t bytes = 0;   // written until the menu was complete
    int writes = 0;     // to the terminal, in the whole run
};

// The menu complete: title and both frames, the prompt, the highlight moved to the second
// entry by the key typed ahead, the cursor back on the bar.
std::string menuProblem(const Terminal &t)
{
    if (t.text(12, 54, 18) != e2e::productTitle)
        return "no title on row 12";
    std::string problem = e2e::frameProblem(t, 0, 0, 19, 79, e2e::doubleLine);
    int promptColumn = 39 - (int)prompt.size() / 2;
    if (problem.empty())
        problem = e2e::frameProblem(t, 21, 0, 23, 79, e2e::doubleLine, promptColumn,
                                    promptColumn + (int)prompt.size());
    if (problem.empty() && t.text(21, promptColumn, (int)prompt.size()) != prompt)
        problem = "no prompt";
    if (problem.empty() && t.rowText(22).find("df") == std::string::npos)
        problem = "no bar";
    if (problem.empty() && t.cursor().row != 22)
        problem = "the cursor is not on the bar";
    // "df", the second label, two columns after "date" at column 3: the key was read.
    if (problem.empty() && t.cursor().column != 9)
        problem = "the key typed ahead not read yet";
    return problem;
}

// menu at the pace given ("" its default) on a pty of the given speed, under strace; ends
// with Esc once its screen is complete (reference: the screen it must be, or none).
MenuRun runMenu(const TempDir &dir, const std::string &baud, const std::string &pace,
            const MenuRun *reference)
{
    std::string log = dir.file("writes-" + baud + "-" + pace + ".log");
    Options options = e2e::programOptions("/bin/sh", dir.path());
    // The speed set before menu starts, as a getty sets a serial line's.
    options.argv = {"/bin/sh", "-c", "stty \"$0\" && exec \"$@\"", baud, strace, "-qq",
                    "-e", "trace=write", "-e", "signal=none", "-o", log, MENU_PROGRAM,
                    "menu.dat"};
    if (pace.empty())
        options.env["MENU_PACE"] = std::nullopt;
    else
        options.env["MENU_PACE"] = pace;
    // The leak check at the end cannot run under strace; the test is not about leaks.
    options.env["LSAN_OPTIONS"] = "detect_leaks=0";
    options.typeAhead = keys::right;
    Terminal term(options);
    MenuRun run;
    if (reference == nullptr) {
        EXPECT_TRUE(e2e::waitUntil(term, menuProblem));
    } else {
        EXPECT_TRUE(e2e::waitUntil(term, [&](const Terminal &t) {
            std::string difference;
            if (!t.image().sameAs(reference->screen, &difference))
                return difference;
            return t.cursor() == reference->cursor ? std::string() : "the cursor differs";
        })) << "at " << baud << " baud, pace " << (pace.empty() ? "default" : pace);
    }
    run.screen = term.image();
    run.cursor = term.cursor();
    run.bytes = term.bytesWritten();
    term.sendKeys(keys::esc);
    EXPECT_TRUE(term.waitForExit().exited) << term.dump();
    std::ifstream in(log);
    std::string line;
    std::regex terminalWrite(R"(^write\(([0-9]+),)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, terminalWrite) && std::stoi(m[1]) > 2)
            ++run.writes;
    return run;
}

TEST(MenuSlowLine, TheRevealComesInFewStepsOnASlowLineAndAsBeforeAt38400)
{
    if (access(strace, X_OK) != 0)
        GTEST_SKIP() << "strace is not installed (make test installs it)";
    TempDir dir;
    dir.write("menu.dat", menuFile);
    const struct {
        const char *baud;
        int fewestSteps, mostSteps;   // writes more than the unpaced screen's
        double mostBytes;             // times the unpaced screen's bytes
    } cases[] = {
        // Three steps (a 32nd, a 16th, an 8th of the reveal), the rest with the menu.
        {"2400", 3, 3, 1.25},
        {"19200", 3, 3, 1.25},
        // A step every 10 ms of a reveal of about a second, as on every fast line (fewer
        // where a loaded machine wakes the sleeps late: steps of more cells catch up).
        {"38400", 10, 400, 10.0},
    };
    for (const auto &c : cases) {
        MenuRun unpaced = runMenu(dir, c.baud, "0", nullptr);
        ASSERT_GT(unpaced.writes, 0) << "strace saw no writes at " << c.baud << " baud";
        MenuRun paced = runMenu(dir, c.baud, "", &unpaced);
        int steps = paced.writes - unpaced.writes;
        EXPECT_GE(steps, c.fewestSteps) << c.baud << " baud";
        EXPECT_LE(steps, c.mostSteps) << c.baud << " baud";
        EXPECT_GT(paced.bytes, unpaced.bytes) << c.baud << " baud";
        EXPECT_LE((double)paced.bytes, c.mostBytes * (double)unpaced.bytes)
            << c.baud << " baud: " << paced.bytes << " bytes, unpaced " << unpaced.bytes;
        if (std::string(c.baud) == "38400") {
            EXPECT_GT((double)paced.bytes, 1.4 * (double)unpaced.bytes) << "the reveal as before";
        }
    }
}

} // namespace
