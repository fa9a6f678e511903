/*
 * Forks children for tests and turns the way they end into an answer. In runInChild the child
 * takes on its limits step by step, leaves with a status of its own when a step fails, and
 * otherwise gives the body's answer as exit status 0 or 1. The parent waits for that status, and
 * reasonOf puts it into words. StartedProgram executes another program instead; its methods share
 * pid_, ended_ and status_, so that the end is collected once and its status stays readable.
 */
#include "childprocess.h"

#include "unprivileged.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// The child's exit statuses besides the body's answer (0 true, 1 false).
constexpr int kNoLimit = 2;
constexpr int kNoSwitch = 3;
constexpr int kStillRoot = 4;
constexpr int kOrphaned = 5;

bool setFileSizeLimit(std::uint64_t bytes) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets liftFileSizeLimit
    // raise the soft one again, even after the change to an unprivileged user.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}

bool becomeUnprivileged() {
    // The order matters: setgroups and setgid need root's rights, which setuid gives up for good,
    // so the user changes last.
    if (runningAsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                            ::setuid(kUnprivilegedId) != 0))
        return false;
    return true;
}

std::string reasonOf(int status) {
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case 1:
            return "the body's checks failed in the child";
        case kNoLimit:
            return "could not set the file-size limit";
        case kNoSwitch:
            return "could not switch to the unprivileged user";
        case kStillRoot:
            return "the child still had root's rights: the case would prove nothing";
        case kOrphaned:
            return "the test ended before its child began";
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "the child ran out of time: it hung";
    return "the child did not finish normally";
}

} // namespace

bool runInChild(const ChildOptions& options, const std::function<bool()>& body,
                std::string* error) {
    // Taken before the fork, so that the child can compare it with getppid(): a child whose parent
    // has died is handed to another process and sees a different number.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error)
            *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // _exit: the child must not run the parent's test framework clean-up.
        std::signal(SIGALRM, SIG_DFL);
        ::alarm(options.timeLimitSeconds);
        if (options.fileSizeLimit && !setFileSizeLimit(*options.fileSizeLimit))
            ::_exit(kNoLimit);
        if (options.unprivileged) {
            if (!becomeUnprivileged())
                ::_exit(kNoSwitch);
            if (::geteuid() == 0)
                ::_exit(kStillRoot);
        }
        // Set last: a change of user clears it. A parent gone before this leaves no one to
        // wait for the child either.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(kOrphaned);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (error)
                *error = "waiting for the child failed";
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (error)
        *error = reasonOf(status);
    return false;
}

bool liftFileSizeLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

StartedProgram::StartedProgram(const std::vector<std::string>& command,
                               const std::vector<std::string>& environment) {
    // Both arrays hold pointers into the caller's strings and into environ. They are complete
    // before the fork, so the child has nothing left to allocate and only calls execve or _exit.
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.push_back(*variable);
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execve(arguments[0], arguments.data(), variables.data());
        ::_exit(127);
    }
}

StartedProgram::~StartedProgram() {
    // hasEnded() collects a program that is already gone, so the kill can't hit a process number
    // that the system has given out again.
    if (pid_ > 0 && !hasEnded()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

bool StartedProgram::hasEnded() {
    if (pid_ <= 0 || ended_)
        return true;
    // With WNOHANG, waitpid returns 0 while the program runs. Once it returns the pid, status_ is
    // filled and the number is free again, so ended_ stops later calls from waiting for it.
    ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
}

int StartedProgram::exitStatus(unsigned timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!hasEnded()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A program that execve could not start shows as 127; one ended by a signal gives -1.
    return pid_ > 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

} // namespace testsupport
