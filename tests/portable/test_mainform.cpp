// The main window's rules that both windows share: byte counts and tooltips, where the
// dialogs start, the remembered folders' exact bytes, taking a selection, the close sequence
// and which entry stays in view.
#include "core/groupeddigits.h"
#include "core/mainform.h"
#include "core/pathnames.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using copyrun::RunState;
using mainform::FollowPolicy;
using mainform::MainForm;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

// A string rather than a char, so that `kSep + "t"` joins text; a char added to a literal would
// move the literal's pointer instead.
const std::string kSep(1, pathnames::kSeparator);

// A window that answers the run and records what it is asked; `onEvents` runs between files,
// where a real window would handle the user's clicks.
class RecordingWindow : public copyrun::RunWindow {
public:
    copyrun::TargetFolder folder;
    // May stay empty: handlePendingEvents then does nothing and the run goes on undisturbed.
    std::function<void()> onEvents;
    std::function<void()> onClose;
    // Counted in closeWindow, so a test can tell one close from a repeated one.
    int closes = 0;

    // The same options at each question: a run in these tests does not depend on the ticks held by
    // the form.
    copyrun::RunOptions runOptions() override { return {true, false, {}}; }
    copyrun::TargetFolder targetFolder() override { return folder; }
    void showMessage(const std::string&, const std::string&) override {}
    // Answers No at once, so no question can hold up a test run.
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    // The callback runs inside the run's own call and may call back into the form, which is how
    // the closing test asks to close while copyFiles is still on the stack.
    void handlePendingEvents() override {
        if (onEvents)
            onEvents();
    }
    void followEntry(std::size_t) override {}
    void showRunState(RunState) override {}
    // Counts before calling back, so a callback that looks at `closes` finds its own close
    // included.
    void closeWindow() override {
        ++closes;
        if (onClose)
            onClose();
    }
    void wakeFromCopy() override {}
    // Asks `ended` first: a copy that is already over shows no progress at all. Otherwise it loops
    // without sleeping and returns only once `ended` says so; the caller may then rely on the copy
    // being over.
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override {
        while (!ended())
            showProgress();
    }
};

// --- byte counts and tooltips -----------------------------------------------------------

struct GroupingRow {
    const char* name;
    std::int64_t value;
    const char* separator;
    const char* expected;
};

class GroupedDigits : public ::testing::TestWithParam<GroupingRow> {};

// The separator is passed in as a string, so the expected texts do not depend on the locale of the
// machine that runs the test.
TEST_P(GroupedDigits, GroupsByThreeWithTheLocalesSeparator) {
    const GroupingRow& row = GetParam();
    EXPECT_EQ(groupeddigits::groupedDigits(row.value, row.separator), row.expected);
}

// Groups are counted from the right: 16777216 splits into 16, 777 and 216. The sign is not a
// digit, so -123 gets no separator behind it. The row with a separator of three bytes shows that
// it is inserted whole; its literals are split because a hex escape takes in any hex digits that
// follow, and \xAF directly before 441 would be read as one longer escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, GroupedDigits,
    ::testing::Values(GroupingRow{"zero", 0, ",", "0"},
                      GroupingRow{"three digits", 999, ",", "999"},
                      GroupingRow{"four digits", 1000, ",", "1,000"},
                      GroupingRow{"eight digits", 16777216, ",", "16,777,216"},
                      GroupingRow{"a point", 58720256, ".", "58.720.256"},
                      GroupingRow{"a narrow space of several bytes", 1441771, "\xE2\x80\xAF",
                                  "1\xE2\x80\xAF"
                                  "441\xE2\x80\xAF"
                                  "771"},
                      GroupingRow{"negative", -1234567, ",", "-1,234,567"},
                      GroupingRow{"negative, three digits", -123, ",", "-123"}),
    testfiles::rowName<GroupingRow>);

struct TipRow {
    const char* name;
    copyrun::Entry entry;
    const char* expected;
};

// Sets what a tip can depend on; the source is the same for each row and appears in no expected
// text. `verified` is not a parameter: the one row that needs it sets it afterwards.
copyrun::Entry entryWith(copyrun::Status status, std::string reason, bool progress,
                         std::int64_t copied, std::int64_t total) {
    copyrun::Entry entry;
    entry.source = "/s/a.txt";
    entry.status = status;
    entry.reason = std::move(reason);
    entry.showsProgress = progress;
    entry.copied = copied;
    entry.total = total;
    return entry;
}

