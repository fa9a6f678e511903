// The unprivileged user that permission cases run as. CI runs as root, and root ignores file
// permission bits, so a permission case run as root would pass without proving anything.
// runInChild (childprocess.h) runs a piece of a test as this user.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The user and group the unprivileged cases run as ("nobody" on Debian).
constexpr unsigned kUnprivilegedId = 65534;

// True when this process runs with root's rights, i.e. when the unprivileged cases switch
// user.
bool runningAsRoot();

// When running as root, gives the file or folder to the unprivileged user, so that only its
// permission bits decide what that user may do with it. True when nothing had to be done.
bool giveToUnprivileged(const std::string& path);

// The words to put before a command so that it runs as the unprivileged user: a setpriv
// call when root, nothing otherwise. For the tests that start the real program.
std::vector<std::string> unprivilegedCommandPrefix();

} // namespace testsupport
