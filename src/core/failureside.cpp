/*
 * Puts the failing side's prefix before a copy's failure reason, so a full target reads "target:
 * No space left on device".
 */
#include "core/failureside.h"

namespace failureside {

const char* const kSource = "source: ";
const char* const kTarget = "target: ";
const char* const kTargetFolder = "target folder: ";

std::string reasonWithSide(const platform::CopyFailure& failure) {
    switch (failure.side) {
    case platform::FailedSide::Source:
        return kSource + failure.reason;
    case platform::FailedSide::Target:
        return kTarget + failure.reason;
    case platform::FailedSide::TargetFolder:
        return kTargetFolder + failure.reason;
    case platform::FailedSide::None:
        break;
    }
    // None, or a value no case names, ends here: the reason goes out bare.
    return failure.reason;
}

} // namespace failureside
