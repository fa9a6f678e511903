// kestrin.exe run from its command line without boxes: the words Windows hands it (quotes,
// blanks, an empty pair), relative names against its current folder, and its exit status.
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace {

// One start that must end without a box; `name` follows the rules for test names, and `status` is
// the exit status.
struct SilentStart {
    const char* name;
    const char* arguments;
    int status;
    const char* madeFile; // the file the copy must make, or nullptr when none may appear
};

class SilentStarts : public ::testing::TestWithParam<SilentStart> {};

// Both possible sources hold the same 70000 bytes, so one comparison serves every row that copies.
TEST_P(SilentStarts, CopyAndExitStatus) {
    const SilentStart start = GetParam();
    testfiles::TempFolder folder;
    const std::string content = testfiles::patternBytes(70000, 1);
    ASSERT_TRUE(testfiles::writeFile(folder.file("src.txt"), content));
    ASSERT_TRUE(testfiles::writeFile(folder.file("my src.txt"), content));
    // Longer than the source and of another pattern: an overwrite that left the old tail would
    // fail the comparison.
    ASSERT_TRUE(testfiles::writeFile(folder.file("old.txt"), testfiles::patternBytes(200000, 2)));
    // Taken after the setup, so that a row without a made file can prove that the listing stayed
    // the same.
    const std::string before = folder.listing();

    // A box would hold the program until run gives up with -1, so this also catches a box that
    // should not appear.
    EXPECT_EQ(kestrinprocess::run(start.arguments, folder.path()), start.status);

    // EXPECT_TRUE on the comparison keeps the 70000 bytes out of a failure's message.
    if (start.madeFile != nullptr)
        EXPECT_TRUE(testfiles::readFile(folder.file(start.madeFile)) == content);
    else
        EXPECT_EQ(folder.listing(), before);
}

// In quoted_and_plain_joined the quotes end inside a word: "my " and src.txt join to the one name
// my src.txt, and dst.txt is the target. In target_is_the_switch the second word, -sfile, names
// the made file and still no box may appear. A switch alone ends with 0 and copies nothing.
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

} // namespace
