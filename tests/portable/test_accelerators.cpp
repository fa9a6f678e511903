// The accelerator letters' rule without a window: which letter a caption carries, and which
// control a letter goes to, for both windows alike.
#include "core/accelerators.h"
#include "rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Two tables drive two parameterised tests. One feeds a caption to accelerators::mnemonicOf and
// expects its letter in lower case, or NUL when it has none. The other gives
// accelerators::targetFor a letter, a count and two callbacks by index, and expects the index of
// the control that takes the letter, or npos. The rows share no state. Their names end up in the
// test names, so they must differ within a table.
struct MnemonicRow {
    const char* name;
    const char* caption;
    char letter;
};

class Mnemonic : public ::testing::TestWithParam<MnemonicRow> {};

TEST_P(Mnemonic, IsTheLetterAfterASingleAmpersand) {
    EXPECT_EQ(accelerators::mnemonicOf(GetParam().caption), GetParam().letter);
}

// In "A && &B" the doubled ampersand is passed over as a pair, so the third one counts and gives
// 'b'. In the last row the byte after the ampersand is 0xC3, the first of a two-byte UTF-8
// character, which is no letter here.
INSTANTIATE_TEST_SUITE_P(Rows, Mnemonic,
                         ::testing::Values(MnemonicRow{"upper case", "&Stop", 's'},
                                           MnemonicRow{"lower case inside", "Add F&older...", 'o'},
                                           MnemonicRow{"none", "Stop", '\0'},
                                           MnemonicRow{"a plain ampersand is none", "Drag && Drop",
                                                       '\0'},
                                           MnemonicRow{"after a plain ampersand", "A && &B", 'b'},
                                           MnemonicRow{"the first of two", "&Yes &No", 'y'},
                                           MnemonicRow{"at the end", "Stop&", '\0'},
                                           MnemonicRow{"not a letter", "&1 file", '\0'},
                                           MnemonicRow{"not ASCII", "&\xC3\xA9t\xC3\xA9", '\0'}),
                         testfiles::rowName<MnemonicRow>);

// captions and canAct run in parallel, one entry per control, and must have the same length,
// because one index reads both.
struct TargetRow {
    const char* name;
    std::vector<std::string> captions;
    std::vector<bool> canAct;
    char letter;
    std::size_t expected;
};

class Target : public ::testing::TestWithParam<TargetRow> {};

TEST_P(Target, IsTheFirstControlThatCarriesTheLetterAndCanAct) {
    const TargetRow& row = GetParam();
    // The cast makes the callback return a plain bool, whatever type the library's vector<bool>
    // hands out for an element.
    EXPECT_EQ(accelerators::targetFor(
                  row.letter, row.captions.size(), [&](std::size_t i) { return row.captions[i]; },
                  [&](std::size_t i) { return static_cast<bool>(row.canAct[i]); }),
              row.expected);
}

// During a run "&Select Files" and "&Stop" share the S: the first in creation order wins.
INSTANTIATE_TEST_SUITE_P(
    Rows, Target,
    ::testing::Values(
        TargetRow{"the first of two", {"&Select Files", "&Stop"}, {true, true}, 's', 0},
        TargetRow{"the first cannot act", {"&Select Files", "&Stop"}, {false, true}, 's', 1},
        TargetRow{
            "none can act", {"&Select Files", "&Stop"}, {false, false}, 's', accelerators::npos},
        TargetRow{"no caption carries it",
                  {"&Select Files", "&Exit"},
                  {true, true},
                  'x',
                  accelerators::npos},
        TargetRow{"a caption's second letter is no accelerator",
                  {"&Exit", "E&xit"},
                  {true, true},
                  'x',
                  1}),
    testfiles::rowName<TargetRow>);