class StatusTip : public ::testing::TestWithParam<TipRow> {};

TEST_P(StatusTip, TellsTheReasonFirstThenTheProgress) {
    const TipRow& row = GetParam();
    EXPECT_EQ(mainform::statusTip(row.entry, "."), row.expected);
}

// The order of precedence: a reason hides the progress (5000 of 9000 is not mentioned beside
// "target: full"), progress comes next, and the status word is left when there is neither. A total
// of 0 means that the size is unknown, so 4096 copied bytes are told without an "of".
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusTip,
    ::testing::Values(TipRow{"a failure",
                             entryWith(copyrun::Status::Error, "source: gone", false, 0, 0),
                             "source: gone"},
                      TipRow{"a reason beside progress",
                             entryWith(copyrun::Status::Copying, "target: full", true, 5000, 9000),
                             "target: full"},
                      TipRow{"progress of a known size",
                             entryWith(copyrun::Status::Copying, "", true, 16777216, 58720256),
                             "16.777.216 of 58.720.256 bytes"},
                      TipRow{"progress of an unknown size",
                             entryWith(copyrun::Status::Copying, "", true, 4096, 0), "4.096 bytes"},
                      TipRow{"neither: the status word",
                             entryWith(copyrun::Status::Waiting, "", false, 0, 0), "waiting"},
                      TipRow{"done", entryWith(copyrun::Status::Done, "", false, 0, 0), "done"},
                      TipRow{"done, verified",
                             [] {
                                 // A lambda called on the spot, because a row's initializer has to
                                 // be an expression and `verified` must be set after entryWith
                                 // returns.
                                 copyrun::Entry entry =
                                     entryWith(copyrun::Status::Done, "", false, 0, 0);
                                 entry.verified = true;
                                 return entry;
                             }(),
                             "done, verified"}),
    testfiles::rowName<TipRow>);

// Null stands for "the button is not held": Idle and Running give it, and a stalled copy alone
// does not change that. The other checks use STREQ because they are about the characters, not
// about which pointer comes back.
TEST(HeldStopTip, SaysWhatTheHeldButtonMeansAndNothingElse) {
    EXPECT_EQ(mainform::heldStopTip(RunState::Idle, false), nullptr);
    EXPECT_EQ(mainform::heldStopTip(RunState::Running, true), nullptr);
    EXPECT_STREQ(mainform::heldStopTip(RunState::Stopping, false), copyrun::kStoppingTip);
    EXPECT_STREQ(mainform::heldStopTip(RunState::Closing, false), copyrun::kClosingTip);
    EXPECT_STREQ(mainform::heldStopTip(RunState::Stopping, true),
                 copyrun::kStalledStoppingTip.c_str());
    EXPECT_STREQ(mainform::heldStopTip(RunState::Closing, true),
                 copyrun::kStalledClosingTip.c_str());
}

// The stall tips name the stall watch's own time.
TEST(HeldStopTip, TheStallTipsNameTheStallTime) {
    // The texts below spell the 10 out, so a changed stall time fails here first and both texts
    // have to be changed with it.
    EXPECT_EQ(copyrun::kStallSeconds, 10);
    EXPECT_EQ(copyrun::kStalledStoppingTip,
              "Stop requested: the file being copied has made no progress for 10 seconds. Close "
              "the window twice to end the program now; the file keeps what was written so far");
    EXPECT_EQ(copyrun::kStalledClosingTip,
              "Closing: the file being copied has made no progress for 10 seconds. Close again "
              "to end the program now; the file keeps what was written so far");
}

// --- the run's state as both windows show it ----------------------------------------------

struct LookRow {
    const char* name;
    // The run's state now. Together with `shown` it makes a transition, and some of the expected
    // values belong to the transition rather than to the state.
    RunState state;
    // The state the window showed before this one.
    RunState shown;
    bool stalled;
    // The window has been let go already; a run that ends then must not ask for attention.
    bool closing;
    const char* title;
    const char* stopText;
    // Empty when the button is not held; the test derives the expected held() from that, so the
    // two cannot disagree in a row.
    const char* heldTip;
    bool busyPointer;
    bool startsFollow;
    bool asksAttention;
};

class RunStateLook : public ::testing::TestWithParam<LookRow> {};

