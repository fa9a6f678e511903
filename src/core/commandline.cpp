#include "core/commandline.h"

#include "core/pathnames.h"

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

StartPlan planStart(const std::vector<std::string>& arguments,
                    const IsExistingFolder& isExistingFolder) {
    StartPlan plan;
    // Every argument sets the switch in turn, so the last one decides.
    for (const std::string& argument : arguments)
        plan.silent = isSilentSwitch(argument);

    if (arguments.empty()) {
        plan.action = StartAction::OpenWindow;
        return plan;
    }
    if (arguments.size() == 1) {
        plan.action = plan.silent ? StartAction::EndAtOnce : StartAction::UsageThenWindow;
        return plan;
    }

    // A switch at the end is no name, except as the second of two, where it has always been
    // the target: "kestrin a -sfile" copies to "-sfile", silently. The verify switch counts
    // after the first two arguments only; a silent switch before it is a switch too, though
    // the last argument's rule leaves it off.
    std::size_t names = arguments.size();
    if (names > 2 && plan.silent)
        --names;
    while (names > 2 && isVerifySwitch(arguments[names - 1])) {
        plan.verify = true;
        --names;
    }
    if (plan.verify && !plan.silent && names > 2 && isSilentSwitch(arguments[names - 1]))
        --names;
    plan.target = names - 1;
    plan.intoFolder = isExistingFolder(plan.target);
    if (names > 2 && !plan.intoFolder) {
        plan.action = StartAction::Refused;
        return plan;
    }
    plan.action = StartAction::CommandLineCopy;
    for (std::size_t i = 0; i + 1 < names; ++i)
        plan.sources.push_back(i);
    return plan;
}

namespace {

// "photos/" is the folder "photos", as a shell's completion writes it.
std::string ownName(std::string name) {
    for (std::string shorter = pathnames::withoutFinalSeparator(name); shorter != name;
         shorter = pathnames::withoutFinalSeparator(name))
        name = shorter;
    return pathnames::fileNameOf(name);
}

} // namespace

std::vector<PlannedCopy> copiesOf(const StartPlan& plan, const std::vector<std::string>& names) {
    std::vector<PlannedCopy> copies;
    if (plan.action != StartAction::CommandLineCopy)
        return copies;
    const std::string& target = names.at(plan.target);
    for (const std::size_t source : plan.sources) {
        const std::string& name = names.at(source);
        copies.push_back(
            {name, plan.intoFolder ? pathnames::pathInFolder(target, ownName(name)) : target});
    }
    return copies;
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

std::string notAFolderReason(const std::string& folder) {
    return "Nothing was copied: \"" + folder +
           "\" is not an existing folder. Several files are copied into a folder named last.";
}

std::string failuresText(const std::vector<PlannedCopy>& failed,
                         const std::vector<std::string>& reasons, std::size_t most) {
    std::string text;
    const std::size_t listed = std::min(most, failed.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0)
            text += kLineBreak;
        text += errorText(failed[i].source, failed[i].target);
        if (i < reasons.size() && !reasons[i].empty()) {
            text += kLineBreak;
            text += reasons[i];
        }
    }
    if (listed < failed.size())
        text +=
            kLineBreak + ("... and " + std::to_string(failed.size() - listed) + " more not copied");
    return text;
}

std::string successText(const std::vector<PlannedCopy>& copied, std::size_t most, bool verified) {
    std::string text = std::string("OK !") + kLineBreak;
    const std::size_t listed = std::min(most, copied.size());
    for (std::size_t i = 0; i < listed; ++i) {
        text += kLineBreak;
        text += copied[i].source + " --> " + copied[i].target;
    }
    if (listed < copied.size())
        text += kLineBreak + ("... and " + std::to_string(copied.size() - listed) + " more");
    if (verified)
        text += std::string(kLineBreak) + kLineBreak + "verified";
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
