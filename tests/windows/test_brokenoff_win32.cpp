// A new file's copy that broke off on Windows: the system's copy leaves its temporary, which
// stays under its own name while it is kept, and the next attempt goes on from it with the
// program's own reads and writes, then names it; a temporary the resume rule refuses, or one
// no longer kept, goes. Attempts are made as a run makes them: what one keeps goes into the
// next one's control.
#include "core/doKestrinUnit.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"
#include "kestrinprocess.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::faults::Call;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

constexpr std::int64_t kMiB = 1 << 20;
// What the copy that goes on from a kept temporary moves at a time (files_win32.cpp).
constexpr std::int64_t kPiece = kMiB;

// The temporaries of the program's own form in `folder`.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA((folder + "\\~kestrin-partial-*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do
        found.emplace_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

// A share whose link drops every 4 MiB written (tests/support/dropfs.py, mounted by
// scripts/test-windows.sh as root): each handle open at a drop fails every further read and
// write, and a new open works, as on a real share. Each test copies into a folder of its own
// there.
class DroppingShare {
public:
    DroppingShare() {
        const char* mount = std::getenv("KESTRIN_DROP_FOLDER");
        const char* control = std::getenv("KESTRIN_DROP_CONTROL");
        if (mount == nullptr || control == nullptr)
            return;
        control_ = control;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        folder_ = std::string(mount) + "\\" + name;
        if (!CreateDirectoryA(folder_.c_str(), nullptr))
            folder_.clear();
    }
    ~DroppingShare() {
        if (folder_.empty())
            return;
        WIN32_FIND_DATAA entry{};
        const HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((folder_ + "\\" + entry.cFileName).c_str());
            while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
    }
    DroppingShare(const DroppingShare&) = delete;
    DroppingShare& operator=(const DroppingShare&) = delete;

    static constexpr const char* kMissing =
        "no share that drops: scripts/test-windows.sh mounts one when run as root with "
        "python3-fusepy";
    bool isThere() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + "\\" + name; }
    std::string listing() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA entry{};
        const HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do
                if (std::string(entry.cFileName) != "." && std::string(entry.cFileName) != "..")
                    names.emplace_back(entry.cFileName);
            while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : " ") + name;
        return joined;
    }
    // The bytes the share took so far.
    std::int64_t written() const {
        std::ifstream in(control_ + "\\written");
        std::int64_t bytes = -1;
        in >> bytes;
        return bytes;
    }
    // From the next open on, the count of bytes written begins at 0 again, and the next drop
    // comes 4 MiB of writes later.
    void restartTheCount() const { std::ofstream(control_ + "\\reset").put('\n'); }

private:
    std::string control_;
    std::string folder_;
};

constexpr std::int64_t kDropEvery = 4 * kMiB;

class BrokenOffNewFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!share_.isThere())
            GTEST_SKIP() << DroppingShare::kMissing;
    }
    void TearDown() override { platform::faults::reset(); }

    // One attempt, handed what the last one kept; keeps what this one keeps.
    bool attempt(const std::string& source, const copyrun::CopyOptions& options = {}) {
        platform::CopyControl control;
        control.keep(std::move(kept_));
        control.onBegunAnew([this] { begunAnew_ = true; });
        const bool copied = SystemCopyFile(source, share_.file("f"), options, control);
        reason_ = control.failure().reason;
        kept_ = control.takeKept();
        return copied;
    }
    std::int64_t keptBytes() const { return kept_ ? kept_->bytes : 0; }

    // A source of `size` bytes whose first attempt, the system's copy, breaks off at the
    // share's next drop, 4 MiB on; true when that attempt kept what came before.
    bool firstAttemptBreaksOff(std::int64_t size) {
        content_ = testfiles::patternBytes(size, 7);
        source_ = sources_.file("f");
        EXPECT_TRUE(writeFile(source_, content_));
        share_.restartTheCount();
        EXPECT_FALSE(attempt(source_));
        return keptBytes() > 0 && keptBytes() <= kDropEvery;
    }

    DroppingShare share_;
    testfiles::TempFolder sources_;
    std::unique_ptr<platform::KeptCopy> kept_;
    std::string source_;
    std::string content_;
    std::string reason_;
    bool begunAnew_ = false; // an attempt refused what was kept
};

// The system's copy breaks off at the share's drop; the next attempt goes on from there and
// breaks off in turn (the fault seam fails its third write); the one after it goes on from
// that point and names the file. It writes only the rest there. Through the program's own
// reads it reads the rest after the first break, a piece lost at the second, and the bytes
// before each offset again on both sides. Begun anew, the second attempt would be the
// system's copy again, which the seam does not count, and the last would write the whole file.
TEST_F(BrokenOffNewFile, GoesOnWhereEachAttemptBrokeOff) {
    const std::int64_t size = 9 * kMiB;
    ASSERT_TRUE(firstAttemptBreaksOff(size)) << reason_;
    const std::int64_t first = keptBytes();
    EXPECT_EQ(temporariesIn(share_.folder()).size(), 1u);

    platform::faults::reset();
    platform::faults::failCall(Call::Write, 3, EIO);
    EXPECT_FALSE(attempt(source_));
    const std::int64_t second = keptBytes();
    EXPECT_EQ(second, first + 2 * kPiece);
    EXPECT_EQ(temporariesIn(share_.folder()).size(), 1u);

    share_.restartTheCount();
    EXPECT_TRUE(attempt(source_)) << reason_;
    EXPECT_EQ(kept_, nullptr);
    EXPECT_EQ(share_.written(), size - second);
    EXPECT_TRUE(readFile(share_.file("f")) == content_);
    EXPECT_EQ(share_.listing(), "f");
    const std::int64_t rest = size - first;
    EXPECT_GE(platform::faults::bytesRead(), rest);
    EXPECT_LE(platform::faults::bytesRead(), rest + kPiece + 2 * 2 * platform::kResumeCheckBytes);
}

