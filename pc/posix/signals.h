// Signals and waits: what the handlers note, the pipe that wakes a wait up, the clock.
//
// The handlers only note what came; the layer acts on it in one place (handleSignals,
// tty-device.h), at a point where it is safe to draw and to give the terminal back.
#ifndef PC_POSIX_SIGNALS_H
#define PC_POSIX_SIGNALS_H

#include <signal.h>
#include <stdint.h>

struct PendingSignals {
    volatile sig_atomic_t terminate;   // the signal that ends the program, or 0
    volatile sig_atomic_t resize;
    volatile sig_atomic_t suspend;
    volatile sig_atomic_t resume;      // SIGCONT
    volatile sig_atomic_t continues;   // SIGCONTs so far: a wait that saw one was stopped
    int wakeFds[2];                    // written by the handlers, so that a poll wakes up
    bool caught[NSIG];                 // signals this layer handles (not ignored at start)
    bool ignoredAtStart[NSIG];         // and those found ignored: the commands get them so too
};

extern PendingSignals signals;

// Notes what was ignored at start, then catches SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP,
// SIGCONT, SIGWINCH and SIGCHLD and ignores SIGPIPE.
void installSignals();

// Puts handler (SIG_DFL, SIG_IGN or a function) in place for signal, without SA_RESTART.
void setHandler(int signal, void (*handler)(int));
// Puts this layer's handler back for signal, after it was set otherwise for a while.
void catchAgain(int signal);

// Sets signal back to its default action and lets it through: it acts at once, and
// this returns only when that action does not end the process (a stop, after SIGCONT).
void raiseAsDefault(int signal);

// Waits for fd to be readable, for a signal or for timeoutMs (-1: no limit). Returns
// 1 readable, 0 timed out, -1 woken by a signal (the caller looks at the flags).
int waitReadable(int fd, int timeoutMs);
// As waitReadable, for what is left of a wait that counts only the time spent waiting:
// that time is taken off *leftNs, except where the program was stopped meanwhile (a
// SIGCONT came), which is then -1 as a signal. With nothing left, one look at fd.
int waitReadableCounted(int fd, int64_t *leftNs);
// Waits for a signal or for timeoutMs (-1: no limit).
void waitForSignal(int timeoutMs);

// The monotonic clock in nanoseconds, and the time of day.
int64_t nowNs();
void readRealTime(struct timespec *t);
// Milliseconds left until deadline (a nowNs value), rounded up; 0 when it has passed.
int msUntil(int64_t deadline);

#endif
