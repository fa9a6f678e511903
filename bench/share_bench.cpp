// Many small files to a network share, and the same on the local disk: the core's copy run (as
// both windows run it) against `cp -t` on the same files, in one run, as ratios.
//
// The share is a FUSE folder (bench/sharefs.cpp's server) that answers every request after a fixed
// latency (1 ms by default, a local network) and counts the requests by kind: the bench prints
// the requests per file of both sides. The local cases copy into the file system of --dir.
//
// The cases samba and sshfs copy the same small files to and from a real share on this
// machine's loopback (tests/portable/support/realshares.h, root only), beside the link's
// round trip as one open and close of a file through the mount.
//
// Usage: share_bench [--cases share,local,big,samba,sshfs,sshfs-drops,sshfs-rewrite-drops,...]
//                    [--files N] [--local-files N,...]
// [--big-mib M]
//                    [--rounds R] [--latency-ms L] [--ahead K,...] [--ahead-at-once yes]
//                    [--server parallel|serial-lookups|fuse2] [--cp-at-once N] [--dir PARENT]
//                    [--share-mib-files N] [--share-big-mib M] [--drop-sizes-mib S,...]
//                    [--drop-mib D]
// --ahead lists the numbers of new files the run may copy ahead of the one it shows (each
// measured in the same run). Exit status 0, or 1 when a copy or the set-up failed.

#include "benchtools.h"
#include "core/copyrun.h"
#include "quietwindow.h"
#ifdef KESTRIN_REAL_SHARES
#include "realshares.h"
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef KESTRIN_SHAREFS
#define KESTRIN_SHAREFS "" // not built: libfuse 3's headers were missing
#endif

namespace {

using benchtools::die;
using benchtools::fail;

struct Options {
    std::vector<std::string> cases = {"share", "local", "big"};
    int shareFiles = 1000;
    std::vector<int> localFiles = {10000};
    long bigMib = 1024;
    int rounds = 3;
    double latencyMs = 1.0;
    std::vector<int> ahead = {8};
    std::string parent = "/tmp";
    // The share's server: "parallel" (sharefs), "serial-lookups" (sharefs, the kernel looking
    // up one name of a folder at a time) or "fuse2" (bench/sharefs_fuse2.py, the same).
    std::string server = "parallel";
    // On the share, also this many cp processes at once, each copying every n-th file: what
    // copying in parallel can gain there at best (0: not measured).
    int cpAtOnce = 8;
    // On the real shares (cases samba and sshfs), also this many files of 1 MiB and one file
    // of this many MiB, to and from the share (0 leaves them out).
    int shareMibFiles = 100;
    long shareBigMib = 1024;
    // The cases samba-drops and sshfs-drops: new files of these sizes, the link dropped every
    // dropMib MiB written.
    std::vector<int> dropSizesMib = {128, 256, 512};
    long dropMib = 64;
};

// Copies ahead from the first file, not only once a copy has kept the run waiting.
bool aheadAtOnce = false;

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream in(text);
    for (std::string word; std::getline(in, word, ',');)
        if (!word.empty())
            words.push_back(word);
    return words;
}

std::vector<int> numbers(const std::string& text) {
    std::vector<int> values;
    for (const std::string& word : splitList(text))
        values.push_back(std::atoi(word.c_str()));
    return values;
}

std::vector<std::string> makeSmallFiles(const std::string& folder, int count) {
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::string> files;
    std::vector<char> bytes(4096);
    for (int i = 0; i < count; ++i) {
        std::uint32_t state = static_cast<std::uint32_t>(i + 1) * 2654435761u | 1u;
        benchtools::fillPattern(bytes, state);
        char name[32];
        std::snprintf(name, sizeof name, "/f%06d", i);
        files.push_back(folder + name);
        benchtools::writeWholeFile(files.back(), bytes.data(), bytes.size());
    }
    return files;
}

