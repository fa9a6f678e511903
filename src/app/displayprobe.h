// Whether this process can show a window, found out before any Qt GUI object exists: Qt
// aborts the process when its platform cannot start (an unset or unanswering DISPLAY), and
// the program must end with a message of its own instead.
#pragma once

#include <string>

struct DisplayProbe {
    bool available = false;
    // The platform plugin to ask Qt for; empty leaves the choice to Qt (QT_QPA_PLATFORM).
    std::string platform;
    // Why no window can be shown, for the one-line explanation.
    std::string reason;
};

DisplayProbe probeDisplay();
