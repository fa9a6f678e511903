// The command line's copies into a folder on real files: what arrives where, what is
// refused, and what the message then says.
#include "core/commandlinecopy.h"
#include "core/folderwalk.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using commandline::PlannedCopy;
using commandline::StartAction;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// LF before CR, as in the command line's texts. It is a std::string so that an expected text can
// start with a literal and be joined with +.
const std::string kBreak = "\n\r";

// gtest makes a new object for each test, so each has its own folder. copy() leaves its plan,
// copies and outcomes in the members for the test to look at, and a second call replaces them. The
// outcomes are in the order of the sources.
class CommandLineCopy : public ::testing::Test {
protected:
    using Words = std::vector<std::string>;

    void SetUp() override {
        // The faults are set through free functions and do not end with the fixture, so each test
        // clears them before it touches a file.
        platform::faults::reset();
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("nas")));
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("photos")));
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("second")));
    }

    // Turns "/" into the system's separator, because the tests compare whole messages byte by
    // byte. A separator at the end is kept, which the rows with "photos/" and "nas/" rely on.
    std::string path(const std::string& relative) const {
        std::string native = relative;
        for (char& c : native)
            if (c == '/')
                c = platform::kFolderSeparator;
        return work_.file(native);
    }

    // Plans `names` (the last a folder) and the switches after them as the start does, copies
    // and reports.
    commandlinecopy::Report copy(const Words& names, const Words& switches = {}) {
        std::vector<std::string> arguments;
        for (const std::string& name : names)
            arguments.push_back(path(name));
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        // Unlike the pure planning tests, this looks at the real disk, so the folder named last
        // must exist before copy() is called.
        plan_ = commandline::planStart(arguments, [&](std::size_t argument) {
            return platform::lookUpEntry(arguments[argument]) == platform::EntryKind::Folder;
        });
        // An EXPECT, since gtest's ASSERT macros work only in functions that return void. After a
        // wrong plan the copying below still goes on.
        EXPECT_EQ(plan_.action, StartAction::CommandLineCopy);
        copies_ = commandline::copiesOf(plan_, arguments);
        outcomes_ = commandlinecopy::copyAll(plan_, copies_);
        return commandlinecopy::reportOf(plan_, copies_, outcomes_);
    }

    testfiles::TempFolder work_;
    commandline::StartPlan plan_;
    std::vector<PlannedCopy> copies_;
    std::vector<commandlinecopy::Outcome> outcomes_;
};

TEST_F(CommandLineCopy, ManySourcesArriveUnderTheirOwnNames) {
    const std::string a = testfiles::patternBytes(200000, 1);
    const std::string b = testfiles::patternBytes(3, 2);
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), a));
    ASSERT_TRUE(writeFile(path("b.jpg"), b));
    // The old file is longer than the new content of 3 bytes, so any of the old bytes left after
    // the copy would show.
    ASSERT_TRUE(writeFile(path("nas/b.jpg"), testfiles::patternBytes(500000, 3))); // rewritten

    const commandlinecopy::Report report = copy({"photos/a.jpg", "b.jpg", "nas"});
    EXPECT_TRUE(report.copied);
    EXPECT_EQ(readFile(path("nas/a.jpg")), a);
    EXPECT_EQ(readFile(path("nas/b.jpg")), b);
    EXPECT_EQ(readFile(path("photos/a.jpg")), a); // the sources untouched
    EXPECT_EQ(readFile(path("b.jpg")), b);
    EXPECT_EQ(report.text, "OK !" + kBreak + kBreak + path("photos/a.jpg") + " --> " +
                               path("nas/a.jpg") + kBreak + path("b.jpg") + " --> " +
                               path("nas/b.jpg"));
    // The reason is filled only for a single failure; a success has none.
    EXPECT_EQ(report.reason, "");
}

// "-v" proves every copy, and the message says so; "OK !" comes only once the copies are on
// the disk: a sync that fails fails them.
TEST_F(CommandLineCopy, VerifiedCopiesSaySo) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    // "-s" stands last and "-v" before it, so both are taken off the end and two sources and the
    // folder remain.
    const commandlinecopy::Report report = copy({"photos/a.jpg", "b.jpg", "nas"}, {"-v", "-s"});
    EXPECT_TRUE(report.copied);
    EXPECT_TRUE(plan_.verify);
    EXPECT_EQ(report.text, "OK !" + kBreak + kBreak + path("photos/a.jpg") + " --> " +
                               path("nas/a.jpg") + kBreak + path("b.jpg") + " --> " +
                               path("nas/b.jpg") + kBreak + kBreak + "verified");
}

