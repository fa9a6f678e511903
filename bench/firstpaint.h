// Time from a program's start to the first paint of any of its windows on the X server of
// DISPLAY, seen from outside the program: every window made on the screen gets a DAMAGE
// object before it can be mapped, and the first drawing into one of them ends the clock.
#pragma once

#include <string>
#include <vector>

namespace firstpaint {

class Watcher {
public:
    // Gives up (benchtools::fail) when there is no display or it has no DAMAGE extension.
    Watcher();
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Starts the command in `folder` with QT_QPA_PLATFORM=xcb, waits for its first paint, then
    // ends it (SIGTERM) and waits for it. Milliseconds, or a negative value when it ended or
    // stayed unpainted for 20 s.
    double millisecondsToFirstPaint(const std::vector<std::string>& command,
                                    const std::string& folder);

private:
    struct Connection;
    Connection* x_;
};

} // namespace firstpaint
