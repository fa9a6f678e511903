// What a proven copy and a durable "done" cost (see bench/README.md):
//
// Verify: the engine's copy with "verify after copy" against the same copy without it, and
// against `cp` followed by `cmp` (the same proof by hand: cp, sync, the copy's pages dropped,
// cmp). Every side ends with a sync of the test files' file system, as a copy to a stick is
// not done before its data is on it. A large file to a new target and over an existing one,
// and many 5 MiB files, each warm and cold.
//
// Sync: the copies a pass makes followed by what the run does before its "done" entries leave
// (platform::makeDurable of their targets), against `cp` followed by `sync` (the same work),
// and against the same copies without the sync (the run as it was).
#include "benchtools.h"
#include "core/doKestrinUnit.h"
#include "core/platform/durable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// Sizes and counts of one run. The file sizes of 5 MiB and 4 KiB are fixed in main; only the large
// file's size, in MiB, can be set. At the defaults the sources take 1024 MiB, 200 x 5 MiB and
// 10000 x 4 KiB, and the targets need room on the same file system.
struct Options {
    int rounds = 3;
    long mib = 1024;
    int mediumFiles = 200;
    int smallFiles = 10000;
    std::string parent = "/tmp";
    bool cold = true;
};

// `words` must hold at least the program's name, as the failure message takes its first word.
void runOrFail(const std::vector<std::string>& words) {
    if (runCommand(words) != 0)
        fail(words.front() + " failed");
}

// A file already gone counts as removed: clearOut asks for the targets of every set, though a case
// has made only its own.
void removeIfThere(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        die("remove " + path);
}

// Length 0 means up to the end of the file. The kernel drops only pages already written back, so
// callers sync first; a page still dirty would stay in memory. A file that cannot be opened is
// passed over.
void dropPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// As engine_bench: the whole page cache where this process may say so, else the files' pages.
void dropCaches(const std::vector<std::string>& files) {
    // Opening this for writing takes root's rights; without them the descriptor is negative and
    // the files are dropped one by one below.
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Besides the page cache this frees cached folder entries and inodes, which the fallback
        // leaves in memory. Cold times taken with and without root are therefore not quite alike.
        const bool dropped = ::write(fd, "3\n", 2) == 2;
        ::close(fd);
        if (dropped)
            return;
    }
    for (const std::string& path : files)
        dropPages(path);
}

// Reads each file to its end in 1 MiB steps and throws the bytes away; what counts is that the
// kernel then holds the pages.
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

// Makes one copy through the engine. Every outcome but Copied goes to fail, so that a copy that
// was not made cannot pass for a fast one.
void copyWithEngine(const std::string& source, const std::string& target, bool verify) {
    // Only the third value differs between the sides, so the time between "verify" and "no verify"
    // is that of the check alone.
    copyrun::RunOptions options{true, false, verify};
    platform::CopyControl control;
    const doKestrinUnit::Result result = doKestrinUnit::copyFile(source, target, options, control);
    if (result.outcome != doKestrinUnit::Outcome::Copied)
        fail("the engine failed on " + source + ": " + result.reason);
}

// One way of doing a case's work. `run` is timed as a whole, so any sync that belongs to the work
// has to be inside it; `times` gains one value in seconds per round.
struct Side {
    std::string name;
    std::function<void()> run;
    std::vector<double> times;
};

// The report relies on the shape: three sides, since it divides the second by the third, and one
// goal fewer than sides. A title starting with "sync: " also chooses the wording of that last
// ratio. `sources` are the files dropped or read before each side, which may include a target.
struct Case {
    std::string title;
    bool cold;
    std::vector<std::string> sources;
    std::function<void()> prepare; // untimed, before each side
    std::vector<Side> sides;       // the first is the reference of the ratios
    std::vector<double> goals;     // per side after the first: the goal of side / first (0: none)
};

