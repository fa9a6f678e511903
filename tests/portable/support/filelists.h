// Filling a copy run's file list as a test sets it up: sources by name, status words by text.
// The program itself fills the list only from whole selections (FileList::assign).
#pragma once

#include "core/filelist.h"

#include <string>
#include <vector>

namespace filelists {

// The status a word stands for ("waiting", "copy ...", "done", "error", "exists"); false,
// with `status` untouched, for any other text.
bool statusFromWord(const std::string& word, copyrun::Status* status);

// The sources replace the list, each a new entry showing "waiting".
void assignSources(copyrun::FileList& list, const std::vector<std::string>& sources);
// The statuses go to the entries in order, as far as both reach; each drops the entry's
// reason and progress.
void assignStatuses(copyrun::FileList& list, const std::vector<copyrun::Status>& statuses);

} // namespace filelists
