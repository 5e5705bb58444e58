// menu --help and the manual page agree on the environment: the variables that --help
// lists on POSIX are those that the ENVIRONMENT section of menu(1) describes. A
// variable added to both is all either needs.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "pc/pc.h"

namespace {

using Names = std::set<std::string>;

const std::regex variableName("[A-Z][A-Z0-9_]*");

Names namesIn(const std::string &text)
{
    Names names;
    for (std::sregex_iterator i(text.begin(), text.end(), variableName), end; i != end; ++i)
        names.insert(i->str());
    return names;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The tags of the ENVIRONMENT section: the line after each .TP (".B NAME", or
// ".BR A \", \" B" for several).
Names manualVariables(const std::string &page)
{
    Names names;
    bool inSection = false;
    bool tagNext = false;
    for (const std::string &line : linesOf(page)) {
        if (line.rfind(".SH", 0) == 0) {
            inSection = line == ".SH ENVIRONMENT";
            continue;
        }
        if (!inSection)
            continue;
        if (tagNext) {
            size_t space = line.find(' ');
            if (space != std::string::npos) {
                Names tag = namesIn(line.substr(space));
                names.insert(tag.begin(), tag.end());
            }
        }
        tagNext = line == ".TP";
    }
    return names;
}

// The entries under "Environment:": a line with the names at column 2, their text
// further right; lines indented further go on the entry before.
Names helpVariables(const std::string &help)
{
    Names names;
    bool inSection = false;
    for (const std::string &line : linesOf(help)) {
        if (line == "Environment:") {
            inSection = true;
            continue;
        }
        if (!inSection || line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
            continue;
        size_t end = line.find("  ", 2);
        Names entry = namesIn(line.substr(2, end == std::string::npos ? end : end - 2));
        names.insert(entry.begin(), entry.end());
    }
    return names;
}

std::string helpText(bool shellConventions)
{
    resetMenuState();
    HostStart host = {shellConventions, false, shellConventions ? "/etc/menu.dat" : nullptr,
                      "menu", "1.0.0"};
    char name[] = "menu", option[] = "--help";
    char *words[] = {name, option, nullptr};
    EXPECT_EQ(simRunTrapped([&] { return (int)programHostMain(2, words, &host); }), 0);
    return sim.standardOutput;
}

std::string listed(const Names &names)
{
    std::string text;
    for (const std::string &n : names)
        text += " " + n;
    return text.empty() ? " (none)" : text;
}

TEST(Help, ListsTheEnvironmentOfTheManualPage)
{
    std::ifstream file(MENU_MANUAL_PAGE);
    ASSERT_TRUE(file) << MENU_MANUAL_PAGE;
    std::stringstream page;
    page << file.rdbuf();
    Names manual = manualVariables(page.str());
    ASSERT_FALSE(manual.empty()) << "no ENVIRONMENT entries read from " << MENU_MANUAL_PAGE;

    std::string help = helpText(true);
    Names posix = helpVariables(help);
    Names onlyManual, onlyHelp;
    for (const std::string &n : manual)
        if (!posix.count(n))
            onlyManual.insert(n);
    for (const std::string &n : posix)
        if (!manual.count(n))
            onlyHelp.insert(n);
    EXPECT_TRUE(onlyManual.empty()) << "in menu(1), not in --help:" << listed(onlyManual)
                                    << "\n" << help;
    EXPECT_TRUE(onlyHelp.empty()) << "in --help, not in menu(1):" << listed(onlyHelp);
    // The text fits a terminal of 80 columns without wrapping.
    for (const std::string &line : linesOf(help))
        EXPECT_LE(line.size(), 79u) << line;

    // Windows has fewer; each of them is one of the manual's.
    Names windows = helpVariables(helpText(false));
    EXPECT_FALSE(windows.empty());
    for (const std::string &n : windows)
        EXPECT_TRUE(manual.count(n)) << n << " of the Windows --help is not in menu(1)";
}

} // namespace
