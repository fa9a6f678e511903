// Kestrin's start on Windows: the command-line copy with its boxes, else the window.
#include "app/exactarguments_win32.h"
#include "app/win32res/resource.h"
#include "core/commandline.h"
#include "core/commandlinecopy.h"
#include "core/platform/files.h"
#include "win32/windowstart.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// A modal box with one OK button and no icon (flags 0); returns when it is confirmed. The
// texts are UTF-8, shown through the UTF-16 call, so that a name shows as the user gave it
// whatever the code page.
void showBox(const std::string& text, const char* caption) {
    MessageBoxW(nullptr, exactarguments::wideFromUtf8(text).c_str(),
                exactarguments::wideFromUtf8(caption).c_str(), MB_OK);
}

// The plan's names are the user's, in UTF-8; the copy takes them in the process's code page,
// and only when that holds them exactly: never a file that merely looks like the one named.
int copyFromCommandLine(const commandline::StartPlan& plan,
                        const std::vector<exactarguments::Argument>& arguments) {
    std::vector<std::string> texts;
    for (const exactarguments::Argument& argument : arguments)
        texts.push_back(argument.text);
    const std::vector<commandline::PlannedCopy> copies = commandline::copiesOf(plan, texts);
    const std::vector<commandline::PlannedCopy> shown =
        commandline::copiesOf(plan, exactarguments::utf8Of(arguments));

    std::vector<bool> refused(copies.size(), false);
    const auto refusal = [&](std::size_t copy) {
        const exactarguments::Argument& source = arguments[plan.sources[copy]];
        const exactarguments::Argument& target = arguments[plan.target];
        refused[copy] = !source.exact || !target.exact;
        if (!source.exact)
            return exactarguments::refusalReason(source);
        if (!target.exact)
            return exactarguments::refusalReason(target);
        return std::string();
    };
    std::vector<commandlinecopy::Outcome> outcomes =
        commandlinecopy::copyAll(plan, copies, refusal);
    // A failed copy's reason is in the code page's words, and so are the paths of a folder's
    // files, found by its walk; the box shows UTF-8.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (!refused[i])
            outcomes[i].reason = exactarguments::utf8FromCodePage(outcomes[i].reason);
        for (commandlinecopy::FileFailure& failure : outcomes[i].failures) {
            failure.source = exactarguments::utf8FromCodePage(failure.source);
            failure.target = exactarguments::utf8FromCodePage(failure.target);
            failure.reason = exactarguments::utf8FromCodePage(failure.reason);
        }
    }
    const commandlinecopy::Report report = commandlinecopy::reportOf(plan, shown, outcomes);
    if (!plan.silent) // the message whole and first, then an empty line and why a copy failed
        showBox(commandline::boxText(report.boxText, report.reason),
                report.copied ? commandline::kSuccessCaption : commandline::kErrorCaption);
    return report.copied ? commandline::kExitSucceeded : commandline::kExitFailed;
}

// Several names whose last is no folder: nothing is copied, and the usage says why.
int refuse(const commandline::StartPlan& plan,
           const std::vector<exactarguments::Argument>& arguments) {
    if (!plan.silent) {
        const exactarguments::Argument& folder = arguments[plan.target];
        const std::string reason = folder.exact ? commandline::notAFolderReason(folder.utf8)
                                                : exactarguments::refusalReason(folder);
        showBox(commandline::boxText(commandline::usageText(), reason), commandline::kUsageCaption);
    }
    return commandline::kExitFailed;
}

int openWindow(const commandline::StartPlan& plan) {
    if (plan.action == commandline::StartAction::UsageThenWindow)
        showBox(commandline::boxText(commandline::usageText()), commandline::kUsageCaption);
    return win32window::openWindow(MAKEINTRESOURCEA(IDI_KESTRIN));
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The whole line as typed, split by the run time's rules, without the program's name.
    const std::vector<exactarguments::Argument> arguments = exactarguments::ofThisProcess();
    const commandline::StartPlan plan = commandline::planStart(
        exactarguments::utf8Of(arguments), [&arguments](std::size_t argument) {
            return arguments[argument].exact &&
                   platform::lookUpEntry(arguments[argument].text) == platform::EntryKind::Folder;
        });
    switch (plan.action) {
    case commandline::StartAction::EndAtOnce:
        return commandline::kExitSucceeded;
    case commandline::StartAction::CommandLineCopy:
        return copyFromCommandLine(plan, arguments);
    case commandline::StartAction::Refused:
        return refuse(plan, arguments);
    case commandline::StartAction::OpenWindow:
    case commandline::StartAction::UsageThenWindow:
        break;
    }
    return openWindow(plan);
}
