// A connection to the X server of a test's own, speaking to a window as a window manager or
// the X server would: WM_PROTOCOLS messages (close request, ping) and clicks.
#pragma once

#include <QPoint>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>

namespace testsupport {

class XClient {
public:
    XClient(); // connects to $DISPLAY
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool isValid() const;
    xcb_atom_t atom(const char* name);

    // A WM_PROTOCOLS message (WM_DELETE_WINDOW, _NET_WM_PING) to `window`.
    void sendProtocol(xcb_window_t window, const char* protocol, std::uint32_t stamp);

    // A click of the left button at `at` (window coordinates), as the server delivers one.
    void click(xcb_window_t window, QPoint at);

    // Waits up to `timeout` for the answer to the ping stamped `stamp`, which the window sends
    // to the root window.
    bool waitForPingAnswer(std::uint32_t stamp, std::chrono::milliseconds timeout);

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
};

} // namespace testsupport
