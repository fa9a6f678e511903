// What a killed copy leaves on Windows: its temporary (the system copy writes into it under a
// name of its own) is removed by the next copy into that folder, and nothing else is.
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The names in `folder` that begin with "~k" (any case), with their sizes.
std::vector<std::pair<std::string, LONGLONG>> temporariesIn(const std::string& folder) {
    std::vector<std::pair<std::string, LONGLONG>> found;
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA((folder + "\\~k*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.emplace_back(entry.cFileName,
                           (static_cast<LONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}

bool waitUntil(const std::function<bool()>& condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > 60000)
            return false;
        Sleep(10);
    }
    return true;
}

// A copy of a large new file, ended by TerminateProcess once its temporary holds data, as the
// task manager or a shutdown ends it; then a copy of a small file into the same folder. The
// killed copy's temporary is gone after it, and the user's files that only resemble one, or
// one that another program holds open, are where they were: among them names of the short
// form "~ks" and four hexadecimal digits, which a user may well make.
TEST(Leftovers, AKilledCopysTemporaryIsRemovedByTheNextCopyIntoTheFolder) {
    testfiles::TempFolder folder;
    const std::string target = folder.file("target");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    ASSERT_TRUE(kestrinprocess::makeLargeFile(folder.file("big.bin"), 1ll << 30));
    ASSERT_TRUE(testfiles::writeFile(folder.file("small.txt"), "small"));
    // The user's own: the short form, look-alikes of the program's own form, a folder of
    // that form, and one in use.
    const std::string own = "~kestrin-partial-";
    for (const std::string& name :
         {std::string("~ks1234.tmp"), std::string("~ksBEEF.tmp"), std::string("~ks12.tmp"),
          own + "0123456789ABCDEF.tmp", own + "0123456789abcde.tmp", own + "0123456789abcdef0.tmp",
          own + "0123456789abcdef.tmpx", own + "0123456789abcdeg.tmp"})
        ASSERT_TRUE(testfiles::writeFile(target + "\\" + name, "mine"));
    ASSERT_TRUE(CreateDirectoryA((target + "\\" + own + "00000000000000cd.tmp").c_str(), nullptr));
    const std::string inUseName = target + "\\" + own + "00000000000000ef.tmp";
    ASSERT_TRUE(testfiles::writeFile(inUseName, "in use"));
    const HANDLE inUse =
        CreateFileA(inUseName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    const auto before = temporariesIn(target);

    {
        kestrinprocess::Running copy("big.bin target\\big.bin -s", folder.path());
        ASSERT_TRUE(copy.started());
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& entry : temporariesIn(target))
                if (entry.second > 0 &&
                    std::find(before.begin(), before.end(), entry) == before.end())
                    return true;
            return false;
        })) << "the copy did not begin";
    } // ended by TerminateProcess in the middle of the file
    const auto left = temporariesIn(target);
    ASSERT_EQ(left.size(), before.size() + 1) << "the killed copy left nothing";
    for (const auto& entry : left) {
        if (std::find(before.begin(), before.end(), entry) == before.end()) {
            EXPECT_TRUE(entry.first.rfind(own, 0) == 0 && entry.first.size() == 37)
                << entry.first;
        }
    }
    EXPECT_FALSE(testfiles::exists(target + "\\big.bin"));

    EXPECT_EQ(kestrinprocess::run("small.txt target\\small.txt -s", folder.path()), 0);
    EXPECT_EQ(testfiles::readFile(target + "\\small.txt"), "small");
    EXPECT_EQ(temporariesIn(target), before);
    CloseHandle(inUse);
}

} // namespace
