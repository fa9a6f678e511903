#include "core/failureside.h"

#include "core/platform/files.h"

namespace failureside {

const char* const kSource = "source: ";
const char* const kTarget = "target: ";
const char* const kTargetFolder = "target folder: ";

std::string reasonWithSide(const std::string& source, const std::string& target,
                           const std::string& failure) {
    // A read that failed midway is the source's, whatever its file now answers. Else the source
    // is opened a moment after the copy's own open, with the same call: it fails when that one
    // failed.
    if (platform::lastFailureWasARead() || !platform::openForReading(source).isOpen())
        return kSource + failure;
    const bool existing = platform::lookUpEntry(target) == platform::EntryKind::File;
    return (existing ? kTarget : kTargetFolder) + failure;
}

} // namespace failureside
