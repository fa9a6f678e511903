// kestrin.exe run from its command line without boxes: the words Windows hands it (quotes,
// blanks, an empty pair), relative names against its current folder, and its exit status.
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The arguments reach the program as one unsplit string, so each row's quotes, tabs and blanks are
// left for the program to divide into words.
struct SilentStart {
    const char* name;
    const char* arguments;
    int status;
    const char* madeFile; // the file the copy must make, or nullptr when none may appear
};

class SilentStarts : public ::testing::TestWithParam<SilentStart> {};

// Each row starts from the same three files in a fresh folder, which is also the program's current
// folder, so the bare names in the arguments resolve there.
TEST_P(SilentStarts, CopyAndExitStatus) {
    const SilentStart start = GetParam();
    testfiles::TempFolder folder;
    const std::string content = testfiles::patternBytes(70000, 1);
    ASSERT_TRUE(testfiles::writeFile(folder.file("src.txt"), content));
    ASSERT_TRUE(testfiles::writeFile(folder.file("my src.txt"), content));
    // Longer than the 70000 bytes copied over it in the row with an existing target: a copy that
    // left the old tail in place would not compare equal.
    ASSERT_TRUE(testfiles::writeFile(folder.file("old.txt"), testfiles::patternBytes(200000, 2)));
    // Taken after the sources are written and before the run, so that any new name, a leftover
    // temporary included, shows up as a difference in rows that may make nothing.
    const std::string before = folder.listing();

    EXPECT_EQ(kestrinprocess::run(start.arguments, folder.path()), start.status);

    if (start.madeFile != nullptr)
        EXPECT_TRUE(testfiles::readFile(folder.file(start.madeFile)) == content);
    else
        EXPECT_EQ(folder.listing(), before);
}

// `"my "src.txt` is one word, my src.txt, because the closing quote does not end the name. A
// leading -s counts as a switch only after source and target: in `src.txt -sfile` the second word
// is the target. A switch alone copies nothing and still ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Kestrin, SilentStarts,
    ::testing::Values(
        SilentStart{"copy", "src.txt dst.txt -s", 0, "dst.txt"},
        SilentStart{"slash_switch_with_more_letters", "src.txt dst.txt /silent", 0, "dst.txt"},
        SilentStart{"over_an_existing_target", "src.txt old.txt -s", 0, "old.txt"},
        SilentStart{"quoted_names_with_blanks", "\"my src.txt\" \"my dst.txt\" -s", 0,
                    "my dst.txt"},
        SilentStart{"quoted_and_plain_joined", "\"my \"src.txt dst.txt -s", 0, "dst.txt"},
        SilentStart{"empty_pair_skipped", "\"\" src.txt dst.txt -s", 0, "dst.txt"},
        SilentStart{"tabs_separate", "src.txt\tdst.txt\t-s", 0, "dst.txt"},
        SilentStart{"target_is_the_switch", "src.txt -sfile", 0, "-sfile"},
        SilentStart{"missing_source", "missing.txt dst.txt -s", 1, nullptr},
        SilentStart{"missing_target_folder", "src.txt nofolder\\dst.txt -s", 1, nullptr},
        SilentStart{"wildcard_target", "src.txt *.txt -s", 1, nullptr},
        SilentStart{"switch_alone", "-s", 0, nullptr},
        SilentStart{"slash_switch_alone", "/s", 0, nullptr}),
    [](const ::testing::TestParamInfo<SilentStart>& row) { return std::string(row.param.name); });

// Several names into the folder named last, each under its own name; without such a folder,
// nothing at all.
struct SeveralNames {
    const char* name;
    const char* arguments;
    int status;
    // The left side is the bare name inside nas, the right side the source's path below the test's
    // folder. The order counts, and an empty list means that nas must stay empty.
    std::vector<std::string> made; // "folder\\name=source" for each file made
};

class SeveralNamesStarts : public ::testing::TestWithParam<SeveralNames> {};

TEST_P(SeveralNamesStarts, CopyIntoTheFolderOrNothing) {
    const SeveralNames start = GetParam();
    testfiles::TempFolder folder;
    const std::string a = testfiles::patternBytes(70000, 1);
    const std::string b = testfiles::patternBytes(3000, 2);
    ASSERT_TRUE(testfiles::writeFile(folder.file("a.jpg"), a));
    ASSERT_TRUE(testfiles::writeFile(folder.file("b.jpg"), b));
    ASSERT_TRUE(CreateDirectoryA(folder.file("nas").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.file("photos").c_str(), nullptr));
    ASSERT_TRUE(testfiles::writeFile(folder.file("photos\\c.jpg"), "c"));
    // Stays equal even in rows that fill nas, so what arrives there is checked separately.
    const std::string before = folder.listing();

    EXPECT_EQ(kestrinprocess::run(start.arguments, folder.path()), start.status);

    EXPECT_EQ(folder.listing(), before); // nothing beside the sources
    EXPECT_EQ(testfiles::readFile(folder.file("a.jpg")), a);
    EXPECT_EQ(testfiles::readFile(folder.file("b.jpg")), b);
    // In the row that names this file last, treating it as a target would overwrite it; it must
    // still hold its own content.
    EXPECT_EQ(testfiles::readFile(folder.file("photos\\c.jpg")), "c");
    // Each entry found in nas becomes its name and the first byte of its content: c.jpg holding
    // "c" gives "c.jpg=c".
    std::vector<std::string> made;
    for (const std::string& entry : testfiles::entriesOf(folder.file("nas")))
        made.push_back(entry + "=" +
                       testfiles::readFile(folder.file("nas\\" + entry)).substr(0, 1));
    // Brings the row's entries into the same form: "c.jpg=photos\c.jpg" is cut at its first '=',
    // the source on the right is read, and "c.jpg=c" results. Only first bytes are compared, so
    // sources that must be told apart need different ones.
    std::vector<std::string> expected;
    for (const std::string& entry : start.made)
        expected.push_back(
            entry.substr(0, entry.find('=')) + "=" +
            testfiles::readFile(folder.file(entry.substr(entry.find('=') + 1))).substr(0, 1));
    EXPECT_EQ(made, expected);
}

