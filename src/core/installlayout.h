// How a Linux program of ours is laid out: a portable copy has its window module beside the
// program file; an installed program keeps it in a private library folder, found relative to
// the program's own folder so that the whole tree can move to another prefix. The start loads
// the module from there, and where Kestrin.ini lives follows from the same layout.
#pragma once

#include <string>

namespace installlayout {

// The module's file name, looked up in the program's own folder first.
constexpr const char* kWindowModuleName = "kestrin_window.so";

// The installed module's folder relative to the program's folder, ending in a separator
// ("../lib/kestrin/" for the usual prefixes; the build sets it from the install folders).
const char* installedModuleFolder();

// The window module of a program in `programFolder` (ending in a separator): beside it,
// else in the installed module folder; the place beside it when it is in neither.
std::string windowModuleFor(const std::string& programFolder);

// True when the program in `programFolder` is laid out as installed: no window module beside
// it, and one in the installed module folder.
bool isInstalled(const std::string& programFolder);

} // namespace installlayout
