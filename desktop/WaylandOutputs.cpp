/*
 * Turns the compositor's output events into a list of monitors without blocking the event loop for
 * them. The constructor asks for the registry, and a socket notifier then runs readEvents whenever
 * bytes arrive, which dispatches to the free functions above the class's methods. Those write into
 * the map of entries that they receive as their data pointer, and outputs() copies the finished
 * ones out. The first list is therefore empty until the event loop has run.
 */
#include "desktop/WaylandOutputs.h"

#include <algorithm>
#include <string_view>

#include <QSocketNotifier>
#include <wayland-client.h>

namespace orvanta {
namespace {

using Entry = WaylandOutputs::Entry;

void geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
              const char*, const char*, int32_t)
{
    auto* entry = static_cast<Entry*>(data);
    entry->pending.x = x;
    entry->pending.y = y;
}

void mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // An output may announce modes that are not in use; taking one of those would overwrite the
    // current size.
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    auto* entry = static_cast<Entry*>(data);
    entry->pending.modeWidth = width;
    entry->pending.modeHeight = height;
}

void done(void* data, wl_output*)
{
    auto* entry = static_cast<Entry*>(data);
    // Publishing the whole set here keeps readers from seeing a new position with an old scale.
    // The pending values stay, so a later change need not repeat the rest.
    entry->current = entry->pending;
    entry->complete = true;
}

void scale(void* data, wl_output*, int32_t factor)
{
    // A factor of 0 or less becomes 1, so users of the scale can divide by it.
    static_cast<Entry*>(data)->pending.scale = std::max(factor, 1);
}

void name(void*, wl_output*, const char*) {}
void description(void*, wl_output*, const char*) {}

const wl_output_listener outputListener = {geometry, mode, done, scale, name, description};

// Version 2 brings the scale and the end of each description; nothing later is needed.
constexpr std::uint32_t kOutputVersion = 2;

void global(void* data, wl_registry* registry, uint32_t id, const char* interface,
            uint32_t version)
{
    if (std::string_view(interface) != wl_output_interface.name || version < kOutputVersion)
        return;
    auto& entries = *static_cast<std::map<std::uint32_t, std::unique_ptr<Entry>>*>(data);
    auto entry = std::make_unique<Entry>();
    entry->proxy = static_cast<wl_output*>(
        wl_registry_bind(registry, id, &wl_output_interface, kOutputVersion));
    // The listener keeps this raw pointer; moving the unique_ptr into the map leaves the Entry at
    // the same address.
    wl_output_add_listener(entry->proxy, &outputListener, entry.get());
    entries[id] = std::move(entry);
}

void globalRemove(void* data, wl_registry*, uint32_t id)
{
    auto& entries = *static_cast<std::map<std::uint32_t, std::unique_ptr<Entry>>*>(data);
    const auto found = entries.find(id);
    if (found == entries.end())
        return;
    wl_output_destroy(found->second->proxy);
    entries.erase(found);
}

const wl_registry_listener registryListener = {global, globalRemove};

} // namespace

std::unique_ptr<WaylandOutputs> WaylandOutputs::connect()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<WaylandOutputs>(new WaylandOutputs(display));
}

WaylandOutputs::WaylandOutputs(wl_display* display)
    : display_(display)
{
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, &entries_);
    readable_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_),
                                                  QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, this,
                     &WaylandOutputs::readEvents);
    // The registry request is only buffered until now; unsent, it would bring no events and the
    // notifier would never fire.
    wl_display_flush(display_);
}

WaylandOutputs::~WaylandOutputs()
{
    // The notifier goes before the descriptor it watches is closed, and the proxies before their
    // display.
    readable_.reset();
    for (auto& [id, entry] : entries_)
        wl_output_destroy(entry->proxy);
    entries_.clear();
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandOutputs::readEvents()
{
    // Only this thread uses the connection, so nothing else can be reading it meanwhile; the
    // read takes what has arrived and does not wait for more.
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    if (wl_display_read_events(display_) == -1 || wl_display_dispatch_pending(display_) == -1) {
        stop(); // the compositor is gone; what it said last stays
        return;
    }
    // Binding an output that has just come is a request of our own.
    wl_display_flush(display_);
}

void WaylandOutputs::stop()
{
    // A closed connection stays readable, so an enabled notifier would keep firing.
    readable_->setEnabled(false);
}

std::vector<WaylandOutput> WaylandOutputs::outputs() const
{
    std::vector<WaylandOutput> described;
    for (const auto& [id, entry] : entries_) {
        if (entry->complete)
            described.push_back(entry->current);
    }
    return described;
}

} // namespace orvanta
