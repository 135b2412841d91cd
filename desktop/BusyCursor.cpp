#include "desktop/BusyCursor.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace orvanta {

namespace {

// The busy pointer is drawn in a box of this many units, the cursor size Qt's Wayland client
// takes when XCURSOR_SIZE does not say.
constexpr qreal kUnits = 24;
constexpr QPointF kArrowTip(2, 2);

int cursorSize()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("XCURSOR_SIZE");
    return fromEnvironment > 0 ? fromEnvironment : int(kUnits);
}

/** An arrow with a progress ring below its right: what a busy pointer looks like, held still. */
QPixmap stillBusyPointer(int size, int scale)
{
    QPixmap pixmap(size * scale, size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kUnits, size / kUnits);
    const QPolygonF arrow({kArrowTip, {2, 18}, {6, 14.5}, {9, 21}, {11.5, 20}, {8.5, 13.5},
                           {13.5, 13.5}});
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow);

    const QRectF ring(13, 13, 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(ring.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(160, 160, 160), 2.2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 90 * 16, -120 * 16); // a third of the ring, clockwise from the top
    return pixmap;
}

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
    saved.push_back({&window, window.cursor(), window.testAttribute(Qt::WA_SetCursor)});
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_SetCursor) && !child->isWindow())
            saved.push_back({child, child->cursor(), true});
    }
    const QCursor busy = busyCursor(QGuiApplication::platformName(), QLibraryInfo::version(),
                                    window.devicePixelRatioF());
    for (const SavedCursor& entry : saved)
        entry.widget->setCursor(busy);
    return saved;
}

void restore(const std::vector<SavedCursor>& saved)
{
    for (const SavedCursor& entry : saved) {
        if (!entry.widget)
            continue;
        if (entry.ownCursor)
            entry.widget->setCursor(entry.cursor);
        else
            entry.widget->unsetCursor();
    }
}

} // namespace

QCursor busyCursor(QStringView platform, const QVersionNumber& qt, qreal devicePixelRatio)
{
    if (!platform.startsWith(u"wayland") || qt >= QVersionNumber(6, 7))
        return QCursor(Qt::BusyCursor);
    // A Wayland buffer has a whole scale: a fractional ratio takes the next one up, which the
    // compositor scales down.
    const int scale = std::max(1, int(std::ceil(devicePixelRatio)));
    const int size = cursorSize();
    const QPoint hotSpot = (kArrowTip * (size / kUnits)).toPoint();
    return QCursor(stillBusyPointer(size, scale), hotSpot.x(), hotSpot.y());
}

BusyCursor::BusyCursor(QWidget& window)
    : window_(&window)
{
    PendingWindow& state = pendingWindows()[&window];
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
