// menu at login: the shell's "-c COMMAND" refused, login mode, the idle logout (TMOUT),
// the long options, and the deployments at login through a real sshd on 127.0.0.1 and
// the real ssh client in a terminal.
#include "screens.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Options;
using e2e::Terminal;
using e2e::TempDir;

const std::string refusal = "menu: not a command interpreter: choose a command from the menu";

// The search goes row by row, so a text that wraps onto a second row is not found. What is looked
// for must fit on one row, as the 63 characters of the refusal do on 80 columns.
bool onScreen(const Terminal &t, const std::string &text)
{
    for (int r = 0; r < t.rows(); ++r)
        if (t.rowText(r).find(text) != std::string::npos)
            return true;
    return false;
}

// Looks at the bar's row alone, so the same word in a command's output or a message elsewhere does
// not count as the menu being there.
bool barShows(const Terminal &t, const std::string &label)
{
    return t.rowText(22).find(label) != std::string::npos;
}

// From the bar: the entry (a printf of RAN-MENU) runs, Return brings the menu back, Esc
// ends with status 0.
void runTheEntryAndLeave(Terminal &term, double exitTimeout = Terminal::defaultTimeout)
{
    // A failed ASSERT returns from this helper only; the caller goes on with its next statement.
    term.sendKeys(e2e::keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return onScreen(t, "RAN-MENU"); }))
        << term.dump();
    // The entry holds its output until Return. Esc is sent only after the bar is seen again, so
    // that the menu gets the key and not whatever still runs in front of it.
    term.sendKeys("\r");
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return barShows(t, "printf"); }))
        << term.dump();
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit(exitTimeout);
    EXPECT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0) << term.dump();
}

// The search moves on by one character, not by the length of the part, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A marker command: a menu that ran it (or loaded the file it is in) leaves the file.
const std::string markerMenu = "SET TEXT \"Home menu\"\ntouch ran.marker\n";

// ---------------------------------------------------------------- the shell's -c

TEST(ShellConvention, DashCIsRefusedWithOneLineNothingReadNothingRun)
{
    struct Case {
        std::vector<std::string> args;
        std::string typeAhead;   // what a menu that read its file from the terminal would get
    };
    // The arguments go from no command at all, through a plain command, to names that could be
    // taken for a menu file: a system file, the marker menu itself and the terminal. A typed
    // Return would run the first entry if a menu came up. The last case types a whole menu file,
    // ends it with Ctrl-D and then presses Return.
    const Case cases[] = {
        {{"-c"}, "\r"},
        {{"-c", "touch ran.marker"}, "\r"},
        {{"-c", "/etc/shells"}, "\r"},
        {{"-c", "vt7100.dat"}, "\r"},
        {{"-c", "/dev/stdin"}, "touch ran.marker\n\x04\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        // A new directory for each case, so that a marker left by one cannot make the next one
        // fail.
        TempDir dir;
        dir.write("vt7100.dat", markerMenu);
        Options options = e2e::programOptions(MENU_PROGRAM, dir.path(), c.args);
        options.typeAhead = c.typeAhead;
        Terminal term(options);
        e2e::ExitResult result = term.waitForExit();
        ASSERT_TRUE(result.exited) << term.dump();
        EXPECT_EQ(result.status, 1);
        // Counted in the raw output and not on the screen, so a message that was repeated or
        // cleared again would still be noticed.
        EXPECT_EQ(count(term.output(), refusal), 1u) << term.output();
        EXPECT_FALSE(onScreen(term, e2e::productTitle)) << term.dump();
        EXPECT_FALSE(dir.exists("ran.marker"));
    }
}

TEST(ShellConvention, OtherDashArgumentsKeepTheFreeSpaceMeaning)
{
    // Near misses of "-c": a letter more, the other case, and the dash alone. Only the exact word
    // "-c" is refused.
    for (const std::string arg : {"-cx", "-C", "-"}) {
        SCOPED_TRACE(arg);
        TempDir dir;
        dir.write("vt7100.dat", markerMenu);
        Terminal term(e2e::programOptions(MENU_PROGRAM, dir.path(), {arg}));
        // The digit at row 24, column 70 belongs to the free-space figure and shows that the
        // argument was taken as the switch. The cast is needed because a byte of a UTF-8 glyph may
        // be negative as a char, which isdigit() does not allow.
        ASSERT_TRUE(term.waitFor([](const Terminal &t) {
            return barShows(t, "touch") && std::isdigit((unsigned char)t.text(24, 70, 1)[0]);
        })) << term.dump();
        term.sendKeys(e2e::keys::esc);
        e2e::ExitResult result = term.waitForExit();
        EXPECT_TRUE(result.exited && result.status == 0) << term.dump();
        EXPECT_FALSE(dir.exists("ran.marker"));
    }
}

// A pager run from an entry starts its "!" commands as $SHELL -c COMMAND; with menu as
// the user's shell that must not give a menu of /etc/shells, or any shell.
TEST(ShellConvention, PagersShellEscapeFromAnEntryIsRefused)
{
    TempDir dir;
    dir.write("vt7100.dat", "less notes.txt\n");
    dir.write("notes.txt", "NOTES-TEXT\n");
    Options options = e2e::programOptions(MENU_PROGRAM, dir.path());
    // less now starts the menu itself as "menu -c /etc/shells" when "!" is used.
    options.env["SHELL"] = std::string(MENU_PROGRAM);
    // An entry without a value unsets the variable. LESSSECURE would turn the "!" command off, and
    // options in LESS could make less leave at once after a file of one line.
    options.env["LESSSECURE"] = std::nullopt;
    options.env["LESS"] = std::nullopt;
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return barShows(t, "less"); }))
        << term.dump();
    term.sendKeys(e2e::keys::enter);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return onScreen(t, "NOTES-TEXT"); }))
        << term.dump();
    term.sendKeys("!/etc/shells\r");
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return onScreen(t, refusal); }))
        << term.dump();
    // /bin/sh is a usual line of /etc/shells, so seeing it would mean that the file had been shown
    // as a menu.
    EXPECT_FALSE(onScreen(term, "/bin/sh")) << term.dump();
    // less waits for Return after its command, then q leaves it and the menu comes back.
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return onScreen(t, "RETURN"); }))
        << term.dump();
    term.sendKeys("\r");
    term.sendKeys("q");
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return barShows(t, "less"); }))
        << term.dump();
    term.sendKeys(e2e::keys::esc);
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 0) << term.dump();
}

