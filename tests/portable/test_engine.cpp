// The copy engine on real files in temporary folders: the block copy over existing targets,
// the system copy for new ones, the existence test, and the failures of each (through the
// fault seam where a real disk cannot be made to fail). The cases at the end hold on POSIX
// systems only: modes, links, FIFOs and devices, a file size limit or a small tmpfs as a
// full disk, forked copies, and the page-wise writes of the POSIX backend. Permission cases
// run as an unprivileged user there (root would ignore the modes).
#include "core/doKestrinUnit.h"
#include "core/pathnames.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"
#include "enginecalls.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#ifndef _WIN32
#include "childprocess.h"
#include "posixfiles.h"
#include "unprivileged.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

using platform::faults::Call;
using testfiles::entriesOf;
using testfiles::patternBytes;
using testfiles::readFile;
using testfiles::rowName;
using testfiles::writeFile;
using Names = std::vector<std::string>;

namespace {

constexpr std::int64_t kBlock = 65535;

// The reason the core gives for a failure with this errno value: the system's own words.
// Windows words its own, which these tests do not spell out: there it must only be given.
void expectReason(int error) {
#ifdef _WIN32
    (void)error;
    EXPECT_FALSE(LastCopyFailure().empty());
#else
    EXPECT_EQ(LastCopyFailure(), std::strerror(error));
#endif
}

#ifndef _WIN32
int openDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count;
}
#endif

class Engine : public ::testing::Test {
protected:
    // Every case must hand back every descriptor it opened, on success and on failure alike.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        platform::faults::reset();
#ifndef _WIN32
        descriptorsBefore_ = openDescriptorCount();
        ASSERT_GT(descriptorsBefore_, 0);
#endif
    }
    void TearDown() override {
        platform::faults::reset();
#ifndef _WIN32
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore_);
#endif
    }

    std::string file(const std::string& name) const {
        return folder_.file(name);
    }
    // A path below a folder of the test folder.
    std::string file(const std::string& folder, const std::string& name) const {
        return pathnames::targetPathFor(file(folder), name);
    }
    static bool makeFolder(const std::string& path) {
        std::error_code failed;
        return std::filesystem::create_directory(path, failed);
    }

    testfiles::TempFolder folder_;
    int descriptorsBefore_ = 0;
};

struct Sizes {
    std::int64_t source;
    std::int64_t target;
};

class BlockCopySizes : public Engine, public ::testing::WithParamInterface<Sizes> {};

// The longer targets reach past a block boundary beyond the source, so that an uncut tail or
// a stale second block would show.
std::vector<Sizes> blockCopySizes() {
    std::vector<Sizes> sizes;
    for (const std::int64_t size : {std::int64_t(0), std::int64_t(1), kBlock - 1, kBlock,
                                    kBlock + 1, 2 * kBlock, 2 * kBlock + 1}) {
        sizes.push_back({size, size + kBlock + 17});
        sizes.push_back({size, size / 2});
    }
    return sizes;
}

TEST_P(BlockCopySizes, OverwritesAndCutsToTheSourceLength) {
    const Sizes sizes = GetParam();
    const std::string content = patternBytes(sizes.source, 1);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), patternBytes(sizes.target, 2)));

    ASSERT_TRUE(CopyOneFile(file("source"), file("target")));

    const std::string copied = readFile(file("target"));
    EXPECT_EQ(copied.size(), content.size());
    EXPECT_TRUE(copied == content);
    EXPECT_TRUE(readFile(file("source")) == content);
}

INSTANTIATE_TEST_SUITE_P(AroundTheBlock, BlockCopySizes, ::testing::ValuesIn(blockCopySizes()),
                         [](const ::testing::TestParamInfo<Sizes>& row) {
                             return std::to_string(row.param.source) + "_over_" +
                                    std::to_string(row.param.target);
                         });

TEST_F(Engine, BlockCopyMakesMissingTarget) {
    const std::string content = patternBytes(2 * kBlock + 5, 3);
    ASSERT_TRUE(writeFile(file("source"), content));

    ASSERT_TRUE(BlockCopyFile(file("source"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == content);
}

// Overwriting in place: the same file, reached by the same links (a second name sees the new
// content, which a new file under the target's name would not give it). On POSIX also with
// its own mode and identity: the system copy would carry the source's mode over, so the mode
// also shows which copy ran.
TEST_F(Engine, ExistingTargetKeepsItsIdentity) {
    const std::string content = patternBytes(3 * kBlock + 100, 4);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), patternBytes(5 * kBlock, 5)));
    std::filesystem::create_hard_link(file("target"), file("hardlink"));
#ifndef _WIN32
    ASSERT_TRUE(testfiles::setMode(file("source"), 0644));
    ASSERT_TRUE(testfiles::setMode(file("target"), 0604));
    ASSERT_TRUE(testfiles::makeSymlink(file("target"), file("symlink")));
    const struct stat before = testfiles::statOf(file("target"));
#endif

    ASSERT_TRUE(CopyOneFile(file("source"), file("target")));

    EXPECT_TRUE(readFile(file("hardlink")) == content);
#ifndef _WIN32
    const struct stat after = testfiles::statOf(file("target"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0604));
    EXPECT_TRUE(readFile(file("symlink")) == content);
#endif
}

struct Size {
    const char* name;
    std::int64_t size;
};

class CopyOntoItself : public Engine, public ::testing::WithParamInterface<Size> {};

TEST_P(CopyOntoItself, KeepsTheContent) {
    const std::string content = patternBytes(GetParam().size, 6);
    ASSERT_TRUE(writeFile(file("file"), content));

    ASSERT_TRUE(CopyOneFile(file("file"), file("file")));
    EXPECT_TRUE(readFile(file("file")) == content);
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyOntoItself,
                         ::testing::Values(Size{"empty", 0}, Size{"one block", kBlock},
                                           Size{"two blocks and a byte", 2 * kBlock + 1}),
                         rowName<Size>);

class SystemCopySizes : public Engine, public ::testing::WithParamInterface<std::int64_t> {};

// A new target is whole under its name, and nothing else is left in the folder: no
// temporary file of the copy.
TEST_P(SystemCopySizes, MakesTheNewTargetAndNothingElse) {
    const std::string content = patternBytes(GetParam(), 3);
    ASSERT_TRUE(writeFile(file("source"), content));

    ASSERT_TRUE(CopyOneFile(file("source"), file("target")));

    EXPECT_TRUE(readFile(file("target")) == content);
    EXPECT_EQ(folder_.listing(), "source target");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SystemCopySizes,
                         ::testing::Values(0, 1, kBlock, 8 * kBlock + 3, (9 << 20) + 5));

TEST_F(Engine, SystemCopyReportsProgressUpToTheWholeSize) {
    const std::int64_t size = 3 * kBlock + 11;
    ASSERT_TRUE(writeFile(file("source"), patternBytes(size, 4)));
    std::int64_t lastCopied = -1;
    std::int64_t lastTotal = -1;
    ASSERT_TRUE(SystemCopyFile(file("source"), file("target"),
                               [&](std::int64_t copied, std::int64_t total) {
                                   lastCopied = copied;
                                   lastTotal = total;
                               }));
    EXPECT_EQ(lastCopied, size);
    EXPECT_EQ(lastTotal, size);
}

struct Existence {
    const char* name;
    const char* path; // in the test folder
    bool exists;
};

class IsExistingFile : public Engine, public ::testing::WithParamInterface<Existence> {};

TEST_P(IsExistingFile, TellsFilesFromTheRest) {
    ASSERT_TRUE(writeFile(file("file"), "x"));
    ASSERT_TRUE(writeFile(file("empty"), ""));
    ASSERT_TRUE(makeFolder(file("folder")));
#ifndef _WIN32
    ASSERT_TRUE(testfiles::makeSymlink(file("file"), file("linkToFile")));
    ASSERT_TRUE(testfiles::makeSymlink(file("folder"), file("linkToFolder")));
    ASSERT_TRUE(testfiles::makeSymlink(file("gone"), file("dangling")));
#endif

    EXPECT_EQ(::IsExistingFile(file(GetParam().path)), GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, IsExistingFile,
                         ::testing::Values(Existence{"file", "file", true},
                                           Existence{"empty file", "empty", true},
                                           Existence{"folder", "folder", false},
                                           Existence{"nothing", "nothing", false}),
                         rowName<Existence>);

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, IsExistingFile,
                         ::testing::Values(Existence{"below a file", "file\\inner", false}),
                         rowName<Existence>);
