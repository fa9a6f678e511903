// The decision a system copy waits for before it names its new file; the same on every system.
#include "core/platform/files.h"

namespace platform {

namespace {
thread_local const std::function<bool()>* namingGate = nullptr;
} // namespace

void confirmNamingWith(const std::function<bool()>* mayName) {
    namingGate = mayName;
}

namespace detail {

bool namingConfirmed() {
    return namingGate == nullptr || (*namingGate)();
}

} // namespace detail

} // namespace platform
