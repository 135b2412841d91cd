#include "desktop/FrameExtentsWatch.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace orvanta {

namespace {

unsigned internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

} // namespace

FrameExtentsWatch::FrameExtentsWatch(QWidget& window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed))
{
    // The offscreen platform answers as an X11 application too, without a connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    frameExtents_ = internAtom(x11->connection(), "_NET_FRAME_EXTENTS");
    if (frameExtents_ != 0)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtentsWatch::~FrameExtentsWatch()
{
    if (frameExtents_ != 0)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    // The window may be made anew at each showing; one that has none yet is not asked for one.
    if (property->atom == frameExtents_ && property->window == window_.internalWinId()) {
        // Qt reads the event after this filter: the frame is asked for once it has.
        QMetaObject::invokeMethod(&window_, changed_, Qt::QueuedConnection);
    }
    return false;
}

} // namespace orvanta
