#include "app/windowstart.h"

#include "app/consoletext.h"
#include "app/displayprobe.h"
#include "app/fontwarmup.h"
#include "core/commandline.h"
#include "core/pathnames.h"
#include "gui/kestrin_u1.h"
#include "gui/qtdialogs.h"
#include "gui/resources.h"
#include "gui/resultbox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// The QApplication and what it must be given. Qt keeps a reference to argc and the argv
// array for the application's lifetime, so they live here beside it. Qt is handed only the
// program's name (and the platform the probe chose): every other argument belongs to the
// command-line rules, and a lone "-style" or "-reverse" must not be taken as a Qt option.
class GuiSession {
public:
    GuiSession(const char* programName, const std::string& platform)
        : programName_(programName), platform_(platform) {
        arguments_.push_back(programName_.data());
        if (!platform_.empty()) {
            arguments_.push_back(platformOption_.data());
            arguments_.push_back(platform_.data());
        }
        argc_ = static_cast<int>(arguments_.size());
        arguments_.push_back(nullptr);
        app_.emplace(argc_, arguments_.data());
        QApplication::setApplicationName(QStringLiteral("Kestrin"));
        // Lets the desktop match the window to its menu entry and icons.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.example.kestrin"));
        loadKestrinResources();
        // The icon file's picture as plain pixels (see kestrinPicture).
        QApplication::setWindowIcon(kestrinPicture("kestrin", 32));
    }

    int exec() { return QApplication::exec(); }

private:
    // First, so that it begins before Qt and ends after it.
    FontConfigWarmUp fonts_;
    std::string programName_;
    std::string platformOption_ = "-platform";
    std::string platform_;
    std::vector<char*> arguments_;
    int argc_ = 0;
    std::optional<QApplication> app_;
};

QString shownText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void
kestrinReportCopy(const char* programName, const char* text, std::size_t length,
                  const char* boxText, std::size_t boxLength, bool copied, const char* reason,
                  std::size_t reasonLength) {
    const std::string message(text, length);
    const std::string why(reason, reasonLength);
    const DisplayProbe display = probeDisplay();
    if (!display.available) {
        writeTo(copied ? stdout : stderr, commandline::consoleText(message, why));
        return;
    }
    GuiSession gui(programName, display.platform);
    const auto box = makeResultBox(
        shownText(std::string(boxText, boxLength)),
        QString::fromLatin1(copied ? commandline::kSuccessCaption : commandline::kErrorCaption),
        shownText(why));
    box->exec();
}

__attribute__((visibility("default"))) void
kestrinReportRefusal(const char* programName, const char* reason, std::size_t reasonLength) {
    const std::string why(reason, reasonLength);
    const DisplayProbe display = probeDisplay();
    if (!display.available) {
        writeTo(stderr, commandline::consoleText(commandline::usageText(), why));
        return;
    }
    GuiSession gui(programName, display.platform);
    const auto box = makeResultBox(shownText(commandline::usageText()),
                                   QString::fromLatin1(commandline::kUsageCaption), shownText(why));
    box->exec();
}

__attribute__((visibility("default"))) int kestrinRunWindow(const char* programName, bool usage,
                                                            void (*windowClosed)()) {
    const DisplayProbe display = probeDisplay();
    if (!display.available) {
        if (usage)
            writeTo(stderr, commandline::consoleText(commandline::usageText()));
        writeTo(stderr,
                "kestrin: no display available to open the window (" + display.reason + ")\n");
        return commandline::kExitFailed;
    }

    GuiSession gui(programName, display.platform);
    QtDialogs dialogs;
    TForm1 form(&dialogs, pathnames::programFolder());
    if (usage)
        dialogs.showMessage(nullptr, shownText(commandline::usageText()),
                            QString::fromLatin1(commandline::kUsageCaption));
    form.show();
    // Connected once the usage box has gone: only the window's own close counts.
    if (windowClosed)
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, windowClosed);
    return gui.exec();
}
}
