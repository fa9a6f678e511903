// One entry's copy as the run makes it: the job that runs on a copy's thread with what it
// finds out there, and the run's attempt at the entry that owns the job.
#pragma once

#include "core/copyrun.h"
#include "core/doKestrinUnit.h"
#include "core/filelist.h"
#include "core/keepalivecopier.h"
#include "core/overwritedetail.h"
#include "core/platform/keptcopy.h"
#include "core/runoptions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace copyrun {

// A file's paths and what its copy found out on the copy's thread. Held by the jobs
// themselves: an abandoned job may outlive the run's frame.
struct FileJob {
    std::string source;
    std::string target;
    // The run's target folder and what of the entry it takes to make the folders on the way
    // to `target` (a file of a dropped folder), on the copy's thread.
    std::string folder;
    Entry folders;
    CopyOptions options; // as they were when the job was made
    doKestrinUnit::Result result;
    // What an earlier attempt kept, handed to the copy; after it, what this one kept.
    std::unique_ptr<platform::KeptCopy> kept;
    std::int64_t keptBefore = 0; // how much was kept when the attempt began
    // Set on the copy's thread when what was kept was refused because the source changed:
    // the copy began anew.
    std::atomic<bool> begunAnew{false};
    // Set by a copy begun ahead once it has looked at the target: `exists` is valid when
    // `checked` is seen true.
    std::atomic<bool> checked{false};
    bool exists = false;
    // The two files as the existence test found them, for the overwrite question; looked at
    // on the copy's thread, since on a share that hangs a look can block as long as a read.
    overwritedetail::Facts files;
    // Copied while other copies took room on the same disk at the same time.
    bool parallel = false;
};

// One try at copying one entry into one target folder.
struct Attempt {
    FileList::EntryId id;
    std::size_t index; // where the entry stood when last seen
    TargetFolder folder;
    CopyOptions options; // read with the folder, for the job this attempt makes
    std::shared_ptr<FileJob> job;
};

// The job of `entry` copied into `folder` with `options`.
std::shared_ptr<FileJob> jobFor(const Entry& entry, const std::string& folder,
                                const CopyOptions& options);
// The first half of a file's copy: the folders on its way, the existence test, whose answer
// it tells the job as soon as it is known, then the system copy of a new target.
KeepAliveCopier::Job newTargetJob(const std::shared_ptr<FileJob>& job);
// The second half, once an existing target may be rewritten: the block copy in place.
KeepAliveCopier::Job inPlaceJob(const std::shared_ptr<FileJob>& job);

// The entry's target name as the file system compares names: two entries that share it would
// race for the same target.
std::string targetNameKey(const Entry& entry);
bool sameFolder(const TargetFolder& a, const TargetFolder& b);

} // namespace copyrun
