// Times the copy engine against GNU cp on the same files, in one run:
//   (a) one large file to a new target,
//   (b) one large file over an existing target of the same size,
//   (c) many small files to new targets,
// each warm (the files already in the page cache) and cold (the page cache dropped before
// every copy, as after a reboot or for files larger than memory).
// The engine runs in this process (CopyOneFile); cp runs as one process per case (for the
// small files a single `cp -t <dir> <files...>`). The two alternate within each round, and
// the medians of all rounds are compared. Before every timed copy the file system is synced,
// untimed, so that neither side pays for the other's write-back; every copy is then timed
// alone and together with the sync of its own writes, since a copy is not done while its
// data is only in memory (and cp pays its write-back too).
//
// Usage: engine_bench [--rounds N] [--mib M] [--files F] [--dir PARENT] [--warm-only]
// Exit status: 0 when every goal is met, 2 when one is missed, 1 when a copy or
// the set-up failed.

#include "benchtools.h"
#include "enginecalls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using benchtools::die;
using benchtools::fail;
using benchtools::median;
using benchtools::runCommand;
using benchtools::writePatternFile;

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

struct Options {
    int rounds = 5;
    long mib = 1024;
    int files = 10000;
    std::string parent = "/tmp";
    bool cold = true;
};

void runOrFail(const std::vector<std::string>& words) {
    if (runCommand(words) != 0)
        fail(words[0] + " failed");
}

void copyWithEngine(const std::string& source, const std::string& target) {
    if (!CopyOneFile(source, target))
        fail("the engine failed on " + source);
}

void removeIfThere(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        die("remove " + path);
}

// Written back by the sync before, the pages can be dropped without losing anything. The
// whole page cache goes where this process may say so (root), so that folders and inodes
// are read from the disk too; elsewhere only the pages of the given files.
void dropCaches(const std::vector<std::string>& files) {
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool dropped = ::write(fd, "3\n", 2) == 2;
        ::close(fd);
        if (dropped)
            return;
    }
    for (const std::string& path : files) {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        (void)::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
        ::close(file);
    }
}

