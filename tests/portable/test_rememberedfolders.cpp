// The remembered folders in Kestrin.ini beside a portable program, on every system: what a
// start loads, what a close stores, and the text a failed store shows.
#include "core/pathnames.h"
#include "core/rememberedfolders.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using rememberedfolders::RememberedFolders;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// Googletest builds a new fixture object for each test, so tests share no state through
// `program_`. Each test works on the one `Kestrin.ini` directly inside that folder.
class Remembered : public ::testing::Test {
protected:
    // Ends in a separator, the form in which these tests hand the folder to `RememberedFolders`;
    // `iniPath()` must then equal `ini()`.
    std::string programFolder() const { return program_.path() + pathnames::kSeparator; }
    std::string ini() const { return program_.file("Kestrin.ini"); }

    testfiles::TempFolder program_;
};

TEST_F(Remembered, AStoreKeepsTheTargetAndTheFolderOfTheLastSelectedFile) {
    const std::string sep(1, pathnames::kSeparator);
    RememberedFolders folders(programFolder());
    folders.load();
    std::string error;

    // The second argument is a selected file, not a folder: from `S/sub/f.txt` the store keeps
    // `S/sub/`, with its trailing separator.
    ASSERT_TRUE(folders.store("T" + sep + "x", "S" + sep + "sub" + sep + "f.txt", {}, &error));

    // A second object has to get its values from the file, so the checks below can't pass on what
    // `folders` still holds in memory.
    RememberedFolders next(programFolder());
    EXPECT_EQ(next.load().target, "T" + sep + "x");
    // `loaded()` gives the result of the `load()` one line up, so these two checks must stay in
    // this order.
    EXPECT_EQ(next.loaded().source, "S" + sep + "sub" + sep);
    EXPECT_EQ(next.iniPath(), ini());
}

TEST_F(Remembered, WithoutASelectionTheLoadedSourceFolderStays) {
    ASSERT_TRUE(writeFile(ini(), "[Init]\nLastSourcePath=keep me\nLastTargetPath=old\n"));
    RememberedFolders folders(programFolder());
    EXPECT_EQ(folders.load().source, "keep me");
    std::string error;

    ASSERT_TRUE(folders.store("new", "", {}, &error));

    // Existing keys keep their place and the missing ones are appended. The `{}` passed as check
    // boxes stands for the defaults, which write both boxes as 1 and add no `VerifyAfterCopy`
    // line.
    EXPECT_EQ(readFile(ini()), "[Init]\nLastSourcePath=keep me\nLastTargetPath=new\n"
                               "OverwriteFiles=1\nRepeatUntilAllDone=1\n");
}

// "Verify after copy" is on only where the file says 1; a store writes it where it is on or the
// file had it, and leaves the other lines as they were.
struct VerifyLine {
    const char* name;
    const char* before; // the file's [Init] lines
    // What `load()` must report for the lines in `before`.
    bool loaded;
    // The state handed to `store()`, independent of what was loaded.
    bool stored;
    // Everything expected after the `LastTargetPath=t` line, in exact file order.
    const char* after;
};

class RememberedVerify : public Remembered, public ::testing::WithParamInterface<VerifyLine> {};

TEST_P(RememberedVerify, IsReadAndWrittenInInit) {
    const VerifyLine& row = GetParam();
    ASSERT_TRUE(writeFile(ini(), std::string("[Init]\nLastTargetPath=t\n") + row.before));
    RememberedFolders folders(programFolder());
    EXPECT_EQ(folders.load().checkBoxes.verifyAfterCopy, row.loaded);
    std::string error;

    // Only the verify box varies; the other two keep their defaults, which is why each row expects
    // them as 1.
    rememberedfolders::CheckBoxes boxes;
    boxes.verifyAfterCopy = row.stored;
    ASSERT_TRUE(folders.store("t", "", boxes, &error));

    EXPECT_EQ(readFile(ini()), std::string("[Init]\nLastTargetPath=t\n") + row.after);
}

