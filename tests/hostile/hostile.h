// Tools of the tests that treat menu and notice roughly: signals, hang-ups, hostile
// menu files, a broken environment and long runs. They drive the programs through the
// terminal harness of the end-to-end tests and share its screens (screens.h); what is
// here is theirs alone.
#ifndef TESTS_HOSTILE_HOSTILE_H
#define TESTS_HOSTILE_HOSTILE_H

#include "screens.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

// The screens and fixtures of the terminal tests that these tests use too.
using e2e::colourDirectives;
using e2e::givenBackProblem;
using e2e::productTitle;
using e2e::programOptions;
using e2e::terminalEnd;
using e2e::TerminalEnd;

// "" when the bytes hold nothing that a terminal takes as a control beyond what a
// program drawing a text screen needs: CSI sequences for moving, erasing, colours and
// the two modes (cursor shown, autowrap), CR and LF. Anything else (OSC, DCS, APC, PM,
// SOS, other escapes, C0 controls such as BEL and BS, DEL, C1 controls in 8 bits or
// UTF-8, malformed UTF-8; without UTF-8 any byte above 127) gives its offset and bytes.
std::string controlProblem(const std::string &bytes, bool utf8);

// The Unicode glyph of a code page 437 byte (1-255), as the PC shows it.
char32_t cp437(unsigned char byte);

// ---- files and processes

// The first line of a file, "" when it is missing (or not yet written).
std::string firstLine(const std::string &path);
// A PID read from a file that a command wrote; -1 when it holds none yet.
pid_t pidIn(const std::string &path);
// Waits up to timeoutSeconds for the process to be gone (ended, reaped or a zombie);
// true when it is.
bool waitUntilGone(pid_t pid, double timeoutSeconds);
bool processAlive(pid_t pid);
// Resident set of a process in kilobytes (VmRSS), -1 when unknown.
long residentKb(pid_t pid);
// Open descriptors of a process, -1 when unknown.
int openDescriptors(pid_t pid);
// CPU seconds (user + system) of the reaped children of this process so far.
double childrenCpuSeconds();
// The parent of the process (from /proc), -1 when unknown.
pid_t parentOf(pid_t pid);

// A run with no terminal at all: a session of its own without a controlling terminal,
// standard input from /dev/null (or the given text through a pipe), standard output and
// error caught. The environment is built as the harness builds it.
struct DetachedResult {
    bool exited = false;
    int status = -1;
    bool signaled = false;
    int signal = 0;
    bool timedOut = false;
    std::string out, err;
};
DetachedResult runDetached(const std::vector<std::string> &argv, const std::string &cwd,
                           const std::map<std::string, std::optional<std::string>> &env = {},
                           double timeoutSeconds = 30);

// Describes how a program ended, for messages.
std::string describe(const e2e::ExitResult &result);

}  // namespace hostile

#endif
