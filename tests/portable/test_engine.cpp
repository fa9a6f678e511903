// The copy engine on real files, the same cases on every system: the block copy's sizes
// around its block boundary, the cut, the target's identity, the system copy for new
// targets, and failures (through the fault seam where a real disk cannot be made to fail).
#include "core/doKestrinUnit.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

using testfiles::patternBytes;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

constexpr std::int64_t kBlock = 65535;

class Engine : public ::testing::Test {
protected:
    void TearDown() override { platform::faults::reset(); }

    std::string file(const std::string& name) const { return folder_.file(name); }

    testfiles::TempFolder folder_;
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

// An existing target is rewritten in place: a second name of the same file (a hard link)
// sees the new content, which a new file under the target's name would not give it.
TEST_F(Engine, ExistingTargetKeepsItsIdentity) {
    const std::string content = patternBytes(2 * kBlock + 9, 5);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), patternBytes(4 * kBlock, 6)));
    std::filesystem::create_hard_link(file("target"), file("second name"));

    ASSERT_TRUE(CopyOneFile(file("source"), file("target")));

    EXPECT_TRUE(readFile(file("second name")) == content);
}

TEST_F(Engine, FileCopiedOntoItselfKeepsItsContent) {
    const std::string content = patternBytes(2 * kBlock + 1, 7);
    ASSERT_TRUE(writeFile(file("same"), content));
    ASSERT_TRUE(CopyOneFile(file("same"), file("same")));
    EXPECT_TRUE(readFile(file("same")) == content);
}

TEST_F(Engine, IsExistingFileTellsFilesFromFoldersAndNothing) {
    ASSERT_TRUE(writeFile(file("a file"), "x"));
    std::filesystem::create_directory(file("a folder"));
    EXPECT_TRUE(IsExistingFile(file("a file")));
    EXPECT_FALSE(IsExistingFile(file("a folder")));
    EXPECT_FALSE(IsExistingFile(file("nothing")));
    EXPECT_FALSE(IsExistingFile(folder_.path()));
}

TEST_F(Engine, MissingSourceFailsAndLeavesTheTarget) {
    ASSERT_TRUE(writeFile(file("target"), "keep me"));
    EXPECT_FALSE(CopyOneFile(file("missing"), file("target")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_EQ(readFile(file("target")), "keep me");
}

TEST_F(Engine, MissingSourceMakesNoNewTarget) {
    EXPECT_FALSE(CopyOneFile(file("missing"), file("target")));
    EXPECT_FALSE(testfiles::exists(file("target")));
}

TEST_F(Engine, MissingTargetFolderFails) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    EXPECT_FALSE(CopyOneFile(file("source"), folder_.file("no folder") + "/target"));
    EXPECT_FALSE(LastCopyFailure().empty());
}

// A copy abandoned by its caller (a window that went away during it) never gives its file
// the target's name, and leaves nothing beside it.
TEST_F(Engine, AnAbandonedSystemCopyNamesNothing) {
    std::filesystem::create_directory(file("in"));
    std::filesystem::create_directory(file("out"));
    ASSERT_TRUE(writeFile(folder_.file("in/source"), patternBytes(3 * kBlock, 7)));
    std::atomic<bool> abandoned{true};
    platform::abandonCopiesWhen(&abandoned);
    const bool copied = SystemCopyFile(folder_.file("in/source"), folder_.file("out/target"));
    const std::string reason = LastCopyFailure();
    platform::abandonCopiesWhen(nullptr);
    EXPECT_FALSE(copied);
    EXPECT_EQ(reason, platform::kCopyAbandoned);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.file("out")));
    // With the flag down again, copies run to their end.
    abandoned = false;
    EXPECT_TRUE(SystemCopyFile(folder_.file("in/source"), folder_.file("out/target")));
}

TEST_F(Engine, TargetNamingAFolderFails) {
    ASSERT_TRUE(writeFile(file("source"), "content"));
    std::filesystem::create_directory(file("folder"));
    EXPECT_FALSE(CopyOneFile(file("source"), file("folder")));
    EXPECT_TRUE(std::filesystem::is_directory(file("folder")));
    EXPECT_EQ(folder_.listing(), "folder source");
}

TEST_F(Engine, SourceNamingAFolderFails) {
    std::filesystem::create_directory(file("folder"));
    ASSERT_TRUE(writeFile(file("target"), "keep me"));
    EXPECT_FALSE(CopyOneFile(file("folder"), file("target")));
    EXPECT_EQ(readFile(file("target")), "keep me");
}

// A write that fails midway stops the copy: what reached the disk stays, the old tail behind
// it too, and the target is not cut. The reason is the system's wording of a full disk. The
// next copy of a sound pair succeeds: nothing of the failure is kept.
TEST_F(Engine, DiskFullMidwayLeavesTheTargetUncut) {
    const std::string content = patternBytes(3 * kBlock, 8);
    const std::string old = patternBytes(5 * kBlock, 9);
    ASSERT_TRUE(writeFile(file("source"), content));
    ASSERT_TRUE(writeFile(file("target"), old));

    platform::faults::failCall(platform::faults::Call::Write, 2, ENOSPC);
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

class FailingStep : public Engine, public ::testing::WithParamInterface<platform::faults::Call> {};

// All bytes were written, but the cut or the close failed: the copy must not count.
TEST_P(FailingStep, AfterTheDataFailsTheCopy) {
    ASSERT_TRUE(writeFile(file("source"), patternBytes(kBlock + 5, 10)));
    ASSERT_TRUE(writeFile(file("target"), patternBytes(3 * kBlock, 11)));
    platform::faults::failCall(GetParam(), 1, EIO);
    EXPECT_FALSE(BlockCopyFile(file("source"), file("target")));
    EXPECT_FALSE(LastCopyFailure().empty());
}

INSTANTIATE_TEST_SUITE_P(CutOrClose, FailingStep,
                         ::testing::Values(platform::faults::Call::Cut,
                                           platform::faults::Call::Close));

} // namespace
