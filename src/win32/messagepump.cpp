#include "win32/messagepump.h"

MessagePump::MessagePump(PreTranslate preTranslate)
    : preTranslate_(std::move(preTranslate)),
      wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

MessagePump::~MessagePump() {
    CloseHandle(wakeEvent_);
}

void MessagePump::dispatch(MSG& message) {
    if (preTranslate_ && preTranslate_(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// A quit taken from the queue inside a run is put back, so that the message loop ends once
// the run has returned to it.
bool MessagePump::takeQuit(const MSG& message) {
    if (message.message != WM_QUIT)
        return false;
    PostQuitMessage(static_cast<int>(message.wParam));
    return true;
}

int MessagePump::run() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        dispatch(message);
    return static_cast<int>(message.wParam);
}

void MessagePump::handlePending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (takeQuit(message))
            return;
        dispatch(message);
    }
}

void MessagePump::wake() {
    SetEvent(wakeEvent_);
}

// Every message is dispatched at once, input too: a click, a key or a close request acts
// while the file copies, and the run finds its entry again after each call into the window.
// A flood of messages still leaves `ended` and `tick` their turn.
void MessagePump::waitUntil(const std::function<bool()>& ended, const std::function<void()>& tick,
                            DWORD tickMs) {
    DWORD lastTick = GetTickCount();
    bool quit = false;
    while (!ended()) {
        MsgWaitForMultipleObjectsEx(1, &wakeEvent_, tickMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message{};
        while (!ended() && GetTickCount() - lastTick < tickMs &&
               PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Kept back until the file has ended: the run decides what follows.
                quit = true;
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            dispatch(message);
        }
        if (quit) {
            // Only the copy's end can end this wait now; sent messages still get answers.
            while (!ended()) {
                MsgWaitForMultipleObjects(1, &wakeEvent_, FALSE, tickMs, QS_SENDMESSAGE);
                PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            return;
        }
        if (GetTickCount() - lastTick >= tickMs && !ended()) {
            lastTick = GetTickCount();
            if (tick)
                tick();
        }
    }
}
