#include "core/filecopy.h"

#include "core/doKestrinUnit.h"
#include "core/failureside.h"
#include "core/platform/files.h"

namespace filecopy {

namespace {

Result resultOf(bool copied, const platform::CopyControl& control) {
    Result result;
    result.outcome = copied ? Outcome::Copied : Outcome::Failed;
    // The control must be the one the copy ran with, since its recorded failure is read here once
    // that copy has returned.
    if (!copied)
        result.reason = failureside::reasonWithSide(control.failure());
    return result;
}

} // namespace

Result copyIfNew(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control,
                 const std::function<void(bool exists)>& checked) {
    // On a stalled share the existence test can block as long as a read: it belongs to the
    // copy, on whatever thread that runs.
    const platform::EntryKind found = platform::lookUpEntry(target);
    const bool exists = found == platform::EntryKind::File;
    control.setTargetKnownMissing(found == platform::EntryKind::None);
    if (checked)
        checked(exists);
    if (exists) {
        Result result;
        result.outcome = Outcome::TargetExists;
        return result;
    }
    return resultOf(SystemCopyFile(source, target, options, control), control);
}

Result overwrite(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control) {
    return resultOf(BlockCopyFile(source, target, options, control), control);
}

Result copyFile(const std::string& source, const std::string& target,
                const copyrun::RunOptions& options, platform::CopyControl& control) {
    Result result = copyIfNew(source, target, options.copy, control);
    if (result.outcome == Outcome::TargetExists && options.overwriteWithoutAsking)
        result = overwrite(source, target, options.copy, control);
    return result;
}

} // namespace filecopy