TEST_F(CommandLineCopy, CopiesThatCannotBeSyncedFail) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    platform::faults::failEvery(platform::faults::Call::Sync, 1, EIO);
    const commandlinecopy::Report report = copy({"photos/a.jpg", "b.jpg", "nas"});
    // Cleared before the first check, so that an ASSERT that ends the test early cannot leave the
    // fault set.
    platform::faults::reset();
    EXPECT_FALSE(report.copied);
    ASSERT_EQ(outcomes_.size(), 2u);
    for (const commandlinecopy::Outcome& outcome : outcomes_) {
        EXPECT_FALSE(outcome.copied);
        // rfind with position 0 can match only at the very start, so this asks whether the reason
        // begins with "target: ". The rest is not compared, as it may differ between systems.
        EXPECT_EQ(outcome.reason.rfind("target: ", 0), 0u) << outcome.reason;
    }
    EXPECT_EQ(readFile(path("nas/a.jpg")), "a"); // written, but not known to be on the disk
}

// A file of a folder copied with its tree that cannot be made durable is one of its failures.
TEST_F(CommandLineCopy, AFolderWhoseFilesCannotBeSyncedFails) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    platform::faults::failEvery(platform::faults::Call::Sync, 1, EIO);
    const commandlinecopy::Report report = copy({"photos", "nas"});
    platform::faults::reset();
    EXPECT_FALSE(report.copied);
    // A folder is one source and gives one outcome, however many files it holds. What went wrong
    // below it is in that outcome's failures, by file.
    ASSERT_EQ(outcomes_.size(), 1u);
    ASSERT_EQ(outcomes_[0].failures.size(), 1u);
    EXPECT_EQ(outcomes_[0].failures[0].target, path("nas/photos/a.jpg"));
    EXPECT_EQ(outcomes_[0].failures[0].reason.rfind("target: ", 0), 0u)
        << outcomes_[0].failures[0].reason;
}

