#pragma once

#include <QCursor>
#include <QPointer>
#include <QStringView>
#include <QVersionNumber>
#include <QWidget>

namespace orvanta {

/**
 * The busy pointer on the given Qt platform and Qt version, for a window of the given device
 * pixel ratio: the desktop's own Qt::BusyCursor, except on Wayland before Qt 6.7, where it is a
 * still pointer of the program's own at the cursor theme's size (XCURSOR_SIZE, else 24): Qt
 * 6.4 crashes at times animating a theme's cursor there (QTBUG-117067; docs/desktops.md).
 */
QCursor busyCursor(QStringView platform, const QVersionNumber& qt, qreal devicePixelRatio);

/**
 * Shows a busy cursor over a window while at least one guard for it lives. Guards nest: calls
 * waiting for a report overlap, and the window's own cursors come back only when the last one
 * ends. The cursor is the busy one, not the wait cursor, because the window stays usable.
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
