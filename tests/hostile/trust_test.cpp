// Menu files that another user could have written, on a machine of several users: menu
// runs as an ordinary user (the tests run as root and give the files to users that have
// no account here), finds candidates in the current folder and along PATH, and passes
// over every one that someone else could have planted, saying so on standard error.
//
// Every case prints one line "[trust] NAME: WHAT IT GAVE", the table of the cases.
#include "common.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;
using namespace hostile;

// Two user ids that no account and no group of this machine has: the one that runs
// menu, and another one.
uid_t unusedId(uid_t from)
{
    for (uid_t id = from; id < from + 10000; ++id)
        if (getpwuid(id) == nullptr && getgrgid(id) == nullptr)
            return id;
    return (uid_t)-1;
}

// The folders of a case: run/ is where menu starts, lib/ is on PATH, elsewhere/ holds
// files that links lead to. All of them are the caller's and closed to others unless a
// case says otherwise; the case's files are made by `arrange`.
struct Fixture {
    std::string top, run, lib, elsewhere;
    uid_t caller, other;

    // A menu file of one entry with the label given, owned and with the mode given.
    void place(const std::string &path, const std::string &label, uid_t owner,
               mode_t mode = 0644) const
    {
        std::ofstream(path) << label << "\n";
        EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    }
    std::string here() const { return run + "/vt7100.dat"; }
    std::string onPath() const { return lib + "/vt7100.dat"; }
};

struct TrustCase {
    const char *name;
    bool needsRoot;   // it gives files to root or to another user
    std::function<void(const Fixture &)> arrange;
    std::string label;   // the first label of the menu that shows; "" when none does
    std::function<std::string(const Fixture &)> err;   // standard error, whole
    std::function<std::map<std::string, std::optional<std::string>>(const Fixture &)> env;
};

void PrintTo(const TrustCase &c, std::ostream *out) { *out << c.name; }

std::string skip(const std::string &path, const std::string &reason)
{
    return "menu: not using " + path + ": " + reason + "\n";
}

// Unless a case says otherwise, lib/ holds a good menu file of the caller's.
void fallback(const Fixture &f) { f.place(f.onPath(), "fallback", f.caller); }

std::string none(const Fixture &) { return ""; }

