#pragma once

#include <functional>

#include <QAbstractNativeEventFilter>

class QWidget;

namespace orvanta {

/**
 * Tells when the X11 window manager changes the frame it draws around a window (the window's
 * _NET_FRAME_EXTENTS), once Qt has taken the change in. Qt 6.4 takes it in without an event,
 * and a window manager may change a frame without touching the window: openbox adds its grip at
 * the bottom once a window can be resized. Does nothing on other platforms.
 */
class FrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    FrameExtentsWatch(QWidget& window, std::function<void()> changed);
    ~FrameExtentsWatch() override;
    FrameExtentsWatch(const FrameExtentsWatch&) = delete;
    FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> changed_;
    unsigned frameExtents_ = 0; // the property's atom; 0 where there is no X server
};

} // namespace orvanta
