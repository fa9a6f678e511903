// The batch copy run's rules, driven through its window interface by a scripted window, on
// real files in temporary folders: passes, the status words, the question, the removal of
// copied files, repeat and stop, the close request, and a list that changes under the run at
// any call into the window.
#include "core/copyrun.h"
#include "core/pathnames.h"
#include "core/platform/faults.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using copyrun::CopyRun;
using copyrun::Entry;
using copyrun::FileList;
using copyrun::RunState;
using copyrun::Status;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// Answers the run as a window would, from a script, and records what it was asked.
class ScriptedWindow : public copyrun::RunWindow {
public:
    bool overwrite = true;
    bool repeat = false;
    copyrun::TargetFolder folder;
    std::deque<bool> answers; // for questions; when they run out, No
    std::deque<bool> forAll;  // the overwrite question's check box; when they run out, unticked
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<RunState> states;
    int closes = 0;
    int eventRounds = 0;
    int waits = 0;

    // Hooks: each runs inside the matching call, as a window's own handlers would.
    std::function<void()> onEvents;
    std::function<void(std::size_t index)> onFollow;
    std::function<void()> onQuestion;
    std::function<void()> onWait;
    std::function<void()> onWaitTick; // every few milliseconds of a wait
    bool overwriteWithoutAsking() override { return overwrite; }
    bool repeatUntilAllDone() override { return repeat; }
    copyrun::TargetFolder targetFolder() override { return folder; }
    void showMessage(const std::string& text, const std::string& caption) override {
        messages.push_back(caption + ": " + text);
    }
    bool askYesNo(const std::string& text, const std::string& caption) override {
        questions.push_back(caption + ": " + text);
        if (onQuestion)
            onQuestion();
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    copyrun::OverwriteAnswer askOverwrite(const std::string& text,
                                          const std::string& caption) override {
        copyrun::OverwriteAnswer answer;
        answer.yes = askYesNo(text, caption);
        if (!forAll.empty()) {
            answer.forAllRemaining = forAll.front();
            forAll.pop_front();
        }
        return answer;
    }
    void handlePendingEvents() override {
        ++eventRounds;
        if (onEvents)
            onEvents();
    }
    void followEntry(std::size_t index) override {
        if (onFollow)
            onFollow(index);
    }
    void showRunState(RunState state) override { states.push_back(state); }
    void closeWindow() override { ++closes; }

    void wakeFromCopy() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        wake_.notify_one();
    }
    void waitForCopy(const std::function<bool()>& ended,
                     const std::function<void()>& showProgress) override {
        ++waits;
        if (onWait)
            onWait();
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended()) {
            wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return woken_; });
            woken_ = false;
            lock.unlock();
            if (onWaitTick)
                onWaitTick();
            showProgress();
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        window_.folder.path = target_.path();
        list_.addView(&views_);
    }
    void TearDown() override { platform::faults::reset(); }

    std::string source(const std::string& name, const std::string& content) {
        const std::string path = sources_.file(name);
        EXPECT_TRUE(writeFile(path, content));
        return path;
    }
    std::string target(const std::string& name) const { return target_.file(name); }
    void select(const std::vector<std::string>& paths) {
        std::vector<Entry> entries(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            entries[i].source = paths[i];
        run_.useSelectedFiles(std::move(entries));
    }
    std::vector<std::string> words() const {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < list_.size(); ++i)
            words.push_back(copyrun::statusWord(list_.at(i).status));
        return words;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list_.size(); ++i)
            names.push_back(pathnames::fileNameOf(list_.at(i).source));
        return names;
    }

    // Checks that views are told of every change at an index inside the list, and counts the
    // tries of each file: the times its status turned to "copy ...". (Progress and the
    // following of the copy come as often as the copy's thread reports, which depends on
    // how busy the machine is.)
    struct CheckedViews : copyrun::FileListView {
        explicit CheckedViews(const FileList* watched) : list(watched) {}
        const FileList* list;
        int outside = 0;
        std::map<std::string, int> tries; // by file name
        std::map<FileList::EntryId, Status> shown;
        void entriesReplaced() override {}
        void entryChanged(std::size_t index) override {
            if (index >= list->size()) {
                ++outside;
                return;
            }
            const Status now = list->at(index).status;
            Status& before = shown[list->idAt(index)];
            if (now == Status::Copying && before != Status::Copying)
                ++tries[pathnames::fileNameOf(list->at(index).source)];
            before = now;
        }
        void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
    };

    testfiles::TempFolder sources_;
    testfiles::TempFolder target_;
    ScriptedWindow window_;
    FileList list_;
    CopyRun run_{list_, window_};
    CheckedViews views_{&list_};
};

