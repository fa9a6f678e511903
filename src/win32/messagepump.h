// The window thread's ways of handling events: the message loop, the pending events a run
// lets through between files, and the wait while a file copies on the copy's thread, which
// dispatches only paints, posted and sent messages (the user's clicks and keys wait for the
// file's end; the desktop's requests and repaints do not).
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
    // Dispatches paints, posted and sent messages until `ended` is true, and calls `tick`
    // about every `tickMs` meanwhile.
    void waitUntil(const std::function<bool()>& ended, const std::function<void()>& tick,
                   DWORD tickMs);

private:
    void dispatch(MSG& message);
    bool takeQuit(const MSG& message);

    PreTranslate preTranslate_;
    HANDLE wakeEvent_;
};
