// Keeps one hidden window open until it is ended (the test script ends it with the prefix's
// server). Wine runs its desktop while any window of the prefix exists; each test box would
// otherwise start that desktop anew.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const HWND window = CreateWindowExA(0, "STATIC", "kestrin test keep-alive", WS_POPUP, 0, 0, 1,
                                        1, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