TEST_F(Run, CopiesNewFilesAndTakesThemOffTheList) {
    select({source("a", "1"), source("b", "22")});

    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(readFile(target("a")), "1");
    EXPECT_EQ(readFile(target("b")), "22");
    EXPECT_EQ(window_.states, (std::vector<RunState>{RunState::Running, RunState::Idle}));
    // Before the first file, then while each copy runs (the round before the next file is
    // left out: it has just been).
    EXPECT_EQ(window_.eventRounds, 3);
    EXPECT_FALSE(run_.FRunning);
    EXPECT_TRUE(window_.questions.empty());
}

TEST_F(Run, AnEmptyFolderFieldShowsTheMessageAndChangesNothing) {
    select({source("a", "1")});
    window_.folder.path.clear();

    run_.copyFiles();

    EXPECT_EQ(window_.messages, std::vector<std::string>{"Kestrin: Please select Targetpath ..."});
    EXPECT_TRUE(window_.states.empty());
    EXPECT_EQ(words(), std::vector<std::string>{"waiting"});
}

TEST_F(Run, AnEmptyListEndsTheRunAtOnce) {
    run_.copyFiles();
    EXPECT_EQ(window_.states, (std::vector<RunState>{RunState::Running, RunState::Idle}));
    EXPECT_EQ(window_.eventRounds, 0);
}

struct ExistingTarget {
    const char* name;
    bool overwriteTicked;
    bool answer;
    const char* status;
    const char* targetAfter;
    bool asked;
};

class ExistingTargets : public Run, public ::testing::WithParamInterface<ExistingTarget> {};