// With the proof asked for, a copy that goes on reads the kept part of the source again and
// the whole file back: it is named only when all of it reads as the source.
TEST_F(BrokenOffNewFile, GoesOnAndProvesTheWholeFile) {
    const std::int64_t size = 6 * kMiB;
    ASSERT_TRUE(firstAttemptBreaksOff(size)) << reason_;
    copyrun::CopyOptions proving;
    proving.verifyAfterCopy = true;

    share_.restartTheCount();
    EXPECT_TRUE(attempt(source_, proving)) << reason_;

    EXPECT_TRUE(readFile(share_.file("f")) == content_);
    EXPECT_EQ(share_.listing(), "f");
    EXPECT_GE(platform::faults::bytesRead(), 2 * size);
}

// What the next attempt finds no longer fits: it is removed and the copy begins anew (which
// the user is told), so that the file is the source as it is now and nothing else is left.
struct Refusal {
    const char* name;
    std::function<void(const std::string& source, const std::string& temporary)> change;
    bool sourceChanged; // the user is told the copy began anew because the source changed
};

class RefusedTemporary : public BrokenOffNewFile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedTemporary, IsRemovedAndTheCopyBeginsAnew) {
    ASSERT_TRUE(firstAttemptBreaksOff(6 * kMiB)) << reason_;
    ASSERT_FALSE(begunAnew_);
    const std::vector<std::string> kept = temporariesIn(share_.folder());
    ASSERT_EQ(kept.size(), 1u);
    GetParam().change(source_, share_.file(kept[0]));

    share_.restartTheCount();
    // Begun anew, the copy breaks off at the drop once more, and the next attempt goes on
    // from what this one wrote.
    bool copied = attempt(source_);
    EXPECT_EQ(begunAnew_, GetParam().sourceChanged);
    for (int more = 0; !copied && more < 2; ++more)
        copied = attempt(source_);
    EXPECT_TRUE(copied) << reason_;
    EXPECT_TRUE(readFile(share_.file("f")) == readFile(source_));
    EXPECT_EQ(share_.listing(), "f");
    // The whole file once: nothing of the refused temporary taken, nothing written twice.
    EXPECT_EQ(share_.written(), 6 * kMiB);
}

// The source's first bytes rewritten, its time put back.
void rewriteTheStart(const std::string& source, const std::string&) {
    const HANDLE file = CreateFileA(source.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "changed", 7, &done, nullptr));
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

// The kept temporary's last bytes changed by someone else, through its own open.
void changeTheTemporarysEnd(const std::string&, const std::string& temporary) {
    const HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    ASSERT_TRUE(GetFileSizeEx(file, &end));
    LARGE_INTEGER nearTheEnd{};
    nearTheEnd.QuadPart = end.QuadPart - 100;
    ASSERT_TRUE(SetFilePointerEx(file, nearTheEnd, nullptr, FILE_BEGIN));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "other", 5, &done, nullptr));
    CloseHandle(file);
}

INSTANTIATE_TEST_SUITE_P(, RefusedTemporary,
                         ::testing::Values(Refusal{"source_changed", rewriteTheStart, true},
                                           Refusal{"temporary_changed", changeTheTemporarysEnd,
                                                   false}),
                         testfiles::rowName<Refusal>);

// A kept temporary no longer kept (its entry left the list, the run ended) goes.
TEST_F(BrokenOffNewFile, IsRemovedWhenNoLongerKept) {
    ASSERT_TRUE(firstAttemptBreaksOff(6 * kMiB)) << reason_;
    ASSERT_EQ(temporariesIn(share_.folder()).size(), 1u);

    kept_.reset();

    EXPECT_EQ(share_.listing(), "");
}

// While it is kept, the clean-up of leftovers by another copy into the folder (another
// kestrin.exe) leaves the temporary alone: it is held open. The next attempt goes on from it.
TEST_F(BrokenOffNewFile, OutlivesAnotherCopysCleanUp) {
    ASSERT_TRUE(firstAttemptBreaksOff(6 * kMiB)) << reason_;
    const std::int64_t first = keptBytes();
    ASSERT_TRUE(writeFile(sources_.file("other"), "other"));

    ASSERT_EQ(kestrinprocess::run("\"" + sources_.file("other") + "\" \"" + share_.file("other") +
                                      "\" -s",
                                  sources_.path()),
              0);

    EXPECT_EQ(temporariesIn(share_.folder()).size(), 1u);
    share_.restartTheCount();
    EXPECT_TRUE(attempt(source_)) << reason_;
    EXPECT_TRUE(readFile(share_.file("f")) == content_);
    EXPECT_EQ(share_.listing(), "f other");
    EXPECT_EQ(share_.written(), 6 * kMiB - first);
}

