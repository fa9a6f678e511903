/*
 * Talks to a window over its own X connection: it sends protocol messages and clicks, and polls
 * for the window's answer to a ping. The constructor listens on the root window before any ping
 * can go out, because the answer arrives there. A ping sent with sendProtocol and the later
 * waitForPingAnswer belong together through the stamp.
 */
#include "xclient.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

XClient::XClient() : connection_(xcb_connect(nullptr, nullptr)) {
    // xcb_connect gives a connection object even when it fails, so the error has to be asked for;
    // root_ then stays 0 and the destructor still releases the object.
    if (xcb_connection_has_error(connection_))
        return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // A window answers a ping by sending it to the root window for the structure listeners.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    ping_ = atom("_NET_WM_PING");
    xcb_flush(connection_);
}

XClient::~XClient() {
    xcb_disconnect(connection_);
}

bool XClient::isValid() const {
    return !xcb_connection_has_error(connection_);
}

xcb_atom_t XClient::atom(const char* name) {
    // Waits for the server's reply. The 0 lets the server create an atom it does not know yet; a
    // failed request gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    xcb_atom_t found = XCB_ATOM_NONE;
    if (reply)
        found = reply->atom;
    std::free(reply);
    return found;
}

void XClient::sendProtocol(xcb_window_t window, const char* protocol, std::uint32_t stamp) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom(protocol);
    message.data.data32[1] = stamp;
    // The answer carries the root in its window field, so the pinged window is named in the data
    // as well.
    message.data.data32[2] = window;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XClient::click(xcb_window_t window, QPoint at) {
    for (const int type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t event{};
        event.response_type = static_cast<std::uint8_t>(type);
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.root = root_;
        event.event = window;
        event.event_x = static_cast<std::int16_t>(at.x());
        event.event_y = static_cast<std::int16_t>(at.y());
        event.same_screen = 1;
        // The state describes the buttons just before the event: none for the press, button 1 held
        // for the release.
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection_);
}

bool XClient::waitForPingAnswer(std::uint32_t stamp, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        bool answer = false;
        // The top bit marks events that came through a send request, as the answer does, so it is
        // masked off before the comparison. Events that do not match, such as answers with another
        // stamp, are dropped.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            answer = message->window == root_ && message->data.data32[0] == ping_ &&
                     message->data.data32[1] == stamp;
        }
        std::free(event);
        if (answer)
            return true;
    }
    return false;
}

} // namespace testsupport
