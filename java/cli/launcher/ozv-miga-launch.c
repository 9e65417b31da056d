/*
 * Starts a program of the command line so that it cannot outlive the JVM that started it.
 *
 *   ozv-miga-launch PARENT_PID PROGRAM [ARG]...
 *
 * The launcher makes a session of its own (so that the terminal's Ctrl-C reaches only the
 * JVM, which ends the programs itself), forks the program into that session and stays as its
 * parent, watching two things:
 *   - its own parent: once it is no longer PARENT_PID (the JVM died, even by kill -9, and the
 *     launcher was handed to another process), it kills the whole session's process group,
 *     the program and everything the program started;
 *   - SIGTERM or SIGINT: the JVM ending the program; it kills the process group the same way.
 * The program itself also has PR_SET_PDEATHSIG set to SIGKILL, so that it dies with the
 * launcher however the launcher ends. (The launcher does not set it on itself: the kernel
 * sends it when the *thread* that forked the launcher ends, and a JVM thread may end long
 * before the run does.)
 *
 * The launcher exits with the program's status, or with 128 + the signal that ended it, as a
 * shell reports it. It exits with 127 when the program cannot be executed, with the reason on
 * standard error.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void kill_group(void) {
    /* The launcher is the group's leader: this ends it too. */
    kill(0, SIGKILL);
    _exit(137);
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: ozv-miga-launch PARENT_PID PROGRAM [ARG]...\n");
        return 2;
    }
    char *end = NULL;
    long parent = strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || parent <= 0) {
        fprintf(stderr, "ozv-miga-launch: '%s' is not a process id\n", argv[1]);
        return 2;
    }
    /* Started by a JVM that has already died: nothing to start. */
    if (getppid() != (pid_t)parent) return 137;
    /* Fails only when the launcher already leads a process group, where it stays. */
    (void)setsid();

    /* The signals are taken by sigtimedwait below, never by a handler. */
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGINT);
    sigaddset(&watched, SIGHUP);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &watched, &before);

    pid_t launcher = getpid();
    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "ozv-miga-launch: cannot fork: %s\n", strerror(errno));
        return 127;
    }
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &before, NULL);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != launcher) _exit(137);
        execvp(argv[2], argv + 2);
        fprintf(stderr, "ozv-miga-launch: cannot execute %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    /* The program's standard input and output are its own: their ends close when it ends. */
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        if (null > 1) close(null);
    }

    /* Waits for the program, and looks at the JVM every 50 ms meanwhile. */
    struct timespec pause = {0, 50 * 1000 * 1000};
    for (;;) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        } else if (done < 0 && errno != EINTR) {
            return 127;
        }
        if (getppid() != (pid_t)parent) kill_group();
        int received = sigtimedwait(&watched, NULL, &pause);
        if (received == SIGTERM || received == SIGINT || received == SIGHUP) kill_group();
    }
}