TEST_P(ExistingTargets, AreOverwrittenInPlaceOrLeftAlone) {
    const ExistingTarget c = GetParam();
    window_.overwrite = c.overwriteTicked;
    window_.answers = {c.answer};
    ASSERT_TRUE(writeFile(target("f"), "old content"));
    select({source("f", "new")});

    run_.copyFiles();

    EXPECT_EQ(readFile(target("f")), c.targetAfter);
    EXPECT_EQ(words(),
              c.status[0] ? std::vector<std::string>{c.status} : std::vector<std::string>{});
    const std::vector<std::string> question{"Confirm: Overwrite " + target_.path() +
                                            pathnames::kSeparator + "f ?"};
    EXPECT_EQ(window_.questions, c.asked ? question : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    , ExistingTargets,
    ::testing::Values(ExistingTarget{"TickedNoQuestion", true, false, "", "new", false},
                      ExistingTarget{"AnsweredYes", false, true, "", "new", true},
                      ExistingTarget{"AnsweredNo", false, false, "exists", "old content", true}),
    [](const ::testing::TestParamInfo<ExistingTarget>& row) { return row.param.name; });

TEST_F(Run, RemovesOnlyDoneEntriesAndKeepsTheOthersInOrder) {
    window_.overwrite = false;
    ASSERT_TRUE(writeFile(target("declined"), "old"));
    select(
        {source("a", "1"), sources_.file("missing"), source("declined", "new"), source("b", "2")});

    run_.copyFiles();

    EXPECT_EQ(names(), (std::vector<std::string>{"missing", "declined"}));
    EXPECT_EQ(words(), (std::vector<std::string>{"error", "exists"}));
    EXPECT_FALSE(list_.at(0).reason.empty()); // why it failed, for the tooltip
    EXPECT_TRUE(list_.at(1).reason.empty());
}

TEST_F(Run, RepeatsAFailingFileUntilStopAndFinishesThePass) {
    window_.repeat = true;
    select({sources_.file("missing"), source("a", "1")});
    int rounds = 0;
    window_.onEvents = [&] {
        // A file that appears later is copied by a later pass.
        if (++rounds == 5)
            writeFile(sources_.file("missing"), "late");
        if (rounds == 8)
            run_.stopOrExit();
    };

    run_.copyFiles();

    EXPECT_EQ(readFile(target("missing")), "late");
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(window_.closes, 0);
    EXPECT_LT(rounds, 8); // all done before the stop was due
}

TEST_F(Run, AStopEndsTheRunAfterThePass) {
    window_.repeat = true;
    select({sources_.file("missing1"), sources_.file("missing2")});
    bool stopped = false;
    window_.onEvents = [&] {
        // The first file of the second pass: both failed in the first.
        if (!stopped && words() == std::vector<std::string>{"error", "error"}) {
            stopped = true;
            run_.stopOrExit();
            EXPECT_FALSE(run_.FRunning);
            EXPECT_EQ(run_.state(), RunState::Stopping);
            run_.stopOrExit(); // a second press within the pass neither closes nor restarts
        }
    };

    run_.copyFiles();

    EXPECT_TRUE(stopped);
    // The second pass still tried its second file; no third pass.
    EXPECT_EQ(views_.tries["missing1"], 2);
    EXPECT_EQ(views_.tries["missing2"], 2);
    EXPECT_EQ(words(), (std::vector<std::string>{"error", "error"}));
    EXPECT_EQ(window_.closes, 0);
    EXPECT_EQ(run_.state(), RunState::Idle);
    run_.stopOrExit(); // now "Exit"
    EXPECT_EQ(window_.closes, 1);
}

TEST_F(Run, WithOnlyDeclinedFilesLeftTheRunEndsUnlessOverwriteWasTicked) {
    window_.overwrite = false;
    window_.repeat = true;
    ASSERT_TRUE(writeFile(target("f"), "old"));
    select({source("f", "new")});

    run_.copyFiles();
    EXPECT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(words(), std::vector<std::string>{"exists"});

    // Ticked during the pass: the next pass overwrites without asking.
    window_.onQuestion = [&] { window_.overwrite = true; };
    run_.copyFiles();
    EXPECT_EQ(window_.questions.size(), 2u);
    EXPECT_EQ(readFile(target("f")), "new");
    EXPECT_EQ(list_.size(), 0u);
}

// With repeat, a "No" holds for that file until the run ends: the passes that retry another
// file leave it "exists" without asking again. A new run asks again.
TEST_F(Run, ADeclinedFileIsAskedAboutOncePerRun) {
    window_.overwrite = false;
    window_.repeat = true;
    ASSERT_TRUE(writeFile(target("f"), "old"));
    select({source("f", "new"), sources_.file("missing")});
    window_.onFollow = [&](std::size_t) {
        if (views_.tries["missing"] == 3 && run_.FRunning)
            run_.stopOrExit(); // in the third pass, which still ends
    };

    run_.copyFiles();

    EXPECT_EQ(views_.tries["f"], 3);
    EXPECT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(words(), (std::vector<std::string>{"exists", "error"}));
    EXPECT_EQ(readFile(target("f")), "old");

    window_.repeat = false;
    window_.answers = {false};
    run_.copyFiles();
    EXPECT_EQ(window_.questions.size(), 2u);
    EXPECT_EQ(words(), (std::vector<std::string>{"exists", "error"}));
}

// The check box of the question has an accelerator of its own: the letter after its "&" is
// neither that of "&Yes" nor that of "&No".
TEST(OverwriteQuestion, TheApplyToAllBoxHasItsOwnAccelerator) {
    const std::string text = copyrun::kApplyToAllText;
    const std::size_t mark = text.find('&');
    ASSERT_NE(mark, std::string::npos);
    ASSERT_LT(mark + 1, text.size());
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[mark + 1])));
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(letter)));
    EXPECT_NE(letter, 'Y');
    EXPECT_NE(letter, 'N');
    EXPECT_EQ(text.substr(0, mark) + text.substr(mark + 1),
              "Apply to all remaining files of this run");
}