// ---------------------------------------------------------------- login mode

// A login starts its shell with a '-' before the name: a link named "-menu" in the
// working directory, run by that name, is such a start.
Options loginOptions(const TempDir &dir, const std::vector<std::string> &args)
{
    std::string link = dir.file("-menu");
    // An existing link is accepted, so the function can be called again for the same directory.
    // ADD_FAILURE() is used because the fatal ASSERT macros cannot stand in a function that
    // returns a value.
    if (symlink(MENU_PROGRAM, link.c_str()) != 0 && errno != EEXIST)
        ADD_FAILURE() << "symlink " << link;
    // The name has no folder and is not searched along PATH, so it is found only because the
    // working directory is the one that holds the link.
    Options options = e2e::programOptions("-menu", dir.path(), args);
    return options;
}

TEST(LoginMode, ReadsTheSystemsMenuFileAloneAndIgnoresArguments)
{
    // Only the build's own login file has the known prompt and the printf entry that the checks
    // below look for.
    if (!LOGIN_MENU_IN_BUILD)
        GTEST_SKIP() << "the login menu file of this build is " << LOGIN_MENU_FILE
                     << ", the system's: not provided by the tests";
    TempDir dir;
    // Both decoys hold the touch entry. Whichever of them were read, the bar would show "touch"
    // and not "printf".
    dir.write("vt7100.dat", markerMenu);
    dir.write("other.dat", markerMenu);
    // Neither the home's file, nor one named, nor one along PATH.
    Options options = loginOptions(dir, {"-", "other.dat"});
    // With the test's directory first, a search along PATH would find the decoys before anything
    // else.
    options.env["PATH"] = dir.path() + ":/usr/bin:/bin";
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) {
        return barShows(t, "printf") && onScreen(t, "Login test menu");
    })) << term.dump();
    EXPECT_FALSE(barShows(term, "touch"));
    EXPECT_EQ(term.text(24, 70, 5), "     ") << "arguments are ignored: no figure";
    runTheEntryAndLeave(term);
}

