// Times the copy run through the real window against GNU cp on the same files, in one run,
// and measures what full lists cost: memory per entry and how quickly the window answers.
//
// The window is the real TForm1 on Qt's offscreen platform. Its file dialog is answered by a
// script (the files arrive through "Select Files" as the user would pick them), its target
// field is filled, it is shown, and then only the copy run itself (Button2Click) is timed.
// cp gets the same files as `cp -t <folder> <files...>`; the list is handed to cp directly,
// split into as few processes as the argument limit allows. Window and cp alternate within
// each round, each into a fresh folder; the file system is synced before every timed copy,
// so that neither side pays for the other's write-back. Medians of all rounds are compared.
//
// Usage: run_bench [--rounds N] [--counts N1,N2,...] [--dir PARENT]

#include "benchtools.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ; // for the argument limit, which the environment shares

namespace {

using benchtools::die;
using benchtools::fail;
using benchtools::filesIn;
using benchtools::fillPattern;
using benchtools::median;
using benchtools::removeTree;
using benchtools::runCommand;
using benchtools::secondsOf;
using benchtools::timeCp;
using benchtools::writeWholeFile;

using Clock = std::chrono::steady_clock;

constexpr double kRatioGoal = 2.0;    // window run against cp, at the smaller count
constexpr double kScalingGoal = 1.25; // time per file, largest count against smallest
constexpr long kFileSize = 4096;

struct Options {
    int rounds = 3;
    std::vector<int> counts = {10000, 100000};
    std::string parent = "/tmp";
};

// Content that no file system can shortcut: a pseudo-random pattern per file.
void writeSource(const std::string& path, std::uint32_t seed) {
    std::vector<char> bytes(static_cast<std::size_t>(kFileSize));
    std::uint32_t state = seed * 2654435761u | 1u;
    fillPattern(bytes, state);
    writeWholeFile(path, bytes.data(), bytes.size());
}

// Resident set size and its peak, in KiB, from /proc/self/status.
struct Memory {
    long rss = 0;
    long peak = 0;
};

Memory memoryNow() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            m.rss = std::atol(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            m.peak = std::atol(line.c_str() + 6);
    }
    return m;
}

// Starts a new peak from the present size (Linux: "5" to clear_refs resets VmHWM).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// One window as the user has it before pressing "Copy Files": files selected, target named,
// window shown.
struct PreparedWindow {
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

    PreparedWindow(const std::string& programFolder, const QStringList& files,
                   const QString& target) {
        form = std::make_unique<TForm1>(&dialogs, programFolder);
        dialogs.fileSelections.push_back(files);
        form->Button1Click();
        if (form->ListBox1->Items()->count() != files.size())
            fail("the file selection did not reach the list");
        form->DirectoryEdit1->setText(target);
        form->show();
        QCoreApplication::processEvents();
    }
};

// Processor time (user and system) of this process (all threads), of the calling thread alone
// (RUSAGE_THREAD) or of the ended children.
double processorSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How often the process's threads gave up the processor so far: each sleep (waiting for a
// copy, a job or a decision) and each preemption; the wake-ups they cost are what a run of
// small files pays beyond its copies.
long switchesSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Writes back what is cached for the file system that holds `folder`, as the run does at its end.
void syncFileSystemOf(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0)
        die("sync " + folder);
    ::close(fd);
}

// What one timed run of the window showed besides its total time.
struct RunDetail {
    double seconds = 0;
    double processor = 0;    // processor time of the whole process (every thread) meanwhile
    double windowThread = 0; // of that, the window's thread's
    long switches = 0;       // context switches of all threads meanwhile
    double longestGap = 0;   // longest time between two status changes (no event processing)
    double removalStep = 0;  // from the last status change to the end of the run
};