#else
INSTANTIATE_TEST_SUITE_P(POSIX, IsExistingFile,
                         ::testing::Values(Existence{"below a file", "file/inner", false},
                                           Existence{"link to a file", "linkToFile", true},
                                           Existence{"link to a folder", "linkToFolder", false},
                                           Existence{"dangling link", "dangling", true}),
                         rowName<Existence>);
#endif

TEST_F(Engine, MissingSourceLeavesTargetUnchanged) {
    const std::string old = patternBytes(kBlock + 9, 8);
    ASSERT_TRUE(writeFile(file("target"), old));

    EXPECT_FALSE(CopyOneFile(file("missing"), file("target")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_FALSE(BlockCopyFile(file("missing"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == old);

    // Nor does the system copy leave anything behind for a source that is not there.
    EXPECT_FALSE(CopyOneFile(file("missing"), file("new")));
    EXPECT_FALSE(testfiles::exists(file("new")));

    // A folder is no source either.
    ASSERT_TRUE(makeFolder(file("folder")));
    EXPECT_FALSE(CopyOneFile(file("folder"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == old);
}

#ifdef _WIN32
// A source that went after the system copy's check of it and just before the copy itself is
// the source's failure, not the target folder's; nothing is left in the folder.
TEST_F(Engine, ASourceGoneJustBeforeTheSystemCopyIsTheSourcesFailure) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    platform::faults::failCall(Call::SystemCopy, 1, ENOENT);
    platform::CopyControl control;
    EXPECT_FALSE(SystemCopyFile(file("source"), file("target"), copyrun::CopyOptions{}, control));
    EXPECT_EQ(control.failure().side, platform::FailedSide::Source);
    EXPECT_EQ(entriesOf(folder_.path()), Names{"source"});
}
#endif

TEST_F(Engine, MissingTargetFolderFails) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    EXPECT_FALSE(CopyOneFile(file("source"), file("nowhere", "target")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_FALSE(BlockCopyFile(file("source"), file("nowhere", "target")));
    EXPECT_FALSE(testfiles::exists(file("nowhere")));
}

TEST_F(Engine, TargetNamingAFolderFails) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    ASSERT_TRUE(makeFolder(file("folder")));

    EXPECT_FALSE(::IsExistingFile(file("folder")));
    EXPECT_FALSE(CopyOneFile(file("source"), file("folder")));
    EXPECT_TRUE(testfiles::isFolder(file("folder")));
    EXPECT_EQ(entriesOf(file("folder")), Names{});
    EXPECT_EQ(folder_.listing(), "folder source");

    // A sound copy right after the failed one is not disturbed by it.
    EXPECT_TRUE(CopyOneFile(file("source"), file("folder", "source")));
    EXPECT_EQ(readFile(file("folder", "source")), "content");
}

// A write that fails midway stops the copy: what reached the disk stays, the old tail behind
// it too, and the target is not cut. The reason is the system's wording of a full disk. The
// next copy of a sound pair succeeds: nothing of the failure is kept.
TEST_F(Engine, DiskFullMidwayLeavesTheTargetUncut) {
    const std::string content = patternBytes(3 * kBlock, 8);
    const std::string old = patternBytes(5 * kBlock, 9);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), old));

    platform::faults::failCall(Call::Write, 2, ENOSPC);
    EXPECT_FALSE(CopyOneFile(file("source"), file("target")));
    const std::string reason = LastCopyFailure();
    EXPECT_FALSE(reason.empty());

    const std::string after = readFile(file("target"));
    ASSERT_EQ(after.size(), old.size());
    // The target is the new content up to some point, then the old. Only the first block
    // reached the disk, but the POSIX build writes in whole memory pages: the end of that
    // block, held back for the second write, was lost with it.
#ifdef _WIN32
    constexpr std::int64_t kMayBeHeldBack = 0;
#else
    constexpr std::int64_t kMayBeHeldBack = 4096;
#endif
    std::size_t newUpTo = 0;
    while (newUpTo < after.size() && after[newUpTo] == content[newUpTo])
        ++newUpTo;
    std::size_t oldFrom = after.size();
    while (oldFrom > 0 && after[oldFrom - 1] == old[oldFrom - 1])
        --oldFrom;
    // Some length of new content in [oldFrom, newUpTo] fits; it must also fit the first block.
    EXPECT_LE(std::max<std::int64_t>(oldFrom, kBlock - kMayBeHeldBack),
              std::min<std::int64_t>(newUpTo, kBlock))
        << "new content up to " << newUpTo << ", old content from " << oldFrom;

    EXPECT_TRUE(CopyOneFile(file("source"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == content);
}

struct FailingStep {
    const char* name;
    bool targetExists;
    Call call;
    int nth;
    const char* left; // the target afterwards: "written", "uncut", or "none"
};

class FailedCutOrClose : public Engine, public ::testing::WithParamInterface<FailingStep> {};

// Every byte arrived, yet the copy failed: the answer must say so, and the reason is told.
TEST_P(FailedCutOrClose, FailsTheCopy) {
    const FailingStep& row = GetParam();
    // Both copies close the source first, then the target. The longer old target shows
    // whether the cut happened.
    const std::string written = patternBytes(kBlock + 10, 31);
    const std::string old = patternBytes(3 * kBlock, 32);
    ASSERT_TRUE(writeFile(file("source"), written));
    if (row.targetExists) {
        ASSERT_TRUE(writeFile(file("target"), old));
    }

    platform::faults::failCall(row.call, row.nth, EIO);
    const bool copied = CopyOneFile(file("source"), file("target"));
    platform::faults::reset();

    EXPECT_FALSE(copied);
    expectReason(EIO);
    const std::string left = row.left;
    if (left == "none")
        EXPECT_FALSE(testfiles::exists(file("target")));
    else if (left == "uncut")
        EXPECT_TRUE(readFile(file("target")) == written + old.substr(written.size()));
    else
        EXPECT_TRUE(readFile(file("target")) == written);
    // Nothing of the failure stays behind for the next copy.
    EXPECT_TRUE(CopyOneFile(file("source"), file("target")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedCutOrClose,
    ::testing::Values(
        FailingStep{"block copy, cut fails", true, Call::Cut, 1, "uncut"},
        FailingStep{"block copy, source close fails", true, Call::Close, 1, "written"},
        FailingStep{"block copy, target close fails", true, Call::Close, 2, "written"},
        // The system copy removes the new file it cannot vouch for, and a source that failed
        // to close is not vouched for either: it is closed before the target is named.
        FailingStep{"system copy, source close fails", false, Call::Close, 1, "none"}),
    rowName<FailingStep>);

#ifndef _WIN32
// Windows' system copy closes the new file itself; the POSIX one closes it after the source.
INSTANTIATE_TEST_SUITE_P(POSIX, FailedCutOrClose,
                         ::testing::Values(FailingStep{"system copy, target close fails", false,
                                                       Call::Close, 2, "none"}),
                         rowName<FailingStep>);
#endif

class ProgressOfTheBlockCopy : public Engine, public ::testing::WithParamInterface<Size> {};

// Reports never run ahead of the target and never go back; the last one, sent once the
// held-back end has reached the target, is the whole source.
TEST_P(ProgressOfTheBlockCopy, EndsAtTheSourceSize) {
    const std::int64_t size = GetParam().size;
    ASSERT_TRUE(writeFile(file("source"), patternBytes(size, 20)));
    ASSERT_TRUE(writeFile(file("target"), patternBytes(3 * kBlock, 21)));

    std::vector<std::int64_t> reports;
    std::vector<std::int64_t> totals;
    ASSERT_TRUE(
        BlockCopyFile(file("source"), file("target"), [&](std::int64_t copied, std::int64_t total) {
            reports.push_back(copied);
            totals.push_back(total);
        }));

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), size);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(std::count(totals.begin(), totals.end(), size), std::ptrdiff_t(totals.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgressOfTheBlockCopy,
    ::testing::Values(Size{"empty", 0}, Size{"within one page", 100}, Size{"one block", kBlock},
                      Size{"one block and a byte, ending on a page", kBlock + 1},
                      Size{"two blocks and a byte", 2 * kBlock + 1}),
    rowName<Size>);

// A copy that goes on from what a broken-off attempt kept tells its progress from there: the
// reports begin at the point kept, never go back and end at the whole size. One that breaks
// off again, even before its first write, keeps all it has reached, the earlier part too.
struct Resumed {
    const char* name;
    bool inPlace;      // an existing target rewritten in place, else a new target
    std::int64_t size; // a new target's copy moves 8 MiB a piece in the kernel
    int firstBreak;    // the read that fails in the first attempt
    Call againCall;    // the call that fails in the second attempt
    int againNth;
};

class ProgressAfterAResume : public Engine, public ::testing::WithParamInterface<Resumed> {};

TEST_P(ProgressAfterAResume, GoesOnFromThePointKept) {
    const Resumed& row = GetParam();
    const std::string content = patternBytes(row.size, 22);
    ASSERT_TRUE(writeFile(file("source"), content));
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(file("target"), std::string(row.size, 'o')));
    }
    const auto copy = [&](platform::CopyControl& control) {
        return row.inPlace
                   ? BlockCopyFile(file("source"), file("target"), copyrun::CopyOptions{}, control)
                   : SystemCopyFile(file("source"), file("target"), copyrun::CopyOptions{},
                                    control);
    };
    std::vector<std::int64_t> reports;
    const auto record = [&](std::int64_t copied, std::int64_t) { reports.push_back(copied); };

    std::unique_ptr<platform::KeptCopy> keptCopy;
    std::int64_t kept = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 0)
            platform::faults::failCall(Call::Read, row.firstBreak, EIO);
        else
            platform::faults::failCall(row.againCall, row.againNth, EIO);
        platform::CopyControl control(record);
        control.keep(std::move(keptCopy)); // the earlier attempt's part, as the run hands it back
        reports.clear();
        ASSERT_FALSE(copy(control));
        keptCopy = control.takeKept();
        ASSERT_TRUE(keptCopy) << "attempt " << attempt;
        ASSERT_LT(keptCopy->bytes, row.size);
        EXPECT_GT(keptCopy->bytes, 0);
        EXPECT_GE(keptCopy->bytes, kept);
        if (!reports.empty()) {
            EXPECT_GE(*std::min_element(reports.begin(), reports.end()), kept);
        }
        kept = keptCopy->bytes;
    }

    platform::faults::reset();
    reports.clear();
    platform::CopyControl control(record);
    control.keep(std::move(keptCopy));
    ASSERT_TRUE(copy(control));
    EXPECT_TRUE(readFile(file("target")) == content);
    EXPECT_LT(platform::faults::bytesRead(), row.size); // gone on from, not begun anew
    ASSERT_FALSE(reports.empty());
    EXPECT_GE(reports.front(), kept);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), row.size);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, ProgressAfterAResume,
                         ::testing::Values(Resumed{"in_place", true, 10 * kBlock, 4, Call::Read, 4},
                                           Resumed{"in_place_broken_again_at_once", true,
                                                   10 * kBlock, 4, Call::Write, 1}),
                         rowName<Resumed>);

