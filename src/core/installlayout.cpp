/*
 * Finds the window module by testing which of two paths exists, one beside the program and one in
 * the installed folder.
 */
#include "core/installlayout.h"

#include "core/platform/files.h"

#ifndef KESTRIN_MODULE_FROM_PROGRAM
// Any replacement must also end in a separator, as the module's name is appended directly.
#define KESTRIN_MODULE_FROM_PROGRAM "../lib/kestrin/"
#endif

namespace installlayout {

const char* installedModuleFolder() {
    return KESTRIN_MODULE_FROM_PROGRAM;
}

namespace {

std::string besideProgram(const std::string& programFolder) {
    return programFolder + kWindowModuleName;
}
std::string inInstalledFolder(const std::string& programFolder) {
    return programFolder + installedModuleFolder() + kWindowModuleName;
}

} // namespace

std::string windowModuleFor(const std::string& programFolder) {
    return isInstalled(programFolder) ? inInstalledFolder(programFolder)
                                      : besideProgram(programFolder);
}

bool isInstalled(const std::string& programFolder) {
    // A module beside the program wins, so a folder with both counts as not installed.
    return !platform::entryExists(besideProgram(programFolder)) &&
           platform::entryExists(inInstalledFolder(programFolder));
}

} // namespace installlayout
