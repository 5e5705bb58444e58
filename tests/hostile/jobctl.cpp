// A shell's job control, and no more, for the tests of Ctrl-Z and fg:
//
//     hostile_jobctl NOTES PROGRAM [ARGUMENT...]
//
// Runs PROGRAM as a foreground job in a process group of its own on this session's
// terminal. When the job stops, the terminal goes back to this process, as a shell
// takes it back, and the job waits until this process gets SIGUSR1 (the test's `fg`):
// then the job gets the terminal again and SIGCONT. Each step is a line appended to
// NOTES: "pid N" (the job's process), "stopped SIGNAL", "continued", and at the end
// "exit STATUS" or "signal NUMBER"; this process then ends the same way.
//
// A job stopped by Ctrl-Z must not be in an orphaned process group, where the system
// discards the stop: this process, its parent in another group of the same session,
// is what keeps it from being one.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static const char *notesPath;

static void note(const char *format, long value)
{
    char line[64];
    int length = snprintf(line, sizeof line, format, value);
    int fd = open(notesPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line, (size_t)length);
        (void)ignored;
        close(fd);
    }
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s NOTES PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    notesPath = argv[1];
    // Giving the terminal to a group while this one is in the background.
    signal(SIGTTOU, SIG_IGN);
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old);

    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0)
        return 2;
    pid_t job = fork();
    if (job < 0)
        return 2;
    if (job == 0) {
        // Not before the terminal is the job's: its first look at the terminal from
        // the background would stop it.
        setpgid(0, 0);
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
        }
        signal(SIGTTOU, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(0, job);
    note("pid %ld\n", (long)job);
    close(gate[0]);
    close(gate[1]);

    for (;;) {
        int status;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(0, getpgrp());
            note("stopped %ld\n", (long)WSTOPSIG(status));
            int got;
            while (sigwait(&usr1, &got) != 0) {
            }
            tcsetpgrp(0, job);
            note("continued\n", 0L);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFEXITED(status)) {
            note("exit %ld\n", (long)WEXITSTATUS(status));
            return WEXITSTATUS(status);
        }
        if (WIFSIGNALED(status)) {
            note("signal %ld\n", (long)WTERMSIG(status));
            return 128 + WTERMSIG(status);
        }
    }
}
