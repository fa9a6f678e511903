// Where Kestrin.ini lives. A portable copy keeps it beside the program file; an installed
// program (laid out as installed on Linux, marked by its installer on Windows) or one whose
// folder the user cannot write keeps it in the user's configuration folder. A Kestrin.ini the
// user may write beside the program is used wherever the program is.
#pragma once

#include <string>

namespace inilocation {

// The file the Windows installer puts beside the program it installs. A per-user installation
// lives in a folder the user may write, yet it is no portable copy: its settings belong with
// the user's other settings, out of the uninstaller's way. (Linux needs no marker: an
// installed program has its window module in the installed module folder, see installlayout.)
constexpr char kInstalledMarkerName[] = "Kestrin.installed";

// The Kestrin.ini of a program in `programFolder` (ending in a separator): beside the
// program when it is no installed program and the user may write that folder, or when the
// user may write a Kestrin.ini already there; else "kestrin/Kestrin.ini" in the user's
// configuration folder.
std::string iniPathFor(const std::string& programFolder);

// Makes the folder that holds `iniPath` when it is missing, so that the first store can
// create the file. False when the folder cannot be made; the store then fails and says so.
bool makeFolderFor(const std::string& iniPath);

} // namespace inilocation