// A rewrite in place whose last writes were lost (a share confirmed them; its server never got
// them) goes on from the target's length where the target grew past the length it had before
// the rewrite began: also after a later attempt that began with the target longer already.
TEST_F(Engine, ARewriteThatLostWritesGoesOnPastTheOldLength) {
    const std::int64_t size = 10 * kBlock;
    const std::int64_t oldLength = 2 * kBlock;
    const std::string content = patternBytes(size, 23);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), std::string(oldLength, 'o')));
    std::unique_ptr<platform::KeptCopy> kept;
    std::int64_t secondBeganAt = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        platform::faults::failCall(Call::Read, 4, EIO);
        platform::CopyControl control;
        control.keep(std::move(kept));
        secondBeganAt = platform::identityOfPath(file("target")).size;
        ASSERT_FALSE(
            BlockCopyFile(file("source"), file("target"), copyrun::CopyOptions{}, control));
        kept = control.takeKept();
        ASSERT_TRUE(kept) << "attempt " << attempt;
    }
    // The target as the second attempt left it, its last writes lost: shorter than the second
    // attempt began with, longer than before the rewrite.
    const std::int64_t held = (oldLength + secondBeganAt) / 2;
    ASSERT_GT(held, oldLength);
    ASSERT_LT(held, secondBeganAt);
    std::filesystem::resize_file(file("target"), static_cast<std::uintmax_t>(held));
    kept->targetAsLeft = platform::identityOfPath(file("target"));

    platform::faults::reset();
    platform::CopyControl control;
    control.keep(std::move(kept));
    ASSERT_TRUE(BlockCopyFile(file("source"), file("target"), copyrun::CopyOptions{}, control));
    EXPECT_TRUE(readFile(file("target")) == content);
    EXPECT_LT(platform::faults::bytesRead(), size); // gone on from, not begun anew
}
// Windows' system copy begins a new file anew.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(POSIX, ProgressAfterAResume,
                         ::testing::Values(Resumed{"new_target", false, 20 << 20, 2, Call::Read, 2},
                                           Resumed{"new_target_broken_again_at_once", false,
                                                   20 << 20, 2, Call::Write, 1}),
                         rowName<Resumed>);
#endif

struct Abandon {
    const char* name;
    bool anonymous; // else a hidden temporary name (POSIX)
    bool fromTheStart;
};

class AbandonedNewCopy : public Engine, public ::testing::WithParamInterface<Abandon> {};

// The caller gives a new-target copy up (a window that went away during it): it fails with
// the reason of a given-up copy and leaves nothing, under the target's name or beside it. The
// next copy, with a control of its own, goes through. (Windows may call the progress between
// pieces, Wine never: there the abandon is seen after the copy, so the rows that abandon midway are
// POSIX's.)
TEST_P(AbandonedNewCopy, LeavesNothing) {
    const Abandon& row = GetParam();
    if (!row.anonymous)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    const std::string content = patternBytes(5 * kBlock, 25);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(makeFolder(file("out")));

    int reports = 0;
    platform::CopyControl* self = nullptr;
    platform::CopyControl control([&](std::int64_t, std::int64_t) {
        ++reports;
        self->abandon();
    });
    self = &control;
    if (row.fromTheStart)
        control.abandon();
    const bool copied =
        SystemCopyFile(file("source"), file("out", "target"), copyrun::CopyOptions{}, control);

    EXPECT_FALSE(copied);
    EXPECT_EQ(reports, row.fromTheStart ? 0 : 1);
    EXPECT_EQ(LastCopyFailure(), platform::kCopyAbandoned);
    EXPECT_EQ(control.failure().reason, platform::kCopyAbandoned);
    EXPECT_EQ(control.failure().side, platform::FailedSide::None);
    EXPECT_EQ(entriesOf(file("out")), Names{});
    EXPECT_EQ(folder_.listing(), "out source");

    EXPECT_TRUE(SystemCopyFile(file("source"), file("out", "target")));
    EXPECT_TRUE(readFile(file("out", "target")) == content);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, AbandonedNewCopy,
                         ::testing::Values(Abandon{"abandoned before it began", true, true}),
                         rowName<Abandon>);

#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(POSIX, AbandonedNewCopy,
                         ::testing::Values(Abandon{"anonymous file, abandoned midway", true, false},
                                           Abandon{"hidden name, abandoned midway", false, false}),
                         rowName<Abandon>);
#endif

// A verified copy that its disk takes whole succeeds, new or in place; one whose content the
// disk will not make durable fails with "verify: ", and a new one is never named.
struct Verified {
    const char* name;
    bool inPlace;
    bool flushFails;
};

class VerifiedCopy : public Engine, public ::testing::WithParamInterface<Verified> {};

TEST_P(VerifiedCopy, IsDoneOnlyWhenProven) {
    const Verified& row = GetParam();
    const std::string content = patternBytes(3 * kBlock + 17, 46);
    ASSERT_TRUE(writeFile(file("source"), content));
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(file("target"), std::string(5 * kBlock, 'o')));
    }
    if (row.flushFails)
        platform::faults::failCall(Call::Sync, 1, EIO);
    platform::CopyControl control;
    copyrun::CopyOptions options;
    options.verifyAfterCopy = true;

    const bool copied = row.inPlace
                            ? BlockCopyFile(file("source"), file("target"), options, control)
                            : SystemCopyFile(file("source"), file("target"), options, control);

    EXPECT_EQ(copied, !row.flushFails) << control.failure().reason;
    if (row.flushFails) {
        EXPECT_EQ(control.failure().reason.rfind("verify: the copy could not be written to the "
                                                 "disk: ",
                                                 0),
                  0u)
            << control.failure().reason;
        EXPECT_EQ(entriesOf(folder_.path()),
                  row.inPlace ? (Names{"source", "target"}) : Names{"source"});
    } else {
        EXPECT_TRUE(readFile(file("target")) == content);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySystem, VerifiedCopy,
                         ::testing::Values(Verified{"new target", false, false},
                                           Verified{"in place", true, false},
                                           Verified{"new target, not durable", false, true},
                                           Verified{"in place, not durable", true, true}),
                         rowName<Verified>);

} // namespace