TEST_F(CommandLineCopy, FailedSourcesAreListedAndTheOthersStillCopied) {
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    const commandlinecopy::Report report = copy({"missing.jpg", "b.jpg", "gone.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    EXPECT_EQ(readFile(path("nas/b.jpg")), "b");
    // A source that cannot be read must not leave an empty or partial target behind.
    EXPECT_EQ(testfiles::entriesOf(path("nas")), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(outcomes_[0].reason.rfind("source: ", 0), 0u) << outcomes_[0].reason;
    // With two failures each reason follows its own line in the text, because the report has room
    // for only one reason apart. The copy of b.jpg, outcome 1, worked and is not mentioned.
    EXPECT_EQ(report.text, "Error copying " + path("missing.jpg") + " to " +
                               path("nas/missing.jpg") + kBreak + outcomes_[0].reason + kBreak +
                               "Error copying " + path("gone.jpg") + " to " + path("nas/gone.jpg") +
                               kBreak + outcomes_[2].reason);
}

TEST_F(CommandLineCopy, OneFailureKeepsItsReasonApart) {
    const commandlinecopy::Report report = copy({"missing.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    // With one failure the text is the bare message and the reason stands in its own field.
    // Anything that shows the failure needs both.
    EXPECT_EQ(report.text,
              "Error copying " + path("missing.jpg") + " to " + path("nas/missing.jpg"));
    EXPECT_EQ(report.reason.rfind("source: ", 0), 0u) << report.reason;
}

// A folder among the sources arrives with its tree below the target folder, under its own
// name, as the shell spells it or with the separator a completion adds.
struct FolderRow {
    const char* name;
    std::vector<std::string> names;
};
// gtest finds this by argument type and prints a row by its name. Without it, it would dump the
// struct's raw bytes, pointers included, which change from run to run.
void PrintTo(const FolderRow& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of CommandLineCopy.
class FolderSource : public CommandLineCopy, public ::testing::WithParamInterface<FolderRow> {};

TEST_P(FolderSource, ArrivesWithItsTree) {
    ASSERT_TRUE(std::filesystem::create_directories(path("photos/2024/deep")));
    ASSERT_TRUE(std::filesystem::create_directories(path("photos/empty")));
    const std::string big = testfiles::patternBytes(300000, 4);
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), big));
    ASSERT_TRUE(writeFile(path("photos/2024/c.jpg"), "c"));
    ASSERT_TRUE(writeFile(path("photos/2024/deep/d.txt"), "d"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    // A folder of that name already there takes the tree in; its file is replaced, as a
    // file among the sources would be.
    ASSERT_TRUE(std::filesystem::create_directory(path("nas/photos")));
    ASSERT_TRUE(writeFile(path("nas/photos/a.jpg"), "old, replaced"));

    const commandlinecopy::Report report = copy(GetParam().names);

    // The keys use "/" on every system, as treeOf gives them, so they do not go through path().
    // The empty folder is listed because it has to arrive too.
    std::map<std::string, std::string> expected{
        {"photos", "<folder>"},           {"photos/a.jpg", big},
        {"photos/2024", "<folder>"},      {"photos/2024/c.jpg", "c"},
        {"photos/2024/deep", "<folder>"}, {"photos/2024/deep/d.txt", "d"},
        {"photos/empty", "<folder>"},
    };
    // Only the row with three names has b.jpg among its sources.
    if (GetParam().names.size() > 2)
        expected["b.jpg"] = "b";
    EXPECT_EQ(testfiles::treeOf(path("nas")), expected);
    EXPECT_TRUE(report.copied) << report.text;
    // The source appears as it was given, "photos/" with its separator in the second row, while
    // the target has exactly one separator between "nas" and "photos". Only the start is compared,
    // since the third row goes on with b.jpg.
    EXPECT_EQ(report.text.rfind("OK !" + kBreak + kBreak + path(GetParam().names[0]) + " --> " +
                                    path("nas/photos"),
                                0),
              0u)
        << report.text;
    EXPECT_EQ(readFile(path("photos/a.jpg")), big); // the source untouched
}

INSTANTIATE_TEST_SUITE_P(, FolderSource,
                         ::testing::Values(FolderRow{"IntoAFolder", {"photos", "nas"}},
                                           FolderRow{"WithSeparators", {"photos/", "nas/"}},
                                           FolderRow{"AmongFiles", {"photos", "b.jpg", "nas"}}),
                         [](const ::testing::TestParamInfo<FolderRow>& row) {
                             // The rows' names are already valid in a gtest name and are used
                             // unchanged.
                             return row.param.name;
                         });

// What a tree holds that cannot be copied is listed file by file, with its own paths and
// reason; the rest of the tree and the other sources are still copied.
TEST_F(CommandLineCopy, WhatATreeCannotCopyIsListedFileByFile) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    // A file holds the name that the tree's folder needs, so nas/photos cannot be made and nothing
    // of the tree can arrive.
    ASSERT_TRUE(writeFile(path("nas/photos"), "a file where the tree's folder would go"));
    ASSERT_TRUE(std::filesystem::create_directory(path("second/sub")));
    ASSERT_TRUE(writeFile(path("second/sub/s.jpg"), "s"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));

    const commandlinecopy::Report report = copy({"photos", "second", "b.jpg", "nas"});

    EXPECT_FALSE(report.copied);
    EXPECT_EQ(readFile(path("nas/second/sub/s.jpg")), "s");
    EXPECT_EQ(readFile(path("nas/b.jpg")), "b");
    ASSERT_EQ(outcomes_[0].failures.size(), 1u);
    const commandlinecopy::FileFailure& failure = outcomes_[0].failures[0];
    EXPECT_EQ(failure.reason.rfind("target folder: ", 0), 0u) << failure.reason;
    // The failure names the file that did not arrive, not the folder that could not be made. It is
    // the only one among three sources, so its reason stands apart from the text.
    EXPECT_EQ(report.text,
              "Error copying " + path("photos/a.jpg") + " to " + path("nas/photos/a.jpg"));
    EXPECT_EQ(report.reason, failure.reason);
    EXPECT_TRUE(outcomes_[1].copied);
}

#ifndef _WIN32
TEST_F(CommandLineCopy, ALinkToAFolderAndAFifoInATreeFailWithTheirReasons) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    std::filesystem::create_directory_symlink(path("second"), path("photos/link"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The copy
    // has to see what kind of entry it is without waiting on it, or this test would hang.
    ASSERT_EQ(::mkfifo(path("photos/pipe").c_str(), 0600), 0);

    const commandlinecopy::Report report = copy({"photos", "nas"});

    EXPECT_EQ(readFile(path("nas/photos/a.jpg")), "a");
    // Two failures, so each reason is in the text below its own line. The paths are those of the
    // entries in the tree, not of the folder given as source.
    EXPECT_EQ(report.text, "Error copying " + path("photos/link") + " to " +
                               path("nas/photos/link") + kBreak + folderwalk::kFolderLinkRefused +
                               kBreak + "Error copying " + path("photos/pipe") + " to " +
                               path("nas/photos/pipe") + kBreak + "source: not a regular file");
    EXPECT_EQ(testfiles::entriesOf(path("nas/photos")), std::vector<std::string>{"a.jpg"});
}
#endif

// A folder copied into itself or below itself would hold its own copy: nothing is made.
TEST_F(CommandLineCopy, AFolderIsNotCopiedIntoItself) {
    ASSERT_TRUE(std::filesystem::create_directory(path("photos/2024")));
    ASSERT_TRUE(writeFile(path("photos/2024/a.jpg"), "a"));
    // Comparing the whole tree afterwards also catches an empty folder made before the refusal.
    // The later rounds depend on this too, as they all start from the same tree.
    const auto before = testfiles::treeOf(path("photos"));
    // The last spelling leads back to photos itself by way of its subfolder, so comparing the
    // names as written would not show that the two are the same folder.
    for (const char* folder : {"photos", "photos/2024", "photos/2024/../."}) {
        const commandlinecopy::Report report = copy({"photos", folder});
        EXPECT_FALSE(report.copied) << folder;
        EXPECT_EQ(report.reason, "target folder: inside the folder to copy, which cannot be "
                                 "copied into itself")
            << folder;
        EXPECT_EQ(testfiles::treeOf(path("photos")), before) << folder;
    }
}

// Two trees of one name: the second's files would replace the first's.
TEST_F(CommandLineCopy, TwoFoldersOfOneNameDoNotReplaceEachOther) {
    ASSERT_TRUE(std::filesystem::create_directories(path("second/photos")));
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "first"));
    ASSERT_TRUE(writeFile(path("second/photos/a.jpg"), "second"));
    ASSERT_TRUE(writeFile(path("second/photos/b.jpg"), "b"));

    // Both sources end in "photos" and so share the target nas/photos. The clash is settled by
    // file, not by folder: b.jpg of the second tree joins the first, and only a.jpg is refused.
    const commandlinecopy::Report report = copy({"photos", "second/photos", "nas"});

    EXPECT_EQ(readFile(path("nas/photos/a.jpg")), "first");
    EXPECT_EQ(readFile(path("nas/photos/b.jpg")), "b");
    EXPECT_EQ(report.text,
              "Error copying " + path("second/photos/a.jpg") + " to " + path("nas/photos/a.jpg"));
    EXPECT_EQ(report.reason,
              "target: another file of this command was just copied under this name");
}

// The box lists the first few copies or failures and how many more; the console all.
TEST_F(CommandLineCopy, ABoxOfManyFilesListsTheFirstFewAndHowManyMore) {
    // Three more than the box shows, which is the 3 in both of the "more" lines below.
    const std::size_t many = commandlinecopy::kShownInBox + 3;
    Words names;
    for (std::size_t i = 0; i < many; ++i) {
        // Starting at 100 gives every name three digits, so none is the beginning of another.
        // Otherwise the search for the last name below could hit a longer one.
        names.push_back("f" + std::to_string(100 + i));
        ASSERT_TRUE(writeFile(path(names.back()), "x"));
    }
    names.push_back("nas");
    const commandlinecopy::Report copied = copy(names);
    ASSERT_TRUE(copied.copied);
    std::string shown = "OK !" + kBreak;
    for (std::size_t i = 0; i < many; ++i) {
        shown += kBreak + path(names[i]) + " --> " + path("nas/" + names[i]);
        // At this point the text holds exactly as many copies as the box shows, so the box must be
        // this much and the line that counts the rest.
        if (i + 1 == commandlinecopy::kShownInBox) {
            EXPECT_EQ(copied.boxText, shown + kBreak + "... and 3 more");
        }
    }
    EXPECT_EQ(copied.text, shown);

    // Only the folder at the end of the list is replaced. The loop below stops before it and
    // removes just the sources.
    names.back() = "second"; // the sources gone: every one fails
    for (std::size_t i = 0; i < many; ++i)
        std::filesystem::remove(path(names[i]));
    const commandlinecopy::Report failed = copy(names);
    ASSERT_FALSE(failed.copied);
    // Several failures, so no single reason stands apart; each is in the text.
    EXPECT_EQ(failed.reason, "");
    const std::string last = "Error copying " + path(names[many - 1]);
    EXPECT_NE(failed.text.find(last), std::string::npos);
    EXPECT_EQ(failed.boxText.find(last), std::string::npos);
    const std::string more = kBreak + "... and 3 more not copied";
    // Without this check a shorter box text would make the subtraction below wrap around and
    // substr throw.
    ASSERT_GT(failed.boxText.size(), more.size());
    EXPECT_EQ(failed.boxText.substr(failed.boxText.size() - more.size()), more);
    // Cuts the box text at its last break, which drops the "more" line. What is left must be the
    // beginning of the full text, so the box shows the same failures in the same order.
    EXPECT_EQ(failed.text.rfind(failed.boxText.substr(0, failed.boxText.rfind(kBreak)), 0), 0u);
}

// Two sources of one name: the second would silently replace the first's copy.
TEST_F(CommandLineCopy, ASecondSourceOfTheSameNameDoesNotReplaceTheFirst) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "first"));
    ASSERT_TRUE(writeFile(path("second/a.jpg"), "second"));
    const commandlinecopy::Report report = copy({"photos/a.jpg", "second/a.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    // The first source given keeps the name; the later one is refused, though its file could be
    // read.
    EXPECT_TRUE(outcomes_[0].copied);
    EXPECT_EQ(readFile(path("nas/a.jpg")), "first");
    EXPECT_EQ(report.text, "Error copying " + path("second/a.jpg") + " to " + path("nas/a.jpg"));
    EXPECT_EQ(report.reason,
              "target: another file of this command was just copied under this name");
}

// A target that existed before the command, and one a failed copy did not make, are no
// reason to refuse a later source of that name.
TEST_F(CommandLineCopy, AFailedCopyDoesNotBlockItsName) {
    ASSERT_TRUE(writeFile(path("nas/a.jpg"), "old"));
    ASSERT_TRUE(writeFile(path("second/a.jpg"), "second"));
    // photos/a.jpg was never written, so the first source fails and makes no target. The second
    // has the same name and may then replace the old file, which this command did not write.
    const commandlinecopy::Report report = copy({"photos/a.jpg", "second/a.jpg", "nas"});
    EXPECT_FALSE(outcomes_[0].copied);
    EXPECT_TRUE(outcomes_[1].copied) << outcomes_[1].reason;
    EXPECT_EQ(readFile(path("nas/a.jpg")), "second");
}

TEST_F(CommandLineCopy, ARefusedCopyIsNotTried) {
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    std::vector<std::string> arguments{path("b.jpg"), path("nas")};
    const commandline::StartPlan plan =
        commandline::planStart(arguments, [](std::size_t) { return true; });
    const std::vector<PlannedCopy> copies = commandline::copiesOf(plan, arguments);
    // The third argument is asked by the copy's index and gives a reason to refuse it. The reason
    // must reach the outcome unchanged, and although b.jpg exists and could be copied, nothing may
    // appear in nas.
    const std::vector<commandlinecopy::Outcome> outcomes = commandlinecopy::copyAll(
        plan, copies, [](std::size_t) { return std::string("source: not exact"); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].copied);
    EXPECT_EQ(outcomes[0].reason, "source: not exact");
    EXPECT_TRUE(testfiles::entriesOf(path("nas")).empty());
}

} // namespace
