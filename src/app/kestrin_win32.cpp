// Kestrin's start on Windows: the command-line copy with its boxes, else the window.
#include "app/win32res/resource.h"
#include "core/commandline.h"
#include "core/doKestrinUnit.h"
#include "win32/windowstart.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr int kSucceeded = 0;
// Only a failed copy and a window that cannot be made end otherwise, so that a script sees
// them.
constexpr int kFailed = 1;

// A modal box with one OK button and no icon (flags 0); returns when it is confirmed.
void showBox(const std::string& text, const char* caption) {
    MessageBoxA(nullptr, commandline::boxText(text).c_str(), caption, MB_OK);
}

int copyFromCommandLine(const commandline::StartPlan& plan) {
    const bool copied = CopyOneFile(plan.source, plan.target);
    if (!plan.silent) {
        if (copied)
            showBox(commandline::successText(plan.source, plan.target),
                    commandline::kSuccessCaption);
        else
            showBox(commandline::errorText(plan.source, plan.target), commandline::kErrorCaption);
    }
    return copied ? kSucceeded : kFailed;
}

int openWindow(const commandline::StartPlan& plan) {
    if (plan.action == commandline::StartAction::UsageThenWindow)
        showBox(commandline::usageText(), commandline::kUsageCaption);
    return win32window::openWindow(MAKEINTRESOURCEA(IDI_KESTRIN));
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The whole line as typed, split by the run time's rules; its first word is the
    // program's name, not an argument.
    std::vector<std::string> words = commandline::splitWindowsCommandLine(GetCommandLineA());
    if (!words.empty())
        words.erase(words.begin());
    const commandline::StartPlan plan = commandline::planStart(words);
    switch (plan.action) {
    case commandline::StartAction::EndAtOnce:
        return kSucceeded;
    case commandline::StartAction::CommandLineCopy:
        return copyFromCommandLine(plan);
    case commandline::StartAction::OpenWindow:
    case commandline::StartAction::UsageThenWindow:
        break;
    }
    return openWindow(plan);
}
