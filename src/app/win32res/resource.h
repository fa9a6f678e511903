// Resource numbers of kestrin.exe, shared by its resource script and the code that loads them.
#pragma once

// The program's icon. The lowest number, so that Explorer, the taskbar and the uninstall
// entry show it as the file's icon.
#define IDI_KESTRIN 1
