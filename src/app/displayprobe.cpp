#include "app/displayprobe.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// An X server that accepts a connection: setting DISPLAY is not enough, a stale value
// pointing at a server that is gone would make Qt abort.
bool xServerAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket: WAYLAND_DISPLAY is either a path or a name in XDG_RUNTIME_DIR.
bool waylandCompositorAnswers(const std::string& display) {
    std::string path = display;
    if (path.empty() || path[0] != '/') {
        const std::string runtimeDir = environment("XDG_RUNTIME_DIR");
        if (runtimeDir.empty())
            return false;
        path = runtimeDir + "/" + display;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    const bool answers =
        ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socketFd);
    return answers;
}

// Qt can speak Wayland only through its wayland platform plugin, which is a separate
// package; without it, asking for "wayland" would abort just like a missing X server.
bool waylandPluginInstalled() {
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH"))
                              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// The first plugin named in QT_QPA_PLATFORM ("xcb:display=:1;offscreen" names xcb).
std::string firstPlatformIn(const std::string& setting) {
    return setting.substr(0, setting.find_first_of(";:"));
}

} // namespace

DisplayProbe probeDisplay() {
    DisplayProbe probe;

    const std::string chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // A chosen platform such as offscreen or minimal needs no display; only xcb is
        // checked, because that is the one a missing server makes abort.
        if (firstPlatformIn(chosen) == "xcb" && !xServerAnswers()) {
            probe.reason = "QT_QPA_PLATFORM asks for xcb, but no X server answers";
            return probe;
        }
        probe.available = true;
        return probe;
    }

    const std::string xDisplay = environment("DISPLAY");
    if (!xDisplay.empty() && xServerAnswers()) {
        probe.available = true;
        probe.platform = "xcb";
        return probe;
    }

    const std::string waylandDisplay = environment("WAYLAND_DISPLAY");
    if (!waylandDisplay.empty() && waylandCompositorAnswers(waylandDisplay) &&
        waylandPluginInstalled()) {
        probe.available = true;
        probe.platform = "wayland";
        return probe;
    }

    if (!xDisplay.empty())
        probe.reason = "the X server at DISPLAY=" + xDisplay + " does not answer";
    else if (!waylandDisplay.empty())
        probe.reason = "the Wayland display " + waylandDisplay + " cannot be used";
    else
        probe.reason = "DISPLAY is not set";
    return probe;
}
