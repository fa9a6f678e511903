// Kestrin's start: the command-line copy first, then the window.
//
// The arguments are examined before anything of the GUI is loaded: a silent copy and a lone
// silent switch run without a display and without the cost of loading Qt. The result box
// and the window live in a module beside the program file, loaded only when needed.
#include "app/consoletext.h"
#include "app/windowstart.h"
#include "core/commandline.h"
#include "core/filecopy.h"
#include "core/installlayout.h"
#include "core/pathnames.h"
#include "core/platform/places.h"
#include "core/platform/signals.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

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

int copyFromCommandLine(const commandline::StartPlan& plan, const char* programName) {
    platform::CopyControl control;
    copyrun::RunOptions options = copyrun::kCommandLineOptions;
    options.verifyAfterCopy = plan.verify;
    const filecopy::Result result =
        filecopy::copyFileToDisk(plan.source, plan.target, options, control);
    const bool copied = result.outcome == filecopy::Outcome::Copied;
    const int status = copied ? commandline::kExitSucceeded : commandline::kExitFailed;
    if (plan.silent)
        return status;

    const std::string text = copied
                                 ? commandline::successText(plan.source, plan.target, plan.verify)
                                 : commandline::errorText(plan.source, plan.target);
    const std::string& reason = result.reason;
    WindowModule module;
    if (const auto report = module.find<ReportCopyFunction>("kestrinReportCopy"))
        report(programName, text.data(), text.size(), copied, reason.data(), reason.size());
    else // the outcome must reach the user even without the GUI
        writeTo(copied ? stdout : stderr, commandline::consoleText(text, reason));
    return status;
}

int openWindow(const commandline::StartPlan& plan, const char* programName) {
    const bool usage = plan.action == commandline::StartAction::UsageThenWindow;
    WindowModule module;
    if (const auto run = module.find<RunWindowFunction>("kestrinRunWindow"))
        return run(programName, usage);

    if (usage)
        writeTo(stderr, commandline::consoleText(commandline::usageText()));
    writeTo(stderr, "kestrin: cannot open the window (" + module.error() + ")\n");
    return commandline::kExitFailed;
}

} // namespace

int main(int argc, char* argv[]) {
    platform::turnSignalsIntoFailures();
    const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "kestrin";
    const commandline::StartPlan plan =
        commandline::planStart(commandline::argumentsFrom(argc, argv));
    switch (plan.action) {
    case commandline::StartAction::EndAtOnce:
        return commandline::kExitSucceeded;
    case commandline::StartAction::CommandLineCopy:
        return copyFromCommandLine(plan, programName);
    case commandline::StartAction::OpenWindow:
    case commandline::StartAction::UsageThenWindow:
        break;
    }
    return openWindow(plan, programName);
}
