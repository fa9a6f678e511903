// How the process meets the signals that a copy can provoke.
#pragma once

namespace platform {

// A write past the file-size limit (SIGXFSZ) and a write into a pipe nobody reads any more
// (SIGPIPE) end the process by default. After this call they make only that write fail
// (EFBIG, EPIPE), so that a copy reports them like any other failure, and a closed standard
// output cannot turn a finished copy into a crash. Programs started later get the default
// behaviour back. Called once, at the start.
void turnSignalsIntoFailures();

} // namespace platform