// The core's run over `files` into `target`, with `ahead` new files copied ahead.
double timeRun(const std::vector<std::string>& files, const std::string& target, int ahead) {
    benchtools::QuietWindow window;
    window.folder = target;
    window.repeat = false;
    copyrun::FileList list;
    copyrun::CopyRun run(list, window, ahead);
    if (aheadAtOnce)
        run.copyAheadFromTheStart();
    std::vector<copyrun::Entry> entries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        entries[i].source = files[i];
    run.useSelectedFiles(std::move(entries));
    const double seconds = benchtools::secondsOf([&] { run.copyFiles(); });
    if (!list.empty())
        fail("the run left " + std::to_string(list.size()) + " files: " + list.at(0).reason);
    if (benchtools::filesIn(target) != files.size())
        fail("the run did not copy every file into " + target);
    return seconds;
}

// `processes` cp processes at once into `target`, the files dealt out to them in turn.
double timeCpAtOnce(const std::vector<std::string>& files, const std::string& target,
                    int processes) {
    std::vector<std::vector<std::string>> shares(static_cast<std::size_t>(processes));
    for (std::size_t i = 0; i < files.size(); ++i)
        shares[i % shares.size()].push_back(files[i]);
    std::atomic<bool> failed{false};
    const double seconds = benchtools::secondsOf([&] {
        std::vector<std::thread> copies;
        for (const std::vector<std::string>& part : shares)
            copies.emplace_back([&, part] {
                for (const std::vector<std::string>& command : benchtools::cpCommands(part, target))
                    if (benchtools::runCommand(command) != 0)
                        failed = true;
            });
        for (std::thread& copy : copies)
            copy.join();
    });
    if (failed || benchtools::filesIn(target) != files.size())
        fail("the cp processes did not copy every file into " + target);
    return seconds;
}

// The FUSE share, mounted for as long as the object lives.
class Share {
public:
    Share(const std::string& base, double latencyMs, const std::string& server)
        : backing_(base + "/backing"), mount_(base + "/share"), control_(base + "/control") {
        for (const std::string& folder : {backing_, mount_, control_})
            ::mkdir(folder.c_str(), 0755);
        server_ = ::fork();
        if (server_ < 0)
            die("fork");
        if (server_ == 0) {
            const std::string latency = std::to_string(latencyMs);
            if (server == "fuse2")
                ::execl("/usr/bin/python3", "python3", KESTRIN_SHAREFS_FUSE2, backing_.c_str(),
                        mount_.c_str(), control_.c_str(), latency.c_str(), nullptr);
            else
                ::execl(KESTRIN_SHAREFS, "sharefs", backing_.c_str(), mount_.c_str(),
                        control_.c_str(), latency.c_str(),
                        server == "serial-lookups" ? "--serial-lookups" : nullptr, nullptr);
            ::_exit(127);
        }
        waitFor(control_ + "/ready", "the share to be mounted");
    }
    ~Share() {
        benchtools::runCommand({"umount", mount_});
        int status = 0;
        ::waitpid(server_, &status, 0);
    }

    const std::string& folder() const { return mount_; }