// Numbers below 1 are raised to 1, so there is at least one round and one file of each kind. Text
// without a leading number reads as 0 and becomes 1 too: `--rounds x` gives one round.
Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Handled before the value is fetched, as this option has none and would otherwise swallow
        // the next one.
        if (name == "--warm-only") {
            o.cold = false;
            continue;
        }
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (name == "--rounds")
            o.rounds = std::max(1, std::atoi(value));
        else if (name == "--mib")
            o.mib = std::max(1L, std::atol(value));
        else if (name == "--medium")
            o.mediumFiles = std::max(1, std::atoi(value));
        else if (name == "--files")
            o.smallFiles = std::max(1, std::atoi(value));
        else if (name == "--dir")
            o.parent = value;
        else {
            // Any unknown name ends here with status 1, which keeps it apart from the 2 of a
            // missed goal.
            std::fprintf(stderr, "usage: verify_bench [--rounds N] [--mib M] [--medium F] "
                                 "[--files F] [--dir PARENT] [--warm-only]\n");
            std::exit(1);
        }
    }
    return o;
}

// Creates `folder`, which must not exist yet, and fills it with `count` files of `size` bytes.
// Each file gets a seed of its own: with seed 100 the fourth file uses 103.
std::vector<std::string> makeFiles(const std::string& folder, int count, std::uint64_t size,
                                   std::uint32_t seed) {
    if (::mkdir(folder.c_str(), 0755) != 0)
        die("make " + folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        // The slash is part of the name, so it can be appended to the folder as it is: file 12
        // becomes "/f00012".
        std::snprintf(name, sizeof name, "/f%05d", i);
        paths.push_back(folder + name);
        writePatternFile(paths.back(), size, seed + static_cast<std::uint32_t>(i));
    }
    return paths;
}

// Keeps the last slash and the name: "W/big/f00000" goes to "OUT/f00000". Each source needs a
// slash, or substr throws. The sets share names, so the large file and the first small one have
// the same target, and `out` must be cleared between cases.
std::vector<std::string> targetsIn(const std::string& folder,
                                   const std::vector<std::string>& sources) {
    std::vector<std::string> targets;
    for (const std::string& source : sources)
        targets.push_back(folder + source.substr(source.rfind('/')));
    return targets;
}

} // namespace

