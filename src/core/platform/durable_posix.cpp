/*
 * Makes files durable by syncing whole file systems instead of single files. makeDurable reduces
 * the targets to their folders, and syncFileSystemOf finds each folder's device and syncs it
 * unless that was already done. Both maps last for one call, so a later call syncs again whatever
 * was written since.
 */
#include "core/platform/durable.h"

#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "core/platform/posix_detail.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The file system that holds `folder` synced: empty, or the reason it was not.
std::string syncFileSystemOf(const std::string& folder, std::map<dev_t, std::string>& synced) {
    const int fd = detail::openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        detail::recordFailure(errno);
        return lastFailure();
    }
    File held(fd);
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known) {
        const auto done = synced.find(st.st_dev);
        // A remembered failure is handed back too, so a failed sync is not tried again for another
        // folder on that device.
        if (done != synced.end())
            return done->second;
    }
    std::string failure;
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::Sync, &injected)) {
        detail::recordFailure(injected);
        failure = lastFailure();
    } else if (::syncfs(fd) != 0) {
        detail::recordFailure(errno);
        failure = lastFailure();
    }
    // Without a device number the result is remembered for this folder only, through byFolder.
    if (known)
        synced.emplace(st.st_dev, failure);
    return failure;
}

} // namespace

std::vector<std::string> makeDurable(const std::vector<std::string>& targets) {
    std::vector<std::string> failures;
    failures.reserve(targets.size());
    std::map<dev_t, std::string> synced;
    std::map<std::string, std::string> byFolder;
    for (const std::string& target : targets) {
        const std::string folder = detail::folderOf(target);
        // Ten targets in two folders of one file system normally cost two folder opens and one
        // syncfs.
        auto found = byFolder.find(folder);
        if (found == byFolder.end())
            found = byFolder.emplace(folder, syncFileSystemOf(folder, synced)).first;
        failures.push_back(found->second);
    }
    return failures;
}

} // namespace platform