TEST(LoginMode, MessagesNameTheProgramWithoutTheLoginsDash)
{
    TempDir dir;
    Terminal term(loginOptions(dir, {"-c", "id"}));
    e2e::ExitResult result = term.waitForExit();
    EXPECT_TRUE(result.exited && result.status == 1);
    EXPECT_EQ(count(term.output(), refusal), 1u) << term.output();
    // The refusal begins with "menu:", so it would also be found inside a message that begins with
    // "-menu:". The count above cannot tell the two apart; this search does.
    EXPECT_EQ(term.output().find("-menu:"), std::string::npos) << term.output();
}

// ---------------------------------------------------------------- the idle logout

TEST(IdleLogout, TmoutLeavesTheMenuAsEscDoes)
{
    TempDir dir;
    dir.write("vt7100.dat", markerMenu);
    Options options = e2e::programOptions(MENU_PROGRAM, dir.path());
    options.env["TMOUT"] = "1";
    Terminal term(options);
    ASSERT_TRUE(term.waitFor([](const Terminal &t) { return barShows(t, "touch"); }))
        << term.dump();
    // The clock starts when the test sees the bar, which is a little after the menu began to wait.
    // The time measured can therefore fall short of the full second, hence the bound of 0.9. There
    // is no tight upper bound, since a loaded machine may take longer.
    auto shown = std::chrono::steady_clock::now();
    e2e::ExitResult result = term.waitForExit();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
    ASSERT_TRUE(result.exited) << term.dump();
    EXPECT_EQ(result.status, 0);
    EXPECT_GE(waited, 0.9);
    EXPECT_FALSE(barShows(term, "touch")) << "the end clears the screen, as after Esc";
    EXPECT_FALSE(dir.exists("ran.marker"));
}

// ---------------------------------------------------------------- the long options

struct Outcome {
    int status = -1;
    std::string out, err;
};

// The arguments are split by the shell, and env is a prefix of assignments that holds for the menu
// alone, such as "PATH=". Each run in a directory overwrites out.txt and err.txt of the run
// before, so both are read back before returning.
Outcome run(const std::string &dir, const std::string &arguments, const std::string &env = "")
{
    std::string command = "cd '" + dir + "' && " + env + " '" MENU_PROGRAM "' " + arguments +
                          " >out.txt 2>err.txt </dev/null";
    Outcome r;
    int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(dir + "/out.txt"), e(dir + "/err.txt");
    std::stringstream so, se;
    // Inserting an empty file sets the stream's failbit, but str() still gives the empty text that
    // is wanted.
    so << o.rdbuf();
    se << e.rdbuf();
    r.out = so.str();
    r.err = se.str();
    return r;
}

TEST(LongOptions, HelpAndVersion)
{
    TempDir dir;
    Outcome version = run(dir.path(), "--version");
    EXPECT_EQ(version.status, 0);
    // Starting rfind() at position 0 lets it match only there, which makes this a test of the
    // prefix.
    EXPECT_EQ(version.out.rfind("menu ", 0), 0u) << version.out;
    Outcome help = run(dir.path(), "--help");
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"--check", "TMOUT", "MENU_TRUST", "COMSPEC", LOGIN_MENU_FILE})
        EXPECT_NE(help.out.find(word), std::string::npos) << word << "\n" << help.out;
    // Any other word beginning with '-' is the free-space switch, as before.
    Outcome other = run(dir.path(), "--helpx nofile.dat");
    EXPECT_EQ(other.status, 1);
    // Compared whole, so the message must come without a program name in front and without a
    // newline at the end.
    EXPECT_EQ(other.err, "can't find nofile.dat");
}

