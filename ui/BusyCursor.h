#pragma once

#include <QPointer>
#include <QWidget>

namespace orvanta {

/**
 * Shows a busy cursor over a window while at least one guard for it lives. Guards nest: calls
 * waiting for a report overlap, and the window's own cursors come back only when the last one
 * ends. The cursor is Qt::BusyCursor, not the wait cursor, because the window stays usable.
 * Child widgets with a cursor of their own (the text box's I-beam) show it busy too.
 */
class BusyCursor {
public:
    explicit BusyCursor(QWidget& window);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    /** How many guards for the window are alive. */
    static int pending(const QWidget& window);

private:
    QPointer<QWidget> window_;
};

} // namespace orvanta
