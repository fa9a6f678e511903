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

void QtCopyWait::keepAliveUntil(const std::function<bool()>& ended,
                                const std::function<void()>& showProgress) {
    // A wait inside a handler that runs during another wait (a dialog opened meanwhile)
    // keeps the outer one to end later.
    QEventLoop* const outer = loop_;
    QEventLoop loop;
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, [&] {
        showProgress();
        // A pause between passes ends by itself when its time is up.
        if (ended())
            loop.quit();
    });
    progressTimer.start(copyrun::KeepAliveCopier::kProgressIntervalMs);
    loop_ = &loop;
    if (!ended())
        loop.exec();
    // An application that is quitting ends every event loop at once (so does a wake meant
    // for an earlier wait); the wait goes on handling events without one until it has ended.
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    loop_ = outer;
}
