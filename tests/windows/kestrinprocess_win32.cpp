#include "kestrinprocess.h"

#include <windows.h>

namespace kestrinprocess {

struct Running::Handles {
    PROCESS_INFORMATION process{};
    bool started = false;
};

std::string programPath() {
    return KESTRIN_EXE;
}

Running::Running(const std::string& arguments, const std::string& folder,
                 const std::string& program)
    : handles_(std::make_unique<Handles>()) {
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    handles_->started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, folder.c_str(), &startup, &handles_->process) != 0;
}

Running::~Running() {
    if (!handles_->started)
        return;
    if (WaitForSingleObject(handles_->process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(handles_->process.hProcess, 99);
        WaitForSingleObject(handles_->process.hProcess, 5000);
    }
    CloseHandle(handles_->process.hThread);
    CloseHandle(handles_->process.hProcess);
}

bool Running::started() const {
    return handles_->started;
}

int Running::waitForExit(unsigned milliseconds) {
    if (!handles_->started ||
        WaitForSingleObject(handles_->process.hProcess, milliseconds) != WAIT_OBJECT_0)
        return -1;
    DWORD status = 0;
    GetExitCodeProcess(handles_->process.hProcess, &status);
    return static_cast<int>(status);
}

unsigned long Running::id() const {
    return handles_->process.dwProcessId;
}

int run(const std::string& arguments, const std::string& folder) {
    Running kestrin(arguments, folder);
    return kestrin.waitForExit(20000);
}

} // namespace kestrinprocess
