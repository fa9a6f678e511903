#include "core/commandline.h"

#include <algorithm>
#include <iterator>

namespace commandline {

namespace {

// The two bytes that break lines in the program's message texts.
const char kLineBreak[] = "\n\r";

// Codes 1 to 32 separate words; codes above 127 are ordinary characters, so the test is
// made on the unsigned value. Code 0 never reaches here: it ends the line.
bool isSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

} // namespace

std::vector<std::string> argumentsFrom(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && argv[i][0] != '\0')
            arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::vector<std::string> splitWindowsCommandLine(const std::string& line) {
    // The command line is a C string on Windows: a NUL byte ends it.
    const std::size_t end = std::min(line.find('\0'), line.size());
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        // Separators, and any empty quoted pair that opens a word together with the
        // separators after it: such a pair is not a word and does not count.
        for (;;) {
            while (at < end && isSeparator(line[at]))
                ++at;
            if (at + 1 < end && line[at] == '"' && line[at + 1] == '"')
                at += 2;
            else
                break;
        }
        if (at >= end)
            break;

        std::string word;
        while (at < end && !isSeparator(line[at])) {
            if (line[at] == '"') {
                ++at;
                while (at < end && line[at] != '"')
                    word += line[at++];
                if (at < end)
                    ++at; // the closing quote
            } else {
                word += line[at++];
            }
        }
        // A lone quote at the very end opens an empty stretch: still no word.
        if (!word.empty())
            words.push_back(std::move(word));
    }
    return words;
}

bool isSilentSwitch(const std::string& argument) {
    // Only the first two bytes matter, case-sensitively; a shorter argument never matches.
    return argument.compare(0, 2, "-s") == 0 || argument.compare(0, 2, "/s") == 0;
}

bool isVerifySwitch(const std::string& argument) {
    return argument == "-v" || argument == "/v";
}

StartPlan planStart(const std::vector<std::string>& arguments) {
    StartPlan plan;
    // Every argument sets the switch in turn, so the last one decides.
    for (const std::string& argument : arguments)
        plan.silent = isSilentSwitch(argument);

    if (arguments.empty()) {
        plan.action = StartAction::OpenWindow;
    } else if (arguments.size() == 1) {
        plan.action = plan.silent ? StartAction::EndAtOnce : StartAction::UsageThenWindow;
    } else {
        plan.action = StartAction::CommandLineCopy;
        plan.source = arguments[0];
        plan.target = arguments[1];
        for (std::size_t i = 2; i < arguments.size(); ++i)
            plan.verify = plan.verify || isVerifySwitch(arguments[i]);
    }
    return plan;
}

std::string successText(const std::string& source, const std::string& target, bool verified) {
    std::string text = std::string("OK !") + kLineBreak + kLineBreak + source + " --> " + target;
    if (verified)
        text += std::string(kLineBreak) + kLineBreak + "verified";
    return text;
}

std::string errorText(const std::string& source, const std::string& target) {
    return "Error copying " + source + " to " + target;
}

std::string usageText() {
    const char* const lines[] = {
        "To use the commandline use:",
        "",
        "kestrin sourcefile targetfile [-s]",
        "",
        "sourcefile  \t- your file to copy (including path)",
        "targetfile  \t- name of your targetfile (including path)",
        "-s(ilence)  \t- disable Messages",
        "",
        "STOP: Do NOT use wildcards (? or *) ! ",
    };
    std::string text = lines[0];
    for (std::size_t i = 1; i < std::size(lines); ++i) {
        text += kLineBreak;
        text += lines[i];
    }
    return text;
}

namespace {

std::string withLineBreaks(const std::string& message, const char* lineBreak) {
    std::string text;
    text.reserve(message.size() + 1);
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n' && i + 1 < message.size() && message[i + 1] == '\r') {
            text += lineBreak;
            ++i;
        } else {
            text += message[i];
        }
    }
    return text;
}

} // namespace

std::string consoleText(const std::string& message) {
    return withLineBreaks(message, "\n") + '\n';
}

std::string consoleText(const std::string& message, const std::string& reason) {
    return reason.empty() ? consoleText(message) : consoleText(message) + reason + '\n';
}

std::string boxText(const std::string& message) {
    return withLineBreaks(message, "\r\n");
}

std::string boxText(const std::string& message, const std::string& reason) {
    return reason.empty() ? boxText(message) : boxText(message) + "\r\n\r\n" + reason;
}

} // namespace commandline
