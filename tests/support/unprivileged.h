// Runs a piece of a test as an unprivileged user. CI runs as root, and root ignores file
// permission bits, so a permission case run as root would pass without proving anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The user and group the unprivileged cases run as ("nobody" on Debian).
constexpr unsigned kUnprivilegedId = 65534;

// Runs `body` in a forked child process whose user and group are kUnprivilegedId (when the
// test runs as root) or the current user (otherwise). Returns the child's answer: true or
// false from `body`, or an error text in `*error` when the child could not run it.
// Files the body should reach must be accessible to that user (see makeWorldAccessible).
bool runUnprivileged(const std::function<bool()>& body, std::string* error = nullptr);

// True when this process runs with root's rights, i.e. when runUnprivileged switches user.
bool runningAsRoot();

// When running as root, gives the file or folder to the unprivileged user, so that only its
// permission bits decide what that user may do with it. True when nothing had to be done.
bool giveToUnprivileged(const std::string& path);

// The words to put before a command so that it runs as the unprivileged user: a setpriv
// call when root, nothing otherwise. For QProcess-based tests of the real program.
std::vector<std::string> unprivilegedCommandPrefix();

} // namespace testsupport
