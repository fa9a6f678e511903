// The command line's copies into a folder on real files: what arrives where, what is
// refused, and what the message then says.
#include "core/commandlinecopy.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using commandline::PlannedCopy;
using commandline::StartAction;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

const std::string kBreak = "\n\r";

class CommandLineCopy : public ::testing::Test {
protected:
    using Words = std::vector<std::string>;

    void SetUp() override {
        platform::faults::reset();
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("nas")));
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("photos")));
        ASSERT_TRUE(std::filesystem::create_directory(work_.file("second")));
    }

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
        plan_ = commandline::planStart(arguments, [&](std::size_t argument) {
            return platform::lookUpEntry(arguments[argument]) == platform::EntryKind::Folder;
        });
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
    EXPECT_EQ(report.reason, "");
}

// "-v" proves every copy, and the message says so; "OK !" comes only once the copies are on
// the disk: a sync that fails fails them.
TEST_F(CommandLineCopy, VerifiedCopiesSaySo) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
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
    platform::faults::reset();
    EXPECT_FALSE(report.copied);
    ASSERT_EQ(outcomes_.size(), 2u);
    for (const commandlinecopy::Outcome& outcome : outcomes_) {
        EXPECT_FALSE(outcome.copied);
        EXPECT_EQ(outcome.reason.rfind("target: ", 0), 0u) << outcome.reason;
    }
    EXPECT_EQ(readFile(path("nas/a.jpg")), "a"); // written, but not known to be on the disk
}

TEST_F(CommandLineCopy, FailedSourcesAreListedAndTheOthersStillCopied) {
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    const commandlinecopy::Report report = copy({"missing.jpg", "b.jpg", "gone.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    EXPECT_EQ(readFile(path("nas/b.jpg")), "b");
    EXPECT_EQ(testfiles::entriesOf(path("nas")), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(outcomes_[0].reason.rfind("source: ", 0), 0u) << outcomes_[0].reason;
    EXPECT_EQ(report.text, "Error copying " + path("missing.jpg") + " to " +
                               path("nas/missing.jpg") + kBreak + outcomes_[0].reason + kBreak +
                               "Error copying " + path("gone.jpg") + " to " + path("nas/gone.jpg") +
                               kBreak + outcomes_[2].reason);
}

TEST_F(CommandLineCopy, OneFailureKeepsItsReasonApart) {
    const commandlinecopy::Report report = copy({"missing.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    EXPECT_EQ(report.text,
              "Error copying " + path("missing.jpg") + " to " + path("nas/missing.jpg"));
    EXPECT_EQ(report.reason.rfind("source: ", 0), 0u) << report.reason;
}

TEST_F(CommandLineCopy, AFolderAmongTheSourcesIsNotCopied) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "a"));
    ASSERT_TRUE(writeFile(path("b.jpg"), "b"));
    const commandlinecopy::Report report = copy({"photos", "b.jpg", "nas"});
    EXPECT_FALSE(report.copied);
    EXPECT_EQ(testfiles::entriesOf(path("nas")), std::vector<std::string>{"b.jpg"});
    EXPECT_EQ(report.text, "Error copying " + path("photos") + " to " + path("nas/photos"));
    EXPECT_EQ(report.reason.rfind("source: is a folder", 0), 0u) << report.reason;
}

// Two sources of one name: the second would silently replace the first's copy.
TEST_F(CommandLineCopy, ASecondSourceOfTheSameNameDoesNotReplaceTheFirst) {
    ASSERT_TRUE(writeFile(path("photos/a.jpg"), "first"));
    ASSERT_TRUE(writeFile(path("second/a.jpg"), "second"));
    const commandlinecopy::Report report = copy({"photos/a.jpg", "second/a.jpg", "nas"});
    EXPECT_FALSE(report.copied);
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
    const std::vector<commandlinecopy::Outcome> outcomes = commandlinecopy::copyAll(
        plan, copies, [](std::size_t) { return std::string("source: not exact"); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].copied);
    EXPECT_EQ(outcomes[0].reason, "source: not exact");
    EXPECT_TRUE(testfiles::entriesOf(path("nas")).empty());
}

} // namespace
