// Runs one file copy at a time on a thread of its own, while the window's thread waits in an
// event loop that takes no user input. The window thus repaints and answers the window
// manager during a copy however long a single read blocks, and the user's clicks, keys and
// close requests still reach it only once the copy is done, as they did when the copy
// blocked the window's thread.
#pragma once

#include "core/doKestrinUnit.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QEventLoop;

class CopyOnWorker {
public:
    // One file's work; told where to report its progress. Runs on the worker thread, so it
    // must touch nothing of the window.
    using Job = std::function<bool(const CopyProgress& progress)>;
    // Called on the window's thread, every kProgressInterval while a job runs that long.
    using ProgressView = std::function<void(std::int64_t copied, std::int64_t total)>;

    static constexpr int kProgressIntervalMs = 50;

    struct Outcome {
        bool succeeded = false;
        std::string failure; // LastCopyFailure() on the worker right after a failed job
    };

    // The thread starts here and serves every job until the object goes: one thread for a
    // whole run, not one per file.
    CopyOnWorker();
    ~CopyOnWorker();
    CopyOnWorker(const CopyOnWorker&) = delete;
    CopyOnWorker& operator=(const CopyOnWorker&) = delete;

    // Runs `job` on the worker and returns when it has ended. Meanwhile the calling thread
    // handles everything except user input: repaints, the window manager's ping, timers and
    // posted events. Not reentrant: a job never runs while another one waits.
    Outcome run(const Job& job, const ProgressView& showProgress = nullptr);

private:
    struct Shared;
    void waitInEventLoop(const ProgressView& showProgress);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> waker_; // lives on the window's thread; ends the wait
    QEventLoop* loop_ = nullptr;     // the wait in progress, if any
};
