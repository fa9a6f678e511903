#include "win32/windowstart.h"

#include "core/pathnames.h"
#include "win32/kestrin_u1.h"

#include <commctrl.h>
#include <objbase.h>

namespace win32window {

int openWindow(const char* icon) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The folder browser and the taskbar's progress are COM objects of the window's thread.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    int status = 1;
    {
        TForm1 Form1(pathnames::programFolder());
        if (Form1.create(icon))
            status = Form1.run(SW_SHOWNORMAL);
    }
    if (com)
        CoUninitialize();
    return status;
}

} // namespace win32window