TEST_P(RunStateLook, IsWhatBothWindowsShow) {
    const LookRow& row = GetParam();
    // The fourth argument is the list's note. It is empty here, so the expected tip is the bare
    // one; the Tips test covers a note.
    const mainform::RunStateLook look =
        mainform::runStateLook(row.state, row.shown, row.stalled, "", row.closing);
    EXPECT_EQ(look.title, row.title);
    EXPECT_EQ(look.stopText, row.stopText);
    EXPECT_EQ(look.heldTip, row.heldTip);
    EXPECT_EQ(look.held(), *row.heldTip != '\0');
    EXPECT_EQ(look.busyPointer, row.busyPointer);
    EXPECT_EQ(look.startsFollow, row.startsFollow);
    EXPECT_EQ(look.asksAttention, row.asksAttention);
}

const char* const kIdleTitle = "Kestrin V 0.01c";
const char* const kRunTitle = "Kestrin V 0.01c (copying)";

// Two flags belong to a change of state. startsFollow is set for Idle to Running but not for
// Running to Running, so a repeated update does not restart the following and undo the user's
// scrolling. asksAttention is set when Running or Stopping becomes Idle, but not at the start
// (Idle to Idle) and not when the window is closing. The pointer is busy in each state but Idle.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunStateLook,
    ::testing::Values(LookRow{"idle_at_the_start", RunState::Idle, RunState::Idle, false, false,
                              kIdleTitle, "&Exit", "", false, false, false},
                      LookRow{"a_run_begins", RunState::Running, RunState::Idle, false, false,
                              kRunTitle, "&Stop", "", true, true, false},
                      LookRow{"a_run_goes_on", RunState::Running, RunState::Running, false, false,
                              kRunTitle, "&Stop", "", true, false, false},
                      LookRow{"stop_pressed", RunState::Stopping, RunState::Running, false, false,
                              kRunTitle, "&Stop", copyrun::kStoppingTip, true, false, false},
                      LookRow{"stop_pressed_while_stalled", RunState::Stopping, RunState::Stopping,
                              true, false, kRunTitle, "&Stop", copyrun::kStalledStoppingTip.c_str(),
                              true, false, false},
                      LookRow{"closing", RunState::Closing, RunState::Running, false, false,
                              kRunTitle, "&Stop", copyrun::kClosingTip, true, false, false},
                      LookRow{"a_run_ends", RunState::Idle, RunState::Running, false, false,
                              kIdleTitle, "&Exit", "", false, false, true},
                      LookRow{"a_stopped_run_ends", RunState::Idle, RunState::Stopping, false,
                              false, kIdleTitle, "&Exit", "", false, false, true},
                      LookRow{"a_run_ends_in_a_window_let_go", RunState::Idle, RunState::Running,
                              false, true, kIdleTitle, "&Exit", "", false, false, false}),
    testfiles::rowName<LookRow>);

// The list's note (every entry failed for the same reason) shows with its first entry and on
// the held Stop button, on a line of its own.
TEST(Tips, TheListsNoteShowsWithTheFirstEntryAndOnTheHeldStop) {
    copyrun::FileList files;
    std::vector<copyrun::Entry> entries(2);
    entries[0].status = entries[1].status = copyrun::Status::Error;
    entries[0].reason = entries[1].reason = "target folder: gone";
    files.assign(std::move(entries));
    EXPECT_EQ(mainform::statusTipAt(files, 0, ","), "target folder: gone");

    // Set after the entries, since assigning a list drops its note, as the last check shows.
    files.setNote("All 2 files failed: target folder: gone");

    // The note takes the place of the first entry's own reason; entry 1 keeps its own.
    EXPECT_EQ(mainform::statusTipAt(files, 0, ","), "All 2 files failed: target folder: gone");
    EXPECT_EQ(mainform::statusTipAt(files, 1, ","), "target folder: gone");
    EXPECT_EQ(mainform::heldStopText(RunState::Stopping, false, files.note()),
              std::string(copyrun::kStoppingTip) + "\nAll 2 files failed: target folder: gone");
    // A note alone does not give the button a tip: Running is not a held state, so the text stays
    // empty. With an empty note, as on the next line, no line break is added either.
    EXPECT_EQ(mainform::heldStopText(RunState::Running, false, files.note()), "");
    EXPECT_EQ(mainform::heldStopText(RunState::Closing, false, ""), copyrun::kClosingTip);
    // A new selection drops it.
    files.assign(std::vector<copyrun::Entry>(1));
    EXPECT_EQ(files.note(), "");
}

