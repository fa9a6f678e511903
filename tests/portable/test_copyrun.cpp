// The batch copy run's rules, driven through its window interface by a scripted window, on
// real files in temporary folders: passes, the status words, the question, the removal of
// copied files, repeat and stop, the close request, and a list that changes under the run at
// any call into the window.
#include "core/copyrun.h"
#include "core/folderwalk.h"
#include "core/mainform.h"
#include "core/pathnames.h"
#include "core/platform/faults.h"
#include "core/platform/keptcopy.h"
#include "enginecalls.h"
#include "filelists.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <windows.h>
#else
#include "childprocess.h"
#include "posixfiles.h"
#include "unprivileged.h"
#include <sys/stat.h>
#endif
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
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
    bool verify = false;
    copyrun::TargetFolder folder;
    std::deque<bool> answers;                       // for questions; when they run out, No
    std::vector<overwritedetail::Facts> askedFiles; // the files of each overwrite question
    std::deque<bool> forAll; // the overwrite question's check box; when they run out, unticked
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
    std::function<void()> onWaitTick;                 // every few milliseconds of a wait
    const std::function<bool()>* waitEnded = nullptr; // the running wait's end, for onWait
    copyrun::RunOptions runOptions() override {
        copyrun::CopyOptions copy;
        copy.verifyAfterCopy = verify;
        return {overwrite, repeat, copy};
    }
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
                                          const overwritedetail::Facts& files,
                                          const std::string& caption) override {
        askedFiles.push_back(files);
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
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override {
        ++waits;
        waitEnded = &ended;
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

// Whatever a run does, it writes nowhere but in the test's own folders: a run that took an
// emptied folder field for a folder would put its files into the root folder. On POSIX, run
// as root, the test acts with the unprivileged user's rights meanwhile. Under Wine, ctest
// runs this test as that user (tests/portable/CMakeLists.txt).
struct WritesOnlyInTheTestsFolders {
#ifndef _WIN32
    testsupport::UnprivilegedRights rights;
    bool isHeld() const {
        return rights.isHeld();
    }
#else
    bool isHeld() const {
        return true;
    }
#endif
};

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(guard_.isHeld());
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

    WritesOnlyInTheTestsFolders guard_; // first: it holds while the folders are made and removed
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

// Copied files leave the list only once they are on the disk: when their file system cannot
// be synced they stay, as errors with the reason, and a repeated run copies them again.
class UnsyncedFiles : public Run, public ::testing::WithParamInterface<bool> {};

TEST_P(UnsyncedFiles, StayAsErrors) {
    const bool repeat = GetParam();
    select({source("new", "1"), source("old", "22")});
    ASSERT_TRUE(writeFile(target("old"), "old content"));
    window_.repeat = repeat;
    // Once for the pass (Windows flushes each file, POSIX syncs the folder's file system).
    if (repeat)
        platform::faults::failCall(platform::faults::Call::Sync, 1, EIO);
    else
        platform::faults::failEvery(platform::faults::Call::Sync, 1, EIO);

    run_.copyFiles();

    EXPECT_EQ(readFile(target("new")), "1");
    EXPECT_EQ(readFile(target("old")), "22");
    if (repeat) {
        EXPECT_EQ(list_.size(), 0u);
        EXPECT_EQ(views_.tries["new"], 2);
        return;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(words(), (std::vector<std::string>{"error", "error"}));
    for (std::size_t i = 0; i < list_.size(); ++i) {
#ifdef _WIN32
        EXPECT_EQ(list_.at(i).reason.rfind("target: ", 0), 0u) << list_.at(i).reason;
#else
        EXPECT_EQ(list_.at(i).reason, "target: " + std::string(std::strerror(EIO)));
#endif
    }
}

// Enough files that Windows flushes them on several threads: every failure still stays with
// its own file.
TEST_F(Run, ManyUnsyncedFilesEachKeepTheirOwnFailure) {
    constexpr int kFiles = 100;
    std::vector<std::string> sources;
    for (int i = 0; i < kFiles; ++i)
        sources.push_back(source("file" + std::to_string(i), std::to_string(i)));
    select(sources);
    platform::faults::failEvery(platform::faults::Call::Sync, 1, EIO);

    run_.copyFiles();

    EXPECT_EQ(words(), std::vector<std::string>(kFiles, "error"));
    for (std::size_t i = 0; i < list_.size(); ++i)
        EXPECT_EQ(list_.at(i).reason.rfind("target: ", 0), 0u) << list_.at(i).reason;
}

INSTANTIATE_TEST_SUITE_P(, UnsyncedFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "Repeated" : "Once";
                         });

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
    // The question comes with the two files as they were when it was asked.
    ASSERT_EQ(window_.askedFiles.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_TRUE(window_.askedFiles[0].existing.known);
        EXPECT_EQ(window_.askedFiles[0].existing.size, 11); // "old content"
        EXPECT_TRUE(window_.askedFiles[0].incoming.known);
        EXPECT_EQ(window_.askedFiles[0].incoming.size, 3); // "new"
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ExistingTargets,
    ::testing::Values(ExistingTarget{"TickedNoQuestion", true, false, "", "new", false},
                      ExistingTarget{"AnsweredYes", false, true, "", "new", true},
                      ExistingTarget{"AnsweredNo", false, false, "exists", "old content", true}),
    [](const ::testing::TestParamInfo<ExistingTarget>& row) { return row.param.name; });

enum class EndRequest { SecondStopAsTheCopyBegins, CloseInTheQuestion };

struct RequestBeforeRewrite {
    const char* name;
    EndRequest request;
    bool overwriteTicked;
};

class RequestsBeforeARewrite : public Run,
                               public ::testing::WithParamInterface<RequestBeforeRewrite> {};

// A rewrite in place cannot be stopped once begun, so none begins after a second Stop or a
// close request: the run looks at them again after the existence test and after the
// question. The target keeps its old content, and no question comes after a Stop.
TEST_P(RequestsBeforeARewrite, NoRewriteBegins) {
    const RequestBeforeRewrite& row = GetParam();
    window_.overwrite = row.overwriteTicked;
    window_.repeat = true;
    window_.answers = {true};
    ASSERT_TRUE(writeFile(target("f"), "old content"));
    select({source("f", "new"), source("next", "n")});
    if (row.request == EndRequest::SecondStopAsTheCopyBegins)
        window_.onEvents = [&] {
            // As the first file's copy begins: its existence test runs on the copy's thread.
            if (window_.eventRounds == 2) {
                run_.stopOrExit();
                run_.stopOrExit();
            }
        };
    else
        window_.onQuestion = [&] { EXPECT_FALSE(run_.mayCloseNow()); };

    run_.copyFiles();

    EXPECT_EQ(readFile(target("f")), "old content");
    EXPECT_FALSE(testfiles::exists(target("next")));
    EXPECT_EQ(run_.state(), RunState::Idle);
    if (row.request == EndRequest::SecondStopAsTheCopyBegins) {
        EXPECT_TRUE(window_.questions.empty());
        ASSERT_EQ(words(), (std::vector<std::string>{"error", "waiting"}));
        EXPECT_EQ(list_.at(0).reason.rfind("Stopped", 0), 0u) << list_.at(0).reason;
        EXPECT_EQ(window_.closes, 0);
    } else {
        EXPECT_EQ(window_.questions.size(), 1u);
        EXPECT_EQ(window_.closes, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , RequestsBeforeARewrite,
    ::testing::Values(RequestBeforeRewrite{"second Stop, overwrite ticked",
                                           EndRequest::SecondStopAsTheCopyBegins, true},
                      RequestBeforeRewrite{"second Stop, overwrite asked",
                                           EndRequest::SecondStopAsTheCopyBegins, false},
                      RequestBeforeRewrite{"close in the question", EndRequest::CloseInTheQuestion,
                                           false}),
    testfiles::rowName<RequestBeforeRewrite>);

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
        // A file that appears later is copied by a later pass. It appears whole, renamed into
        // place: the window handles its events while a copy runs, and a copy of the half-made
        // file would rightly take it as it stood.
        if (++rounds == 5) {
            writeFile(sources_.file("late"), "late");
            std::filesystem::rename(sources_.file("late"), sources_.file("missing"));
        }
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

enum class EntryShown { WindowClosing, ListCleared };

class FailedRewriteUnseen : public Run, public ::testing::WithParamInterface<EntryShown> {};

// A rewrite in place that fails midway leaves the new content's start over the old content.
// When no entry can show it (the window is closing, or the list was cleared meanwhile), the
// user is told in a box before the window goes.
TEST_P(FailedRewriteUnseen, IsToldInABox) {
    const std::string content(4 << 20, 'n');
    const std::string source = this->source("f", content);
    select({source});
    ASSERT_TRUE(writeFile(target("f"), std::string(5 << 20, 'o')));
    platform::faults::setReadRate(8 << 20);
    window_.overwrite = false;
    window_.answers = {true};
    bool asked = false;
    window_.onQuestion = [&] { asked = true; };
    window_.onWait = [&] {
        if (!asked)
            return;
        window_.onWait = nullptr;
        if (GetParam() == EntryShown::WindowClosing)
            EXPECT_FALSE(run_.mayCloseNow());
        else
            run_.clearFiles();
        // The source fails at the rewrite's next read.
        platform::faults::failCall(platform::faults::Call::Read, 1, EIO);
    };

    run_.copyFiles();

    ASSERT_EQ(window_.messages.size(), 1u);
    const std::string& message = window_.messages[0];
    const std::string told = "Kestrin: Error copying " + source + " to " + target("f");
    EXPECT_EQ(message.rfind(told, 0), 0u) << message;
    EXPECT_NE(message.find("source: "), std::string::npos) << message;
    EXPECT_NE(message.find("the old content after them"), std::string::npos) << message;
    EXPECT_EQ(window_.closes, GetParam() == EntryShown::WindowClosing ? 1 : 0);
    EXPECT_EQ(run_.state(), RunState::Idle);
}

INSTANTIATE_TEST_SUITE_P(, FailedRewriteUnseen,
                         ::testing::Values(EntryShown::WindowClosing, EntryShown::ListCleared),
                         [](const ::testing::TestParamInfo<EntryShown>& row) {
                             return row.param == EntryShown::WindowClosing ? "WindowClosing"
                                                                           : "ListCleared";
                         });

// A failed rewrite that its entry shows is not told twice.
TEST_F(Run, AFailedRewriteItsEntryShowsNeedsNoBox) {
    select({source("f", std::string(1 << 20, 'n'))});
    ASSERT_TRUE(writeFile(target("f"), std::string(2 << 20, 'o')));
    platform::faults::failCall(platform::faults::Call::Read, 3, EIO);

    run_.copyFiles();

    EXPECT_TRUE(window_.messages.empty());
    ASSERT_EQ(words(), std::vector<std::string>{"error"});
    EXPECT_NE(list_.at(0).reason.find("the old content after them"), std::string::npos);
}

struct CommonFailure {
    const char* name;
    bool sourceMissing; // the first file's source is gone: its reason differs
    const char* note;   // the beginning of the list's note; empty: none
};

class CommonFailures : public Run, public ::testing::WithParamInterface<CommonFailure> {};

// Every file fails on a target folder that does not exist: one line says so for the whole
// list, shown with its first entry, which the run keeps in view from then on, and the run
// goes on as repeat says. Failures for different reasons get no such line.
TEST_P(CommonFailures, AreToldInOneLine) {
    const CommonFailure& row = GetParam();
    window_.folder.path = target("missing");
    window_.repeat = true;
    select({row.sourceMissing ? sources_.file("gone") : source("a", "1"), source("b", "2"),
            source("c", "3")});
    std::vector<std::size_t> followedWithNote;
    window_.onFollow = [&](std::size_t index) {
        if (!list_.note().empty())
            followedWithNote.push_back(index);
    };
    int pauses = 0;
    window_.onWait = [&] {
        // The pause after a pass that copied nothing: no copy is under way then.
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_.at(i).status == Status::Copying)
                return;
        if (++pauses == 2)
            run_.stopOrExit();
    };

    run_.copyFiles();

    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(words(), (std::vector<std::string>{"error", "error", "error"}));
    const std::string note = list_.note();
    if (row.note[0] == '\0') {
        EXPECT_EQ(note, "");
        EXPECT_TRUE(followedWithNote.empty());
        return;
    }
    EXPECT_EQ(note.rfind(row.note, 0), 0u) << note;
#ifndef _WIN32
    EXPECT_EQ(note, std::string(row.note) + "No such file or directory");
#endif
    // From the note on, the list keeps its first entry in view (in the second pass).
    ASSERT_FALSE(followedWithNote.empty());
    EXPECT_EQ(followedWithNote, std::vector<std::size_t>(followedWithNote.size(), 0));
}

INSTANTIATE_TEST_SUITE_P(, CommonFailures,
                         ::testing::Values(CommonFailure{"the target folder missing", false,
                                                         "All 3 files failed: target folder: "},
                                           CommonFailure{"a source missing too", true, ""}),
                         testfiles::rowName<CommonFailure>);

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

// Files that arrive one by one: a pass that copied something starts the pauses over, so that
// the next file to arrive is not left waiting seconds. What is checked of the pause is only
// that it has ended by a time it always has on time, however busy the machine.
TEST_F(Run, APassThatCopiedSomethingStartsThePausesOver) {
    window_.repeat = true;
    const std::string late = sources_.file("late");
    const std::string missing = sources_.file("missing");
    select({late, missing});
    // "m": a try of the missing file before the late one was copied, "c" after; "P" a pause.
    std::string seen;
    bool tryLogged = false;
    window_.onEvents = [&] { tryLogged = false; };
    window_.onFollow = [&](std::size_t index) {
        const Entry& entry = list_.at(index);
        if (tryLogged || entry.source != missing || entry.status != Status::Copying)
            return;
        tryLogged = true;
        seen += testfiles::exists(target("late")) ? 'c' : 'm';
    };
    bool endedInTime = false;
    window_.onWait = [&] {
        for (std::size_t i = 0; i < list_.size(); ++i) {
            if (list_.at(i).status == Status::Copying || list_.at(i).status == Status::Done)
                return; // a copy's wait or the sync of what was copied, not a pause
        }
        seen += 'P';
        if (seen == "mPmP")
            writeFile(late, "late");
        if (seen.find('c') == std::string::npos)
            return;
        // The first step is a quarter of a second; the step after two fruitless passes, from
        // which a count left standing would go on, is a whole second.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (!(*window_.waitEnded)() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        endedInTime = (*window_.waitEnded)();
        run_.stopOrExit();
    };

    run_.copyFiles();

    EXPECT_EQ(readFile(target("late")), "late");
    EXPECT_EQ(seen, "mPmPccP"); // no pause right after the pass that copied
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(words(), std::vector<std::string>{"error"});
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

    // A folder the window's text can only approximate.
    window_.folder = {target_.path(), false};
    run_.copyFiles();
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.at(0).reason.rfind("target folder: ", 0), 0u) << list_.at(0).reason;
    EXPECT_EQ(target_.listing(), "");
}

// A reason belongs to the status it was given with: a file that failed once and is then
// declined shows no stale reason.
TEST_F(Run, ANewStatusDropsTheOldReason) {
    window_.overwrite = false;
    select({sources_.file("f")}); // not there yet
    run_.copyFiles();
    ASSERT_EQ(words(), std::vector<std::string>{"error"});
    ASSERT_FALSE(list_.at(0).reason.empty());

    source("f", "new");
    ASSERT_TRUE(writeFile(target("f"), "old"));
    run_.copyFiles(); // answered No

    EXPECT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(words(), std::vector<std::string>{"exists"});
    EXPECT_EQ(list_.at(0).reason, "");
    EXPECT_EQ(readFile(target("f")), "old");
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

    // The next run asks again, for each file, one more among them; answered No, each keeps
    // its content.
    files.push_back(source("d", "new"));
    ASSERT_TRUE(writeFile(target("d"), "old"));
    select(files);
    window_.questions.clear();
    run_.copyFiles();
    EXPECT_EQ(window_.questions.size(), 4u);
    EXPECT_EQ(readFile(target("d")), "old");
    EXPECT_EQ(words(), std::vector<std::string>(4, "exists"));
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
    EXPECT_EQ(list_.at(0).reason.rfind("source: ", 0), 0u) << list_.at(0).reason;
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

// Copies ahead: the run copies the next new files while it shows one, each written where no
// one sees it and named only once the run reaches its entry.
class Ahead : public Run {
protected:
    void SetUp() override {
        Run::SetUp();
        run_.copyAheadFromTheStart();
        // Hidden files instead of anonymous ones, so that whatever a copy leaves is seen.
        platform::faults::failEvery(platform::faults::Call::AnonymousFile, 1, EOPNOTSUPP);
    }
    // Waits until the folder holds `count` entries (the copies under way, none named yet).
    static bool waitForEntries(const testfiles::TempFolder& folder, std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (testfiles::entriesOf(folder.path()).size() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The hidden name of a copy under way (POSIX) or its temporary beside the target (Windows).
    static bool isCopysOwnName(const std::string& name) {
        return name.rfind(".kestrin-", 0) == 0 || name.rfind("~kestrin-", 0) == 0;
    }
    // The order in which entries got their outcome ("done" or "error"), by file name.
    struct OutcomeOrder : copyrun::FileListView {
        explicit OutcomeOrder(const FileList* watched) : list(watched) {}
        const FileList* list;
        std::vector<std::string> names;
        void entriesReplaced() override {}
        void entryChanged(std::size_t index) override {
            const Entry& entry = list->at(index);
            if (entry.status == Status::Done || entry.status == Status::Error)
                names.push_back(pathnames::fileNameOf(entry.source));
        }
        void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
    };
};

// While the first file's copy begins, the three after it are under way too; then the list or
// the window changes. Nothing is named that no longer applies, and nothing is left behind.
enum class InFlightChange { Removed, Replaced, Closed, FolderChanged };

class ChangesWhileAhead : public Ahead, public ::testing::WithParamInterface<InFlightChange> {};

TEST_P(ChangesWhileAhead, NameNothingThatNoLongerApplies) {
    testfiles::TempFolder other;
    select({source("a", "1"), source("b", "2"), source("c", "3"), source("d", "4")});
    bool changed = false;
    bool allInFlight = false;
    window_.onEvents = [&] {
        if (window_.eventRounds != 2) // the round as the first file's copy begins
            return;
        allInFlight = waitForEntries(target_, 4);
        changed = true;
        switch (GetParam()) {
        case InFlightChange::Removed:
            list_.setStatus(2, Status::Done); // "c" taken off the list
            list_.removeDone();
            break;
        case InFlightChange::Replaced:
            select({source("e", "5")});
            break;
        case InFlightChange::Closed:
            EXPECT_TRUE(run_.mayCloseNow());
            break;
        case InFlightChange::FolderChanged:
            window_.folder.path = other.path();
            break;
        }
    };

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_TRUE(allInFlight) << target_.listing();
    switch (GetParam()) {
    case InFlightChange::Removed:
        EXPECT_EQ(target_.listing(), "a b d");
        EXPECT_EQ(list_.size(), 0u);
        break;
    case InFlightChange::Replaced:
        // The new list waits for the next run: this pass had gone past its only entry.
        EXPECT_EQ(target_.listing(), "");
        EXPECT_EQ(words(), (std::vector<std::string>{"waiting"}));
        break;
    case InFlightChange::Closed:
        EXPECT_EQ(target_.listing(), "");
        EXPECT_EQ(window_.closes, 0);
        break;
    case InFlightChange::FolderChanged:
        EXPECT_EQ(target_.listing(), "");
        EXPECT_EQ(other.listing(), "a b c d");
        EXPECT_EQ(list_.size(), 0u);
        break;
    }
    EXPECT_EQ(views_.outside, 0);
}

INSTANTIATE_TEST_SUITE_P(, ChangesWhileAhead,
                         ::testing::Values(InFlightChange::Removed, InFlightChange::Replaced,
                                           InFlightChange::Closed, InFlightChange::FolderChanged),
                         [](const ::testing::TestParamInfo<InFlightChange>& row) {
                             switch (row.param) {
                             case InFlightChange::Removed:
                                 return "Removed";
                             case InFlightChange::Replaced:
                                 return "Replaced";
                             case InFlightChange::Closed:
                                 return "Closed";
                             default:
                                 return "FolderChanged";
                             }
                         });

// Two entries for one target never race: the second waits for the first and, the target then
// existing, rewrites it. On Windows names differing in case only are one target.
struct SameName {
    const char* name;
    const char* second;     // the second entry's file name, in another folder
    const char* listing;    // the target folder afterwards
    const char* secondsKey; // the target that holds the second entry's content
};

class SameNameAhead : public Ahead, public ::testing::WithParamInterface<SameName> {};

TEST_P(SameNameAhead, TheSecondWaitsForTheFirst) {
    const SameName row = GetParam();
    testfiles::TempFolder elsewhere;
    const std::string second = elsewhere.file(row.second);
    ASSERT_TRUE(writeFile(second, "second"));
    select({source("x", "first"), source("y", "y"), second, source("z", "z")});
    Ahead::OutcomeOrder order(&list_);
    list_.addView(&order);

    run_.copyFiles();

    list_.removeView(&order);
    EXPECT_EQ(list_.size(), 0u) << (list_.empty() ? "" : list_.at(0).reason);
    EXPECT_EQ(target_.listing(), row.listing);
    EXPECT_EQ(readFile(target(row.secondsKey)), "second");
    EXPECT_EQ(order.names, (std::vector<std::string>{"x", "y", row.second, "z"}));
}

const SameName kSameNames[] = {
    {"SameName", "x", "x y z", "x"},
#ifdef _WIN32
    {"SameNameInOtherCase", "X", "x y z", "x"},
#else
    {"NamesInOtherCaseAreTwoFiles", "X", "X x y z", "X"},
#endif
};

INSTANTIATE_TEST_SUITE_P(, SameNameAhead, ::testing::ValuesIn(kSameNames),
                         [](const ::testing::TestParamInfo<SameName>& row) {
                             return row.param.name;
                         });

// A target that exists is not copied ahead of its question, and no later file is named before
// it is answered: at the question the entries after it still wait, their targets unnamed.
TEST_F(Ahead, AnExistingTargetsQuestionComesInOrder) {
    select({source("a", "1"), source("b", "new"), source("c", "3"), source("d", "4")});
    ASSERT_TRUE(writeFile(target("b"), "old"));
    window_.overwrite = false;
    window_.answers = {true};
    std::vector<std::string> wordsAtQuestion;
    std::string listingAtQuestion;
    window_.onQuestion = [&] {
        wordsAtQuestion = words();
        for (const std::string& name : testfiles::entriesOf(target_.path()))
            if (!isCopysOwnName(name))
                listingAtQuestion += (listingAtQuestion.empty() ? "" : " ") + name;
    };

    run_.copyFiles();

    EXPECT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(wordsAtQuestion,
              (std::vector<std::string>{"done", "copy ...", "waiting", "waiting"}));
    EXPECT_EQ(listingAtQuestion, "a b");
    EXPECT_EQ(readFile(target("b")), "new");
    EXPECT_EQ(target_.listing(), "a b c d");
    EXPECT_EQ(list_.size(), 0u);
}

// A copy ahead that fails shows its failure in its turn, with its reason: after the slower
// copy before it (usually still under way when the run reaches the failed one), before the
// one after it.
TEST_F(Ahead, AFailureAheadIsShownInOrderWithItsReason) {
    const std::string missing = sources_.file("gone");
    select({source("a", "1"), source("b", std::string(2 << 20, 'b')), missing, source("c", "3")});
    platform::faults::setReadRate(8 << 20);
    Ahead::OutcomeOrder order(&list_);
    list_.addView(&order);

    run_.copyFiles();

    list_.removeView(&order);
    EXPECT_EQ(order.names, (std::vector<std::string>{"a", "b", "gone", "c"}));
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.at(0).status, Status::Error);
    EXPECT_EQ(list_.at(0).reason.rfind("source: ", 0), 0u) << list_.at(0).reason;
    EXPECT_EQ(target_.listing(), "a b c");
}

#ifndef _WIN32
// A copy ahead that the run confirmed and went past has ended when the list changes under the
// next entry: its outcome goes to its own entry wherever that stands now, or nowhere once it
// has gone. "a" fails only as it is named (a folder holds its name); its outcome waits for
// that of "p" before it, whose copy takes several pieces of a slow source (each piece waits
// as long as the copy asks for, one piece for the small files).
enum class AfterConfirm { Cleared, Replaced, EarlierRemoved };

class ChangesAfterAConfirmedCopyAhead : public Ahead,
                                        public ::testing::WithParamInterface<AfterConfirm> {};

TEST_P(ChangesAfterAConfirmedCopyAhead, GiveItsOutcomeToNoOtherEntry) {
    ASSERT_TRUE(std::filesystem::create_directory(target("a")));
    const std::string slow = testfiles::patternBytes(24 << 20, 18);
    select({source("s", "s"), source("p", slow), source("a", "a"), source("b", "b")});
    platform::faults::setReadRate(8 << 20);
    bool changed = false;
    window_.onEvents = [&] {
        // The round as "b" is shown, "p" and "a" confirmed and waiting for their outcomes.
        if (changed || list_.size() != 4 || names()[3] != "b" ||
            list_.at(1).status != Status::Copying || list_.at(2).status != Status::Copying)
            return;
        changed = true;
        switch (GetParam()) {
        case AfterConfirm::Cleared:
            run_.clearFiles();
            break;
        case AfterConfirm::Replaced:
            select({source("w", "w"), source("x", "x"), source("y", "y"), source("z", "z")});
            break;
        case AfterConfirm::EarlierRemoved:
            list_.setStatus(0, Status::Done); // "s" taken off the list
            list_.removeDone();
            break;
        }
    };

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_EQ(views_.outside, 0);
    switch (GetParam()) {
    case AfterConfirm::Cleared:
        EXPECT_EQ(list_.size(), 0u);
        break;
    case AfterConfirm::Replaced:
        EXPECT_EQ(words(), (std::vector<std::string>(4, "waiting")));
        break;
    case AfterConfirm::EarlierRemoved:
        EXPECT_TRUE(readFile(target("p")) == slow);
        EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
        EXPECT_EQ(words(), (std::vector<std::string>{"error"}));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(, ChangesAfterAConfirmedCopyAhead,
                         ::testing::Values(AfterConfirm::Cleared, AfterConfirm::Replaced,
                                           AfterConfirm::EarlierRemoved),
                         [](const ::testing::TestParamInfo<AfterConfirm>& row) {
                             return row.param == AfterConfirm::Cleared    ? "Cleared"
                                    : row.param == AfterConfirm::Replaced ? "Replaced"
                                                                          : "EarlierRemoved";
                         });
#endif

TEST(FileList, FindsAnEntryAgainAfterASweepAndForgetsItAfterAReplacement) {
    FileList list;
    filelists::assignSources(list, {"a", "b", "c", "d"});
    const FileList::EntryId c = list.idAt(2);
    list.setStatus(0, Status::Done);
    list.setStatus(1, Status::Done);
    EXPECT_EQ(list.removeDone(), 2u);
    EXPECT_EQ(list.find(c, 2), 0u);
    EXPECT_EQ(list.at(list.find(c)).source, "c");
    filelists::assignSources(list, {"c"});
    EXPECT_EQ(list.find(c), FileList::npos);
}

} // namespace

namespace {

// A window that went away abandons the copy of a new file. The program may end right after
// the copier goes, so the copier gives the copy its moment to stop and remove its unfinished
// file, which on a file system without anonymous files has a name of its own.
TEST(KeepAliveCopier, AnAbandonedCopyLeavesNothingBehind) {
    WritesOnlyInTheTestsFolders guard;
    ASSERT_TRUE(guard.isHeld());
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
        outcome = copier.run([&](platform::CopyControl& control) {
            return SystemCopyFile(source, out.file("big"), copyrun::CopyOptions{}, control);
        });
    }
    platform::faults::reset();
    EXPECT_TRUE(outcome.abandoned);
    // The copier gives the copy a moment to clean up before it lets the thread go; on a busy
    // machine (Wine's copy under load) the copy may end after that, and cleans up all the same.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (out.listing() != "" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(out.listing(), "");
}

// A copy whose naming waits for a decision: its new file, complete by then, never gets its
// name when the decision is no, however long the decision took.
TEST(CopyControl, ANewFileGetsItsNameOnlyWhenKept) {
    WritesOnlyInTheTestsFolders guard;
    ASSERT_TRUE(guard.isHeld());
    testfiles::TempFolder in;
    testfiles::TempFolder out;
    const std::string source = in.file("f");
    ASSERT_TRUE(writeFile(source, "content"));
    for (const bool keep : {false, true}) {
        std::atomic<bool> allCopied{false};
        platform::CopyControl control(
            [&](std::int64_t copied, std::int64_t total) { allCopied = copied == total; });
        control.awaitNamingDecision();
        const std::string target = out.file(keep ? "kept" : "dropped");
        bool copied = !keep;
        std::thread copy(
            [&] { copied = SystemCopyFile(source, target, copyrun::CopyOptions{}, control); });
        // Its content is copied (where the system reports it before the name), and the copy's
        // thread has waited long enough to go to sleep.
        const auto started = std::chrono::steady_clock::now();
        const auto waited = [&] { return std::chrono::steady_clock::now() - started; };
        while (waited() < std::chrono::milliseconds(20) ||
               (!allCopied && waited() < std::chrono::seconds(10)))
            std::this_thread::yield();
        EXPECT_FALSE(testfiles::exists(target));
        control.decideNaming(keep);
        copy.join();
        EXPECT_EQ(copied, keep);
        if (!keep) {
            EXPECT_EQ(control.failure().reason, platform::kCopyAbandoned);
        }
    }
    EXPECT_EQ(out.listing(), "kept");
}

// The copier hands each job a control of its own: a job dropped by the window's thread leaves
// nothing, and the next one, kept, is named.
TEST(KeepAliveCopier, ADroppedJobLeavesNothingAndTheNextKeptOneIsNamed) {
    WritesOnlyInTheTestsFolders guard;
    ASSERT_TRUE(guard.isHeld());
    testfiles::TempFolder in;
    testfiles::TempFolder out;
    const std::string source = in.file("f");
    ASSERT_TRUE(writeFile(source, "content"));
    ScriptedWindow window;
    copyrun::KeepAliveCopier copier(window);
    const auto copyTo = [&](const std::string& name) {
        return [&, target = out.file(name)](platform::CopyControl& control) {
            return SystemCopyFile(source, target, copyrun::CopyOptions{}, control);
        };
    };

    const copyrun::KeepAliveCopier::Handle first = copier.start(copyTo("dropped"));
    copier.confirm(first, false);
    const copyrun::KeepAliveCopier::Outcome dropped = copier.finish(first);
    EXPECT_FALSE(dropped.succeeded);
    EXPECT_FALSE(dropped.abandoned);

    const copyrun::KeepAliveCopier::Handle second = copier.start(copyTo("kept"));
    copier.confirm(second, true);
    EXPECT_TRUE(copier.finish(second).succeeded);
    EXPECT_EQ(out.listing(), "kept");
}

// The decision a job's new file waits for is that job's alone: a copy on another thread, while
// a job awaits its confirmation, names its file at once. (Several copies at the same time
// would otherwise hang on each other's decisions.)
TEST(KeepAliveCopier, ACopyOnAnotherThreadDoesNotWaitForAJobsConfirmation) {
    WritesOnlyInTheTestsFolders guard;
    ASSERT_TRUE(guard.isHeld());
    testfiles::TempFolder in;
    testfiles::TempFolder out;
    ASSERT_TRUE(writeFile(in.file("job"), "job"));
    ASSERT_TRUE(writeFile(in.file("plain"), "plain"));
    ScriptedWindow window;
    copyrun::KeepAliveCopier copier(window);
    const copyrun::KeepAliveCopier::Handle job = copier.start([&](platform::CopyControl& control) {
        return SystemCopyFile(in.file("job"), out.file("job"), copyrun::CopyOptions{}, control);
    });

    std::promise<bool> plainCopied;
    std::future<bool> plainResult = plainCopied.get_future();
    std::thread plain(
        [&] { plainCopied.set_value(SystemCopyFile(in.file("plain"), out.file("plain"))); });
    // Only a failure waits this long: the copy needs nothing from the job.
    const bool finished =
        plainResult.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!finished) {
        // Both copies now wait on the job's decision, and its one wake-up frees only one of
        // them: nothing would end this test.
        ADD_FAILURE() << "a copy on a plain thread waited for the job's confirmation";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    copier.confirm(job, false);
    copier.finish(job);
    plain.join();

    EXPECT_TRUE(plainResult.get());
    EXPECT_EQ(out.listing(), "plain");
}

// A window that notices a copy's end only by the copier's wake-up: no tick of its own.
class WokenOnlyWindow : public ScriptedWindow {
public:
    std::mutex mutex;
    bool asleep = false; // in the wait, the mutex given up
    bool woken = false;
    bool timedOut = false;

    int wakes = 0;

    void wakeFromCopy() override {
        std::lock_guard<std::mutex> lock(mutex);
        woken = true;
        ++wakes;
        wake_.notify_all();
    }
    void keepAliveUntil(const std::function<bool()>& ended, const std::function<void()>&) override {
        ++waits;
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended()) {
            asleep = true;
            // Only a missing wake-up waits this long.
            const bool wokenInTime =
                wake_.wait_for(lock, std::chrono::seconds(20), [this] { return woken; });
            asleep = false;
            woken = false;
            if (!wokenInTime) {
                timedOut = true;
                return;
            }
        }
    }

private:
    std::condition_variable wake_;
};

// On the copy's thread: returns once the window sleeps in its wait.
void awaitSleep(WokenOnlyWindow& window) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(window.mutex);
            if (window.asleep)
                return;
        }
        std::this_thread::yield();
    }
}

// A copy longer than the window watches for a quick end: the window goes to sleep in its
// wait, and the copier wakes it when the copy ends.
TEST(KeepAliveCopier, WakesTheWindowThatWaitsForTheCopy) {
    WokenOnlyWindow window;
    copyrun::KeepAliveCopier copier(window);
    const copyrun::KeepAliveCopier::Outcome outcome = copier.run([&](platform::CopyControl&) {
        awaitSleep(window);
        return true;
    });

    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(window.waits, 1);
    EXPECT_FALSE(window.timedOut);
}

// A copy ahead that has looked at its target wakes the window that waits for that, though the
// copy itself then waits for the window's confirmation before it ends.
TEST(KeepAliveCopier, WakesTheWindowThatWaitsForTheTargetCheck) {
    WokenOnlyWindow window;
    copyrun::KeepAliveCopier copier(window);
    const copyrun::KeepAliveCopier::Handle copy = copier.startAhead(
        [&](platform::CopyControl& control) {
            awaitSleep(window);
            control.reportTargetChecked();
            return control.mayName();
        },
        1);

    EXPECT_TRUE(copier.awaitTargetChecked(copy));
    EXPECT_FALSE(window.timedOut);
    copier.confirm(copy, true);
    EXPECT_TRUE(copier.finish(copy).succeeded);
}

// A window that waits only for a copy's end is woken once, at the end: the target check on the
// way is no news to it, and a wake-up per file costs a run of small files its time.
TEST(KeepAliveCopier, WakesTheWindowThatWaitsForTheEndOnlyAtTheEnd) {
    WokenOnlyWindow window;
    copyrun::KeepAliveCopier copier(window);
    const copyrun::KeepAliveCopier::Outcome outcome =
        copier.run([&](platform::CopyControl& control) {
            awaitSleep(window);
            control.reportTargetChecked();
            return true;
        });

    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(window.wakes, 1);
    EXPECT_FALSE(window.timedOut);
}

} // namespace

