// The Win32 window under Wine, against references measured in the same run:
//  - start to a shown window: kestrin.exe against Wine's own notepad.exe;
//  - the longest answer to a ping (WM_NULL) during the copy of a 1 GiB file, against the
//    idle window;
//  - a run over many small files through the real window (dropped on its list, then "Copy
//    Files") against the command-line copy of the same files, one `kestrin.exe a b -s` per
//    file, timed over a sample of the files (into a folder that holds half as many files as
//    the run copies) and scaled to all of them.
// Usage: window_bench [--files N] [--sample M] [--starts S]
//
// With --run-into TARGET --sources FOLDER it times only the window's run over every file of
// FOLDER (sorted by name) into the folder TARGET, and prints "seconds S": for
// bench/windows/share-under-wine.sh, which times cp on the same files from the Linux side
// and checks the target. Adding --copy-loop yes times Wine's CopyFileA of each file in turn
// instead, without the window.
#include "testfiles.h"
#include "windowdriver.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using windowdriver::KestrinWindow;
using windowdriver::waitUntil;

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Milliseconds from the start of `commandLine` to its visible window of class `kind`, which
// is then closed; negative when it did not appear.
double startToShown(const std::string& commandLine, const std::string& folder, const char* kind) {
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = nowMs();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return -1;
    HWND window = nullptr;
    const bool shown = waitUntil(
        [&] { return (window = windowdriver::shownWindow(process.dwProcessId, kind)) != nullptr; });
    const double elapsed = nowMs() - start;
    if (shown)
        PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return shown ? elapsed : -1;
}

int runAndWait(const std::string& commandLine, const std::string& folder) {
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

// The paths of the files in `folder`, sorted by name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return paths;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(folder + "\\" + entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The real window's run over `paths` into `target`: a fresh portable copy of kestrin.exe in
// `program` with `target` as its folder, the files dropped on its list, then "Copy Files",
// timed until the list is empty and the window idle again. Milliseconds, or a negative
// number (with the reason on stderr) when the run did not end. The caller checks the
// target: on a share, listing it makes requests of its own.
double timeWindowRun(const std::string& program, const std::vector<std::string>& paths,
                     const std::string& target) {
    const auto files = static_cast<LRESULT>(paths.size());
    testfiles::writeFile(program + "\\Kestrin.ini", windowdriver::iniWithTarget(target));
    KestrinWindow kestrin(program);
    if (!kestrin.shown() || !kestrin.drop(kestrin.sourceList(), paths) || !waitUntil([&] {
            return SendMessageA(kestrin.sourceList(), LB_GETCOUNT, 0, 0) == files;
        })) {
        std::fprintf(stderr, "the window did not take the files\n");
        return -1;
    }
    HWND copy = kestrin.control("Button", "&Copy Files");
    const double runStart = nowMs();
    KestrinWindow::click(copy);
    // The list held every file before the click, so an empty list means the run has been.
    const bool ended = waitUntil(
        [&] {
            return SendMessageA(kestrin.sourceList(), LB_GETCOUNT, 0, 0) == 0 &&
                   KestrinWindow::text(kestrin.window()) == "Kestrin V 0.01c";
        },
        3600000);
    const double runMs = nowMs() - runStart;
    PostMessageA(kestrin.window(), WM_CLOSE, 0, 0);
    kestrin.process().waitForExit(10000);
    if (!ended) {
        std::fprintf(stderr, "the window run did not end\n");
        return -1;
    }
    return runMs;
}

// Wine's own copy of each file in turn (CopyFileA, one thread, no window), the least a Windows
// program pays under Wine for the same files: what the window's run adds is the rest.
double timeCopyLoop(const std::vector<std::string>& paths, const std::string& target) {
    const double start = nowMs();
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        if (!CopyFileA(path.c_str(), (target + "\\" + name).c_str(), TRUE)) {
            std::fprintf(stderr, "CopyFileA %s failed: %lu\n", path.c_str(), GetLastError());
            return -1;
        }
    }
    return nowMs() - start;
}

