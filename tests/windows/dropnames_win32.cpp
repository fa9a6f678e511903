// Drops files on the source list of the running Kestrin window, as Explorer drops them: for
// the pictures of the window with names in every script (scripts/screenshot-windows.sh).
// Usage: kestrin_dropnames.exe file...
#include "windowdriver.h"

#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    HWND window = nullptr;
    windowdriver::waitUntil([&] { return (window = FindWindowW(L"TForm1", nullptr)) != nullptr; });
    if (window == nullptr || count < 2)
        return 1;
    const std::vector<std::wstring> files(arguments + 1, arguments + count);
    return windowdriver::dropOn(windowdriver::listBoxOf(window, true), files) ? 0 : 1;
}