// Makes the files, describes the cases as data, runs them in rounds and prints medians. Returns 0
// when every goal is met and 2 when one is missed.
int main(int argc, char** argv) {
    benchtools::setProgramName("verify_bench");
    const Options options = parseOptions(argc, argv);

    // mkdtemp replaces the X's in this very string, so it cannot be constant; `work` takes the
    // finished name.
    std::string pattern = options.parent + "/kestrin-verify-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("make a folder in " + options.parent);
    const std::string work = pattern;
    std::printf("Making the files in %s ...\n", work.c_str());
    std::fflush(stdout);
    // Widened to 64 bits before the shift: 1024 MiB becomes 1073741824 bytes.
    const std::vector<std::string> big =
        makeFiles(work + "/big", 1, static_cast<std::uint64_t>(options.mib) << 20, 1);
    // As long as the large file but written from another seed. It lies outside `out`, so clearOut
    // leaves it in place for the cases that copy over it.
    const std::string existing = work + "/big.existing";
    writePatternFile(existing, static_cast<std::uint64_t>(options.mib) << 20, 7);
    const std::vector<std::string> medium =
        makeFiles(work + "/medium", options.mediumFiles, 5 << 20, 100);
    const std::vector<std::string> small = makeFiles(work + "/small", options.smallFiles, 4096, 9);
    const std::string out = work + "/out";
    if (::mkdir(out.c_str(), 0755) != 0)
        die("make " + out);
    ::sync();

    // syncfs takes a descriptor and flushes the file system it lies on, so this one stays open
    // until the last round is over.
    const int workFolder = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workFolder < 0)
        die("open " + work);
    const auto syncWork = [&] {
        if (::syncfs(workFolder) != 0)
            die("sync " + work);
    };
    // Goes over all three sets, whichever case ran last, so that a case need not know what the one
    // before left behind.
    const auto clearOut = [&] {
        for (const std::vector<std::string>* set : {&big, &medium, &small})
            for (const std::string& target : targetsIn(out, *set))
                removeIfThere(target);
    };
    // Copies one file after another, under the same target names as targetsIn, where clearOut and
    // cmpCopies look for them.
    const auto engineCopies = [&](const std::vector<std::string>& sources, bool verify) {
        for (const std::string& source : sources)
            copyWithEngine(source, out + source.substr(source.rfind('/')), verify);
    };
    const auto cpCopies = [&](const std::vector<std::string>& sources) {
        for (const std::vector<std::string>& words : benchtools::cpCommands(sources, out))
            runOrFail(words);
    };
    // Sources and targets are paired by index. Dropping a target's pages makes cmp read what is on
    // the disk instead of what cp left in memory, which works only after a sync. With -s cmp
    // prints nothing and tells a difference by its status.
    const auto cmpCopies = [&](const std::vector<std::string>& sources,
                               const std::vector<std::string>& targets) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            dropPages(targets[i]);
            runOrFail({"cmp", "-s", sources[i], targets[i]});
        }
    };

    const std::vector<std::string> existingTarget{existing};
    std::vector<Case> cases;
    for (const bool cold : {false, true}) {
        if (cold && !options.cold)
            continue;
        const std::string how = cold ? ", cold" : ", warm";
        // The goals belong to "verify" and "cp+cmp" in that order. Cold, a verified copy may take
        // 2.1 times the plain one: 10 s against 20.5 s is 2.05 and meets it. Warm, the 0 leaves
        // the ratio without a judgement.
        cases.push_back({"verify: large file, new target" + how,
                         cold,
                         big,
                         clearOut,
                         {{"no verify",
                           [&] {
                               engineCopies(big, false);
                               syncWork();
                           },
                           {}},
                          {"verify",
                           [&] {
                               engineCopies(big, true);
                               syncWork();
                           },
                           {}},
                          {"cp+cmp",
                           [&] {
                               cpCopies(big);
                               syncWork();
                               cmpCopies(big, targetsIn(out, big));
                           },
                           {}}},
                         {cold ? 2.1 : 0.0, 0.0}});
        // Nothing is cleared beforehand, as the target has to be there. It is listed among the
        // sources so that its pages too are dropped or read in before each side.
        cases.push_back({"verify: large file over an existing one" + how,
                         cold,
                         {big[0], existing},
                         [] {},
                         {{"no verify",
                           [&] {
                               copyWithEngine(big[0], existing, false);
                               syncWork();
                           },
                           {}},
                          {"verify",
                           [&] {
                               copyWithEngine(big[0], existing, true);
                               syncWork();
                           },
                           {}},
                          {"cp+cmp",
                           [&] {
                               runOrFail({"cp", big[0], existing});
                               syncWork();
                               cmpCopies(big, existingTarget);
                           },
                           {}}},
                         {cold ? 2.1 : 0.0, 0.0}});
        cases.push_back({"verify: 5 MiB files, new targets" + how,
                         cold,
                         medium,
                         clearOut,
                         {{"no verify",
                           [&] {
                               engineCopies(medium, false);
                               syncWork();
                           },
                           {}},
                          {"verify",
                           [&] {
                               engineCopies(medium, true);
                               syncWork();
                           },
                           {}},
                          {"cp+cmp",
                           [&] {
                               cpCopies(medium);
                               syncWork();
                               cmpCopies(medium, targetsIn(out, medium));
                           },
                           {}}},
                         {cold ? 2.1 : 0.0, 0.0}});
    }
    // The pass's sync, cold: the copies' data must go to the disk either way.
    for (const std::vector<std::string>* set : {&small, &medium, &big}) {
        const std::string what = set == &small    ? "4 KiB files"
                                 : set == &medium ? "5 MiB files"
                                                  : "large file";
        // `set` is captured by value because the sides run after this loop has ended, when its
        // variable is gone; the rest lives in main and may be captured by reference. Only
        // "run+sync" has a goal, 1.05 times "cp+sync". With --warm-only these cases run warm.
        cases.push_back({"sync: " + what,
                         options.cold,
                         *set,
                         clearOut,
                         {{"cp+sync",
                           [&, set] {
                               cpCopies(*set);
                               ::sync();
                           },
                           {}},
                          {"run+sync",
                           [&, set] {
                               engineCopies(*set, false);
                               // The result holds strings of which the empty ones stand for no
                               // failure, so each has to be looked at; a non-empty result alone
                               // means nothing.
                               const std::vector<std::string> failures =
                                   platform::makeDurable(targetsIn(out, *set));
                               for (const std::string& failure : failures)
                                   if (!failure.empty())
                                       fail("sync: " + failure);
                           },
                           {}},
                          {"run, no sync", [&, set] { engineCopies(*set, false); }, {}}},
                         {1.05, 0.0}});
    }

    // The rounds are the outer loop, so the runs of one case are spread over the whole time and a
    // passing load does not hit all of them.
    for (int round = 0; round < options.rounds; ++round) {
        for (Case& c : cases) {
            // A different side goes first in each round, so that none always finds warmer
            // caches.
            for (std::size_t turn = 0; turn < c.sides.size(); ++turn) {
                // With three sides round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2 runs 2,
                // 0, 1.
                Side& side = c.sides[(turn + static_cast<std::size_t>(round)) % c.sides.size()];
                // The order matters: clear the targets, sync, then set the caches. The sync writes
                // out what the side before left unwritten, as "run, no sync" does, so that it is
                // not charged to this side and its pages can be dropped.
                c.prepare();
                ::sync();
                if (c.cold)
                    dropCaches(c.sources);
                else
                    warmUp(c.sources);
                side.times.push_back(benchtools::secondsOf(side.run));
            }
        }
        std::printf("round %d of %d done\n", round + 1, options.rounds);
        std::fflush(stdout);
    }
    ::close(workFolder);

    std::printf("\n%d rounds; large file %ld MiB; %d files of 5 MiB; %d files of 4 KiB; in %s\n",
                options.rounds, options.mib, options.mediumFiles, options.smallFiles,
                options.parent.c_str());
    bool allMet = true;
    for (const Case& c : cases) {
        // Each side has one time per round, and there is at least one round, so no median is taken
        // of an empty list.
        const double reference = median(c.sides[0].times);
        std::printf("%-46s %s %.3f s", c.title.c_str(), c.sides[0].name.c_str(), reference);
        for (std::size_t i = 1; i < c.sides.size(); ++i) {
            const double t = median(c.sides[i].times);
            const double ratio = t / reference;
            // Goals start at the second side, hence the shift by one.
            const double goal = c.goals[i - 1];
            std::printf(" | %s %.3f s = %.2f x", c.sides[i].name.c_str(), t, ratio);
            if (goal > 0) {
                const bool met = ratio <= goal;
                // One miss keeps this false to the end. A side without a goal never gets here, so
                // its ratio cannot change the exit status.
                allMet = allMet && met;
                std::printf(" (goal %.2f: %s)", goal, met ? "met" : "MISSED");
            }
        }
        // The run with its sync against the run as it was: what the sync adds.
        if (c.title.rfind("sync: ", 0) == 0)
            std::printf(" | run+sync / run = %.2f x",
                        median(c.sides[1].times) / median(c.sides[2].times));
        // Verify against cp+cmp, the proof by hand.
        else
            std::printf(" | verify / cp+cmp = %.2f x",
                        median(c.sides[1].times) / median(c.sides[2].times));
        std::printf("\n");
    }

    // The last side run has left its copies in `out`; the sources and the existing target go with
    // the work folder.
    clearOut();
    benchtools::removeTree(work);
    return allMet ? 0 : 2;
}