// --run-into: the window's run alone, from a program folder of its own; with --copy-loop,
// Wine's own copy of the same files instead.
int runInto(const std::string& target, const std::string& sources, bool copyLoop) {
    const std::vector<std::string> paths = filesIn(sources);
    if (paths.empty()) {
        std::fprintf(stderr, "no files in %s\n", sources.c_str());
        return 1;
    }
    testfiles::TempFolder program;
    const double ms =
        copyLoop ? timeCopyLoop(paths, target) : timeWindowRun(program.path(), paths, target);
    if (ms < 0)
        return 1;
    std::printf("%s over %zu files into %s: %.0f ms\nseconds %.3f\n",
                copyLoop ? "CopyFileA loop" : "window run", paths.size(), target.c_str(), ms,
                ms / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int files = 10000;
    int sample = 300;
    int starts = 11;
    std::string runTarget;
    std::string runSources;
    bool copyLoop = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sample") == 0)
            sample = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--starts") == 0)
            starts = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--run-into") == 0)
            runTarget = argv[i + 1];
        else if (std::strcmp(argv[i], "--sources") == 0)
            runSources = argv[i + 1];
        else if (std::strcmp(argv[i], "--copy-loop") == 0)
            copyLoop = std::strcmp(argv[i + 1], "yes") == 0;
    }
    if (!runTarget.empty() || !runSources.empty()) {
        if (runTarget.empty() || runSources.empty()) {
            std::fprintf(stderr, "--run-into and --sources go together\n");
            return 1;
        }
        return runInto(runTarget, runSources, copyLoop);
    }
    sample = std::min(sample, files);

    testfiles::TempFolder folder;
    const std::string program = folder.file("program");
    const std::string sources = folder.file("sources");
    const std::string windowTarget = folder.file("window-target");
    const std::string loopTarget = folder.file("loop-target");
    for (const std::string& made : {program, sources, windowTarget, loopTarget})
        CreateDirectoryA(made.c_str(), nullptr);
    const std::string exe = program + "\\kestrin.exe";
    CopyFileA(kestrinprocess::programPath().c_str(), exe.c_str(), FALSE);

    // Start to a shown window, alternating with the reference.
    std::vector<double> kestrinStarts;
    std::vector<double> notepadStarts;
    for (int i = 0; i < starts; ++i) {
        kestrinStarts.push_back(startToShown("\"" + exe + "\"", program, "TForm1"));
        notepadStarts.push_back(startToShown("notepad.exe", program, "Notepad"));
    }
    const double kestrinStart = median(kestrinStarts);
    const double notepadStart = median(notepadStarts);
    std::printf("start to shown window: kestrin.exe %.1f ms, notepad.exe %.1f ms (%.2f x)\n",
                kestrinStart, notepadStart, kestrinStart / notepadStart);

    // Pings through a copy of one large file, against the same pings to the idle window.
    {
        const std::string big = folder.file("big.bin");
        HANDLE file = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = 1ll << 30;
        SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
        testfiles::writeFile(program + "\\Kestrin.ini", windowdriver::iniWithTarget(windowTarget));
        KestrinWindow kestrin(program);
        if (!kestrin.shown() || !kestrin.drop(kestrin.sourceList(), {big})) {
            std::fprintf(stderr, "the window did not take the file\n");
            return 1;
        }
        const auto ping = [&](double* slowest) {
            const double before = nowMs();
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(kestrin.window(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
            *slowest = std::max(*slowest, nowMs() - before);
            Sleep(5);
        };
        double idleSlowest = 0;
        for (const double idleStart = nowMs(); nowMs() - idleStart < 1000;)
            ping(&idleSlowest);
        KestrinWindow::click(kestrin.control("Button", "&Copy Files"));
        waitUntil([&] { return KestrinWindow::text(kestrin.window()) != "Kestrin V 0.01c"; });
        double copySlowest = 0;
        int pings = 0;
        for (; KestrinWindow::text(kestrin.window()) != "Kestrin V 0.01c"; ++pings)
            ping(&copySlowest);
        PostMessageA(kestrin.window(), WM_CLOSE, 0, 0);
        kestrin.process().waitForExit(10000);
        DeleteFileA((windowTarget + "\\big.bin").c_str());
        DeleteFileA(big.c_str());
        std::printf("longest ping answer over %d pings during a 1 GiB copy: %.1f ms (idle "
                    "window: %.1f ms; goal: at most 100 ms)\n",
                    pings, copySlowest, idleSlowest);
    }

    std::vector<std::string> paths;
    const std::string content = testfiles::patternBytes(4096, 7);
    for (int i = 0; i < files; ++i) {
        paths.push_back(sources + "\\f" + std::to_string(i) + ".bin");
        if (!testfiles::writeFile(paths.back(), content)) {
            std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
            return 1;
        }
    }

    // The command-line copy, one process per file, over the sample. Under Wine a name that
    // does not exist is looked up by reading its whole folder (names differ in case only
    // there), so a copy costs more the more files its target folder holds: the window's run
    // meets on average half of all files there, and so does the loop.
    for (int i = 0; i < files / 2; ++i)
        testfiles::writeFile(loopTarget + "\\other" + std::to_string(i) + ".bin", "");
    const double loopStart = nowMs();
    for (int i = 0; i < sample; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        if (runAndWait("\"" + exe + "\" \"" + paths[static_cast<std::size_t>(i)] + "\" \"" +
                           loopTarget + "\\" + name + "\" -s",
                       program) != 0) {
            std::fprintf(stderr, "the command-line copy failed\n");
            return 1;
        }
    }
    const double loopPerFile = (nowMs() - loopStart) / sample;

    // The window run over all files.
    const double runMs = timeWindowRun(program, paths, windowTarget);
    if (runMs < 0 || filesIn(windowTarget).size() != paths.size()) {
        std::fprintf(stderr, "the window run did not copy every file\n");
        return 1;
    }
    std::printf("window run over %d files of 4 KiB: %.0f ms (%.3f ms a file)\n", files, runMs,
                runMs / files);
    std::printf("command line, kestrin.exe a b -s per file: %.2f ms a file (over %d files), "
                "%.0f ms for %d\n",
                loopPerFile, sample, loopPerFile * files, files);
    std::printf("window run / command-line loop: %.3f x\n", runMs / (loopPerFile * files));
    return 0;
}
