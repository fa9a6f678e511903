// How alive the window stays while it copies one large file from a slow source: the longest
// wait for an answer to the window manager's ping, and the longest gap between repaints,
// during the copy against the same window idle (measured in the same run).
//
// The real TForm1 in a real X server (DISPLAY must name one; no window manager needed). The
// source is slowed down by the platform's read-rate seam, as a slow network share would be.
// A thread of the benchmark pings the window through an X connection of its own, as a window
// manager does, and asks for a repaint (a posted update) every few milliseconds; the window
// notes when it paints.
//
// Usage: alive_bench [--mib M] [--rate MB/s] [--dir PARENT] [--existing]

#include "benchtools.h"
#include "core/platform/faults.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "scripteddialogs.h"
#include "xclient.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using benchtools::die;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 100;
constexpr auto kPingEvery = std::chrono::milliseconds(20);
constexpr auto kRepaintEvery = std::chrono::milliseconds(10);

struct Options {
    int mib = 200;
    double rateMBs = 10;
    std::string parent = "/tmp";
    bool existing = false; // copy over an existing target (block copy) instead of a new one
};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Notes every paint of the window's widgets.
class PaintLog : public QObject {
public:
    std::vector<Clock::time_point> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back(Clock::now());
        return QObject::eventFilter(watched, event);
    }
};

// Pings the window and asks it to repaint from a thread of its own, until stopped.
class Prodder {
public:
    std::vector<double> pingMs; // how long each answer took
    int unanswered = 0;

