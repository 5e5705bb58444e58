// Commands.
//
// - The interpreter with "-c" and the line (the tail's switch and "C "; a line of a menu
//   file read as UTF-8 with the file's own bytes), our environment
//   (with the companion programs' directory first in PATH where the build asks for it),
//   default signals (those ignored at start stay ignored) and an empty signal mask,
//   started by posix_spawn (the C library starts it without a copy of the program, and
//   the stack it used is given back with the rest below). 0 when it ran, whatever its
//   status; a start that failed gives a DOS-like code (2 not found, 3 path not found,
//   5 access denied, 8 no memory, 11 not a program).
// - While a command runs, menu ignores SIGINT and SIGQUIT (they are the command's, as
//   with system(3)), stops with the command on Ctrl-Z, and passes SIGTERM and SIGHUP on
//   to the command (to every process of it where menu leads its process group, see
//   commandTarget), waits for the interpreter to end and then ends by the same signal.
// - The command stays in menu's process group, so the terminal's job control is the
//   shell's as ever (the command is in the foreground, Ctrl-C and Ctrl-Z reach it and
//   menu together, nothing here hands the foreground to anyone). A group of its own
//   would be the exact set of its processes, but would make menu a shell: giving the
//   terminal's foreground to it and taking it back (SIGTTOU, a background or orphaned
//   menu), a command that touches the terminal before it has the foreground, and
//   Ctrl-Z stopping the command without menu.
// - Resident memory while a command runs: what the next draw rebuilds anyway (the output
//   buffer, the renderer's shadow), the data area above the heap's top (blocks.h) and the
//   stack below the start's frame are given back to the system once the command has
//   started.
#include "commands.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../lib/heap.h"
#include "../host/hosttext.h"
#include "../host/screenmodel.h"
#include "../pc.h"
#include "blocks.h"
#include "companion.h"
#include "signals.h"
#include "tty-device.h"
#include "tty-write.h"

