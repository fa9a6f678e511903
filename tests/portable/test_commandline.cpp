// The command-line rules as pure functions: the Windows splitting, the silent switch, the
// start plan and the exact bytes of the texts.
#include "core/commandline.h"
#include "core/platform/files.h"
#include "rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commandline::StartAction;
using Words = std::vector<std::string>;

namespace {

// The line is a std::string, not a char pointer, so that a row can hold a NUL byte. The words
// include the program name, as the splitting does not set it apart.
struct Split {
    const char* name;
    std::string line;
    Words words;
};

class SplitsWindowsCommandLine : public ::testing::TestWithParam<Split> {};

TEST_P(SplitsWindowsCommandLine, IntoWords) {
    EXPECT_EQ(commandline::splitWindowsCommandLine(GetParam().line), GetParam().words);
}

// A quote only switches between quoted and unquoted and never ends a word, so C:\"Program
// Files"\x.txt stays one word. A backslash escapes nothing: in "C:\some dir\" the last quote
// closes the word, where the Windows runtime's own rule would read a literal quote. A word that
// ends up empty is dropped. Some literals are cut after a hex escape, since "\x01a" would be read
// as the one byte 0x1A. The NUL row needs its explicit length of 7, or the string would already
// end after the "a".
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitsWindowsCommandLine,
    ::testing::Values(
        Split{"program only", "kestrin.exe", {"kestrin.exe"}}, Split{"empty line", "", {}},
        Split{"only blanks", "  \t ", {}},
        Split{"plain words", "kestrin a.txt b.txt -s", {"kestrin", "a.txt", "b.txt", "-s"}},
        Split{"runs of separators count once", "  kestrin \t\t a   b  ", {"kestrin", "a", "b"}},
        Split{"control characters separate",
              "kestrin\x01"
              "a\x1f"
              "b\rc\nd",
              {"kestrin", "a", "b", "c", "d"}},
        Split{"quoted program name",
              "\"C:\\Program Files\\kestrin.exe\" x",
              {"C:\\Program Files\\kestrin.exe", "x"}},
        Split{"quotes keep blanks and tabs, and are dropped",
              "k \"my file.txt\" \"a\tb\"",
              {"k", "my file.txt", "a\tb"}},
        Split{"quoted and unquoted stretches join",
              "k C:\\\"Program Files\"\\x.txt",
              {"k", "C:\\Program Files\\x.txt"}},
        Split{"backslash before a quote is ordinary",
              "k \"C:\\some dir\\\" next",
              {"k", "C:\\some dir\\", "next"}},
        Split{"unclosed quote runs to the end", "k \"a b  c", {"k", "a b  c"}},
        Split{
            "empty quoted word skipped, numbering goes on", "k \"\" src dst", {"k", "src", "dst"}},
        Split{"several empty quoted words skipped", "k \"\"  \"\"\t\"\" src", {"k", "src"}},
        Split{"empty pair joined to a word", "k \"\"src a\"\"b", {"k", "src", "ab"}},
        Split{"empty words at the end", "k a \"\" \"\"", {"k", "a"}},
        Split{"lone quote at the end", "k a \"", {"k", "a"}},
        Split{"quoted blank is a word", "k \" \" a", {"k", " ", "a"}},
        Split{"bytes above 127 are word characters",
              "k \xe4\xf6\xfc.txt \xa0x",
              {"k", "\xe4\xf6\xfc.txt", "\xa0x"}},
        Split{"NUL ends the line", std::string("k a\0b c", 7), {"k", "a"}}),
    testfiles::rowName<Split>);

struct Switch {
    const char* name;
    const char* argument;
    bool silent;
};

class RecognisesSilentSwitch : public ::testing::TestWithParam<Switch> {};

TEST_P(RecognisesSilentSwitch, ByItsFirstTwoCharacters) {
    EXPECT_EQ(commandline::isSilentSwitch(GetParam().argument), GetParam().silent);
}