// ---- POSIX only ----
#ifndef _WIN32

using testfiles::keepsUserAttributes;
using testfiles::modeOf;
using testfiles::setMode;
using testfiles::statOf;

namespace {

// A file that reads as zeros for most of its length and has marks at its start and its end.
bool makeSparseFile(const std::string& path, std::int64_t size, const std::string& head,
                    const std::string& tail) {
    if (!writeFile(path, "") || ::truncate(path.c_str(), size) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
                         ::pwrite(fd, tail.data(), tail.size(), size - std::int64_t(tail.size())) ==
                             ssize_t(tail.size());
    return ::close(fd) == 0 && written;
}

bool hasMarks(const std::string& path, std::int64_t size, const std::string& head,
              const std::string& tail) {
    if (statOf(path).st_size != size)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string readHead(head.size(), '\0');
    std::string readTail(tail.size(), '\0');
    const bool read = ::pread(fd, readHead.data(), readHead.size(), 0) == ssize_t(head.size()) &&
                      ::pread(fd, readTail.data(), readTail.size(),
                              size - std::int64_t(tail.size())) == ssize_t(tail.size());
    ::close(fd);
    return read && readHead == head && readTail == tail;
}

// Whether the file system of `folder` has files without a name (O_TMPFILE); where it has
// none, the copy falls back to a hidden temporary name.
bool hasAnonymousFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// The block copy writes whole memory pages of this size; the expected positions below
// are counted in them.
constexpr std::int64_t kPage = 4096;

bool pagesAreOfExpectedSize() {
    return ::sysconf(_SC_PAGESIZE) == kPage;
}

// The seam is process-wide: whatever a test armed must not reach the next one.
struct FaultsCleared {
    ~FaultsCleared() { platform::faults::reset(); }
};

struct NewFile {
    const char* name;
    int size;
    mode_t mode;
};

class SystemCopyToNewTarget : public Engine, public ::testing::WithParamInterface<NewFile> {};

// The new file carries the source's mode (the umask must not narrow it) and its time.
TEST_P(SystemCopyToNewTarget, CarriesModeAndTime) {
    const NewFile& row = GetParam();
    const std::string content = patternBytes(row.size, 7);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(setMode(file("source"), row.mode));
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file("source").c_str(), times, 0), 0);

    const mode_t oldMask = ::umask(022);
    const bool copied = CopyOneFile(file("source"), file("target"));
    ::umask(oldMask);

    ASSERT_TRUE(copied);
    EXPECT_TRUE(readFile(file("target")) == content);
    const struct stat st = statOf(file("target"));
    EXPECT_EQ(st.st_mode & 07777, row.mode);
    EXPECT_EQ(st.st_mtim.tv_sec, time_t(1234567890));
    EXPECT_EQ(st.st_mtim.tv_nsec, long(123456789));
}

INSTANTIATE_TEST_SUITE_P(POSIX, SystemCopyToNewTarget,
                         ::testing::Values(NewFile{"empty, read-only", 0, 0444},
                                           NewFile{"one byte, group-writable", 1, 0664},
                                           NewFile{"several blocks, executable", 7 * kBlock + 3,
                                                   0750}),
                         rowName<NewFile>);

struct Permissions {
    const char* name;
    mode_t sourceMode;
    mode_t targetMode;
    bool targetExists;
    bool succeeds;
};

class PermissionCases : public Engine, public ::testing::WithParamInterface<Permissions> {};

// Root would open any of these files, so the copies run as an unprivileged user, who can
// read the source unless it is 0600 and can write the target unless it is 0444.
TEST_P(PermissionCases, AsAnUnprivilegedUser) {
    const Permissions& row = GetParam();
    testfiles::TempFolder shared(testfiles::TempFolder::Access::Everyone);
    ASSERT_TRUE(shared.isValid());
    const std::string content = patternBytes(2 * kBlock + 3, 9);
    const std::string old = patternBytes(3 * kBlock, 10);
    const std::string source = shared.file("source");
    const std::string target = shared.file("target");
    ASSERT_TRUE(writeFile(source, content));
    ASSERT_TRUE(setMode(source, row.sourceMode));
    if (row.targetExists) {
        ASSERT_TRUE(writeFile(target, old));
        ASSERT_TRUE(setMode(target, row.targetMode));
    }

    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] {
            const bool blockCopy = !row.targetExists || BlockCopyFile(source, target);
            return CopyOneFile(source, target) == row.succeeds &&
                   (!row.targetExists || blockCopy == row.succeeds);
        },
        &error);
    ASSERT_TRUE(childAgrees) << error;

    if (row.succeeds) {
        EXPECT_TRUE(readFile(target) == content);
    } else if (row.targetExists)
        EXPECT_TRUE(readFile(target) == old);
    else
        EXPECT_FALSE(testfiles::exists(target));
    if (row.targetExists) {
        EXPECT_EQ(modeOf(target), row.targetMode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, PermissionCases,
    ::testing::Values(Permissions{"write-protected target", 0644, 0444, true, false},
                      Permissions{"unreadable source over a target", 0600, 0666, true, false},
                      Permissions{"unreadable source to a new target", 0600, 0, false, false},
                      Permissions{"write-protected source to a new target", 0444, 0, false, true},
                      Permissions{"write-protected source over a target", 0444, 0666, true, true}),
    rowName<Permissions>);

// The file system refuses to let the target grow past `limit` bytes. The target already is
// longer than that, so its first `limit` bytes are rewritten before the write past the limit
// fails: the copy fails and the target is not cut, its old tail stays behind the new bytes.
TEST_F(Engine, DiskFullMidwayAtAFileSizeLimitLeavesTargetUncut) {
    const std::int64_t limit = 3 * kBlock + 1234;
    const std::string content = patternBytes(6 * kBlock, 11);
    const std::string old = patternBytes(9 * kBlock, 12);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), old));
    ASSERT_TRUE(writeFile(file("small"), "sound"));
    ASSERT_TRUE(writeFile(file("smallTarget"), "older content"));

    const std::string source = file("source");
    const std::string target = file("target");
    const std::string small = file("small");
    const std::string smallTarget = file("smallTarget");
    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/limit},
        [&] {
            if (CopyOneFile(source, target) || BlockCopyFile(source, target))
                return false;
            return testsupport::liftFileSizeLimit() && CopyOneFile(small, smallTarget);
        },
        &error);
    ASSERT_TRUE(childAgrees) << error;

    const std::string result = readFile(target);
    ASSERT_EQ(result.size(), old.size());
    EXPECT_TRUE(result.substr(0, limit) == content.substr(0, limit));
    EXPECT_TRUE(result.substr(limit) == old.substr(limit));
    EXPECT_EQ(readFile(smallTarget), "sound");
}

// The system copy removes the new file it could not finish, and only that one.
TEST_F(Engine, DiskFullMidwayRemovesNewTarget) {
    const std::string content = patternBytes(6 * kBlock, 13);
    ASSERT_TRUE(writeFile(file("source"), content));
    const std::string source = file("source");
    const std::string target = file("target");
    const std::string fits = file("fits");

    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/2 * kBlock},
        [&] {
            if (CopyOneFile(source, target) || LastCopyFailure() != "File too large")
                return false;
            return testsupport::liftFileSizeLimit() && CopyOneFile(source, fits);
        },
        &error);
    ASSERT_TRUE(childAgrees) << error;
    EXPECT_FALSE(testfiles::exists(target));
    EXPECT_TRUE(readFile(fits) == content);
    EXPECT_EQ(folder_.listing(), "fits source");
}

struct FullDisk {
    const char* name;
    bool targetExists;
    bool hiddenName; // the file system has no anonymous files
};

class DiskFullOnASmallFileSystem : public Engine, public ::testing::WithParamInterface<FullDisk> {};

// A real full disk: a small tmpfs. A new target leaves nothing behind, whichever way it was
// being made. An existing one is not touched at all: the room for the whole source is asked
// for before its first byte is overwritten, so the old content is never half replaced.
TEST_P(DiskFullOnASmallFileSystem, LeavesNothingHalfDone) {
    const FullDisk& row = GetParam();
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    ASSERT_TRUE(makeFolder(file("small")));
    testfiles::SmallFileSystem disk(file("small"), 256 * 1024);
    ASSERT_TRUE(disk.isMounted()) << disk.mountError();
    const std::string content = patternBytes(600 * 1024, 14);
    const std::string old = patternBytes(100 * 1024, 15);
    ASSERT_TRUE(writeFile(file("source"), content));
    if (row.targetExists) {
        ASSERT_TRUE(writeFile(file("small", "target"), old));
    }
    if (row.hiddenName)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);

    EXPECT_FALSE(CopyOneFile(file("source"), file("small", "target")));
    EXPECT_EQ(LastCopyFailure(), "No space left on device");

    if (row.targetExists) {
        EXPECT_TRUE(readFile(file("small", "target")) == old);
        EXPECT_EQ(entriesOf(file("small")), Names{"target"});
    } else {
        EXPECT_EQ(entriesOf(file("small")), Names{});
    }
}

