// The one rule of whether and where a copy goes on from what an earlier attempt kept, for both
// kinds of copy, on real files: the source and the file that holds the earlier bytes (the
// target itself when rewritten in place, a new target's unfinished file otherwise).
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace {

using platform::kResumeCheckBytes;

constexpr std::int64_t kSourceSize = 4 * kResumeCheckBytes;
constexpr std::int64_t kBroken = 2 * kResumeCheckBytes + 1234; // where the earlier copy broke off

// What differs between the earlier attempt and this one.
enum class Change {
    Nothing,
    NothingKept,
    OtherKind,        // kept by the other kind of copy
    OtherTarget,      // kept for another target path
    SourceChanged,    // the source's identity differs from the one copied
    WrittenChanged,   // the file holding the earlier bytes grew since
    NameTaken,        // the unfinished file's name no longer names it
    LostWrites,       // the file holds less than was written: the last writes never arrived
    LostAndDiffers,   // so, and the byte before the end of what it holds differs
    LostNotPastOld,   // in place: lost writes, and the target no longer than before the rewrite
    NoWrittenFile,    // the copy has no file that holds earlier bytes
    LastByteDiffers,  // the byte just before the offset differs on the two sides
    FirstCheckedByte, // the first byte the check reads differs
    BeforeTheCheck,   // a byte before the checked ones differs: the check cannot see it
    NearTheStart,     // broke off within the first check's length
};

struct Case {
    const char* name;
    bool inPlace;
    Change change;
    bool goesOn; // else from the start
};

// The changes for which the user is told that the source changed since the kept attempt:
// those the source's identity or the bytes read again show, not another copy's kept part or a
// target touched by its size or name.
bool toldAsSourceChanged(Change change) {
    return change == Change::SourceChanged || change == Change::LostAndDiffers ||
           change == Change::LastByteDiffers || change == Change::FirstCheckedByte;
}

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

class ResumeRule : public ::testing::TestWithParam<Case> {
protected:
    // Flips one byte of `path` at `at`.
    static void flipByte(const std::string& path, std::int64_t at) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(at);
        const char c = static_cast<char>(file.get());
        file.seekp(at);
        file.put(static_cast<char>(c ^ 0x5a));
    }

    // The next byte a file delivers from where it stands; -1 at its end.
    static int nextByte(platform::File& file) {
        char c = 0;
        return file.read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
    }

    testfiles::TempFolder folder_;
};

