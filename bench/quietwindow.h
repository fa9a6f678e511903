// A window for the benchmarks that drive the core's copy run directly: it shows nothing,
// answers every question with yes, and waits for a copy on a condition variable without a
// tick of its own, so that only the copies are measured.
#pragma once

#include "core/copyrun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace benchtools {

class QuietWindow : public copyrun::RunWindow {
public:
    std::string folder;
    bool repeat = true;
    int eventRounds = 0; // how often the run handed the window its events

    copyrun::RunOptions runOptions() override { return {true, repeat, {}}; }
    copyrun::TargetFolder targetFolder() override { return {folder, true}; }
    void showMessage(const std::string& text, const std::string&) override {
        fail("the run showed a message: " + text);
    }
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    void handlePendingEvents() override { ++eventRounds; }
    void followEntry(std::size_t) override {}
    void showRunState(copyrun::RunState) override {}
    void closeWindow() override {}
    void wakeFromCopy() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        wake_.notify_all();
    }
    void keepAliveUntil(const std::function<bool()>& ended, const std::function<void()>&) override {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended()) {
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return woken_; });
            woken_ = false;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

} // namespace benchtools