namespace {

using platform::faults::Call;

// The run that follows a run: a pass goes on where the last attempt at the same file broke
// off, when that is safe, and otherwise begins at byte 0; never a mix of two versions.
class Resume : public Run {
protected:
    static constexpr std::int64_t kBlock = 65535;
    // A new target's copy moves 8 MiB a piece in the kernel: a file of several pieces breaks
    // off between two of them.
    static constexpr std::int64_t kNewSize = 20 << 20;
    static constexpr std::int64_t kInPlaceSize = 10 * kBlock;

    // The reason shown once the entry first shows "error".
    void recordFirstReason() {
        window_.onEvents = [this] {
            if (firstReason_.empty() && !list_.empty() && list_.at(0).status == Status::Error)
                firstReason_ = list_.at(0).reason;
        };
    }
    // The hidden partial files in a folder (where the file system has no anonymous files).
    static std::vector<std::string> partialsIn(const std::string& folder) {
        std::vector<std::string> found;
        for (const std::string& name : testfiles::entriesOf(folder))
            if (name.rfind(".kestrin-", 0) == 0)
                found.push_back(folder + "/" + name);
        return found;
    }
    // The bytes an entry's reason says were kept ("... 524,280 of 655,350 bytes kept; ...").
    static std::int64_t keptBytesIn(const std::string& reason) {
        const std::size_t of = reason.rfind(" of ", reason.find(" bytes kept"));
        if (of == std::string::npos)
            return 0;
        std::int64_t bytes = 0;
        for (std::size_t at = reason.rfind(' ', of - 1) + 1; at < of; ++at)
            if (std::isdigit(static_cast<unsigned char>(reason[at])))
                bytes = bytes * 10 + (reason[at] - '0');
        return bytes;
    }
    static void makeLater(const std::string& path) {
        namespace fs = std::filesystem;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    }
    // The file's first bytes changed, its size and its last 64 KiB not.
    static void changeTheStartOf(const std::string& path) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write("changed at the start", 20);
        file.close();
        makeLater(path);
    }

