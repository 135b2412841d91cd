// Asks an X window every 50 ms whether its program answers (_NET_WM_PING, which Qt answers on
// the window's thread) and, when ended with SIGTERM or SIGINT, prints the longest time a ping
// went unanswered in milliseconds, and how many pings were answered. With --close it asks the
// window to close instead, as a window manager's close button does (WM_DELETE_WINDOW).
//   orvanta-pingprobe [--close] <window id>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t ending = 0;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const bool close = argc == 3 && std::strcmp(argv[1], "--close") == 0;
    if (argc != 2 && !close) {
        std::fprintf(stderr, "usage: %s [--close] WINDOW\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[argc - 1], nullptr, 0));
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    if (close) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        // A round trip before leaving, as Xlib's XCloseDisplay makes: the server may close a
        // connection that ends before it has read what was sent on it.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
        return 0;
    }
    // The answer goes to the root window for the window manager; Qt sends it to those that
    // listen there for structure changes, as the window manager does.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::signal(SIGTERM, [](int) { ending = 1; });
    std::signal(SIGINT, [](int) { ending = 1; });

    std::map<uint32_t, Clock::time_point> unanswered;
    Clock::duration longest{};
    long answered = 0;
    uint32_t serial = 1;
    auto nextPing = Clock::now();
    while (!ending) {
        const auto now = Clock::now();
        if (now >= nextPing) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = serial;
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            unanswered[serial++] = now;
            nextPing = now + std::chrono::milliseconds(50);
        }
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&fd, 1, 10);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                const auto sent = unanswered.find(message->data.data32[1]);
                if (message->type == protocols && message->data.data32[0] == ping &&
                    sent != unanswered.end()) {
                    // Answered in order: the oldest still unanswered waited longest.
                    longest = std::max(longest, Clock::now() - unanswered.begin()->second);
                    ++answered;
                    unanswered.erase(unanswered.begin(), std::next(sent));
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
    }
    // A ping still unanswered at the end counts up to the end.
    if (!unanswered.empty())
        longest = std::max(longest, Clock::now() - unanswered.begin()->second);
    std::printf("%lld %ld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()),
                answered);
    xcb_disconnect(connection);
    return 0;
}