// Keys already in the file are changed in place, and missing ones follow in the order source,
// overwrite, repeat, verify. For example, `VerifyAfterCopy=yes` loads as off, and since the line
// exists, storing off rewrites it to 0 instead of dropping it.
INSTANTIATE_TEST_SUITE_P(
    , RememberedVerify,
    ::testing::Values(
        VerifyLine{"absent, turned on", "", false, true,
                   "LastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\nVerifyAfterCopy=1\n"},
        VerifyLine{"absent, left off", "", false, false,
                   "LastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"},
        VerifyLine{"on, kept", "VerifyAfterCopy=1\nOther=x\n", true, true,
                   "VerifyAfterCopy=1\nOther=x\nLastSourcePath=\nOverwriteFiles="
                   "1\nRepeatUntilAllDone=1\n"},
        VerifyLine{"on, turned off", "VerifyAfterCopy=1\n", true, false,
                   "VerifyAfterCopy=0\nLastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"},
        VerifyLine{"anything else is off", "VerifyAfterCopy=yes\n", false, false,
                   "VerifyAfterCopy=0\nLastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"}),
    testfiles::rowName<VerifyLine>);

TEST_F(Remembered, AFailedStoreSaysWhereItCouldNotWrite) {
    // A folder in the file's place: no user, root included, can write the file there.
    std::filesystem::create_directory(ini());
    // No `load()` comes first: a store must report its failure without one.
    RememberedFolders folders(programFolder());
    std::string error;

    EXPECT_FALSE(folders.store("t", "", {}, &error));

    EXPECT_EQ(error, "nach " + ini() + " kann nicht geschrieben werden.");
}

struct Boxes {
    const char* name;
    // Empty means that no file is created at all.
    std::string file; // Kestrin.ini before the start
    bool overwrite;   // as loaded
    bool repeat;
};

class LoadsCheckBoxes : public Remembered, public ::testing::WithParamInterface<Boxes> {};

TEST_P(LoadsCheckBoxes, AsStoredOrTickedWhenNotSaid) {
    // Writing the empty text would leave an empty file, a different case from a missing one.
    if (!GetParam().file.empty()) {
        ASSERT_TRUE(writeFile(ini(), GetParam().file));
    }
    RememberedFolders folders(programFolder());
    const rememberedfolders::CheckBoxes loaded = folders.load().checkBoxes;
    EXPECT_EQ(loaded.overwriteFiles, GetParam().overwrite);
    EXPECT_EQ(loaded.repeatUntilAllDone, GetParam().repeat);
}

// Only 0 unticks these boxes: `no` and an empty value load as ticked, the reverse of the verify
// box, which needs a 1. Section and key match in either case, and spaces around the equals sign
// are ignored.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadsCheckBoxes,
    ::testing::Values(
        Boxes{"no file", "", true, true},
        Boxes{"folders only", "[Init]\nLastTargetPath=t\nLastSourcePath=s\n", true, true},
        Boxes{"both unticked", "[Init]\nOverwriteFiles=0\nRepeatUntilAllDone=0\n", false, false},
        Boxes{"one unticked", "[Init]\nRepeatUntilAllDone=0\n", true, false},
        Boxes{"keys in other case", "[init]\noverwritefiles = 0\n", false, true},
        Boxes{"both ticked", "[Init]\nOverwriteFiles=1\nRepeatUntilAllDone=1\n", true, true},
        Boxes{"a value that is neither", "[Init]\nOverwriteFiles=no\nRepeatUntilAllDone=\n", true,
              true},
        Boxes{"in another section", "[Other]\nOverwriteFiles=0\n", true, true}),
    testfiles::rowName<Boxes>);

// The four passes cover each combination of the two boxes and share one file: the first creates
// it, the later ones update it. Both ticked must stay the last pair, because the final text check
// expects two 1s.
TEST_F(Remembered, TheCheckBoxesSurviveAStoreAndTheNextLoad) {
    for (const rememberedfolders::CheckBoxes boxes :
         {rememberedfolders::CheckBoxes{false, true}, rememberedfolders::CheckBoxes{true, false},
          rememberedfolders::CheckBoxes{false, false}, rememberedfolders::CheckBoxes{true, true}}) {
        RememberedFolders folders(programFolder());
        folders.load();
        std::string error;
        ASSERT_TRUE(folders.store("t", "", boxes, &error)) << error;

        // Reads the file afresh, so the comparison covers the stored text and not the state of
        // `folders`.
        RememberedFolders next(programFolder());
        const rememberedfolders::CheckBoxes loaded = next.load().checkBoxes;
        EXPECT_EQ(loaded.overwriteFiles, boxes.overwriteFiles);
        EXPECT_EQ(loaded.repeatUntilAllDone, boxes.repeatUntilAllDone);
    }
    // A new file holds the folders first, then the boxes, in the order of the window.
    EXPECT_EQ(readFile(ini()), "[Init]\nLastTargetPath=t\nLastSourcePath=\nOverwriteFiles=1\n"
                               "RepeatUntilAllDone=1\n");
}

} // namespace