    // Runs `action` once, as the first file first shows "error": between its two attempts,
    // whatever comes next (a pause, or none after a pass that made headway).
    void betweenAttempts(std::function<void()> action) {
        between_.action = std::move(action);
        list_.addView(&between_);
    }
    void TearDown() override {
        list_.removeView(&between_);
        Run::TearDown();
    }

    std::string firstReason_;

    // The first entry's tooltips while its copy shows progress past its start (the 0 shown as
    // a copy begins comes before it has looked at what was kept), and the one of its "done".
    struct TipsOfTheFirst : copyrun::FileListView {
        explicit TipsOfTheFirst(const FileList* watched) : list(watched) {}
        const FileList* list;
        std::vector<std::string> progress;
        std::string done;
        void entriesReplaced() override {}
        void entryChanged(std::size_t index) override {
            if (index != 0)
                return;
            const Entry& entry = list->at(0);
            if (entry.status == Status::Copying && entry.showsProgress && entry.copied > 0)
                progress.push_back(mainform::statusTip(entry, ","));
            if (entry.status == Status::Done)
                done = mainform::statusTip(entry, ",");
        }
        void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
    };

private:
    struct FirstError : copyrun::FileListView {
        explicit FirstError(const FileList* watched) : list(watched) {}
        const FileList* list;
        std::function<void()> action;
        void entriesReplaced() override {}
        void entryChanged(std::size_t index) override {
            if (action && index == 0 && list->at(0).status == Status::Error)
                std::exchange(action, nullptr)();
        }
        void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
    };
    FirstError between_{&list_};
};

