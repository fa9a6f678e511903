// What only the Windows backend shows: devices refused as files, the share modes, a file
// that appears under the target's name during the system copy, the system copy's failures
// leaving nothing behind, and the room reserved before an overwrite.
#include "core/doKestrinUnit.h"
#include "core/platform/files.h"
#include "enginecalls.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

using testfiles::readFile;
using testfiles::writeFile;

namespace {

class WindowsFiles : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return folder_.file(name); }

    testfiles::TempFolder folder_;
};

// An open of another program with the given share mode, held for the test's length.
class HeldOpen {
public:
    HeldOpen(const std::string& path, DWORD share)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (isOpen())
            CloseHandle(handle_);
    }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST_F(WindowsFiles, DeviceIsNoSource) {
    ASSERT_TRUE(writeFile(file("target"), "keep me"));
    EXPECT_FALSE(CopyOneFile("NUL", file("target")));
    EXPECT_EQ(LastCopyFailure(), "not a regular file");
    EXPECT_EQ(readFile(file("target")), "keep me");

    EXPECT_FALSE(CopyOneFile("NUL", file("new")));
    EXPECT_EQ(LastCopyFailure(), "not a regular file");
    EXPECT_EQ(folder_.listing(), "target");
}

// What stands at a path, looked at once where FindFirstFileA finds an entry or nothing, and
// again only for the forms it finds no entry for though they name a folder.
TEST_F(WindowsFiles, LooksUpWhatStandsAtAPath) {
    ASSERT_TRUE(writeFile(file("file"), "x"));
    ASSERT_TRUE(CreateDirectoryA(file("folder").c_str(), nullptr));
    struct Row {
        const char* name;
        std::string path;
        platform::EntryKind kind;
    };
    const Row rows[] = {
        {"a file", file("file"), platform::EntryKind::File},
        {"a folder", file("folder"), platform::EntryKind::Folder},
        {"a folder, a separator after it", file("folder") + "\\", platform::EntryKind::Folder},
        {"a folder, a slash after it", file("folder") + "/", platform::EntryKind::Folder},
        {"nothing", file("nothing"), platform::EntryKind::None},
        {"nothing, a separator after it", file("nothing") + "\\", platform::EntryKind::None},
        {"a drive's root", "C:\\", platform::EntryKind::Folder},
        {"a drive", "C:", platform::EntryKind::Folder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::lookUpEntry(row.path), row.kind) << row.path;
    }
}

// The engine's own opens share both ways: another program may go on reading and writing
// the files, and the copy still works while it does.
TEST_F(WindowsFiles, CopiesWhileOthersShareTheFiles) {
    const std::string content = testfiles::patternBytes(100000, 1);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), "old"));
    HeldOpen source(file("source"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    HeldOpen target(file("target"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(source.isOpen() && target.isOpen());

    EXPECT_TRUE(CopyOneFile(file("source"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == content);
}

TEST_F(WindowsFiles, TargetLockedByAnotherProgramIsLeftAlone) {
    ASSERT_TRUE(writeFile(file("source"), "new content"));
    ASSERT_TRUE(writeFile(file("target"), "locked"));
    {
        HeldOpen lock(file("target"), 0);
        ASSERT_TRUE(lock.isOpen());
        EXPECT_FALSE(CopyOneFile(file("source"), file("target")));
        EXPECT_FALSE(LastCopyFailure().empty());
    }
    EXPECT_EQ(readFile(file("target")), "locked");
}

TEST_F(WindowsFiles, SlashesWorkAsSeparators) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    std::string slashed = folder_.path();
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    EXPECT_TRUE(CopyOneFile(slashed + "/source", slashed + "/target"));
    EXPECT_EQ(readFile(file("target")), "content");
    EXPECT_TRUE(IsExistingFile(slashed + "/target"));
}

// The new file goes under its name only complete and never in the place of a file that
// someone else put there after the caller looked (the window looks before it copies).
TEST_F(WindowsFiles, SystemCopyNeverReplacesAFile) {
    ASSERT_TRUE(writeFile(file("source"), testfiles::patternBytes(100000, 2)));
    ASSERT_TRUE(writeFile(file("target"), "theirs"));
    EXPECT_FALSE(SystemCopyFile(file("source"), file("target")));
    EXPECT_EQ(LastCopyFailure(), "a file appeared under this name during the copy");
    EXPECT_EQ(readFile(file("target")), "theirs");
    EXPECT_EQ(folder_.listing(), "source target");
}

// The name for the new file is taken before the copy starts; a copy that fails then must
// not leave it behind. Windows takes no wildcard in a file name, so the last step fails.
TEST_F(WindowsFiles, FailedSystemCopyLeavesNothing) {
    ASSERT_TRUE(writeFile(file("source"), testfiles::patternBytes(100000, 3)));
    EXPECT_FALSE(CopyOneFile(file("source"), file("*.txt")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_EQ(folder_.listing(), "source");
}

// Whether the system answers a reservation of 4 TiB, far more than the disk's free room,
// with "disk full", asked on a new file at `path` (removed again).
bool refusesRoomBeyondTheDisk(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = std::int64_t(4) << 40;
    const bool reserved =
        SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation);
    const DWORD error = GetLastError();
    CloseHandle(file);
    DeleteFileA(path.c_str());
    return !reserved && (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL);
}

// Before an overwrite the room for the whole source is asked for: a disk without it fails
// the copy before the first byte of the old file is overwritten. The source is a sparse file
// of 4 TiB, far larger than the disk's free room.
TEST_F(WindowsFiles, OverwriteWithoutRoomLeavesTheOldFile) {
    // Where the reservation is not supported, the copy below would write for ever. Whether it
    // is, the system is asked directly, never through the code under test.
    if (!refusesRoomBeyondTheDisk(file("scratch")))
        GTEST_SKIP() << "this system does not reserve room (FileAllocationInfo)";
    ASSERT_TRUE(writeFile(file("target"), "old content"));
    {
        platform::File target = platform::openExistingForReadWrite(file("target"));
        ASSERT_TRUE(target.isOpen());
        EXPECT_TRUE(target.reserve(1 << 20));
        EXPECT_EQ(target.size(), 11);                        // the length stays
        ASSERT_FALSE(target.reserve(std::int64_t(4) << 40)); // else the copy would not end
        EXPECT_TRUE(target.close());
    }
    {
        const HANDLE source = CreateFileA(file("source").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(source, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        DeviceIoControl(source, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = std::int64_t(4) << 40;
        const bool sized =
            SetFilePointerEx(source, end, nullptr, FILE_BEGIN) && SetEndOfFile(source);
        CloseHandle(source);
        ASSERT_TRUE(sized);
    }

    EXPECT_FALSE(CopyOneFile(file("source"), file("target")));
    EXPECT_EQ(LastCopyFailure(), "There is not enough space on the disk");
    EXPECT_EQ(readFile(file("target")), "old content");
}

TEST_F(WindowsFiles, WildcardsNameNoExistingFile) {
    ASSERT_TRUE(writeFile(file("a.txt"), "x"));
    EXPECT_FALSE(IsExistingFile(file("*.txt")));
    EXPECT_FALSE(IsExistingFile(file("a.tx?")));
}

} // namespace
