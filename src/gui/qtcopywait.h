// How the Qt window waits while a file copies on the copy's thread: in an event loop that
// repaints, answers the window manager and takes the user's input when it is made. The run
// finds its entry again after every wait, so a click, a key or a drop may change the list.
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
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override;

private:
    std::unique_ptr<QObject> waker_; // lives on the window's thread; ends the wait
    QEventLoop* loop_ = nullptr;     // the wait in progress, if any
};