// Times "Copy Files" and checks that every file arrived and both lists are empty.
RunDetail timeRun(TForm1& form, int count, const std::string& target) {
    ListItems* statuses = form.ListBox2->Items();
    Clock::time_point last{};
    double longestGap = 0;
    const QMetaObject::Connection watch =
        QObject::connect(statuses, &QAbstractItemModel::dataChanged, [&] {
            const Clock::time_point now = Clock::now();
            if (last != Clock::time_point{})
                longestGap =
                    std::max(longestGap, std::chrono::duration<double>(now - last).count());
            last = now;
        });

    RunDetail detail;
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    const double threadBefore = processorSeconds(RUSAGE_THREAD);
    const long switchesBefore = switchesSoFar();
    const Clock::time_point start = Clock::now();
    form.Button2Click();
    const Clock::time_point end = Clock::now();
    detail.processor = processorSeconds(RUSAGE_SELF) - processorBefore;
    detail.windowThread = processorSeconds(RUSAGE_THREAD) - threadBefore;
    detail.switches = switchesSoFar() - switchesBefore;
    QObject::disconnect(watch);

    detail.seconds = std::chrono::duration<double>(end - start).count();
    detail.longestGap = longestGap;
    detail.removalStep = std::chrono::duration<double>(end - last).count();
    if (form.ListBox1->Items()->count() != 0 || statuses->count() != 0)
        fail("the run left entries in the lists");
    if (filesIn(target) != static_cast<std::size_t>(count))
        fail("the run did not copy every file into " + target);
    return detail;
}

double medianSecondsOf(int times, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < times; ++i)
        samples.push_back(secondsOf(work));
    return median(samples);
}

// Memory and responsiveness with `files` in the lists, measured before any timed round so
// that no heap freed by an earlier window hides what the lists take.
void measureFullLists(const std::string& work, const std::string& programFolder,
                      const std::vector<std::string>& paths) {
    const int count = static_cast<int>(paths.size());
    const std::string target = work + "/memory-run";
    if (::mkdir(target.c_str(), 0755) != 0)
        die("make " + target);

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs, programFolder);
    form.DirectoryEdit1->setText(QString::fromLocal8Bit(target.c_str()));
    form.show();
    QCoreApplication::processEvents();

    const bool peakReset = resetPeak();
    const Memory before = memoryNow();
    double selectSeconds = 0;
    {
        // The texts are made here, as a file dialog makes them, so that they count.
        QStringList selection;
        selection.reserve(count);
        std::size_t characters = 0;
        for (const std::string& path : paths) {
            selection.append(
                QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
            characters += path.size();
        }
        dialogs.fileSelections.push_back(std::move(selection));
        selectSeconds = secondsOf([&] {
            form.Button1Click();
            QCoreApplication::processEvents();
        });
        std::printf("Lists filled with %d entries (paths of %.1f characters on average)\n", count,
                    static_cast<double>(characters) / count);
    }
    if (form.ListBox1->Items()->count() != count || form.ListBox2->Items()->count() != count)
        fail("the lists were not filled");
    const Memory filled = memoryNow();

    const double idleEvents = medianSecondsOf(21, [] { QCoreApplication::processEvents(); });
    const double repaint = medianSecondsOf(21, [&] {
        form.update();
        form.ListBox1->viewport()->update();
        form.ListBox2->viewport()->update();
        QCoreApplication::processEvents();
    });
    const double scrollEnd = secondsOf([&] {
        form.ListBox1->scrollToBottom();
        form.ListBox2->scrollToBottom();
        QCoreApplication::processEvents();
    });
    const bool atEnd = form.ListBox1->verticalScrollBar()->value() ==
                       form.ListBox1->verticalScrollBar()->maximum();
    const double scrollTop = secondsOf([&] {
        form.ListBox1->scrollToTop();
        form.ListBox2->scrollToTop();
        QCoreApplication::processEvents();
    });
    const double selectLast = secondsOf([&] {
        form.ListBox1->setCurrentIndex(form.ListBox1->Items()->index(count - 1));
        QCoreApplication::processEvents();
    });

    const RunDetail run = timeRun(form, count, target);
    const Memory afterRun = memoryNow();

    const double perEntry = 1024.0 / count;
    std::printf("\nMemory (resident set, /proc/self/status; lists filled through Select Files)\n");
    std::printf("  before filling                %8ld KiB\n", before.rss);
    std::printf("  after filling, shown          %8ld KiB  %7.0f bytes per entry\n", filled.rss,
                static_cast<double>(filled.rss - before.rss) * perEntry);
    if (peakReset) {
        std::printf("  peak while filling            %8ld KiB  %7.0f bytes per entry\n",
                    filled.peak, static_cast<double>(filled.peak - before.rss) * perEntry);
        std::printf("  peak up to the end of the run %8ld KiB  %7.0f bytes per entry\n",
                    afterRun.peak, static_cast<double>(afterRun.peak - before.rss) * perEntry);
    } else {
        std::printf("  (the peak could not be reset; process peak %ld KiB)\n", afterRun.peak);
    }
    std::printf("  after the run (lists empty)   %8ld KiB\n", afterRun.rss);

    std::printf("\nResponsiveness with %d entries in both lists, window shown\n", count);
    std::printf("  Select Files (fill both lists, first layout) %9.2f ms\n", selectSeconds * 1e3);
    std::printf("  processEvents(), nothing pending          %12.3f ms\n", idleEvents * 1e3);
    std::printf("  full repaint of the window                %12.3f ms\n", repaint * 1e3);
    std::printf("  scroll both lists to the end              %12.3f ms%s\n", scrollEnd * 1e3,
                atEnd ? "" : "  (NOT at the end)");
    std::printf("  scroll both lists to the top              %12.3f ms\n", scrollTop * 1e3);
    std::printf("  select the last entry (scrolls to it)     %12.3f ms\n", selectLast * 1e3);
    std::printf("  copy run over all entries                 %12.3f s\n", run.seconds);
    std::printf("  longest time without event processing    %12.3f ms\n", run.longestGap * 1e3);
    std::printf("  removal step at the end of the run        %12.3f ms\n", run.removalStep * 1e3);
    std::fflush(stdout);

    form.hide();
    removeTree(target);
}

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0 || n > 10000000)
            return {};
        counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return {};
    }
    return counts;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value && name == "--rounds") {
            o.rounds = std::max(1, std::atoi(value));
        } else if (value && name == "--counts") {
            o.counts = parseCounts(value);
            if (o.counts.empty())
                fail("--counts wants a list like 10000,100000");
        } else if (value && name == "--dir") {
            o.parent = value;
        } else {
            fail("usage: run_bench [--rounds N] [--counts N1,N2,...] [--dir PARENT]");
        }
    }
    return o;
}