// --- where the folder dialog starts -----------------------------------------------------

struct StartRow {
    const char* name;
    const char* text; // "A..." and "B..." stand in the test's folder
    const char* initialDir;
    const char* start; // "root": the root given
};

class FolderDialogStart : public ::testing::TestWithParam<StartRow> {
protected:
    // Turns a row's text into a path of this platform: "A/file" becomes the test folder, a
    // separator, "A", a separator and "file". Texts that do not begin with A or B stay outside the
    // test folder, which is what keeps "relative/folder" relative and an empty field empty. A new
    // row must therefore begin with A or B exactly when it means a path in the test folder.
    std::string expand(const std::string& text) const {
        std::string path = text;
        for (char& c : path)
            if (c == '/')
                c = pathnames::kSeparator;
        return !text.empty() && (text[0] == 'A' || text[0] == 'B') ? folder_.path() + kSep + path
                                                                   : path;
    }
    testfiles::TempFolder folder_;
};

TEST_P(FolderDialogStart, StartsAtTheNearestFolderThatExists) {
    const StartRow& row = GetParam();
    std::filesystem::create_directories(folder_.file("A"));
    std::filesystem::create_directories(folder_.file("B"));
    ASSERT_TRUE(writeFile(folder_.file("A") + kSep + "file", "x"));
    // Not a path in the test folder, so a result equal to it can only be the root handed back.
    const std::string root = "root";

    // The dialog's start gets its view of the disk through this function, here one that asks the
    // real folders made above.
    const std::string start = mainform::folderDialogStart(
        expand(row.text), expand(row.initialDir),
        [](const std::string& path) { return testfiles::isFolder(path); }, root);

    EXPECT_EQ(start, std::string(row.start) == root ? root : expand(row.start));
}

// The initial folder counts only when the field is empty: "A/missing/deeper" climbs past "missing"
// to A although B exists. A file is no folder, so "A/file" climbs to A as well. A relative text
// has no existing folder above it and ends at the root.
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderDialogStart,
    ::testing::Values(StartRow{"the folder in the field", "A", "B", "A"},
                      StartRow{"an empty field: the initial folder", "", "B", "B"},
                      StartRow{"both empty: the root", "", "", "root"},
                      StartRow{"no such folder: the nearest above", "A/missing/deeper", "B", "A"},
                      StartRow{"a final separator", "A/missing/", "", "A"},
                      StartRow{"a file: its folder", "A/file", "", "A"},
                      StartRow{"a relative text: the root", "relative/folder", "", "root"}),
    testfiles::rowName<StartRow>);

// --- which entry stays in view ----------------------------------------------------------

using std::chrono::milliseconds;

// A view of `rows` entries from `top` on.
struct View {
    std::size_t top = 0;
    std::size_t rows = 3;
    // The function reads `top` and `rows` when it is called, not when it is made, and holds a
    // pointer to this View, which must outlive it. With the defaults entries 0 to 2 are in view
    // and 3 is not.
    FollowPolicy::InView inView() const {
        return [this](std::size_t index) { return index >= top && index < top + rows; };
    }
};

// True from follow means "scroll to this entry". Rows 10 to 12 are shown and entry 0 is not among
// them; without startRun's fresh start that would look like a user who scrolled away.
TEST(Follow, TheCopiedEntryIsFollowedFromTheRunsStartWhereverTheListStood) {
    FollowPolicy follow;
    View view;
    view.top = 10; // the user looked further down before the start
    follow.startRun();

    EXPECT_TRUE(follow.follow(0, milliseconds(1000), view.inView()));
}

// What decides is whether the entry followed last is still in view. False has two meanings here:
// the entry is visible already, or the user has left. At top 20 the last one is out of view, so 5
// and 6 do not pull the list back. At top 6 (rows 6 to 8) entry 6 is visible again and 7 needs no
// scrolling; then 9 lies outside while 7 is visible, so the list follows.
TEST(Follow, AUserWhoScrollsAwayKeepsThePlaceUntilTheCopyComesIntoView) {
    FollowPolicy follow;
    View view;
    follow.startRun();
    // Each step of 100 ms must be at least FollowPolicy::kInterval, or a question would be turned
    // down for coming too early and not for the reason tested.
    milliseconds now(1000);
    EXPECT_FALSE(follow.follow(0, now, view.inView())); // in view already

    view.top = 20; // scrolled away
    EXPECT_FALSE(follow.follow(5, now += milliseconds(100), view.inView()));
    EXPECT_FALSE(follow.follow(6, now += milliseconds(100), view.inView()));

    view.top = 6; // scrolled back to the entry being copied
    EXPECT_FALSE(follow.follow(7, now += milliseconds(100), view.inView()));
    EXPECT_TRUE(follow.follow(9, now += milliseconds(100), view.inView()));
}

