// Kestrin's start: the command-line copy first, then the window.
//
// The arguments are examined before anything of the GUI is loaded: a silent copy and a lone
// silent switch run without a display and without the cost of loading Qt. The result box
// and the window live in a module beside the program file, loaded only when needed.
#include "app/consoletext.h"
#include "app/windowprocess_posix.h"
#include "app/windowstart.h"
#include "core/commandline.h"
#include "core/commandlinecopy.h"
#include "core/installlayout.h"
#include "core/pathnames.h"
#include "core/platform/files.h"
#include "core/platform/signals.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The module with the GUI: beside the program file, as in the build tree and in a portable
// copy, else in the installed program's private library folder. Only these two places
// relative to the program's own file, never the library search path. Never unloaded: Qt
// does not survive being unloaded, and the process ends soon after anyway.
class WindowModule {
public:
    WindowModule() {
        const std::string path = installlayout::windowModuleFor(pathnames::programFolder());
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* error = dlerror();
            error_ = error != nullptr ? error : path;
        }
    }

    template <typename Function> Function find(const char* name) {
        if (handle_ == nullptr)
            return nullptr;
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) {
            const char* error = dlerror();
            error_ = error != nullptr ? error : name;
        }
        return reinterpret_cast<Function>(symbol);
    }

    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

int copyFromCommandLine(const commandline::StartPlan& plan,
                        const std::vector<std::string>& arguments, const char* programName) {
    const std::vector<commandline::PlannedCopy> copies = commandline::copiesOf(plan, arguments);
    const commandlinecopy::Report report =
        commandlinecopy::reportOf(plan, copies, commandlinecopy::copyAll(plan, copies));
    const int status = report.copied ? commandline::kExitSucceeded : commandline::kExitFailed;
    if (plan.silent)
        return status;

    WindowModule module;
    if (const auto show = module.find<ReportCopyFunction>("kestrinReportCopy"))
        show(programName, report.text.data(), report.text.size(), report.boxText.data(),
             report.boxText.size(), report.copied, report.reason.data(), report.reason.size());
    else // the outcome must reach the user even without the GUI
        writeTo(report.copied ? stdout : stderr,
                commandline::consoleText(report.text, report.reason));
    return status;
}

// Several names whose last is no folder: nothing is copied, and the usage says why.
int refuse(const commandline::StartPlan& plan, const std::vector<std::string>& arguments,
           const char* programName) {
    if (plan.silent)
        return commandline::kExitFailed;
    const std::string reason = commandline::notAFolderReason(arguments.at(plan.target));
    WindowModule module;
    if (const auto show = module.find<ReportRefusalFunction>("kestrinReportRefusal"))
        show(programName, reason.data(), reason.size());
    else
        writeTo(stderr, commandline::consoleText(commandline::usageText(), reason));
    return commandline::kExitFailed;
}

// The window runs in a process of its own, so that a share that holds one of its copies
// never holds the process that was started once the window has closed (windowprocess).
int openWindow(const commandline::StartPlan& plan, const char* programName) {
    const bool usage = plan.action == commandline::StartAction::UsageThenWindow;
    return windowprocess::runApart([&](windowprocess::WindowClosed windowClosed) {
        WindowModule module;
        if (const auto run = module.find<RunWindowFunction>("kestrinRunWindow"))
            return run(programName, usage, windowClosed);

        if (usage)
            writeTo(stderr, commandline::consoleText(commandline::usageText()));
        writeTo(stderr, "kestrin: cannot open the window (" + module.error() + ")\n");
        return commandline::kExitFailed;
    });
}

} // namespace

int main(int argc, char* argv[]) {
    platform::turnSignalsIntoFailures();
    const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "kestrin";
    const std::vector<std::string> arguments = commandline::argumentsFrom(argc, argv);
    const commandline::StartPlan plan =
        commandline::planStart(arguments, [&arguments](std::size_t argument) {
            return platform::lookUpEntry(arguments[argument]) == platform::EntryKind::Folder;
        });
    switch (plan.action) {
    case commandline::StartAction::EndAtOnce:
        return commandline::kExitSucceeded;
    case commandline::StartAction::CommandLineCopy:
        return copyFromCommandLine(plan, arguments, programName);
    case commandline::StartAction::Refused:
        return refuse(plan, arguments, programName);
    case commandline::StartAction::OpenWindow:
    case commandline::StartAction::UsageThenWindow:
        break;
    }
    return openWindow(plan, programName);
}
