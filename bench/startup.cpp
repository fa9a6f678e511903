// Start-up cost of a silent command-line copy: the wall time of `kestrin small copy -s`
// against `cp small copy`, both started the same way from the same folder, interleaved so
// that both see the same machine load. Prints the medians and their ratio.
//
//   bench_startup [path/to/kestrin] [runs]
#include "benchtools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRuns = 201;
constexpr int kWarmUpRuns = 5;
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

} // namespace

int main(int argc, char* argv[]) {
    benchtools::setProgramName("bench_startup");
    const std::string kestrin = argc > 1 ? argv[1] : KESTRIN_BINARY;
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
    rmdir(folder);
    return result;
}
