// Opens the program's window on Windows and runs it until it closes.
#pragma once

namespace win32window {

// Builds TForm1 (its FormCreate loads the remembered folders), shows it and handles its
// events until it has closed. `icon`: the program's icon resource (MAKEINTRESOURCE). The
// program's exit status.
int openWindow(const char* icon);

} // namespace win32window
