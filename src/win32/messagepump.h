// The window thread's ways of handling events: the message loop, the pending events a run
// lets through between files, and the wait while a file copies on the copy's thread, which
// dispatches every message at once (input is taken when it is made).
#pragma once

#include <windows.h>

#include <functional>

class MessagePump {
public:
    // Sees each message before it is translated and dispatched; true when it used it up.
    using PreTranslate = std::function<bool(const MSG&)>;

    explicit MessagePump(PreTranslate preTranslate);
    ~MessagePump();
    MessagePump(const MessagePump&) = delete;
    MessagePump& operator=(const MessagePump&) = delete;

    // Dispatches until WM_QUIT; its exit code.
    int run();
    // Dispatches every message already waiting and returns when none is left.
    void handlePending();
    // Wakes `waitUntil`; from any thread.
    void wake();
    // Dispatches every message until `ended` is true, and calls `tick` about every `tickMs`
    // meanwhile; `ended` is looked at again after each message and at least every `tickMs`.
    // A wake() that comes after the wait has ended only makes the next wait look once more.
    void waitUntil(const std::function<bool()>& ended, const std::function<void()>& tick,
                   DWORD tickMs);

private:
    void dispatch(MSG& message);
    bool takeQuit(const MSG& message);

    PreTranslate preTranslate_;
    HANDLE wakeEvent_;
};
