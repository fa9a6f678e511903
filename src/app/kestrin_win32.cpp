// Kestrin's start on Windows: the command-line copy with its boxes, else the window.
#include "app/exactarguments_win32.h"
#include "app/win32res/resource.h"
#include "core/commandline.h"
#include "core/filecopy.h"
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
    const exactarguments::Argument& source = arguments[0];
    const exactarguments::Argument& target = arguments[1];
    bool copied = false;
    std::string reason;
    if (!source.exact)
        reason = exactarguments::refusalReason(source);
    else if (!target.exact)
        reason = exactarguments::refusalReason(target);
    else {
        platform::CopyControl control;
        copyrun::RunOptions options = copyrun::kCommandLineOptions;
        options.verifyAfterCopy = plan.verify;
        const filecopy::Result result =
            filecopy::copyFileToDisk(source.text, target.text, options, control);
        copied = result.outcome == filecopy::Outcome::Copied;
        // The reason is in the code page's words; the box shows UTF-8.
        if (!copied)
            reason = exactarguments::utf8FromCodePage(result.reason);
    }
    if (!plan.silent) {
        // The message whole and first, then an empty line and why the copy failed.
        if (copied)
            showBox(commandline::boxText(
                        commandline::successText(plan.source, plan.target, plan.verify)),
                    commandline::kSuccessCaption);
        else
            showBox(commandline::boxText(commandline::errorText(plan.source, plan.target), reason),
                    commandline::kErrorCaption);
    }
    return copied ? commandline::kExitSucceeded : commandline::kExitFailed;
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
    const commandline::StartPlan plan = commandline::planStart(exactarguments::utf8Of(arguments));
    switch (plan.action) {
    case commandline::StartAction::EndAtOnce:
        return commandline::kExitSucceeded;
    case commandline::StartAction::CommandLineCopy:
        return copyFromCommandLine(plan, arguments);
    case commandline::StartAction::OpenWindow:
    case commandline::StartAction::UsageThenWindow:
        break;
    }
    return openWindow(plan);
}