// Reads the files once, so that a warm copy finds them in the page cache.
void warmUp(const std::vector<std::string>& files) {
    std::vector<char> buffer(1 << 20);
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            die("open " + path);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

struct Case {
    std::string title;
    double goal;
    bool cold;
    std::vector<std::string> files; // what the copies read (and, for (b), rewrite)
    std::function<void()> prepare;  // untimed, before each copy of either side
    std::function<void()> engine;
    std::function<void()> cp;
    bool goalWithSync; // else the goal concerns the copy alone
    // Per side: each copy alone, and the same copy with its sync.
    std::vector<double> engineTimes;
    std::vector<double> engineSyncedTimes;
    std::vector<double> cpTimes;
    std::vector<double> cpSyncedTimes;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--warm-only") {
            o.cold = false;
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
                                 "[--dir PARENT] [--warm-only]\n");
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
    // Content that no file system can shortcut: a fixed pseudo-random pattern.
    writePatternFile(big, static_cast<std::uint64_t>(bigSize), 1);
    writePatternFile(existingTarget, static_cast<std::uint64_t>(bigSize), 2);
    if (::mkdir(smallSources.c_str(), 0755) != 0 || ::mkdir(smallTargets.c_str(), 0755) != 0)
        die("make the folders for small files");
    std::vector<std::string> smallNames;
    for (int i = 0; i < options.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d", i);
        smallNames.push_back(name);
        writePatternFile(smallSources + name, 4096, static_cast<std::uint32_t>(i + 3));
    }
    std::vector<std::string> smallSourcePaths;
    for (const std::string& name : smallNames)
        smallSourcePaths.push_back(smallSources + name);
    std::vector<std::string> cpManyWords = {"cp", "-t", smallTargets};
    cpManyWords.insert(cpManyWords.end(), smallSourcePaths.begin(), smallSourcePaths.end());
    ::sync();

    // Syncs only the file system of the test files: other work on the machine is not timed.
    const int workFolder = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workFolder < 0)
        die("open " + work);
    const auto syncWork = [&] {
        if (::syncfs(workFolder) != 0)
            die("sync " + work);
    };

    // Goals: over an existing target the block copy must stay well ahead of cp while the
    // target is cached and must not fall behind it when it is not. The warm goal concerns
    // the copy alone: the write-back that follows costs both sides the same and would
    // hide the difference; every other goal includes the sync.
    std::vector<Case> cases;
    for (const bool cold : {false, true}) {
        if (cold && !options.cold)
            continue;
        const std::string how = cold ? ", cold" : ", warm";
        cases.push_back({"(a) large file to a new target" + how,
                         1.05,
                         cold,
                         {big},
                         [&] { removeIfThere(newTarget); },
                         [&] { copyWithEngine(big, newTarget); },
                         [&] {
                             runOrFail({"cp", big, newTarget});
                         },
                         true,
                         {},
                         {},
                         {},
                         {}});
        cases.push_back({"(b) large file over an existing one" + how,
                         cold ? 1.10 : 0.5,
                         cold,
                         {big, existingTarget},
                         [] {},
                         [&] { copyWithEngine(big, existingTarget); },
                         [&] {
                             runOrFail({"cp", big, existingTarget});
                         },
                         cold,
                         {},
                         {},
                         {},
                         {}});
        cases.push_back({"(c) small files to new targets" + how,
                         1.5,
                         cold,
                         smallSourcePaths,
                         [&] {
                             for (const std::string& name : smallNames)
                                 removeIfThere(smallTargets + name);
                         },
                         [&] {
                             for (const std::string& name : smallNames)
                                 copyWithEngine(smallSources + name, smallTargets + name);
                         },
                         [&] { runOrFail(cpManyWords); },
                         true,
                         {},
                         {},
                         {},
                         {}});
    }

    for (int round = 0; round < options.rounds; ++round) {
        for (Case& c : cases) {
            // Alternate who goes first, so that neither side always finds warmer caches.
            for (int turn = 0; turn < 2; ++turn) {
                const bool engineTurn = (turn == 0) == (round % 2 == 0);
                c.prepare();
                ::sync();
                if (c.cold)
                    dropCaches(c.files);
                else
                    warmUp(c.files);
                const std::function<void()>& copy = engineTurn ? c.engine : c.cp;
                const auto start = Clock::now();
                copy();
                const auto copied = Clock::now();
                syncWork();
                const auto synced = Clock::now();
                (engineTurn ? c.engineTimes : c.cpTimes).push_back(secondsBetween(start, copied));
                (engineTurn ? c.engineSyncedTimes : c.cpSyncedTimes)
                    .push_back(secondsBetween(start, synced));
            }
        }
        std::printf("round %d of %d done\n", round + 1, options.rounds);
        std::fflush(stdout);
    }
    ::close(workFolder);

    std::printf("\n%d rounds; large file %ld MiB; %d small files of 4 KiB; in %s; "
                "each copy timed with its sync\n",
                options.rounds, options.mib, options.files, options.parent.c_str());
    std::printf("%-42s %21s %21s %6s\n", "", "copy alone", "copy with its sync", "");
    std::printf("%-42s %7s %6s %6s %7s %6s %6s %6s\n", "case (medians)", "engine", "cp", "ratio",
                "engine", "cp", "ratio", "goal");
    bool allMet = true;
    for (const Case& c : cases) {
        const double e = median(c.engineTimes);
        const double p = median(c.cpTimes);
        const double es = median(c.engineSyncedTimes);
        const double ps = median(c.cpSyncedTimes);
        const double ratio = c.goalWithSync ? es / ps : e / p;
        const bool met = ratio <= c.goal;
        allMet = allMet && met;
        std::printf("%-42s %7.3f %6.3f %6.2f %7.3f %6.3f %6.2f %6.2f %s\n", c.title.c_str(), e, p,
                    e / p, es, ps, es / ps, c.goal,
                    met ? (c.goalWithSync ? "met (with sync)" : "met (copy alone)")
                        : (c.goalWithSync ? "MISSED (with sync)" : "MISSED (copy alone)"));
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
