// Where Kestrin.ini lives on Windows: beside the program when its folder may be written, else
// in %APPDATA%\kestrin\. Runs as an unprivileged user, for whom Wine's drive Z: (the root of
// the Linux file system) is a folder that may not be written; root could write anywhere.
#include "core/inifile.h"
#include "core/inilocation.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

using testfiles::readFile;

namespace {

// A folder of the system that only root may write.
const char kUnwritableFolder[] = "Z:\\usr\\";

class IniLocation : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string probe = std::string(kUnwritableFolder) + "kestrin-probe";
        const HANDLE handle = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            DeleteFileA(probe.c_str());
        }
        ASSERT_EQ(handle, INVALID_HANDLE_VALUE)
            << kUnwritableFolder << " may be written: run this test as an unprivileged user";
        hadAppData_ = GetEnvironmentVariableA("APPDATA", appData_, sizeof appData_) > 0;
    }

    void TearDown() override {
        SetEnvironmentVariableA("APPDATA", hadAppData_ ? appData_ : nullptr);
    }

    std::string file(const std::string& name) const { return folder_.file(name); }

    testfiles::TempFolder folder_;

private:
    char appData_[MAX_PATH] = {};
    bool hadAppData_ = false;
};

TEST_F(IniLocation, StaysBesideAProgramInAWritableFolder) {
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", file("roaming").c_str()));
    const std::string programFolder = folder_.path() + "\\";

    EXPECT_EQ(inilocation::iniPathFor(programFolder), programFolder + "Kestrin.ini");
    // Telling whether the folder may be written leaves nothing behind.
    EXPECT_EQ(folder_.listing(), "");
}

TEST_F(IniLocation, MovesToAppDataWhenTheProgramFolderMayNotBeWritten) {
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", file("roaming").c_str()));
    const std::string expected = file("roaming") + "\\kestrin\\Kestrin.ini";

    const std::string iniPath = inilocation::iniPathFor(kUnwritableFolder);
    ASSERT_EQ(iniPath, expected);
    // Neither the configuration folder nor the one above it exists yet.
    ASSERT_TRUE(inilocation::makeFolderFor(iniPath));
    inifile::IniFile ini(iniPath);
    EXPECT_TRUE(ini.writeString("Init", "LastTargetPath", "C:\\target\\"));
    EXPECT_EQ(readFile(iniPath), "[Init]\nLastTargetPath=C:\\target\\\n");
}

// A per-user installation's folder may be written, but its installer marks it: the settings
// go with the user's others, unless the user has put a Kestrin.ini beside the program.
TEST_F(IniLocation, AnInstalledCopyInAWritableFolderUsesAppData) {
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", file("roaming").c_str()));
    const std::string programFolder = folder_.path() + "\\";
    ASSERT_TRUE(testfiles::writeFile(file(inilocation::kInstalledMarkerName), "installed"));

    EXPECT_EQ(inilocation::iniPathFor(programFolder), file("roaming") + "\\kestrin\\Kestrin.ini");
    ASSERT_TRUE(testfiles::writeFile(file("Kestrin.ini"), "[Init]\n"));
    EXPECT_EQ(inilocation::iniPathFor(programFolder), programFolder + "Kestrin.ini");
}

// Without a configuration folder the file stays beside the program, where the store then
// fails and says so, rather than land in whatever the current folder is.
TEST_F(IniLocation, StaysBesideWithoutAnAbsoluteAppData) {
    for (const char* appData : {static_cast<const char*>(nullptr), "roaming", "\\roaming"}) {
        ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", appData));
        EXPECT_EQ(inilocation::iniPathFor(kUnwritableFolder),
                  std::string(kUnwritableFolder) + "Kestrin.ini")
            << (appData != nullptr ? appData : "unset");
    }
}

} // namespace
