// The places a program finds on a desktop: what the user may write, and the user's own
// configuration folder.
#pragma once

#include <string>

namespace platform {

// True when the calling user may write `path` (a file or a folder) as it stands; false when
// it does not exist.
bool mayWrite(const std::string& path);

// The user's configuration folder without a final separator: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config (the home folder of the user's account when HOME is
// unset). Empty when none can be told.
std::string userConfigFolder();

// Makes the folder and any missing folders above it, only the user may enter new ones (as
// the XDG rules ask of configuration folders). True when the folder exists afterwards.
bool makeFolders(const std::string& folder);

} // namespace platform