struct BreakOff {
    const char* name;
    bool inPlace; // an existing target rewritten in place, else a new target
    Call call;    // Read: the source's side; Write: the target's
    int nth;
    const char* side;
};

class BrokenOffCopies : public Resume, public ::testing::WithParamInterface<BreakOff> {};

// What arrived is kept, the entry says so, and the next pass reads only the rest.
TEST_P(BrokenOffCopies, GoOnWhereTheLastPassBrokeOff) {
    const BreakOff& row = GetParam();
    const std::int64_t size = row.inPlace ? kInPlaceSize : kNewSize;
    const std::string content = testfiles::patternBytes(size, 3);
    select({source("f", content)});
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target("f"), std::string(size + 1000, 'o')));
    }
    window_.repeat = true;
    recordFirstReason();
    // A naming, or a close once the new file has its name, that fails: the file stays or goes
    // back under its hidden name for the next pass, which an anonymous file does not have.
    if (row.call == Call::Close || row.call == Call::NoReplaceRename)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::failCall(row.call, row.nth, EIO);

    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
    // Read once, but for what the broken attempt read past the point it kept (a block and a
    // page held back) and the last bytes before that point, compared on both sides. Begun
    // anew, it would read all that the broken attempt read once more.
    EXPECT_LE(platform::faults::bytesRead(),
              size + kBlock + 4096 + 2 * platform::kResumeCheckBytes);
    EXPECT_EQ(firstReason_.rfind(row.side, 0), 0u) << firstReason_;
    EXPECT_NE(firstReason_.find(" of " +
                                [&] {
                                    std::string digits = std::to_string(size);
                                    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3;
                                         at > 0; at -= 3)
                                        digits.insert(static_cast<std::size_t>(at), 1, ',');
                                    return digits;
                                }() +
                                " bytes kept; the next pass goes on from there"),
              std::string::npos)
        << firstReason_;
    EXPECT_EQ(target_.listing(), "f");
}

INSTANTIATE_TEST_SUITE_P(
    EverySystem, BrokenOffCopies,
    ::testing::Values(BreakOff{"in_place_source_fails", true, Call::Read, 7, "source: "},
                      BreakOff{"in_place_target_fails", true, Call::Write, 4, "target: "}),
    testfiles::rowName<BreakOff>);

// Windows' system copy is out of the fault seam's reach: a new file's copy that breaks off
// there is below, over a share that drops.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    POSIX, BrokenOffCopies,
    ::testing::Values(
        BreakOff{"new_target_source_fails", false, Call::Read, 2, "source: "},
        BreakOff{"new_target_target_fails", false, Call::Write, 2, "target folder: "},
        BreakOff{"new_target_close_fails_once_named", false, Call::Close, 2, "target folder: "},
        BreakOff{"new_target_naming_fails", false, Call::NoReplaceRename, 1, "target folder: "}),
    testfiles::rowName<BreakOff>);
#endif

#ifdef _WIN32
// A new file copied onto a share whose link drops every 4 MiB written (tests/support/dropfs.py,
// mounted by scripts/test-windows.sh as root): every handle open at a drop fails from then on,
// a new open works. The system's copy breaks off at the first drop; each pass after it goes
// on from the temporary the last one kept, and the entry says so. The file arrives whole,
// nothing else is left there, and the share took at most 1.2 times the file's bytes. Begun
// anew each pass, the file would never arrive: the run is stopped after many more passes
// than going on needs.
TEST_F(Resume, ANewFileArrivesOverAShareThatDrops) {
    const char* mount = std::getenv("KESTRIN_DROP_FOLDER");
    const char* control = std::getenv("KESTRIN_DROP_CONTROL");
    if (mount == nullptr || control == nullptr)
        GTEST_SKIP() << "no share that drops: scripts/test-windows.sh mounts one when run as "
                        "root with python3-fusepy";
    const std::string folder =
        std::string(mount) + "\\run-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    window_.folder.path = folder;
    const auto written = [&] {
        std::ifstream in(std::string(control) + "\\written");
        std::int64_t bytes = -1;
        in >> bytes;
        return bytes;
    };
    const std::int64_t size = 24 << 20;
    const std::string content = testfiles::patternBytes(size, 13);
    select({source("f", content)});
    window_.repeat = true;
    recordFirstReason();
    const auto firstEvents = window_.onEvents;
    window_.onEvents = [&] {
        firstEvents();
        if (views_.tries["f"] > 40 && run_.state() != RunState::Idle) {
            run_.stopOrExit();
            run_.stopOrExit();
        }
    };
    const std::int64_t before = written();
    ASSERT_GE(before, 0);

    run_.copyFiles();

    const std::int64_t bytes = written() - before;
    const std::string arrived = readFile(folder + "\\f");
    std::string listing;
    for (const std::string& name : testfiles::entriesOf(folder)) {
        listing += (listing.empty() ? "" : " ") + name;
        DeleteFileA((folder + "\\" + name).c_str());
    }
    RemoveDirectoryA(folder.c_str());
    EXPECT_EQ(list_.size(), 0u) << views_.tries["f"] << " tries";
    EXPECT_TRUE(arrived == content);
    EXPECT_EQ(listing, "f");
    EXPECT_NE(firstReason_.find(" bytes kept; the next pass goes on from there"), std::string::npos)
        << firstReason_;
    EXPECT_LE(bytes, size + size / 5) << views_.tries["f"] << " tries";
}
#endif

// A pass that got more of a file across than before made headway: the next one follows at
// once, without the pause after a pass that achieved nothing.
TEST_F(Resume, APassThatKeptMoreIsFollowedWithoutAPause) {
    const std::string content = testfiles::patternBytes(kInPlaceSize, 12);
    select({source("f", content)});
    ASSERT_TRUE(writeFile(target("f"), "old"));
    window_.repeat = true;
    platform::faults::failCall(Call::Read, 7, EIO);
    int pauses = 0; // waits while the file shows "error": the pause between passes
    window_.onWait = [&] { pauses += !list_.empty() && list_.at(0).status == Status::Error; };

    run_.copyFiles();

    EXPECT_TRUE(readFile(target("f")) == content);
    EXPECT_EQ(pauses, 0);
}

// A source that changed between two attempts, though of the same size and with the same bytes
// where the break was, makes the next attempt begin at byte 0: the result is the new source.
// Changed in place, its time tells; replaced by another file with the same size and time, only
// that it is another file does.
enum class SourceChange { StartRewritten, ReplacedKeepingSizeAndTime };

struct ChangedSourceRow {
    const char* name;
    bool inPlace;
    SourceChange change;
};

