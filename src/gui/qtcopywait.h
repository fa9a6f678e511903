// How the Qt window waits while a file copies on the copy's thread: in an event loop that
// repaints and answers the window manager but takes no user input, so that clicks and keys
// reach the window between files, as the run expects them.
#pragma once

#include "core/keepalivecopier.h"

#include <QObject>
#include <memory>

class QEventLoop;

class QtCopyWait : public copyrun::CopyWait {
public:
    QtCopyWait();
    ~QtCopyWait() override;

    void wakeFromCopy() override;
    void waitForCopy(const std::function<bool()>& ended,
                     const std::function<void()>& showProgress) override;

private:
    std::unique_ptr<QObject> waker_; // lives on the window's thread; ends the wait
    QEventLoop* loop_ = nullptr;     // the wait in progress, if any
};