// A source whose reads end before its size, which it still claims (a share's read answered
// with an end of file when its link dropped: "x.short" on the share claims 1 MiB more than it
// holds), is never "done": the copy fails on the source's side, nothing gets the target's name,
// and the old content of an existing target stays behind the new. The command line says so
// and ends with 1.
enum class Way { NewTarget, ExistingTarget, CommandLine };

struct ShortRow {
    const char* name;
    Way way;
};

class ShortSource : public ::testing::TestWithParam<ShortRow> {
protected:
    void SetUp() override {
        if (!share_.isThere())
            GTEST_SKIP() << DroppingShare::kMissing;
        share_.restartTheCount();
        ASSERT_TRUE(writeFile(share_.file("x.short"), testfiles::patternBytes(kMiB, 11)));
    }

    DroppingShare share_;
    testfiles::TempFolder target_;
};

TEST_P(ShortSource, IsNeverDone) {
    const Way way = GetParam().way;
    const std::string source = share_.file("x.short");
    const std::string target = target_.file("f");
    if (way == Way::CommandLine) {
        EXPECT_EQ(kestrinprocess::run("\"" + source + "\" \"" + target + "\" -s", target_.path()),
                  1);
        EXPECT_EQ(target_.listing(), "");
        return;
    }
    if (way == Way::ExistingTarget)
        ASSERT_TRUE(writeFile(target, std::string(3 * kMiB, 'o')));
    platform::CopyControl control;

    const bool copied = way == Way::ExistingTarget
                            ? BlockCopyFile(source, target, copyrun::CopyOptions{}, control)
                            : SystemCopyFile(source, target, copyrun::CopyOptions{}, control);

    EXPECT_FALSE(copied);
    EXPECT_EQ(control.failure().side, platform::FailedSide::Source);
    EXPECT_NE(
        control.failure().reason.find("the file ended early: 1,048,576 of 2,097,152 bytes read"),
        std::string::npos)
        << control.failure().reason;
    control.takeKept().reset();
    EXPECT_EQ(target_.listing(), way == Way::ExistingTarget ? "f" : "");
}

INSTANTIATE_TEST_SUITE_P(, ShortSource,
                         ::testing::Values(ShortRow{"new_target", Way::NewTarget},
                                           ShortRow{"existing_target", Way::ExistingTarget},
                                           ShortRow{"command_line", Way::CommandLine}),
                         testfiles::rowName<ShortRow>);

// A large new file arrives whole over the share that drops every 4 MiB, with at most 1.2 times
// its bytes written there: each attempt goes on where the last one broke off. Begun anew, a
// file of more than 4 MiB never arrives.
class OverADroppingShare : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override {
        if (!share_.isThere())
            GTEST_SKIP() << DroppingShare::kMissing;
    }

    DroppingShare share_;
    testfiles::TempFolder sources_;
};

TEST_P(OverADroppingShare, ANewFileArrivesWhole) {
    const std::int64_t size = GetParam();
    const std::string content = testfiles::patternBytes(size, 9);
    const std::string source = sources_.file("f");
    ASSERT_TRUE(writeFile(source, content));
    const std::string target = share_.file("f");
    const std::int64_t before = share_.written();
    ASSERT_GE(before, 0);

    std::unique_ptr<platform::KeptCopy> kept;
    bool copied = false;
    int attempts = 0;
    std::string reason;
    // Far more than a copy that goes on needs; one that begins anew never arrives.
    while (!copied && attempts < 4 + 3 * static_cast<int>(size / kMiB)) {
        platform::CopyControl control;
        control.keep(std::move(kept));
        copied = SystemCopyFile(source, target, copyrun::CopyOptions{}, control);
        reason = control.failure().reason;
        kept = control.takeKept();
        ++attempts;
    }

    const std::int64_t written = share_.written() - before;
    std::printf("%lld bytes: %lld written in %d attempts (%.2f times), %s\n",
                static_cast<long long>(size), static_cast<long long>(written), attempts,
                size > 0 ? double(written) / double(size) : 0.0, copied ? "arrived" : "not there");
    ASSERT_TRUE(copied) << attempts << " attempts; the last: " << reason;
    EXPECT_TRUE(readFile(target) == content);
    EXPECT_EQ(share_.listing(), "f");
    EXPECT_LE(written, size + size / 5) << attempts << " attempts";
}

INSTANTIATE_TEST_SUITE_P(, OverADroppingShare,
                         ::testing::Values(std::int64_t{0}, 100 * 1000, 3 * kMiB, 24 * kMiB,
                                           64 * kMiB),
                         [](const ::testing::TestParamInfo<std::int64_t>& row) {
                             return std::to_string(row.param) + "_bytes";
                         });

} // namespace
