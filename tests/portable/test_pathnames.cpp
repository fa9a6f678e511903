// Where the program finds itself, and how it cuts and joins paths with the system's
// separators: Kestrin.ini must be looked for beside the program, never in the current folder.
#include "core/pathnames.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using testfiles::rowName;

namespace {

// The current folder is moved elsewhere before asking, so an answer taken from it, or relative to
// it, would fail the checks below.
TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningProgram) {
    const testfiles::TempFolder elsewhere;
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    const std::string folder = pathnames::programFolder();
    // Put back before the first check: the current folder belongs to the whole process, and a
    // failing ASSERT would leave the test with it still changed for the tests that follow.
    std::filesystem::current_path(start);

    // An ASSERT, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), pathnames::kSeparator);
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
    // Names are appended directly, which works only because the folder ends in a separator.
    // Finding the test program there shows that it is the right folder and not just an absolute
    // one.
    EXPECT_TRUE(testfiles::exists(folder + KESTRIN_TEST_PROGRAM)) << folder;
    EXPECT_EQ(pathnames::iniPathIn(folder), folder + "Kestrin.ini");
}

// The folder keeps its final separator, so folder and name put together give the path back in
// every row: "/home/u/" and "a.txt" make "/home/u/a.txt".
struct Cut {
    const char* name;
    const char* path;
    const char* fileName;
    const char* folder;
};

class PathCuts : public ::testing::TestWithParam<Cut> {};

TEST_P(PathCuts, SplitIntoFolderAndName) {
    EXPECT_EQ(pathnames::fileNameOf(GetParam().path), GetParam().fileName);
    EXPECT_EQ(pathnames::folderPartOf(GetParam().path), GetParam().folder);
}

// These rows hold on both systems. The suite is instantiated a second time below, which needs a
// different prefix.
INSTANTIATE_TEST_SUITE_P(EverySystem, PathCuts,
                         ::testing::Values(Cut{"no separator", "a.txt", "a.txt", ""},
                                           Cut{"empty", "", "", ""}),
                         rowName<Cut>);

#ifdef _WIN32
// The last separator of either kind cuts, so "C:\\d/a.txt" is cut at the slash. A drive's colon
// cuts too, and nothing is added after it: "C:" means the current folder of that drive, "C:\\" its
// root.
INSTANTIATE_TEST_SUITE_P(Windows, PathCuts,
                         ::testing::Values(Cut{"backslashes", "C:\\d\\a.txt", "a.txt", "C:\\d\\"},
                                           Cut{"slashes", "C:/d/a.txt", "a.txt", "C:/d/"},
                                           Cut{"both separators", "C:\\d/a.txt", "a.txt", "C:\\d/"},
                                           Cut{"drive without separator", "C:a.txt", "a.txt", "C:"},
                                           Cut{"share", "\\\\server\\share\\a", "a",
                                               "\\\\server\\share\\"},
                                           Cut{"drive root", "C:\\", "", "C:\\"}),
                         rowName<Cut>);
#else
// Only '/' cuts here. Backslash and colon are ordinary characters in a POSIX name, so "C:a" is all
// name with an empty folder, and blanks at either end of a name belong to it.
INSTANTIATE_TEST_SUITE_P(
    POSIX, PathCuts,
    ::testing::Values(Cut{"full path", "/home/u/a.txt", "a.txt", "/home/u/"},
                      Cut{"in the root", "/a", "a", "/"}, Cut{"the root", "/", "", "/"},
                      Cut{"ends in a separator", "/home/u/", "", "/home/u/"},
                      Cut{"blanks kept", "/x y/ a b ", " a b ", "/x y/"},
                      Cut{"backslash is a name character", "/d/a\\b", "a\\b", "/d/"},
                      Cut{"colon is a name character", "C:a", "C:a", ""}),
    rowName<Cut>);
#endif

struct Join {
    const char* name;
    const char* folder;
    const char* target;
};

class TargetPaths : public ::testing::TestWithParam<Join> {};

// The separator is added without looking at how the folder ends: "/t/" gives "/t//a.txt", which
// the system reads as "/t/a.txt". Callers that compare paths as text must expect the doubled one.
TEST_P(TargetPaths, AddExactlyOneSeparator) {
    EXPECT_EQ(pathnames::targetPathFor(GetParam().folder, "a.txt"), GetParam().target);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, TargetPaths,
                         ::testing::Values(Join{"plain folder", "C:\\t", "C:\\t\\a.txt"}),
                         rowName<Join>);
#else
INSTANTIATE_TEST_SUITE_P(POSIX, TargetPaths,
                         ::testing::Values(Join{"plain folder", "/t", "/t/a.txt"},
                                           Join{"folder ending in a separator", "/t/", "/t//a.txt"},
                                           Join{"root", "/", "//a.txt"}),
                         rowName<Join>);
#endif

struct StartFolder {
    const char* name;
    const char* folder;
    const char* kept;
};

class StartFolders : public ::testing::TestWithParam<StartFolder> {};

// At most one separator goes, and a root keeps its own, since without it the text would name
// something else or nothing.
TEST_P(StartFolders, LoseOneFinalSeparatorUnlessARoot) {
    EXPECT_EQ(pathnames::withoutFinalSeparator(GetParam().folder), GetParam().kept);
}

// An empty text has no last character to look at and must come back empty.
INSTANTIATE_TEST_SUITE_P(EverySystem, StartFolders, ::testing::Values(StartFolder{"empty", "", ""}),
                         rowName<StartFolder>);

#ifdef _WIN32
// "C:\\" must stay whole, because "C:" is the drive's current folder and not its root. A lone
// backslash is the root of the current drive and stays too.
INSTANTIATE_TEST_SUITE_P(Windows, StartFolders,
                         ::testing::Values(StartFolder{"backslash", "C:\\d\\", "C:\\d"},
                                           StartFolder{"slash", "C:/d/", "C:/d"},
                                           StartFolder{"drive root", "C:\\", "C:\\"},
                                           StartFolder{"drive root with a slash", "C:/", "C:/"},
                                           StartFolder{"root of the drive", "\\", "\\"},
                                           StartFolder{"drive alone", "C:", "C:"}),
                         rowName<StartFolder>);
#else
// "/a//" loses one separator and keeps the other, giving "/a/". "a:/" is shortened to "a:", as a
// colon marks no drive here, whereas "C:/" stays whole on Windows.
INSTANTIATE_TEST_SUITE_P(POSIX, StartFolders,
                         ::testing::Values(StartFolder{"folder", "/home/u/", "/home/u"},
                                           StartFolder{"only one dropped", "/a//", "/a/"},
                                           StartFolder{"root stays", "/", "/"},
                                           StartFolder{"no separator", "/home/u", "/home/u"},
                                           StartFolder{"colon is no drive", "a:/", "a:"}),
                         rowName<StartFolder>);
#endif

} // namespace