TEST_F(Run, ACloseRequestEndsTheRunBeforeTheNextFileAndThenCloses) {
    window_.repeat = true;
    std::vector<Entry> entries(3);
    entries[0].source = source("a", "1");
    entries[1].source = source("inexact", "x");
    entries[1].exact = false;
    entries[2].source = source("b", "2");
    run_.useSelectedFiles(std::move(entries));
    bool mayClose = true;
    window_.onEvents = [&] {
        // Between files: after one that no copy was begun for, the events come before the
        // next file.
        if (list_.size() == 3 && list_.at(1).status == Status::Error)
            mayClose = run_.mayCloseNow();
    };

    run_.copyFiles();

    EXPECT_FALSE(mayClose);
    EXPECT_EQ(readFile(target("a")), "1");
    EXPECT_FALSE(testfiles::exists(target("b")));
    EXPECT_EQ(window_.closes, 1);
    EXPECT_TRUE(run_.mayCloseNow());
}

TEST_F(Run, AClickThatBeganOnStopNeverCloses) {
    window_.repeat = true;
    select({sources_.file("missing")});
    // Pressed while the button showed "Stop", released during the pass: a stop.
    window_.onEvents = [&] { run_.stopOrExit(RunState::Running); };
    run_.copyFiles();
    EXPECT_EQ(run_.state(), RunState::Idle);
    // Pressed on "Stop" in the last file, released after the run had ended: nothing.
    run_.stopOrExit(RunState::Stopping);
    run_.stopOrExit(RunState::Running);
    EXPECT_EQ(window_.closes, 0);
    // Pressed on "Exit": the close sequence.
    run_.stopOrExit(RunState::Idle);
    EXPECT_EQ(window_.closes, 1);
}

// A close during the copy of a new file takes effect at once: the file, written where no one
// sees it, is dropped, and the window closes itself. The source is slow enough that a run
// waiting for the copy's end would take minutes.
class CloseDuringANewTargetsCopy : public Run, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringANewTargetsCopy, AbandonsItAtOnce) {
    const bool inTheWait = GetParam(); // else in the events handled as the copy starts
    select({source("big", std::string(4 << 20, 'b')), source("next", "n")});
    platform::faults::setReadRate(32 << 10);
    bool mayClose = false;
    bool closed = false;
    const auto close = [&] {
        if (closed)
            return;
        closed = true;
        mayClose = run_.mayCloseNow();
    };
    if (inTheWait)
        window_.onWait = close;
    else
        window_.onEvents = [&] {
            // The first round comes before the first file, the second as its copy starts.
            if (window_.eventRounds == 2)
                close();
        };

    run_.copyFiles();

    EXPECT_TRUE(mayClose);
    EXPECT_EQ(window_.closes, 0); // the window closed itself already
    // Nothing under a target's name. (Where the system has no anonymous files, the abandoned
    // copy's hidden temporary stays beside them until that copy's thread has stopped.)
    EXPECT_FALSE(testfiles::exists(target("big")));
    EXPECT_FALSE(testfiles::exists(target("next")));
    EXPECT_EQ(run_.state(), RunState::Idle);
    EXPECT_TRUE(run_.mayCloseNow());
}

INSTANTIATE_TEST_SUITE_P(, CloseDuringANewTargetsCopy, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "InTheWait" : "InTheEventsAsTheCopyStarts";
                         });

