#include "unprivileged.h"

#include <unistd.h>

namespace testsupport {

bool runningAsRoot() {
    return ::geteuid() == 0;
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