TEST(Follow, LooksAtMostOncePerInterval) {
    FollowPolicy follow;
    View view;
    follow.startRun();
    const milliseconds start(1000);
    EXPECT_FALSE(follow.follow(0, start, view.inView()));

    // Entry 5 is outside rows 0 to 2 in both questions, so only the time separates them. The early
    // question must not restart the interval: the next comes 1 ms later and is answered.
    EXPECT_FALSE(
        follow.follow(5, start + FollowPolicy::kInterval - milliseconds(1), view.inView()));
    EXPECT_TRUE(follow.follow(5, start + FollowPolicy::kInterval, view.inView()));
}

// --- the form: folders, selection, close ------------------------------------------------

class Form : public ::testing::Test {
protected:
    // Ends with a separator, as the form expects its program folder. The folder is writable and
    // holds no window module, so Kestrin.ini is looked for right in it, where ini() points.
    std::string programFolder() const { return program_.path() + kSep; }
    std::string ini() const { return program_.file("Kestrin.ini"); }
    // Has to run before loadFolders, which reads the file. The target is the first argument
    // although the file names the source first.
    void remember(const std::string& target, const std::string& source) {
        ASSERT_TRUE(writeFile(ini(), "[Init]\nLastSourcePath=" + source +
                                         "\nLastTargetPath=" + target + "\n"));
    }
    static copyrun::Entry entry(const std::string& source, bool exact = true) {
        copyrun::Entry e;
        e.source = source;
        // Whether `source` holds the file's true bytes; false is for a name that a conversion has
        // damaged.
        e.exact = exact;
        return e;
    }

    testfiles::TempFolder program_;
    // The form keeps using this window. Each test's form is a local variable and so is gone before
    // the fixture's members are.
    RecordingWindow window_;
};

TEST_F(Form, TheRememberedTargetKeepsItsExactBytesWhileTheFieldShowsItUnchanged) {
    // Bytes that no text conversion gives back: the window shows a stand-in.
    const std::string bytes = kSep + "t\xFF\xFE" + kSep + "x";
    remember(bytes, "");
    MainForm form(programFolder(), window_);
    EXPECT_EQ(form.loadFolders().target, bytes);
    // Tells the form which text the field shows for the remembered bytes. As long as the field
    // holds just that text, the bytes are the answer.
    form.targetShownAs("shown");
    int conversions = 0;
    // Stands for a window's conversion from text to bytes that loses two of them, and says so with
    // `exact` false. The count shows whether the form needed it.
    const auto lossy = [&](bool*) {
        ++conversions;
        return copyrun::TargetFolder{kSep + "t??" + kSep + "x", false};
    };

    const copyrun::TargetFolder shown = form.targetFolder("shown", lossy);
    EXPECT_EQ(shown.path, bytes);
    EXPECT_TRUE(shown.exact);
    // The remembered bytes were used without converting, so there was nothing to lose.
    EXPECT_EQ(conversions, 0);

    const copyrun::TargetFolder changed = form.targetFolder("changed", lossy);
    EXPECT_EQ(changed.path, kSep + "t??" + kSep + "x");
    EXPECT_FALSE(changed.exact);

    // Changed back: the bytes again.
    EXPECT_EQ(form.targetFolder("shown", lossy).path, bytes);
}

// The final separator makes the text differ from the one shown, so the conversion is asked this
// time. It reports itself as inexact, but its path equals the remembered bytes, and that proves it
// right: the answer is exact.
TEST_F(Form, ATextThatGivesTheRememberedBytesIsExact) {
    remember(kSep + "t", "");
    MainForm form(programFolder(), window_);
    form.loadFolders();
    form.targetShownAs(kSep + "t");
    const auto sameBytes = [](bool*) { return copyrun::TargetFolder{kSep + "t", false}; };

    EXPECT_TRUE(form.targetFolder(kSep + "t" + kSep, sameBytes).exact);
}