// Only the first two characters count, and only the small s: "-s/some/file" is a switch, "-S" is
// not. "-" and the empty argument are too short to match and must not be read past their end.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecognisesSilentSwitch,
    ::testing::Values(Switch{"minus s", "-s", true}, Switch{"slash s", "/s", true},
                      Switch{"minus silent", "-silent", true}, Switch{"slash sx", "/sx", true},
                      Switch{"minus s followed by a path", "-s/some/file", true},
                      Switch{"minus capital S", "-S", false},
                      Switch{"slash capital S", "/S", false}, Switch{"minus alone", "-", false},
                      Switch{"empty", "", false}, Switch{"s", "s", false},
                      Switch{"two minus s", "--s", false}, Switch{"blank before", " -s", false},
                      Switch{"backslash s", "\\s", false}),
    testfiles::rowName<Switch>);

// The count of 6 takes in the program name, which is left out of the result. The three empty
// arguments go too, which leaves "a b" and "c".
TEST(CommandLine, DropsEmptyArgumentsFromVector) {
    const char* const argv[] = {"/usr/bin/kestrin", "", "a b", "", "c", "", nullptr};
    EXPECT_EQ(commandline::argumentsFrom(6, argv), (Words{"a b", "c"}));
    const char* const onlyProgram[] = {"kestrin", nullptr};
    EXPECT_EQ(commandline::argumentsFrom(1, onlyProgram), Words{});
    // With a count of 0 there is not even a program name to skip, and the null array must not be
    // read.
    EXPECT_EQ(commandline::argumentsFrom(0, nullptr), Words{});
}

// Sources and target are written as words here, while the plan holds indexes into the arguments;
// the test translates. For rows that neither copy nor refuse, target and intoFolder are not
// compared. verify comes last with a default, so that only the rows about it need to name it.
struct Plan {
    const char* name;
    Words arguments;
    int folderAt; // the argument that names an existing folder, or -1
    StartAction action;
    bool silent;
    Words sources;
    std::string target;
    bool intoFolder;
    bool verify = false;
};

class PlansStart : public ::testing::TestWithParam<Plan> {};

TEST_P(PlansStart, FromTheArguments) {
    const Plan& row = GetParam();
    // Collects each index that planStart asks about, so that the test can check not only the
    // answer but also which names would have been looked up on the disk.
    std::vector<std::size_t> asked;
    // The callback takes the disk's place: it says "folder" for the one index in folderAt. With -1
    // no index matches, so no argument is a folder.
    const commandline::StartPlan plan =
        commandline::planStart(row.arguments, [&](std::size_t argument) {
            asked.push_back(argument);
            return static_cast<int>(argument) == row.folderAt;
        });
    EXPECT_EQ(plan.action, row.action);
    EXPECT_EQ(plan.silent, row.silent);
    Words sources;
    for (const std::size_t source : plan.sources)
        sources.push_back(row.arguments.at(source));
    EXPECT_EQ(sources, row.sources);
    if (row.action == StartAction::CommandLineCopy || row.action == StartAction::Refused) {
        // at() throws for an index out of range, so a wrong target fails the test instead of
        // reading past the arguments. A refused plan still has its target, for the message to
        // name.
        EXPECT_EQ(row.arguments.at(plan.target), row.target);
        EXPECT_EQ(plan.intoFolder, row.intoFolder);
        // Only the name that would be the target is looked at on the disk.
        EXPECT_EQ(asked, std::vector<std::size_t>{plan.target});
    } else {
        // With no argument or a single one there is no target, so nothing may be looked up.
        EXPECT_TRUE(asked.empty());
    }
    EXPECT_EQ(plan.verify, row.verify);
}

const StartAction kCopy = StartAction::CommandLineCopy;
const StartAction kRefused = StartAction::Refused;

