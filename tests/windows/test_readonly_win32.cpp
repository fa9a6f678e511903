// Read-only files, the Windows way (the read-only attribute). Runs as an unprivileged user
// with its own Wine prefix: Wine maps the attribute to the file's write permission, which
// root would ignore.
#include "core/doKestrinUnit.h"
#include "core/inifile.h"
#include "enginecalls.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

using testfiles::readFile;
using testfiles::writeFile;

namespace {

bool makeReadOnly(const std::string& path) {
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

bool isReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

class ReadOnly : public ::testing::Test {
protected:
    // Without this, every case below would pass or fail for the wrong reason.
    void SetUp() override {
        ASSERT_TRUE(writeFile(file("probe"), "x"));
        ASSERT_TRUE(makeReadOnly(file("probe")));
        const HANDLE handle = CreateFileA(file("probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        SetFileAttributesA(file("probe").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file("probe").c_str());
        ASSERT_EQ(handle, INVALID_HANDLE_VALUE)
            << "a read-only file opened for writing: run this test as an unprivileged user";
    }

    std::string file(const std::string& name) const { return folder_.file(name); }

    testfiles::TempFolder folder_;
};

TEST_F(ReadOnly, ExistingTargetIsLeftUnchanged) {
    ASSERT_TRUE(writeFile(file("source"), testfiles::patternBytes(70000, 1)));
    ASSERT_TRUE(writeFile(file("target"), "protected"));
    ASSERT_TRUE(makeReadOnly(file("target")));

    EXPECT_FALSE(CopyOneFile(file("source"), file("target")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_EQ(readFile(file("target")), "protected");
}

TEST_F(ReadOnly, SourceIsCopiedToNewAndExistingTargets) {
    const std::string content = testfiles::patternBytes(70000, 2);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(makeReadOnly(file("source")));
    ASSERT_TRUE(writeFile(file("existing"), "old"));

    EXPECT_TRUE(CopyOneFile(file("source"), file("new")));
    EXPECT_TRUE(readFile(file("new")) == content);
    EXPECT_TRUE(CopyOneFile(file("source"), file("existing")));
    EXPECT_TRUE(readFile(file("existing")) == content);
    EXPECT_FALSE(isReadOnly(file("existing"))); // the target keeps its own attributes
}

// A new target is the system's copy, which carries the read-only attribute over: the copy is
// then protected as a read-only target is, and a second copy onto it fails and leaves it.
TEST_F(ReadOnly, NewCopyOfAReadOnlySourceIsReadOnlyToo) {
    const std::string content = testfiles::patternBytes(70000, 3);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(makeReadOnly(file("source")));

    ASSERT_TRUE(CopyOneFile(file("source"), file("new")));
    EXPECT_TRUE(isReadOnly(file("new")));

    ASSERT_TRUE(SetFileAttributesA(file("source").c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(writeFile(file("source"), "changed"));
    EXPECT_FALSE(CopyOneFile(file("source"), file("new")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_TRUE(readFile(file("new")) == content);
    EXPECT_EQ(folder_.listing(), "new source");
}

TEST_F(ReadOnly, IniFileIsLeftUnchangedAndReported) {
    const std::string before = "[Init]\r\nLastTargetPath=C:\\kept\\\r\n";
    ASSERT_TRUE(writeFile(file("Kestrin.ini"), before));
    ASSERT_TRUE(makeReadOnly(file("Kestrin.ini")));
    inifile::IniFile ini(file("Kestrin.ini"));

    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "C:\\changed\\"));

    EXPECT_EQ(readFile(file("Kestrin.ini")), before);
    EXPECT_TRUE(isReadOnly(file("Kestrin.ini")));
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
}

// A portable copy in a folder the user may not add files to, with a Kestrin.ini the user may
// write: no temporary file can be made beside it, so the file is rewritten where it stands.
// scripts/test-windows.sh prepares the folder (Wine ignores the read-only attribute of a
// folder, and the user's rights on it are those of Linux).
TEST_F(ReadOnly, IniFileInAFolderThatTakesNoNewFileIsStoredInPlace) {
    const char* folder = std::getenv("KESTRIN_READONLY_PROGRAM_FOLDER");
    ASSERT_NE(folder, nullptr) << "run by scripts/test-windows.sh, which prepares the folder";
    const std::string path = std::string(folder) + "\\Kestrin.ini";
    const std::string probe = std::string(folder) + "\\probe";
    ASSERT_FALSE(writeFile(probe, "x")) << folder << " takes new files";

    for (const char* value : {"C:\\a much longer folder name\\", "C:\\"}) {
        const std::string before = "; notes\r\n[Init]\r\nLastTargetPath=C:\\old\\\r\n[Other]\r\n";
        ASSERT_TRUE(writeFile(path, before));
        inifile::IniFile ini(path);

        EXPECT_TRUE(ini.writeString("Init", "LastTargetPath", value)) << LastCopyFailure();
        EXPECT_EQ(readFile(path), inifile::withValue(before, "Init", "LastTargetPath", value));
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((std::string(folder) + "\\*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file was left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

} // namespace