TEST_F(Form, AFolderIsLookedUpOncePerTextWhileItsAnswerLasts) {
    MainForm form(programFolder(), window_);
    form.loadFolders();
    int lookups = 0;
    bool lasts = true;
    // The number in the path tells which lookup gave an answer: "folder1" twice means that the
    // second question did not look again. `lasts` is captured by reference, so the change further
    // down takes effect.
    const auto lookUp = [&](bool* lasting) {
        ++lookups;
        *lasting = lasts;
        return copyrun::TargetFolder{"folder" + std::to_string(lookups), true};
    };

    EXPECT_EQ(form.targetFolder("a", lookUp).path, "folder1");
    EXPECT_EQ(form.targetFolder("a", lookUp).path, "folder1");
    EXPECT_EQ(form.targetFolder("b", lookUp).path, "folder2");

    // A folder that does not exist yet may exist by the next question.
    lasts = false;
    // With an answer that does not last, the same text is looked up at each question, giving 3 and
    // then 4.
    EXPECT_EQ(form.targetFolder("c", lookUp).path, "folder3");
    EXPECT_EQ(form.targetFolder("c", lookUp).path, "folder4");
}

// Two values that begin equal and then part: the initial folder stays the remembered one for the
// whole session, while the start moves to the folder of the selection's first entry, "s" and not
// "t". The final separator of the remembered folder is cut off in both.
TEST_F(Form, TheFileDialogStartsAtTheRememberedFolderThenAtTheLastSelections) {
    remember("", kSep + "remembered" + kSep);
    MainForm form(programFolder(), window_);
    form.loadFolders();
    EXPECT_EQ(form.fileDialogInitialDir(), kSep + "remembered");
    EXPECT_EQ(form.fileDialogStart(), kSep + "remembered");

    ASSERT_TRUE(
        form.takeSelection({entry(kSep + "s" + kSep + "a"), entry(kSep + "t" + kSep + "b")}));

    EXPECT_EQ(form.fileDialogStart(), kSep + "s");
    EXPECT_EQ(form.fileDialogInitialDir(), kSep + "remembered");
}

TEST_F(Form, AnEmptySelectionChangesNothing) {
    MainForm form(programFolder(), window_);
    form.loadFolders();
    ASSERT_TRUE(form.takeSelection({entry(kSep + "s" + kSep + "a")}));

    // False tells the window that nothing was taken, as after a cancelled dialog; the list and the
    // start folder stay as the last selection left them.
    EXPECT_FALSE(form.takeSelection({}));

    ASSERT_EQ(form.files().size(), 1u);
    EXPECT_EQ(form.files().at(0).source, kSep + "s" + kSep + "a");
    EXPECT_EQ(form.fileDialogStart(), kSep + "s");
}

// A folder taken from a damaged name might not exist, so the start stays the remembered one, and
// the stored file still has it with its final separator, as it was read.
TEST_F(Form, ANameThatIsNotExactIsListedButNeverRemembered) {
    remember("", kSep + "remembered" + kSep);
    MainForm form(programFolder(), window_);
    form.loadFolders();

    ASSERT_TRUE(form.takeSelection({entry(kSep + "other" + kSep + "?.txt", false)}));

    EXPECT_EQ(form.files().size(), 1u);
    EXPECT_EQ(form.fileDialogStart(), kSep + "remembered");
    std::string error;
    // No boxes are given, so their defaults are stored: both known boxes as 1, and no
    // VerifyAfterCopy line.
    ASSERT_TRUE(form.storeFolders({"t", true}, {}, &error)) << error;
    EXPECT_EQ(readFile(ini()), "[Init]\nLastSourcePath=" + kSep + "remembered" + kSep +
                                   "\nLastTargetPath=t\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");
}