INSTANTIATE_TEST_SUITE_P(POSIX, DiskFullOnASmallFileSystem,
                         ::testing::Values(FullDisk{"new target", false, false},
                                           FullDisk{"new target, hidden name", false, true},
                                           FullDisk{"existing target", true, false}),
                         rowName<FullDisk>);

// A resumed rewrite that fails before its first write (here: no room on the disk) leaves the
// target as the earlier attempt left it, so what that one kept goes on to the next attempt
// rather than making it begin at byte 0.
TEST_F(Engine, ARewriteThatFailsBeforeWritingHandsWhatWasKeptOn) {
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting a small tmpfs needs root (CI runs as root)";
    ASSERT_TRUE(makeFolder(file("small")));
    testfiles::SmallFileSystem disk(file("small"), 256 * 1024);
    ASSERT_TRUE(disk.isMounted()) << disk.mountError();
    const std::string content = patternBytes(600 * 1024, 31);
    const std::int64_t rewritten = 50 * 1024;
    const std::string target = file("small", "target");
    const std::string left =
        content.substr(0, std::size_t(rewritten)) + patternBytes(50 * 1024, 32);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(target, left));
    auto kept = std::make_unique<platform::KeptCopy>();
    kept->inPlace = true;
    kept->target = target;
    kept->bytes = rewritten;
    kept->total = std::int64_t(content.size());
    kept->lengthBefore = std::int64_t(left.size());
    kept->sourceAsCopied = platform::identityOfPath(file("source"));
    kept->targetAsLeft = platform::identityOfPath(target);

    platform::CopyControl control;
    control.keep(std::move(kept));
    EXPECT_FALSE(BlockCopyFile(file("source"), target, copyrun::CopyOptions{}, control));
    EXPECT_EQ(control.failure().reason, "No space left on device");
    EXPECT_TRUE(readFile(target) == left);
    kept = control.takeKept();
    ASSERT_TRUE(kept) << "what the earlier attempt kept was dropped";
    EXPECT_EQ(kept->bytes, rewritten);
}

