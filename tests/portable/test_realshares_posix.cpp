// Kestrin on real network shares: a private Samba server mounted through smbnetfs and a
// private sshd mounted through sshfs (support/realshares.h), copied to and from by the real
// run and the real program, with the links dropped and hung at a moment the test holds.
#include "childprocess.h"
#include "core/copyrun.h"
#include "core/doKestrinUnit.h"
#include "core/platform/faults.h"
#include "core/platform/keptcopy.h"
#include "posixfiles.h"
#include "realshares.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using copyrun::CopyRun;
using copyrun::Entry;
using copyrun::FileList;
using testfiles::entriesOf;
using testfiles::patternBytes;
using testfiles::readFile;
using testfiles::RealShare;
using testfiles::writeFile;
using Names = std::vector<std::string>;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// Where the held source stops a copy: far enough in that the target has content, and the
// kernel's copy is inside its first piece.
constexpr std::int64_t kHoldAt = 2 * kMiB;

// The window a run needs, with its check boxes as a test sets them; every question is
// recorded and answered No.
class QuietWindow : public copyrun::RunWindow {
public:
    copyrun::RunOptions options{true, false, copyrun::CopyOptions{}};
    std::string folder;
    std::vector<std::string> asked;
    // A repeated run that can never succeed is stopped after this long, so that the case
    // fails on what it left instead of holding the suite until its time-out.
    copyrun::CopyRun* run = nullptr;
    std::chrono::steady_clock::time_point giveUpAt =
        std::chrono::steady_clock::now() + std::chrono::minutes(2);

    copyrun::RunOptions runOptions() override { return options; }
    copyrun::TargetFolder targetFolder() override { return {folder, true}; }
    void showMessage(const std::string& text, const std::string&) override {
        asked.push_back(text);
    }
    bool askYesNo(const std::string& text, const std::string&) override {
        asked.push_back(text);
        return false;
    }
    void handlePendingEvents() override {}
    void followEntry(std::size_t) override {}
    void showRunState(copyrun::RunState) override {}
    void closeWindow() override {}
    void wakeFromCopy() override {
        const std::lock_guard<std::mutex> guard(mutex_);
        woken_ = true;
        wake_.notify_one();
    }
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended()) {
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return woken_; });
            woken_ = false;
            if (run != nullptr && std::chrono::steady_clock::now() > giveUpAt && run->FRunning) {
                lock.unlock();
                run->stopOrExit();
                lock.lock();
            }
            lock.unlock();
            showProgress();
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

enum class Side { Source, Target };
// LostLinkAnswer: the naming's link is made on the server and its answer lost (the fault
// seam fails the call after it), as when the link drops just then.
enum class Moment { None, Drop, Hang, LostLinkAnswer };

struct ShareCase {
    const char* name;
    RealShare::Kind kind;
    Side share; // which side of the copy is on the share
    std::vector<std::int64_t> sizes;
    bool existingTarget = false;
    Moment moment = Moment::None; // what the link does while the copy is held midway
    // The drop loses the last writes the client had confirmed: the server's target holds
    // its old content there again, as when they were still in flight.
    bool lastWritesLost = false;
};