// An existing target rewritten in place is finished first: stopped midway it would hold part
// new and part old content. Meanwhile the window shows that it closes after this file.
TEST_F(Run, ACloseDuringAnOverwriteClosesOnceTheFileIsComplete) {
    const std::string content(1 << 20, 'n');
    select({source("f", content), source("next", "n")});
    ASSERT_TRUE(writeFile(target("f"), "old"));
    platform::faults::setReadRate(8 << 20);
    // Answered Yes, so that the close comes in the rewrite's wait and never in the wait of the
    // existence check before it, which a slow system may also enter.
    window_.overwrite = false;
    window_.answers = {true};
    bool asked = false;
    window_.onQuestion = [&] { asked = true; };
    bool mayClose = true;
    window_.onWait = [&] {
        if (!asked)
            return;
        mayClose = run_.mayCloseNow();
        window_.onWait = nullptr;
    };

    run_.copyFiles();

    EXPECT_FALSE(mayClose);
    EXPECT_EQ(readFile(target("f")), content);
    EXPECT_FALSE(testfiles::exists(target("next")));
    EXPECT_EQ(window_.states,
              (std::vector<RunState>{RunState::Running, RunState::Closing, RunState::Idle}));
    EXPECT_EQ(window_.closes, 1);
}

TEST(BackOff, GrowsFromAQuarterSecondToFourSeconds) {
    EXPECT_EQ(CopyRun::backOffMs(1), 250);
    EXPECT_EQ(CopyRun::backOffMs(2), 500);
    EXPECT_EQ(CopyRun::backOffMs(4), 2000);
    EXPECT_EQ(CopyRun::backOffMs(5), 4000);
    EXPECT_EQ(CopyRun::backOffMs(1000), 4000);
}

// A repeated run into a folder that does not exist: without a pause between passes it would
// retry its files as fast as the system answers, a whole processor core until Stop. Each pause
// lasts at least its back-off (a wait never ends early on a busy machine), and a Stop ends the
// pause at once: the wait sees the run ending at its very next look.
TEST_F(Run, ARepeatedRunThatCopiesNothingPausesBetweenPasses) {
    window_.repeat = true;
    window_.folder.path = target_.file("mistyped");
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
        files.push_back(source("f" + std::to_string(i), "x"));
    select(files);
    using Clock = std::chrono::steady_clock;
    // A wait while no entry is being copied is the pause between two passes.
    const auto copying = [&] {
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_.at(i).status == Status::Copying)
                return true;
        return false;
    };
    std::vector<Clock::time_point> pauseStarts;
    std::vector<Clock::duration> pauses;
    window_.onWait = [&] {
        if (!copying())
            pauseStarts.push_back(Clock::now());
    };
    // The pause ends where the next pass begins its first file.
    window_.onEvents = [&] {
        if (pauses.size() < pauseStarts.size())
            pauses.push_back(Clock::now() - pauseStarts.back());
    };
    int ticksAfterStop = 0;
    bool stopped = false;
    window_.onWaitTick = [&] {
        ticksAfterStop += stopped;
        if (!stopped && pauseStarts.size() == 4 && !copying()) {
            run_.stopOrExit(); // in the fourth pause, of two seconds
            stopped = true;
        }
    };

    run_.copyFiles();

    ASSERT_TRUE(stopped);
    EXPECT_EQ(ticksAfterStop, 0);
    ASSERT_EQ(pauses.size(), 3u); // the fourth was ended by the Stop, and no pass followed
    for (std::size_t i = 0; i < pauses.size(); ++i)
        EXPECT_GE(pauses[i], std::chrono::milliseconds(CopyRun::backOffMs(int(i) + 1))) << i;
    EXPECT_EQ(views_.tries["f0"], 4);
    EXPECT_EQ(words(), std::vector<std::string>(20, "error"));
}

