// Where Kestrin.ini lives: beside a portable copy the user can write, else (an installed
// program, or a folder the user cannot write) in the user's configuration folder. The
// permission cases run as an unprivileged user (root could write anywhere). POSIX only: the
// rights are file modes, the configuration folder the XDG one.
#include "childprocess.h"
#include "core/inilocation.h"
#include "core/installlayout.h"
#include "posixfiles.h"
#include "rows.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using testfiles::setMode;
using testfiles::writeFile;
using testsupport::giveToUnprivileged;

namespace {

// An environment variable set (or unset) for one case, and put back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
        if (value)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

class IniLocation : public ::testing::Test {
protected:
    ScopedVariable configHome_{"XDG_CONFIG_HOME", "/config home"};
};

// The answer of iniPathFor as the unprivileged user.
bool chosenAsUser(const std::string& programFolder, const std::string& expected,
                  std::string* error) {
    return testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] { return inilocation::iniPathFor(programFolder) == expected; }, error);
}

enum class BesideFile { None, Writable, ReadOnly };
// Where the program's window module is: nowhere (a program of its own, such as this test),
// beside it (a portable copy), in the installed module folder (an installed program), or in
// both (a portable copy unpacked into a prefix that has an installed one): the one beside it
// is the program's own.
enum class Module { None, Beside, Installed, Both };

struct Rights {
    const char* name;
    bool folderWritable;
    BesideFile besideFile;
    Module module;
    bool beside; // else the configuration folder
};

class WhatTheUserMayWrite : public IniLocation, public ::testing::WithParamInterface<Rights> {};