namespace {

enum { stackReleaseSize = 262144 };   // the stack given back below the frame of the start

struct CommandLine {
    char tail[130];
    char *argv[66];
} commandLine;

// Gives back to the system, while a command runs, the memory that the program does not
// need until the next draw: the output buffer (empty once the terminal is handed back),
// the shadow (invalid from then until the repaint rewrites it), the free part of the data
// area and the stack that earlier
// work (the start among it) used below this frame: dead memory. Each comes back as zeroed
// pages when used.
__attribute__((noinline)) void releaseScratch()
{
    memoryGiveBack(heapTop());
#if defined(MADV_DONTNEED) && !defined(__SANITIZE_ADDRESS__)
    // Below the frames of madvise itself (a margin of 1 KB), down to stackReleaseSize:
    // the kernel leaves its guard gap of a megabyte free below the stack, and the part
    // of the range below the stack's mapping is skipped.
    volatile char here = 0;
    uintptr_t page = (uintptr_t)getpagesize();
    uintptr_t top = ((uintptr_t)&here - 1024) & ~(page - 1);
    if (top > stackReleaseSize)
        madvise((void *)(top - stackReleaseSize), stackReleaseSize, MADV_DONTNEED);
#endif
}

// Starts path with argv and our environment; 0 and the child's id, or the error of the
// start. The child's signals are the defaults, except those ignored when this program
// started, which stay ignored; its mask is empty. The signals that this layer catches
// although they were ignored at start (SIGWINCH, SIGCONT) are ignored for the moment of
// the start, all signals blocked meanwhile, so that the child inherits them ignored.
// Not inlined: its frame (the attributes, the signal sets) then lies below the wait for
// the command and is given back with the rest, instead of deepening the frame that waits.
__attribute__((noinline)) int startCommand(const char *path, char **argv, pid_t *pid)
{
    sigset_t all, saved, defaults, empty;
    sigfillset(&all);
    sigemptyset(&empty);
    sigemptyset(&defaults);
    // Set back only what this layer changed (the signals it catches, and SIGPIPE, which
    // it ignores): every other signal is still as the program was given it and passes to
    // the command as it is. Each one set back costs the child a system call.
    for (int s = 1; s < NSIG; ++s)
        if (!signals.ignoredAtStart[s] && (signals.caught[s] || s == SIGPIPE))
            sigaddset(&defaults, s);
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0)
        return error;
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    sigprocmask(SIG_BLOCK, &all, &saved);
    for (int s = 1; s < NSIG; ++s)
        if (signals.ignoredAtStart[s] && signals.caught[s])
            setHandler(s, SIG_IGN);
    error = posix_spawn(pid, path, 0, &attributes, argv, posixCommandEnvironment());
    for (int s = 1; s < NSIG; ++s)
        if (signals.ignoredAtStart[s] && signals.caught[s])
            catchAgain(s);
    sigprocmask(SIG_SETMASK, &saved, 0);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Where the signals that end menu go while a command runs. The interpreter alone is not
// enough: dash stays the parent of what it runs, bash of a pipeline, and those would
// outlive menu. Where menu leads its process group (a job of a shell with job control,
// the leader of a session), the group is menu and what it started: the whole group
// gets the signal, menu's own handler taking its copy as one more note of the same end.
// Elsewhere (a script run without job control, a pipeline that another program leads)
// the group is also its parent's and others': only the interpreter gets it.
pid_t commandTarget(pid_t pid)
{
    return getpgrp() == getpid() ? 0 : pid;
}

// Waits for the child, passing SIGTERM and SIGHUP on to the command. A process of it that
// is stopped would hold the signal until it goes on: SIGCONT follows, as the system
// sends it after the hang-up of a group.
void waitForChild(pid_t pid)
{
    int forwarded = 0;
    for (;;) {
        int status;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return;
        int signal = signals.terminate;
        if (signal != 0 && signal != forwarded) {
            pid_t target = commandTarget(pid);
            kill(target, signal);
            kill(target, SIGCONT);
            forwarded = signal;
        }
        // SIGCHLD (or another signal) wakes the wait up.
        waitForSignal(-1);
    }
}

// The command gets the terminal as the shell would give it: modes as found, colours
// reset, cursor shown, where the PC's cursor is (its output starts there).
void lendTerminal()
{
    if (!terminal.taken)
        return;
    int row = screenModel.cursorRow < screenRows ? screenModel.cursorRow : screenRows - 1;
    int column = screenModel.cursorColumn < screenColumns ? screenModel.cursorColumn : 0;
    giveBack(row, column);
}

// DOS-like error codes for a start that failed.
int16_t dosErrorOf(int error)
{
    switch (error) {
    case ENOENT: return 2;      // file not found
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return 3;   // path not found
    case EMFILE: case ENFILE: return 4;
    case ENOMEM: case EAGAIN: return 8;
    case E2BIG: return 10;
    case ENOEXEC: return 11;    // invalid format
    default: return 5;          // access denied (EACCES, EPERM, a directory, ...)
    }
}

// The words of a DOS command tail: switch + "C " + line runs the line through the
// interpreter's -c; any other tail is split at blanks into arguments.
char **commandArguments(const char *path, const uint8_t *tail)
{
    char switchChar = dosSwitchChar();
    char *text = commandLine.tail;
    char **argv = commandLine.argv;
    size_t count = tail[0];
    if (count > 126)
        count = 126;
    size_t n = 0;
    while (n < count && tail[1 + n] != 0x0D) {
        text[n] = (char)tail[1 + n];
        ++n;
    }
    text[n] = 0;
    int argc = 0;
    argv[argc++] = (char *)path;
    if (n >= 3 && text[0] == switchChar && (text[1] == 'C' || text[1] == 'c') && text[2] == ' ') {
        static char dashC[] = "-c";
        argv[argc++] = dashC;
        // A line from a menu file read as UTF-8 runs with the file's own bytes.
        argv[argc++] = (char *)hostTextOriginal(text + 3);
    } else {
        char *p = text;
        while (*p != 0 && argc < 64) {
            while (*p == ' ' || *p == '\t')
                *p++ = 0;
            if (*p == 0)
                break;
            argv[argc++] = p;
            while (*p != 0 && *p != ' ' && *p != '\t')
                ++p;
        }
    }
    argv[argc] = 0;
    return argv;
}

} // namespace

int16_t runCommand(const char *path, const uint8_t *commandTail)
{
    char **argv = commandArguments(path, commandTail);

    // Interrupt and quit are the command's from the moment the terminal's modes make them
    // keys again: one typed before the command starts must not end menu.
    struct sigaction ignore, oldInt, oldQuit, oldTstp;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    lendTerminal();

    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = signals.caught[SIGTSTP] ? SIG_DFL : SIG_IGN;   // Ctrl-Z stops both together
    sigaction(SIGTSTP, &stop, &oldTstp);

    pid_t pid = 0;
    int error = startCommand(path, argv, &pid);
    releaseScratch();
    if (error == 0) {
        // A Ctrl-Z typed after the terminal was given back but before the command started
        // reached only menu's handler. The terminal sends it to the whole foreground group:
        // sent again to the group (menu and the command share it), it stops the command
        // with menu, as a Ctrl-Z a moment later would; the others had it already.
        if (signals.suspend && signals.caught[SIGTSTP]) {
            signals.suspend = 0;
            kill(0, SIGTSTP);
        }
        waitForChild(pid);
    }

    sigaction(SIGINT, &oldInt, 0);
    sigaction(SIGQUIT, &oldQuit, 0);
    sigaction(SIGTSTP, &oldTstp, 0);
    signals.suspend = 0;
    signals.resume = 0;
    if (signals.terminate != 0)
        dieBy(signals.terminate);
    // The command used the terminal: the next draw takes it back and repaints it all.
    markAllDirty();
    return error == 0 ? 0 : dosErrorOf(error);
}