struct Series {
    int count = 0;
    std::vector<double> window;
    std::vector<double> cp;
    std::vector<double> cpSynced; // cp and then a sync of the target's file system
    std::vector<double> gaps;
    std::vector<double> removals;
    std::vector<double> windowProcessor;
    std::vector<double> windowThread;
    std::vector<double> switches;
    std::vector<double> cpProcessor;
};

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("run_bench");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);
    const int most = *std::max_element(options.counts.begin(), options.counts.end());

    std::string pattern = options.parent + "/kestrin-runbench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("make a folder in " + options.parent);
    const std::string work = pattern;
    const std::string sources = work + "/sources";
    const std::string programFolder = work + "/program/";
    if (::mkdir(sources.c_str(), 0755) != 0 || ::mkdir(programFolder.c_str(), 0755) != 0)
        die("make the folders in " + work);

    std::printf("Making %d files of %ld bytes in %s ...\n", most, kFileSize, sources.c_str());
    std::fflush(stdout);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(most));
    for (int i = 0; i < most; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%06d", i);
        paths.push_back(sources + name);
        writeSource(paths.back(), static_cast<std::uint32_t>(i + 1));
    }
    ::sync();

    measureFullLists(work, programFolder, paths);

    std::vector<Series> results;
    for (const int count : options.counts) {
        Series series;
        series.count = count;
        const std::vector<std::string> files(paths.begin(), paths.begin() + count);
        QStringList selection;
        selection.reserve(count);
        for (const std::string& file : files)
            selection.append(
                QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size())));

        for (int round = 0; round < options.rounds; ++round) {
            // Alternate who goes first, so that neither side always finds warmer caches.
            for (int turn = 0; turn < 2; ++turn) {
                const bool windowTurn = (turn == 0) == (round % 2 == 0);
                const std::string target = work + "/" + std::to_string(count) + "-" +
                                           std::to_string(round) + (windowTurn ? "-window" : "-cp");
                if (::mkdir(target.c_str(), 0755) != 0)
                    die("make " + target);
                if (windowTurn) {
                    PreparedWindow window(programFolder, selection,
                                          QString::fromLocal8Bit(target.c_str()));
                    ::sync();
                    const RunDetail run = timeRun(*window.form, count, target);
                    series.window.push_back(run.seconds);
                    series.gaps.push_back(run.longestGap);
                    series.removals.push_back(run.removalStep);
                    series.windowProcessor.push_back(run.processor);
                    series.windowThread.push_back(run.windowThread);
                    series.switches.push_back(static_cast<double>(run.switches));
                } else {
                    ::sync();
                    const double processorBefore = processorSeconds(RUSAGE_CHILDREN);
                    const double copied = timeCp(files, target);
                    series.cp.push_back(copied);
                    series.cpProcessor.push_back(processorSeconds(RUSAGE_CHILDREN) -
                                                 processorBefore);
                    series.cpSynced.push_back(copied +
                                              secondsOf([&] { syncFileSystemOf(target); }));
                }
                removeTree(target);
            }
            std::printf("%d files: round %d of %d done\n", count, round + 1, options.rounds);
            std::fflush(stdout);
        }
        results.push_back(std::move(series));
    }

    std::printf("\nCopy run through the window against cp: %d rounds, files of %ld bytes, in %s\n",
                options.rounds, kFileSize, options.parent.c_str());
    std::printf("%8s %10s %10s %7s %6s %11s %11s %12s %12s\n", "files", "window s", "cp s", "ratio",
                "goal", "window us/f", "cp us/f", "longest gap", "removal step");
    bool allMet = true;
    for (const Series& s : results) {
        const double w = median(s.window);
        const double c = median(s.cp);
        const double ratio = w / c;
        const bool checked = s.count == results.front().count;
        const bool met = ratio <= kRatioGoal;
        if (checked)
            allMet = allMet && met;
        std::printf("%8d %10.3f %10.3f %7.2f %6s %11.1f %11.1f %9.3f ms %9.3f ms %s\n", s.count, w,
                    c, ratio, checked ? "2.00" : "-", w / s.count * 1e6, c / s.count * 1e6,
                    median(s.gaps) * 1e3, median(s.removals) * 1e3,
                    checked ? (met ? "met" : "MISSED") : "");
    }
    std::printf("\nProcessor time (user and system, every thread), medians:\n");
    for (const Series& s : results) {
        const double w = median(s.windowProcessor);
        const double t = median(s.windowThread);
        const double c = median(s.cpProcessor);
        std::printf("%8d files: window %.1f us/f (its thread %.1f, the copies' threads %.1f), "
                    "cp %.1f us/f, %.2f x cp; %.2f context switches per file\n",
                    s.count, w / s.count * 1e6, t / s.count * 1e6, (w - t) / s.count * 1e6,
                    c / s.count * 1e6, w / c, median(s.switches) / s.count);
    }
    // The run ends with a sync of what it wrote (a file leaves the list only once it is on the
    // disk: the removal step above); cp does not. A user who wants the same follows cp by a sync.
    std::printf("\nAgainst cp followed by a sync of the target's file system, medians:\n");
    for (const Series& s : results) {
        const double w = median(s.window);
        const double c = median(s.cpSynced);
        std::printf("%8d files: window %.3f s, cp and sync %.3f s, %.2f x\n", s.count, w, c, w / c);
    }
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (results.size() > 1) {
        const Series& small = results.front();
        const Series& large = results.back();
        const double perFileSmall = median(small.window) / small.count;
        const double perFileLarge = median(large.window) / large.count;
        const double scaling = perFileLarge / perFileSmall;
        const double cpScaling =
            (median(large.cp) / large.count) / (median(small.cp) / small.count);
        const bool met = scaling <= kScalingGoal;
        allMet = allMet && met;
        std::printf("\ntime per file, %d against %d files: window %.2f (goal %.2f) %s; cp %.2f\n",
                    large.count, small.count, scaling, kScalingGoal, met ? "met" : "MISSED",
                    cpScaling);
    }

    removeTree(work);
    return allMet ? 0 : 2;
}