// Switches are taken off the end only while two names remain. {"a", "b", "-s"} loses its "-s" and
// copies a to b. {"a", "-sfile"} has nothing to spare, so "-sfile" is the target and yet makes the
// run silent. {"-s", "a", "/s"} loses only "/s", which leaves "-s" as a source. With more than two
// names left the last must be a folder; otherwise the plan is refused and its sources stay empty.
// The verify switch has to match as a whole: "-vx" is a name. A "-v" among just two arguments is a
// name too and turns nothing on.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlansStart,
    ::testing::Values(
        Plan{"none", {}, -1, StartAction::OpenWindow, false, {}, "", false},
        Plan{"one silent", {"-s"}, -1, StartAction::EndAtOnce, true, {}, "", false},
        Plan{"one slash sfoo", {"/sfoo"}, -1, StartAction::EndAtOnce, true, {}, "", false},
        Plan{"one other", {"file.txt"}, -1, StartAction::UsageThenWindow, false, {}, "", false},
        Plan{"one minus capital S", {"-S"}, -1, StartAction::UsageThenWindow, false, {}, "", false},
        Plan{"two", {"a", "b"}, -1, kCopy, false, {"a"}, "b", false},
        Plan{"two, second a folder", {"a", "d"}, 1, kCopy, false, {"a"}, "d", true},
        Plan{"switch last", {"a", "b", "-s"}, -1, kCopy, true, {"a"}, "b", false},
        Plan{"switch last, into a folder", {"a", "d", "-s"}, 1, kCopy, true, {"a"}, "d", true},
        Plan{"minus capital S last is a name",
             {"a", "b", "-S"},
             -1,
             kRefused,
             false,
             {},
             "-S",
             false},
        Plan{"minus capital S folder last",
             {"a", "b", "-S"},
             2,
             kCopy,
             false,
             {"a", "b"},
             "-S",
             true},
        // Taking "a" and "-s" as source and target would overwrite a name given as a source.
        Plan{"switch in the middle", {"a", "-s", "c"}, -1, kRefused, false, {}, "c", false},
        Plan{"switch first, last plain", {"-s", "a", "b"}, -1, kRefused, false, {}, "b", false},
        Plan{"switch first and last", {"-s", "a", "/s"}, -1, kCopy, true, {"-s"}, "a", false},
        Plan{
            "target begins with minus s", {"a", "-sfile"}, -1, kCopy, true, {"a"}, "-sfile", false},
        Plan{"three names, first a folder", {"d", "a", "b"}, 0, kRefused, false, {}, "b", false},
        Plan{"three names into a folder", {"a", "b", "d"}, 2, kCopy, false, {"a", "b"}, "d", true},
        Plan{"four, last decides", {"a", "b", "-s", "d"}, -1, kRefused, false, {}, "d", false},
        Plan{"five, silent last",
             {"a", "b", "c", "d", "-silent"},
             -1,
             kRefused,
             true,
             {},
             "d",
             false},
        Plan{"five into a folder, silent last",
             {"a", "b", "c", "d", "-silent"},
             3,
             kCopy,
             true,
             {"a", "b", "c"},
             "d",
             true},
        Plan{"verify", {"a", "b", "-v"}, -1, kCopy, false, {"a"}, "b", false, true},
        Plan{"slash verify", {"a", "b", "/v"}, -1, kCopy, false, {"a"}, "b", false, true},
        Plan{"verify, then silent",
             {"a", "b", "-v", "-s"},
             -1,
             kCopy,
             true,
             {"a"},
             "b",
             false,
             true},
        // The silent switch stays the last argument's rule; before the verify switch it is no
        // name either.
        Plan{"silent, then verify",
             {"a", "b", "-s", "/v"},
             -1,
             kCopy,
             false,
             {"a"},
             "b",
             false,
             true},
        Plan{"verify into a folder",
             {"a", "b", "d", "-v"},
             2,
             kCopy,
             false,
             {"a", "b"},
             "d",
             true,
             true},
        Plan{"verify as the first name", {"-v", "b"}, -1, kCopy, false, {"-v"}, "b", false},
        Plan{"verify as the second of two", {"a", "-v"}, -1, kCopy, false, {"a"}, "-v", false},
        Plan{"verify in the middle is a name",
             {"a", "-v", "d"},
             2,
             kCopy,
             false,
             {"a", "-v"},
             "d",
             true},
        Plan{"minus vx is a name", {"a", "b", "-vx"}, -1, kRefused, false, {}, "-vx", false},
        Plan{"names kept as given",
             {" my file ", "dir/*.txt"},
             -1,
             kCopy,
             false,
             {" my file "},
             "dir/*.txt",
             false}),
    testfiles::rowName<Plan>);

