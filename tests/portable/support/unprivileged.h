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

// For as long as it lives, the whole process (every thread of it) acts with the unprivileged
// user's rights when it runs as root, its groups dropped: whatever the code under test does,
// it cannot write where that user may not, such as the root folder. Its saved user stays
// root, which takes the rights back at the end. Files made meanwhile belong to that user.
class UnprivilegedRights {
public:
    UnprivilegedRights();
    ~UnprivilegedRights();
    UnprivilegedRights(const UnprivilegedRights&) = delete;
    UnprivilegedRights& operator=(const UnprivilegedRights&) = delete;

    // False when running as root and the switch failed.
    bool isHeld() const { return held_; }

private:
    bool switched_ = false;
    bool held_ = true;
    std::vector<unsigned> groups_;
};

} // namespace testsupport
