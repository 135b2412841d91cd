#include "desktop/DecorationShadow.h"

#include <algorithm>

#include <dlfcn.h>

#include <QGuiApplication>
#include <QRect>
#include <QWindow>

namespace orvanta {
namespace {

// Qt tells the window geometry it gives the compositor only through members of its Wayland
// client library that it exports without publishing them (Qt 6.4 and 6.8 alike); each is called
// with its object first, as the Itanium C++ ABI of Linux's compilers passes it.
using ContentGeometry = QRect (*)(const QObject*);
using ClientSideMargins = QMargins (*)(const QObject*);

struct WaylandClientCalls {
    ContentGeometry contentGeometry = nullptr;
    ClientSideMargins clientSideMargins = nullptr;
};

const WaylandClientCalls& waylandClientCalls()
{
    static const WaylandClientCalls calls = [] {
        WaylandClientCalls found;
        // Only a library the Wayland plugin has loaded already.
        void* library = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return found;
        found.contentGeometry = reinterpret_cast<ContentGeometry>(
            dlsym(library, "_ZNK15QtWaylandClient14QWaylandWindow21windowContentGeometryEv"));
        found.clientSideMargins = reinterpret_cast<ClientSideMargins>(
            dlsym(library, "_ZNK15QtWaylandClient14QWaylandWindow17clientSideMarginsEv"));
        dlclose(library); // still loaded by the plugin
        return found;
    }();
    return calls;
}

// QWindow::nativeInterface<>() would name Qt's Wayland window by a type among Qt's private
// headers; it asks the window by name and revision, as this does. A Qt that names no such
// interface (6.4) finds nothing here, and its decoration draws no shadow.
struct WaylandWindowOf : QWindow {
    static QObject* find(const QWindow& window)
    {
        const auto resolve = &WaylandWindowOf::resolveInterface;
        auto* object = static_cast<QObject*>((window.*resolve)("QWaylandWindow", 1));
        return object && object->inherits("QtWaylandClient::QWaylandWindow") ? object : nullptr;
    }
};

int sum(const QMargins& margins)
{
    return margins.left() + margins.top() + margins.right() + margins.bottom();
}

} // namespace

QMargins decorationShadow(const QWindow* window)
{
    if (!window || !window->handle() ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return {};
    const WaylandClientCalls& calls = waylandClientCalls();
    const QObject* wayland = WaylandWindowOf::find(*window);
    if (!wayland || !calls.contentGeometry || !calls.clientSideMargins)
        return {};
    // What Qt draws around the client area, and the window geometry within the surface, both
    // in the surface's units (which QT_SCALE_FACTOR makes differ from the window's). Without a
    // decoration of Qt's own there is no shadow of it.
    const QMargins drawn = calls.clientSideMargins(wayland);
    const QMargins frame = window->frameMargins();
    if (sum(drawn) <= 0 || sum(frame) <= 0)
        return {};
    const qreal scale = qreal(sum(drawn)) / sum(frame);
    const QRect content = calls.contentGeometry(wayland);
    const QSize surface = (QSizeF(window->size()) * scale).toSize().grownBy(drawn);
    const QMargins shadow =
        QMargins(content.left(), content.top(), surface.width() - content.x() - content.width(),
                 surface.height() - content.y() - content.height()) / scale;
    return {std::clamp(shadow.left(), 0, frame.left()), std::clamp(shadow.top(), 0, frame.top()),
            std::clamp(shadow.right(), 0, frame.right()),
            std::clamp(shadow.bottom(), 0, frame.bottom())};
}

} // namespace orvanta