class ChangedSource : public Resume, public ::testing::WithParamInterface<ChangedSourceRow> {};

TEST_P(ChangedSource, IsCopiedFromTheStart) {
    const ChangedSourceRow& row = GetParam();
    const std::int64_t size = row.inPlace ? kInPlaceSize : kNewSize;
    const std::string path = source("f", testfiles::patternBytes(size, 4));
    select({path});
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target("f"), "old"));
    }
    window_.repeat = true;
    platform::faults::failCall(Call::Read, row.inPlace ? 7 : 2, EIO);
    bool changed = false;
    betweenAttempts([&] {
        changed = true;
        if (row.change == SourceChange::StartRewritten) {
            changeTheStartOf(path);
            return;
        }
        namespace fs = std::filesystem;
        std::string other = readFile(path);
        other.replace(0, 5, "OTHER");
        const std::string beside = sources_.file("beside");
        ASSERT_TRUE(writeFile(beside, other));
        fs::last_write_time(beside, fs::last_write_time(path));
        fs::rename(beside, path);
    });

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == readFile(path));
}

INSTANTIATE_TEST_SUITE_P(
    EverySystem, ChangedSource,
    ::testing::Values(ChangedSourceRow{"InPlace", true, SourceChange::StartRewritten},
                      ChangedSourceRow{"InPlace_replaced_keeping_size_and_time", true,
                                       SourceChange::ReplacedKeepingSizeAndTime}),
    testfiles::rowName<ChangedSourceRow>);
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    POSIX, ChangedSource,
    ::testing::Values(ChangedSourceRow{"NewTarget", false, SourceChange::StartRewritten},
                      ChangedSourceRow{"NewTarget_replaced_keeping_size_and_time", false,
                                       SourceChange::ReplacedKeepingSizeAndTime}),
    testfiles::rowName<ChangedSourceRow>);
#endif

// A target rewritten in place that someone else changed between two attempts is rewritten
// from its start.
TEST_F(Resume, AnInPlaceTargetChangedMeanwhileIsRewrittenFromTheStart) {
    const std::string content = testfiles::patternBytes(kInPlaceSize, 5);
    select({source("f", content)});
    ASSERT_TRUE(writeFile(target("f"), std::string(kInPlaceSize, 'o')));
    window_.repeat = true;
    platform::faults::failCall(Call::Read, 7, EIO);
    bool changed = false;
    betweenAttempts([&] {
        changed = true;
        changeTheStartOf(target("f"));
    });

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_TRUE(readFile(target("f")) == content);
}

// A kept part refused because the source changed since costs the whole file again: the entry
// says so while the new attempt runs, when it fails and once "done". A source left as it was
// goes on from what was kept without a word.
struct BeforeTheRerun {
    const char* name;
    bool inPlace;   // an existing target rewritten in place, else a new target
    bool changed;   // the source's start rewritten between the two runs
    bool failAgain; // the second run breaks off as well
};

class BegunAnew : public Resume, public ::testing::WithParamInterface<BeforeTheRerun> {};

TEST_P(BegunAnew, IsToldOnlyWhenTheSourceChanged) {
    const BeforeTheRerun& row = GetParam();
    const std::int64_t size = row.inPlace ? kInPlaceSize : kNewSize;
    const std::string path = source("f", testfiles::patternBytes(size, 17));
    select({path});
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target("f"), std::string(size + 1000, 'o')));
    }
    platform::faults::failCall(Call::Read, row.inPlace ? 7 : 2, EIO);
    run_.copyFiles();
    ASSERT_EQ(list_.size(), 1u);
    ASSERT_NE(list_.at(0).reason.find("bytes kept"), std::string::npos) << list_.at(0).reason;
    ASSERT_EQ(mainform::statusTip(list_.at(0), ",").find(copyrun::kSourceChangedNote),
              std::string::npos);

    if (row.changed)
        changeTheStartOf(path);
    const std::string content = readFile(path);
    if (row.failAgain)
        platform::faults::failCall(Call::Write, 2, EIO);
    TipsOfTheFirst tips(&list_);
    list_.addView(&tips);
    run_.copyFiles();
    list_.removeView(&tips);

    const std::string note = std::string("\n") + copyrun::kSourceChangedNote;
    const auto endsInNote = [&](const std::string& tip) {
        return tip.size() > note.size() &&
               tip.compare(tip.size() - note.size(), note.size(), note) == 0;
    };
    for (const std::string& tip : tips.progress)
        EXPECT_EQ(endsInNote(tip), row.changed) << tip;
    if (row.failAgain) {
        ASSERT_EQ(list_.size(), 1u);
        const std::string tip = mainform::statusTip(list_.at(0), ",");
        EXPECT_EQ(tip.rfind("target", 0), 0u) << tip;
        EXPECT_EQ(endsInNote(tip), row.changed) << tip;
        return;
    }
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
    EXPECT_EQ(tips.done, row.changed ? "done" + note : std::string("done"));
}

INSTANTIATE_TEST_SUITE_P(
    EverySystem, BegunAnew,
    ::testing::Values(BeforeTheRerun{"in_place_changed", true, true, false},
                      BeforeTheRerun{"in_place_unchanged", true, false, false},
                      BeforeTheRerun{"in_place_changed_fails_again", true, true, true},
                      BeforeTheRerun{"in_place_unchanged_fails_again", true, false, true}),
    testfiles::rowName<BeforeTheRerun>);

// Windows' system copy begins a new file anew.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    POSIX, BegunAnew,
    ::testing::Values(BeforeTheRerun{"new_target_changed", false, true, false},
                      BeforeTheRerun{"new_target_unchanged", false, false, false},
                      BeforeTheRerun{"new_target_changed_fails_again", false, true, true}),
    testfiles::rowName<BeforeTheRerun>);
#endif

// A target rewritten in place that is gone by the next attempt is made anew by the system
// copy: what the broken rewrite kept is no use to it, and when that copy fails too, its
// reason promises nothing kept.
TEST_F(Resume, WhatARewriteKeptGoesWhenTheTargetIsMadeAnew) {
    const std::string content = testfiles::patternBytes(kInPlaceSize, 13);
    select({source("f", content)});
    ASSERT_TRUE(writeFile(target("f"), std::string(kInPlaceSize, 'o')));
    platform::faults::failCall(Call::Read, 7, EIO);

    run_.copyFiles();

    ASSERT_EQ(list_.size(), 1u);
    ASSERT_NE(list_.at(0).reason.find("bytes kept; the next run goes on from there"),
              std::string::npos)
        << list_.at(0).reason;
    // A folder under the target's name now: the new file cannot get it.
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::remove(target("f")));
    ASSERT_TRUE(fs::create_directory(target("f")));

    run_.copyFiles();

    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_.at(0).reason.rfind("target folder: ", 0), 0u) << list_.at(0).reason;
    EXPECT_EQ(list_.at(0).reason.find("kept"), std::string::npos) << list_.at(0).reason;

    ASSERT_TRUE(fs::remove(target("f")));
    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
}

#ifndef _WIN32
// The last bytes before the point kept are read again from both sides: a target changed there
// with its time put back, which its size and time cannot tell, is rewritten from the start.
TEST_F(Resume, AnInPlaceTargetChangedWhereItBrokeOffIsRewrittenFromTheStart) {
    const std::string content = testfiles::patternBytes(kInPlaceSize, 11);
    select({source("f", content)});
    ASSERT_TRUE(writeFile(target("f"), std::string(kInPlaceSize, 'o')));
    window_.repeat = true;
    platform::faults::failCall(Call::Read, 7, EIO);
    bool changed = false;
    betweenAttempts([&] {
        changed = true;
        namespace fs = std::filesystem;
        const fs::file_time_type time = fs::last_write_time(target("f"));
        // Up to 6 blocks were read, less a page held back: the break lies before 6 blocks.
        std::fstream file(target("f"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(5 * kBlock));
        file.write(std::string(kBlock / 2, 'x').data(), kBlock / 2);
        file.close();
        fs::last_write_time(target("f"), time);
    });

    run_.copyFiles();

    ASSERT_TRUE(changed);
    EXPECT_TRUE(readFile(target("f")) == content);
}

// Where the unfinished file has a name, another program may remove, replace or extend it
// between two attempts: the next attempt never goes on from it, and never names what it found
// there.
enum class PartialTouch { Removed, Replaced, Extended };

class TouchedPartial : public Resume, public ::testing::WithParamInterface<PartialTouch> {};

TEST_P(TouchedPartial, IsNotUsed) {
    const PartialTouch touch = GetParam();
    const std::string content = testfiles::patternBytes(kNewSize, 6);
    select({source("f", content)});
    window_.repeat = true;
    platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::failCall(Call::Read, 2, EIO);
    bool touched = false;
    betweenAttempts([&] {
        const std::vector<std::string> partials = partialsIn(target_.path());
        ASSERT_EQ(partials.size(), 1u);
        touched = true;
        switch (touch) {
        case PartialTouch::Removed:
            ASSERT_EQ(::remove(partials[0].c_str()), 0);
            break;
        case PartialTouch::Replaced: {
            // Another file of the same length and the same last bytes under the same name.
            std::string other = readFile(partials[0]);
            other.replace(0, 5, "OTHER");
            const std::string beside = target("beside");
            ASSERT_TRUE(writeFile(beside, other));
            ASSERT_EQ(::rename(beside.c_str(), partials[0].c_str()), 0);
            break;
        }
        case PartialTouch::Extended: {
            // A tail longer than what the source still has to give: gone on from, the target
            // would end in it.
            std::ofstream file(partials[0], std::ios::binary | std::ios::app);
            file << std::string(static_cast<std::size_t>(kNewSize), 'T');
            ASSERT_TRUE(file.good());
            break;
        }
        }
    });

    run_.copyFiles();

    ASSERT_TRUE(touched);
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
    // The other program's file is its own: it stays.
    EXPECT_EQ(partialsIn(target_.path()).size(), touch == PartialTouch::Replaced ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(, TouchedPartial,
                         ::testing::Values(PartialTouch::Removed, PartialTouch::Replaced,
                                           PartialTouch::Extended),
                         [](const ::testing::TestParamInfo<PartialTouch>& row) {
                             return row.param == PartialTouch::Removed    ? "Removed"
                                    : row.param == PartialTouch::Replaced ? "Replaced"
                                                                          : "Extended";
                         });

// The bytes read again before a resume reach up to the point kept and back the whole check:
// one byte changed where the check begins or just before the point, with nothing else to tell
// (the time put back, the length the same), makes the next attempt begin at byte 0.
struct ChangedByte {
    const char* name;
    bool inPlace;        // the target rewritten in place changed, else the hidden partial
    std::int64_t before; // how far before the point kept
};

class ChangedBeforeTheBreak : public Resume, public ::testing::WithParamInterface<ChangedByte> {};

TEST_P(ChangedBeforeTheBreak, IsCopiedFromTheStart) {
    const ChangedByte& row = GetParam();
    const std::int64_t size = row.inPlace ? kInPlaceSize : kNewSize;
    const std::string content = testfiles::patternBytes(size, 13);
    select({source("f", content)});
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target("f"), std::string(size, 'o')));
    } else {
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    }
    window_.repeat = true;
    platform::faults::failCall(Call::Read, row.inPlace ? 7 : 2, EIO);
    std::int64_t kept = 0;
    betweenAttempts([&] {
        kept = keptBytesIn(list_.at(0).reason);
        ASSERT_GT(kept, platform::kResumeCheckBytes) << list_.at(0).reason;
        std::string file = target("f");
        if (!row.inPlace) {
            const std::vector<std::string> partials = partialsIn(target_.path());
            ASSERT_EQ(partials.size(), 1u);
            file = partials[0];
        }
        namespace fs = std::filesystem;
        const fs::file_time_type time = fs::last_write_time(file);
        std::fstream changed(file, std::ios::in | std::ios::out | std::ios::binary);
        changed.seekp(static_cast<std::streamoff>(kept - row.before));
        changed.put('x');
        changed.close();
        fs::last_write_time(file, time);
    });

    run_.copyFiles();

    ASSERT_GT(kept, 0);
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
}

