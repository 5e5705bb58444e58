// Long runs: many cycles of one menu run and many notice runs in a row. The suite runs
// them short; tests/hostile/load.sh runs them at full length (HOSTILE_LOAD_CYCLES,
// HOSTILE_NOTICE_RUNS). The figures are printed, "[load] ...", and kept as test
// properties; what must hold is that nothing grows and no key is lost.
#include "common.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <regex>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

int setting(const char *name, int fallback)
{
    const char *text = getenv(name);
    if (text == nullptr || *text == 0)
        return fallback;
    int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string figureOf(const Terminal &t)
{
    std::smatch match;
    std::string row = t.text(24, 70, 10);
    return std::regex_match(row, match, std::regex("([0-9]+) *")) ? match[1].str() : "";
}

// One menu run, the first entry chosen again and again: its command ends at once and
// the whole screen comes back every time.
TEST(Load, ChooseRunReturnCycles)
{
    const int cycles = setting("HOSTILE_LOAD_CYCLES", 1000);
    const int warmUp = cycles >= 100 ? 20 : 0;
    TempDir dir;
    dir.write("menu.dat", colourDirectives + "true\nfalse\n");
    Terminal term(programOptions(MENU_PROGRAM, dir.path(), {"-", "menu.dat"}));
    // Ready once everything is drawn again, the figure last of all.
    auto ready = [](const Terminal &t) {
        return menuReady(t, "true") && !figureOf(t).empty() && scribbleLeft(t).empty();
    };
    ASSERT_TRUE(term.waitFor(ready)) << term.dump();
    const std::string figureAtStart = figureOf(term);

    long rssStart = 0;
    int fdsStart = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        if (i == warmUp) {
            // Pages first touched by the first cycles are not growth.
            rssStart = residentKb(term.pid());
            fdsStart = openDescriptors(term.pid());
            start = std::chrono::steady_clock::now();
        }
        term.scribble();
        term.sendKeys(e2e::keys::enter);
        ASSERT_TRUE(term.waitFor(ready, 60)) << "cycle " << i << "\n" << term.dump();
        ASSERT_EQ(figureOf(term), figureAtStart) << "cycle " << i;
    }
    const double seconds = secondsSince(start);
    const long rssEnd = residentKb(term.pid());
    const int fdsEnd = openDescriptors(term.pid());
    const std::string figureAtEnd = figureOf(term);
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);

    const int measured = cycles - warmUp;
    const double rate = measured / seconds;
    std::cout << "[load] " << cycles << " cycles, " << measured << " measured in " << seconds
              << " s: " << rate << " cycles a second; VmRSS " << rssStart << " kB -> " << rssEnd
              << " kB; free-space figure " << figureAtStart << " -> " << figureAtEnd
              << "; open descriptors " << fdsStart << " -> " << fdsEnd << std::endl;
    RecordProperty("cycles", cycles);
    RecordProperty("cyclesPerSecond", std::to_string(rate));
    RecordProperty("rssStartKb", (int)rssStart);
    RecordProperty("rssEndKb", (int)rssEnd);
    RecordProperty("figureStart", figureAtStart);
    RecordProperty("figureEnd", figureAtEnd);

    EXPECT_EQ(figureAtEnd, figureAtStart);
    EXPECT_EQ(fdsEnd, fdsStart);
    // Flat: a few pages of noise at most, whatever the number of cycles.
    EXPECT_GT(rssStart, 0);
    EXPECT_LE(rssEnd - rssStart, 64) << "kB more resident after " << measured << " cycles";
}

// notice run again and again by a shell in one terminal, with every key typed ahead
// before the first run: each run takes its one key and leaves the rest, so the last key
// is still there for the program after them.
TEST(Load, NoticeRunsLoseNoKeyTypedAhead)
{
    const int runs = setting("HOSTILE_NOTICE_RUNS", 300);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string keys;
    for (int i = 0; i <= runs; ++i)
        keys += alphabet[(size_t)i % alphabet.size()];
    TempDir dir;
    std::string script = "i=0; while [ $i -lt " + std::to_string(runs) + " ]; do " + NOTICE_PROGRAM +
                         "; i=$((i+1)); done; echo $i > count.txt; head -c 1 > last.txt; "
                         "echo done > done.txt";
    Options options = programOptions("/bin/sh", dir.path(), {"-c", script});
    options.typeAhead = keys;
    auto start = std::chrono::steady_clock::now();
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([&](const Terminal &) { return dir.exists("done.txt"); },
                             60 + runs * 0.5))
        << "count " << dir.read("count.txt") << "\n" << term.dump();
    const double seconds = secondsSince(start);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
    EXPECT_EQ(firstLine(dir.file("count.txt")), std::to_string(runs));
    EXPECT_EQ(dir.read("last.txt"), keys.substr(keys.size() - 1));
    EXPECT_EQ(term.unreadInput(), "");
    std::cout << "[load] " << runs << " notice runs with " << keys.size()
              << " keys typed ahead in " << seconds << " s: " << runs / seconds
              << " runs a second; the key left over: \"" << dir.read("last.txt") << "\"" << std::endl;
    RecordProperty("noticeRuns", runs);
    RecordProperty("noticeRunsPerSecond", std::to_string(runs / seconds));
}

}  // namespace
