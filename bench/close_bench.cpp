// Two figures of a window that answers at once, through the real window on an X server:
//   close:  the time from the desktop's close request, sent during the copy of a large new
//           file from a slow source (the platform's read-rate seam), to the window being gone,
//           and to the run having ended;
//   repeat: the processor time of a repeated run that cannot succeed (its target folder is
//           mistyped) over a span of wall time, against that span.
//
// Usage: close_bench close [--megabytes N] [--rate-kib N] [--dir PARENT]
//        close_bench repeat [--seconds N] [--files N] [--dir PARENT]
// Needs $DISPLAY (xvfb-run).

#include "core/platform/faults.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "scripteddialogs.h"
#include "xclient.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// User and system time of all threads of this process so far; only the difference between two
// calls is meaningful.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long option(int argc, char** argv, const char* name, long fallback) {
    // Starts at 2 because argv[1] is the mode. A name without a value after it is ignored, the
    // first match wins, and text that is no number reads as 0.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atol(argv[i + 1]);
    return fallback;
}

QString parentFolder(int argc, char** argv) {
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--dir") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return QDir::tempPath();
}

bool writeSized(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, 'k');
    // `left` may drop below zero, which ends the loop: for 10 bytes one write of 10 is made and
    // left becomes 10 - 1048576.
    for (qint64 left = bytes; left > 0; left -= block.size())
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    return true;
}

// Button2Click runs the whole copy before it returns, so the close request and the watch for the
// window's disappearance are timers set up beforehand and served by the events handled during the
// run.
int closeFigure(int argc, char** argv) {
    const long megabytes = option(argc, argv, "--megabytes", 300);
    const long rateKib = option(argc, argv, "--rate-kib", 1024);
    // The folder and its contents are removed when `root` goes out of scope, on the early returns
    // too.
    QTemporaryDir root(parentFolder(argc, argv) + "/close_bench-XXXXXX");
    const QString sources = root.path() + "/sources";
    const QString target = root.path() + "/target";
    const QString program = root.path() + "/program";
    QDir().mkpath(sources);
    QDir().mkpath(target);
    QDir().mkpath(program);
    // With the defaults this is 300 << 20 = 314572800 bytes, which at 1024 KiB/s would take 300 s
    // to read, so a request after one second falls well inside the copy.
    if (!writeSized(sources + "/big.bin", megabytes << 20))
        return 1;

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs, QFile::encodeName(program + "/").toStdString());
    form.DirectoryEdit1->setText(target);
    // The answer has to be queued before Button1Click, which asks for the files.
    dialogs.fileSelections.push_back(QStringList{sources + "/big.bin"});
    form.Button1Click();
    form.show();
    // A connection separate from Qt's own, so the request reaches the window from outside, as one
    // from the desktop does.
    testsupport::XClient x;
    if (!x.isValid())
        return 1;
    platform::faults::setReadRate(rateKib * 1024);

    // The default value means "not yet"; both variables are written by the timers below and must
    // outlive the run.
    Clock::time_point requested{};
    Clock::time_point gone{};
    QTimer::singleShot(1000, &form, [&] {
        requested = Clock::now();
        x.sendProtocol(static_cast<xcb_window_t>(form.winId()), "WM_DELETE_WINDOW", 0);
        auto* poll = new QTimer(&form);
        // `poll` is captured by value because the outer lambda, and its local pointer with it, is
        // finished before the first timeout.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (!form.isVisible() && gone == Clock::time_point{}) {
                gone = Clock::now();
                poll->stop();
            }
        });
        // Looks every millisecond at best, so the figure can be late by about that much, or by
        // longer if the run holds up events.
        poll->start(1);
    });
    form.Button2Click();
    const Clock::time_point runEnded = Clock::now();
    // The window may vanish and the run end before the poll gets another turn; the end of the run
    // is then the closest time known.
    if (gone == Clock::time_point{} && !form.isVisible())
        gone = runEnded;
    platform::faults::reset();
    // Hidden entries are counted as well, so anything left under a dot name shows up in the
    // figure.
    std::printf(
        "close request during a %ld MB new-target copy at %ld KiB/s: window gone after "
        "%.1f ms, run ended after %.1f ms; target folder holds %d entries\n",
        megabytes, rateKib, millisecondsBetween(requested, gone),
        millisecondsBetween(requested, runEnded),
        int(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size()));
    return 0;
}

// A run set to repeat does not end by itself here, so a timer presses Button4 after the span, and
// the processor time is taken around the whole run.
int repeatFigure(int argc, char** argv) {
    const long seconds = option(argc, argv, "--seconds", 30);
    const long files = option(argc, argv, "--files", 20);
    QTemporaryDir root(parentFolder(argc, argv) + "/close_bench-XXXXXX");
    const QString sources = root.path() + "/sources";
    const QString program = root.path() + "/program";
    QDir().mkpath(sources);
    QDir().mkpath(program);
    QStringList listed;
    for (long i = 0; i < files; ++i) {
        listed << sources + QStringLiteral("/f%1").arg(i);
        writeSized(listed.back(), 10);
    }
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs, QFile::encodeName(program + "/").toStdString());
    // This folder is deliberately never created, which is what makes each attempt fail.
    form.DirectoryEdit1->setText(root.path() + "/mistyped");
    form.CheckBox2->setChecked(true);
    dialogs.fileSelections.push_back(listed);
    form.Button1Click();
    form.show();

    const double processorBefore = processorSeconds();
    const Clock::time_point start = Clock::now();
    // Must be armed before Button2Click, which does not return until the run has ended.
    QTimer::singleShot(int(seconds * 1000), &form, [&] { form.Button4Click(); });
    form.Button2Click();
    // The span actually measured, not the one asked for, since the run may take a moment to stop.
    // 0.3 s of processor time over 30 s prints as 1.00 %.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double processor = processorSeconds() - processorBefore;
    std::printf("repeated run of %ld files into a missing folder for %.1f s: %.3f s processor "
                "time (%.2f %% of one core)\n",
                files, wall, processor, 100.0 * processor / wall);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before the arguments are read because QApplication takes the options meant for Qt out
    // of argc and argv, leaving the mode at argv[1].
    QApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "close") == 0)
        return closeFigure(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "repeat") == 0)
        return repeatFigure(argc, argv);
    std::fprintf(stderr, "usage: close_bench close|repeat [options]\n");
    // Status 2 marks wrong usage, while 1 comes from a failed set-up in closeFigure.
    return 2;
}