TEST_P(WhatTheUserMayWrite, DecidesWhere) {
    const Rights& row = GetParam();
    testfiles::TempFolder shared(testfiles::TempFolder::Access::Everyone);
    ASSERT_TRUE(shared.isValid());
    const std::string program = shared.file("bin");
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    const std::string ini = program + "/Kestrin.ini";
    if (row.besideFile != BesideFile::None) {
        ASSERT_TRUE(writeFile(ini, "[Init]\n"));
        if (row.besideFile == BesideFile::Writable) {
            ASSERT_TRUE(giveToUnprivileged(ini));
        }
        ASSERT_TRUE(setMode(ini, row.besideFile == BesideFile::Writable ? 0644 : 0444));
    }
    const std::string besideModule = program + "/" + installlayout::kWindowModuleName;
    const std::string moduleFolder = program + "/" + installlayout::installedModuleFolder();
    if (row.module == Module::Beside || row.module == Module::Both) {
        ASSERT_TRUE(writeFile(besideModule, "module"));
    }
    if (row.module == Module::Installed || row.module == Module::Both) {
        std::error_code error;
        std::filesystem::create_directories(moduleFolder, error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(writeFile(moduleFolder + installlayout::kWindowModuleName, "module"));
    }
    if (row.folderWritable) {
        ASSERT_TRUE(giveToUnprivileged(program));
    }
    ASSERT_TRUE(setMode(program, row.folderWritable ? 0755 : 0555));

    const std::string expected = row.beside ? ini : std::string("/config home/kestrin/Kestrin.ini");
    std::string error;
    EXPECT_TRUE(chosenAsUser(program + "/", expected, &error)) << error;
    // The start loads the module of the same layout.
    EXPECT_EQ(installlayout::windowModuleFor(program + "/"),
              row.module == Module::Installed ? moduleFolder + installlayout::kWindowModuleName
                                              : besideModule);
    ASSERT_TRUE(setMode(program, 0755));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhatTheUserMayWrite,
    ::testing::Values(
        Rights{"portable copy", true, BesideFile::None, Module::Beside, true},
        Rights{"portable copy with its file", true, BesideFile::Writable, Module::Beside, true},
        // The store then fails and says so: the user's own file is not silently bypassed.
        Rights{"portable copy, write-protected file", true, BesideFile::ReadOnly, Module::Beside,
               true},
        Rights{"portable copy in a folder of someone else", false, BesideFile::None, Module::Beside,
               false},
        Rights{"program without a module, writable folder", true, BesideFile::None, Module::None,
               true},
        Rights{"portable copy that also finds an installed module", true, BesideFile::None,
               Module::Both, true},
        Rights{"portable copy in a folder of someone else, an installed module too", false,
               BesideFile::None, Module::Both, false},
        Rights{"installed", false, BesideFile::None, Module::Installed, false},
        Rights{"installed, a file the user may write", false, BesideFile::Writable,
               Module::Installed, true},
        Rights{"installed, a file left by someone else", false, BesideFile::ReadOnly,
               Module::Installed, false},
        // cmake --install build --prefix ~/.local: the user may write ~/.local/bin.
        Rights{"installed for the user", true, BesideFile::None, Module::Installed, false},
        Rights{"installed for the user, a file of the user", true, BesideFile::Writable,
               Module::Installed, true}),
    testfiles::rowName<Rights>);

struct Xdg {
    const char* name;
    const char* configHome; // nullptr: unset
    const char* home;
    const char* expected;
};

class ConfigurationFolder : public IniLocation, public ::testing::WithParamInterface<Xdg> {};

TEST_P(ConfigurationFolder, FollowsTheXdgRules) {
    const Xdg& row = GetParam();
    const ScopedVariable configHome("XDG_CONFIG_HOME", row.configHome);
    const ScopedVariable home("HOME", row.home);
    // A file, not a folder: no user may write there.
    EXPECT_EQ(inilocation::iniPathFor("/etc/hostname/"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigurationFolder,
    ::testing::Values(Xdg{"XDG_CONFIG_HOME", "/c", "/h", "/c/kestrin/Kestrin.ini"},
                      Xdg{"unset: HOME/.config", nullptr, "/h", "/h/.config/kestrin/Kestrin.ini"},
                      Xdg{"relative XDG_CONFIG_HOME is ignored", "c", "/h/",
                          "/h/.config/kestrin/Kestrin.ini"}),
    testfiles::rowName<Xdg>);

// No XDG_CONFIG_HOME, no HOME and no account entry to find a home in: there is no
// configuration folder, and the file stays beside the program (whose store then says
// that it cannot write) rather than in a folder made up from nothing.
TEST_F(IniLocation, NoConfigurationFolderAtAll) {
    constexpr uid_t kWithoutAccount = 54321;
    if (::getpwuid(kWithoutAccount) != nullptr)
        GTEST_SKIP() << "the user id meant to have no account entry has one here";
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "switching to a user without an account entry needs root (CI runs as root)";
    testfiles::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string program = dir.path() + "/";
    const std::string beside = program + "Kestrin.ini";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("HOME");
        if (::setgroups(0, nullptr) != 0 || ::setgid(kWithoutAccount) != 0 ||
            ::setuid(kWithoutAccount) != 0)
            ::_exit(2);
        ::_exit(inilocation::iniPathFor(program) == beside ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(IniLocation, TheFirstStoreMakesTheFolder) {
    testfiles::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string config = dir.path() + "/home/.config";
    const std::string ini = config + "/kestrin/Kestrin.ini";
    ASSERT_TRUE(inilocation::makeFolderFor(ini));
    EXPECT_TRUE(testfiles::isFolder(config + "/kestrin"));
    // Configuration folders are the user's own.
    EXPECT_EQ(testfiles::modeOf(config + "/kestrin") & S_IROTH, 0u);
    EXPECT_TRUE(inilocation::makeFolderFor(ini)); // already there

    ASSERT_TRUE(writeFile(dir.path() + "/file", "x"));
    EXPECT_FALSE(inilocation::makeFolderFor(dir.path() + "/file/kestrin/Kestrin.ini"));
}

} // namespace
