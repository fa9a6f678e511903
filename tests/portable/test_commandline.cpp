// The command-line rules as pure functions: the Windows splitting, the silent switch, the
// start plan and the exact bytes of the texts.
#include "core/commandline.h"
#include "rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commandline::StartAction;
using Words = std::vector<std::string>;

namespace {

struct Split {
    const char* name;
    std::string line;
    Words words;
};

class SplitsWindowsCommandLine : public ::testing::TestWithParam<Split> {};

TEST_P(SplitsWindowsCommandLine, IntoWords) {
    EXPECT_EQ(commandline::splitWindowsCommandLine(GetParam().line), GetParam().words);
}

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

TEST(CommandLine, DropsEmptyArgumentsFromVector) {
    const char* const argv[] = {"/usr/bin/kestrin", "", "a b", "", "c", "", nullptr};
    EXPECT_EQ(commandline::argumentsFrom(6, argv), (Words{"a b", "c"}));
    const char* const onlyProgram[] = {"kestrin", nullptr};
    EXPECT_EQ(commandline::argumentsFrom(1, onlyProgram), Words{});
    EXPECT_EQ(commandline::argumentsFrom(0, nullptr), Words{});
}

struct Plan {
    const char* name;
    Words arguments;
    StartAction action;
    bool silent;
    std::string source;
    std::string target;
    bool verify = false;
};

class PlansStart : public ::testing::TestWithParam<Plan> {};

TEST_P(PlansStart, FromTheArguments) {
    const Plan& row = GetParam();
    const commandline::StartPlan plan = commandline::planStart(row.arguments);
    EXPECT_EQ(plan.action, row.action);
    EXPECT_EQ(plan.silent, row.silent);
    EXPECT_EQ(plan.source, row.source);
    EXPECT_EQ(plan.target, row.target);
    EXPECT_EQ(plan.verify, row.verify);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlansStart,
    ::testing::Values(
        Plan{"none", {}, StartAction::OpenWindow, false, "", ""},
        Plan{"one silent", {"-s"}, StartAction::EndAtOnce, true, "", ""},
        Plan{"one slash sfoo", {"/sfoo"}, StartAction::EndAtOnce, true, "", ""},
        Plan{"one other", {"file.txt"}, StartAction::UsageThenWindow, false, "", ""},
        Plan{"one minus capital S", {"-S"}, StartAction::UsageThenWindow, false, "", ""},
        Plan{"two", {"a", "b"}, StartAction::CommandLineCopy, false, "a", "b"},
        Plan{"verify", {"a", "b", "-v"}, StartAction::CommandLineCopy, false, "a", "b", true},
        Plan{"slash verify", {"a", "b", "/v"}, StartAction::CommandLineCopy, false, "a", "b", true},
        Plan{"verify, then silent",
             {"a", "b", "-v", "-s"},
             StartAction::CommandLineCopy,
             true,
             "a",
             "b",
             true},
        // The silent switch stays the last argument's rule.
        Plan{"silent, then verify",
             {"a", "b", "-s", "/v"},
             StartAction::CommandLineCopy,
             false,
             "a",
             "b",
             true},
        Plan{"verify as a name", {"-v", "b"}, StartAction::CommandLineCopy, false, "-v", "b"},
        Plan{"minus vx", {"a", "b", "-vx"}, StartAction::CommandLineCopy, false, "a", "b"},
        Plan{"minus capital V", {"a", "b", "-V"}, StartAction::CommandLineCopy, false, "a", "b"},
        Plan{"switch last", {"a", "b", "-s"}, StartAction::CommandLineCopy, true, "a", "b"},
        Plan{"minus capital S last",
             {"a", "b", "-S"},
             StartAction::CommandLineCopy,
             false,
             "a",
             "b"},
        Plan{"switch in the middle",
             {"a", "-s", "c"},
             StartAction::CommandLineCopy,
             false,
             "a",
             "-s"},
        Plan{"switch first, last plain",
             {"-s", "a", "b"},
             StartAction::CommandLineCopy,
             false,
             "-s",
             "a"},
        Plan{"switch first and last",
             {"-s", "a", "/s"},
             StartAction::CommandLineCopy,
             true,
             "-s",
             "a"},
        Plan{"target begins with minus s",
             {"a", "-sfile"},
             StartAction::CommandLineCopy,
             true,
             "a",
             "-sfile"},
        Plan{"four, last decides",
             {"a", "b", "-s", "d"},
             StartAction::CommandLineCopy,
             false,
             "a",
             "b"},
        Plan{"five, silent last",
             {"a", "b", "c", "d", "-silent"},
             StartAction::CommandLineCopy,
             true,
             "a",
             "b"},
        Plan{"names kept as given",
             {" my file ", "dir/*.txt"},
             StartAction::CommandLineCopy,
             false,
             " my file ",
             "dir/*.txt"}),
    testfiles::rowName<Plan>);

TEST(CommandLine, SuccessTextBytes) {
    EXPECT_EQ(commandline::successText("/a/src.txt", "dst dir/t.txt"),
              "OK !\x0a\x0d\x0a\x0d/a/src.txt --> dst dir/t.txt");
    EXPECT_EQ(commandline::successText("a", "b", true), "OK !\x0a\x0d\x0a\x0d"
                                                        "a --> b\x0a\x0d\x0a\x0dverified");
    EXPECT_EQ(std::string(commandline::kSuccessCaption), "Success");
}

TEST(CommandLine, ErrorTextBytes) {
    EXPECT_EQ(commandline::errorText("missing", "/t/x"), "Error copying missing to /t/x");
    EXPECT_EQ(std::string(commandline::kErrorCaption), "Error");
}

TEST(CommandLine, UsageTextBytes) {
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

INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleText,
    ::testing::Values(Console{"success", commandline::successText("a", "b"), "OK !\n\na --> b\n"},
                      Console{"one line", "Error copying a to b", "Error copying a to b\n"},
                      Console{"lone CR and LF kept", "a\rb\nc\r\nd", "a\rb\nc\r\nd\n"},
                      Console{"break at the end", "a\n\r", "a\n\n"}),
    testfiles::rowName<Console>);

} // namespace
