#include "gui/qtcopywait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

QtCopyWait::QtCopyWait() : waker_(new QObject) {}

QtCopyWait::~QtCopyWait() = default;

void QtCopyWait::wakeFromCopy() {
    // Posted to an object of the window's thread: the wait ends there.
    QMetaObject::invokeMethod(
        waker_.get(),
        [this] {
            if (loop_)
                loop_->quit();
        },
        Qt::QueuedConnection);
}

void QtCopyWait::waitForCopy(const std::function<bool()>& ended,
                             const std::function<void()>& showProgress) {
    QEventLoop loop;
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, [&showProgress] { showProgress(); });
    progressTimer.start(copyrun::KeepAliveCopier::kProgressIntervalMs);
    loop_ = &loop;
    if (!ended())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // An application that is quitting ends every event loop at once; the wait goes on
    // handling events without one until the copy has ended.
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    loop_ = nullptr;
}