// A nearly full copy-on-write disk: a small btrfs. Rewriting a block there takes a new one,
// which a reservation does not promise for the blocks the file already has; a source longer
// than the free space is refused before the first byte, and the old content stays whole.
// A source that fits is still rewritten in place.
TEST_F(Engine, RewriteOnANearlyFullCopyOnWriteDisk) {
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting a btrfs image through a loop device needs root (CI runs as root)";
    ASSERT_TRUE(makeFolder(file("btrfs")));
    testfiles::LoopFileSystem disk("btrfs", file("btrfs.img"), file("btrfs"), 128 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.mountError();
    const std::string target = file("btrfs", "target");
    const std::string old(40 << 20, 'o');
    ASSERT_TRUE(writeFile(target, old));
    const std::string source(30 << 20, 'n');
    ASSERT_TRUE(writeFile(file("source"), source));
    ::sync();
    // Less room than the source, yet some: a rewrite would get midway.
    std::int64_t available = testfiles::availableBytes(file("btrfs"));
    const std::int64_t room = 12 << 20;
    if (available > room) {
        const int filler =
            ::open(file("btrfs", "filler").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        EXPECT_EQ(::fallocate(filler, 0, 0, available - room), 0) << std::strerror(errno);
        ::close(filler);
        ::sync();
        available = testfiles::availableBytes(file("btrfs"));
    }
    ASSERT_GT(available, std::int64_t(1) << 20);
    ASSERT_LT(available, static_cast<std::int64_t>(source.size()));

    EXPECT_FALSE(BlockCopyFile(file("source"), target));
    EXPECT_EQ(LastCopyFailure(), "not enough free space to rewrite it in place");
    EXPECT_TRUE(readFile(target) == old);

    const std::string fits(available / 2, 'f');
    ASSERT_TRUE(writeFile(file("fits"), fits));
    EXPECT_TRUE(BlockCopyFile(file("fits"), target));
    EXPECT_TRUE(readFile(target) == fits);
}

// Lengths past 32 bits: the counts of the engine concern single blocks, the positions are
// the files' own. Both copies write real zeros for the hole, so the files go at once. POSIX
// only: the source is a sparse file, which Windows makes only when asked to.
TEST_F(Engine, LargerThan4GiB) {
    const std::int64_t size = (std::int64_t(4) << 30) + 2 * kBlock + 77;
    const std::string head = patternBytes(100, 15);
    const std::string tail = patternBytes(kBlock + 300, 16);
    ASSERT_TRUE(makeSparseFile(file("source"), size, head, tail));

    ASSERT_TRUE(CopyOneFile(file("source"), file("new")));
    const bool newComplete = hasMarks(file("new"), size, head, tail);
    std::filesystem::remove(file("new"));
    EXPECT_TRUE(newComplete);

    ASSERT_TRUE(writeFile(file("existing"), patternBytes(1000, 17)));
    ASSERT_TRUE(BlockCopyFile(file("source"), file("existing")));
    const bool existingComplete = hasMarks(file("existing"), size, head, tail);
    std::filesystem::remove(file("existing"));
    std::filesystem::remove(file("source"));
    EXPECT_TRUE(existingComplete);
}

struct Special {
    const char* name;
    const char* source; // "FIFO", "socket", "file" in the test folder, or an absolute path
    const char* target; // "new": a name that does not exist
};

class SpecialFiles : public Engine, public ::testing::WithParamInterface<Special> {};

// Special files as source or as existing target: every copy fails at once with its reason,
// blocks on nothing and writes nothing into them ("FIFO" and "socket" are made in the test
// folder, "file" is a regular file there, "new" a name that does not exist).
TEST_P(SpecialFiles, FailAtOnce) {
    const std::string source = GetParam().source;
    const std::string target = GetParam().target;
    const std::string content = patternBytes(3 * kBlock, 18); // more than a pipe holds
    ASSERT_TRUE(writeFile(file("file"), content));
    ASSERT_TRUE(testfiles::makeFifo(file("FIFO")));
    testfiles::FifoWatch fifo(file("FIFO"));
    ASSERT_TRUE(fifo.isOpen());
    testfiles::BoundSocket socket(file("socket"));
    ASSERT_TRUE(socket.isBound());
    const Names entriesBefore = entriesOf(folder_.path());
    const std::string from = source[0] == '/' ? source : file(source);
    const std::string to = target[0] == '/' ? target : file(target);
    const bool newTarget = target == "new";

    // In a child with a time limit: a copy that blocks on a FIFO or reads a device for
    // ever must fail the case in seconds, and the file size limit keeps it from filling
    // the disk meanwhile.
    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/1 << 20, /*timeLimitSeconds=*/10},
        [&] {
            const auto failedAsSpecial = [](bool copied) {
                return !copied && LastCopyFailure() == "not a regular file";
            };
            return failedAsSpecial(CopyOneFile(from, to)) &&
                   failedAsSpecial(BlockCopyFile(from, to)) &&
                   (!newTarget || failedAsSpecial(SystemCopyFile(from, to)));
        },
        &error);
    ASSERT_TRUE(childAgrees) << error;

    EXPECT_EQ(fifo.bytesWaiting(), 0);
    EXPECT_TRUE(readFile(file("file")) == content);
    EXPECT_EQ(entriesOf(folder_.path()), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(POSIX, SpecialFiles,
                         ::testing::Values(Special{"FIFO to a new target", "FIFO", "new"},
                                           Special{"FIFO over a file", "FIFO", "file"},
                                           Special{"socket to a new target", "socket", "new"},
                                           Special{"dev null to a new target", "/dev/null", "new"},
                                           Special{"dev zero to a new target", "/dev/zero", "new"},
                                           Special{"dev zero over a file", "/dev/zero", "file"},
                                           Special{"file over a FIFO", "file", "FIFO"},
                                           Special{"file over dev null", "file", "/dev/null"},
                                           Special{"file over dev zero", "file", "/dev/zero"}),
                         rowName<Special>);

struct ProcFile {
    const char* name;
    const char* source;
    bool targetExists;
};

class ProcAndSysFiles : public Engine, public ::testing::WithParamInterface<ProcFile> {};

// Files in /proc and /sys are regular files that claim to be empty: their content is copied.
// On kernels 5.3 to 5.18 the kernel copy answers them with an immediate end, which the copy
// confirms by a read; later kernels refuse the copy between file systems (EXDEV) instead, so
// this case reaches only that refusal there. tst_cli's systemCallFaults holds the immediate
// end through the system-call seam on every kernel.
TEST_P(ProcAndSysFiles, AreCopied) {
    const ProcFile& row = GetParam();
    const std::string content = testfiles::contentOf(row.source).value_or("");
    ASSERT_FALSE(content.empty());
    if (row.targetExists) {
        ASSERT_TRUE(writeFile(file("target"), patternBytes(kBlock, 19)));
    }

    ASSERT_TRUE(CopyOneFile(row.source, file("target")));
    EXPECT_EQ(readFile(file("target")), content);
}

INSTANTIATE_TEST_SUITE_P(POSIX, ProcAndSysFiles,
                         ::testing::Values(ProcFile{"proc to a new target", "/proc/version", false},
                                           ProcFile{"proc over a file", "/proc/version", true},
                                           ProcFile{"sys to a new target",
                                                    "/sys/devices/system/cpu/possible", false}),
                         rowName<ProcFile>);

struct Naming {
    const char* name;
    bool anonymous; // else a hidden temporary name
    bool rename;    // the hidden name renamed without replacing, else linked
    bool intruder;  // a file appears under the target's name meanwhile
    // The kernel lets only root link the anonymous file by its descriptor (before Linux
    // 6.10): the name in /proc serves.
    bool descriptorLinkRefused = false;
};

class NewTarget : public Engine, public ::testing::WithParamInterface<Naming> {};

// The new file has no name in the target folder while it is written, whichever way the file
// system allows, and gets the target's name only when complete, with the source's mode. A
// file that comes under that name meanwhile is never replaced, and nothing is left behind.
TEST_P(NewTarget, NamedOnlyWhenComplete) {
    const Naming& row = GetParam();
    if (!row.anonymous)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    if (!row.anonymous && !row.rename)
        platform::faults::failCall(Call::NoReplaceRename, 1, EINVAL);
    if (row.descriptorLinkRefused)
        platform::faults::failCall(Call::DescriptorLink, 1, ENOENT);
    const std::string content = patternBytes(5 * kBlock, 20);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(setMode(file("source"), 0640));
    ASSERT_TRUE(makeFolder(file("out")));
    const std::string intruderContent = "came meanwhile";

    Names seenDuringCopy;
    bool first = true;
    const bool copied =
        SystemCopyFile(file("source"), file("out", "target"), [&](std::int64_t, std::int64_t) {
            if (!first)
                return;
            first = false;
            seenDuringCopy = entriesOf(file("out"));
            if (row.intruder)
                writeFile(file("out", "target"), intruderContent);
        });

    EXPECT_FALSE(first);
    EXPECT_EQ(std::count(seenDuringCopy.begin(), seenDuringCopy.end(), "target"), 0);
    const bool unnamed = row.anonymous && hasAnonymousFiles(file("out"));
    EXPECT_EQ(seenDuringCopy.size(), unnamed ? 0u : 1u); // the hidden name, if any
    EXPECT_EQ(copied, !row.intruder);
    EXPECT_EQ(entriesOf(file("out")), Names{"target"});
    if (row.intruder) {
        EXPECT_EQ(LastCopyFailure(), "a file appeared under this name during the copy");
        EXPECT_EQ(readFile(file("out", "target")), intruderContent);
    } else {
        EXPECT_TRUE(readFile(file("out", "target")) == content);
        EXPECT_EQ(modeOf(file("out", "target")), mode_t(0640));
    }
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, NewTarget,
    ::testing::Values(Naming{"anonymous file", true, false, false},
                      Naming{"hidden name renamed", false, true, false},
                      Naming{"hidden name linked", false, false, false},
                      Naming{"anonymous file, a file appears", true, false, true},
                      Naming{"hidden name renamed, a file appears", false, true, true},
                      Naming{"hidden name linked, a file appears", false, false, true},
                      Naming{"anonymous file linked through proc", true, false, false, true},
                      Naming{"anonymous file linked through proc, a file appears", true, false,
                             true, true}),
    rowName<Naming>);

// A share whose server has hard links but no rename that refuses to replace (a libfuse 2
// server, tests/support/nolinkfs.py with links): once it has refused such a rename, later
// copies into it are named by a link straight away, and that never replaces either. A file
// that comes under the target's name during the second copy stays as it came.
TEST_F(Engine, AfterARefusedNoReplaceRenameTheNamingStillNeverReplaces) {
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting FUSE without fusermount needs root (CI runs as root)";
    ASSERT_TRUE(makeFolder(file("share")));
    testfiles::FuseFileSystem share(KESTRIN_TEST_SUPPORT_DIR "/nolinkfs.py", file("share"),
                                    {"none"});
    ASSERT_TRUE(share.isMounted()) << share.mountError();
    const std::string content = patternBytes(5 * kBlock, 22);
    ASSERT_TRUE(writeFile(file("source"), content));

    ASSERT_TRUE(SystemCopyFile(file("source"), file("share", "first"), nullptr))
        << LastCopyFailure();
    bool first = true;
    const bool copied =
        SystemCopyFile(file("source"), file("share", "second"), [&](std::int64_t, std::int64_t) {
            if (first)
                writeFile(file("share", "second"), "came meanwhile");
            first = false;
        });

    EXPECT_FALSE(first);
    EXPECT_FALSE(copied);
    EXPECT_EQ(LastCopyFailure(), "a file appeared under this name during the copy");
    EXPECT_TRUE(readFile(file("share", "second")) == "came meanwhile");
    EXPECT_TRUE(readFile(file("share", "first")) == content);
    EXPECT_EQ(entriesOf(file("share")), (Names{"first", "second"}));
}

// A system copy in a forked child, on a file system without anonymous files (as the fault
// seam makes it look), that stops for good after its first piece of data: its hidden file
// written, open and locked. The child's id, or -1.
pid_t startStuckHiddenCopy(const std::string& source, const std::string& target) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
        SystemCopyFile(source, target, [&](std::int64_t, std::int64_t) {
            const char piece = 1;
            if (::write(ends[1], &piece, 1) == 1)
                for (;;)
                    ::pause();
        });
        ::_exit(1);
    }
    ::close(ends[1]);
    char piece = 0;
    const bool written = ::read(ends[0], &piece, 1) == 1;
    ::close(ends[0]);
    return written ? pid : -1;
}

bool killAndReap(pid_t pid) {
    int status = 0;
    return ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, &status, 0) == pid;
}

// A system copy into `target` in a child, where the file system has no anonymous files.
bool hiddenCopyInChild(const std::string& source, const std::string& target) {
    return testsupport::runInChild({}, [&] {
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
        return SystemCopyFile(source, target);
    });
}

