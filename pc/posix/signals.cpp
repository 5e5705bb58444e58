// Signals and waits.
//
// - Signals: SIGTERM, SIGHUP, SIGINT and SIGQUIT (Ctrl-C typed is a key, so these come
//   from kill or the terminal going away) give the terminal back and end the program
//   by the same signal, so the shell sees what killed it. Signals ignored at start
//   (nohup, a background job) stay ignored. SIGTSTP gives the terminal back and stops;
//   SIGCONT takes it back and repaints from the model; SIGWINCH repaints at once, also
//   while the title draws or the program waits for a key. (What each does is in
//   handleSignals, tty-device.cpp; here they are only noted.)
// - Every wait (for a byte, for a pipe, for the pacer, for a command) polls the wake-up
//   pipe beside what it waits for, so a signal is acted on at once. The handlers have no
//   SA_RESTART: a blocked call comes back to look at the flags.
// - The clocks are read by system call: the C library's fast path reads the kernel's
//   shared clock page, which would then stay resident for the program's life (and while
//   a command runs).
#include "signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

PendingSignals signals;

namespace {

void onSignal(int signal)
{
    int saved = errno;
    switch (signal) {
    case SIGWINCH: signals.resize = 1; break;
    case SIGTSTP: signals.suspend = 1; break;
    case SIGCONT:
        signals.resume = 1;
        signals.continues = signals.continues + 1;
        break;
    case SIGCHLD: break;
    default: signals.terminate = signal; break;
    }
    if (signals.wakeFds[1] >= 0) {
        char byte = 0;
        ssize_t ignored = write(signals.wakeFds[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void drainWake()
{
    char bytes[64];
    while (read(signals.wakeFds[0], bytes, sizeof bytes) > 0) {
    }
}

void catchSignal(int signal)
{
    struct sigaction old;
    sigaction(signal, 0, &old);
    if (old.sa_handler == SIG_IGN && signal != SIGCHLD && signal != SIGWINCH &&
        signal != SIGCONT)
        return;
    signals.caught[signal] = true;
    setHandler(signal, onSignal);
}

void readClock(clockid_t clock, struct timespec *t)
{
#ifdef SYS_clock_gettime
    syscall(SYS_clock_gettime, clock, t);
#else
    clock_gettime(clock, t);
#endif
}

} // namespace

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a blocked call comes back to look at the flags
    sigaction(signal, &action, 0);
}

void catchAgain(int signal)
{
    setHandler(signal, onSignal);
}

void installSignals()
{
    if (pipe(signals.wakeFds) != 0) {
        signals.wakeFds[0] = -1;
        signals.wakeFds[1] = -1;
    } else {
        for (int fd : signals.wakeFds) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    // Before anything here changes them: nohup's and the shell's choices for the commands.
    // SIGCHLD is not passed on (an ignored SIGCHLD changes what a wait does).
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction old;
        if (s != SIGCHLD && sigaction(s, 0, &old) == 0)
            signals.ignoredAtStart[s] = old.sa_handler == SIG_IGN;
    }
    // A reader gone from a pipe is a failed write, not the end of the program.
    setHandler(SIGPIPE, SIG_IGN);
    int handled[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGCHLD};
    for (int s : handled)
        catchSignal(s);
}

void raiseAsDefault(int signal)
{
    setHandler(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, 0);
    raise(signal);
}

int waitReadable(int fd, int timeoutMs)
{
    struct pollfd fds[2];
    fds[0].fd = fd;
    fds[0].events = POLLIN;
    fds[0].revents = 0;
    fds[1].fd = signals.wakeFds[0];
    fds[1].events = POLLIN;
    fds[1].revents = 0;
    int n = poll(fds, 2, timeoutMs);
    if (n < 0)
        return -1;
    if (fds[1].revents != 0) {
        drainWake();
        return -1;
    }
    if (n == 0)
        return 0;
    return 1;
}

// A wait for the rest of a key's sequence must not run out while the program was not
// waiting: stopped (the clock goes on meanwhile), or repainting and blocked in a write
// to a terminal that takes nothing, outside this call. The time spent in the poll is
// all that counts, and that of a poll in which the program was stopped counts nothing.
int waitReadableCounted(int fd, int64_t *leftNs)
{
    int64_t left = *leftNs;
    int timeoutMs = left <= 0 ? 0 : (int)((left + 999999) / 1000000);
    sig_atomic_t continues = signals.continues;
    int64_t start = nowNs();
    int ready = waitReadable(fd, timeoutMs);
    if (signals.continues != continues)
        return ready == 1 ? 1 : -1;
    int64_t spent = nowNs() - start;
    *leftNs = left - spent;
    if (ready == 0)
        *leftNs = 0;
    return ready;
}

void waitForSignal(int timeoutMs)
{
    struct pollfd fd;
    fd.fd = signals.wakeFds[0];
    fd.events = POLLIN;
    fd.revents = 0;
    if (poll(&fd, 1, timeoutMs) > 0)
        drainWake();
}

int64_t nowNs()
{
    struct timespec t;
    readClock(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

void readRealTime(struct timespec *t)
{
    readClock(CLOCK_REALTIME, t);
}

int msUntil(int64_t deadline)
{
    int64_t left = deadline - nowNs();
    return left <= 0 ? 0 : (int)((left + 999999) / 1000000);
}
