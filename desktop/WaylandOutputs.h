#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QObject>

class QSocketNotifier;
struct wl_display;
struct wl_output;
struct wl_registry;

namespace orvanta {

/** A monitor as the compositor describes it in the core Wayland protocol (wl_output). */
struct WaylandOutput {
    int x = 0, y = 0;                  // its place in the compositor's layout
    int modeWidth = 0, modeHeight = 0; // its current mode, in device pixels, before rotation
    int scale = 1;                     // the buffer scale a client draws it at
};

/**
 * The compositor's monitors, read over a Wayland connection of the program's own beside Qt's:
 * Qt 6.4 tells the monitor's size in the layout but not its mode, and under GNOME's default
 * (physical) layout the two differ from the size a window measures it in. The events are read
 * from the event loop as they come, never waited for, and kept up to date as monitors come, go
 * or change.
 */
class WaylandOutputs : public QObject {
    Q_OBJECT
public:
    /** Connects to the session's compositor; null when none answers the connection. */
    static std::unique_ptr<WaylandOutputs> connect();
    ~WaylandOutputs() override;

    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    /** The monitors the compositor has described in full so far. */
    std::vector<WaylandOutput> outputs() const;

    struct Entry {
        wl_output* proxy = nullptr;
        WaylandOutput pending;
        WaylandOutput current;
        bool complete = false;
    };

private:
    explicit WaylandOutputs(wl_display* display);
    void readEvents();
    void stop();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::map<std::uint32_t, std::unique_ptr<Entry>> entries_;
    std::unique_ptr<QSocketNotifier> readable_;
};

} // namespace orvanta
