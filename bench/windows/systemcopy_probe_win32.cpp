// Times the ways the system copy can make a new file, on one large file, under Wine or on
// Windows: CopyFileA with and without failing on an existing name, and CopyFileExA into a file
// made (and held open) beforehand, as the new-target copy once did. Each way is timed up to
// the copy's return, which includes the close of its target: on ext4 a file that was emptied
// and rewritten is written out at its close, so a copy that empties its target first (any
// copy told to overwrite, even a name it has just made) pays for the write-back there.
//     wine systemcopy_probe.exe SOURCE [ROUNDS]
// The copies go beside SOURCE and are removed again.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double seconds() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Way {
    const char* name;
    bool (*copy)(const std::string& source, const std::string& target);
};

bool failingIfExists(const std::string& source, const std::string& target) {
    return CopyFileA(source.c_str(), target.c_str(), TRUE) != 0;
}

bool overwriting(const std::string& source, const std::string& target) {
    return CopyFileA(source.c_str(), target.c_str(), FALSE) != 0;
}

bool intoHeldFile(const std::string& source, const std::string& target) {
    const HANDLE held =
        CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return false;
    const bool copied =
        CopyFileExA(source.c_str(), target.c_str(), nullptr, nullptr, nullptr, 0) != 0;
    CloseHandle(held);
    return copied;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: systemcopy_probe SOURCE [ROUNDS]\n");
        return 1;
    }
    const std::string source = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::vector<Way> ways = {{"CopyFileA, fail if exists", failingIfExists},
                                   {"CopyFileA, overwrite", overwriting},
                                   {"CopyFileExA into a held file", intoHeldFile}};
    std::vector<std::vector<double>> times(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < ways.size(); ++i) {
            // Who goes first alternates, so that none always follows the same write-back.
            const std::size_t way = round % 2 == 0 ? i : ways.size() - 1 - i;
            const std::string target = source + ".probe" + std::to_string(way);
            DeleteFileA(target.c_str());
            const double start = seconds();
            if (!ways[way].copy(source, target)) {
                std::fprintf(stderr, "%s failed: %lu\n", ways[way].name, GetLastError());
                return 1;
            }
            times[way].push_back(seconds() - start);
            DeleteFileA(target.c_str());
        }
    }
    for (std::size_t way = 0; way < ways.size(); ++way) {
        std::vector<double> sorted = times[way];
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        std::vector<double> first = times[0];
        std::sort(first.begin(), first.end());
        std::printf("%-30s %.3f s  %.2f x the first\n", ways[way].name, median,
                    median / first[first.size() / 2]);
    }
    return 0;
}