TEST_F(Run, ReasonsNameTheSideThatFailed) {
    const std::string missingSource = sources_.file("missing");
    select({missingSource});
    run_.copyFiles();
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.at(0).reason.rfind("source: ", 0), 0u) << list_.at(0).reason;

    window_.folder.path = target_.file("mistyped");
    select({source("a", "1")});
    run_.copyFiles();
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.at(0).reason.rfind("target folder: ", 0), 0u) << list_.at(0).reason;
}

struct ApplyToAll {
    const char* name;
    bool answer;
    const char* targetAfter;
    std::size_t listedAfter;
};

class OverwriteForAll : public Run, public ::testing::WithParamInterface<ApplyToAll> {};

// The question's check box answers for the rest of the run: one question for three existing
// targets, however it is answered.
TEST_P(OverwriteForAll, AnswersTheRestOfTheRun) {
    const ApplyToAll c = GetParam();
    window_.overwrite = false;
    window_.repeat = true;
    window_.answers = {c.answer};
    window_.forAll = {true};
    std::vector<std::string> files;
    for (const char* name : {"a", "b", "c"}) {
        files.push_back(source(name, "new"));
        ASSERT_TRUE(writeFile(target(name), "old"));
    }
    select(files);

    run_.copyFiles();

    EXPECT_EQ(window_.questions.size(), 1u);
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(readFile(target(name)), c.targetAfter) << name;
    EXPECT_EQ(list_.size(), c.listedAfter);

    // The next run asks again.
    window_.answers = {false};
    run_.copyFiles();
    EXPECT_EQ(window_.questions.size(), 1u + c.listedAfter);
}

INSTANTIATE_TEST_SUITE_P(, OverwriteForAll,
                         ::testing::Values(ApplyToAll{"Yes", true, "new", 0},
                                           ApplyToAll{"No", false, "old", 3}),
                         [](const ::testing::TestParamInfo<ApplyToAll>& p) {
                             return p.param.name;
                         });

TEST_F(Run, CopyFilesDuringARunStartsNoSecondRun) {
    select({source("a", "1"), source("b", "2")});
    window_.onEvents = [&] { run_.copyFiles(); };

    run_.copyFiles();

    EXPECT_EQ(window_.states, (std::vector<RunState>{RunState::Running, RunState::Idle}));
    EXPECT_EQ(window_.eventRounds, 3);
    EXPECT_EQ(list_.size(), 0u);
}

TEST_F(Run, EntriesThatCannotBeCopiedExactlyFailWithTheirReason) {
    std::vector<Entry> entries(2);
    entries[0].source = source("inexact", "1");
    entries[0].exact = false;
    entries[1].source = source("b", "2");
    run_.useSelectedFiles(std::move(entries));
    // The folder field emptied during the run: the rest of the pass fails.
    window_.onEvents = [&] {
        if (list_.at(0).status == Status::Error)
            window_.folder.path.clear();
    };

    run_.copyFiles();

    EXPECT_EQ(words(), (std::vector<std::string>{"error", "error"}));
    EXPECT_NE(list_.at(0).reason.find("cannot be given"), std::string::npos);
    EXPECT_NE(list_.at(1).reason.find("folder field is empty"), std::string::npos);
    EXPECT_EQ(target_.listing(), "");
}

// The window's events are handled as a file's copy begins; a folder changed there is still
// the one that file goes to, as if the events had come first.
TEST_F(Run, AFolderChangedAsACopyBeginsIsWhereTheFileGoes) {
    testfiles::TempFolder other;
    select({source("a", "1"), source("b", "2")});
    window_.onEvents = [&] {
        if (window_.eventRounds == 2) // the round as the first file's copy begins
            window_.folder.path = other.path();
    };

    run_.copyFiles();

    EXPECT_EQ(target_.listing(), "");
    EXPECT_EQ(other.listing(), "a b");
    EXPECT_EQ(list_.size(), 0u);
}

