// Where Kestrin.ini lives. A portable copy keeps it beside the program file; an installed
// program, whose folder the user cannot write or whose installer marked it, keeps it in the
// user's configuration folder.
#pragma once

#include <string>

namespace inilocation {

// The file an installer puts beside the program it installs. A per-user installation lives in
// a folder the user may write, yet it is no portable copy: its settings belong with the
// user's other settings, out of the uninstaller's way.
constexpr char kInstalledMarkerName[] = "Kestrin.installed";

// The Kestrin.ini of a program in `programFolder` (ending in a separator): beside the
// program when the user may write that folder (and it holds no installed copy) or a
// Kestrin.ini already there, else "kestrin/Kestrin.ini" in the user's configuration folder.
std::string iniPathFor(const std::string& programFolder);

// Makes the folder that holds `iniPath` when it is missing, so that the first store can
// create the file. False when the folder cannot be made; the store then fails and says so.
bool makeFolderFor(const std::string& iniPath);

} // namespace inilocation