INSTANTIATE_TEST_SUITE_P(, ChangedBeforeTheBreak,
                         ::testing::Values(ChangedByte{"in_place_just_before", true, 1},
                                           ChangedByte{"in_place_where_the_check_begins", true,
                                                       platform::kResumeCheckBytes},
                                           ChangedByte{"partial_just_before", false, 1},
                                           ChangedByte{"partial_where_the_check_begins", false,
                                                       platform::kResumeCheckBytes}),
                         testfiles::rowName<ChangedByte>);

// A folder changed between passes is where the file goes, from its start, and what was kept in
// the old one goes.
TEST_F(Resume, AFolderChangedBetweenPassesBeginsAgainThereAndLeavesNothingBehind) {
    const std::string content = testfiles::patternBytes(kNewSize, 7);
    select({source("f", content)});
    testfiles::TempFolder other;
    window_.repeat = true;
    platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::failCall(Call::Read, 2, EIO);
    bool moved = false;
    betweenAttempts([&] {
        moved = true;
        EXPECT_EQ(partialsIn(target_.path()).size(), 1u);
        window_.folder.path = other.path();
    });

    run_.copyFiles();

    ASSERT_TRUE(moved);
    EXPECT_TRUE(readFile(other.file("f")) == content);
    EXPECT_EQ(target_.listing(), "");
}

// What is kept goes with its entry: Clear, a new selection and a closed window leave nothing.
enum class Goes { Clear, NewSelection, Close };

class KeptGoesWithItsEntry : public Resume, public ::testing::WithParamInterface<Goes> {};

TEST_P(KeptGoesWithItsEntry, LeavingNothingBehind) {
    const std::string content = testfiles::patternBytes(kNewSize, 8);
    const std::string path = source("f", content);
    platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::failCall(Call::Read, 2, EIO);
    {
        FileList list;
        CopyRun run(list, window_);
        std::vector<Entry> entries(1);
        entries[0].source = path;
        run.useSelectedFiles(std::move(entries));

        run.copyFiles();

        ASSERT_EQ(list.size(), 1u);
        EXPECT_NE(list.at(0).reason.find("bytes kept; the next run goes on from there"),
                  std::string::npos)
            << list.at(0).reason;
        ASSERT_EQ(partialsIn(target_.path()).size(), 1u);
        switch (GetParam()) {
        case Goes::Clear:
            run.clearFiles();
            EXPECT_EQ(target_.listing(), "");
            break;
        case Goes::NewSelection: {
            std::vector<Entry> other(1);
            other[0].source = source("g", "g");
            run.useSelectedFiles(std::move(other));
            EXPECT_EQ(target_.listing(), "");
            break;
        }
        case Goes::Close:
            break;
        }
    }
    EXPECT_EQ(target_.listing(), "");
}

INSTANTIATE_TEST_SUITE_P(, KeptGoesWithItsEntry,
                         ::testing::Values(Goes::Clear, Goes::NewSelection, Goes::Close),
                         [](const ::testing::TestParamInfo<Goes>& row) {
                             return row.param == Goes::Clear          ? "Clear"
                                    : row.param == Goes::NewSelection ? "NewSelection"
                                                                      : "Close";
                         });

// A second Stop during a new file's copy stops it at once; what arrived is kept for a later
// run, which goes on from there.
TEST_F(Resume, ASecondStopStopsANewFilesCopyAndKeepsWhatArrived) {
    // Eight pieces of half a second each: the copy is far from its end when it has shown its
    // first piece, which is when the second Stop comes.
    const std::string content = testfiles::patternBytes(64 << 20, 9);
    select({source("f", content), source("next", "n")});
    window_.repeat = true;
    platform::faults::setReadRate(16 << 20);
    window_.onEvents = [&] {
        if (window_.eventRounds == 2) // as the first file's copy begins
            run_.stopOrExit();
    };
    window_.onWaitTick = [&] {
        if (run_.state() == RunState::Stopping && list_.at(0).copied > 0) {
            window_.onWaitTick = nullptr;
            run_.stopOrExit();
        }
    };

    run_.copyFiles();

    EXPECT_EQ(run_.state(), RunState::Idle);
    EXPECT_EQ(window_.closes, 0);
    EXPECT_FALSE(testfiles::exists(target("f")));
    EXPECT_FALSE(testfiles::exists(target("next"))); // the pass ended with the stopped file
    ASSERT_EQ(words(), (std::vector<std::string>{"error", "waiting"}));
    EXPECT_EQ(list_.at(0).reason.rfind("Stopped before the copy was complete. ", 0), 0u)
        << list_.at(0).reason;
    EXPECT_NE(list_.at(0).reason.find("bytes kept; the next run goes on from there"),
              std::string::npos);

    platform::faults::reset();
    window_.onEvents = nullptr;
    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("f")) == content);
    EXPECT_LT(platform::faults::bytesRead(), static_cast<std::int64_t>(content.size()));
}

// Each entry keeps its own broken-off copy while another is done and leaves the list: the
// next pass goes on with both where they broke off.
TEST_F(Resume, SeveralEntriesKeepTheirCopiesWhileAnotherIsDoneAndLeaves) {
    const std::string first = testfiles::patternBytes(kNewSize, 14);
    const std::string second = testfiles::patternBytes(kNewSize, 15);
    select({source("b", first), source("c", second), source("a", "a")});
    window_.repeat = true;
    platform::faults::failCall(Call::Read, 2, EIO); // "b" breaks after its first piece,
    betweenAttempts([] { platform::faults::failCall(Call::Read, 2, EIO); }); // then "c"

    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("b")) == first);
    EXPECT_TRUE(readFile(target("c")) == second);
    // Each read once, but for what its broken attempt read past the point kept and the check.
    EXPECT_LE(platform::faults::bytesRead(),
              2 * (kNewSize + kBlock + 4096 + 2 * platform::kResumeCheckBytes) + 1);
}

// An entry that kept part of its copy is not copied ahead from byte 0: reached, it goes on
// from what it kept.
TEST_F(Resume, AnEntryThatKeptPartOfItsCopyIsNotCopiedAheadAgain) {
    const std::string content = testfiles::patternBytes(kNewSize, 16);
    // The entry before it fails in every pass, so that the run looks ahead past it each time.
    select({sources_.file("missing"), source("f", content)});
    run_.copyAheadFromTheStart();
    window_.repeat = true;
    platform::faults::failCall(Call::Read, 2, EIO);
    window_.onEvents = [&] {
        if (list_.size() == 1 && run_.state() == RunState::Running)
            run_.stopOrExit(); // "f" is done and gone
    };

    run_.copyFiles();

    EXPECT_TRUE(readFile(target("f")) == content);
    EXPECT_EQ(names(), (std::vector<std::string>{"missing"}));
    EXPECT_LE(platform::faults::bytesRead(),
              kNewSize + kBlock + 4096 + 2 * platform::kResumeCheckBytes);
}

// A file that breaks off at the same point again (a bad spot, a size limit) made no headway:
// the pause before the next pass comes, as after any pass that copied nothing.
TEST_F(Resume, BreakingOffAtTheSamePointAgainIsNoHeadway) {
    constexpr std::int64_t kLimit = 3 << 20; // the target can grow no further
    select({source("f", testfiles::patternBytes(kNewSize, 17))});
    window_.repeat = true;
    std::string error;
    const bool pausedOnce = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/kLimit},
        [&] {
            int pauses = 0;
            window_.onWait = [&] {
                if (list_.at(0).status != Status::Error)
                    return;
                ++pauses;
                run_.stopOrExit();
            };
            // Without a pause the run would go on for good.
            window_.onEvents = [&] {
                if (views_.tries["f"] >= 4 && run_.state() == RunState::Running)
                    run_.stopOrExit();
            };
            run_.copyFiles();
            return pauses == 1 && views_.tries["f"] == 2 &&
                   keptBytesIn(list_.at(0).reason) == kLimit;
        },
        &error);
    EXPECT_TRUE(pausedOnce) << error;
}

// A second Stop while the run waits for copies ahead that it has confirmed interrupts them as
// it does the file it shows: each keeps what arrived and says so, and the next run goes on
// from there.
TEST_F(Resume, ASecondStopKeepsWhatConfirmedCopiesAheadReceived) {
    // Four pieces of half a second each.
    const std::string first = testfiles::patternBytes(32 << 20, 19);
    const std::string second = testfiles::patternBytes(32 << 20, 20);
    select({source("a", "a"), source("b", first), source("c", second)});
    run_.copyAheadFromTheStart();
    platform::faults::failEvery(Call::AnonymousFile, 1, EOPNOTSUPP);
    platform::faults::setReadRate(16 << 20);
    window_.onEvents = [&] {
        if (window_.eventRounds == 2) // as the first file's copy begins
            run_.stopOrExit();
    };
    // "b" and "c" confirmed, the pass waits for their outcomes at its end.
    window_.onWaitTick = [&] {
        if (run_.state() == RunState::Stopping && list_.size() == 3 &&
            list_.at(1).status == Status::Copying && list_.at(2).status == Status::Copying &&
            list_.at(1).copied > 0) {
            window_.onWaitTick = nullptr;
            run_.stopOrExit();
        }
    };

    run_.copyFiles();

    EXPECT_EQ(run_.state(), RunState::Idle);
    EXPECT_TRUE(readFile(target("a")) == "a");
    EXPECT_FALSE(testfiles::exists(target("b")));
    EXPECT_FALSE(testfiles::exists(target("c")));
    ASSERT_EQ(names(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(words(), (std::vector<std::string>{"error", "error"}));
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const std::string& reason = list_.at(i).reason;
        EXPECT_EQ(reason.rfind("Stopped before the copy was complete. ", 0), 0u) << reason;
        EXPECT_NE(reason.find("bytes kept; the next run goes on from there"), std::string::npos)
            << reason;
    }

    platform::faults::reset();
    window_.onEvents = nullptr;
    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_TRUE(readFile(target("b")) == first);
    EXPECT_TRUE(readFile(target("c")) == second);
    EXPECT_LT(platform::faults::bytesRead(), static_cast<std::int64_t>(2 * first.size()));
}

#endif

#ifndef _WIN32
// A full disk: a small tmpfs as the target folder, with room for three of eight files. It
// is mounted as root before the run takes the unprivileged user's rights.
class FullDisk : public ::testing::Test {
protected:
    static constexpr std::int64_t kMiB = 1 << 20;
    static constexpr std::int64_t kFileSize = 20 * kMiB;
    static constexpr int kFiles = 8;

    void SetUp() override {
        if (!testsupport::runningAsRoot())
            GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
        disk_.emplace(mountPoint_.path(), 64 * kMiB);
        ASSERT_TRUE(disk_->isMounted()) << disk_->mountError();
        ASSERT_EQ(::chmod(mountPoint_.path().c_str(), 0777), 0);
        std::vector<Entry> entries(kFiles);
        for (int i = 0; i < kFiles; ++i) {
            entries[i].source = sources_.file("f" + std::to_string(i));
            ASSERT_TRUE(writeFile(entries[i].source, std::string(kFileSize, char('a' + i))));
        }
        rights_.emplace();
        ASSERT_TRUE(rights_->isHeld());
        window_.folder.path = mountPoint_.path();
        run_.copyAheadFromTheStart();
        run_.useSelectedFiles(std::move(entries));
    }
    void TearDown() override {
        rights_.reset();
        platform::faults::reset();
    }

    // The files that arrived whole under their names.
    int filesArrived() const {
        int whole = 0;
        for (const std::string& name : testfiles::entriesOf(mountPoint_.path())) {
            const std::string path = mountPoint_.path() + "/" + name;
            whole +=
                name[0] == 'f' && readFile(path) == std::string(kFileSize, name[1] - '0' + 'a');
        }
        return whole;
    }

    testfiles::TempFolder sources_{testfiles::TempFolder::Access::Everyone};
    testfiles::TempFolder mountPoint_{testfiles::TempFolder::Access::Everyone};
    std::optional<testfiles::SmallFileSystem> disk_; // after its mount point: it goes first
    std::optional<testsupport::UnprivilegedRights> rights_;
    ScriptedWindow window_;
    FileList list_;
    CopyRun run_{list_, window_};
};

// Eight copies at once on a disk with room for three: each takes a share of the room and
// none completes. On the first "No space left on device" the run stops copying ahead,
// drops what the copies ahead hold, and goes on one file at a time, so that in the same
// pass every file that fits arrives. What failed says how much it needs and how much room
// is left.
TEST_F(FullDisk, CopiesAheadStopAndEveryFileThatFitsArrives) {
    run_.copyFiles();

    EXPECT_EQ(filesArrived(), 3);
    ASSERT_EQ(list_.size(), std::size_t(kFiles - 3));
    // Those that failed beside other copies say so; the others tell the room.
    const std::regex atOnce("target folder: No space left on device while other files were "
                            "copied at the same time; from now on files are copied one at a "
                            "time");
    const std::regex room("target folder: No space left on device: [0-9]+ MiB needed, [0-9]+ "
                          "(MiB|KiB|bytes) free([.] .* bytes kept; the next run goes on from "
                          "there)?");
    int toldTheRoom = 0;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const std::string& reason = list_.at(i).reason;
        EXPECT_EQ(list_.at(i).status, Status::Error);
        EXPECT_TRUE(std::regex_match(reason, atOnce) || std::regex_match(reason, room)) << reason;
        toldTheRoom += std::regex_match(reason, room);
    }
    EXPECT_GT(toldTheRoom, 0);
}