TEST_P(ResumeRule, DecidesWhetherAndWhereTheCopyGoesOn) {
    const Case& row = GetParam();
    const std::int64_t broken = row.change == Change::NearTheStart ? 1000 : kBroken;
    const std::string content = testfiles::patternBytes(kSourceSize, 21);
    const std::string sourcePath = folder_.file("source");
    const std::string writtenPath = folder_.file(row.inPlace ? "target" : "partial");
    ASSERT_TRUE(testfiles::writeFile(sourcePath, content));
    // What the earlier attempt had written; the file holds `broken` bytes of it.
    const bool lost = row.change == Change::LostWrites || row.change == Change::LostAndDiffers ||
                      row.change == Change::LostNotPastOld;
    // In place, the target's old tail stands behind the new bytes, unless the old target was
    // shorter than the new bytes (then the rewrite's last writes were lost); an unfinished file
    // holds only what arrived.
    std::string written = content.substr(0, static_cast<std::size_t>(broken));
    if (row.inPlace && !lost)
        written += std::string(kSourceSize, 'o');
    ASSERT_TRUE(testfiles::writeFile(writtenPath, written));
    if (row.change == Change::LastByteDiffers || row.change == Change::LostAndDiffers)
        flipByte(writtenPath, broken - 1);
    if (row.change == Change::FirstCheckedByte)
        flipByte(writtenPath, broken - kResumeCheckBytes);
    if (row.change == Change::BeforeTheCheck)
        flipByte(writtenPath, broken - kResumeCheckBytes - 1);

    auto kept = std::make_unique<platform::KeptCopy>();
    kept->inPlace = row.change == Change::OtherKind ? !row.inPlace : row.inPlace;
    kept->target = row.change == Change::OtherTarget ? folder_.file("other") : writtenPath;
    kept->bytes = lost ? broken + 5000 : broken;
    if (row.inPlace)
        kept->lengthBefore = row.change == Change::LostNotPastOld ? broken : broken - 3000;
    kept->total = kSourceSize;
    kept->sourceAsCopied = platform::identityOfPath(sourcePath);
    if (row.change == Change::SourceChanged)
        kept->sourceAsCopied.modified += 1;
    kept->targetAsLeft = platform::identityOfPath(writtenPath);
    if (row.change == Change::WrittenChanged) {
        std::ofstream(writtenPath, std::ios::app | std::ios::binary) << 'x';
        written += 'x';
    }

    platform::File source = platform::openForReading(sourcePath);
    platform::File writtenFile = platform::openExistingForReadWrite(writtenPath);
    ASSERT_TRUE(source.isOpen() && writtenFile.isOpen());
    platform::CopyStart start;
    start.inPlace = row.inPlace;
    start.target = writtenPath;
    start.source = &source;
    start.sourceNow = source.identity();
    if (row.change != Change::NoWrittenFile)
        start.written = &writtenFile;
    start.writtenStillNamed = row.change != Change::NameTaken;

    const platform::ResumePoint point =
        platform::resumeOffset(row.change == Change::NothingKept ? nullptr : kept.get(), start);
    const std::int64_t offset = point.offset;
    EXPECT_EQ(point.sourceChanged, toldAsSourceChanged(row.change));

    const std::int64_t expected = row.goesOn ? broken : 0;
    ASSERT_EQ(offset, expected);
    // Both files stand there, whether or not their bytes were compared.
    EXPECT_EQ(nextByte(source), static_cast<unsigned char>(content[std::size_t(expected)]));
    const int writtenNext = expected < std::int64_t(written.size())
                                ? static_cast<unsigned char>(written[std::size_t(expected)])
                                : -1;
    EXPECT_EQ(nextByte(writtenFile), writtenNext);
}

INSTANTIATE_TEST_SUITE_P(
    BothKinds, ResumeRule,
    ::testing::Values(
        Case{"in_place_goes_on", true, Change::Nothing, true},
        Case{"new_target_goes_on", false, Change::Nothing, true},
        Case{"in_place_nothing_kept", true, Change::NothingKept, false},
        Case{"new_target_nothing_kept", false, Change::NothingKept, false},
        Case{"in_place_kept_by_a_new_target", true, Change::OtherKind, false},
        Case{"new_target_kept_in_place", false, Change::OtherKind, false},
        Case{"in_place_other_target", true, Change::OtherTarget, false},
        Case{"new_target_other_target", false, Change::OtherTarget, false},
        Case{"in_place_source_changed", true, Change::SourceChanged, false},
        Case{"new_target_source_changed", false, Change::SourceChanged, false},
        Case{"in_place_target_changed", true, Change::WrittenChanged, false},
        Case{"new_target_partial_grew", false, Change::WrittenChanged, false},
        Case{"new_target_partial_name_taken", false, Change::NameTaken, false},
        Case{"new_target_no_partial", false, Change::NoWrittenFile, false},
        Case{"new_target_partial_lost_its_last_writes", false, Change::LostWrites, true},
        Case{"new_target_partial_lost_writes_and_differs", false, Change::LostAndDiffers, false},
        Case{"in_place_grown_past_its_old_length_lost_its_last_writes", true, Change::LostWrites,
             true},
        Case{"in_place_lost_writes_and_differs", true, Change::LostAndDiffers, false},
        Case{"in_place_lost_writes_within_its_old_length", true, Change::LostNotPastOld, false},
        Case{"in_place_last_byte_differs", true, Change::LastByteDiffers, false},
        Case{"new_target_last_byte_differs", false, Change::LastByteDiffers, false},
        Case{"in_place_first_checked_byte_differs", true, Change::FirstCheckedByte, false},
        Case{"new_target_first_checked_byte_differs", false, Change::FirstCheckedByte, false},
        Case{"in_place_byte_before_the_check_differs", true, Change::BeforeTheCheck, true},
        Case{"in_place_near_the_start", true, Change::NearTheStart, true},
        Case{"new_target_near_the_start", false, Change::NearTheStart, true}),
    testfiles::rowName<Case>);

} // namespace

