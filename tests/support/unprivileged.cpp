/*
 * Tells whether the tests hold root's rights, and hands files and commands to the unprivileged
 * user only then.
 */
#include "unprivileged.h"

#include <QFile>

#include <unistd.h>

namespace testsupport {

bool runningAsRoot() {
    return ::geteuid() == 0;
}

bool giveToUnprivileged(const QString& path) {
    return !runningAsRoot() ||
           ::chown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId) == 0;
}

std::vector<std::string> unprivilegedCommandPrefix() {
    if (!runningAsRoot())
        return {};
    const std::string id = std::to_string(kUnprivilegedId);
    // Root's supplementary groups would survive the change of ids and could still grant access.
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

} // namespace testsupport