// The names in `folder` that begin like a hidden partial file.
Names hiddenFilesIn(const std::string& folder) {
    Names names;
    for (const std::string& name : entriesOf(folder)) {
        if (name.rfind(".kestrin-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

// On a file system without anonymous files a copy killed midway leaves its hidden file.
// A running copy holds its own locked; the next copy into the folder removes the unlocked
// ones, and nothing else.
TEST_F(Engine, LeftoversOfKilledCopiesAreRemoved) {
    const std::string folder = file("leftovers");
    ASSERT_TRUE(makeFolder(folder));
    const std::string source = file("source");
    ASSERT_TRUE(writeFile(source, patternBytes(5 * kBlock, 24)));

    const pid_t running = startStuckHiddenCopy(source, folder + "/running");
    ASSERT_GT(running, 0);
    const Names runningFile = hiddenFilesIn(folder);
    ASSERT_EQ(runningFile.size(), 1u);
    const pid_t killed = startStuckHiddenCopy(source, folder + "/killed");
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(killAndReap(killed));
    ASSERT_EQ(hiddenFilesIn(folder).size(), 2u);

    EXPECT_TRUE(hiddenCopyInChild(source, folder + "/next"));
    EXPECT_EQ(hiddenFilesIn(folder), runningFile);
    ASSERT_TRUE(killAndReap(running));
    EXPECT_TRUE(hiddenCopyInChild(source, folder + "/last"));
    EXPECT_EQ(entriesOf(folder), (Names{"last", "next"}));
}

// What the clean-up of leftovers finds in a folder: a user's own file whose name merely looks
// like one (the old six-letter form matched ".kestrin-backup") stays; only a file that a
// killed copy left there goes.
struct FoundInFolder {
    const char* name;
    const char* file; // the name of a user's file, or nullptr: a killed copy's leftover
    bool removed;
};

class LeftoverCleanUp : public Engine, public ::testing::WithParamInterface<FoundInFolder> {};

TEST_P(LeftoverCleanUp, RemovesOnlyKestrinsOwnFiles) {
    const FoundInFolder& row = GetParam();
    const std::string folder = file("target folder");
    ASSERT_TRUE(makeFolder(folder));
    const std::string source = file("source");
    ASSERT_TRUE(writeFile(source, patternBytes(2 * kBlock, 25)));
    std::string found;
    if (row.file != nullptr) {
        found = row.file;
        ASSERT_TRUE(writeFile(folder + "/" + found, "the user's own"));
    } else {
        const pid_t killed = startStuckHiddenCopy(source, folder + "/killed");
        ASSERT_GT(killed, 0);
        ASSERT_TRUE(killAndReap(killed));
        const Names left = hiddenFilesIn(folder);
        ASSERT_EQ(left.size(), 1u);
        found = left[0];
    }

    EXPECT_TRUE(hiddenCopyInChild(source, folder + "/copied"));

    EXPECT_EQ(testfiles::exists(folder + "/" + found), !row.removed) << found;
    if (row.file != nullptr) {
        EXPECT_EQ(readFile(folder + "/" + found), "the user's own");
    }
    EXPECT_TRUE(readFile(folder + "/copied") == readFile(source));
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, LeftoverCleanUp,
    ::testing::Values(
        FoundInFolder{"a killed copy's file", nullptr, true},
        FoundInFolder{"backup", ".kestrin-backup", false},
        FoundInFolder{"config", ".kestrin-config", false},
        FoundInFolder{"capitals", ".kestrin-ABCDEF", false},
        FoundInFolder{"the old six-letter form", ".kestrin-a1B2c3", false},
        FoundInFolder{"shorter", ".kestrin-abc", false},
        FoundInFolder{"longer", ".kestrin-abcdefg", false},
        FoundInFolder{"no dot", "kestrin-abcdef", false},
        FoundInFolder{"capital K", ".Kestrin-abcdef", false},
        FoundInFolder{"the form in capitals", ".kestrin-partial-0123456789ABCDEF", false},
        FoundInFolder{"the form one digit short", ".kestrin-partial-0123456789abcde", false}),
    rowName<FoundInFolder>);

// Where the file system keeps extended attributes, the name is not enough: a file of the
// very form, made by someone else, lacks the mark and stays.
TEST_F(Engine, LeftoverCleanUpKeepsAFileOfTheFormWithoutTheMark) {
    const std::string folder = file("target folder");
    ASSERT_TRUE(makeFolder(folder));
    if (!keepsUserAttributes(folder))
        GTEST_SKIP() << "this file system keeps no extended attributes: there the name's form "
                        "is the whole mark";
    const std::string lookAlike = folder + "/.kestrin-partial-0123456789abcdef";
    ASSERT_TRUE(writeFile(lookAlike, "the user's own"));
    const std::string source = file("source");
    ASSERT_TRUE(writeFile(source, "new"));

    EXPECT_TRUE(hiddenCopyInChild(source, folder + "/copied"));

    EXPECT_EQ(readFile(lookAlike), "the user's own");
}

struct NamingRoute {
    const char* name;
    bool noReplaceRename; // else the file system refuses it and the file gets a second link
};

class NamedHiddenCopy : public Engine, public ::testing::WithParamInterface<NamingRoute> {};

// The mark proves a hidden file a killed copy's leftover; a complete copy that kept it
// would carry that proof under the user's own name, so it goes before the file is named.
TEST_P(NamedHiddenCopy, CarriesNoPartialMark) {
    const std::string folder = file("target folder");
    ASSERT_TRUE(makeFolder(folder));
    if (!keepsUserAttributes(folder))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    const std::string content = patternBytes(3 * kBlock, 26);
    ASSERT_TRUE(writeFile(file("source"), content));
    platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    if (!GetParam().noReplaceRename)
        platform::faults::failCall(Call::NoReplaceRename, 1, EINVAL);

    ASSERT_TRUE(SystemCopyFile(file("source"), folder + "/copied"));

    EXPECT_TRUE(readFile(folder + "/copied") == content);
    char value[8];
    const ssize_t marked =
        ::getxattr((folder + "/copied").c_str(), "user.kestrin.partial", value, sizeof value);
    const int error = errno;
    EXPECT_LT(marked, 0);
    EXPECT_EQ(error, ENODATA);
    EXPECT_EQ(entriesOf(folder), Names{"copied"});
}

INSTANTIATE_TEST_SUITE_P(POSIX, NamedHiddenCopy,
                         ::testing::Values(NamingRoute{"renamed without replacing", true},
                                           NamingRoute{"linked", false}),
                         rowName<NamingRoute>);

// A file under a lease, as a file server takes one, is no special file: the copy waits for
// the lease to be released, as a plain open does, and then succeeds.
TEST_F(Engine, LeasedSourceIsCopiedOnceReleased) {
    const std::string content = patternBytes(kBlock, 23);
    ASSERT_TRUE(writeFile(file("source"), content));
    const auto oldHandler = ::signal(SIGIO, SIG_IGN); // the holder's notice of the break
    const int holder = ::open(file("source").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::fcntl(holder, F_SETLEASE, F_WRLCK), 0);
    const std::string source = file("source");
    const std::string target = file("target");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        ::_exit(CopyOneFile(source, target) ? 0 : 1);
    // The lease is being broken: the copy's open has come and waits.
    EXPECT_TRUE(testfiles::waitUntil([&] { return ::fcntl(holder, F_GETLEASE) != F_WRLCK; }));
    EXPECT_EQ(::fcntl(holder, F_SETLEASE, F_UNLCK), 0);
    ::close(holder);
    ::signal(SIGIO, oldHandler);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(readFile(target) == content);
}

struct Injected {
    const char* name;
    std::int64_t sourceSize;
    Call call;
    int nth;
    std::int64_t reached;
};

class InjectedFailure : public Engine, public ::testing::WithParamInterface<Injected> {};

// The target's writes reach the system in whole pages, each block's unaligned end held
// back until the next block, the cut or the close. A failure of any of those system calls
// must still fail the copy and leave the target uncut: new bytes exactly up to where the
// system took them, the old content behind them, and no progress report beyond that.
TEST_P(InjectedFailure, LeavesTargetUncut) {
    const Injected& row = GetParam();
    if (!pagesAreOfExpectedSize())
        GTEST_SKIP() << "the positions of this table are counted in pages of 4 KiB";
    const std::string content = patternBytes(row.sourceSize, 18);
    const std::string old = patternBytes(5 * kBlock, 19);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), old));

    FaultsCleared faultsCleared;
    platform::faults::failCall(row.call, row.nth, EIO);
    std::int64_t mostReported = -1;
    const bool copied =
        BlockCopyFile(file("source"), file("target"), [&](std::int64_t bytes, std::int64_t) {
            mostReported = std::max(mostReported, bytes);
        });
    platform::faults::reset();

    EXPECT_FALSE(copied);
    EXPECT_EQ(LastCopyFailure(), std::strerror(EIO));
    const std::string result = readFile(file("target"));
    ASSERT_EQ(result.size(), old.size());
    EXPECT_TRUE(result.substr(0, row.reached) == content.substr(0, row.reached));
    EXPECT_TRUE(result.substr(row.reached) == old.substr(row.reached));
    EXPECT_LE(mostReported, row.reached);

    // Nothing of the failed copy lingers in the next one.
    EXPECT_TRUE(BlockCopyFile(file("source"), file("target")));
    EXPECT_TRUE(readFile(file("target")) == content);
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, InjectedFailure,
    ::testing::Values(
        Injected{"first write: nothing reaches the target", 3 * kBlock, Call::Write, 1, 0},
        Injected{"second write, first block's end held back", 3 * kBlock, Call::Write, 2,
                 15 * kPage},
        Injected{"third write, second block's end held back", 3 * kBlock, Call::Write, 3,
                 31 * kPage},
        Injected{"last bytes sent before the cut", kBlock + 100, Call::Write, 3, 16 * kPage},
        Injected{"source within one page, sent only before the cut", 100, Call::Write, 1, 0},
        Injected{"cut itself, after the last bytes were sent", kBlock + 100, Call::Cut, 1,
                 kBlock + 100}),
    rowName<Injected>);

struct HeldBack {
    const char* name;
    bool sendFails;
};

class CloseOfAPageWiseFile : public Engine, public ::testing::WithParamInterface<HeldBack> {};

// Outside the block copy, a file written in whole pages and closed without a cut: the close
// sends what is held back, and a failure of that send is the close's failure.
TEST_P(CloseOfAPageWiseFile, SendsHeldBackBytes) {
    const bool sendFails = GetParam().sendFails;
    if (!pagesAreOfExpectedSize())
        GTEST_SKIP() << "the positions of this case are counted in pages of 4 KiB";
    const std::string old = patternBytes(3 * kPage, 22);
    const std::string content = patternBytes(kPage + 100, 23);
    ASSERT_TRUE(writeFile(file("target"), old));

    FaultsCleared faultsCleared;
    platform::File target = platform::openExistingForReadWrite(file("target"));
    ASSERT_TRUE(target.isOpen());
    target.writeInWholePages();
    ASSERT_EQ(target.write(content.data(), std::int32_t(content.size())),
              std::int32_t(content.size()));
    ASSERT_EQ(target.heldBack(), std::int32_t(100));
    if (sendFails)
        platform::faults::failCall(Call::Write, 1, ENOSPC);

    EXPECT_EQ(target.close(), !sendFails);
    platform::faults::reset();

    const std::size_t reached = sendFails ? kPage : content.size();
    const std::string result = readFile(file("target"));
    ASSERT_EQ(result.size(), old.size());
    EXPECT_TRUE(result.substr(0, reached) == content.substr(0, reached));
    EXPECT_TRUE(result.substr(reached) == old.substr(reached));
    if (sendFails) {
        EXPECT_EQ(platform::lastFailure(), std::strerror(ENOSPC));
    }
}

INSTANTIATE_TEST_SUITE_P(POSIX, CloseOfAPageWiseFile,
                         ::testing::Values(HeldBack{"sent", false}, HeldBack{"send fails", true}),
                         rowName<HeldBack>);

// A copy broken off, the source changed in its first bytes (same size, same last bytes before
// the break) in a way its identity cannot tell, then the copy tried again with what was kept:
// the target must be the new source, never the old start with the new rest.
struct Mix {
    const char* name;
    bool inPlace;   // an existing target rewritten in place, else a new target
    bool coarse;    // the source on a FUSE folder with FAT's times and a number per name
    bool replaced;  // the new version renamed over the source, else rewritten in place
    int failedRead; // the read that breaks the first attempt off
    std::int64_t size;
};

class MixOfTwoVersions : public Engine, public ::testing::WithParamInterface<Mix> {};

TEST_P(MixOfTwoVersions, IsNeverMade) {
    const Mix& row = GetParam();
    std::unique_ptr<testfiles::FuseFileSystem> share;
    std::string folder = file("here");
    ASSERT_TRUE(makeFolder(folder));
    if (row.coarse) {
        if (!testsupport::runningAsRoot())
            GTEST_SKIP() << "mounting FUSE without fusermount needs root (CI runs as root)";
        folder = file("share");
        ASSERT_TRUE(makeFolder(folder));
        share = std::make_unique<testfiles::FuseFileSystem>(
            KESTRIN_TEST_SUPPORT_DIR "/untrustedfs.py", folder, Names{"coarse"});
        ASSERT_TRUE(share->isMounted()) << share->mountError();
    }
    const std::string source = pathnames::targetPathFor(folder, "f");
    const std::string target = file("out");
    ASSERT_TRUE(writeFile(source, patternBytes(row.size, 31)));
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target, std::string(static_cast<std::size_t>(row.size), 'o')));
    }
    const auto copy = [&](platform::CopyControl& control) {
        return row.inPlace ? BlockCopyFile(source, target, copyrun::CopyOptions{}, control)
                           : SystemCopyFile(source, target, copyrun::CopyOptions{}, control);
    };

    std::unique_ptr<platform::KeptCopy> kept;
    {
        platform::CopyControl control;
        platform::faults::failCall(Call::Read, row.failedRead, EIO);
        ASSERT_FALSE(copy(control));
        kept = control.takeKept();
        ASSERT_TRUE(kept);
        ASSERT_GT(kept->bytes, 2 * platform::kResumeCheckBytes);
    }
    platform::faults::reset();

    namespace fs = std::filesystem;
    std::string newer = readFile(source);
    newer.replace(0, 100, std::string(100, 'N'));
    const fs::file_time_type time = fs::last_write_time(source);
    const std::string written = row.replaced ? pathnames::targetPathFor(folder, "new") : source;
    {
        std::fstream out(written, std::ios::in | std::ios::out | std::ios::binary |
                                      (row.replaced ? std::ios::trunc : std::ios::openmode()));
        out.write(newer.data(), static_cast<std::streamsize>(row.replaced ? newer.size() : 100));
    }
    fs::last_write_time(written, time);
    if (row.replaced) {
        ASSERT_EQ(::rename(written.c_str(), source.c_str()), 0);
    }

    platform::CopyControl control;
    control.keep(std::move(kept));
    ASSERT_TRUE(copy(control)) << LastCopyFailure();
    EXPECT_TRUE(readFile(target) == newer);
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, MixOfTwoVersions,
    ::testing::Values(Mix{"in place, time put back", true, false, false, 7, 10 * kBlock},
                      Mix{"new target, time put back", false, false, false, 2, 20 << 20},
                      Mix{"in place, coarse times", true, true, false, 7, 10 * kBlock},
                      Mix{"new target, coarse times", false, true, false, 20, 4 << 20},
                      Mix{"in place, replaced on a share", true, true, true, 7, 10 * kBlock},
                      Mix{"new target, replaced on a share", false, true, true, 20, 4 << 20}),
    rowName<Mix>);

