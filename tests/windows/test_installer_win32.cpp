// The installer, run silently as an ordinary user in this user's Wine prefix: what it puts
// where, the installed program at work, and what its uninstaller leaves (the user's
// Kestrin.ini, nothing of the program).
#include "core/inilocation.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A file of the build, or its copy where scripts/wine-run.sh staged the test for the
// unprivileged user, who may not reach the build folder.
std::string built(const std::string& path) {
    const char* staged = std::getenv("KESTRIN_PROGRAM_FOLDER");
    if (staged == nullptr || *staged == '\0')
        return path;
    return std::string(staged) + "/" + path.substr(path.find_last_of("/\\") + 1);
}

constexpr DWORD kWaitMilliseconds = 60000;
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrin";

std::string shellFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK
               ? std::string(path)
               : std::string();
}

// Runs a command line and waits until it and every process it started have ended: the
// uninstaller copies itself to the temporary folder, starts that copy and returns at once,
// and only the copy removes the program. Returns the first process's exit status, or -1.
int runToTheEnd(std::string commandLine) {
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    const HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = job;
    association.CompletionPort = port;
    int status = -1;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Started suspended, so that it joins the job before it can start another process.
    if (job != nullptr && port != nullptr &&
        SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                sizeof association) &&
        CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &process)) {
        if (AssignProcessToJobObject(job, process.hProcess) &&
            ResumeThread(process.hThread) != static_cast<DWORD>(-1)) {
            DWORD message = 0;
            ULONG_PTR key = 0;
            LPOVERLAPPED detail = nullptr;
            while (GetQueuedCompletionStatus(port, &message, &key, &detail, kWaitMilliseconds)) {
                if (key == reinterpret_cast<ULONG_PTR>(job) &&
                    message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
                    DWORD code = 0;
                    if (GetExitCodeProcess(process.hProcess, &code))
                        status = static_cast<int>(code);
                    break;
                }
            }
        }
        TerminateJobObject(job, 99); // only when something is still running after the wait
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (port != nullptr)
        CloseHandle(port);
    if (job != nullptr)
        CloseHandle(job);
    return status;
}

bool uninstallKeyExists(HKEY root) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A text value of the uninstall entry, or "<missing>".
std::string uninstallValue(const char* name) {
    char value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

// The names in a folder, sorted and joined by blanks; "<none>" when it does not exist.
std::string listing(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return "<none>";
    std::vector<std::string> names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Where a shortcut leads, or "<unreadable>".
std::string shortcutTarget(const std::string& link) {
    std::string target = "<unreadable>";
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        std::wstring wideLink(link.size() + 1, L'\0');
        wideLink.resize(static_cast<std::size_t>(MultiByteToWideChar(
            CP_ACP, 0, link.c_str(), -1, &wideLink[0], static_cast<int>(wideLink.size()))));
        char path[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(wideLink.c_str(), STGM_READ)) &&
            SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
            target = path;
        file->Release();
    }
    shellLink->Release();
    return target;
}

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        const std::string localAppData = shellFolder(CSIDL_LOCAL_APPDATA);
        const std::string startMenu = shellFolder(CSIDL_PROGRAMS);
        appData_ = shellFolder(CSIDL_APPDATA);
        ASSERT_FALSE(localAppData.empty() || startMenu.empty() || appData_.empty());
        programFolder_ = localAppData + "\\Programs\\Kestrin";
        shortcut_ = startMenu + "\\Kestrin.lnk";
        userIni_ = appData_ + "\\kestrin\\Kestrin.ini";
        // An earlier run that was cut short may have left its installation.
        if (uninstallKeyExists(HKEY_CURRENT_USER))
            uninstall();
        ASSERT_EQ(listing(programFolder_), "<none>") << "not installed before the test";

        ASSERT_EQ(runToTheEnd("\"" + built(KESTRIN_SETUP) + "\" /S"), 0);
    }

    void TearDown() override {
        if (uninstallKeyExists(HKEY_CURRENT_USER))
            uninstall();
        DeleteFileA(userIni_.c_str());
        RemoveDirectoryA((appData_ + "\\kestrin").c_str());
        CoUninitialize();
    }

    // Runs the uninstaller that the entry names, as "Apps & features" would run it silently.
    int uninstall() const { return runToTheEnd(uninstallValue("QuietUninstallString")); }

    std::string appData_;
    std::string programFolder_;
    std::string shortcut_;
    std::string userIni_;
};

TEST_F(Installer, PlacesTheProgramTheShortcutAndTheUninstallEntry) {
    EXPECT_EQ(listing(programFolder_), "Kestrin.installed Uninstall.exe kestrin.exe");
    const std::string program = programFolder_ + "\\kestrin.exe";
    EXPECT_TRUE(testfiles::readFile(program) == testfiles::readFile(built(KESTRIN_EXE)))
        << "the installed program differs from the one built";
    EXPECT_EQ(shortcutTarget(shortcut_), program);

    EXPECT_EQ(uninstallValue("DisplayName"), "Kestrin");
    EXPECT_EQ(uninstallValue("DisplayVersion"), "0.01c");
    EXPECT_EQ(uninstallValue("DisplayIcon"), "\"" + program + "\",0");
    EXPECT_EQ(uninstallValue("InstallLocation"), programFolder_);
    EXPECT_EQ(uninstallValue("UninstallString"), "\"" + programFolder_ + "\\Uninstall.exe\"");
    // An ordinary user's installation leaves the machine's own places alone.
    EXPECT_FALSE(uninstallKeyExists(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(listing(shellFolder(CSIDL_PROGRAM_FILES) + "\\Kestrin"), "<none>");
    EXPECT_FALSE(testfiles::exists(shellFolder(CSIDL_COMMON_PROGRAMS) + "\\Kestrin.lnk"));
}

TEST_F(Installer, TheInstalledProgramCopiesAFileFromItsCommandLine) {
    testfiles::TempFolder folder;
    const std::string content = testfiles::patternBytes(100000, 7);
    ASSERT_TRUE(testfiles::writeFile(folder.file("src.txt"), content));
    const std::string commandLine = "\"" + programFolder_ + "\\kestrin.exe\" \"" +
                                    folder.file("src.txt") + "\" \"" + folder.file("dst.txt") +
                                    "\" -s";

    EXPECT_EQ(runToTheEnd(commandLine), 0);
    EXPECT_TRUE(testfiles::readFile(folder.file("dst.txt")) == content);
}

// The user may write the folder of a per-user installation; the program keeps its settings
// with the user's other settings all the same, where the uninstaller does not reach.
TEST_F(Installer, TheInstalledProgramKeepsKestrinIniInAppData) {
    EXPECT_EQ(inilocation::iniPathFor(programFolder_ + "\\"), userIni_);
}

TEST_F(Installer, UninstallRemovesAllItInstalledAndKeepsTheUsersKestrinIni) {
    ASSERT_TRUE(inilocation::makeFolderFor(userIni_));
    const std::string settings = "[Init]\r\nLastTargetPath=C:\\target\\\r\nLastSourcePath=\r\n";
    ASSERT_TRUE(testfiles::writeFile(userIni_, settings));

    ASSERT_EQ(uninstall(), 0);

    EXPECT_EQ(listing(programFolder_), "<none>");
    EXPECT_FALSE(testfiles::exists(shortcut_));
    EXPECT_FALSE(uninstallKeyExists(HKEY_CURRENT_USER));
    EXPECT_TRUE(testfiles::readFile(userIni_) == settings);
}

} // namespace