    Prodder(xcb_window_t window, QWidget* form) : form_(form) {
        thread_ = std::thread([this, window] { run(window); });
    }
    void stop() {
        stop_ = true;
        thread_.join();
    }

private:
    void run(xcb_window_t window) {
        testsupport::XClient x;
        if (!x.isValid())
            die("connect to the X server");
        std::uint32_t stamp = 0;
        Clock::time_point nextRepaint = Clock::now();
        const auto repaintIfDue = [&] {
            if (Clock::now() >= nextRepaint) {
                askForRepaint();
                nextRepaint += kRepaintEvery;
            }
        };
        while (!stop_) {
            const Clock::time_point sent = Clock::now();
            x.sendProtocol(window, "_NET_WM_PING", ++stamp);
            // Waits in short steps, so that the repaints are asked for meanwhile.
            bool answered = false;
            while (!answered && !stop_ && Clock::now() - sent < std::chrono::seconds(60)) {
                repaintIfDue();
                answered = x.waitForPingAnswer(stamp, std::chrono::milliseconds(1));
            }
            if (answered)
                pingMs.push_back(msBetween(sent, Clock::now()));
            else if (!stop_)
                ++unanswered;
            while (!stop_ && Clock::now() < sent + kPingEvery) {
                repaintIfDue();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    }

    void askForRepaint() {
        QMetaObject::invokeMethod(
            form_, [form = form_] { form->update(); }, Qt::QueuedConnection);
    }

    QWidget* form_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Figures {
    double seconds = 0;
    double longestPingMs = 0;
    double medianPingMs = 0;
    int pings = 0;
    int unanswered = 0;
    double longestPaintGapMs = 0;
    int paints = 0;
};

// Prods the window while `work` runs on the window's thread.
Figures measure(TForm1& form, PaintLog& log, const std::function<void()>& work) {
    log.paints.clear();
    Prodder prodder(static_cast<xcb_window_t>(form.winId()), &form);
    const Clock::time_point start = Clock::now();
    work();
    const Clock::time_point end = Clock::now();
    prodder.stop();

    Figures f;
    f.seconds = msBetween(start, end) / 1000;
    f.pings = static_cast<int>(prodder.pingMs.size());
    f.unanswered = prodder.unanswered;
    if (!prodder.pingMs.empty()) {
        f.longestPingMs = *std::max_element(prodder.pingMs.begin(), prodder.pingMs.end());
        f.medianPingMs = benchtools::median(prodder.pingMs);
    }
    Clock::time_point last = start;
    for (const Clock::time_point paint : log.paints) {
        if (paint < start || paint > end)
            continue;
        f.longestPaintGapMs = std::max(f.longestPaintGapMs, msBetween(last, paint));
        last = paint;
        ++f.paints;
    }
    f.longestPaintGapMs = std::max(f.longestPaintGapMs, msBetween(last, end));
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-26s %8.1f s %6d %11.1f ms %10.1f ms %10d %12.1f ms %7d\n", what, f.seconds,
                f.pings, f.longestPingMs, f.medianPingMs, f.unanswered, f.longestPaintGapMs,
                f.paints);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mib" && hasValue)
            o.mib = std::atoi(argv[++i]);
        else if (arg == "--rate" && hasValue)
            o.rateMBs = std::atof(argv[++i]);
        else if (arg == "--dir" && hasValue)
            o.parent = argv[++i];
        else if (arg == "--existing")
            o.existing = true;
        else {
            std::fprintf(stderr, "usage: alive_bench [--mib M] [--rate MB/s] [--dir PARENT] "
                                 "[--existing]\n");
            std::exit(1);
        }
    }
    if (o.mib <= 0 || o.rateMBs <= 0)
        die("--mib and --rate must be positive");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    benchtools::setProgramName("alive_bench");
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        die("DISPLAY names no X server (run under xvfb-run)");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    std::string folder = options.parent + "/kestrin-alive-XXXXXX";
    if (!::mkdtemp(folder.data()))
        die("make a folder in " + options.parent);
    const std::string sourceFolder = folder + "/source";
    const std::string targetFolder = folder + "/target";
    const std::string programFolder = folder + "/program/";
    for (const std::string& f : {sourceFolder, targetFolder, programFolder})
        if (benchtools::runCommand({"mkdir", "-p", f}) != 0)
            die("make " + f);
    const std::string source = sourceFolder + "/large.bin";
    const std::string target = targetFolder + "/large.bin";
    {
        std::printf("Making a file of %d MiB ...\n", options.mib);
        std::fflush(stdout);
        std::vector<char> bytes(static_cast<std::size_t>(options.mib) << 20);
        std::uint32_t state = 12345;
        benchtools::fillPattern(bytes, state);
        benchtools::writeWholeFile(source, bytes.data(), bytes.size());
        if (options.existing)
            benchtools::writeWholeFile(target, "old", 3);
    }

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs, programFolder);
    dialogs.fileSelections.push_back(QStringList{QString::fromStdString(source)});
    form.Button1Click();
    form.DirectoryEdit1->setText(QString::fromStdString(targetFolder));
    PaintLog log;
    for (QWidget* w : form.findChildren<QWidget*>())
        w->installEventFilter(&log);
    form.installEventFilter(&log);
    form.show();
    form.activateWindow();
    const Clock::time_point shownBy = Clock::now() + std::chrono::seconds(5);
    while (!form.isActiveWindow() && Clock::now() < shownBy)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const Figures idle = measure(form, log, [] {
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    const auto rate = static_cast<std::int64_t>(options.rateMBs * 1e6);
    platform::faults::setReadRate(rate);
    const Figures copying = measure(form, log, [&] { form.Button2Click(); });
    platform::faults::reset();

    const bool copied = form.ListBox1->Items()->count() == 0;
    benchtools::runCommand({"rm", "-rf", "--", folder});
    if (!copied)
        die("the copy did not succeed");

    std::printf("\nOne file of %d MiB to %s target, source read at %.1f MB/s; pinged every %lld "
                "ms, a repaint asked for every %lld ms\n",
                options.mib, options.existing ? "an existing" : "a new", options.rateMBs,
                static_cast<long long>(kPingEvery.count()),
                static_cast<long long>(kRepaintEvery.count()));
    std::printf("%-26s %10s %6s %14s %13s %10s %15s %7s\n", "", "time", "pings", "longest ping",
                "median ping", "unanswered", "longest no-paint", "paints");
    print("window idle (reference)", idle);
    print("window copying", copying);
    const double worst = std::max(copying.longestPingMs, copying.longestPaintGapMs);
    std::printf("\ncopying against idle: longest ping %.2f x, longest gap between paints %.2f x\n",
                copying.longestPingMs / std::max(idle.longestPingMs, 0.001),
                copying.longestPaintGapMs / std::max(idle.longestPaintGapMs, 0.001));
    const bool met = worst <= kGoalMs && copying.unanswered == 0;
    std::printf("goal: every ping answered and painted at least every %.0f ms while copying: %s\n",
                kGoalMs, met ? "met" : "MISSED");
    return met ? 0 : 2;
}
