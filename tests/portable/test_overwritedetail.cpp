// The line under the overwrite question: sizes in the unit a file manager would use, the
// locale's own digits and times, and the two files as they are on the disk.
#include "core/overwritedetail.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#ifndef _WIN32
#include <sys/time.h>
#endif

using overwritedetail::Facts;
using overwritedetail::FileFacts;

namespace {

// A locale that writes its decimals after a comma and its times as a plain count, so that
// what comes from the locale shows apart from what the line itself adds.
overwritedetail::LocaleFormat commaLocale() {
    overwritedetail::LocaleFormat format;
    format.number = [](double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string shown = text;
        const std::size_t point = shown.find('.');
        if (point != std::string::npos)
            shown[point] = ',';
        return shown;
    };
    format.dateTime = [](std::int64_t seconds) { return "<" + std::to_string(seconds) + ">"; };
    return format;
}

struct Size {
    const char* name;
    std::int64_t bytes;
    std::string shown;
};

class SizeText : public ::testing::TestWithParam<Size> {};

TEST_P(SizeText, InTheUnitThatReadsBest) {
    EXPECT_EQ(overwritedetail::sizeText(GetParam().bytes, commaLocale()), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SizeText,
    ::testing::Values(
        Size{"empty", 0, "0 bytes"}, Size{"one byte", 1, "1 byte"},
        Size{"below a KB", 1023, "1023 bytes"}, Size{"one KB", 1024, "1,0 KB"},
        Size{"just below a tenth of a MB", 104857, "102,4 KB"},
        Size{"a tenth of a MB", 104858, "0,1 MB"}, Size{"600 KB", 600 * 1024, "0,6 MB"},
        Size{"4 MB and a little", 4 * 1024 * 1024 + 1000, "4,0 MB"},
        Size{"a photo", 2688935, "2,6 MB"}, Size{"5 GB", 5LL * 1024 * 1024 * 1024, "5,0 GB"},
        Size{"past the largest unit", 2000LL * 1024 * 1024 * 1024 * 1024, "2000,0 TB"}),
    testfiles::rowName<Size>);

TEST(OverwriteDetail, TellsTheExistingFileFirstThenTheNewOne) {
    const Facts facts{FileFacts{true, 600 * 1024, 1493821320},
                      FileFacts{true, 4 * 1024 * 1024, 1722503400}};
    EXPECT_EQ(overwritedetail::detailText(facts, commaLocale()),
              "Existing: 0,6 MB, <1493821320> \xe2\x80\x94 New: 4,0 MB, <1722503400>");
}

TEST(OverwriteDetail, AFileThatCannotBeToldShowsAsUnknown) {
    const Facts facts{FileFacts{}, FileFacts{true, 3, 0}};
    EXPECT_EQ(overwritedetail::detailText(facts, commaLocale()),
              "Existing: ? \xe2\x80\x94 New: 3 bytes, <0>");
}

TEST(OverwriteDetail, FactsAreTheFilesOnTheDisk) {
    testfiles::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string source = folder.file("new.jpg");
    const std::string target = folder.file("old.jpg");
    ASSERT_TRUE(testfiles::writeFile(source, std::string(5000, 'n')));
    ASSERT_TRUE(testfiles::writeFile(target, std::string(70, 'o')));
#ifndef _WIN32
    const struct timeval old[2] = {{1493821320, 500000}, {1493821320, 500000}};
    const struct timeval recent[2] = {{1722503400, 0}, {1722503400, 0}};
    ASSERT_EQ(::utimes(target.c_str(), old), 0);
    ASSERT_EQ(::utimes(source.c_str(), recent), 0);
#endif

    const Facts facts = overwritedetail::factsOf(source, target);
    EXPECT_TRUE(facts.existing.known);
    EXPECT_EQ(facts.existing.size, 70);
    EXPECT_TRUE(facts.incoming.known);
    EXPECT_EQ(facts.incoming.size, 5000);
#ifndef _WIN32
    EXPECT_EQ(facts.existing.modified, 1493821320); // whole seconds, the fraction dropped
    EXPECT_EQ(facts.incoming.modified, 1722503400);
#else
    // Just written: within a day of the test's own clock, not four centuries off.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LT(std::llabs(facts.incoming.modified - now), 86400);
#endif

    const Facts missing = overwritedetail::factsOf(folder.file("gone"), target);
    EXPECT_FALSE(missing.incoming.known);
}

} // namespace