void PrintTo(const ShareCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<ShareCase> kCases = [] {
    std::vector<ShareCase> rows;
    for (const RealShare::Kind kind : {RealShare::Kind::Samba, RealShare::Kind::Sshfs}) {
        const auto named = [&](const char* samba, const char* sshfs) {
            return kind == RealShare::Kind::Samba ? samba : sshfs;
        };
        rows.push_back({named("Samba new files", "sshfs new files"),
                        kind,
                        Side::Target,
                        {0, 1, 4096, 300 * 1024, 5 * kMiB + 17}});
        rows.push_back({named("Samba files read", "sshfs files read"),
                        kind,
                        Side::Source,
                        {0, 1, 300 * 1024, 5 * kMiB + 17}});
        rows.push_back({named("Samba existing target", "sshfs existing target"),
                        kind,
                        Side::Target,
                        {3 * kMiB + 5},
                        true});
        rows.push_back({named("Samba target drops", "sshfs target drops"),
                        kind,
                        Side::Target,
                        {6 * kMiB + 3},
                        false,
                        Moment::Drop});
        rows.push_back({named("Samba existing target drops", "sshfs existing target drops"),
                        kind,
                        Side::Target,
                        {6 * kMiB + 3},
                        true,
                        Moment::Drop});
        rows.push_back({named("Samba source drops", "sshfs source drops"),
                        kind,
                        Side::Source,
                        {6 * kMiB + 3},
                        false,
                        Moment::Drop});
        rows.push_back(
            {named("Samba source drops, existing target", "sshfs source drops, existing target"),
             kind,
             Side::Source,
             {6 * kMiB + 3},
             true,
             Moment::Drop});
        rows.push_back({named("Samba target hangs", "sshfs target hangs"),
                        kind,
                        Side::Target,
                        {6 * kMiB + 3},
                        false,
                        Moment::Hang});
        // (smbnetfs carries a copy over a drop by itself.)
        if (kind == RealShare::Kind::Sshfs)
            rows.push_back({"sshfs existing target drops, last writes lost",
                            kind,
                            Side::Target,
                            {6 * kMiB + 3},
                            true,
                            Moment::Drop,
                            true});
        // (smbnetfs has no links: its naming is a rename.)
        if (kind == RealShare::Kind::Sshfs)
            rows.push_back({"sshfs naming's answer lost",
                            kind,
                            Side::Target,
                            {6 * kMiB + 3},
                            false,
                            Moment::LostLinkAnswer});
    }
    return rows;
}();

class OnARealShare : public ::testing::TestWithParam<ShareCase> {
protected:
    void SetUp() override {
        const std::string why = RealShare::unavailable(GetParam().kind);
        if (!why.empty())
            GTEST_SKIP() << why;
        share_ = std::make_unique<RealShare>(GetParam().kind);
        ASSERT_TRUE(share_->isMounted()) << share_->error();
    }

    std::unique_ptr<RealShare> share_;
    testfiles::TempFolder local_;
};

std::string sizeName(std::size_t index) {
    return "file" + std::to_string(index);
}

// The copy's unfinished file has the same length through the client's mount (which counts
// what the client accepted) as on the server's disk.
bool serverHoldsWhatWasWritten(const std::string& mounted, const std::string& onDisk) {
    for (const std::string& name : entriesOf(onDisk)) {
        if (name.rfind(".kestrin-partial-", 0) != 0)
            continue;
        struct stat client;
        struct stat server;
        return ::stat((mounted + "/" + name).c_str(), &client) == 0 &&
               ::stat((onDisk + "/" + name).c_str(), &server) == 0 && server.st_size > 0 &&
               client.st_size == server.st_size;
    }
    return false;
}

// The existing target being rewritten holds the new content's first `bytes` on the server's
// disk.
bool serverHoldsNewContent(const std::string& onDisk, const std::string& content,
                           std::int64_t bytes) {
    if (bytes <= 0)
        return false;
    const std::string now = readFile(onDisk);
    const auto count = static_cast<std::size_t>(bytes);
    return now.size() >= count && now.compare(0, count, content, 0, count) == 0;
}

// Puts the old content of the server's file back over its bytes from `from` to `to`, as if
// the writes there had never arrived.
bool loseWrites(const std::string& onDisk, const std::string& old, std::int64_t from,
                std::int64_t to) {
    if (from < 0 || to <= from)
        return false;
    const int fd = ::open(onDisk.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto count = static_cast<std::size_t>(to - from);
    const bool written = ::pwrite(fd, old.data() + from, count, from) == ssize_t(count);
    return ::close(fd) == 0 && written;
}

// What the first entry's second attempt shows after its first "error": where its progress
// begins (the 0 shown as a copy begins comes before it has looked at what was kept), and
// whether it said it began anew because the source changed.
struct SecondAttempt : copyrun::FileListView {
    explicit SecondAttempt(const FileList* watched) : list(watched) {}
    const FileList* list;
    std::int64_t kept = -1; // the bytes the first error's reason says were kept
    std::int64_t firstProgress = -1;
    bool begunAnew = false;
    // The progress the first attempt showed last: what has reached the target's client.
    std::atomic<std::int64_t> shownBeforeTheBreak{0};

    // "... 2,097,152 of 6,291,459 bytes kept; ...": the first number; 0 without one.
    static std::int64_t keptBytesIn(const std::string& reason) {
        const std::size_t tail = reason.find(" bytes kept");
        const std::size_t end = tail == std::string::npos ? tail : reason.rfind(" of ", tail);
        if (end == std::string::npos)
            return 0;
        std::size_t begin = end;
        while (begin > 0 && reason[begin - 1] != ' ')
            --begin;
        std::int64_t bytes = 0;
        for (std::size_t at = begin; at < end; ++at)
            if (reason[at] >= '0' && reason[at] <= '9')
                bytes = bytes * 10 + (reason[at] - '0');
        return bytes;
    }

    void entriesReplaced() override {}
    void entryChanged(std::size_t index) override {
        if (index != 0)
            return;
        const Entry& entry = list->at(0);
        begunAnew |= entry.begunAnew;
        if (kept < 0 && entry.status == copyrun::Status::Copying && entry.showsProgress)
            shownBeforeTheBreak = entry.copied;
        if (kept < 0 && entry.status == copyrun::Status::Error)
            kept = keptBytesIn(entry.reason);
        else if (kept >= 0 && firstProgress < 0 && entry.status == copyrun::Status::Copying &&
                 entry.showsProgress && entry.copied > 0)
            firstProgress = entry.copied;
    }
    void entriesRemoved(const std::vector<std::ptrdiff_t>&) override {}
};

// Each file arrives whole, nothing else is left beside the files, and each entry has left
// the run's list as "done" (the run also asks nothing).
TEST_P(OnARealShare, EveryFileArrivesWholeAndNothingElseIsLeft) {
    const ShareCase& row = GetParam();
    const bool held = row.moment == Moment::Drop || row.moment == Moment::Hang;
    // The held source is served read-only through FUSE and stops the first read past
    // kHoldAt of each file until the test lets it go: the moment a link drops or hangs is
    // then one the test chose, not one the machine's speed chose.
    std::string sourceFolder =
        row.share == Side::Source ? share_->file("from") : local_.file("from");
    std::string sourceFiles = row.share == Side::Source ? share_->serverFile("from") : sourceFolder;
    std::unique_ptr<testfiles::FuseFileSystem> heldSource;
    const std::string control =
        (row.share == Side::Source ? share_->serverFile("from") : local_.file("from")) + ".control";
    ASSERT_EQ(
        ::mkdir((row.share == Side::Source ? share_->serverFile("from") : sourceFolder).c_str(),
                0755),
        0);
    if (held) {
        const std::string mountPoint =
            row.share == Side::Source ? share_->serverFile("from") : sourceFolder;
        sourceFiles = mountPoint + ".backing";
        heldSource = std::make_unique<testfiles::FuseFileSystem>(
            KESTRIN_TEST_SUPPORT_DIR "/heldfs.py", mountPoint,
            std::vector<std::string>{std::to_string(kHoldAt)});
        ASSERT_TRUE(heldSource->isMounted()) << heldSource->mountError();
    }
    const std::string targetFolder =
        row.share == Side::Target ? share_->file("to") : local_.file("to");
    const std::string targetOnDisk =
        row.share == Side::Target ? share_->serverFile("to") : targetFolder;
    ASSERT_EQ(::mkdir(targetOnDisk.c_str(), 0755), 0);

    std::vector<std::string> contents;
    std::vector<Entry> entries;
    Names names;
    for (std::size_t i = 0; i < row.sizes.size(); ++i) {
        contents.push_back(patternBytes(row.sizes[i], static_cast<unsigned>(i + 3)));
        ASSERT_TRUE(writeFile(sourceFiles + "/" + sizeName(i), contents.back()));
        if (row.existingTarget) {
            ASSERT_TRUE(
                writeFile(targetOnDisk + "/" + sizeName(i), patternBytes(row.sizes[i] + kMiB, 99)));
        }
        Entry entry;
        entry.source = sourceFolder + "/" + sizeName(i);
        entries.push_back(entry);
        names.push_back(sizeName(i));
    }

    QuietWindow window;
    window.folder = targetFolder;
    window.options.repeatUntilAllDone = row.moment != Moment::None;
    FileList list;
    CopyRun run(list, window, 1);
    window.run = &run;
    run.useSelectedFiles(entries);
    SecondAttempt second(&list);
    list.addView(&second);

    // The held moment: the link drops or hangs while the copy waits inside its file, then
    // the copy goes on.
    std::thread moment;
    if (held) {
        moment = std::thread([&] {
            const bool reached = testfiles::waitUntil(
                [&] { return testfiles::exists(control + "/held"); }, std::chrono::seconds(60));
            // sshfs confirms writes before the server has them: the drop comes once the
            // server holds what the client wrote, so that it cuts the link, not the content.
            // (Writes lost in flight are the bench's case: how far they reach is chance.)
            if (row.share == Side::Target && !row.existingTarget) {
                EXPECT_TRUE(testfiles::waitUntil(
                    [&] { return serverHoldsWhatWasWritten(targetFolder, targetOnDisk); },
                    std::chrono::seconds(30)));
            }
            if (row.share == Side::Target && row.existingTarget) {
                EXPECT_TRUE(testfiles::waitUntil(
                    [&] {
                        return serverHoldsNewContent(targetOnDisk + "/" + sizeName(0), contents[0],
                                                     second.shownBeforeTheBreak);
                    },
                    std::chrono::seconds(30)));
            }
            if (row.lastWritesLost) {
                const std::int64_t shown = second.shownBeforeTheBreak;
                EXPECT_TRUE(loseWrites(targetOnDisk + "/" + sizeName(0),
                                       patternBytes(row.sizes[0] + kMiB, 99), shown - kMiB, shown));
            }
            if (row.moment == Moment::Drop)
                share_->dropLink();
            else
                share_->hang();
            writeFile(control + "/go", "");
            if (row.moment == Moment::Hang)
                share_->letGo();
            EXPECT_TRUE(reached) << "the copy never reached the held point";
        });
    }
    platform::faults::reset();
    if (row.moment == Moment::LostLinkAnswer)
        platform::faults::failCall(platform::faults::Call::LostLinkAnswer, 1, EIO);
    const long long receivedBefore = share_->bytesReceived();
    run.copyFiles();
    if (moment.joinable())
        moment.join();
    list.removeView(&second);
    const long long received = share_->bytesReceived() - receivedBefore;

    // A new file's copy that broke off on the target's side goes on where it broke off: its
    // second attempt shows progress from what was kept on, never a copy begun anew, and it
    // reads the source hardly more than once (the checks of the kept part: the held source is
    // on FUSE, whose times prove nothing, so its samples are read on both sides too).
    std::int64_t total = 0;
    for (const std::int64_t size : row.sizes)
        total += size;
    // Whatever the client did after the drop, the server received the file hardly more
    // than once: a copy begun anew sends its first part again (at the held point, a third of
    // the file more), and a complete file that lost its name to a lost answer all of it.
    if ((row.moment == Moment::Drop || row.moment == Moment::LostLinkAnswer) &&
        row.share == Side::Target) {
        ASSERT_GE(share_->bytesReceived(), 0) << "the kernel does not count a socket's bytes";
        EXPECT_LE(received, total + total / 5) << "bytes the server received";
    }
    // The lost writes' place is found by reading back, not by beginning anew.
    if (row.lastWritesLost) {
        EXPECT_GE(second.kept, 0) << "the drop never broke the copy off";
        EXPECT_FALSE(second.begunAnew);
    }
    if (row.moment == Moment::Drop && row.share == Side::Target && !row.existingTarget) {
        // Samba's client may carry the copy over the drop without a failure; sshfs fails it.
        if (row.kind == RealShare::Kind::Sshfs) {
            EXPECT_GE(second.kept, 0) << "the drop never broke the copy off";
        }
        if (second.kept >= 0) {
            EXPECT_GT(second.kept, 0);
            EXPECT_GE(second.firstProgress, second.kept);
        }
        EXPECT_FALSE(second.begunAnew);
        EXPECT_LE(platform::faults::bytesRead(),
                  total + total / 5 +
                      2 * std::int64_t{platform::kResumeSamples} * platform::kResumeCheckBytes);
    }

    EXPECT_EQ(list.size(), 0u) << (list.size() > 0 ? list.at(0).reason : "");
    EXPECT_TRUE(window.asked.empty());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(readFile(targetOnDisk + "/" + names[i]) == contents[i]) << names[i];
    EXPECT_EQ(entriesOf(targetOnDisk), names);
}

INSTANTIATE_TEST_SUITE_P(, OnARealShare, ::testing::ValuesIn(kCases),
                         testfiles::rowName<ShareCase>);

// The real program, without a display, its output in `output`; its exit status.
int runProgram(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<std::string> words = {
        "/bin/sh", "-c", "exec \"$0\" \"$@\" >\"" + output + "\" 2>&1", KESTRIN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    testsupport::StartedProgram program(words, {"DISPLAY=", "WAYLAND_DISPLAY="});
    return program.exitStatus(120);
}

std::string kindName(const ::testing::TestParamInfo<RealShare::Kind>& row) {
    return row.param == RealShare::Kind::Samba ? "Samba" : "sshfs";
}

class BothShares : public ::testing::TestWithParam<RealShare::Kind> {
protected:
    void SetUp() override {
        const std::string why = RealShare::unavailable(GetParam());
        if (!why.empty())
            GTEST_SKIP() << why;
        share_ = std::make_unique<RealShare>(GetParam());
        ASSERT_TRUE(share_->isMounted()) << share_->error();
    }
    // A source held midway (heldfs.py) in `folder`, holding `name` of `content`.
    std::unique_ptr<testfiles::FuseFileSystem>
    heldSource(const std::string& folder, const std::string& name, const std::string& content) {
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        auto held = std::make_unique<testfiles::FuseFileSystem>(
            KESTRIN_TEST_SUPPORT_DIR "/heldfs.py", folder,
            std::vector<std::string>{std::to_string(kHoldAt)});
        EXPECT_TRUE(held->isMounted()) << held->mountError();
        EXPECT_TRUE(writeFile(folder + ".backing/" + name, content));
        return held;
    }

    std::unique_ptr<RealShare> share_;
    testfiles::TempFolder local_;
};

// Two computers copy into one shared folder: while the first writes a large new file under
// its hidden name, the second copies a small file there, and its clean-up of what killed
// copies left must not take the first one's live file for a leftover.
TEST_P(BothShares, ASecondComputersCleanUpLeavesALiveCopyAlone) {
    const std::string second = share_->mountSecondClient();
    ASSERT_FALSE(second.empty()) << share_->error();
    const std::string large = patternBytes(6 * kMiB + 1, 41);
    const std::string small = patternBytes(5000, 42);
    const auto held = heldSource(local_.file("held"), "large", large);
    ASSERT_TRUE(writeFile(local_.file("small"), small));

    testsupport::StartedProgram first(
        {KESTRIN_BINARY, local_.file("held") + "/large", share_->file("large"), "-s"},
        {"DISPLAY="});
    ASSERT_TRUE(testfiles::waitUntil(
        [&] { return testfiles::exists(local_.file("held") + ".control/held"); },
        std::chrono::seconds(60)));
    EXPECT_EQ(runProgram({local_.file("small"), second + "/small", "-s"}, local_.file("out")), 0);
    ASSERT_TRUE(writeFile(local_.file("held") + ".control/go", ""));
    EXPECT_EQ(first.exitStatus(120), 0);

    EXPECT_TRUE(readFile(share_->serverFile("large")) == large);
    EXPECT_TRUE(readFile(share_->serverFile("small")) == small);
    EXPECT_EQ(entriesOf(share_->serverFolder()), (Names{"large", "small"}));
}

// The command line, reading from a share whose link drops in the middle of the file: a short
// file is never named, and the program says why and exits 1.
TEST_P(BothShares, TheCommandLineFailsWhenTheSourcesLinkDrops) {
    const std::string content = patternBytes(6 * kMiB + 3, 43);
    const auto held = heldSource(share_->serverFile("held"), "file", content);
    const std::string control = share_->serverFile("held") + ".control";
    std::thread drop([&] {
        EXPECT_TRUE(testfiles::waitUntil([&] { return testfiles::exists(control + "/held"); },
                                         std::chrono::seconds(60)));
        share_->dropLink();
        writeFile(control + "/go", "");
    });
    const int status =
        runProgram({share_->file("held/file"), local_.file("copy")}, local_.file("out"));
    drop.join();

    const std::string said = readFile(local_.file("out"));
    if (GetParam() == RealShare::Kind::Samba) {
        // smbnetfs opens the file again on the new connection and reads on: the copy is whole.
        EXPECT_EQ(status, 0) << said;
        EXPECT_TRUE(readFile(local_.file("copy")) == content);
        return;
    }
    // sshfs answers the read in flight with zeros and an end of file.
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("source: the file ended early: "), std::string::npos) << said;
    EXPECT_FALSE(testfiles::exists(local_.file("copy")));
    EXPECT_EQ(entriesOf(local_.path()), (Names{"out"}));
}

// The naming's answer lost while another program's file came under the target's name: the
// link met that file, and nothing says so but what the name leads to. The other file stays as
// it is, the copy leaves nothing of its own behind and is not "done".
TEST(OnSshfs, ALostNamingAnswerNeverTakesAnotherFileForTheCopy) {
    const std::string why = RealShare::unavailable(RealShare::Kind::Sshfs);
    if (!why.empty())
        GTEST_SKIP() << why;
    RealShare share(RealShare::Kind::Sshfs);
    ASSERT_TRUE(share.isMounted()) << share.error();
    testfiles::TempFolder local;
    const std::string held = local.file("held");
    ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
    testfiles::FuseFileSystem heldSource(KESTRIN_TEST_SUPPORT_DIR "/heldfs.py", held,
                                         std::vector<std::string>{std::to_string(kHoldAt)});
    ASSERT_TRUE(heldSource.isMounted()) << heldSource.mountError();
    const std::string content = patternBytes(6 * kMiB + 3, 44);
    // Of the same length: only the name's file itself can tell them apart.
    const std::string others = patternBytes(6 * kMiB + 3, 45);
    ASSERT_TRUE(writeFile(held + ".backing/file", content));
    ASSERT_TRUE(writeFile(held + ".backing/first", "1"));
    ASSERT_EQ(::mkdir(share.serverFile("to").c_str(), 0755), 0);

    QuietWindow window;
    window.folder = share.file("to");
    FileList list;
    CopyRun run(list, window, 1);
    // The first file teaches the copy that this share has no rename that never replaces:
    // the next is named by a link (the system answers such a rename itself where it sees a
    // file under the name).
    std::vector<Entry> entries(2);
    entries[0].source = held + "/first";
    entries[1].source = held + "/file";
    run.useSelectedFiles(entries);
    std::thread other([&] {
        EXPECT_TRUE(testfiles::waitUntil([&] { return testfiles::exists(held + ".control/held"); },
                                         std::chrono::seconds(60)));
        EXPECT_TRUE(writeFile(share.serverFile("to/file"), others));
        writeFile(held + ".control/go", "");
    });
    platform::faults::reset();
    platform::faults::failCall(platform::faults::Call::LostLinkAnswer, 2, EIO);
    run.copyFiles();
    other.join();
    platform::faults::reset();

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0).status, copyrun::Status::Error) << list.at(0).reason;
    EXPECT_EQ(list.at(0).source, held + "/file");
    EXPECT_TRUE(readFile(share.serverFile("to/file")) == others);
    EXPECT_EQ(entriesOf(share.serverFile("to")), (Names{"file", "first"}));
}

INSTANTIATE_TEST_SUITE_P(, BothShares,
                         ::testing::Values(RealShare::Kind::Samba, RealShare::Kind::Sshfs),
                         kindName);

} // namespace