namespace {

// A rewrite in place whose last writes were lost within the target's old length: the target
// holds the new content up to `arrived`, the old content behind it, and the earlier attempt
// had written up to kept `bytes`.
struct LostCase {
    const char* name;
    std::int64_t synced;    // the kept provenBytes
    std::int64_t oldAgrees; // how many old bytes after `arrived` equal the source's
    std::int64_t flipped;   // a byte of the target changed here, -1: none
    std::int64_t expected;  // where the copy goes on
    bool toldSourceChanged; // as ever when the bytes read again differ and nothing helps
};

constexpr std::int64_t kArrived = 2 * kResumeCheckBytes + 777;
constexpr std::int64_t kWritten = 3 * kResumeCheckBytes + 5;

void PrintTo(const LostCase& row, std::ostream* out) {
    *out << row.name;
}

class LostWritesInPlace : public ::testing::TestWithParam<LostCase> {
protected:
    testfiles::TempFolder folder_;
};

TEST_P(LostWritesInPlace, GoesOnFromTheFirstByteThatDiffersAfterTheSync) {
    const LostCase& row = GetParam();
    const std::string content = testfiles::patternBytes(kSourceSize, 33);
    const std::string sourcePath = folder_.file("source");
    const std::string targetPath = folder_.file("target");
    ASSERT_TRUE(testfiles::writeFile(sourcePath, content));
    // The old target is as long as the source: no length tells where the new content ends.
    std::string target = content.substr(0, std::size_t(kArrived + row.oldAgrees));
    target += std::string(std::size_t(kSourceSize) - target.size(), 'o');
    if (row.flipped >= 0)
        target[std::size_t(row.flipped)] ^= 0x5a;
    ASSERT_TRUE(testfiles::writeFile(targetPath, target));

    platform::KeptCopy kept;
    kept.inPlace = true;
    kept.target = targetPath;
    kept.bytes = kWritten;
    kept.total = kSourceSize;
    kept.lengthBefore = kSourceSize;
    kept.provenBytes = row.synced;
    kept.sourceAsCopied = platform::identityOfPath(sourcePath);
    kept.targetAsLeft = platform::identityOfPath(targetPath);

    platform::File source = platform::openForReading(sourcePath);
    platform::File written = platform::openExistingForReadWrite(targetPath);
    ASSERT_TRUE(source.isOpen() && written.isOpen());
    platform::CopyStart start;
    start.inPlace = true;
    start.target = targetPath;
    start.source = &source;
    start.sourceNow = source.identity();
    start.written = &written;

    const platform::ResumePoint point = platform::resumeOffset(&kept, start);
    EXPECT_EQ(point.offset, row.expected);
    EXPECT_EQ(point.sourceChanged, row.toldSourceChanged);
    // Every byte before the offset is the source's: nothing the copy skips is wrong.
    EXPECT_EQ(target.substr(0, std::size_t(point.offset)),
              content.substr(0, std::size_t(point.offset)));
    char next = 0;
    ASSERT_EQ(source.read(&next, 1), 1);
    EXPECT_EQ(next, content[std::size_t(row.expected)]);
    ASSERT_EQ(written.read(&next, 1), 1);
    EXPECT_EQ(next, target[std::size_t(row.expected)]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LostWritesInPlace,
    ::testing::Values(LostCase{"synced_before_the_lost_writes", kResumeCheckBytes, 0, -1, kArrived,
                               false},
                      LostCase{"synced_at_the_start", 0, 0, -1, kArrived, false},
                      LostCase{"old_bytes_that_agree_are_kept", kResumeCheckBytes, 300, -1,
                               kArrived + 300, false},
                      LostCase{"all_that_was_written_agrees", kResumeCheckBytes,
                               kWritten - kArrived, -1, kWritten, false},
                      LostCase{"never_synced", -1, 0, -1, 0, true},
                      LostCase{"a_byte_before_the_sync_differs", 2 * kResumeCheckBytes, 0,
                               2 * kResumeCheckBytes - 10, 0, true}),
    testfiles::rowName<LostCase>);

} // namespace
