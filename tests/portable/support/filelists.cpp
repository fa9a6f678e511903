/*
 * Sets up a copy run's list through the list's own assign and setStatus.
 */
#include "filelists.h"

#include <algorithm>

namespace filelists {

bool statusFromWord(const std::string& word, copyrun::Status* status) {
    using copyrun::Status;
    // Compares with the words statusWord gives, so no second table of words has to be kept in
    // step.
    for (Status candidate :
         {Status::Waiting, Status::Copying, Status::Done, Status::Error, Status::Exists}) {
        if (word == copyrun::statusWord(candidate)) {
            *status = candidate;
            return true;
        }
    }
    return false;
}

void assignSources(copyrun::FileList& list, const std::vector<std::string>& sources) {
    std::vector<copyrun::Entry> entries(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        entries[i].source = sources[i];
    list.assign(std::move(entries));
}

void assignStatuses(copyrun::FileList& list, const std::vector<copyrun::Status>& statuses) {
    // Three statuses for two entries set two; one status for two entries leaves the second alone.
    const std::size_t n = std::min(statuses.size(), list.size());
    for (std::size_t i = 0; i < n; ++i)
        list.setStatus(i, statuses[i]);
}

} // namespace filelists
