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
 * still pointer of the program's own at the cursor theme's size (XCURSOR_SIZE, else 24). Qt
 * 6.4's Wayland client animates a theme's cursor from the cursor surface's frame callbacks, and
 * when a frame callback draws the next picture it reads the callback object after freeing it
 * (QTBUG-117067, fixed in Qt 6.7): under KWin the program died of it in about one run in seven
 * of its test. A cursor of one picture never asks for a frame callback.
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
