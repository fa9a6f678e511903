// Start-up cost of a silent command-line copy: the wall time of `kestrin small copy -s`
// against `cp small copy`, both started the same way from the same folder, interleaved so
// that both see the same machine load. Prints the medians and their ratio. With an X display,
// also the time from the start to the window's first paint against a minimal Qt window
// (a label and a button) built with it.
//
//   bench_startup [path/to/kestrin] [runs]
#include "benchtools.h"
#ifdef KESTRIN_FIRST_PAINT
#include "firstpaint.h"
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRuns = 201;
constexpr int kWarmUpRuns = 5;
constexpr int kWindowRuns = 41;
constexpr double kWindowGoal = 1.15;
constexpr std::size_t kSmallFileSize = 4096;

// Runs the command and waits for it; the wall time in microseconds, or a negative value
// when it did not end with status 0.
double timedRun(const std::vector<std::string>& command) {
    int status = 0;
    const double seconds = benchtools::secondsOf([&] { status = benchtools::runCommand(command); });
    return status == 0 ? seconds * 1e6 : -1;
}

bool sameContent(const char* a, const char* b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    const std::string x{std::istreambuf_iterator<char>(first), {}};
    const std::string y{std::istreambuf_iterator<char>(second), {}};
    return first && second && x == y;
}

struct Case {
    const char* title;
    bool targetExists;
};

#ifdef KESTRIN_FIRST_PAINT
// Both programs start from scratch folders of their own, the window module beside the program
// and a fresh Kestrin.ini there each time, as a portable copy starts. Medians of interleaved
// runs, who goes first alternating.
int firstPaint(const std::string& kestrin, const std::string& parent) {
    const std::string kestrinFolder = parent + "/kestrin";
    const std::string minimalFolder = parent + "/minimal";
    const std::string module = kestrin.substr(0, kestrin.rfind('/') + 1) + "kestrin_window.so";
    for (const std::string& folder : {kestrinFolder, minimalFolder})
        if (mkdir(folder.c_str(), 0700) != 0)
            benchtools::die("mkdir " + folder);
    if (benchtools::runCommand({"cp", kestrin, module, kestrinFolder}) != 0 ||
        benchtools::runCommand({"cp", KESTRIN_MINIMAL_WINDOW, minimalFolder}) != 0)
        benchtools::fail("copy the programs");
    const std::vector<std::string> kestrinWindow = {kestrinFolder + "/kestrin"};
    const std::vector<std::string> minimalWindow = {minimalFolder + "/minimal_window"};

    firstpaint::Watcher watcher;
    std::vector<double> kestrinTimes;
    std::vector<double> minimalTimes;
    for (int i = 0; i < kWarmUpRuns + kWindowRuns; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool kestrinNow = (side == 0) == (i % 2 == 0);
            unlink((kestrinFolder + "/Kestrin.ini").c_str());
            const double ms =
                watcher.millisecondsToFirstPaint(kestrinNow ? kestrinWindow : minimalWindow,
                                                 kestrinNow ? kestrinFolder : minimalFolder);
            if (ms < 0)
                benchtools::fail(std::string(kestrinNow ? "kestrin" : "minimal_window") +
                                 " showed no painted window");
            if (i >= kWarmUpRuns)
                (kestrinNow ? kestrinTimes : minimalTimes).push_back(ms);
        }
    }
    const double k = benchtools::median(kestrinTimes);
    const double m = benchtools::median(minimalTimes);
    double load = 0;
    getloadavg(&load, 1);
    std::printf("first paint of the window, %d runs each, medians (load average %.2f):\n"
                "  minimal Qt window %8.2f ms   kestrin %8.2f ms   %5.2f x   (goal: at most %.2f x)"
                "%s\n",
                kWindowRuns, load, m, k, k / m, kWindowGoal,
                k / m <= kWindowGoal ? "" : "  MISSED");
    benchtools::removeTree(kestrinFolder);
    benchtools::removeTree(minimalFolder);
    return k / m <= kWindowGoal ? 0 : 2;
}
#endif

} // namespace

int main(int argc, char* argv[]) {
    benchtools::setProgramName("bench_startup");
    // Absolute, as the window case starts copies of it from other folders.
    char* given = realpath(argc > 1 ? argv[1] : KESTRIN_BINARY, nullptr);
    if (given == nullptr)
        benchtools::die("find the program");
    const std::string kestrin = given;
    free(given);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;

    char folderTemplate[] = "/tmp/kestrin-bench-startup-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr || chdir(folder) != 0) {
        std::perror("bench_startup: temporary folder");
        return 1;
    }
    {
        std::ofstream small("small", std::ios::binary);
        for (std::size_t i = 0; i < kSmallFileSize; ++i)
            small.put(static_cast<char>((i * 131 + 7) & 0xff));
    }

    const std::vector<std::string> cp = {"cp", "small", "copy"};
    const std::vector<std::string> silentCopy = {kestrin, "small", "copy", "-s"};

    std::printf("startup: silent command-line copy of a %zu-byte file, %d runs each, medians\n",
                kSmallFileSize, runs);
    int result = 0;
    for (const Case& c : {Case{"new target", false}, Case{"existing target", true}}) {
        std::vector<double> cpTimes;
        std::vector<double> kestrinTimes;
        for (int i = 0; i < kWarmUpRuns + runs; ++i) {
            for (const auto* command : {&cp, &silentCopy}) {
                if (!c.targetExists)
                    unlink("copy");
                const double micros = timedRun(*command);
                if (micros < 0 || !sameContent("small", "copy")) {
                    std::fprintf(stderr, "bench_startup: `%s small copy` failed\n",
                                 (*command)[0].c_str());
                    return 1;
                }
                if (i >= kWarmUpRuns)
                    (command == &cp ? cpTimes : kestrinTimes).push_back(micros);
            }
        }
        const double cpMedian = benchtools::median(cpTimes);
        const double kestrinMedian = benchtools::median(kestrinTimes);
        const double ratio = kestrinMedian / cpMedian;
        std::printf("  %-16s cp %8.3f ms   kestrin -s %8.3f ms   %5.2f x cp   (goal: at most 5 x)"
                    "%s\n",
                    c.title, cpMedian / 1000.0, kestrinMedian / 1000.0, ratio,
                    ratio <= 5.0 ? "" : "  MISSED");
        if (ratio > 5.0)
            result = 2;
    }

    unlink("copy");
    unlink("small");
#ifdef KESTRIN_FIRST_PAINT
    if (std::getenv("DISPLAY") != nullptr)
        result = std::max(result, firstPaint(kestrin, folder));
    else
        std::printf("first paint of the window: left out, no DISPLAY (run under xvfb-run)\n");
#endif
    rmdir(folder);
    return result;
}
