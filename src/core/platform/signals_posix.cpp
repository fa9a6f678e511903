#include "core/platform/signals.h"

#include <csignal>

namespace platform {

namespace {

// A handler that does nothing, rather than SIG_IGN: an ignored signal stays ignored in the
// programs this one starts (a browser for a link, say), a handler does not.
void noticeOnly(int) {}

void failInsteadOfEnding(int signal) {
    struct sigaction action {};
    action.sa_handler = noticeOnly;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void turnSignalsIntoFailures() {
    failInsteadOfEnding(SIGXFSZ);
    failInsteadOfEnding(SIGPIPE);
}

} // namespace platform