TEST(CommandLine, CopiesIntoAFolderKeepTheirNames) {
    const char sep = platform::kFolderSeparator;
    const std::string folder = std::string("nas") + sep;
    // The plan below points into this list by index: 0 and 1 are the sources, 2 and 3 the same
    // folder without and with a separator at its end.
    const Words names{std::string("photos") + sep + "a.jpg", "b.jpg", "nas", folder};
    commandline::StartPlan plan;
    plan.action = StartAction::CommandLineCopy;
    plan.sources = {0, 1};
    plan.intoFolder = true;
    // Target 2 is "nas" and needs a separator added, target 3 already ends in one. Both must give
    // the same paths, and "photos" must not show up in them, as only the last part of a source's
    // name is kept.
    for (const std::size_t target : {std::size_t{2}, std::size_t{3}}) {
        plan.target = target;
        const std::vector<commandline::PlannedCopy> copies = commandline::copiesOf(plan, names);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0].source, names[0]);
        // One separator, whether the folder was given with one or not.
        EXPECT_EQ(copies[0].target, folder + "a.jpg");
        EXPECT_EQ(copies[1].target, folder + "b.jpg");
    }
    // For a copy to a file name the target is taken as it stands: "b.jpg" gets neither a folder
    // nor the source's name added.
    plan.intoFolder = false;
    plan.sources = {0};
    plan.target = 1;
    const std::vector<commandline::PlannedCopy> single = commandline::copiesOf(plan, names);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].target, "b.jpg");
}

TEST(CommandLine, SuccessTextBytes) {
    EXPECT_EQ(commandline::successText("/a/src.txt", "dst dir/t.txt"),
              "OK !\x0a\x0d\x0a\x0d/a/src.txt --> dst dir/t.txt");
    // The literal is cut before "a" because a hex escape takes in as many hex digits as follow:
    // "\x0da" would be one escape and not a CR and a letter.
    EXPECT_EQ(commandline::successText("a", "b", true), "OK !\x0a\x0d\x0a\x0d"
                                                        "a --> b\x0a\x0d\x0a\x0dverified");
    EXPECT_EQ(std::string(commandline::kSuccessCaption), "Success");
}

TEST(CommandLine, ErrorTextBytes) {
    EXPECT_EQ(commandline::errorText("missing", "/t/x"), "Error copying missing to /t/x");
    EXPECT_EQ(std::string(commandline::kErrorCaption), "Error");
}

TEST(CommandLine, UsageTextBytes) {
    // Each break is LF and then CR, the reverse of the usual Windows order, and consoleText looks
    // for just this pair. The last line ends in a blank and has no break after it.
    const std::string expected =
        "To use the commandline use:\x0a\x0d"
        "\x0a\x0d"
        "kestrin sourcefile targetfile [-s]\x0a\x0d"
        "\x0a\x0d"
        "sourcefile  \x09- your file to copy (including path)\x0a\x0d"
        "targetfile  \x09- name of your targetfile (including path)\x0a\x0d"
        "-s(ilence)  \x09- disable Messages\x0a\x0d"
        "\x0a\x0d"
        "STOP: Do NOT use wildcards (? or *) ! ";
    EXPECT_EQ(commandline::usageText(), expected);
    EXPECT_EQ(std::string(commandline::kUsageCaption), "Parameter mismatch");
}

struct Console {
    const char* name;
    std::string message;
    std::string shown;
};

class ConsoleText : public ::testing::TestWithParam<Console> {};

TEST_P(ConsoleText, TurnsLineBreaksIntoNewlines) {
    EXPECT_EQ(commandline::consoleText(GetParam().message), GetParam().shown);
}

// Only LF directly followed by CR becomes one newline, and one more newline is added at the end.
// So "a\n\r" gives two newlines, one from the pair and one added. In "c\r\nd" the LF is followed
// by "d", so CR and LF both stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleText,
    ::testing::Values(Console{"success", commandline::successText("a", "b"), "OK !\n\na --> b\n"},
                      Console{"one line", "Error copying a to b", "Error copying a to b\n"},
                      Console{"lone CR and LF kept", "a\rb\nc\r\nd", "a\rb\nc\r\nd\n"},
                      Console{"break at the end", "a\n\r", "a\n\n"}),
    testfiles::rowName<Console>);

} // namespace
