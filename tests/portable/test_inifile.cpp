// Kestrin.ini on disk, on every system: made and rewritten at an absolute path whatever the
// current folder, Windows paths as values stored and read back untouched, and a failed write
// that leaves the old file and no temporary file behind.
#include "core/inifile.h"
#include "core/platform/faults.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using testfiles::readFile;
using testfiles::writeFile;

namespace {

class IniOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        startFolder_ = std::filesystem::current_path();
        // A relative path anywhere in the code would land here instead.
        std::filesystem::current_path(elsewhere_.path());
    }
    void TearDown() override {
        std::filesystem::current_path(startFolder_);
        platform::faults::reset();
    }

    testfiles::TempFolder folder_;
    testfiles::TempFolder elsewhere_;
    std::filesystem::path startFolder_;
};

TEST_F(IniOnDisk, NewFileHoldsTheSectionAndBothKeysAtItsAbsolutePath) {
    inifile::IniFile ini(folder_.file("Kestrin.ini"));
    ASSERT_TRUE(ini.writeString("Init", "LastTargetPath", "C:\\some dir\\"));
    ASSERT_TRUE(ini.writeString("Init", "LastSourcePath", "\\\\server\\share\\"));

    EXPECT_EQ(readFile(folder_.file("Kestrin.ini")),
              "[Init]\nLastTargetPath=C:\\some dir\\\nLastSourcePath=\\\\server\\share\\\n");
    EXPECT_EQ(ini.readString("Init", "lasttargetpath"), "C:\\some dir\\");
    EXPECT_EQ(ini.readString("INIT", "LastSourcePath"), "\\\\server\\share\\");
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
    EXPECT_EQ(elsewhere_.listing(), "");
}

TEST_F(IniOnDisk, RewriteChangesOnlyTheKeysLine) {
    const std::string before = "; mine\r\n[Other]\r\nA=1\r\n[init]\r\nLastTargetPath=D:\\old\\\r\n"
                               "Keep=this\r\n";
    ASSERT_TRUE(writeFile(folder_.file("Kestrin.ini"), before));
    inifile::IniFile ini(folder_.file("Kestrin.ini"));

    ASSERT_TRUE(ini.writeString("Init", "LastTargetPath", "E:\\new\\"));

    EXPECT_EQ(readFile(folder_.file("Kestrin.ini")),
              "; mine\r\n[Other]\r\nA=1\r\n[init]\r\nLastTargetPath=E:\\new\\\r\nKeep=this\r\n");
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
}

TEST_F(IniOnDisk, MissingFileReadsTheFallback) {
    inifile::IniFile ini(folder_.file("Kestrin.ini"));
    EXPECT_EQ(ini.readString("Init", "LastTargetPath", "none"), "none");
}

TEST_F(IniOnDisk, MissingFolderCannotBeWritten) {
    inifile::IniFile ini(folder_.file("no folder") + "/Kestrin.ini");
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "x"));
    EXPECT_EQ(folder_.listing(), "");
}

TEST_F(IniOnDisk, FolderInTheWayCannotBeWritten) {
    std::filesystem::create_directory(folder_.file("Kestrin.ini"));
    inifile::IniFile ini(folder_.file("Kestrin.ini"));
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("Kestrin.ini")));
}

TEST_F(IniOnDisk, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string before = "[Init]\nLastTargetPath=C:\\kept\\\n";
    ASSERT_TRUE(writeFile(folder_.file("Kestrin.ini"), before));
    inifile::IniFile ini(folder_.file("Kestrin.ini"));

    platform::faults::failCall(platform::faults::Call::Write, 1, ENOSPC);
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "C:\\lost\\"));

    EXPECT_EQ(readFile(folder_.file("Kestrin.ini")), before);
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
}

} // namespace