const TrustCase trustCases[] = {
    {"OwnFile", false, [](const Fixture &f) {
         f.place(f.here(), "here", f.caller);
         fallback(f);
     }, "here", none, nullptr},
    {"RootsFile", true, [](const Fixture &f) {
         f.place(f.here(), "here", 0);
         fallback(f);
     }, "here", none, nullptr},
    {"AnotherUsersFileHereTheNextOnPathUsed", true, [](const Fixture &f) {
         f.place(f.here(), "planted", f.other);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "owned by another user"); }, nullptr},
    {"WorldWritableFile", false, [](const Fixture &f) {
         f.place(f.here(), "here", f.caller, 0666);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "writable by others"); }, nullptr},
    {"GroupWritableFile", false, [](const Fixture &f) {
         f.place(f.here(), "here", f.caller, 0664);
         fallback(f);
     }, "here", none, nullptr},
    {"OwnFileInAWorldWritableFolder", false, [](const Fixture &f) {
         chmod(f.run.c_str(), 0777);
         f.place(f.here(), "here", f.caller);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "in a folder writable by others"); },
     nullptr},
    {"OwnFileInAStickyWorldWritableFolder", false, [](const Fixture &f) {
         chmod(f.run.c_str(), 01777);
         f.place(f.here(), "here", f.caller);
         fallback(f);
     }, "here", none, nullptr},
    // The shared /tmp: sticky, and the file is someone else's.
    {"AnotherUsersFileInAStickyFolder", true, [](const Fixture &f) {
         chmod(f.run.c_str(), 01777);
         f.place(f.here(), "planted", f.other);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "owned by another user"); }, nullptr},
    {"OwnLinkToAnotherUsersFile", true, [](const Fixture &f) {
         f.place(f.elsewhere + "/shared.dat", "planted", f.other);
         symlink((f.elsewhere + "/shared.dat").c_str(), f.here().c_str());
         lchown(f.here().c_str(), f.caller, f.caller);
         fallback(f);
     }, "fallback", [](const Fixture &f) {
         return skip(f.here() + " (a link to " + f.elsewhere + "/shared.dat)", "owned by another user");
     }, nullptr},
    {"OwnLinkToOwnFileInAWorldWritableFolder", false, [](const Fixture &f) {
         chmod(f.elsewhere.c_str(), 0777);
         f.place(f.elsewhere + "/mine.dat", "here", f.caller);
         symlink((f.elsewhere + "/mine.dat").c_str(), f.here().c_str());
         fallback(f);
     }, "fallback", [](const Fixture &f) {
         return skip(f.here() + " (a link to " + f.elsewhere + "/mine.dat)", "in a folder writable by others");
     }, nullptr},
    // Relative links are followed from the folder of the link that holds them.
    {"ChainOfRelativeLinksToAnotherUsersFile", true, [](const Fixture &f) {
         f.place(f.elsewhere + "/shared.dat", "planted", f.other);
         symlink("shared.dat", (f.elsewhere + "/menu.dat").c_str());
         symlink("../elsewhere/menu.dat", f.here().c_str());
         fallback(f);
     }, "fallback", [](const Fixture &f) {
         return skip(f.here() + " (a link to shared.dat)", "owned by another user");
     }, nullptr},
    {"ChainOfRelativeLinksToOwnFile", false, [](const Fixture &f) {
         f.place(f.elsewhere + "/mine.dat", "here", f.caller);
         symlink("mine.dat", (f.elsewhere + "/menu.dat").c_str());
         symlink("../elsewhere/menu.dat", f.here().c_str());
         fallback(f);
     }, "here", none, nullptr},
    // A link that leads nowhere, left by someone else, does not end the search.
    {"AnotherUsersDanglingLink", true, [](const Fixture &f) {
         symlink("/nonexistent/vt7100.dat", f.here().c_str());
         lchown(f.here().c_str(), f.other, f.other);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "owned by another user"); }, nullptr},
    {"EveryCandidateSkipped", true, [](const Fixture &f) {
         f.place(f.here(), "planted", f.other);
         f.place(f.onPath(), "fallback", f.caller, 0666);
     }, "", [](const Fixture &f) {
         return skip(f.here(), "owned by another user") + skip(f.onPath(), "writable by others") +
                "can't find vt7100.dat";
     }, nullptr},
    {"OptInByFullPathName", true, [](const Fixture &f) {
         f.place(f.here(), "shared", f.other, 0664);
         fallback(f);
     }, "shared", none, [](const Fixture &f) {
         return std::map<std::string, std::optional<std::string>>{
             {"MENU_TRUST", "/nonexistent/vt7100.dat:" + f.here()}};
     }},
    // A relative name in MENU_TRUST would trust whatever file has that name in /tmp.
    {"OptInByARelativeNameIgnored", true, [](const Fixture &f) {
         f.place(f.here(), "planted", f.other);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "owned by another user"); },
     [](const Fixture &) {
         return std::map<std::string, std::optional<std::string>>{{"MENU_TRUST", "vt7100.dat"}};
     }},
    // The opt-in names one file; another file of the same other user stays refused.
    {"OptInCoversOnlyTheFileNamed", true, [](const Fixture &f) {
         f.place(f.here(), "planted", f.other);
         f.place(f.elsewhere + "/shared.dat", "shared", f.other);
         fallback(f);
     }, "fallback", [](const Fixture &f) { return skip(f.here(), "owned by another user"); },
     [](const Fixture &f) {
         return std::map<std::string, std::optional<std::string>>{
             {"MENU_TRUST", f.elsewhere + "/shared.dat"}};
     }},
};