// A source's own folder is dropped on the way: photos\c.jpg arrives as nas\c.jpg. The last two
// rows must end with 1 before even the valid sources are copied.
INSTANTIATE_TEST_SUITE_P(
    Kestrin, SeveralNamesStarts,
    ::testing::Values(
        SeveralNames{"two_into_a_folder", "a.jpg b.jpg nas -s", 0, {"a.jpg=a.jpg", "b.jpg=b.jpg"}},
        SeveralNames{
            "with_its_separator", "a.jpg b.jpg nas\\ /s", 0, {"a.jpg=a.jpg", "b.jpg=b.jpg"}},
        SeveralNames{"one_into_a_folder", "photos\\c.jpg nas -s", 0, {"c.jpg=photos\\c.jpg"}},
        SeveralNames{"the_last_a_file", "a.jpg b.jpg photos\\c.jpg -s", 1, {}},
        SeveralNames{"the_last_missing", "a.jpg b.jpg Z:\\nosuch\\nas -s", 1, {}}),
    [](const ::testing::TestParamInfo<SeveralNames>& row) { return std::string(row.param.name); });

// A folder among the sources arrives with its tree in the folder named last.
struct FolderStart {
    const char* name;
    const char* arguments;
    bool withFile; // b.jpg is among the sources
};

class FolderStarts : public ::testing::TestWithParam<FolderStart> {};

// b.jpg exists in every row but may arrive only where the row names it.
TEST_P(FolderStarts, TheTreeArrivesUnderItsOwnName) {
    const FolderStart start = GetParam();
    testfiles::TempFolder folder;
    const std::string c = testfiles::patternBytes(90000, 3);
    ASSERT_TRUE(testfiles::writeFile(folder.file("b.jpg"), "b"));
    ASSERT_TRUE(CreateDirectoryA(folder.file("nas").c_str(), nullptr));
    // Parents come before their children, since CreateDirectoryA makes only the last folder of a
    // path. The one named empty gets no file, so it arrives only if folders are copied for their
    // own sake.
    for (const char* made : {"photos", "photos\\2024", "photos\\2024\\deep", "photos\\empty"})
        ASSERT_TRUE(CreateDirectoryA(folder.file(made).c_str(), nullptr)) << made;
    ASSERT_TRUE(testfiles::writeFile(folder.file("photos\\c.jpg"), c));
    ASSERT_TRUE(testfiles::writeFile(folder.file("photos\\2024\\deep\\d.txt"), "d"));
    // Read before the run, so the expectation cannot pick up anything the copy does to its
    // sources.
    const std::map<std::string, std::string> sources = testfiles::treeOf(folder.file("photos"));

    EXPECT_EQ(kestrinprocess::run(start.arguments, folder.path()), 0);

    // The tree's names are relative to photos, so the folder itself is entered by hand and the
    // rest get its prefix: "2024/deep/d.txt" becomes "photos/2024/deep/d.txt".
    std::map<std::string, std::string> expected{{"photos", "<folder>"}};
    for (const auto& [name, content] : sources)
        expected["photos/" + name] = content;
    if (start.withFile)
        expected["b.jpg"] = "b";
    // Whole maps are compared, so a missing entry, an extra one or a changed content fails alike.
    EXPECT_EQ(testfiles::treeOf(folder.file("nas")), expected);
    // Both sides above come from treeOf; this ties them to the bytes written, and had treeOf
    // missed the file, the lookup would give an empty string and fail.
    EXPECT_EQ(expected["photos/c.jpg"], c);
}

// A separator after photos changes nothing: the folder still arrives as nas\photos, not as its
// loose contents.
INSTANTIATE_TEST_SUITE_P(
    Kestrin, FolderStarts,
    ::testing::Values(FolderStart{"among_files", "photos b.jpg nas -s", true},
                      FolderStart{"alone_with_separators", "photos\\ nas\\ -s", false}),
    [](const ::testing::TestParamInfo<FolderStart>& row) { return std::string(row.param.name); });

} // namespace
