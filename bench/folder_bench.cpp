// A folder of many small files dropped on the real window and copied, against `cp -r` on the
// same tree, in one run: how long the list takes to fill, how long the window went without
// answering meanwhile, and the run's time against cp's. The same files chosen flat through
// "Select Files" give the run's per-file cost without folders, for comparison.
//
// The window is the real TForm1 on Qt's offscreen platform; the folder arrives as a file
// manager drops it (a drop event with its address on the file list). A timer of 0 ms stands
// for the user: the longest time between two of its ticks is how long the window did not
// answer. Each copy goes into a fresh folder; the file system is synced before each one.
//
// Usage: folder_bench [--folders N] [--files-per-folder N] [--rounds N] [--dir PARENT]

#include "benchtools.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using benchtools::die;
using benchtools::fail;
using benchtools::median;
using benchtools::removeTree;
using benchtools::runCommand;
using benchtools::secondsOf;
using Clock = std::chrono::steady_clock;

constexpr long kFileSize = 4096;
constexpr double kRunGoal = 1.1;  // the tree's run against cp -r
constexpr double kFillGoal = 0.2; // the time to the full list against cp -r's run

struct Options {
    int folders = 1000;
    int filesPerFolder = 100;
    int rounds = 1;
    std::string parent = "/tmp";
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--folders" && value > 0)
            o.folders = value;
        else if (name == "--files-per-folder" && value > 0)
            o.filesPerFolder = value;
        else if (name == "--rounds" && value > 0)
            o.rounds = value;
        else if (name == "--dir")
            o.parent = argv[i + 1];
        else
            fail("usage: folder_bench [--folders N] [--files-per-folder N] [--rounds N] "
                 "[--dir PARENT]");
    }
    if (argc % 2 == 0)
        fail(
            "usage: folder_bench [--folders N] [--files-per-folder N] [--rounds N] [--dir PARENT]");
    return o;
}

// How long the event loop went without turning, from a 0 ms timer's ticks.
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            last_ = now;
        });
    }
    void start() {
        longest_ = 0;
        last_ = Clock::now();
        timer_.start(0);
    }
    double stop() {
        timer_.stop();
        return longest_;
    }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

struct Window {
    ScriptedDialogs dialogs;
    TForm1 form;
    Window(const std::string& programFolder, const std::string& target)
        : form(&dialogs, programFolder) {
        form.CheckBox2->setChecked(false);
        form.DirectoryEdit1->setText(QString::fromLocal8Bit(target.c_str()));
        form.show();
        QCoreApplication::processEvents();
    }
    int count() const { return form.ListBox1->Items()->count(); }
};

// The folder dropped on the file list, then the events handled until the list is full.
struct Fill {
    double seconds = 0;
    double longestGap = 0;
};
Fill dropAndFill(Window& window, const std::string& folder, int expected) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(folder.c_str()))});
    QWidget* list = window.form.ListBox1->viewport();
    const QPoint at = list->rect().center();
    Heartbeat heartbeat;
    Fill fill;
    heartbeat.start();
    const Clock::time_point start = Clock::now();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    while (window.count() < expected)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    fill.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fill.longestGap = heartbeat.stop();
    if (window.count() != expected)
        fail("the drop listed " + std::to_string(window.count()) + " entries, not " +
             std::to_string(expected));
    return fill;
}

double timeRun(Window& window) {
    ::sync();
    const double seconds = secondsOf([&] { window.form.Button2Click(); });
    if (window.count() != 0)
        fail("the run left entries in the list");
    return seconds;
}

void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0)
        die("make " + path);
}

