// The window's accelerator letters, looked up as the stored layout orders them: in creation
// order, labels first, the first control whose text carries the letter and that can take
// the focus acts. The system's dialog manager (IsDialogMessage) orders them otherwise: it
// would let Alt+S press "Stop" during a run instead of "Select Files".
#pragma once

#include <windows.h>

#include <vector>

class ClassicAccelerators {
public:
    enum class Kind { Label, Button, CheckBox };

    // Controls are added in the window's creation order. A label names the control its
    // letter focuses.
    void add(HWND control, Kind kind, HWND buddy = nullptr);

    // Handles a key message before it is translated: Alt with a letter, or the letter alone
    // while a button or check box has the focus. True when it acted (the key is then used up).
    bool handleKey(const MSG& message);

private:
    struct Entry {
        HWND control;
        Kind kind;
        HWND buddy;
    };
    const Entry* targetFor(char letter) const;
    static void trigger(const Entry& entry);

    std::vector<Entry> entries_;
};
