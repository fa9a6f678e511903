#include "unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool runningAsRoot() {
    return ::geteuid() == 0;
}

bool runUnprivileged(const std::function<bool()>& body, std::string* error) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error)
            *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        if (runningAsRoot()) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                ::setuid(kUnprivilegedId) != 0)
                ::_exit(3);
        }
        // _exit: the child must not run the parent's test framework clean-up.
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1)
        return WEXITSTATUS(status) == 0;
    if (error)
        *error = WIFEXITED(status) && WEXITSTATUS(status) == 3
                     ? "could not switch to the unprivileged user"
                     : "the unprivileged child did not finish normally";
    return false;
}

bool giveToUnprivileged(const std::string& path) {
    return !runningAsRoot() || ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

std::vector<std::string> unprivilegedCommandPrefix() {
    if (!runningAsRoot())
        return {};
    const std::string id = std::to_string(kUnprivilegedId);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

} // namespace testsupport
