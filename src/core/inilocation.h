// Where Kestrin.ini lives. A portable copy keeps it beside the program file; an installed
// program, whose folder the user cannot write, keeps it in the user's configuration folder.
#pragma once

#include <string>

namespace inilocation {

// The Kestrin.ini of a program in `programFolder` (ending in a separator): beside the
// program when the user may write that folder or a Kestrin.ini already there, else
// "kestrin/Kestrin.ini" in the user's configuration folder.
std::string iniPathFor(const std::string& programFolder);

// Makes the folder that holds `iniPath` when it is missing, so that the first store can
// create the file. False when the folder cannot be made; the store then fails and says so.
bool makeFolderFor(const std::string& iniPath);

} // namespace inilocation
