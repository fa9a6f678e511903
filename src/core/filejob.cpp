#include "core/filejob.h"

#include "core/folderwalk.h"
#include "core/pathnames.h"
#include "core/platform/names.h"

#include <utility>

namespace copyrun {

namespace {

// The folders a file of a dropped tree goes into come first; an empty folder's entry is
// copied once its folder is made.
bool makeFolders(FileJob& job, doKestrinUnit::Result* result) {
    std::string reason;
    if (folderwalk::makeTargetFolders(job.folder, job.folders, &reason)) {
        result->outcome = doKestrinUnit::Outcome::Copied;
        return true;
    }
    result->outcome = doKestrinUnit::Outcome::Failed;
    result->reason = std::move(reason);
    return false;
}

// Runs one half of a file's copy with what the file keeps going in and out.
template <typename Half>
bool runHalf(FileJob& job, platform::CopyControl& control, const Half& half) {
    control.keep(std::move(job.kept));
    control.onBegunAnew([&job] { job.begunAnew.store(true, std::memory_order_release); });
    job.result = half(job.source, job.target, job.options, control);
    control.onBegunAnew(nullptr);
    job.kept = control.takeKept();
    return job.result.outcome == doKestrinUnit::Outcome::Copied;
}

} // namespace

std::shared_ptr<FileJob> jobFor(const Entry& entry, const std::string& folder,
                                const CopyOptions& options) {
    auto job = std::make_shared<FileJob>();
    job->source = entry.source;
    job->target = pathnames::targetPathFor(folder, targetNameOf(entry));
    if (!entry.targetName.empty()) {
        job->folder = folder;
        job->folders.source = entry.source;
        job->folders.targetName = entry.targetName;
        job->folders.isFolder = entry.isFolder;
    }
    job->options = options;
    return job;
}

KeepAliveCopier::Job newTargetJob(const std::shared_ptr<FileJob>& job) {
    return [job](platform::CopyControl& control) {
        if (!job->folders.targetName.empty() &&
            (!makeFolders(*job, &job->result) || job->folders.isFolder)) {
            job->exists = false;
            job->checked.store(true, std::memory_order_release);
            control.reportTargetChecked();
            return job->result.outcome == doKestrinUnit::Outcome::Copied;
        }
        return runHalf(*job, control,
                       [&job](const std::string& source, const std::string& target,
                              const CopyOptions& options, platform::CopyControl& copyControl) {
                           return doKestrinUnit::copyIfNew(
                               source, target, options, copyControl, [&](bool exists) {
                                   if (exists)
                                       job->files = overwritedetail::factsOf(source, target);
                                   job->exists = exists;
                                   job->checked.store(true, std::memory_order_release);
                                   copyControl.reportTargetChecked();
                               });
                       });
    };
}

KeepAliveCopier::Job inPlaceJob(const std::shared_ptr<FileJob>& job) {
    return [job](platform::CopyControl& control) {
        return runHalf(*job, control, doKestrinUnit::overwrite);
    };
}

std::string targetNameKey(const Entry& entry) {
    return platform::nameKey(targetNameOf(entry));
}

bool sameFolder(const TargetFolder& a, const TargetFolder& b) {
    return a.path == b.path && a.exact == b.exact;
}

} // namespace copyrun
