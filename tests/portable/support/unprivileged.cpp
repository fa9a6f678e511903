/*
 * Lets a test running as root act as an unprivileged user, by a command prefix or for an object's
 * lifetime. Without root, nothing is switched.
 */
#include "unprivileged.h"

#include <cstdlib>
#include <grp.h>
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

UnprivilegedRights::UnprivilegedRights() {
    if (!runningAsRoot())
        return;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? std::size_t(count) : 0);
    if (count < 0 || ::getgroups(count, groups.data()) != count) {
        held_ = false;
        return;
    }
    groups_.assign(groups.begin(), groups.end());
    // Set before the calls, so that the destructor also undoes a switch that failed halfway.
    switched_ = true;
    // The user changes last: without root's effective ID the process could no longer drop its
    // groups.
    held_ = ::setgroups(0, nullptr) == 0 && ::setegid(kUnprivilegedId) == 0 &&
            ::seteuid(kUnprivilegedId) == 0;
}

UnprivilegedRights::~UnprivilegedRights() {
    if (!switched_)
        return;
    const std::vector<gid_t> groups(groups_.begin(), groups_.end());
    // User 0 comes back first, since the right to restore the groups depends on it.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(groups.size(), groups.data()) != 0)
        ::abort(); // a test that went on half unprivileged would prove nothing
}

} // namespace testsupport
