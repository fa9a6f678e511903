/*
 * Starts a program from UTF-8 text turned into a UTF-16 command line, and ties the process to an
 * object that owns its handles. Both constructors end in the one that calls CreateProcessW, whose
 * success flag guards the waiting and the clean-up. The run function combines these steps into a
 * single call, and the text conversions and the large-file helper stand apart from any process.
 */
#include "kestrinprocess.h"

#include <windows.h>

#include <cstdlib>

namespace kestrinprocess {

namespace {

// The folder of the programs under test: the build folder, or where scripts/wine-run.sh put
// copies that the unprivileged user can reach.
std::string programFile(const Start& start) {
    // A variable that is set but empty counts as unset, so the build folder applies.
    const char* staged = std::getenv("KESTRIN_PROGRAM_FOLDER");
    const std::string folder = staged != nullptr && *staged != '\0' ? staged : KESTRIN_BUILD_DIR;
    return folder + "/" + (start.withoutManifest ? "kestrin_ansi.exe" : "kestrin.exe");
}

} // namespace

std::string programPath(const Start& start) {
    return programFile(start);
}

struct Running::Handles {
    PROCESS_INFORMATION process{};
    bool started = false;
};

Running::Running(const std::string& arguments, const std::string& folder, const Start& start)
    : Running(arguments, folder, programFile(start)) {}

Running::Running(const std::string& arguments, const std::string& folder,
                 const std::string& program)
    : handles_(std::make_unique<Handles>()) {
    // The quotes keep a path with spaces in one piece: CreateProcessW gets no separate program
    // name and takes it from here. The string is not const because that call may write into it.
    std::wstring commandLine = wide("\"" + program + "\" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    handles_->started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       wide(folder).c_str(), &startup, &handles_->process) != 0;
}

Running::~Running() {
    if (!handles_->started)
        return;
    // A wait of 0 only asks whether the process still runs.
    if (WaitForSingleObject(handles_->process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(handles_->process.hProcess, 99);
        // TerminateProcess returns before the process is gone, hence the bounded wait.
        WaitForSingleObject(handles_->process.hProcess, 5000);
    }
    CloseHandle(handles_->process.hThread);
    CloseHandle(handles_->process.hProcess);
}

bool Running::started() const {
    return handles_->started;
}

int Running::waitForExit(unsigned milliseconds) {
    // A program that never started also gives -1; one that outlasts the wait keeps running.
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

int run(const std::string& arguments, const std::string& folder, const Start& start) {
    Running kestrin(arguments, folder, start);
    return kestrin.waitForExit(kPatience);
}

namespace {

std::wstring wideOfValid(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. With an explicit size no terminating null is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &text[0], length);
    return text;
}

} // namespace

std::wstring wide(const std::string& utf8) {
    // A surrogate written as UTF-8 would write a character (ED A0 80 to ED BF BF, which UTF-8
    // itself refuses) stands for that lone UTF-16 unit: the broken names a Windows command
    // line can hold.
    std::wstring text;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
        // ED followed by 80 to 9F is an ordinary character (U+D000 to U+D7FF) and stays in the run
        // for wideOfValid.
        if (byte(i) != 0xED || byte(i + 1) < 0xA0 || byte(i + 1) > 0xBF)
            continue;
        text += wideOfValid(utf8.substr(start, i - start));
        // For ED A0 80: 0xD000 | (0x20 << 6) | 0 = 0xD800.
        text += static_cast<wchar_t>(0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
        start = i + 3;
        // Together with the loop's own step this passes all three bytes.
        i += 2;
    }
    return text + wideOfValid(utf8.substr(start));
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

bool makeLargeFile(const std::string& path, long long size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end{};
    end.QuadPart = size;
    // SetEndOfFile cuts or extends at the current position, so the pointer must move first.
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return made;
}

} // namespace kestrinprocess
