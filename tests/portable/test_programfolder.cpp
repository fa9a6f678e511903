// Where the program finds itself, and how it cuts and joins paths with the system's
// separators: Kestrin.ini must be looked for beside the program, never in the current folder.
#include "core/pathnames.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The current folder is moved elsewhere while the program asks for its own folder, so an answer
// taken from the current folder would fail the search for the test program below.
TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningProgram) {
    const testfiles::TempFolder elsewhere;
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    const std::string folder = pathnames::programFolder();
    // Goes back before any check, because a failing ASSERT leaves the test at once and later tests
    // would start in the wrong folder.
    std::filesystem::current_path(start);

    // Must stop the test here: back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), pathnames::kSeparator);
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
    EXPECT_TRUE(testfiles::exists(folder + KESTRIN_TEST_PROGRAM)) << folder;
    EXPECT_EQ(pathnames::iniPathIn(folder), folder + "Kestrin.ini");
}

// One path and the two parts expected from it. The folder keeps its final separator, so folder
// followed by fileName gives the path again in every row.
struct Cut {
    const char* path;
    const char* fileName;
    const char* folder;
};

class PathCuts : public ::testing::TestWithParam<Cut> {};

TEST_P(PathCuts, SplitIntoFolderAndName) {
    EXPECT_EQ(pathnames::fileNameOf(GetParam().path), GetParam().fileName);
    EXPECT_EQ(pathnames::folderPartOf(GetParam().path), GetParam().folder);
}

#ifdef _WIN32
// Either slash ends the folder, whichever comes last, and so does a drive's colon: "C:a.txt" gives
// "C:" and "a.txt".
INSTANTIATE_TEST_SUITE_P(Windows, PathCuts,
                         ::testing::Values(Cut{"C:\\d\\a.txt", "a.txt", "C:\\d\\"},
                                           Cut{"C:/d/a.txt", "a.txt", "C:/d/"},
                                           Cut{"C:\\d/a.txt", "a.txt", "C:\\d/"},
                                           Cut{"C:a.txt", "a.txt", "C:"},
                                           Cut{"\\\\server\\share\\a", "a", "\\\\server\\share\\"},
                                           Cut{"a.txt", "a.txt", ""}, Cut{"C:\\", "", "C:\\"}));
#else
// Only "/" separates here; a backslash or colon is an ordinary character of the name, so "C:a" has
// no folder.
INSTANTIATE_TEST_SUITE_P(POSIX, PathCuts,
                         ::testing::Values(Cut{"/d/a.txt", "a.txt", "/d/"},
                                           Cut{"/d/a\\b", "a\\b", "/d/"}, Cut{"C:a", "C:a", ""},
                                           Cut{"a.txt", "a.txt", ""}, Cut{"/", "", "/"}));
#endif

struct StartFolder {
    const char* folder;
    const char* kept;
};

class StartFolders : public ::testing::TestWithParam<StartFolder> {};

// A root must keep its separator: "C:" alone means the current folder of that drive, not its root,
// and "/" would become empty.
TEST_P(StartFolders, LoseOneFinalSeparatorUnlessARoot) {
    EXPECT_EQ(pathnames::withoutFinalSeparator(GetParam().folder), GetParam().kept);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, StartFolders,
                         ::testing::Values(StartFolder{"C:\\d\\", "C:\\d"},
                                           StartFolder{"C:/d/", "C:/d"},
                                           StartFolder{"C:\\", "C:\\"}, StartFolder{"C:/", "C:/"},
                                           StartFolder{"\\", "\\"}, StartFolder{"C:", "C:"}));
#else
// "a:/" is no root here but a folder named "a:", so it does lose its separator.
INSTANTIATE_TEST_SUITE_P(POSIX, StartFolders,
                         ::testing::Values(StartFolder{"/d/", "/d"}, StartFolder{"/", "/"},
                                           StartFolder{"a:/", "a:"}));
#endif

TEST(TargetPath, JoinsWithTheSystemsSeparator) {
#ifdef _WIN32
    EXPECT_EQ(pathnames::targetPathFor("C:\\t", "a.txt"), "C:\\t\\a.txt");
#else
    EXPECT_EQ(pathnames::targetPathFor("/t", "a.txt"), "/t/a.txt");
#endif
}

} // namespace
