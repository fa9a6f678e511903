// Times the copy engine against GNU cp on the same files, in one run:
//   (a) one large file to a new target,
//   (b) one large file over an existing target of the same size,
//   (c) many small files to new targets.
// The engine runs in this process (CopyOneFile); cp runs as one process per case (for the
// small files a single `cp -t <dir> <files...>`). The two alternate within each round, and
// the medians of all rounds are compared. Before every timed copy the file system is synced,
// so that neither side pays for the other's write-back.
//
// With --cold, the large files' pages are also dropped from the page cache before each copy
// of (a) and (b), so that both sides read the source from the disk and (b) finds its target
// uncached.
//
// Usage: engine_bench [--rounds N] [--mib M] [--files F] [--dir PARENT] [--cold]
// Exit status: 0 when every goal is met, 2 when one is missed, 1 when a copy or
// the set-up failed.

#include "benchtools.h"
#include "doKestrinUnit.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using benchtools::die;
using benchtools::fillPattern;
using benchtools::median;
using benchtools::runCommand;
using benchtools::secondsOf;
using benchtools::writeWholeFile;

struct Options {
    int rounds = 5;
    long mib = 1024;
    int files = 10000;
    std::string parent = "/tmp";
    bool cold = false;
};

// Content that no file system can shortcut: a fixed pseudo-random pattern.
void writeFile(const std::string& path, long long size, std::uint32_t seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        die("create " + path);
    std::vector<char> chunk(static_cast<size_t>(std::min<long long>(size, 1 << 20)));
    std::uint32_t state = seed | 1u;
    for (long long done = 0; done < size;) {
        fillPattern(chunk, state);
        const auto part = static_cast<size_t>(std::min<long long>(size - done, chunk.size()));
        if (::write(fd, chunk.data(), part) != static_cast<ssize_t>(part))
            die("write " + path);
        done += static_cast<long long>(part);
    }
    if (::close(fd) != 0)
        die("close " + path);
}

void runOrFail(const std::vector<std::string>& words) {
    if (runCommand(words) != 0) {
        std::fprintf(stderr, "engine_bench: %s failed\n", words[0].c_str());
        std::exit(1);
    }
}

void copyWithEngine(const std::string& source, const std::string& target) {
    if (!CopyOneFile(source, target)) {
        std::fprintf(stderr, "engine_bench: the engine failed on %s\n", source.c_str());
        std::exit(1);
    }
}

void removeIfThere(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        die("remove " + path);
}

// Written back by the sync before, the file's pages can be dropped without losing anything.
void dropFromCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct Case {
    const char* title;
    double goal;
    std::function<void()> prepare; // untimed, before each copy of either side
    std::function<void()> engine;
    std::function<void()> cp;
    std::vector<double> engineTimes;
    std::vector<double> cpTimes;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--cold") {
            o.cold = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (name == "--rounds")
            o.rounds = std::max(1, std::atoi(value));
        else if (name == "--mib")
            o.mib = std::max(1L, std::atol(value));
        else if (name == "--files")
            o.files = std::max(1, std::atoi(value));
        else if (name == "--dir")
            o.parent = value;
        else {
            std::fprintf(stderr, "usage: engine_bench [--rounds N] [--mib M] [--files F] "
                                 "[--dir PARENT] [--cold]\n");
            std::exit(1);
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("engine_bench");
    const Options options = parseOptions(argc, argv);

    std::string pattern = options.parent + "/kestrin-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("make a folder in " + options.parent);
    const std::string work = pattern;
    const std::string big = work + "/big";
    const std::string newTarget = work + "/big.new";
    const std::string existingTarget = work + "/big.existing";
    const std::string smallSources = work + "/small";
    const std::string smallTargets = work + "/small.copies";
    const long long bigSize = static_cast<long long>(options.mib) << 20;

    std::printf("Making the files in %s ...\n", work.c_str());
    std::fflush(stdout);
    writeFile(big, bigSize, 1);
    writeFile(existingTarget, bigSize, 2);
    if (::mkdir(smallSources.c_str(), 0755) != 0 || ::mkdir(smallTargets.c_str(), 0755) != 0)
        die("make the folders for small files");
    std::vector<std::string> smallNames;
    for (int i = 0; i < options.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d", i);
        smallNames.push_back(name);
        writeFile(smallSources + name, 4096, static_cast<std::uint32_t>(i + 3));
    }
    std::vector<std::string> cpManyWords = {"cp", "-t", smallTargets};
    for (const std::string& name : smallNames)
        cpManyWords.push_back(smallSources + name);
    ::sync();

    Case cases[] = {
        {"(a) large file to a new target",
         1.05,
         [&] { removeIfThere(newTarget); },
         [&] { copyWithEngine(big, newTarget); },
         [&] {
             runOrFail({"cp", big, newTarget});
         },
         {},
         {}},
        {"(b) large file over an existing one",
         1.25,
         [] {},
         [&] { copyWithEngine(big, existingTarget); },
         [&] {
             runOrFail({"cp", big, existingTarget});
         },
         {},
         {}},
        {"(c) small files to new targets",
         1.5,
         [&] {
             for (const std::string& name : smallNames)
                 removeIfThere(smallTargets + name);
         },
         [&] {
             for (const std::string& name : smallNames)
                 copyWithEngine(smallSources + name, smallTargets + name);
         },
         [&] { runOrFail(cpManyWords); },
         {},
         {}},
    };

    for (int round = 0; round < options.rounds; ++round) {
        for (Case& c : cases) {
            // Alternate who goes first, so that neither side always finds warmer caches.
            for (int turn = 0; turn < 2; ++turn) {
                const bool engineTurn = (turn == 0) == (round % 2 == 0);
                c.prepare();
                ::sync();
                if (options.cold && &c != &cases[2]) {
                    dropFromCache(big);
                    dropFromCache(existingTarget);
                }
                const double t = secondsOf(engineTurn ? c.engine : c.cp);
                (engineTurn ? c.engineTimes : c.cpTimes).push_back(t);
            }
        }
        std::printf("round %d of %d done\n", round + 1, options.rounds);
        std::fflush(stdout);
    }

    std::printf("\n%d rounds; large file %ld MiB; %d small files of 4 KiB; in %s\n", options.rounds,
                options.mib, options.files, options.parent.c_str());
    std::printf("%-38s %12s %12s %8s %6s\n", "case (medians)", "engine s", "cp s", "ratio", "goal");
    bool allMet = true;
    for (const Case& c : cases) {
        const double e = median(c.engineTimes);
        const double p = median(c.cpTimes);
        const double ratio = e / p;
        const bool met = ratio <= c.goal;
        allMet = allMet && met;
        std::printf("%-38s %12.3f %12.3f %8.2f %6.2f %s\n", c.title, e, p, ratio, c.goal,
                    met ? "met" : "MISSED");
    }

    for (const std::string& name : smallNames) {
        removeIfThere(smallSources + name);
        removeIfThere(smallTargets + name);
    }
    ::rmdir(smallSources.c_str());
    ::rmdir(smallTargets.c_str());
    removeIfThere(big);
    removeIfThere(newTarget);
    removeIfThere(existingTarget);
    ::rmdir(work.c_str());
    return allMet ? 0 : 2;
}
