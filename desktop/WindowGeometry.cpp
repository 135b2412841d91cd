#include "desktop/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "desktop/DecorationShadow.h"

namespace orvanta {
namespace {

// The frame as the user sees it: a shadow Qt's own decoration draws is not part of the window.
QRect visibleFrameGeometry(const QWidget& window)
{
    return window.frameGeometry() - decorationShadow(window.windowHandle());
}

QSize frameExtra(const QWidget& window)
{
    return visibleFrameGeometry(window).size() - window.geometry().size();
}

} // namespace

QRect outerRect(const QWidget& window)
{
    return visibleFrameGeometry(window);
}

void setOuterTop(QWidget& window, int top)
{
    window.move(window.frameGeometry().left(), top);
}

void setOuterLeft(QWidget& window, int left)
{
    window.move(left, window.frameGeometry().top());
}

void setOuterWidth(QWidget& window, int width)
{
    window.resize(width - frameExtra(window).width(), window.height());
}

void setOuterHeight(QWidget& window, int height)
{
    window.resize(window.width(), height - frameExtra(window).height());
}

void restoreNormalState(QWidget& window)
{
    const Qt::WindowStates sized = Qt::WindowMaximized | Qt::WindowMinimized;
    if (!(window.windowState() & sized))
        return;
    if (window.isVisible()) {
        window.showNormal();
        window.activateWindow();
    } else {
        window.setWindowState(window.windowState() & ~sized);
    }
}

// On Wayland the screen is known once the window's surface has entered an output.
QScreen& screenOf(const QWidget& window)
{
    QScreen* screen = window.screen();
    return screen ? *screen : *QGuiApplication::primaryScreen();
}

} // namespace orvanta
