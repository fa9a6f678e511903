#include "core/failureside.h"

#include "core/platform/files.h"

namespace failureside {

const char* const kSource = "source: ";
const char* const kTarget = "target: ";
const char* const kTargetFolder = "target folder: ";

std::string reasonWithSide(const std::string& source, const std::string& target,
                           const std::string& failure) {
    // Opened a moment after the copy's own open, with the same call: it fails when that one
    // failed. A read that failed midway on a share that went away fails this open too.
    if (!platform::openForReading(source).isOpen())
        return kSource + failure;
    const bool existing = platform::lookUpEntry(target) == platform::EntryKind::File;
    return (existing ? kTarget : kTargetFolder) + failure;
}

} // namespace failureside