// A target that stores a wrong byte without a word, or cannot be read back: with verify on the
// copy fails and says where (a new file is never named); without, it is "done", which is what
// verify is for.
struct Proof {
    const char* name;
    const char* mode; // untrustedfs.py's: "flip" or "failread", at byte 100,000
    bool inPlace;
    bool verify;
    const char* reason; // empty: the copy succeeds
};

class ProvenCopy : public Engine, public ::testing::WithParamInterface<Proof> {};

TEST_P(ProvenCopy, FindsWhatTheTargetGotWrong) {
    const Proof& row = GetParam();
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "mounting FUSE without fusermount needs root (CI runs as root)";
    const std::string folder = file("card");
    ASSERT_TRUE(makeFolder(folder));
    testfiles::FuseFileSystem card(KESTRIN_TEST_SUPPORT_DIR "/untrustedfs.py", folder,
                                   Names{row.mode, "100000"});
    ASSERT_TRUE(card.isMounted()) << card.mountError();
    const std::string content = patternBytes(300000, 44);
    ASSERT_TRUE(writeFile(file("source"), content));
    const std::string target = pathnames::targetPathFor(folder, "f");
    if (row.inPlace) {
        ASSERT_TRUE(writeFile(target + ".old", std::string(50, 'o')));
        ASSERT_EQ(::rename((target + ".old").c_str(), target.c_str()), 0);
    }

    platform::CopyControl control;
    copyrun::CopyOptions options;
    options.verifyAfterCopy = row.verify;
    const bool copied = row.inPlace ? BlockCopyFile(file("source"), target, options, control)
                                    : SystemCopyFile(file("source"), target, options, control);

    EXPECT_EQ(copied, *row.reason == '\0');
    EXPECT_EQ(control.failure().reason, row.reason);
    EXPECT_FALSE(control.takeKept()); // the next attempt begins at byte 0
    if (copied || row.inPlace)
        EXPECT_EQ(entriesOf(folder), Names{"f"});
    else
        EXPECT_EQ(entriesOf(folder), Names{}); // never named, nothing left beside
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, ProvenCopy,
    ::testing::Values(Proof{"new target, byte flipped", "flip", false, true,
                            "verify: the copy differs from the source at byte 100,000"},
                      Proof{"in place, byte flipped", "flip", true, true,
                            "verify: the copy differs from the source at byte 100,000"},
                      Proof{"new target, byte flipped, not verified", "flip", false, false, ""},
                      Proof{"in place, byte flipped, not verified", "flip", true, false, ""},
                      Proof{"new target, read back fails", "failread", false, true,
                            "verify: the copy could not be read back: Input/output error"},
                      Proof{"in place, read back fails", "failread", true, true,
                            "verify: the copy could not be read back: Input/output error"}),
    rowName<Proof>);

} // namespace

#endif // POSIX only
