// The window's text conversions under the code pages a user's system may have: the flags an
// exact conversion gives the system for each, and the names that convert exactly or not.
#include "win32/widetext.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

struct CodePageFlags {
    const char* name;
    unsigned codePage;
    unsigned long flags;
};

class ExactNarrowing : public ::testing::TestWithParam<CodePageFlags> {};

// Wine accepts WC_ERR_INVALID_CHARS for every code page and the strict way back hides a wrong
// flag there; Windows without the UTF-8 code page would refuse every name with it.
TEST_P(ExactNarrowing, GivesEachCodePageTheFlagsItTakes) {
    const CodePageFlags& row = GetParam();
    EXPECT_EQ(widetext::exactNarrowingFlags(row.codePage), row.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExactNarrowing,
    ::testing::Values(CodePageFlags{"UTF_8", CP_UTF8, WC_ERR_INVALID_CHARS},
                      CodePageFlags{"Western_1252", 1252, WC_NO_BEST_FIT_CHARS},
                      CodePageFlags{"Japanese_932", 932, WC_NO_BEST_FIT_CHARS},
                      CodePageFlags{"Cyrillic_1251", 1251, WC_NO_BEST_FIT_CHARS},
                      CodePageFlags{"Simplified_Chinese_936", 936, WC_NO_BEST_FIT_CHARS}),
    [](const ::testing::TestParamInfo<CodePageFlags>& row) { return std::string(row.param.name); });

// CP_ACP, whichever code page the test runs under: that code page's flags.
TEST(ExactNarrowing, TheProcessCodePageGetsItsOwnFlags) {
    const unsigned long expected =
        GetACP() == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    EXPECT_EQ(widetext::exactNarrowingFlags(CP_ACP), expected);
}

struct Narrowed {
    const char* name;
    unsigned codePage;
    const wchar_t* wide;
    bool exact;
};

class NarrowExactly : public ::testing::TestWithParam<Narrowed> {};

// A name either converts to exactly itself or is refused: never a look-alike.
TEST_P(NarrowExactly, RefusesLookAlikes) {
    const Narrowed& row = GetParam();
    std::string text;
    EXPECT_EQ(widetext::narrowExactly(row.codePage, row.wide, &text), row.exact);
    if (row.exact) {
        EXPECT_EQ(widetext::wideFrom(row.codePage, text, MB_ERR_INVALID_CHARS), row.wide);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NarrowExactly,
    ::testing::Values(Narrowed{"ascii_1252", 1252, L"plain.txt", true},
                      Narrowed{"e_acute_1252", 1252, L"caf\u00e9.txt", true},
                      // A fullwidth letter's best fit would be "a".
                      Narrowed{"fullwidth_letter_1252", 1252, L"\uff41.txt", false},
                      Narrowed{"fullwidth_letter_932", 932, L"\uff41.txt", true},
                      Narrowed{"greek_1252", 1252, L"\u03b1.txt", false},
                      Narrowed{"greek_utf8", CP_UTF8, L"\u03b1.txt", true},
                      Narrowed{"lone_surrogate_utf8", CP_UTF8, L"\xd800.txt", false}),
    [](const ::testing::TestParamInfo<Narrowed>& row) { return std::string(row.param.name); });

} // namespace
