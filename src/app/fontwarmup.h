// The desktop's font configuration loaded on a thread of its own while Qt connects to the
// display, so that the window's first font does not wait for it.
#pragma once

#include <thread>

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    // Waits for the thread, which has long ended by the time a window closes.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};
