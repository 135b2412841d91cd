/*
 * Keeps one shared map from window to its count of live guards and saved cursors. The first guard
 * saves the cursors and sets the busy one; the last restores them and erases the entry. Widgets
 * are held by QPointer, so a window or child may be destroyed while guards wait.
 */
#include "ui/BusyCursor.h"

#include <map>
#include <vector>

namespace orvanta {

namespace {

struct SavedCursor {
    QPointer<QWidget> widget;
    QCursor cursor;
    bool ownCursor = false;
};

struct PendingWindow {
    int pending = 0;
    std::vector<SavedCursor> saved;
};

std::map<const QWidget*, PendingWindow>& pendingWindows()
{
    static std::map<const QWidget*, PendingWindow> windows;
    return windows;
}

std::vector<SavedCursor> showBusy(QWidget& window)
{
    std::vector<SavedCursor> saved;
    // The window must come first: the destructor recognises a destroyed window's entry by its null
    // front element.
    saved.push_back({&window, window.cursor(), window.testAttribute(Qt::WA_SetCursor)});
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Children without a cursor of their own inherit the window's, so they need no entry.
        if (child->testAttribute(Qt::WA_SetCursor) && !child->isWindow())
            saved.push_back({child, child->cursor(), true});
    }
    for (const SavedCursor& entry : saved)
        entry.widget->setCursor(Qt::BusyCursor);
    return saved;
}

void restore(const std::vector<SavedCursor>& saved)
{
    for (const SavedCursor& entry : saved) {
        if (!entry.widget)
            continue;
        // Setting the saved cursor on a widget that had none would stop it inheriting from its
        // parent.
        if (entry.ownCursor)
            entry.widget->setCursor(entry.cursor);
        else
            entry.widget->unsetCursor();
    }
}

} // namespace

BusyCursor::BusyCursor(QWidget& window)
    : window_(&window)
{
    PendingWindow& state = pendingWindows()[&window];
    // Only the step from 0 to 1 saves; a second guard would record the busy cursor as the
    // original.
    if (state.pending++ == 0)
        state.saved = showBusy(window);
}

BusyCursor::~BusyCursor()
{
    auto& windows = pendingWindows();
    const auto found = windows.find(window_.data());
    if (!window_ || found == windows.end()) {
        // The window went while this call waited; nothing of it is left to restore.
        std::erase_if(windows, [](const auto& entry) {
            return !entry.second.saved.empty() && !entry.second.saved.front().widget;
        });
        return;
    }
    if (--found->second.pending == 0) {
        restore(found->second.saved);
        windows.erase(found);
    }
}

int BusyCursor::pending(const QWidget& window)
{
    const auto& windows = pendingWindows();
    const auto found = windows.find(&window);
    return found == windows.end() ? 0 : found->second.pending;
}

} // namespace orvanta