// Every file below `folder` that arrived, counted by `find`.
long filesBelow(const std::string& folder) {
    const std::string list = folder + ".count";
    const std::string command = "find '" + folder + "' -type f | wc -l > '" + list + "'";
    if (std::system(command.c_str()) != 0)
        fail("count the files below " + folder);
    FILE* file = std::fopen(list.c_str(), "r");
    long count = -1;
    if (file == nullptr || std::fscanf(file, "%ld", &count) != 1)
        fail("read " + list);
    std::fclose(file);
    ::unlink(list.c_str());
    return count;
}

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("folder_bench");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);
    const int total = options.folders * options.filesPerFolder;

    std::string pattern = options.parent + "/kestrin-folderbench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("make a folder in " + options.parent);
    const std::string work = pattern;
    const std::string tree = work + "/photos";
    const std::string programFolder = work + "/program/";
    makeFolder(tree);
    makeFolder(programFolder);

    std::printf("Making %d files of %ld bytes in %d folders below %s ...\n", total, kFileSize,
                options.folders, tree.c_str());
    std::fflush(stdout);
    QStringList flat;
    flat.reserve(total);
    std::vector<char> bytes(static_cast<std::size_t>(kFileSize));
    std::uint32_t state = 1;
    for (int f = 0; f < options.folders; ++f) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "/%04d", f);
        makeFolder(tree + folder);
        for (int i = 0; i < options.filesPerFolder; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "%s/f%07d.jpg", folder,
                          f * options.filesPerFolder + i);
            benchtools::fillPattern(bytes, state);
            benchtools::writeWholeFile(tree + name, bytes.data(), bytes.size());
            flat.append(QString::fromLocal8Bit((tree + name).c_str()));
        }
    }
    ::sync();

    std::vector<double> fills, gaps, runs, cps, flats;
    for (int round = 0; round < options.rounds; ++round) {
        // The window's tree, cp -r, and the same files flat, in turns.
        const std::string prefix = work + "/" + std::to_string(round);
        {
            const std::string target = prefix + "-window";
            makeFolder(target);
            Window window(programFolder, target);
            const Fill fill = dropAndFill(window, tree, total);
            fills.push_back(fill.seconds);
            gaps.push_back(fill.longestGap);
            runs.push_back(timeRun(window));
            if (filesBelow(target) != total)
                fail("the window's run did not copy every file into " + target);
            removeTree(target);
        }
        {
            const std::string target = prefix + "-cp";
            makeFolder(target);
            ::sync();
            cps.push_back(secondsOf([&] {
                if (runCommand({"cp", "-r", tree, target + "/"}) != 0)
                    fail("cp -r failed");
            }));
            if (filesBelow(target) != total)
                fail("cp -r did not copy every file into " + target);
            removeTree(target);
        }
        {
            const std::string target = prefix + "-flat";
            makeFolder(target);
            Window window(programFolder, target);
            window.dialogs.fileSelections.push_back(flat);
            window.form.Button1Click();
            if (window.count() != total)
                fail("the selection did not reach the list");
            flats.push_back(timeRun(window));
            removeTree(target);
        }
        std::printf("round %d of %d done\n", round + 1, options.rounds);
        std::fflush(stdout);
    }
    removeTree(work);

    const double fill = median(fills);
    const double run = median(runs);
    const double cp = median(cps);
    const double flatRun = median(flats);
    std::printf("\nA folder of %d files of %ld bytes in %d folders, dropped on the window "
                "(offscreen), %d round(s), in %s\n",
                total, kFileSize, options.folders, options.rounds, options.parent.c_str());
    std::printf("  cp -r                                %9.3f s\n", cp);
    std::printf("  drop to the full list                %9.3f s  %5.2f x cp -r  goal %.2f  %s\n",
                fill, fill / cp, kFillGoal, fill / cp <= kFillGoal ? "met" : "MISSED");
    std::printf("  longest time the window did not answer while filling %7.1f ms\n",
                median(gaps) * 1e3);
    std::printf("  the run over the tree                %9.3f s  %5.2f x cp -r  goal %.2f  %s\n",
                run, run / cp, kRunGoal, run / cp <= kRunGoal ? "met" : "MISSED");
    std::printf("  the same files flat (Select Files)   %9.3f s  tree/flat %.2f\n", flatRun,
                run / flatRun);
    return 0;
}