// A repeated run on that disk keeps what arrived and pauses between the passes that copy
// nothing more, instead of trying again at once.
TEST_F(FullDisk, ARepeatedRunPausesOnceNothingMoreFits) {
    window_.repeat = true;
    window_.onWait = [&] {
        // The pause between passes: every entry left has failed in the pass before. (A wait
        // inside a pass, for a copy's start or its target check, finds an entry still
        // waiting or being copied.)
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_.at(i).status != Status::Error)
                return;
        run_.stopOrExit();
    };

    run_.copyFiles();

    EXPECT_EQ(filesArrived(), 3);
    EXPECT_EQ(run_.state(), RunState::Idle);
}
#endif

#ifndef _WIN32
// A share that stops answering in the middle of a copy: the sources lie on a FUSE folder that
// holds each file after its first MiB until the test lets it go (tests/support/heldfs.py).
// FUSE lets in only the user who mounted it, so these runs keep root's rights.
class HungShare : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::runningAsRoot())
            GTEST_SKIP() << "mounting FUSE without fusermount needs root (CI runs as root)";
        share_ = top_.file("share");
        ASSERT_EQ(::mkdir(share_.c_str(), 0755), 0);
        mount_.emplace(KESTRIN_TEST_SUPPORT_DIR "/heldfs.py", share_,
                       std::vector<std::string>{std::to_string(kHoldAt)});
        ASSERT_TRUE(mount_->isMounted()) << mount_->mountError();
        // Hidden files instead of anonymous ones, so that whatever a copy leaves is seen.
        platform::faults::failEvery(platform::faults::Call::AnonymousFile, 1, EOPNOTSUPP);
        window_.folder.path = target_.path();
        // Should the run wait for the share after all, it gets its answer in the end, so that
        // the case fails rather than hangs.
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; }))
                letGo();
        });
    }
    void TearDown() override {
        if (watchdog_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            wake_.notify_one();
            watchdog_.join();
        }
        letGo();
        platform::faults::reset();
    }

    std::string source(const std::string& name, const std::string& content) {
        EXPECT_TRUE(writeFile(share_ + ".backing/" + name, content));
        return share_ + "/" + name;
    }
    bool held() const { return testfiles::exists(share_ + ".control/held"); }
    void letGo() const {
        if (!share_.empty())
            writeFile(share_ + ".control/go", "");
    }
    std::vector<std::string> words() const {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < list_.size(); ++i)
            words.push_back(copyrun::statusWord(list_.at(i).status));
        return words;
    }

    static constexpr std::int64_t kHoldAt = 1 << 20;
    testfiles::TempFolder top_;
    testfiles::TempFolder target_;
    std::string share_;
    std::optional<testfiles::FuseFileSystem> mount_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    ScriptedWindow window_;
    FileList list_;
    CopyRun run_{list_, window_};
};

// A second Stop while the copy's read waits on a share that does not answer ends the run
// all the same: the copy is left to its thread, the entry says why, and once the share
// answers the copy removes what it wrote.
TEST_F(HungShare, ASecondStopEndsTheRunThoughTheCopyIsBlocked) {
    std::vector<Entry> entries(2);
    entries[0].source = source("f", testfiles::patternBytes(4 * kHoldAt, 30));
    entries[1].source = source("next", "n");
    run_.useSelectedFiles(std::move(entries));
    window_.repeat = true;
    window_.onEvents = [&] {
        if (window_.eventRounds == 2) // as the first file's copy begins
            run_.stopOrExit();
    };
    bool stoppedWhileHeld = false;
    window_.onWaitTick = [&] {
        if (!stoppedWhileHeld && held() && run_.state() == RunState::Stopping) {
            stoppedWhileHeld = true;
            run_.stopOrExit();
        }
    };

    run_.copyFiles();

    EXPECT_TRUE(stoppedWhileHeld);
    EXPECT_TRUE(held()) << "the run waited for the share";
    EXPECT_FALSE(testfiles::exists(share_ + ".control/go")) << "the run waited for the share";
    EXPECT_EQ(run_.state(), RunState::Idle);
    ASSERT_EQ(words(), (std::vector<std::string>{"error", "waiting"}));
    EXPECT_EQ(list_.at(0).reason, "Stopped: the share did not answer");
    EXPECT_FALSE(testfiles::exists(target_.file("f")));

    letGo();
    EXPECT_TRUE(testfiles::waitUntil([&] { return target_.listing().empty(); }))
        << target_.listing();
}

// Once a copy of the file being shown was left to its thread, that thread takes no further
// job: the sync of the file done before it, which comes next, neither waits for the share nor
// holds the run.
TEST_F(HungShare, WhatComesAfterACopyLeftToItsThreadDoesNotWaitForIt) {
    CopyRun oneByOne(list_, window_, 1);
    std::vector<Entry> entries(2);
    entries[0].source = source("small", "s");
    entries[1].source = source("f", testfiles::patternBytes(4 * kHoldAt, 34));
    oneByOne.useSelectedFiles(std::move(entries));
    int presses = 0;
    window_.onWaitTick = [&] {
        if (presses < 2 && held()) {
            ++presses;
            oneByOne.stopOrExit();
        }
    };

    oneByOne.copyFiles();

    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(held()) << "the run waited for the share";
    EXPECT_FALSE(testfiles::exists(share_ + ".control/go")) << "the run waited for the share";
    EXPECT_EQ(oneByOne.state(), RunState::Idle);
    ASSERT_EQ(words(), (std::vector<std::string>{"error"}));
    EXPECT_EQ(list_.at(0).reason, "Stopped: the share did not answer");

    letGo();
    EXPECT_TRUE(testfiles::waitUntil([&] { return target_.listing() == "small"; }))
        << target_.listing();
}

// A close while new files are copied ahead from a share that stops answering: the window
// goes at once, and by the time the run has ended (the program may end right after it) the
// hidden files those copies were writing are gone, though their threads still wait.
TEST_F(HungShare, ACloseLeavesNoPartialBehindThoughTheCopiesAreBlocked) {
    run_.copyAheadFromTheStart();
    std::vector<Entry> entries(3);
    entries[0].source = source("a", testfiles::patternBytes(4 * kHoldAt, 31));
    entries[1].source = source("b", testfiles::patternBytes(4 * kHoldAt, 32));
    entries[2].source = source("c", testfiles::patternBytes(4 * kHoldAt, 33));
    run_.useSelectedFiles(std::move(entries));
    const auto allHeld = [&] {
        for (const char* name : {"a", "b", "c"})
            if (!testfiles::exists(share_ + ".control/" + name + ".held"))
                return false;
        return true;
    };
    bool mayClose = false;
    window_.onWaitTick = [&] {
        // Each copy has written its first MiB under its hidden name and waits for the next.
        if (!mayClose && allHeld() && testfiles::entriesOf(target_.path()).size() == 3)
            mayClose = run_.mayCloseNow();
    };

    run_.copyFiles();

    EXPECT_TRUE(mayClose);
    EXPECT_TRUE(allHeld());
    EXPECT_FALSE(testfiles::exists(share_ + ".control/go")) << "the run waited for the share";
    EXPECT_EQ(target_.listing(), "");
    EXPECT_EQ(run_.state(), RunState::Idle);
}
#endif

// A file rewritten in place is never cut off by a second Stop: it is completed.
TEST_F(Resume, ASecondStopLetsAnOverwriteComplete) {
    // Two seconds of rewriting: long enough for both presses to come while it goes on.
    const std::string content = testfiles::patternBytes(16 << 20, 10);
    select({source("f", content)});
    ASSERT_TRUE(writeFile(target("f"), std::string(17 << 20, 'o')));
    platform::faults::setReadRate(8 << 20);
    int presses = 0;
    window_.onWaitTick = [&] {
        if (presses < 2 && list_.at(0).status == Status::Copying) {
            ++presses;
            run_.stopOrExit();
        }
    };

    run_.copyFiles();

    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(readFile(target("f")) == content);
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(run_.state(), RunState::Idle);
}

#ifndef _WIN32
// "Verify after copy" onto a card that stores one byte wrong without a word (a FUSE folder,
// mounted as root for the whole suite, open to the unprivileged user the run acts as).
class VerifiedRun : public Run {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::runningAsRoot())
            return;
        base_ = new testfiles::TempFolder(testfiles::TempFolder::Access::Everyone);
        const std::string folder = base_->file("card");
        ::mkdir(folder.c_str(), 0777);
        card_ = new testfiles::FuseFileSystem(KESTRIN_TEST_SUPPORT_DIR "/untrustedfs.py", folder,
                                              {"flip", "100000", "allow_other"});
    }
    static void TearDownTestSuite() {
        delete card_;
        card_ = nullptr;
        delete base_;
        base_ = nullptr;
    }
    void SetUp() override {
        Run::SetUp();
        if (!card_)
            GTEST_SKIP() << "mounting FUSE without fusermount needs root (CI runs as root)";
        ASSERT_TRUE(card_->isMounted()) << card_->mountError();
        window_.folder.path = base_->file("card");
    }
    void TearDown() override {
        if (card_)
            for (const std::string& name : testfiles::entriesOf(window_.folder.path))
                ::remove((window_.folder.path + "/" + name).c_str());
        Run::TearDown();
    }
    std::string onCard(const std::string& name) const { return window_.folder.path + "/" + name; }

    static testfiles::TempFolder* base_;
    static testfiles::FuseFileSystem* card_;
};