// "Verify after copy" comes from Kestrin.ini into the form, whose tick the run reads, and goes
// back into the file with the window's boxes as it closes.
TEST_F(Form, VerifyAfterCopyIsRemembered) {
    ASSERT_TRUE(writeFile(ini(), "[Init]\nVerifyAfterCopy=1\n"));
    MainForm form(programFolder(), window_);
    form.loadFolders();
    EXPECT_TRUE(form.verifyAfterCopy());

    form.setVerifyAfterCopy(false);

    EXPECT_FALSE(form.verifyAfterCopy());
    std::string error;
    ASSERT_TRUE(form.storeFolders({"t", true}, {true, true, form.verifyAfterCopy()}, &error))
        << error;
    // A second form on the same folder sees only what reached the file, not the first form's
    // memory.
    MainForm next(programFolder(), window_);
    next.loadFolders();
    EXPECT_FALSE(next.verifyAfterCopy());
    // The 0 is written out, replacing the 1 that was there.
    EXPECT_NE(readFile(ini()).find("VerifyAfterCopy=0\n"), std::string::npos);
}

// Rows 3 to 5 are shown at first, so entry 4 is in view and becomes the one followed last. Had the
// form kept index 4 through the sweep, it would lie outside rows 0 to 2 and the user would seem to
// have scrolled away.
TEST_F(Form, TheFollowedEntryIsFoundWhereTheSweepMovedIt) {
    MainForm form(programFolder(), window_);
    std::vector<copyrun::Entry> entries(8);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].source = "f" + std::to_string(i);
    form.files().assign(entries);
    View view;
    view.top = 3;
    form.follow().startRun();
    EXPECT_FALSE(form.follow().follow(4, milliseconds(1000), view.inView()));

    // Entries 0 to 2 are done and leave: the followed entry 4 is entry 1 now, and the list
    // shows the top, where it is in view: the user still follows it.
    for (std::size_t i = 0; i < 3; ++i)
        form.files().setStatus(i, copyrun::Status::Done);
    form.files().removeDone();
    view.top = 0;

    // Index 4 is now what was entry 7. It is out of view while the last followed one is visible,
    // so the list scrolls to it.
    EXPECT_TRUE(form.follow().follow(4, milliseconds(2000), view.inView()));
}

// True means that the window may close now. The second request gets the same answer but does not
// store again: a window system may ask more than once.
TEST_F(Form, AnIdleWindowStoresTheFoldersOnceAndClosesAtOnce) {
    MainForm form(programFolder(), window_);
    form.loadFolders();
    int stores = 0;

    EXPECT_TRUE(form.closeRequested([&] { ++stores; }));
    EXPECT_TRUE(form.closing());
    EXPECT_TRUE(form.closeRequested([&] { ++stores; }));

    EXPECT_EQ(stores, 1);
}

TEST_F(Form, AClosingDuringARunStoresFirstThenTheRunEndsAndClosesTheWindow) {
    testfiles::TempFolder sources;
    testfiles::TempFolder target;
    ASSERT_TRUE(writeFile(sources.file("a"), "a") && writeFile(sources.file("b"), "b"));
    MainForm form(programFolder(), window_);
    form.loadFolders();
    window_.folder = {target.path(), true};
    ASSERT_TRUE(form.takeSelection({entry(sources.file("a")), entry(sources.file("b"))}));
    std::vector<std::string> events;
    // Writes down whether the run was still on when the folders were stored.
    const auto store = [&] {
        // Stored before the run is asked: the run still goes on.
        events.push_back(form.run().FRunning ? "stored during the run" : "stored after asking");
    };
    bool asked = false;
    window_.onEvents = [&] {
        // The run handles events many times; exchange hands back the old value and sets the flag,
        // so the requests are made on the first occasion alone.
        if (std::exchange(asked, true))
            return;
        // If `store` is called, it adds its own event before this answer is added. The second
        // request adds only an answer, so a second store would show up as an extra event.
        events.push_back(form.closeRequested(store) ? "closed at once" : "waits for the run");
        events.push_back(form.closeRequested(store) ? "closed at once" : "waits for the run");
    };
    // Called by the run as it ends. The form is asked again, as a real window's close would do,
    // and now has to agree without storing.
    window_.onClose = [&] {
        events.push_back(form.closeRequested(store) ? "closed after the run" : "waits again");
    };

    form.run().copyFiles();

    EXPECT_EQ(events, (std::vector<std::string>{"stored during the run", "waits for the run",
                                                "waits for the run", "closed after the run"}));
    EXPECT_TRUE(form.closing());
    EXPECT_EQ(window_.closes, 1);
    // Asked before its first file, the run ended before it.
    EXPECT_EQ(target.listing(), "");
}

