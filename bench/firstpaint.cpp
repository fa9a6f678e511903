/*
 * Measures how long a command takes to draw its first window by watching the X server over a
 * separate connection. The constructor prepares that connection: it checks for DAMAGE and asks for
 * news of the root's children. Each measurement then drains old events, spawns the command and
 * loops over creation events, which attach a damage object, and damage events, which stop the
 * clock. The connection is shared by successive measurements, while the set of known windows
 * starts empty each time.
 */
#include "firstpaint.h"

#include "benchtools.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

extern char** environ;

namespace firstpaint {

struct Watcher::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t damageEvent = 0;
};

Watcher::Watcher() : x_(new Connection) {
    x_->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x_->c))
        benchtools::fail("no X display (run under xvfb-run)");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x_->c, &xcb_damage_id);
    if (damage == nullptr || !damage->present)
        benchtools::fail("the X server has no DAMAGE extension");
    // The server assigns extension event numbers at run time, so the type to compare with in the
    // event loop is an offset from the extension's first event.
    x_->damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    // DAMAGE expects the client to announce its version before other requests; the reply itself is
    // not used.
    free(xcb_damage_query_version_reply(
        x_->c, xcb_damage_query_version(x_->c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    x_->root = xcb_setup_roots_iterator(xcb_get_setup(x_->c)).data->root;
    // Without a window manager every top-level window is a child of the root: its creation
    // reaches us before the program can map or draw it.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->c, x_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x_->c);
}

Watcher::~Watcher() {
    xcb_disconnect(x_->c);
    delete x_;
}

double Watcher::millisecondsToFirstPaint(const std::vector<std::string>& command,
                                         const std::string& folder) {
    // Whatever an earlier program left behind is not this one's paint.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x_->c))
        free(stale);

    // An inherited platform setting is dropped so that the child sees a single one. The strings
    // must all be in place before envp takes pointers into them, as a growing vector may move
    // them.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            environment.emplace_back(*e);
    environment.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& w : command)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // No PATH search happens here, so the command's first word must be a path.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        benchtools::die("start " + command[0], error);

    std::set<xcb_window_t> windows;
    double result = -1;
    const Clock::time_point deadline = start + std::chrono::seconds(20);
    while (result < 0 && Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(x_->c);
        if (event == nullptr) {
            if (xcb_connection_has_error(x_->c))
                benchtools::fail("the X connection broke");
            // The 100 ms limit lets the loop notice a child that exited or a deadline that passed
            // without any X event.
            pollfd fd{xcb_get_file_descriptor(x_->c), POLLIN, 0};
            ::poll(&fd, 1, 100);
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return -1;
            continue;
        }
        const Clock::time_point seen = Clock::now();
        // The top bit marks events sent by another client and is not part of the type.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == x_->root) {
                windows.insert(created->window);
                xcb_damage_create(x_->c, xcb_generate_id(x_->c), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                // Unflushed, the request could sit in the buffer while the loop waits, and the
                // first drawing would go unreported.
                xcb_flush(x_->c);
            }
        } else if (type == x_->damageEvent) {
            const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (windows.count(damaged->drawable) != 0)
                result = std::chrono::duration<double, std::milli>(seen - start).count();
        }
        free(event);
    }
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace firstpaint