// Where the window replaces the list under the run: after each such call the run finds its
// entry again or learns that it is gone, and writes no status to another entry nor past the
// list's end.
enum class ChangeAt { Follow, Events, Wait, Question };

struct ListChange {
    const char* name;
    ChangeAt at;
    std::size_t listed; // files listed at the start; the last one is the one changed under
    std::size_t dropped;
};

class ListChanges : public Run, public ::testing::WithParamInterface<ListChange> {};

TEST_P(ListChanges, NeverGiveTheCopiesOutcomeToAnotherEntry) {
    const ListChange c = GetParam();
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < c.listed; ++i)
        listed.push_back(source("old" + std::to_string(i), "old"));
    std::vector<std::string> dropped;
    for (std::size_t i = 0; i < c.dropped; ++i)
        dropped.push_back(source("new" + std::to_string(i), "new"));
    const std::size_t changedRow = c.listed - 1;
    if (c.at == ChangeAt::Question) {
        window_.overwrite = false;
        window_.answers = {true};
        ASSERT_TRUE(writeFile(target("old" + std::to_string(changedRow)), "before"));
    }
    if (c.at == ChangeAt::Wait) {
        // Slow enough that the window must wait for the copy: the block copy over an existing
        // target reads through the seam's read rate on every system.
        listed.back() = source("old" + std::to_string(changedRow), std::string(1 << 20, 'o'));
        ASSERT_TRUE(writeFile(target("old" + std::to_string(changedRow)), "before"));
        platform::faults::setReadRate(8 << 20);
    }
    select(listed);
    bool changed = false;
    const auto change = [&] {
        if (changed || list_.size() <= changedRow || list_.at(changedRow).status != Status::Copying)
            return;
        changed = true;
        select(dropped);
    };
    window_.onFollow = [&](std::size_t) { change(); };
    window_.onEvents = [&] {
        // One round before the first file, then one as each file's copy starts.
        if (window_.eventRounds != int(changedRow) + 2)
            return;
        changed = true;
        select(dropped);
    };
    window_.onWait = change;
    window_.onQuestion = change;
    if (c.at != ChangeAt::Follow)
        window_.onFollow = nullptr;
    if (c.at != ChangeAt::Events)
        window_.onEvents = nullptr;
    if (c.at != ChangeAt::Wait)
        window_.onWait = nullptr;

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_EQ(views_.outside, 0);
    // Every dropped file was either copied and taken off, or is still listed, not done.
    for (std::size_t i = 0; i < c.dropped; ++i) {
        const std::string name = "new" + std::to_string(i);
        const bool copied = testfiles::exists(target(name));
        bool listedStill = false;
        for (std::size_t k = 0; k < list_.size(); ++k)
            listedStill |= pathnames::fileNameOf(list_.at(k).source) == name;
        EXPECT_NE(copied, listedStill) << name;
    }
    for (const std::string& word : words())
        EXPECT_EQ(word, "waiting");
    // A question answered after its entry went copies nothing.
    if (c.at == ChangeAt::Question) {
        EXPECT_EQ(readFile(target("old" + std::to_string(changedRow))), "before");
    }
    // Taken off as its copy began: the copy was dropped before its file got a name.
    if (c.at == ChangeAt::Follow || c.at == ChangeAt::Events) {
        EXPECT_FALSE(testfiles::exists(target("old" + std::to_string(changedRow))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ListChanges,
    ::testing::Values(ListChange{"LongerListAtTheFirstFile", ChangeAt::Follow, 1, 3},
                      ListChange{"ShorterListAtTheLastFile", ChangeAt::Follow, 3, 1},
                      // A drop handled while a small file's copy runs, before the window waits.
                      ListChange{"LongerListWhileTheFirstFileCopies", ChangeAt::Events, 1, 3},
                      ListChange{"ShorterListWhileTheLastFileCopies", ChangeAt::Events, 3, 1},
                      ListChange{"LongerListDuringTheCopy", ChangeAt::Wait, 1, 3},
                      ListChange{"ShorterListDuringTheCopy", ChangeAt::Wait, 3, 1},
                      ListChange{"ClearedDuringTheQuestion", ChangeAt::Question, 2, 0},
                      ListChange{"ReplacedDuringTheQuestion", ChangeAt::Question, 2, 2}),
    [](const ::testing::TestParamInfo<ListChange>& row) { return row.param.name; });

TEST(FileList, FindsAnEntryAgainAfterASweepAndForgetsItAfterAReplacement) {
    FileList list;
    list.assignSources({"a", "b", "c", "d"});
    const FileList::EntryId c = list.idAt(2);
    list.setStatus(0, Status::Done);
    list.setStatus(1, Status::Done);
    EXPECT_EQ(list.removeDone(), 2u);
    EXPECT_EQ(list.find(c, 2), 0u);
    EXPECT_EQ(list.at(list.find(c)).source, "c");
    list.assignSources({"c"});
    EXPECT_EQ(list.find(c), FileList::npos);
}

} // namespace

namespace {

// A window that went away abandons the copy of a new file. The program may end right after
// the copier goes, so the copier gives the copy its moment to stop and remove its unfinished
// file, which on a file system without anonymous files has a name of its own.
TEST(KeepAliveCopier, AnAbandonedCopyHasCleanedUpWhenTheCopierGoes) {
    testfiles::TempFolder in;
    testfiles::TempFolder out;
    const std::string source = in.file("big");
    ASSERT_TRUE(writeFile(source, std::string(1 << 20, 'x')));
    // The unfinished file gets a hidden name, and the copy takes half a second.
    platform::faults::failCall(platform::faults::Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::setReadRate(16 << 20);
    ScriptedWindow window;
    copyrun::KeepAliveCopier::Outcome outcome;
    {
        copyrun::KeepAliveCopier copier(window);
        window.onWait = [&] { copier.abandon(); };
        outcome = copier.run([&](const CopyProgress& progress) {
            return SystemCopyFile(source, out.file("big"), progress);
        });
    }
    platform::faults::reset();
    EXPECT_TRUE(outcome.abandoned);
    EXPECT_EQ(out.listing(), "");
}

// A job the window's thread started and then decided against: its new file, complete by
// then, never gets its name, and the copier goes on with the next job. The copy's thread
// waits for the decision however long it takes.
TEST(KeepAliveCopier, ANewFileGetsItsNameOnlyWhenKept) {
    testfiles::TempFolder in;
    testfiles::TempFolder out;
    const std::string source = in.file("f");
    ASSERT_TRUE(writeFile(source, "content"));
    ScriptedWindow window;
    copyrun::KeepAliveCopier copier(window);
    std::atomic<bool> allCopied{false};
    const auto copyTo = [&](const std::string& name) {
        return [&, target = out.file(name)](const CopyProgress& progress) {
            return SystemCopyFile(source, target, [&](std::int64_t copied, std::int64_t total) {
                progress(copied, total);
                allCopied = copied == total;
            });
        };
    };

    copier.start(copyTo("dropped"));
    // Its content is copied (where the system reports it before the name), and the copy's
    // thread has waited long enough to go to sleep.
    const auto started = std::chrono::steady_clock::now();
    const auto waited = [&] { return std::chrono::steady_clock::now() - started; };
    while (waited() < std::chrono::milliseconds(20) ||
           (!allCopied && waited() < std::chrono::seconds(2)))
        std::this_thread::yield();
    EXPECT_FALSE(testfiles::exists(out.file("dropped")));
    copier.confirm(false);
    const copyrun::KeepAliveCopier::Outcome dropped = copier.finish();
    EXPECT_FALSE(dropped.succeeded);
    EXPECT_FALSE(dropped.abandoned);

    copier.start(copyTo("kept"));
    copier.confirm(true);
    EXPECT_TRUE(copier.finish().succeeded);
    EXPECT_EQ(out.listing(), "kept");
}

} // namespace