// Drops: a large folder fills the list in steps after the files dropped before it, and the
// next drop's files come after it; a selection or Clear Files drops what was still to come.
class Drops : public Form {
protected:
    // Six folders of 500 files, 3000 in all: enough that one fill step does not finish the walk,
    // which both tests rely on.
    void SetUp() override {
        for (int f = 0; f < 6; ++f) {
            ASSERT_TRUE(
                std::filesystem::create_directories(bigFolder() + kSep + std::to_string(f)));
            for (int i = 0; i < 500; ++i)
                ASSERT_TRUE(writeFile(big(f, i), ""));
        }
        ASSERT_TRUE(writeFile(sources_.file("a"), "a"));
    }
    // Adding 1000 gives each name four digits, f1000 to f1499, so sorting by name is sorting by
    // number; otherwise f10 would come before f2 and the expected indexes would not hold.
    std::string big(int folder, int file) const {
        return bigFolder() + kSep + std::to_string(folder) + kSep + "f" +
               std::to_string(1000 + file);
    }
    std::string bigFolder() const { return sources_.file("big"); }
    testfiles::TempFolder sources_;
};

TEST_F(Drops, ALargeFolderFillsInStepsInItsOrderAndTheNextDropComesAfterIt) {
    MainForm form(programFolder(), window_);
    form.loadFolders();
    ASSERT_TRUE(form.addDropped({entry(sources_.file("a")), entry(bigFolder() + kSep)}));
    EXPECT_LT(form.files().size(), 3001u);            // a step, not the whole walk
    form.addDropped({entry(sources_.file("later"))}); // queued behind the folder
    // fillStep returns true while something is left to add; the loop runs until the folder and the
    // drop queued behind it are both in the list.
    while (form.fillStep()) {
    }

    // 1 for "a", 3000 from the folder and 1 for "later". Index 3000 is the folder's last file: 1 +
    // 5 * 500 + 499.
    ASSERT_EQ(form.files().size(), 3002u);
    EXPECT_EQ(form.files().at(0).source, sources_.file("a"));
    EXPECT_EQ(form.files().at(1).source, big(0, 0));
    // The target name begins with the dropped folder's own name, so its structure is rebuilt in
    // the target. The separator at the end of the dropped path does not change that.
    EXPECT_EQ(form.files().at(1).targetName, "big" + kSep + "0" + kSep + "f1000");
    EXPECT_EQ(form.files().at(3000).source, big(5, 499));
    EXPECT_EQ(form.files().at(3001).source, sources_.file("later"));
    // The first path of a drop is remembered as a selection's first file is.
    EXPECT_EQ(form.fileDialogStart(), sources_.path());
}

TEST_F(Drops, ASelectionOrClearFilesDropsWhatWasStillToBeAdded) {
    MainForm form(programFolder(), window_);
    form.loadFolders();
    // Both ways run on the same form, so the second round also shows that a new drop can be queued
    // after an earlier one was given up.
    for (const bool clear : {false, true}) {
        ASSERT_TRUE(form.addDropped({entry(bigFolder())}));
        if (clear)
            form.clearFiles();
        else
            ASSERT_TRUE(form.takeSelection({entry(sources_.file("a"))}));
        EXPECT_FALSE(form.filling());
        EXPECT_FALSE(form.fillStep());
        // Also the entries the first step had added are gone: the selected file alone is left, or
        // nothing after clearing.
        EXPECT_EQ(form.files().size(), clear ? 0u : 1u);
    }
}

TEST(RunOptions, AreTheCheckBoxesAsTheyAreNow) {
    // runOptions needs no form, just the ticks. Each box is checked with others in the opposite
    // state, so two that were mixed up would show.
    const auto ticked = [](bool overwrite, bool repeat, bool verify = false) {
        MainForm::Ticks ticks;
        ticks.overwrite = overwrite;
        ticks.repeat = repeat;
        ticks.verify = verify;
        return MainForm::runOptions(ticks);
    };
    EXPECT_TRUE(ticked(true, false).overwriteWithoutAsking);
    EXPECT_FALSE(ticked(true, false).repeatUntilAllDone);
    EXPECT_FALSE(ticked(false, true).overwriteWithoutAsking);
    EXPECT_TRUE(ticked(false, true).repeatUntilAllDone);
    EXPECT_FALSE(ticked(true, true).copy.verifyAfterCopy);
    EXPECT_TRUE(ticked(false, false, true).copy.verifyAfterCopy);
}

} // namespace
