// The Debian package as a user gets it, unpacked with dpkg -x into a folder of its own
// (never installed on the machine that runs the tests): its menu on its sample menu
// file in a terminal, and the sample's notice entry, which must find the package's
// notice in its own directory, even with another program called notice first on PATH.
#include "screens.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
namespace keys = e2e::keys;

std::string theDeb()
{
    std::string found;
    if (DIR *dir = opendir(DEB_FOLDER)) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("vt7100-menu_" DEB_VERSION "_", 0) == 0 &&
                name.size() > 4 && name.substr(name.size() - 4) == ".deb")
                found = std::string(DEB_FOLDER) + "/" + name;
        }
        closedir(dir);
    }
    return found;
}

// The sample's bar: bash, ls, df, notice, top; the highlighted one is not looked at.
const std::string sampleBar = "\u2551  bash  ls  df  notice  top  ";

std::string menuProblem(const Terminal &t)
{
    if (t.rowText(12).find("Vantor Series 7100") == std::string::npos)
        return "no title screen";
    if (t.rowText(22).rfind(sampleBar, 0) != 0)
        return "bar row is '" + t.rowText(22) + "'";
    if (t.rowText(21).find(" Arrows move, Enter runs, Esc leaves ") == std::string::npos)
        return "no prompt in the box's top edge";
    return e2e::frameProblem(t, 21, 0, 23, 79, e2e::doubleLine, 20, 60);
}

// PATH as menu is given it: another notice first (as licenseutils' /usr/bin/notice
// would be), which the entry must not run; or no PATH at all, where the shell's default
// path stays behind the package's directory.
struct PathCase {
    const char *name;
    bool otherNoticeFirst;
};

void PrintTo(const PathCase &c, std::ostream *out) { *out << c.name; }

class DebianPackage : public ::testing::TestWithParam<PathCase> {};

TEST_P(DebianPackage, UnpackedMenuRunsItsSampleAndTheSampleFindsItsNotice)
{
    std::string deb = theDeb();
    ASSERT_FALSE(deb.empty()) << "no vt7100-menu_" DEB_VERSION "_*.deb in " DEB_FOLDER;
    TempDir dir;
    std::string root = dir.file("root");
    ASSERT_EQ(std::system(("dpkg -x '" + deb + "' '" + root + "'").c_str()), 0);

    dir.write("other/notice", "#!/bin/sh\ntouch \"$HOME/other-notice-ran\"\n", true);
    Options options;
    options.argv = {root + "/usr/bin/menu",
                    root + "/usr/share/doc/vt7100-menu/examples/vt7100.dat"};
    options.cwd = dir.path();
    if (GetParam().otherNoticeFirst)
        options.env["PATH"] = dir.file("other") + ":/usr/bin:/bin";
    else
        options.env["PATH"] = std::nullopt;
    Terminal term(options);
    ASSERT_TRUE(e2e::waitUntil(term, menuProblem));
    EXPECT_TRUE(e2e::frameProblem(term, 0, 0, 19, 79, e2e::doubleLine).empty()) << term.dump();

    term.sendKeys("n");   // the next entry that begins with n: notice
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return t.cursor() == e2e::Position{22, 17}; }))
        << term.dump();
    term.sendKeys(keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return t.text(23, 0, 29) == "Strike a key when ready . . ." &&
               t.cursor() == e2e::Position{23, 29};
    })) << term.dump();
    term.sendKeys("q");
    ASSERT_TRUE(e2e::waitUntil(term, menuProblem));
    EXPECT_FALSE(dir.exists("other-notice-ran"));

    term.sendKeys(keys::esc);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(e2e::modesRestored(term.initialTermios(), term.termiosAtExit()));
}

INSTANTIATE_TEST_SUITE_P(Path, DebianPackage,
                         ::testing::Values(PathCase{"OtherNoticeFirst", true},
                                           PathCase{"Unset", false}),
                         [](const ::testing::TestParamInfo<PathCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