class TrustTable : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustTable, OnlyAFileNoOtherUserCanHaveWritten)
{
    const TrustCase &c = GetParam();
    bool root = geteuid() == 0;
    if (c.needsRoot && !root)
        GTEST_SKIP() << "giving files to root or to another user needs root";
    if (root && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "run as root and no setpriv to run menu as an ordinary user";

    TempDir dir;
    Fixture f;
    f.top = std::filesystem::canonical(dir.path()).string();
    f.run = f.top + "/run";
    f.lib = f.top + "/lib";
    f.elsewhere = f.top + "/elsewhere";
    f.caller = root ? unusedId(61000) : geteuid();
    f.other = root ? unusedId(f.caller + 1) : (uid_t)-1;
    ASSERT_NE(f.caller, (uid_t)-1);
    for (const std::string &folder : {f.run, f.lib, f.elsewhere}) {
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_EQ(chown(folder.c_str(), f.caller, f.caller), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    ASSERT_EQ(chmod(f.top.c_str(), 0755), 0);
    c.arrange(f);

    Options options = programOptions(MENU_PROGRAM, f.run);
    if (root)
        options.argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(f.caller),
                        "--regid=" + std::to_string(f.caller), "--clear-groups", MENU_PROGRAM};
    options.env["PATH"] = f.lib + ":/usr/bin:/bin";
    options.env["MENU_TRUST"] = std::nullopt;
    if (c.env)
        for (const auto &[name, value] : c.env(f))
            options.env[name] = value;
    options.stderrPath = f.top + "/err.txt";
    Terminal term(options);
    std::string want = c.err(f);
    std::string how;
    if (c.label.empty()) {
        e2e::ExitResult result = term.waitForExit();
        ASSERT_FALSE(result.timedOut) << term.dump();
        EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
        how = describe(result);
    } else {
        ASSERT_TRUE(term.waitFor([&](const Terminal &t) { return menuReady(t, c.label); }))
            << dir.read("err.txt") << "\n" << term.dump();
        term.sendKeys(e2e::keys::esc);
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(result.exited && result.status == 0) << describe(result);
        how = "the menu of " + c.label + " shows, " + describe(result);
    }
    EXPECT_EQ(givenBackProblem(term, term.termiosAtExit()), "") << term.dump();
    std::string err = dir.read("err.txt");
    EXPECT_EQ(err, want);
    std::string shown;
    for (size_t i = 0; i < err.size(); ++i) {
        if (err.compare(i, f.top.size(), f.top) == 0) {
            shown += "DIR";
            i += f.top.size() - 1;
        } else {
            shown += err[i] == '\n' ? std::string("\\n") : std::string(1, err[i]);
        }
    }
    std::cout << "[trust] " << c.name << ": " << how << "; "
              << (shown.empty() ? std::string("nothing on standard error") : "\"" + shown + "\"")
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Hostile, TrustTable, ::testing::ValuesIn(trustCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The skip line names a file that someone else may have named: with standard error on
// the terminal, nothing of the name may reach it as a control.
TEST(Trust, SkipLineOnTheTerminalCarriesNoControls)
{
    TempDir dir;
    std::string folder = dir.path() + "/\x1b]0;PWNED\x07\x1b[2J";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::ofstream(folder + "/vt7100.dat") << "planted\n";
    chmod((folder + "/vt7100.dat").c_str(), 0666);
    Options options = programOptions(MENU_PROGRAM, folder);
    options.env["PATH"] = "/nonexistent";
    Terminal term(options);
    e2e::ExitResult result = term.waitForExit();
    ASSERT_FALSE(result.timedOut) << term.dump();
    EXPECT_TRUE(result.exited && result.status == 1) << describe(result);
    EXPECT_NE(term.output().find("menu: not using "), std::string::npos) << term.dump();
    EXPECT_NE(term.output().find("\\033]0;PWNED\\007\\033[2J/vt7100.dat: writable by others"),
              std::string::npos) << term.output();
    EXPECT_EQ(controlProblem(term.output(), true), "");
}

}  // namespace
