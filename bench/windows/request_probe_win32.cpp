// The time and the share requests each file call of a new-target copy takes, one call at a
// time, under Wine on a folder served by bench/sharefs (which counts the requests it answers)
// or, with "-" for the control folder, on any folder (times only): what a file's
// existence test, its system copy into a temporary name, the hold, the move and the flush
// before "done" each cost, against the one CopyFileA of a plain copy loop. Every call is made
// for FILES fresh names in a folder that already holds FILES files (Wine reads the whole
// folder for a name it does not find, so a full folder shows what that costs), and the counts
// are taken through the share's control folder after each kind of call.
//     wine request_probe.exe SOURCE SHARE-FOLDER CONTROL-FOLDER [FILES]
// SOURCE: a small file outside the share. The files made are left for the caller to remove.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string control;

// The share's counts since the last call, as "kind n" pairs on one line, divided by `files`.
std::string countsPerFile(int files) {
    if (control == "-")
        return std::string();
    const std::string counts = control + "\\counts";
    DeleteFileA(counts.c_str());
    CloseHandle(CreateFileA((control + "\\dump").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    while (GetFileAttributesA(counts.c_str()) == INVALID_FILE_ATTRIBUTES)
        Sleep(5);
    std::ifstream in(counts);
    std::ostringstream line;
    std::string kind;
    long number = 0;
    double total = 0;
    while (in >> kind >> number) {
        line << " " << kind << " " << static_cast<double>(number) / files;
        total += static_cast<double>(number) / files;
    }
    std::ostringstream out;
    out.precision(3);
    out << total << " a call:" << line.str();
    return out.str();
}

struct Step {
    const char* name;
    std::function<bool(int)> call; // the call for the i-th fresh name
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: request_probe SOURCE SHARE-FOLDER CONTROL-FOLDER [FILES]\n");
        return 1;
    }
    const std::string source = argv[1];
    const std::string folder = argv[2];
    control = argv[3];
    const int files = argc > 4 ? std::atoi(argv[4]) : 100;
    const auto named = [&](const char* kind, int i) {
        char name[64];
        std::snprintf(name, sizeof name, "\\%s%06d", kind, i);
        return folder + name;
    };
    // A folder as full as a run's target gets.
    for (int i = 0; i < files; ++i)
        CopyFileA(source.c_str(), named("filler", i).c_str(), TRUE);

    const std::vector<Step> steps = {
        {"FindFirstFileA of a missing name",
         [&](int i) {
             WIN32_FIND_DATAA found;
             const HANDLE search = FindFirstFileA(named("f", i).c_str(), &found);
             if (search != INVALID_HANDLE_VALUE)
                 FindClose(search);
             return search == INVALID_HANDLE_VALUE;
         }},
        {"FindFirstFileExA of a missing name, no short names",
         [&](int i) {
             WIN32_FIND_DATAA found;
             const HANDLE search = FindFirstFileExA(named("f", i).c_str(), FindExInfoBasic, &found,
                                                    FindExSearchNameMatch, nullptr, 0);
             if (search != INVALID_HANDLE_VALUE)
                 FindClose(search);
             return search == INVALID_HANDLE_VALUE;
         }},
        {"FindFirstFileA of a missing name (again)",
         [&](int i) {
             WIN32_FIND_DATAA found;
             const HANDLE search = FindFirstFileA(named("f", i).c_str(), &found);
             if (search != INVALID_HANDLE_VALUE)
                 FindClose(search);
             return search == INVALID_HANDLE_VALUE;
         }},
        {"GetFileAttributesA of a missing name",
         [&](int i) {
             return GetFileAttributesA(named("f", i).c_str()) == INVALID_FILE_ATTRIBUTES;
         }},
        {"CopyFileExA to a new long name, fail if exists",
         [&](int i) {
             return CopyFileExA(source.c_str(), named("~kestrin-partial-00000000000", i).c_str(),
                                nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS) != 0;
         }},
        {"CreateFileA of that file (held), CloseHandle",
         [&](int i) {
             const HANDLE held =
                 CreateFileA(named("~kestrin-partial-00000000000", i).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
             CloseHandle(held);
             return held != INVALID_HANDLE_VALUE;
         }},
        {"MoveFileExA of it to the missing name, write-through",
         [&](int i) {
             return MoveFileExA(named("~kestrin-partial-00000000000", i).c_str(),
                                named("f", i).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
         }},
        {"the flush before done: CreateFileA for writing, FlushFileBuffers",
         [&](int i) {
             const HANDLE file =
                 CreateFileA(named("f", i).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
             CloseHandle(file);
             return flushed;
         }},
        {"CopyFileExA to a new long name, fail if exists (again)",
         [&](int i) {
             return CopyFileExA(source.c_str(), named("~kestrin-partial-10000000000", i).c_str(),
                                nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS) != 0;
         }},
        {"MoveFileExA of it to a missing name, no write-through",
         [&](int i) {
             return MoveFileExA(named("~kestrin-partial-10000000000", i).c_str(),
                                named("g", i).c_str(), 0) != 0;
         }},
        {"GetDiskFreeSpaceExA of the folder",
         [&](int) {
             ULARGE_INTEGER available{};
             return GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) != 0;
         }},
        {"CopyFileA, fail if exists (the plain loop's one call)",
         [&](int i) { return CopyFileA(source.c_str(), named("h", i).c_str(), TRUE) != 0; }},
    };
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    countsPerFile(files);
    for (const Step& step : steps) {
        int failed = 0;
        LARGE_INTEGER start{}, end{};
        QueryPerformanceCounter(&start);
        for (int i = 0; i < files; ++i)
            failed += step.call(i) ? 0 : 1;
        QueryPerformanceCounter(&end);
        const double us = 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) /
                          static_cast<double>(frequency.QuadPart) / files;
        const std::string counts = countsPerFile(files);
        std::printf("%s%s: %.0f us a call; %s\n", step.name,
                    failed != 0 ? (" (" + std::to_string(failed) + " failed)").c_str() : "", us,
                    counts.c_str());
    }
    return 0;
}