TEST(LongOptions, CheckReportsWhatTheEditorCannotSee)
{
    struct Case {
        std::string name, text;
        int status;
        std::vector<std::string> findings;
    };
    // This line has 100 characters. The first 79 hold "echo " and 74 of the 90 a's; the other 16
    // a's and " tail" become an entry of their own, which is what the "long" case expects in the
    // report.
    const std::string longLine = "echo " + std::string(90, 'a') + " tail\n";
    std::string sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen += "e" + std::to_string(i) + "\n";
    // The status is 0 when every entry survives, and 1 when something is cut, dropped or misread.
    // In "clean" two of the four lines are directives, which leaves 2 entries. In "cp437" the byte
    // 81 cannot stand alone in UTF-8, so the file is read as code page 437; that is reported but
    // does not change the status.
    const Case cases[] = {
        {"clean", "SET COLOR FOREGRND LIGHT CYAN\nSET TEXT \"A menu\"\nbash -i\ndf -h\n", 0,
         {"read as UTF-8", "2 entries, nothing lost"}},
        {"long", "ls\n" + longLine, 1,
         {":2: longer than 79 characters", "the entry \"aaaaaaaaaaaaaaaa\" running \"aaaaaaaaaaaaaaaa tail\""}},
        {"sixteen", sixteen, 1,
         {":16: not read: the menu reads only the first 15 lines", "15 entries"}},
        {"directives",
         "SET COLOR FOREGRND BLACK\nset col back purple\nSET COLOUR X\nSET TEXT Two words\nls\n", 1,
         {":1: not a directive: the text and the background would have the same base colour",
          ":2: not a directive: \"purple\" names no colour",
          ":4: the prompt is \"Two\" alone"}},
        {"bar", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\ncccccccccccccc\nddd\n", 1,
         {":3: does not fit on the bar", ":4: not read: the bar is full"}},
        {"cp437", "B\x81ro\n", 0, {"read as code page 437", "not UTF-8"}},
        {"empty", "\n\nSET TEXT x\n", 1, {"no commands defined"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("m.dat", c.text);
        Outcome r = run(dir.path(), "--check m.dat");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Each finding is a part of the report that must occur somewhere. Their order is not
        // checked, and the report may say more.
        for (const std::string &finding : c.findings)
            EXPECT_NE(r.out.find(finding), std::string::npos) << finding << "\n" << r.out;
    }
}

TEST(LongOptions, CheckGivesTheTrustChecksReason)
{
    TempDir dir;
    std::string file = dir.write("m.dat", "ls\n");
    // chmod() is not subject to the umask, so the write permission for others is really set; a
    // mode given when creating the file could lose it.
    chmod(file.c_str(), 0666);
    // The empty PATH keeps the runner's folders out of the search for m.dat, so the result rests
    // on the refused file alone. The reason is expected on the error stream and the outcome in the
    // report.
    Outcome r = run(dir.path(), "--check m.dat", "PATH=");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("m.dat: writable by others"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("can't find m.dat"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- through sshd

enum Deployment { loginShell, forceCommand, keyCommand };

// Exit statuses run from 0 to 255, so -1 stands apart for a shell that could not be started or was
// ended by a signal.
int shell(const std::string &command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// useradd and userdel, again while another one holds the lock of the account files
// (status 10 or 1 with a message of the lock).
int accounts(const std::string &command)
{
    int status = -1;
    // Up to 200 attempts, 50 ms apart, give another holder of the lock at least 10 seconds to
    // finish. After that the last status is returned.
    for (int attempt = 0; attempt < 200; ++attempt) {
        TempDir log;
        status = shell(command + " 2>'" + log.file("err") + "'");
        std::string err = log.read("err");
        // Success and failures that do not mention a lock return at once, as trying again would
        // not help them. A user that does not exist is the normal result of clearing up in
        // advance, so it is not printed.
        if (status == 0 || err.find("lock") == std::string::npos) {
            if (status != 0 && err.find("does not exist") == std::string::npos)
                std::fprintf(stderr, "%s: %s", command.c_str(), err.c_str());
            return status;
        }
        usleep(50000);
    }
    return status;
}

// The port is left at 0 in the zeroed address, so the kernel picks a free one and getsockname()
// tells which. Once the socket is closed another process may take the port before sshd does;
// startSshd() and its retries allow for that. The result is -1 when no port could be had.
int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, (sockaddr *)&address, sizeof address) == 0 &&
        getsockname(fd, (sockaddr *)&address, &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A completed connect() shows that someone listens on the port; the connection is closed again
// without a word said.
bool accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    bool ok = connect(fd, (sockaddr *)&address, sizeof address) == 0;
    close(fd);
    return ok;
}

// Whether a user who is neither the owner nor in its group can reach path: the entry
// itself with the permission need for others, every folder above it searchable by them.
bool othersReach(const std::string &path, mode_t need)
{
    struct stat entry;
    if (stat(path.c_str(), &entry) != 0 || (entry.st_mode & need) != need)
        return false;
    // Cuts the path at one slash after another. For /a/b/c it checks /a/b, then /a, and stops at
    // the slash in position 0, so the root folder itself is not checked. The path has to be
    // absolute, or the folders above its first part go unseen.
    for (size_t at = path.rfind('/'); at != std::string::npos && at > 0;
         at = path.rfind('/', at - 1)) {
        struct stat folder;
        if (stat(path.substr(0, at).c_str(), &folder) != 0 || !(folder.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

// An sshd of its own on 127.0.0.1: its own configuration and host key, key login for a
// test user of its own (made here, removed at the end) deployed in one of the ways.
class SshLogin : public ::testing::TestWithParam<Deployment> {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT leaves SetUp() at once. The test's body is then not run, but
        // TearDown() still is.
        if (geteuid() != 0)
            GTEST_SKIP() << "sshd and a test user need root: not run";
        if (access("/usr/sbin/sshd", X_OK) != 0 || access("/usr/bin/ssh", X_OK) != 0)
            GTEST_SKIP() << "openssh-server or openssh-client is not installed: not run";
        if (GetParam() == loginShell && !LOGIN_MENU_IN_BUILD)
            GTEST_SKIP() << "the login menu file is the system's: not provided by the tests";
        // The build's login file stays where login mode looks for it; in a tree closed to
        // other users (a clone in a folder of mode 0700) the test user cannot read it.
        if (GetParam() == loginShell && !othersReach(LOGIN_MENU_FILE, S_IROTH))
            GTEST_SKIP() << LOGIN_MENU_FILE << " is in a folder closed to other users: the "
                            "login-shell deployment cannot be tried from this tree";
        // The test user has to pass through this folder to reach the program, the forced menu file
        // and the keys.
        chmod(dir_.path().c_str(), 0755);
        // The program itself is run from a copy of the test's own, which the test user
        // reaches wherever the tree is.
        program_ = dir_.file("menu");
        ASSERT_EQ(shell("cp '" + std::string(MENU_PROGRAM) + "' '" + program_ + "' && chmod 755 '" +
                        program_ + "'"),
                  0);
        // A user of its own for each test of each build folder: ctest runs them at once.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name is "vtm" and at most seven digits. The test's name includes the deployment, so
        // the three deployments of one test hash different texts.
        user_ = "vtm" + std::to_string(std::hash<std::string>()(MENU_PROGRAM + test) % 10000000);
        // The same build and test give the same name again, so a user left behind by an
        // interrupted run is removed first. The status is ignored because normally there is none.
        accounts("userdel " + user_);
        // sshd runs a forced command through the user's shell with -c, which the menu refuses. So
        // the menu is the account's shell in the login-shell deployment only, and the others need
        // a real one.
        std::string loginShellPath = GetParam() == loginShell ? program_ : "/bin/sh";
        // The test's directory serves as the home, so -M keeps useradd from making one. No
        // password matches '*', yet it does not mark the account as locked the way '!' does;
        // without PAM, sshd turns locked accounts away even with a valid key.
        ASSERT_EQ(accounts("useradd -M -d '" + dir_.path() + "' -s '" + loginShellPath +
                           "' -p '*' " + user_),
                  0);
        userMade_ = true;
        // The empty passphrases let sshd load the host key and ssh use the client key without
        // asking.
        ASSERT_EQ(shell("ssh-keygen -q -t ed25519 -N '' -f '" + dir_.file("host") +
                        "' && ssh-keygen -q -t ed25519 -N '' -f '" + dir_.file("client") + "'"),
                  0);
        // The text RAN-MENU stands nowhere in the command; printf puts it together. Seeing it on
        // the screen therefore shows that the entry ran. The read then keeps the output there
        // until Return.
        forced_ = dir_.write("forced.dat", "SET TEXT \"Forced menu\"\n"
                                           "printf RAN-%s\\n MENU; read reply\n");
        std::string key = dir_.read("client.pub");
        std::string menuCommand = program_ + " " + forced_;
        // The command option replaces whatever the client asks for. "restrict" also takes away the
        // terminal, which the menu needs, so "pty" gives it back.
        if (GetParam() == keyCommand)
            key = "restrict,pty,command=\"" + menuCommand + "\" " + key;
        // sshd reads the key file with the user's rights, so the folder must be open to others.
        // The file bears the user's name because AuthorizedKeysFile below ends in %u.
        mkdir(dir_.file("keys").c_str(), 0755);
        dir_.write("keys/" + user_, key);
        // No port is set here: startSshd() passes it on the command line, so that each attempt can
        // use another. SetEnv is needed because sshd builds the session's environment anew, and
        // MENU_PACE=0 in the client's would not reach the menu. The sftp subsystem is configured
        // so that a failing transfer is due to the deployment and not to a missing setting.
        std::string config = "ListenAddress 127.0.0.1\n"
                             "HostKey " + dir_.file("host") + "\n"
                             "PidFile none\n"
                             "AuthorizedKeysFile " + dir_.file("keys/%u") + "\n"
                             "StrictModes no\n"
                             "UsePAM no\n"
                             "PasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\n"
                             "PubkeyAuthentication yes\n"
                             "PrintMotd no\n"
                             "PrintLastLog no\n"
                             "AllowUsers " + user_ + "\n"
                             "SetEnv MENU_PACE=0\n"
                             "Subsystem sftp /usr/lib/openssh/sftp-server\n";
        // A Match block reaches to the next Match or the end of the file, so it has to come after
        // all the general settings.
        if (GetParam() == forceCommand)
            config += "Match User " + user_ + "\n    ForceCommand " + menuCommand + "\n";
        dir_.write("sshd_config", config);
        // sshd may need this folder for its privilege separation, even for the check below. It
        // often exists already, so the result is ignored.
        mkdir("/run/sshd", 0755);
        // With -t sshd only checks the configuration and the keys, so a mistake there shows up
        // here and not as five failed starts.
        ASSERT_EQ(shell("/usr/sbin/sshd -t -f '" + dir_.file("sshd_config") + "'"), 0);
        // pid_ stays at -1 until a server accepts connections, which makes it the loop's sign of
        // success.
        for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt)
            startSshd();
        ASSERT_GT(pid_, 0) << "sshd did not listen:\n" << dir_.read("sshd.log");
    }

    void TearDown() override
    {
        // This runs after an incomplete SetUp() too, so pid_ and userMade_ decide what there is to
        // undo. The server is stopped and reaped before its user is removed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (userMade_)
            accounts("userdel " + user_);
    }

    void startSshd()
    {
        port_ = freePort();
        pid_t pid = fork();
        if (pid == 0) {
            // With -e sshd logs to its error stream, which goes to this file. Appending keeps the
            // messages of earlier attempts for the failure text in SetUp().
            int log = open(dir_.file("sshd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, 2);
            std::string port = std::to_string(port_);
            // -D keeps sshd in the foreground, so the pid from fork() is the server's own and can
            // be signalled and waited for. sshd starts itself again for connections and insists on
            // an absolute path as its name.
            execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f",
                  dir_.file("sshd_config").c_str(), "-p", port.c_str(), (char *)nullptr);
            // _exit() leaves the child without running the test runner's exit handlers or flushing
            // its buffers a second time.
            _exit(127);
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // There are three ways out: the port answers and pid_ is set; sshd ended early and has
        // been reaped by the waitpid() here; or 30 seconds pass and it is killed and reaped below.
        // Only the first sets pid_.
        while (std::chrono::steady_clock::now() < until) {
            if (accepts(port_)) {
                pid_ = pid;
                return;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;   // the port was taken meanwhile: another one
            usleep(25000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    // ssh takes the port with -p, sftp and scp with -P. The empty configuration and the
    // known_hosts file in the test's directory keep the runner's own ssh settings out. The new
    // host key is accepted unasked, BatchMode rules out questions that would hang the test, and
    // LogLevel keeps the notice about the added key off the screen.
    std::vector<std::string> client(const std::string &program, bool portFlagUpper)
    {
        return {program, "-F", "/dev/null", "-i", dir_.file("client"),
                portFlagUpper ? "-P" : "-p", std::to_string(port_),
                "-o", "StrictHostKeyChecking=no", "-o",
                "UserKnownHostsFile=" + dir_.file("known_hosts"), "-o", "BatchMode=yes",
                "-o", "LogLevel=ERROR"};
    }

    Options ssh(const std::vector<std::string> &command)
    {
        Options options;
        options.argv = client("/usr/bin/ssh", false);
        // ssh asks for a remote terminal by itself only when no command is given; -t makes it do
        // so with one as well, which the menu needs.
        options.argv.push_back("-t");
        options.argv.push_back(user_ + "@127.0.0.1");
        // The command has to follow the destination, since ssh takes what stands after the host as
        // the command.
        options.argv.insert(options.argv.end(), command.begin(), command.end());
        options.cwd = dir_.path();
        return options;
    }

    std::string menuPrompt() const
    {
        return GetParam() == loginShell ? "Login test menu" : "Forced menu";
    }

    // The menu appears, its entry runs and the menu comes back; Esc ends the session
    // with ssh's status 0.
    void useTheMenu(Terminal &term)
    {
        std::string prompt = menuPrompt();
        ASSERT_TRUE(term.waitFor([&](const Terminal &t) {
            return barShows(t, "printf") && onScreen(t, prompt);
        })) << term.dump() << dir_.read("sshd.log");
        runTheEntryAndLeave(term, 60);
    }

    // Removed when the fixture is destroyed, which is after TearDown() has stopped the sshd that
    // uses its files.
    TempDir dir_;
    std::string user_, forced_, program_;
    bool userMade_ = false;
    int port_ = -1;
    pid_t pid_ = -1;
};

TEST_P(SshLogin, TheMenuAppearsWorksAndEscEndsTheSession)
{
    Terminal term(ssh({}));
    useTheMenu(term);
}

// The login shell refuses the command; ForceCommand and command= put the menu in its
// place. Either way no shell and no menu of the named file.
TEST_P(SshLogin, ACommandGivesNoShell)
{
    for (const std::string command : {"/etc/shells", "/dev/stdin"}) {
        SCOPED_TRACE(command);
        Terminal term(ssh({command}));
        // sshd hands the command to the login shell as -c, so the refusal seen here is the one of
        // the ShellConvention tests, and ssh passes on the menu's status 1.
        if (GetParam() == loginShell) {
            e2e::ExitResult result = term.waitForExit(60);
            ASSERT_TRUE(result.exited) << term.dump();
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(onScreen(term, refusal)) << term.dump();
            EXPECT_FALSE(onScreen(term, e2e::productTitle)) << term.dump();
        } else {
            useTheMenu(term);
            EXPECT_FALSE(onScreen(term, "/bin")) << term.dump();
        }
    }
}

TEST_P(SshLogin, FileTransfersFailCleanly)
{
    std::vector<std::string> sftp = client("/usr/bin/sftp", true);
    // "-b -" makes sftp read its commands from standard input, here the typed "ls", and end with
    // an error status if one fails.
    sftp.insert(sftp.end(), {"-b", "-", user_ + "@127.0.0.1"});
    std::vector<std::string> scp = client("/usr/bin/scp", true);
    scp.insert(scp.end(), {user_ + "@127.0.0.1:/etc/hostname", dir_.file("copied")});
    // Neither client finds its partner on the server: the login shell refuses -c, and a forced
    // command starts the menu in the partner's place. The limit of 60 seconds turns a client that
    // waits for ever into a failure.
    for (const auto &argv : {sftp, scp}) {
        SCOPED_TRACE(argv[0]);
        Options options;
        options.argv = argv;
        options.cwd = dir_.path();
        options.typeAhead = "ls\n";
        Terminal term(options);
        e2e::ExitResult result = term.waitForExit(60);
        ASSERT_TRUE(result.exited) << term.dump();
        EXPECT_NE(result.status, 0) << term.dump();
        EXPECT_FALSE(dir_.exists("copied"));
    }
}

INSTANTIATE_TEST_SUITE_P(Deployments, SshLogin,
                         ::testing::Values(loginShell, forceCommand, keyCommand),
                         [](const ::testing::TestParamInfo<Deployment> &info) {
                             // This becomes the last part of the test's name, which SetUp() hashes
                             // into the user's name, so it must differ for each deployment.
                             // GoogleTest allows only letters, digits and underscores in it.
                             return std::string(info.param == loginShell     ? "LoginShell"
                                                : info.param == forceCommand ? "ForceCommand"
                                                                             : "KeyCommand");
                         });

}  // namespace
