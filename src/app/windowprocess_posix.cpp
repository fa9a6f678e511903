#include "app/windowprocess_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace windowprocess {

namespace {

// In the window's process: its end of the pipe to the started process.
int toStarter = -1;
// In the started process: the window's process, for the signals passed on.
volatile pid_t windowProcess = -1;

void tellWindowClosed() {
    static bool told = false;
    if (toStarter < 0 || std::exchange(told, true))
        return;
    // The started process ends now; this one must not be ended with it.
    prctl(PR_SET_PDEATHSIG, 0);
    const char closed = 'c';
    while (write(toStarter, &closed, 1) < 0 && errno == EINTR) {
    }
    // The pipe stays open until this process has really ended: the started process sees its
    // end there. What is written from now on must not keep a reader of the started process's
    // output waiting for this one.
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        close(nothing);
    }
}

void passOn(int signal) {
    if (windowProcess > 0)
        kill(windowProcess, signal);
}

// The window's process's end as the started process's: its status, or its signal again.
int endAs(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return 1;
}

// Reads one byte, or the end once every writer has gone; false on the end.
bool readByte(int fd) {
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return got == 1;
}

// Waits up to `bound` for the pipe's end, which comes when the window's process has ended.
bool endsWithin(int fd, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return !readByte(fd);
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

int runApart(const std::function<int(WindowClosed)>& window) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return window(nullptr);
    const pid_t starter = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return window(nullptr);
    }
    if (child == 0) {
        close(pipeEnds[0]);
        // Until its window has closed, the window ends with the process that was started.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != starter)
            _exit(1);
        toStarter = pipeEnds[1];
        return window(&tellWindowClosed);
    }

    close(pipeEnds[1]);
    windowProcess = child;
    struct sigaction action {};
    action.sa_handler = passOn;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);

    // The window's close, or the window's process's end without one.
    if (readByte(pipeEnds[0]) && !endsWithin(pipeEnds[0], kCloseBound))
        return 0; // left to end when what holds it lets go
    return endAs(child);
}

} // namespace windowprocess