testfiles::TempFolder* VerifiedRun::base_ = nullptr;
testfiles::FuseFileSystem* VerifiedRun::card_ = nullptr;

// The copy that differs is an error, never named, and repeat finds it differing again (from
// byte 0: nothing is kept), until Stop.
TEST_F(VerifiedRun, ACopyThatDiffersIsAnErrorEveryPass) {
    const std::string content = testfiles::patternBytes(300000, 51);
    select({source("f", content)});
    window_.verify = true;
    window_.repeat = true;
    window_.onEvents = [&] {
        if (views_.tries["f"] >= 2 && list_.at(0).status == Status::Error)
            run_.stopOrExit();
    };

    run_.copyFiles();

    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(words(), (std::vector<std::string>{"error"}));
    EXPECT_EQ(list_.at(0).reason, "verify: the copy differs from the source at byte 100,000");
    EXPECT_GE(views_.tries["f"], 2);
    EXPECT_EQ(testfiles::entriesOf(window_.folder.path), std::vector<std::string>{});
}

// A file the card stores right is "done", verified, while it is still shown.
TEST_F(VerifiedRun, AProvenCopyIsDoneAndVerified) {
    const std::string small = testfiles::patternBytes(1000, 52); // ends before the bad byte
    select({source("small", small)});
    std::vector<std::string> tips;
    struct Tips : copyrun::FileListView {
        const FileList* list;
        std::vector<std::string>* seen;
        void entriesReplaced() override {}
        void entryChanged(std::size_t index) override {
            if (list->at(index).status == Status::Done)
                seen->push_back(list->at(index).verified ? "done, verified" : "done");
        }
        void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
    } view;
    view.list = &list_;
    view.seen = &tips;
    list_.addView(&view);
    window_.verify = true;

    run_.copyFiles();
    list_.removeView(&view);

    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(tips, std::vector<std::string>{"done, verified"});
    EXPECT_TRUE(readFile(onCard("small")) == small);
}

// Without verify the same card's copy is "done", and the card holds the wrong byte: what verify
// is for.
TEST_F(VerifiedRun, WithoutVerifyTheWrongByteIsDone) {
    const std::string large = testfiles::patternBytes(300000, 53);
    select({source("large", large)});

    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u);
    const std::string stored = readFile(onCard("large"));
    ASSERT_EQ(stored.size(), large.size());
    EXPECT_NE(stored[100000], large[100000]);
}
#endif

// Dropped folders: every file of the tree arrives at its place below the target folder,
// byte for byte, its folders made as needed; what cannot be copied fails with its reason.
namespace fs = std::filesystem;

using testfiles::treeOf;

std::vector<std::string> targetNamesOf(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(fs::u8path(entry.targetName).generic_u8string());
    return names;
}

class FolderFiles : public Run {
protected:
    // A file below the sources folder, its folders made first.
    std::string put(const std::string& name, const std::string& content) {
        const std::string path = sources_.file(name);
        fs::create_directories(fs::u8path(path).parent_path());
        EXPECT_TRUE(writeFile(path, content)) << name;
        return path;
    }
};

class FolderTree : public FolderFiles, public ::testing::WithParamInterface<bool> {
protected:
    // photos/ with files, a nested folder, an empty one, a non-ASCII name; on POSIX also a
    // link to a file, a link to the tree's own folder, one to a folder outside it, a FIFO.
    std::string makeTree() {
        const std::string photos = sources_.file("photos");
        EXPECT_TRUE(fs::create_directories(fs::u8path(photos + "/2024")));
        EXPECT_TRUE(fs::create_directories(fs::u8path(photos + "/deep/er")));
        EXPECT_TRUE(fs::create_directories(fs::u8path(photos + "/empty")));
        put("photos/b.jpg", "b");
        put("photos/a.jpg", "a");
        put("photos/2024/c.jpg", "c");
        put("photos/deep/er/d.txt", "d");
#ifndef _WIN32
        put("photos/2024/\xc3\xbcn\xc3\xaf.jpg", "u");
        EXPECT_TRUE(writeFile(outside_.file("secret.txt"), "outside"));
        fs::create_symlink("a.jpg", photos + "/link.txt");
        fs::create_directory_symlink("../photos", photos + "/loop");
        fs::create_directory_symlink(outside_.path(), photos + "/outside");
        EXPECT_EQ(::mkfifo((photos + "/pipe").c_str(), 0600), 0);
#endif
        return photos;
    }
    testfiles::TempFolder outside_;
};

TEST_P(FolderTree, ArrivesWholeAndWhatCannotBeCopiedFailsWithItsReason) {
    if (GetParam())
        run_.copyAheadFromTheStart();
    const std::string photos = makeTree();
    const std::vector<Entry> entries = folderwalk::walkFolder(photos);
    // Names sorted, the files of a folder before its subfolders.
    std::vector<std::string> order{"photos/a.jpg", "photos/b.jpg"};
#ifndef _WIN32
    order.insert(order.end(), {"photos/link.txt", "photos/loop", "photos/outside", "photos/pipe"});
#endif
    order.push_back("photos/2024/c.jpg");
#ifndef _WIN32
    order.push_back("photos/2024/\xc3\xbcn\xc3\xaf.jpg");
#endif
    order.insert(order.end(), {"photos/deep/er/d.txt", "photos/empty"});
    EXPECT_EQ(targetNamesOf(entries), order);
    EXPECT_EQ(run_.addFiles(entries), entries.size());
    EXPECT_EQ(run_.addFiles(entries), 0u); // a path already in the list is not added twice

    run_.copyFiles();

    std::map<std::string, std::string> expected{
        {"photos", "<folder>"},         {"photos/a.jpg", "a"},         {"photos/b.jpg", "b"},
        {"photos/2024", "<folder>"},    {"photos/2024/c.jpg", "c"},    {"photos/deep", "<folder>"},
        {"photos/deep/er", "<folder>"}, {"photos/deep/er/d.txt", "d"}, {"photos/empty", "<folder>"},
    };
    std::vector<std::string> failed;
#ifndef _WIN32
    expected["photos/link.txt"] = "a"; // a link to a file is copied as the file
    expected["photos/2024/\xc3\xbcn\xc3\xaf.jpg"] = "u";
    failed = {"loop", "outside", "pipe"};
#endif
    EXPECT_EQ(treeOf(target_.path()), expected);
    EXPECT_EQ(names(), failed);
    for (std::size_t i = 0; i < list_.size(); ++i) {
        EXPECT_EQ(list_.at(i).status, Status::Error);
        const std::string expectedReason =
            names()[i] == "pipe" ? "source: not a regular file" : folderwalk::kFolderLinkRefused;
        EXPECT_EQ(list_.at(i).reason, expectedReason) << names()[i];
    }
}

INSTANTIATE_TEST_SUITE_P(, FolderTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "CopiedAhead" : "OneAtATime";
                         });

#ifndef _WIN32
// A made folder takes its source's permission bits whatever the umask, and its owner can
// always write into it, or the files below it could not follow.
TEST_F(FolderFiles, FoldersAreMadeWithTheSourcesPermissions) {
    const std::string top = sources_.file("top");
    ASSERT_TRUE(fs::create_directories(fs::u8path(top + "/shut")));
    put("top/shut/f", "f");
    ASSERT_EQ(::chmod(top.c_str(), 0750), 0);
    ASSERT_EQ(::chmod((top + "/shut").c_str(), 0555), 0);
    run_.addFiles(folderwalk::walkFolder(top));
    const mode_t umaskBefore = ::umask(077);

    run_.copyFiles();

    ::umask(umaskBefore);
    ::chmod((top + "/shut").c_str(), 0755); // so that the sources can be removed
    EXPECT_EQ(list_.size(), 0u) << (list_.empty() ? "" : list_.at(0).reason);
    struct stat made {};
    ASSERT_EQ(::stat(target("top").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0750u);
    ASSERT_EQ(::stat(target("top/shut").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0755u);
    EXPECT_EQ(readFile(target("top/shut/f")), "f");
}
// A folder that cannot be read is an entry of its own that fails with the reason; the rest
// of the tree is copied. (The test acts as the unprivileged user: see guard_.)
TEST_F(FolderFiles, AFolderThatCannotBeReadFailsWithTheReason) {
    put("top/a", "a");
    put("top/shut/b", "b");
    const std::string shut = sources_.file("top") + "/shut";
    ASSERT_EQ(::chmod(shut.c_str(), 0), 0);
    run_.addFiles(folderwalk::walkFolder(sources_.file("top")));

    run_.copyFiles();

    ::chmod(shut.c_str(), 0755);
    EXPECT_EQ(treeOf(target_.path()),
              (std::map<std::string, std::string>{{"top", "<folder>"}, {"top/a", "a"}}));
    ASSERT_EQ(names(), std::vector<std::string>{"shut"});
    EXPECT_EQ(list_.at(0).reason, "source: Permission denied");
}
#endif

// Two dropped folders of one name: their files of one name share a target path and take
// turns, as same-named files do; the later one rewrites the earlier one's copy.
TEST_P(FolderTree, EntriesWithOneTargetPathTakeTurns) {
    if (GetParam())
        run_.copyAheadFromTheStart();
    put("one/photos/x", "first");
    put("one/photos/y", "y");
    put("two/photos/x", "second");
    run_.addFiles(folderwalk::walkFolder(sources_.file("one") + pathnames::kSeparator + "photos"));
    run_.addFiles(folderwalk::walkFolder(sources_.file("two") + pathnames::kSeparator + "photos"));

    run_.copyFiles();

    EXPECT_EQ(list_.size(), 0u) << (list_.empty() ? "" : list_.at(0).reason);
    EXPECT_EQ(treeOf(target_.path()),
              (std::map<std::string, std::string>{
                  {"photos", "<folder>"}, {"photos/x", "second"}, {"photos/y", "y"}}));
}

TEST_F(FolderFiles, AFolderThatCannotBeMadeFailsItsFilesWithTheReason) {
    put("photos/a.jpg", "a");
    ASSERT_TRUE(writeFile(target("photos"), "a file in the way"));
    run_.addFiles(folderwalk::walkFolder(sources_.file("photos")));

    run_.copyFiles();

    ASSERT_EQ(words(), std::vector<std::string>{"error"});
    EXPECT_EQ(list_.at(0).reason.rfind("target folder: ", 0), 0u) << list_.at(0).reason;
    EXPECT_EQ(readFile(target("photos")), "a file in the way");
}

// Files added during a run (a drop) go to the end of the list and are copied in the same
// pass; added again, they are not listed twice.
TEST_P(FolderTree, FilesAddedDuringARunAreCopiedInTheSamePass) {
    if (GetParam())
        run_.copyAheadFromTheStart();
    select({put("a", "a"), put("b", "b")});
    std::vector<Entry> dropped(2);
    dropped[0].source = put("c", "c");
    dropped[1].source = put("d", "d");
    std::vector<std::size_t> added;
    window_.onEvents = [&] {
        if (added.size() < 2)
            added.push_back(run_.addFiles(dropped));
    };

    run_.copyFiles();

    EXPECT_EQ(added, (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(list_.size(), 0u);
    EXPECT_EQ(target_.listing(), "a b c d");
    EXPECT_EQ(views_.tries, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
    EXPECT_EQ(views_.outside, 0);
}

} // namespace