    // The requests since the last call, by kind.
    std::map<std::string, long> takeCounts() {
        const std::string counts = control_ + "/counts";
        std::remove(counts.c_str());
        benchtools::writeWholeFile(control_ + "/dump", "", 0);
        waitFor(counts, "the share's counts");
        std::map<std::string, long> result;
        std::ifstream in(counts);
        std::string kind;
        long number = 0;
        while (in >> kind >> number)
            result[kind] = number;
        return result;
    }

private:
    static void waitFor(const std::string& path, const char* what) {
        for (int i = 0; i < 1000; ++i) {
            struct stat st;
            if (::stat(path.c_str(), &st) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fail(std::string("timed out waiting for ") + what);
    }

    std::string backing_, mount_, control_;
    pid_t server_ = -1;
};

std::string perFile(const std::map<std::string, long>& counts, std::size_t files) {
    long total = 0;
    std::string detail;
    for (const auto& [kind, number] : counts) {
        total += number;
        char part[64];
        std::snprintf(part, sizeof part, " %s %.2f", kind.c_str(), double(number) / double(files));
        detail += part;
    }
    char head[64];
    std::snprintf(head, sizeof head, "%.2f requests a file:", double(total) / double(files));
    return head + detail;
}

struct Figures {
    std::vector<double> cp;
    std::vector<double> cpAtOnce; // cpProcesses cp processes at once, where measured
    int cpProcesses = 0;
    std::map<int, std::vector<double>> run; // by the number of files copied ahead
};

void report(const char* name, const Figures& figures) {
    const double cp = benchtools::median(figures.cp);
    std::printf("%-28s cp %8.3f s\n", name, cp);
    if (!figures.cpAtOnce.empty()) {
        const double atOnce = benchtools::median(figures.cpAtOnce);
        std::printf("%-28s cp, %d at once %8.3f s  %.2f x cp\n", "", figures.cpProcesses, atOnce,
                    atOnce / cp);
    }
    for (const auto& [ahead, times] : figures.run) {
        const double run = benchtools::median(times);
        std::printf("%-28s run, %d ahead %8.3f s  %.2f x cp\n", "", ahead, run, run / cp);
    }
    std::fflush(stdout);
}

// Each round copies with cp and then with the run at every number of copies ahead, or the
// other way round, into fresh folders that `copyInto` makes and removes.
// `copyOnce(0)` is one cp, `copyOnce(-n)` n cp processes at once (measured when `cpAtOnce` is n),
// `copyOnce(k)` the run with k copies ahead.
template <typename CopyOnce>
Figures measure(const Options& options, const CopyOnce& copyOnce, int cpAtOnce = 0) {
    Figures figures;
    figures.cpProcesses = cpAtOnce;
    for (int round = 0; round < options.rounds; ++round) {
        const auto cpSide = [&] {
            figures.cp.push_back(copyOnce(0));
            if (cpAtOnce > 0)
                figures.cpAtOnce.push_back(copyOnce(-cpAtOnce));
        };
        const auto runSide = [&] {
            for (int ahead : options.ahead)
                figures.run[ahead].push_back(copyOnce(ahead));
        };
        if (round % 2 == 0) {
            cpSide();
            runSide();
        } else {
            runSide();
            cpSide();
        }
    }
    return figures;
}

void shareCase(const Options& options, const std::string& base) {
    if (options.server != "fuse2" && std::string(KESTRIN_SHAREFS).empty())
        fail("the share's server was not built: install libfuse3-dev and build again");
    const std::vector<std::string> files = makeSmallFiles(base + "/small", options.shareFiles);
    Share share(base, options.latencyMs, options.server);
    int serial = 0;
    std::map<int, std::map<std::string, long>> counts; // of the last round, by ahead (0: cp)
    const Figures figures = measure(
        options,
        [&](int ahead) {
            const std::string target = share.folder() + "/out" + std::to_string(++serial);
            if (::mkdir(target.c_str(), 0755) != 0)
                die("mkdir " + target);
            share.takeCounts();
            const double seconds = ahead == 0  ? benchtools::timeCp(files, target)
                                   : ahead < 0 ? timeCpAtOnce(files, target, -ahead)
                                               : timeRun(files, target, ahead);
            counts[ahead] = share.takeCounts();
            benchtools::removeTree(target);
            return seconds;
        },
        options.cpAtOnce);
    char name[64];
    std::snprintf(name, sizeof name, "share (%s), %d x 4 KiB, %.1f ms", options.server.c_str(),
                  options.shareFiles, options.latencyMs);
    report(name, figures);
    for (const auto& [ahead, kinds] : counts) {
        const std::string side = ahead == 0  ? "cp:  "
                                 : ahead < 0 ? "cp x" + std::to_string(-ahead)
                                             : "run " + std::to_string(ahead);
        std::printf("  %s %s\n", side.c_str(), perFile(kinds, files.size()).c_str());
    }
    benchtools::removeTree(base + "/small");
}

// Copies `files` into fresh folders beside them on the local disk, the file system synced before
// each copy so that neither side pays for the other's write-back.
Figures measureLocal(const Options& options, const std::string& base,
                     const std::vector<std::string>& files) {
    int serial = 0;
    return measure(options, [&](int ahead) {
        const std::string target = base + "/out" + std::to_string(++serial);
        if (::mkdir(target.c_str(), 0755) != 0)
            die("mkdir " + target);
        ::sync();
        const double seconds =
            ahead == 0 ? benchtools::timeCp(files, target) : timeRun(files, target, ahead);
        benchtools::removeTree(target);
        return seconds;
    });
}

void localCase(const Options& options, const std::string& base, int count) {
    const std::vector<std::string> files = makeSmallFiles(base + "/small", count);
    const Figures figures = measureLocal(options, base, files);
    char name[64];
    std::snprintf(name, sizeof name, "local, %d x 4 KiB", count);
    report(name, figures);
    benchtools::removeTree(base + "/small");
}

void bigCase(const Options& options, const std::string& base) {
    const std::string folder = base + "/bigsource";
    ::mkdir(folder.c_str(), 0755);
    const std::string source = folder + "/big";
    benchtools::writePatternFile(source, static_cast<std::uint64_t>(options.bigMib) << 20, 11);
    const Figures figures = measureLocal(options, base, {source});
    char name[64];
    std::snprintf(name, sizeof name, "local, 1 x %ld MiB", options.bigMib);
    report(name, figures);
    benchtools::removeTree(folder);
}

#ifdef KESTRIN_REAL_SHARES
// The mean time of one open and close of a file through the share's mount: each is a request
// that crosses the link.
double roundTripMs(const std::string& file) {
    constexpr int kTimes = 200;
    const double seconds = benchtools::secondsOf([&] {
        for (int i = 0; i < kTimes; ++i) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                die("open " + file);
            ::close(fd);
        }
    });
    return seconds * 1000.0 / kTimes;
}

void realShareCase(const Options& options, const std::string& base, testfiles::RealShare::Kind kind,
                   const char* kindName) {
    testfiles::RealShare share(kind);
    if (!share.isMounted())
        fail(std::string(kindName) + ": " + share.error());
    const std::vector<std::string> files = makeSmallFiles(base + "/small", options.shareFiles);
    int serial = 0;
    const Figures to = measure(options, [&](int ahead) {
        const std::string target = share.file("out" + std::to_string(++serial));
        if (::mkdir(target.c_str(), 0755) != 0)
            die("mkdir " + target);
        const double seconds =
            ahead == 0 ? benchtools::timeCp(files, target) : timeRun(files, target, ahead);
        benchtools::removeTree(share.serverFile("out" + std::to_string(serial)));
        return seconds;
    });
    // The same files read back through the share, into the local disk.
    const std::string served = share.serverFile("small");
    ::mkdir(served.c_str(), 0755);
    std::vector<std::string> onShare;
    for (const std::string& file : files) {
        const std::string name = file.substr(file.rfind('/'));
        benchtools::runCommand({"cp", file, served + name});
        onShare.push_back(share.file("small") + name);
    }
    const Figures from = measureLocal(options, base, onShare);
    const double trip = roundTripMs(onShare.front());
    char name[96];
    std::snprintf(name, sizeof name, "%s, %d x 4 KiB to it", kindName, options.shareFiles);
    report(name, to);
    std::snprintf(name, sizeof name, "%s, %d x 4 KiB from it", kindName, options.shareFiles);
    report(name, from);
    std::printf("  round trip (open and close) %.3f ms\n", trip);
    benchtools::removeTree(base + "/small");
    benchtools::removeTree(served);

    // Larger files: --share-mib-files files of 1 MiB, and one of --big-mib MiB, to and from it.
    const auto toAndFrom = [&](const std::vector<std::string>& sources, const char* what) {
        const Figures up = measure(options, [&](int ahead) {
            const std::string folder = "out" + std::to_string(++serial);
            if (::mkdir(share.file(folder).c_str(), 0755) != 0)
                die("mkdir " + share.file(folder));
            const double seconds = ahead == 0 ? benchtools::timeCp(sources, share.file(folder))
                                              : timeRun(sources, share.file(folder), ahead);
            benchtools::removeTree(share.serverFile(folder));
            return seconds;
        });
        // A fresh name each time: the client may still know a folder of the same name that
        // was removed behind its back.
        const std::string backName = "back" + std::to_string(++serial);
        const std::string back = share.serverFile(backName);
        ::mkdir(back.c_str(), 0755);
        std::vector<std::string> through;
        for (const std::string& file : sources) {
            const std::string leaf = file.substr(file.rfind('/'));
            benchtools::runCommand({"cp", file, back + leaf});
            through.push_back(share.file(backName) + leaf);
        }
        const Figures down = measureLocal(options, base, through);
        std::snprintf(name, sizeof name, "%s, %s to it", kindName, what);
        report(name, up);
        std::snprintf(name, sizeof name, "%s, %s from it", kindName, what);
        report(name, down);
        benchtools::removeTree(back);
    };
    if (options.shareMibFiles > 0) {
        const std::string folder = base + "/mib";
        ::mkdir(folder.c_str(), 0755);
        std::vector<std::string> sources;
        for (int i = 0; i < options.shareMibFiles; ++i) {
            sources.push_back(folder + "/m" + std::to_string(i));
            benchtools::writePatternFile(sources.back(), 1 << 20,
                                         static_cast<std::uint32_t>(i + 5));
        }
        toAndFrom(sources, (std::to_string(options.shareMibFiles) + " x 1 MiB").c_str());
        benchtools::removeTree(folder);
    }
    if (options.shareBigMib > 0) {
        const std::string folder = base + "/bigshare";
        ::mkdir(folder.c_str(), 0755);
        const std::string source = folder + "/big";
        benchtools::writePatternFile(source, static_cast<std::uint64_t>(options.shareBigMib) << 20,
                                     13);
        toAndFrom({source}, ("1 x " + std::to_string(options.shareBigMib) + " MiB").c_str());
        benchtools::removeTree(folder);
    }
}

// The bytes this process has handed to write calls so far (/proc/self/io's wchar).
long long bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

// A quiet window whose run gives up once `giveUp` says so: over a link that drops more often
// than a file takes, a run may never end.
class GivingUpWindow : public benchtools::QuietWindow {
public:
    copyrun::CopyRun* run = nullptr;
    std::function<bool()> giveUp;
    void keepAliveUntil(const std::function<bool()>& ended, const std::function<void()>&) override {
        while (!ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (run != nullptr && run->FRunning && giveUp())
                run->stopOrExit();
        }
    }
};

// One new file of each size onto the share with repeat ticked, the link dropped whenever
// another --drop-mib MiB have been written: the bytes written per byte of the file. With
// `existing`, the file is rewritten in place over an older one of the same length instead.
void dropsCase(const Options& options, const std::string& base, testfiles::RealShare::Kind kind,
               const char* kindName, bool existing) {
    testfiles::RealShare share(kind);
    if (!share.isMounted())
        fail(std::string(kindName) + ": " + share.error());
    const long long dropEvery = static_cast<long long>(options.dropMib) << 20;
    const std::string probe = share.file("round-trip-probe");
    benchtools::writeWholeFile(probe, "x", 1);
    double load[1] = {0};
    (void)::getloadavg(load, 1);
    std::printf("%s, %s, the link dropped every %ld MiB written (round trip %.3f ms, "
                "load average %.2f):\n",
                kindName, existing ? "existing targets rewritten in place" : "new files",
                options.dropMib, roundTripMs(probe), load[0]);
    std::remove(probe.c_str());
    for (const int mib : options.dropSizesMib) {
        const std::string source = base + "/dropsource";
        const long long size = static_cast<long long>(mib) << 20;
        benchtools::writePatternFile(source, static_cast<std::uint64_t>(size), 17);
        // A fresh folder for each size, made and removed through the client, which would
        // otherwise still know the removed one.
        const std::string target = share.file("drops" + std::to_string(mib));
        if (::mkdir(target.c_str(), 0755) != 0)
            die("mkdir " + target);
        if (existing)
            benchtools::writePatternFile(target + "/dropsource", static_cast<std::uint64_t>(size),
                                         99);
        GivingUpWindow window;
        window.folder = target;
        window.repeat = true;
        copyrun::FileList list;
        copyrun::CopyRun run(list, window, 1);
        window.run = &run;
        const long long start = bytesWritten();
        const long long receivedAtStart = share.bytesReceived();
        const auto began = std::chrono::steady_clock::now();
        window.giveUp = [&] {
            return bytesWritten() - start > 5 * size ||
                   std::chrono::steady_clock::now() - began > std::chrono::minutes(2);
        };
        std::atomic<bool> ended{false};
        int drops = 0;
        std::thread dropper([&] {
            long long last = start;
            while (!ended) {
                const long long now = bytesWritten();
                if (now - last >= dropEvery) {
                    share.dropLink();
                    ++drops;
                    last = now;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::vector<copyrun::Entry> entries(1);
        entries[0].source = source;
        run.useSelectedFiles(std::move(entries));
        const double seconds = benchtools::secondsOf([&] { run.copyFiles(); });
        ended = true;
        dropper.join();
        const double moved = double(bytesWritten() - start) / double(size);
        // What the server's end of the link received (the answers it sent back not counted).
        const double received = double(share.bytesReceived() - receivedAtStart) / double(size);
        std::printf("  %5d MiB: %s, %.2f x its bytes written, %.2f x received by the server, "
                    "%d drops, %.1f s\n",
                    mib, list.empty() ? "arrived" : ("never arrived: " + list.at(0).reason).c_str(),
                    moved, received, drops, seconds);
        std::fflush(stdout);
        benchtools::removeTree(target);
        std::remove(source.c_str());
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("share_bench");
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--cases")
            options.cases = splitList(value);
        else if (option == "--files")
            options.shareFiles = std::atoi(value.c_str());
        else if (option == "--local-files")
            options.localFiles = numbers(value);
        else if (option == "--big-mib")
            options.bigMib = std::atol(value.c_str());
        else if (option == "--rounds")
            options.rounds = std::atoi(value.c_str());
        else if (option == "--latency-ms")
            options.latencyMs = std::atof(value.c_str());
        else if (option == "--ahead")
            options.ahead = numbers(value);
        else if (option == "--dir")
            options.parent = value;
        else if (option == "--server" &&
                 (value == "parallel" || value == "serial-lookups" || value == "fuse2"))
            options.server = value;
        else if (option == "--share-mib-files")
            options.shareMibFiles = std::atoi(value.c_str());
        else if (option == "--share-big-mib")
            options.shareBigMib = std::atol(value.c_str());
        else if (option == "--drop-sizes-mib")
            options.dropSizesMib = numbers(value);
        else if (option == "--drop-mib")
            options.dropMib = std::atol(value.c_str());
        else if (option == "--cp-at-once")
            options.cpAtOnce = std::atoi(value.c_str());
        else if (option == "--ahead-at-once")
            aheadAtOnce = value == "yes";
        else
            fail("unknown option " + option);
    }
    for (int ahead : options.ahead)
        if (ahead < 1)
            fail("--ahead takes numbers from 1");
    std::string base = options.parent + "/share_bench.XXXXXX";
    if (!::mkdtemp(base.data()))
        die("mkdtemp");
    for (const std::string& name : options.cases) {
        if (name == "share")
            shareCase(options, base);
        else if (name == "local")
            for (int count : options.localFiles)
                localCase(options, base, count);
        else if (name == "big")
            bigCase(options, base);
#ifdef KESTRIN_REAL_SHARES
        else if (name == "samba")
            realShareCase(options, base, testfiles::RealShare::Kind::Samba, "Samba (smbnetfs)");
        else if (name == "sshfs")
            realShareCase(options, base, testfiles::RealShare::Kind::Sshfs, "sshfs");
        else if (name == "samba-drops")
            dropsCase(options, base, testfiles::RealShare::Kind::Samba, "Samba (smbnetfs)", false);
        else if (name == "sshfs-drops")
            dropsCase(options, base, testfiles::RealShare::Kind::Sshfs, "sshfs", false);
        else if (name == "samba-rewrite-drops")
            dropsCase(options, base, testfiles::RealShare::Kind::Samba, "Samba (smbnetfs)", true);
        else if (name == "sshfs-rewrite-drops")
            dropsCase(options, base, testfiles::RealShare::Kind::Sshfs, "sshfs", true);
#endif
        else
            fail("unknown case " + name);
    }
    benchtools::removeTree(base);
    return 0;
}
